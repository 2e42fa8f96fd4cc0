#include "export/CountedStream.h"
#include "export/PackZip.h"

#include "../kit/sql/TempDir.h"
#include "DeliverableCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace vesk::packexport
{
namespace
{
// Accepts the first limit bytes, then refuses every write.
class FullAfter : public juce::OutputStream
{
public:
    explicit FullAfter (juce::int64 bytes) : limit (bytes) {}
    void flush() override {}
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return kept.getPosition(); }
    bool write (const void* data, size_t bytes) override
    {
        if (kept.getPosition() + static_cast<juce::int64> (bytes) > limit)
            return false;
        return kept.write (data, bytes);
    }
    juce::MemoryOutputStream kept;

private:
    juce::int64 limit;
};

// A memory stream that runs first() when the writer first goes back over what it wrote.
class GoesBack : public juce::MemoryOutputStream
{
public:
    bool setPosition (juce::int64 position) override
    {
        if (position < getPosition() && ! std::exchange (wentBack, true))
            first();
        return juce::MemoryOutputStream::setPosition (position);
    }
    std::function<void()> first;
    bool wentBack = false;
};

// The zipinfo line of the entry name with the method given, such as " defN " or " stor ".
bool listedAs (const juce::File& zip, const char* method, const juce::String& name)
{
    const auto listing = juce::StringArray::fromLines (juce::String (testing::outputOf ({ "zipinfo", zip.getFullPathName() })));
    for (const auto& line : listing)
        if (line.endsWith (name) && line.contains (method))
            return true;
    ADD_FAILURE() << listing.joinIntoString ("\n");
    return false;
}

// The zip written to a file, as the pack build writes it; empty when it was not written.
juce::MemoryBlock zippedToFile (const std::vector<detail::ZipEntry>& entries, const detail::ZipRun& run, const juce::File& target)
{
    juce::MemoryBlock written;
    {
        juce::FileOutputStream out (target);
        if (! detail::writeZip (entries, out, run))
            return written;
    }
    EXPECT_TRUE (target.loadFileAsData (written));
    return written;
}

juce::MemoryBlock entryOf (const juce::File& zip, const juce::String& name)
{
    juce::ZipFile file (zip);
    juce::MemoryBlock back;
    std::unique_ptr<juce::InputStream> in (file.createStreamForEntry (file.getIndexOfFileName (name)));
    if (in != nullptr)
        in->readIntoMemoryBlock (back);
    return back;
}

TEST (CountedStream, ReportsAgainstAtLeastOneByteAndStopsWhenToldTo)
{
    juce::MemoryOutputStream sink;
    std::vector<double> fractions;
    bool go = true;
    CountedStream counted (sink, 0, [&] (double f) { fractions.push_back (f); return go; });

    EXPECT_TRUE (counted.write ("ab", 2));
    EXPECT_EQ (fractions, std::vector<double> { 1.0 }); // 2 of at least 1 byte, capped
    go = false;
    EXPECT_FALSE (counted.write ("cd", 2));
    EXPECT_EQ (counted.bytesOffered(), 4);  // counted although refused
    EXPECT_EQ (sink.getDataSize(), 2u);     // nothing passed on after the refusal
    EXPECT_TRUE (counted.anyWriteFailed());
    EXPECT_EQ (counted.getPosition(), 2);   // the target's position

    juce::MemoryOutputStream plain;
    CountedStream unwatched (plain, 100, {});
    EXPECT_TRUE (unwatched.write ("abcdef", 6));
    EXPECT_EQ (plain.toString(), "abcdef");
    EXPECT_FALSE (unwatched.anyWriteFailed());
}

TEST (CountedStream, RemembersAFailedWriteOfItsTarget)
{
    FullAfter full (3);
    CountedStream counted (full, 10, [] (double) { return true; });
    EXPECT_TRUE (counted.write ("ab", 2));
    EXPECT_FALSE (counted.write ("cd", 2));
    EXPECT_TRUE (counted.write ("e", 1));
    EXPECT_TRUE (counted.anyWriteFailed());
}

// A write the target refused fails the zip, whatever was written before it.
TEST (PackZipWriter, AZipThatDidNotFitIsAFailure)
{
    TempDir dir;
    const juce::File file (dir.text ("data.bin"));
    juce::MemoryBlock noise (100000);
    juce::Random (7).fillBitsRandomly (noise.getData(), noise.getSize());
    ASSERT_TRUE (file.replaceWithData (noise.getData(), noise.getSize()));
    const std::vector<detail::ZipEntry> entries { { file, "T/data.bin", 100000 } };

    FullAfter full (1000);
    EXPECT_FALSE (detail::writeZip (entries, full, {}));
    juce::MemoryOutputStream roomy;
    EXPECT_TRUE (detail::writeZip (entries, roomy, {}));
    // A file that is not the size it was listed with is not zipped as if it were.
    juce::MemoryOutputStream changed;
    EXPECT_FALSE (detail::writeZip ({ { file, "T/data.bin", 99999 } }, changed, {}));
}

// A file of several pieces is deflated as one stream, a file deflate cannot shrink is stored, and
// every reader takes back the bytes that went in, with any number of workers.
TEST (PackZipWriter, FilesOfManyPiecesAndFilesThatDoNotShrinkReadBackWhole)
{
    TempDir dir;
    const juce::File pack (dir.text ("pack"));
    ASSERT_TRUE (pack.getChildFile ("IRs").createDirectory());
    juce::MemoryBlock large (3 * (1 << 20) + 12345);
    auto* bytes = static_cast<char*> (large.getData());
    juce::Random random (11);
    for (std::size_t i = 0; i < large.getSize(); ++i)
        bytes[i] = (i / 70000) % 2 == 0 ? static_cast<char> ("ringing cabinet "[i % 16]) : static_cast<char> (random.nextInt (256));
    juce::MemoryBlock noise (200000);
    random.fillBitsRandomly (noise.getData(), noise.getSize());
    const std::pair<const char*, const juce::MemoryBlock*> files[] = {
        { "IRs/large.wav", &large }, { "IRs/noise.wav", &noise }, { "IRs/empty.wav", nullptr } };
    for (const auto& [name, data] : files)
        ASSERT_TRUE (data == nullptr ? pack.getChildFile (name).create().wasOk() : pack.getChildFile (name).replaceWithData (data->getData(), data->getSize()));

    for (const std::size_t threads : { 1, 2, 16 })
    {
        const auto target = juce::File (dir.text ("T" + std::to_string (threads) + ".zip"));
        Built built;
        Progress progress;
        progress.mostThreads = threads;
        detail::zipPack (pack, pack.getChildFile ("pack.cabpack"), "T", target, progress, built);
        ASSERT_EQ (built.kind, Built::Kind::saved) << built.message;
        EXPECT_NE (testing::outputOf ({ "unzip", "-t", target.getFullPathName() }).find ("No errors detected"), std::string::npos);

        const auto listing = juce::StringArray::fromLines (juce::String (testing::outputOf ({ "zipinfo", target.getFullPathName() })));
        const auto methodOf = [&] (const juce::String& name)
        {
            for (const auto& line : listing)
                if (line.endsWith (name))
                    return line.fromFirstOccurrenceOf (" unx ", false, false).trim().fromFirstOccurrenceOf (" ", false, false)
                        .trim().fromFirstOccurrenceOf (" ", false, false).trim().upToFirstOccurrenceOf (" ", false, false);
            return juce::String();
        };
        EXPECT_EQ (methodOf ("T/IRs/large.wav"), "defN") << listing.joinIntoString ("\n");
        EXPECT_EQ (methodOf ("T/IRs/noise.wav"), "stor") << listing.joinIntoString ("\n");
        EXPECT_EQ (methodOf ("T/IRs/empty.wav"), "stor") << listing.joinIntoString ("\n");

        juce::ZipFile zip (target);
        for (const auto& [name, data] : files)
        {
            std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (zip.getIndexOfFileName (juce::String ("T/") + name)));
            ASSERT_NE (in, nullptr) << name;
            juce::MemoryBlock back;
            in->readIntoMemoryBlock (back);
            EXPECT_TRUE (data == nullptr ? back.getSize() == 0 : back == *data) << name << ", " << threads << " thread(s)";
        }
    }
}

// Entries larger than a batch are written a batch at a time and still make the same zip, byte for
// byte, as when each is read whole: one that deflates and one that is stored, between small ones;
// the progress counts each byte of the zip once.
TEST (PackZipWriter, EntriesLargerThanABatchMakeTheSameZipAndReadBackWhole)
{
    TempDir dir;
    juce::Random random (23);
    const auto made = [&] (const char* name, std::size_t size, bool noise)
    {
        juce::MemoryBlock block (size);
        auto* bytes = static_cast<char*> (block.getData());
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = noise || i % 5000 < 40 ? static_cast<char> (random.nextInt (256)) : static_cast<char> ("cabinet "[i % 8]);
        const juce::File file (dir.text (name));
        EXPECT_TRUE (file.replaceWithData (block.getData(), block.getSize()));
        return std::pair { file, block };
    };
    const std::pair<juce::File, juce::MemoryBlock> files[] = {
        made ("a.txt", 1000, false), made ("large.bin", 10 * (1 << 20) + 777, false), made ("b.txt", 3, false),
        made ("noise.bin", 5 * (1 << 20) + 3, true), made ("c.txt", 70000, false) };
    // A time a change to the file is sure to move.
    ASSERT_TRUE (files[1].first.setLastModificationTime (juce::Time (2021, 0, 4, 12, 0, 0)));
    std::vector<detail::ZipEntry> entries;
    std::int64_t total = 0;
    for (const auto& [file, block] : files)
    {
        entries.push_back ({ file, "T/" + file.getFileName(), static_cast<std::int64_t> (block.getSize()) });
        total += entries.back().bytes;
    }

    juce::MemoryOutputStream whole;
    ASSERT_TRUE (detail::writeZip (entries, whole, {}));
    detail::ZipRun small;
    small.batchBytes = 3 << 20; // the large entries span four and two batches
    small.mostThreads = 3;
    std::vector<double> fractions;
    small.progress = [&] (double fraction)
    {
        fractions.push_back (fraction);
        return true;
    };
    const juce::File target (dir.text ("T.zip"));
    EXPECT_TRUE (zippedToFile (entries, small, target) == whole.getMemoryBlock());
    EXPECT_TRUE (std::is_sorted (fractions.begin(), fractions.end()));
    ASSERT_LT (whole.getDataSize(), static_cast<std::size_t> (total));
    EXPECT_EQ (fractions.back(), static_cast<double> (whole.getDataSize()) / static_cast<double> (total));
    EXPECT_NE (testing::outputOf ({ "unzip", "-t", target.getFullPathName() }).find ("No errors detected"), std::string::npos);
    EXPECT_TRUE (listedAs (target, " defN ", "T/large.bin"));
    EXPECT_TRUE (listedAs (target, " stor ", "T/noise.bin"));
    for (const auto& [file, block] : files)
        EXPECT_TRUE (entryOf (target, "T/" + file.getFileName()) == block) << file.getFileName();

    // A file changed at its size while it is read fails the zip, though its first batch is
    // written already: its time is no longer the one its first pieces were read at. The progress
    // is asked again at the same fraction before each batch of a large entry: the second such
    // time, one batch of the large file has been read and written.
    int asked = 0;
    double last = -1.0;
    detail::ZipRun changing = small;
    changing.progress = [&] (double fraction)
    {
        const bool again = fraction == last;
        last = fraction;
        if (again && ++asked == 2)
        {
            juce::FileOutputStream rewrite (files[1].first);
            rewrite.setPosition (0);
            rewrite.writeByte (static_cast<char> (~static_cast<const char*> (files[1].second.getData())[0]));
        }
        return true;
    };
    juce::MemoryOutputStream refused;
    EXPECT_FALSE (detail::writeZip (entries, refused, changing));
    EXPECT_GE (asked, 2);
}

// A large entry deflate cannot shrink, its deflated bytes coming to its size only with its last
// piece, is read again and stored over them: the same zip, to its last byte, as when it is read
// whole. A change between the two readings fails the zip, also one that keeps the file's time.
TEST (PackZipWriter, ALargeEntryThatDoesNotShrinkIsStoredOverItsDeflatedBytes)
{
    TempDir dir;
    juce::MemoryBlock noise ((5 << 20) / 2 + 99);
    juce::Random (31).fillBitsRandomly (noise.getData(), noise.getSize());
    const juce::File file (dir.text ("noise.bin"));
    ASSERT_TRUE (file.replaceWithData (noise.getData(), noise.getSize()));
    const juce::Time stamp (2021, 0, 4, 12, 0, 0);
    ASSERT_TRUE (file.setLastModificationTime (stamp));
    const std::vector<detail::ZipEntry> entries { { file, "T/noise.bin", static_cast<std::int64_t> (noise.getSize()) } };

    juce::MemoryOutputStream whole;
    ASSERT_TRUE (detail::writeZip (entries, whole, {}));
    detail::ZipRun small;
    small.batchBytes = 1 << 20; // three batches
    small.mostThreads = 2;
    const juce::File target (dir.text ("T.zip"));
    EXPECT_TRUE (zippedToFile (entries, small, target) == whole.getMemoryBlock());
    EXPECT_NE (testing::outputOf ({ "unzip", "-t", target.getFullPathName() }).find ("No errors detected"), std::string::npos);
    EXPECT_TRUE (listedAs (target, " stor ", "T/noise.bin"));
    EXPECT_TRUE (entryOf (target, "T/noise.bin") == noise);

    // The writer goes back to the entry's header only once it has read all of it.
    GoesBack refused;
    refused.first = [&]
    {
        juce::FileOutputStream rewrite (file);
        rewrite.setPosition (3 << 19);
        rewrite.writeByte (static_cast<char> (~static_cast<const char*> (noise.getData())[3 << 19]));
        rewrite.flush();
        EXPECT_TRUE (file.setLastModificationTime (stamp));
    };
    EXPECT_FALSE (detail::writeZip (entries, refused, small));
    EXPECT_TRUE (refused.wentBack);
}

// Read by zipinfo, each entry carries its file's time, to the two seconds below, never a later one.
TEST (PackZipWriter, EntriesCarryTheirFilesTimes)
{
    TempDir dir;
    const juce::File pack (dir.text ("pack"));
    ASSERT_TRUE (pack.getChildFile ("IRs").createDirectory());
    struct Case
    {
        const char* name;
        int seconds;
        const char* shown;
    };
    const Case cases[] = { { "IRs/a.wav", 0, "20260517.134500" }, { "IRs/b.wav", 31, "20260517.134530" },
                           { "IRs/c.wav", 59, "20260517.134558" } };
    for (const auto& c : cases)
    {
        const auto file = pack.getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithText (c.name));
        ASSERT_TRUE (file.setLastModificationTime (juce::Time (2026, 4, 17, 13, 45, c.seconds)));
    }
    const juce::File out (dir.text ("out"));
    ASSERT_TRUE (out.createDirectory());
    const auto target = out.getChildFile ("T.zip");
    Built built;
    detail::zipPack (pack, pack.getChildFile ("pack.cabpack"), "T", target, {}, built);
    ASSERT_EQ (built.kind, Built::Kind::saved) << built.message;

    const auto lines = juce::StringArray::fromLines (juce::String (testing::outputOf ({ "zipinfo", "-T", target.getFullPathName() })));
    for (const auto& c : cases)
    {
        juce::String shown;
        for (const auto& line : lines)
            if (line.endsWith (juce::String ("T/") + c.name))
                shown = line;
        EXPECT_TRUE (shown.contains (c.shown)) << c.name << ": " << shown;
    }
}

TEST (PackZipWriter, EntriesSortByUpperCasedCharacters)
{
    const char* const ordered[] = { "/p/IRs/48kHz/x.wav", "/p/IRs/a.wav", "/p/LICENCE.txt", "/p/pack.cabpack",
                                    "/p/placement/01.svg", "/p/report.html", "/p/rz", "/p/r_" };
    for (std::size_t i = 0; i + 1 < std::size (ordered); ++i)
    {
        EXPECT_TRUE (detail::zipOrderBefore (ordered[i], ordered[i + 1])) << ordered[i];
        EXPECT_FALSE (detail::zipOrderBefore (ordered[i + 1], ordered[i])) << ordered[i];
    }
    EXPECT_TRUE (detail::zipOrderBefore ("/p/IRs", "/p/IRs/a")); // a head sorts first
    EXPECT_FALSE (detail::zipOrderBefore ("/p/a", "/p/a"));
}

TEST (PackZipWriter, RefusesWhatTheZipFormatCannotHoldWithoutZip64)
{
    struct Case
    {
        std::size_t entries;
        std::uint64_t bound;
        bool refused;
    };
    const Case cases[] = {
        { 65535, 1000, false },
        { 65536, 1000, true },
        { 1, 0xFFFFFFFFull, false },
        { 1, 0x100000000ull, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (! detail::zipLimitProblem (c.entries, c.bound).empty(), c.refused) << c.entries << " " << c.bound;
}

TEST (PackZipWriter, APackOfFourGibibytesIsRefusedBeforeAnythingIsWritten)
{
    TempDir dir;
    const juce::File pack (dir.text ("pack"));
    ASSERT_TRUE (pack.getChildFile ("IRs").createDirectory());
    const auto big = pack.getChildFile ("IRs/big.wav");
    // Sparse: four GiB that take no room on the drive.
    const int fd = ::open (big.getFullPathName().toRawUTF8(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE (fd, 0);
    ASSERT_EQ (::ftruncate (fd, static_cast<off_t> (4ll << 30)), 0);
    ::close (fd);

    const juce::File out (dir.text ("out"));
    ASSERT_TRUE (out.createDirectory());
    const auto target = out.getChildFile ("Big.zip");
    ASSERT_TRUE (target.replaceWithText ("old"));

    Built built;
    std::vector<double> reported;
    detail::zipPack (pack, pack.getChildFile ("pack.cabpack"), "Big", target, { [&] (double f) { reported.push_back (f); }, nullptr }, built);

    EXPECT_EQ (built.kind, Built::Kind::ioFailed);
    EXPECT_NE (built.message.find ("more than 4 GiB"), std::string::npos) << built.message;
    EXPECT_TRUE (reported.empty());
    EXPECT_EQ (target.loadFileAsString(), "old");
    EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}
}
}
