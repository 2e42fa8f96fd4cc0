#include "export/ZipWrite.h"

#include <memory>
#include <utility>

namespace vesk::packexport::detail
{
namespace
{
// A file read from its start, opened on its first use. A file that cannot be opened reads as an
// error, never as an empty entry.
class FileOnDemand : public juce::InputStream
{
public:
    explicit FileOnDemand (juce::File f) : file (std::move (f)) {}

    juce::int64 getTotalLength() override
    {
        auto* in = opened();
        return in != nullptr ? in->getTotalLength() : -1;
    }
    bool isExhausted() override
    {
        auto* in = opened();
        return in != nullptr && in->isExhausted();
    }
    int read (void* destination, int bytes) override
    {
        auto* in = opened();
        return in != nullptr ? in->read (destination, bytes) : -1;
    }
    juce::int64 getPosition() override { return stream != nullptr ? stream->getPosition() : 0; }
    bool setPosition (juce::int64 position) override
    {
        auto* in = opened();
        return in != nullptr && in->setPosition (position);
    }

private:
    juce::InputStream* opened()
    {
        if (stream == nullptr && ! failed)
        {
            stream = file.createInputStream();
            failed = stream == nullptr;
        }
        return stream.get();
    }

    juce::File file;
    std::unique_ptr<juce::FileInputStream> stream;
    bool failed = false;
};
}

juce::Time timeForZipField (juce::Time t)
{
    // The field keeps seconds / 2 in five bits; the builder writes getSeconds() there as it is.
    return juce::Time (t.getYear(), t.getMonth(), t.getDayOfMonth(), t.getHours(), t.getMinutes(), t.getSeconds() / 2);
}

void addFile (juce::ZipFile::Builder& builder, const juce::File& file, int compressionLevel, const juce::String& storedPath)
{
    builder.addEntry (new FileOnDemand (file), compressionLevel, storedPath, timeForZipField (file.getLastModificationTime()));
}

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
