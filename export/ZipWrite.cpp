#include "export/ZipWrite.h"

#include <utility>

namespace vesk::packexport::detail
{
std::string zipLimitProblem (std::size_t entryCount, std::uint64_t sizeBound)
{
    if (entryCount > kMaxZipEntries)
        return "the zip would hold " + std::to_string (entryCount) + " files, more than 65535";
    if (sizeBound > kMaxZipBytes)
        return "the zip could grow to " + std::to_string (sizeBound) + " bytes, more than 4 GiB";
    return {};
}

bool writeZip (const juce::ZipFile::Builder& builder, juce::OutputStream& out, std::int64_t total,
               CountedStream::ProgressFn progress)
{
    CountedStream counted (out, total, std::move (progress));
    const bool built = builder.writeToStream (counted, nullptr);
    return built && ! counted.anyWriteFailed();
}
}
