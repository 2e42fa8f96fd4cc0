#include "report/SessionBundle.h"

#include "export/ExportWords.h"
#include "export/WholeFile.h"
#include "export/ZipWrite.h"
#include "kit/appkit/Fill.h"
#include "model/Tr.h"

#include <algorithm>
#include <cerrno>
#include <span>

#include <sys/stat.h>

namespace vesk::report
{
namespace
{
using korvell::appkit::i18n::fill;

constexpr int kCompression = 6;

std::filesystem::path pathOf (const juce::File& file)
{
    return std::filesystem::path (file.getFullPathName().toStdString());
}

juce::File fileOf (const std::filesystem::path& path)
{
    return juce::File (juce::String::fromUTF8 (path.c_str()));
}

void removeTree (const std::filesystem::path& folder)
{
    // remove_all takes a link away without following it.
    std::error_code ignored;
    std::filesystem::remove_all (folder, ignored);
}

bool makePrivateFolder (const std::filesystem::path& folder)
{
    return ::mkdir (folder.c_str(), S_IRWXU) == 0;
}

bool writeWhole (const std::filesystem::path& path, std::string_view bytes)
{
    return static_cast<bool> (packexport::writeWholeFile (path.string(), std::as_bytes (std::span (bytes.data(), bytes.size()))));
}

// Adds every file below folder under prefix and its relative path; false when the zip could not
// hold them.
bool addFiles (std::vector<packexport::detail::ZipEntry>& entries, const std::filesystem::path& folder, const std::string& prefix,
               std::uint64_t& bytes)
{
    for (const auto& file : detail::filesBelow (folder))
    {
        std::error_code error;
        const auto size = std::filesystem::file_size (folder / file, error);
        if (error)
            return false;
        bytes += size;
        if (! packexport::detail::zipLimitProblem (entries.size() + 1, bytes).empty())
            return false;
        entries.push_back ({ fileOf (folder / file), juce::String::fromUTF8 ((prefix + file.generic_string()).c_str()),
                             static_cast<std::int64_t> (size) });
    }
    return true;
}

bool writeReport (const juce::File& folder, const char* name, const juce::String& text)
{
    return writeWhole (pathOf (folder.getChildFile (name)), detail::withCrLf (text.toStdString()));
}
}

BundleZip zipBundle (const juce::File& reportFolder, const juce::File& target, const ExportInto& exportInto)
{
    const auto reports = pathOf (reportFolder);
    const auto deliverables = reports.parent_path() / (reports.filename().string() + "_deliv");

    std::vector<packexport::detail::ZipEntry> entries;
    std::uint64_t bytes = 0;
    bool fits = addFiles (entries, reports, {}, bytes);

    removeTree (deliverables);
    BundleZip result;
    if (! makePrivateFolder (deliverables))
    {
        result.tally.failed = 1;
        result.tally.failedFiles.push_back ("deliverables/");
        return result;
    }
    if (exportInto)
    {
        result.tally = exportInto (fileOf (deliverables));
        result.deliverables = result.tally.written;
    }
    if (result.tally.failed != 0)
    {
        removeTree (deliverables);
        return result;
    }
    if (result.tally.written > 0)
        fits = addFiles (entries, deliverables, "deliverables/", bytes) && fits;

    // The whole zip is made in memory first: a bundle is one take's files, and the sizes can then
    // be checked before anything reaches the desktop.
    juce::MemoryOutputStream zip;
    packexport::detail::ZipRun run;
    run.compressionLevel = kCompression;
    if (fits && packexport::detail::writeZip (entries, zip, run)
        && zip.getDataSize() <= packexport::detail::kMaxZipBytes)
        result.zipped = writeWhole (pathOf (target), { static_cast<const char*> (zip.getData()), zip.getDataSize() });
    removeTree (deliverables);
    return result;
}

BundleOutcome writeBundle (const BundleRequest& request)
{
    BundleOutcome outcome;
    const auto notWritten = tr ("The bundle was not made: the report could not be written to the temp folder.");
    const auto folder = request.tempRoot ? detail::makeWorkingFolder (fileOf (*request.tempRoot)) : juce::File();
    if (folder == juce::File())
    {
        outcome.line = notWritten;
        return outcome;
    }
    if (! writeReport (folder, "report.md", markdown (request.sessionName, request.sessionWords, request.interfaceName, request.reports))
        || ! writeReport (folder, "report.html", html (request.sessionName, request.sessionWords, request.interfaceName, request.reports)))
    {
        removeTree (pathOf (folder));
        outcome.line = notWritten;
        return outcome;
    }

    const auto target = detail::bundleTarget (request.desktop, request.sessionName);
    const auto zipped = zipBundle (folder, target, request.exportInto);
    removeTree (pathOf (folder));

    if (zipped.tally.failed != 0)
    {
        outcome.line = fill (tr ("The bundle was not made: {failed} deliverable(s) could not be made."),
                             { { "failed", juce::String (zipped.tally.failed) } });
        if (const auto problem = tallyProblem (zipped.tally); problem.isNotEmpty())
            outcome.line += " " + problem;
        return outcome;
    }
    if (! zipped.zipped)
    {
        outcome.line = fill (tr ("The bundle was not made: {file} could not be written."), { { "file", target.getFullPathName() } });
        return outcome;
    }
    outcome.zip = target;
    outcome.line = fill (tr ("Session bundle saved ({n} deliverables + the report): {file}"),
                         { { "n", juce::String (zipped.deliverables) }, { "file", target.getFullPathName() } });
    if (! request.leftOut.isEmpty())
        outcome.line += "\n" + fill (tr ("Left out ({n}): {takes}"),
                                     { { "n", juce::String (request.leftOut.size()) }, { "takes", request.leftOut.joinIntoString ("; ") } });
    return outcome;
}

namespace detail
{
juce::File makeWorkingFolder (const juce::File& root)
{
    const auto base = pathOf (root) / "halcyra-bundle";
    constexpr int kMostTries = 1000;
    for (int n = 1; n <= kMostTries; ++n)
    {
        auto folder = base;
        if (n > 1)
            folder += std::to_string (n);
        if (makePrivateFolder (folder))
            return fileOf (folder);
        if (errno != EEXIST)
            break;
    }
    return {};
}

juce::File bundleTarget (const juce::File& desktop, const juce::String& sessionName)
{
    return desktop.getChildFile (juce::File::createLegalFileName (sessionName) + "_bundle.zip");
}

std::string withCrLf (std::string_view text)
{
    std::string out;
    out.reserve (text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

std::vector<std::filesystem::path> filesBelow (const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it (folder, error), end; ! error && it != end; it.increment (error))
        if (it->symlink_status().type() == std::filesystem::file_type::regular)
            files.push_back (it->path().lexically_relative (folder));
    std::sort (files.begin(), files.end());
    return files;
}
}
}
