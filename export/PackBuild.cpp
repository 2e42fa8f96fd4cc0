#include "export/PackBuild.h"

#include "export/OneLine.h"
#include "export/PackZip.h"
#include "kit/blend/Mixer.h"
#include "model/DataFolder.h"
#include "model/ToFile.h"
#include "model/Workers.h"
#include "persist/FileHandle.h"
#include "persist/Leftovers.h"
#include "persist/PackFile.h"
#include "persist/PackFolders.h"
#include "persist/PackRead.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk::packexport
{
namespace
{
namespace fs = std::filesystem;
using Kind = Built::Kind;

constexpr std::uint64_t kPackByteLimit = 268435456; // 256 MiB, what the reader accepts too
constexpr double kMixPeak = 0.98;
constexpr double kIrShare = 0.7;
constexpr double kAfterPackFile = 0.75;
constexpr double kAfterReadBack = 0.8;

// Ends the build: the working result with its kind and message.
struct Stop
{
    Kind kind;
    std::string message;
};

bool cancelled (const Progress& progress)
{
    return progress.cancel != nullptr && progress.cancel->load();
}

void checkCancel (const Progress& progress)
{
    if (cancelled (progress))
        throw Stop { Kind::cancelled, {} };
}

void tell (const Progress& progress, double fraction)
{
    if (progress.report)
        progress.report (fraction);
}

const PackMix* mixNamed (const PackTake& take, const std::string& name)
{
    for (const auto& mix : take.mixes)
        if (mix.name == name)
            return &mix;
    return nullptr;
}

// The take's planned files in plan order, mix files given the index past the channels.
std::vector<exportplan::Deliverable> deliverablesOf (const Job& job, const PackTake& take)
{
    std::vector<exportplan::Deliverable> list;
    const auto channels = static_cast<std::int32_t> (take.channels.size());
    for (const auto& planned : job.plannedFiles)
    {
        if (planned.takeNumber != take.number)
            continue;
        auto deliverable = planned.deliverable;
        if (deliverable.kind == exportplan::DeliverableKind::raw)
            throw Stop { Kind::mismatch, "a raw file is planned: " + deliverable.path };
        if (! planned.mixName.empty())
        {
            const auto* mix = mixNamed (take, planned.mixName);
            if (mix == nullptr || deliverable.micIndex != -1)
                throw Stop { Kind::mismatch, "no such mix: " + deliverable.path };
            deliverable.micIndex = channels + static_cast<std::int32_t> (mix - take.mixes.data());
        }
        else if (deliverable.micIndex < 0 || deliverable.micIndex >= channels)
            throw Stop { Kind::mismatch, "no such microphone: " + deliverable.path };
        list.push_back (std::move (deliverable));
    }
    return list;
}

std::int64_t filesUnder (const fs::path& folder)
{
    std::error_code error;
    if (! fs::is_directory (fs::symlink_status (folder, error)))
        return 0;
    std::int64_t count = 0;
    for (fs::recursive_directory_iterator it (folder, error), end; ! error && it != end; it.increment (error))
        if (! it->is_directory() || it->is_symlink())
            ++count;
    return count;
}

bool writeBytes (const juce::File& file, const std::string& bytes)
{
    return file.replaceWithData (bytes.data(), bytes.size());
}

// The takes are written at once on worker threads, each into the folders made for all of them
// beforehand (two threads making one folder would fail one of them), and alongside () runs as one
// more job beside them. The files are the build's own, read back by the zip and removed with the
// folder, so none waits for the drive: only the finished zip needs to reach it.
void writeIrFiles (const Job& job, const juce::File& irs, const Progress& progress, Built& built,
                   const std::function<void()>& alongside)
{
    const auto total = std::max<std::size_t> (job.plannedFiles.size(), 1);
    std::set<std::int32_t> seen;
    std::vector<std::vector<exportplan::Deliverable>> lists;
    lists.reserve (job.contents.takes.size());
    for (const auto& take : job.contents.takes)
    {
        checkCancel (progress);
        seen.insert (take.number);
        lists.push_back (deliverablesOf (job, take));
        for (const auto& deliverable : lists.back())
            (void) irs.getChildFile (juce::String::fromUTF8 (deliverable.path.c_str())).getParentDirectory().createDirectory();
    }

    // Progress is told take by take in take order, as the takes before have ended.
    std::vector<DeliverableTally> tallies (lists.size());
    std::vector<char> ended (lists.size(), 0);
    std::size_t told = 0;
    std::size_t done = 0;
    // A cancel is seen between files; what was written until then is still counted.
    const CarryOn carryOn = [&progress]
    {
        if (progress.reached)
            progress.reached (Step::irFile);
        return ! cancelled (progress);
    };
    // alongside () is the first job: it is the longest, so it starts before the takes queue up.
    workers::runEach (lists.size() + 1, [&] (std::size_t index)
    {
        if (index == 0)
            return alongside();
        const auto t = index - 1;
        if (cancelled (progress))
            return;
        const auto& take = job.contents.takes[t];
        detail::TakeIrs source (take);
        tallies[t] = writeDeliverable (irs, lists[t], std::ref (source), {}, static_cast<double> (take.sampleRate), Sync::no, carryOn);
    }, [&] (std::size_t index)
    {
        if (index == 0)
            return;
        ended[index - 1] = 1;
        for (; told < lists.size() && ended[told] != 0 && ! cancelled (progress); ++told)
        {
            done += lists[told].size();
            tell (progress, static_cast<double> (done) * kIrShare / static_cast<double> (total));
        }
    }, progress.mostThreads);

    // In take order, as one thread would have counted them.
    for (const auto& tally : tallies)
    {
        built.written += tally.written;
        built.failed += tally.failed;
        built.failedFiles.insert (built.failedFiles.end(), tally.failedFiles.begin(), tally.failedFiles.end());
    }
    checkCancel (progress);

    for (const auto& planned : job.plannedFiles)
        if (! seen.contains (planned.takeNumber))
            throw Stop { Kind::mismatch, "no such take: " + planned.deliverable.path };

    const auto found = filesUnder (fs::path (appdata::pathString (irs)));
    if (built.failed != 0 || found != built.written || static_cast<std::size_t> (built.written) != job.plannedFiles.size())
        throw Stop { Kind::filesFailed, built.failedFiles.empty() ? "a planned file is missing" : built.failedFiles.front() };
}

// Tells no progress: it runs beside the IR files, on a worker thread.
void writeAndReadBack (const Job& job, const fs::path& packFile, const fs::path& readerFolder,
                       const Progress& progress, Built& built)
{
    checkCancel (progress);
    const auto written = pack::write (packFile, job.contents, kPackByteLimit, {}, progress.cancel);
    if (const auto* refusal = std::get_if<pack::Refusal> (&written))
    {
        if (refusal->kind == pack::RefusalKind::cancelled)
            throw Stop { Kind::cancelled, {} };
        built.refusal = *refusal;
        built.refusedOnReading = false;
        throw Stop { Kind::packFailed, refusal->detail };
    }
    const auto seal = std::get<pack::Seal> (written);

    pack::ReadLimits limits;
    limits.maxBytes = kPackByteLimit;
    limits.workTicks = 300000;
    limits.openTicksPerObject = 8;
    limits.schemaTicksPerObject = 48;
    limits.openMillis = 5000;
    limits.cancel = progress.cancel;
    checkCancel (progress);
    if (progress.reached)
        progress.reached (Step::readBack);
    const auto read = pack::read (packFile, readerFolder, limits);
    if (const auto* refusal = std::get_if<pack::Refusal> (&read))
    {
        if (refusal->kind == pack::RefusalKind::cancelled)
            throw Stop { Kind::cancelled, {} };
        built.refusal = *refusal;
        built.refusedOnReading = true;
        throw Stop { Kind::packFailed, refusal->detail };
    }
    const auto& verified = std::get<pack::Verified> (read);
    if (verified.seal != seal || ! (verified.contents == job.contents))
        throw Stop { Kind::readBackDiffers, "the pack read back differs from the contents written" };
}

void writePagesAndPictures (const Job& job, const juce::File& pack)
{
    if (! writeBytes (pack.getChildFile ("report.html"), job.reportHtml)
        || ! writeBytes (pack.getChildFile ("LICENCE.txt"), job.licenceText))
        throw Stop { Kind::ioFailed, "the report or the licence" };

    for (const auto& [name, svg] : job.pictures)
    {
        if (! isPictureName (name))
            throw Stop { Kind::mismatch, "not a picture's name: " + name };
        const auto file = pack.getChildFile (juce::String::fromUTF8 (name.c_str()));
        if (file.exists())
            throw Stop { Kind::mismatch, "a picture named twice: " + name };
        if (! file.getParentDirectory().createDirectory() || ! writeBytes (file, svg))
            throw Stop { Kind::ioFailed, "the picture " + name };
    }
}

// Only this user may enter the folder: mkdtemp promises it, this proves it before anything is
// written into a folder that may sit in the shared /tmp.
bool isPrivate (const fs::path& folder)
{
    struct stat info {};
    return ::lstat (folder.c_str(), &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == ::geteuid()
           && (info.st_mode & 077) == 0;
}
}

namespace detail
{
TakeIrs::TakeIrs (const PackTake& source) : take (source)
{
    std::size_t longest = 0;
    for (const auto& channel : take.channels)
        longest = std::max (longest, channel.ir.size());
    padded.reserve (take.channels.size());
    for (const auto& channel : take.channels)
    {
        auto& ir = padded.emplace_back (channel.ir);
        ir.resize (longest, 0.0f);
    }
}

const std::vector<float>& TakeIrs::operator() (std::int32_t index)
{
    static const std::vector<float> none;
    const auto channels = static_cast<std::int32_t> (padded.size());
    if (index >= 0 && index < channels)
        return padded[static_cast<std::size_t> (index)];
    const auto position = static_cast<std::size_t> (index - channels);
    if (index < channels || position >= take.mixes.size())
        return none;

    if (const auto cached = renders.find (index); cached != renders.end())
        return cached->second;

    const auto& mix = take.mixes[position];
    std::vector<korvell::blend::StripParams> strips;
    strips.reserve (take.channels.size());
    for (const auto& channel : take.channels)
    {
        korvell::blend::StripParams strip;
        for (const auto& candidate : mix.strips)
            if (candidate.ordinal == channel.ordinal)
                strip = candidate.params; // the last one that matches
        strips.push_back (strip);
    }

    auto render = korvell::blend::renderMix (padded, strips, mix.master, static_cast<double> (take.sampleRate),
                                             korvell::blend::ApplyMaster::yes);
    double peak = 0.0;
    for (const float sample : render)
        peak = std::max (peak, std::abs (static_cast<double> (sample)));
    if (peak > 0.0)
        for (auto& sample : render)
            sample = static_cast<float> (static_cast<double> (sample) * kMixPeak / peak);
    return renders.emplace (index, std::move (render)).first->second;
}
}

std::optional<library::transfer::WorkPlace> makeTempFolder (const std::filesystem::path& base, std::string& error)
{
    std::error_code ignored;
    std::filesystem::create_directories (base, ignored);
    int made = 0;
    auto work = library::transfer::makeWork (library::transfer::WorkKind::buildFolder, base.string(), made);
    if (! work)
        error = std::strerror (made);
    return work;
}

bool isPictureName (const std::string& name)
{
    constexpr std::string_view prefix = "placement/";
    constexpr std::string_view suffix = ".svg";
    if (name.size() <= prefix.size() + suffix.size() || ! name.starts_with (prefix) || ! name.ends_with (suffix))
        return false;
    return std::all_of (name.begin() + static_cast<std::ptrdiff_t> (prefix.size()),
                        name.end() - static_cast<std::ptrdiff_t> (suffix.size()), [] (char c)
                        {
                            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                                   || c == '_' || c == '-';
                        });
}

Built build (const Job& job, const juce::File& target, const Progress& progress)
{
    Built built;

    const auto base = library::transfer::buildFolderBase();
    library::transfer::sweepLeftovers (library::transfer::WorkKind::buildFolder, base, {});
    std::string error;
    auto work = makeTempFolder (base, error);
    if (! work)
    {
        built.kind = Kind::ioFailed;
        built.message = "the temp folder: " + error;
        return built;
    }
    const std::optional<fs::path> made (work->path);
    // Removed with everything in it (links removed, not followed) however the build ends; held as
    // this process's work until then, so a sweep of a killed build's folders leaves it alone.
    const pack::detail::PrivateFolder temporary (*made, {});

    try
    {
        if (! isPrivate (*made))
            throw Stop { Kind::ioFailed, "the temp folder: it is not private" };
        const auto root = toFile (*made);
        const auto pack = root.getChildFile ("pack");
        const auto packFile = pack.getChildFile ("pack.cabpack");
        if (! pack.createDirectory())
            throw Stop { Kind::ioFailed, "the temp folder" };

        // The pack file is written and read back while the IR files are written: the two share
        // nothing, and an IR file's failure still comes first.
        std::optional<Stop> packStop;
        Built packBuilt;
        writeIrFiles (job, pack.getChildFile ("IRs"), progress, built, [&]
        {
            try
            {
                // The reader's private copy goes into the build's own private folder, not the shared one.
                writeAndReadBack (job, fs::path (appdata::pathString (packFile)), *made, progress, packBuilt);
            }
            catch (Stop& stop)
            {
                packStop = std::move (stop);
            }
        });
        checkCancel (progress);
        if (packStop)
        {
            built.refusal = packBuilt.refusal;
            built.refusedOnReading = packBuilt.refusedOnReading;
            throw *packStop;
        }
        tell (progress, kAfterPackFile);
        tell (progress, kAfterReadBack);
        writePagesAndPictures (job, pack);
        checkCancel (progress);

        const auto title = juce::String::fromUTF8 (oneLine (job.contents.card.title).c_str());
        detail::zipPack (pack, packFile, title, target, progress, built);
    }
    catch (Stop& stop)
    {
        built.kind = stop.kind;
        built.message = std::move (stop.message);
    }
    return built;
}
}
