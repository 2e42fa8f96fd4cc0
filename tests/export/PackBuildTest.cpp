/*
 * Builds zips from a three-take sample session inside a private folder, then checks the result's
 * kind, counts and message, the entry names and their order, and what is left in the folders. The
 * fixture tests pass a Job, a target file and a Progress to build() and steer it through the
 * callbacks and cancel flag of that Progress. TMPDIR has to point into the fixture's root before
 * the build starts, or leftovers would land where they are not looked for. The tests at the end
 * need no fixture: they call the rendering of a take's IRs, the name rules and the temporary
 * folder directly. The unzip tool must be installed.
 */
#include "export/PackBuild.h"

#include "export/OneLine.h"
#include "kit/blend/Mixer.h"
#include "model/DataFolder.h"
#include "model/ToFile.h"
#include "persist/PackRead.h"

#include "../kit/sql/TempDir.h"
#include "../model/PackSample.h"
#include "DeliverableCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>

namespace vesk::packexport
{
namespace
{
namespace fs = std::filesystem;
using Kind = Built::Kind;

// The sine and decay in ringing() are timed against this rate, so 4800 samples last 0.1 s and 3000
// last 0.0625 s.
constexpr std::int32_t kRate = 48000;

// A decaying, ringing IR of the given length: what a capture leaves after trimming.
std::vector<float> ringing (std::size_t length, double hz)
{
    std::vector<float> ir (length);
    // The first sample is exactly 0, because the sine starts there. At 4800 samples the envelope
    // has fallen to 0.8 * exp (-6), about 0.002, so the IR ends close to silence.
    for (std::size_t i = 0; i < length; ++i)
    {
        const double t = static_cast<double> (i) / kRate;
        ir[i] = static_cast<float> (0.8 * std::exp (-t * 60.0) * std::sin (2.0 * 3.14159265358979 * hz * t));
    }
    return ir;
}

// Three takes of two microphones (the first with the mix "Main"), real IRs of unequal lengths,
// every file planned at 44.1 and 48 kHz, 2048 samples and 200 ms.
Job sessionJob()
{
    Job job;
    job.contents = testing::fullPack();
    job.contents.card.title = "Cab Pack A";
    for (auto& take : job.contents.takes)
    {
        // The first microphone rings at 180 Hz plus the take number, so a take's audio can be told
        // from another's; the second has the same IR in each take. Both must match the take's
        // sample rate, as ringing() counts time in kRate.
        take.sampleRate = kRate;
        take.channels[0].ir = ringing (4800, 180.0 + take.number);
        take.channels[1].ir = ringing (3000, 95.0);
    }

    exportplan::Selection selection;
    selection.length2048 = selection.length200ms = true;
    selection.rate44k1 = selection.rate48k = true;
    selection.perMic = selection.mix = true;
    exportplan::NameParts parts;
    parts.author = "Ann Bee";
    parts.cabName = "Cab";
    parts.mics.pieces = { "SM57A", "RibbonRoom" };
    parts.mics.facts = { {}, {} };
    for (const auto& take : job.contents.takes)
        for (auto deliverable : exportplan::plan (selection, parts, 2))
        {
            // A negative micIndex marks a mix file. A take without mixes has to skip it, since a
            // planned file whose mix is not in its take makes the build end as a mismatch.
            const bool isMix = deliverable.micIndex < 0;
            if (isMix && take.mixes.empty())
                continue;
            // The same name parts serve each take, so the plan repeats its paths from take to
            // take. The take number keeps them apart: without it the files of two takes would
            // share one path, and the build would end with filesFailed.
            deliverable.path = exportplan::insertBeforeWav (deliverable.path, "-T" + std::to_string (take.number));
            job.plannedFiles.push_back ({ take.number, isMix ? "Main" : "", deliverable });
        }

    job.reportHtml = "<!doctype html><title>Cab Pack A</title><p>Three takes</p>";
    job.licenceText = "Cab Pack A, by Ann Bee\n\nFree for music.\n";
    for (const char* name : { "placement/01.svg", "placement/04.svg", "placement/07.svg" })
        job.pictures.emplace_back (name, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>");
    return job;
}

// Take 1 plans 12 files (two microphones and the mix at two rates and two lengths), take 4,
// without a mix, 8, and take 7 again 12.
constexpr std::int32_t kFirstTakeFiles = 12;
// The sum of the three takes: 12 + 8 + 12 = 32. The progress and written counts below are worked
// out from it, so a change to the selection or the microphones in sessionJob() must be carried
// over here.
constexpr std::int32_t kPlannedFiles = 32;

std::vector<std::string> namesIn (const fs::path& folder)
{
    // The names are sorted because a directory iterator promises no order. With the error code a
    // folder that cannot be opened gives an empty list instead of an exception.
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator (folder, error))
        names.push_back (entry.path().filename().string());
    std::sort (names.begin(), names.end());
    return names;
}

std::vector<std::string> lines (const std::string& text)
{
    // Empty lines are dropped, so the line break that ends a tool's output adds no empty name. The
    // order of the lines is kept, which lets callers compare it.
    std::vector<std::string> out;
    juce::StringArray split;
    split.addLines (juce::String::fromUTF8 (text.c_str()));
    split.removeEmptyStrings();
    for (const auto& line : split)
        out.push_back (line.toStdString());
    return out;
}

std::string upper (std::string text)
{
    // The cast to unsigned char is needed: std::toupper is undefined for a negative char, which is
    // what a UTF-8 byte past ASCII becomes where char is signed.
    for (auto& c : text)
        c = static_cast<char> (std::toupper (static_cast<unsigned char> (c)));
    return text;
}

// TMPDIR points into the test's own folder, so whatever a build leaves in the temporary folder shows.
class PackBuild : public ::testing::Test
{
protected:
    // root holds everything a test makes: temp stands in for the system's temporary folder, and
    // out is where the target lies. savedTmp means something only while hadTmp is true, so that an
    // unset TMPDIR can be told from an empty one.
    fs::path root, temp, out;
    juce::File target;
    std::string savedTmp;
    bool hadTmp = false;

    void SetUp() override
    {
        // The path is taken from the system's temporary folder before TMPDIR is changed below.
        // mkdtemp writes the final name over the X's in place, so the pattern has to be a string
        // of its own that may be modified.
        std::string pattern = (fs::temp_directory_path() / "halcyra-build-XXXXXX").string();
        ASSERT_NE (::mkdtemp (pattern.data()), nullptr);
        root = pattern;
        temp = root / "tmp";
        out = root / "out";
        fs::create_directories (temp);
        fs::create_directories (out);
        target = juce::File ((out / "Cab Pack A.zip").string());
        // The old value is copied into a string before setenv runs, since the pointer that getenv
        // returns may no longer hold after the variable is changed.
        if (const char* was = std::getenv ("TMPDIR"))
            savedTmp = was, hadTmp = true;
        ::setenv ("TMPDIR", temp.c_str(), 1);
    }

    void TearDown() override
    {
        // A variable that was not set before is removed again rather than set to an empty text, so
        // later tests in the same process see the environment they would have had.
        if (hadTmp)
            ::setenv ("TMPDIR", savedTmp.c_str(), 1);
        else
            ::unsetenv ("TMPDIR");
        std::error_code ignored;
        fs::remove_all (root, ignored);
    }

    // Nothing of the build is left in the temporary folder or beside the target.
    void expectNothingLeft (const std::vector<std::string>& besideTarget, const std::string& what)
    {
        // Both lists are compared whole, so an extra file fails the test just as a missing one
        // does. A caller therefore names what should lie beside the target, the target itself
        // included, or passes an empty list when no zip should exist.
        EXPECT_EQ (namesIn (temp), std::vector<std::string> {}) << what;
        EXPECT_EQ (namesIn (out), besideTarget) << what;
    }

    std::vector<std::string> zipNames() const
    {
        // -Z1 prints one entry name per line in the order of the archive, so comparing this list
        // also checks the order in which entries were written.
        return lines (testing::outputOf ({ "unzip", "-Z1", target.getFullPathName() }));
    }

    // The IRs first, in letter order whatever the case, then the rest; the pack file sorts by its
    // name in the pack folder, "pack.cabpack".
    static std::vector<std::string> expectedNames (const Job& job, const std::string& title)
    {
        std::vector<std::string> names;
        for (const auto& file : job.plannedFiles)
            names.push_back (title + "/IRs/" + file.deliverable.path);
        // Upper case is used for comparing only; the names keep their own case. The order has to
        // match the build's, because the whole list is compared entry by entry.
        std::sort (names.begin(), names.end(), [] (const auto& a, const auto& b) { return upper (a) < upper (b); });
        // "/@.cabpack" is a mark that becomes the title plus ".cabpack". It stands between the
        // licence and the pictures since "pack.cabpack" sorts before "placement", whatever the
        // title is: a title beginning with Z would not move it.
        for (const auto* rest : { "/LICENCE.txt", "/@.cabpack", "/placement/01.svg", "/placement/04.svg", "/placement/07.svg", "/report.html" })
            names.push_back (title + (std::string (rest) == "/@.cabpack" ? "/" + title + ".cabpack" : std::string (rest)));
        return names;
    }
};

TEST_F (PackBuild, ZipsASessionThatOutsideToolsAcceptAndThatReadsBackEqual)
{
    const auto job = sessionJob();
    ASSERT_EQ (static_cast<std::int32_t> (job.plannedFiles.size()), kPlannedFiles);
    // An older file at the target makes this a replacement and not a first write, so the checks on
    // size and content below also show that the old bytes are gone.
    ASSERT_TRUE (target.replaceWithText ("an older zip"));
    std::vector<double> reported;
    const auto built = build (job, target, { [&] (double f) { reported.push_back (f); }, nullptr });

    ASSERT_EQ (built.kind, Kind::saved) << built.message;
    EXPECT_EQ (built.message, "");
    EXPECT_EQ (built.written, kPlannedFiles);
    EXPECT_EQ (built.failed, 0);
    // Six files come on top of the planned ones: the licence, the pack file, three pictures and
    // the report. That makes 32 + 6 = 38.
    EXPECT_EQ (built.fileCount, kPlannedFiles + 6);
    EXPECT_EQ (built.bytes, target.getSize());
    expectNothingLeft ({ "Cab Pack A.zip" }, "saved");

    // unzip -t unpacks each entry in memory and compares its checksum, so this covers the stored
    // data and not just the listing.
    EXPECT_NE (testing::outputOf ({ "unzip", "-t", target.getFullPathName() }).find ("No errors detected"), std::string::npos);

    EXPECT_EQ (zipNames(), expectedNames (job, "Cab Pack A"));

    // The pack inside reads back as the contents it was made from.
    juce::ZipFile zip (target);
    const auto* entry = zip.getEntry ("Cab Pack A/Cab Pack A.cabpack");
    ASSERT_NE (entry, nullptr);
    // uncompressEntry keeps the entry's own path below the folder it is given, which is why the
    // pack is then read from "unpacked/Cab Pack A/". Both folders lie directly under root, outside
    // the two that expectNothingLeft() looks at.
    const juce::File unpacked ((root / "unpacked").string());
    ASSERT_TRUE (zip.uncompressEntry (zip.getIndexOfFileName (entry->filename), unpacked, false).wasOk());
    const auto read = pack::read ((root / "unpacked/Cab Pack A/Cab Pack A.cabpack"), root / "readtmp", {});
    // The text after << is evaluated only when the assertion fails, so std::get for the Refusal
    // does not throw on a pack that was verified.
    ASSERT_TRUE (std::holds_alternative<pack::Verified> (read)) << std::get<pack::Refusal> (read).detail;
    EXPECT_TRUE (std::get<pack::Verified> (read).contents == job.contents);
    const auto* licence = zip.getEntry ("Cab Pack A/LICENCE.txt");
    ASSERT_NE (licence, nullptr);
    // The stream comes from the zip as a raw pointer that the caller owns, hence the unique_ptr.
    std::unique_ptr<juce::InputStream> licenceStream (zip.createStreamForEntry (*licence));
    EXPECT_EQ (licenceStream->readEntireStreamAsString().toStdString(), job.licenceText);

    ASSERT_FALSE (reported.empty());
    EXPECT_TRUE (std::is_sorted (reported.begin(), reported.end()));
    // The IR files share the first 0.7 of the progress: 0.7 * 12 / 32 = 0.2625 is told once the
    // first take is done. Later tests lean on the fixed marks 0.75 and 0.8 checked below, so
    // moving one of them means changing the cancel and exception cases too.
    EXPECT_NEAR (reported.front(), 0.7 * kFirstTakeFiles / kPlannedFiles, 1e-12);
    EXPECT_EQ (std::count (reported.begin(), reported.end(), 0.75), 1);
    EXPECT_EQ (std::count (reported.begin(), reported.end(), 0.8), 1);
    EXPECT_EQ (reported.back(), 1.0);
}

TEST_F (PackBuild, AJobWithoutPlannedFilesZipsThePackAlone)
{
    auto job = sessionJob();
    job.plannedFiles.clear();
    // A default Progress has neither a report callback nor a cancel flag, so this also runs the
    // build without them. With no planned file the count is just the six others, and no "IRs"
    // entry appears in the zip.
    const auto built = build (job, target, {});
    ASSERT_EQ (built.kind, Kind::saved) << built.message;
    EXPECT_EQ (built.written, 0);
    EXPECT_EQ (built.fileCount, 6);
    EXPECT_EQ (zipNames(), (std::vector<std::string> { "Cab Pack A/LICENCE.txt", "Cab Pack A/Cab Pack A.cabpack",
                                                      "Cab Pack A/placement/01.svg", "Cab Pack A/placement/04.svg",
                                                      "Cab Pack A/placement/07.svg", "Cab Pack A/report.html" }));
}

// Debian's unzip reads the names of an entry made on another system than Unix in its own code
// page, whatever the UTF-8 flag says; a pack named outside ASCII must come out under its name.
TEST_F (PackBuild, APackNamedOutsideAsciiUnzipsUnderItsOwnName)
{
    // The title is written as raw UTF-8 bytes, and the next line compares it with the same text in
    // Unicode escapes, so a slip in the bytes fails here and not in the zip. One of its characters
    // lies above U+FFFF and takes four bytes.
    const std::string title = "\xd0\x90\xd0\xbc\xd0\xbf\xd0\xb5\xd1\x80 \xf0\x9f\x8e\xb8 \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xce\xa9mega";
    ASSERT_EQ (juce::String::fromUTF8 (title.c_str()), juce::CharPointer_UTF8 ("\u0410\u043c\u043f\u0435\u0440 \U0001f3b8 \u65e5\u672c\u8a9e \u03a9mega"));
    auto job = sessionJob();
    job.contents.card.title = title;
    const auto built = build (job, target, {});
    ASSERT_EQ (built.kind, Kind::saved) << built.message;
    // The names are checked by unpacking into a folder under root, which TearDown removes with the
    // rest.
    testing::expectZipNames (target, expectedNames (job, title), juce::File ((root / "unzipped").string()));
    EXPECT_NE (testing::outputOf ({ "unzip", "-t", target.getFullPathName() }).find ("No errors detected"), std::string::npos);
}

// Every stage ends on a cancel with the target as it was, however many workers the build has.
TEST_F (PackBuild, ACancelAtAnyStageLeavesTheTargetAsItWas)
{
    struct Case
    {
        double at; // the first report at or past this sets the cancel flag
        const char* stage;
        bool atReadBack = false; // set it as the read-back begins instead
    };
    // Reports end at 1.0, so 2.0 is out of reach and that case cancels through the step callback
    // alone. 0.6 lies below the 0.7 at which the IR files end. 0.8000001 lets the report of
    // exactly 0.8 pass and fires on the next one, when writing the zip has begun.
    const Case cases[] = {
        { 0.0, "after the first take's IR files" },
        { 0.6, "after the last IR files" },
        { 2.0, "during the read-back", true },
        { 0.8, "before the zip" },
        { 0.8000001, "while the zip is written" },
        { 0.81, "further into the zip" },
    };
    const auto job = sessionJob();
    // Sixteen is more than the three takes, so it also covers a build that is allowed more workers
    // than it has takes to share out.
    for (const std::size_t threads : { 1, 2, 16 })
        for (const auto& c : cases)
        {
            const auto stage = std::string (c.stage) + ", " + std::to_string (threads) + " thread(s)";
            ASSERT_TRUE (target.replaceWithText ("an older zip"));
            // The flag is atomic because workers may read it while a callback sets it. The vector
            // of reports has no lock, so the test relies on the build calling report from one
            // thread at a time.
            std::atomic<bool> cancel { false };
            std::vector<double> reported;
            Progress progress;
            progress.report = [&] (double f)
            {
                reported.push_back (f);
                if (f >= c.at)
                    cancel = true;
            };
            progress.cancel = &cancel;
            progress.reached = [&] (Step step)
            {
                if (c.atReadBack && step == Step::readBack)
                    cancel = true;
            };
            progress.mostThreads = threads;
            const auto built = build (job, target, progress);

            EXPECT_EQ (built.kind, Kind::cancelled) << stage << ": " << built.message;
            EXPECT_EQ (built.message, "") << stage;
            EXPECT_FALSE (built.refusal) << stage;
            EXPECT_EQ (target.loadFileAsString(), "an older zip") << stage;
            expectNothingLeft ({ "Cab Pack A.zip" }, stage);
            if (c.atReadBack)
            {
                // 0.75 is the mark for a finished read-back, so a build cancelled during it must
                // not have told that value. The list may be empty, which has to be tested before
                // back() is called.
                EXPECT_TRUE (reported.empty() || reported.back() < 0.75) << stage << ": the read-back is not told as ended";
                continue;
            }
            ASSERT_FALSE (reported.empty()) << stage;
            EXPECT_LT (reported.back(), 1.0) << stage;
            if (c.at == 0.0)
            {
                // The first take's files are all counted; the takes under way stop between files.
                EXPECT_GE (built.written, kFirstTakeFiles) << stage;
                // With one thread no other take runs beside the first, so at most one further file
                // can be finished before the cancel is seen: 12 or 13 in all. With more threads
                // the other takes may have written files already, and no upper limit is checked.
                if (threads == 1)
                {
                    EXPECT_LE (built.written, kFirstTakeFiles + 1) << stage;
                }
                EXPECT_EQ (reported.size(), 1u) << stage << ": nothing is told after the cancel";
            }
        }
}

// A cancel is seen between files: each take under way writes at most the file it is on.
TEST_F (PackBuild, ACancelIsSeenBetweenFiles)
{
    const auto job = sessionJob();
    const auto takes = job.contents.takes.size();
    for (const std::size_t threads : { 1, 2, 16 })
    {
        std::atomic<bool> cancel { false };
        std::atomic<int> afterwards { 0 };
        Progress progress;
        progress.cancel = &cancel;
        progress.reached = [&] (Step step)
        {
            if (step != Step::irFile)
                return;
            // exchange returns the value from before, so the first file to get here sets the flag
            // without being counted. Each later call was already under way at that time and adds
            // one.
            if (cancel.exchange (true))
                ++afterwards;
        };
        progress.mostThreads = threads;
        const auto built = build (job, target, progress);

        EXPECT_EQ (built.kind, Kind::cancelled) << threads;
        // No more takes run at once than there are threads or takes. With three takes that allows
        // 0 further files for one thread, 1 for two threads and 2 for sixteen.
        EXPECT_LE (afterwards.load(), static_cast<int> (std::min (threads, takes)) - 1) << threads;
        // The file that set the flag and those finished after it are all in the count, so a
        // cancelled build still tells exactly what it wrote.
        EXPECT_EQ (built.written, 1 + afterwards.load()) << threads;
        // No file was put at the target beforehand in this test, so the folder beside it has to be
        // empty.
        expectNothingLeft ({}, std::to_string (threads) + " thread(s)");
    }
}

// An exception from the framework or the allocator leaves the build, but nothing of it stays.
TEST_F (PackBuild, AnExceptionLeavesNothingBehind)
{
    const auto job = sessionJob();
    // The three values throw at different stages: at the first report, at the end of the
    // read-back, and while the zip is being written. The exception has to reach the caller as
    // std::bad_alloc, and the older zip must survive each time.
    for (const double at : { 0.0, 0.75, 0.81 })
    {
        ASSERT_TRUE (target.replaceWithText ("an older zip"));
        const Progress throwing { [at] (double f)
        {
            if (f >= at)
                throw std::bad_alloc();
        }, nullptr };
        EXPECT_THROW (build (job, target, throwing), std::bad_alloc) << at;
        EXPECT_EQ (target.loadFileAsString(), "an older zip") << at;
        expectNothingLeft ({ "Cab Pack A.zip" }, std::to_string (at));
    }
}

TEST_F (PackBuild, APlanOrPicturesThatDisagreeWithTheContentsStopTheBuild)
{
    // usual puts an older zip at the target, missingFolder points into a folder that does not
    // exist, and folder makes the target itself a directory with a file in it.
    enum class Target { usual, missingFolder, folder };
    struct Case
    {
        const char* what;
        std::function<void (Job&)> change;
        Kind kind;
        std::string message; // "{path}" stands for the path of the first planned file
        Target where = Target::usual;
    };
    // sessionJob() gives the same paths each time, so this one, taken from a separate job, also
    // fits the job that each case changes.
    const auto first = sessionJob().plannedFiles.front().deliverable.path;
    // Finds the first file with a mix name and returns a reference into the job, so a change
    // through it stays. The session must hold such a file, as the end of the list is not checked.
    // Renaming "Main" to "main" leaves the name non-empty, so a second call finds the same file.
    const auto mixFile = [] (Job& job) -> PlannedFile&
    {
        return *std::find_if (job.plannedFiles.begin(), job.plannedFiles.end(), [] (const auto& f) { return ! f.mixName.empty(); });
    };
    // Two mix cases set the path to "odd.wav" because "{path}" stands for the first planned file,
    // which belongs to a microphone. A micIndex of 2 is the first one past the two channels, and
    // -1 without a mix name fits neither kind of file.
    const Case cases[] = {
        { "a raw file", [] (Job& j) { j.plannedFiles[0].deliverable.kind = exportplan::DeliverableKind::raw; },
          Kind::mismatch, "a raw file is planned: {path}" },
        { "a mix file with a mic index", [&] (Job& j) { mixFile (j).deliverable.micIndex = 0; mixFile (j).deliverable.path = "odd.wav"; },
          Kind::mismatch, "no such mix: odd.wav" },
        { "a mix named in another case", [&] (Job& j) { mixFile (j).mixName = "main"; mixFile (j).deliverable.path = "odd.wav"; },
          Kind::mismatch, "no such mix: odd.wav" },
        { "a mic index past the channels", [] (Job& j) { j.plannedFiles[0].deliverable.micIndex = 2; },
          Kind::mismatch, "no such microphone: {path}" },
        { "a mic file without a mic", [] (Job& j) { j.plannedFiles[0].deliverable.micIndex = -1; },
          Kind::mismatch, "no such microphone: {path}" },
        { "a take that is not in the pack", [] (Job& j) { j.plannedFiles[0].takeNumber = 9; },
          Kind::mismatch, "no such take: {path}" },
        { "two files under one name", [] (Job& j) { j.plannedFiles[1].deliverable.path = j.plannedFiles[0].deliverable.path; },
          Kind::filesFailed, "{path}" },
        { "a picture twice", [] (Job& j) { j.pictures[1].first = "placement/01.svg"; },
          Kind::mismatch, "a picture named twice: placement/01.svg" },
        { "a picture with nothing in its name", [] (Job& j) { j.pictures[0].first = "placement/.svg"; },
          Kind::mismatch, "not a picture's name: placement/.svg" },
        { "a picture with a space", [] (Job& j) { j.pictures[0].first = "placement/a b.svg"; },
          Kind::mismatch, "not a picture's name: placement/a b.svg" },
        { "a picture in a second folder", [] (Job& j) { j.pictures[0].first = "placement/sub/01.svg"; },
          Kind::mismatch, "not a picture's name: placement/sub/01.svg" },
        { "contents the pack writer refuses", [] (Job& j) { j.contents.card.title = ""; }, Kind::packFailed, "" },
        { "a target in a missing folder", [] (Job&) {}, Kind::ioFailed, "the zip could not be created beside its target",
          Target::missingFolder },
        { "a target that is a folder", [] (Job&) {}, Kind::ioFailed, "the zip could not be put in its place", Target::folder },
    };

    for (const auto& c : cases)
    {
        auto job = sessionJob();
        c.change (job);
        juce::File to = target;
        std::vector<std::string> beside { "Cab Pack A.zip" };
        if (c.where == Target::missingFolder)
            to = target.getSiblingFile ("gone").getChildFile ("x.zip"), beside = {};
        else if (c.where == Target::folder)
        {
            // The file inside shows afterwards that the folder was neither emptied nor replaced
            // when the zip could not take its place.
            ASSERT_TRUE (target.createDirectory());
            ASSERT_TRUE (target.getChildFile ("kept.txt").replaceWithText ("kept"));
        }
        else
            ASSERT_TRUE (target.replaceWithText ("an older zip"));

        const auto built = build (job, to, {});

        auto message = c.message;
        // 6 is the length of "{path}". Messages without the mark are compared as they stand.
        if (const auto at = message.find ("{path}"); at != std::string::npos)
            message.replace (at, 6, first);
        EXPECT_EQ (built.kind, c.kind) << c.what << ": " << built.message;
        // The table leaves the message empty for this kind, because the text comes from the pack
        // writer: it is compared with the refusal's own detail instead.
        if (c.kind == Kind::packFailed)
        {
            ASSERT_TRUE (built.refusal.has_value()) << c.what;
            EXPECT_FALSE (built.refusedOnReading) << c.what;
            EXPECT_EQ (built.message, built.refusal->detail) << c.what;
            EXPECT_EQ (built.refusal->kind, pack::RefusalKind::breaksRule) << c.what;
        }
        else
            EXPECT_EQ (built.message, message) << c.what;
        if (c.where == Target::folder)
        {
            EXPECT_EQ (target.getChildFile ("kept.txt").loadFileAsString(), "kept") << c.what;
        }
        else if (c.where == Target::usual)
        {
            EXPECT_EQ (target.loadFileAsString(), "an older zip") << c.what;
        }
        expectNothingLeft (beside, c.what);
        if (std::string (c.what) == "a take that is not in the pack")
        {
            // 32 - 1 = 31: the file that names take 9 is not written, yet the files of the real
            // takes are, before the mismatch is told.
            EXPECT_EQ (built.written, kPlannedFiles - 1) << "every take is written first";
        }
        // Clears a file and a folder alike. Without it the folder left by one case would stand in
        // the way of the next one's older zip.
        target.deleteRecursively();
    }
}

PackTake takeOfTwo (std::size_t firstLength, std::size_t secondLength)
{
    // Take 1 is used because it has a mix. The two lengths are free, so a test can make one
    // channel shorter than the other.
    auto take = testing::fullPack().takes[0];
    take.sampleRate = kRate;
    take.channels[0].ir = ringing (firstLength, 200.0);
    take.channels[1].ir = ringing (secondLength, 90.0);
    return take;
}

double peakOf (const std::vector<float>& samples)
{
    // Starts from 0, so an empty IR gives 0 and not an error; callers that mean silence have to
    // check the size as well.
    double peak = 0;
    for (const float s : samples)
        peak = std::max (peak, std::abs (static_cast<double> (s)));
    return peak;
}

TEST (PackBuildIrs, ChannelsArePaddedToTheLongestAndMixesRenderedAtPointNineEight)
{
    auto take = takeOfTwo (1000, 24000);
    detail::TakeIrs irs (take);

    // Indexes run through the channels first and then the mixes: with two channels, 0 and 1 are
    // microphones and 2 is the first mix. The 1000 samples of channel 0 are followed by 23000
    // zeros to reach the 24000 of channel 1.
    const auto& shortOne = irs (0);
    ASSERT_EQ (shortOne.size(), 24000u);
    EXPECT_TRUE (std::equal (take.channels[0].ir.begin(), take.channels[0].ir.end(), shortOne.begin()));
    EXPECT_TRUE (std::all_of (shortOne.begin() + 1000, shortOne.end(), [] (float s) { return s == 0.0f; }));
    EXPECT_EQ (irs (1), take.channels[1].ir);

    const auto& mix = irs (2);
    ASSERT_EQ (mix.size(), 24000u);
    EXPECT_NEAR (peakOf (mix), 0.98, 1e-6);
    // The address is compared, not the samples: a second call must return the stored result, so
    // the reference from the first call stays usable.
    EXPECT_EQ (&irs (2), &mix); // rendered once
    // An index past the last mix or below zero gives an empty IR instead of reading out of range.
    EXPECT_TRUE (irs (3).empty());
    EXPECT_TRUE (irs (-1).empty());
}

TEST (PackBuildIrs, EachChannelTakesTheLastStripOfItsOrdinal)
{
    struct Case
    {
        const char* what;
        std::vector<PackStrip> strips;
        bool silent;
    };
    korvell::blend::StripParams muted;
    muted.mute = true;
    // The last strip for an ordinal wins as a whole: muted then default is heard, default then
    // muted is silent. In the last case ordinal 3 has no strip, so that channel plays with default
    // settings and the mix is not silent.
    const Case cases[] = {
        { "every channel muted", { { 1, muted }, { 3, muted } }, true },
        { "a later strip unmutes the first channel", { { 1, muted }, { 1, {} }, { 3, muted } }, false },
        { "a later strip mutes the first channel", { { 1, {} }, { 1, muted }, { 3, muted } }, true },
        { "a channel without a strip is heard", { { 1, muted } }, false },
    };
    for (const auto& c : cases)
    {
        auto take = takeOfTwo (2000, 2000);
        take.mixes[0].strips = c.strips;
        // The master is reset to its defaults so that the strips alone decide whether the mix can
        // be heard.
        take.mixes[0].master = {};
        detail::TakeIrs irs (take);
        const auto& mix = irs (2);
        ASSERT_EQ (mix.size(), 2000u) << c.what;
        // A silent mix has no peak that could be raised to 0.98, so it must come out as exact
        // zeros and still have the full 2000 samples.
        if (c.silent)
            EXPECT_EQ (peakOf (mix), 0.0) << c.what;
        else
            EXPECT_NEAR (peakOf (mix), 0.98, 1e-6) << c.what;
    }
}

TEST (PackBuildNames, PictureNames)
{
    // A name is "placement/", at least one ASCII letter, digit, "_" or "-", and ".svg" at the very
    // end. Folder and ending are matched with their case, and a second slash is refused.
    const std::pair<const char*, bool> cases[] = {
        { "placement/01.svg", true },      { "placement/a.svg", true },    { "placement/A_b-9.svg", true },
        { "placement/.svg", false },       { "placement/a b.svg", false }, { "placement/sub/01.svg", false },
        { "placement/01.SVG", false },     { "Placement/01.svg", false },  { "placement/01.svg.txt", false },
        { "placement/\xC3\xA9.svg", false }, { "report.html", false },
    };
    for (const auto& [name, ok] : cases)
        EXPECT_EQ (isPictureName (name), ok) << name;
}

TEST (PackBuildNames, OneLineTitles)
{
    const std::string e = "\xC3\xA9"; // two bytes
    // The limit is 120 bytes. 119 x's and the two-byte character make 121, so that character is
    // dropped whole, while 118 and 2 just fit. Control characters vanish without leaving a space.
    // The literal "b\x7F" "c\n" is split because the c would otherwise be read as a further hex
    // digit.
    const std::pair<std::string, std::string> cases[] = {
        { "Cab Pack A", "Cab Pack A" },
        { "AC/DC: \"Live\"", "ACDC Live" },
        { std::string ("a\tb\x7F" "c\n"), "abc" },
        { " ..Pack.. ", "Pack" },
        { "...", "pack" },
        { "", "pack" },
        { std::string (119, 'x') + e + "y", std::string (119, 'x') }, // the cut never splits a character
        { std::string (118, 'x') + e + "y", std::string (118, 'x') + e },
        { std::string (130, 'z'), std::string (120, 'z') },
    };
    for (const auto& [title, line] : cases)
        EXPECT_EQ (oneLine (title), line) << title;
}

TEST (PackBuildNames, TempFolderIsPrivateAndFailureSaysWhy)
{
    TempDir dir;
    std::string error;
    const auto base = dir.file ("a/\xC3\xA9t\xC3\xA9"); // the build reaches it through a framework file
    const auto work = makeTempFolder (base, error);
    ASSERT_TRUE (work.has_value()) << error;
    const std::optional<fs::path> made (work->path);
    EXPECT_EQ (made->parent_path(), base);
    EXPECT_TRUE (toFile (*made).isDirectory());
    EXPECT_EQ (appdata::pathString (toFile (*made)), made->string());
    EXPECT_EQ (made->filename().string().rfind ("halcyra-pack-", 0), 0u);
    // Masked to the permission bits, the mode must be exactly 0700: full rights for the owner and
    // none for the group or others.
    EXPECT_EQ (fs::status (*made).permissions() & fs::perms::all, fs::perms::owner_all);

    // A plain file stands where the base folder should be, so nothing can be made inside it, and
    // the system's own text for ENOTDIR must be handed on through error.
    ASSERT_TRUE (juce::File (dir.text ("file")).replaceWithText ("x"));
    EXPECT_FALSE (makeTempFolder (dir.file ("file"), error).has_value());
    EXPECT_EQ (error, std::strerror (ENOTDIR));
}
}
}
