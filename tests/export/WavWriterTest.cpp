/*
 * Checks WAV encoding down to the byte, then the writers that put it into files in temporary
 * folders. The first tests decode the output with little-endian readers that assume a 44-byte
 * header. The later ones pass export plans to writeDeliverable, with IRs and recordings from
 * in-memory sources, and compare its tally with what is on disk. The last test settles which
 * folder entries count as items.
 */
#include "export/DeliverableWriter.h"
#include "export/ExportWords.h"
#include "export/FolderItems.h"
#include "export/WavWriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <limits>
#include <span>

#include <sys/stat.h>
#include <unistd.h>

namespace vesk::packexport
{
namespace
{
// Joins three little-endian bytes of a mono file, then extends the sign by hand: bytes 00 00 80
// give 0x800000 - 0x1000000 = -8388608.
std::int32_t sample24 (const std::vector<std::uint8_t>& bytes, std::size_t i)
{
    const auto at = 44 + i * 3;
    auto v = static_cast<std::int32_t> (bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16));
    return v >= 0x800000 ? v - 0x1000000 : v;
}

std::uint32_t field32 (const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    // The top byte is widened to unsigned first, because a byte of 0x80 or more shifted by 24 as
    // an int would reach the sign bit.
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (std::uint32_t { bytes[at + 3] } << 24);
}

TEST (WavWriter, ConvertsSamplesWithHalvesUpClampsPcmAndLeavesFloatUnclamped)
{
    // 1.0 scales to 32768, one past the 16-bit range, and clamps to 32767. The two tiny values
    // scale to -0.5 and 0.5 and go up to 0 and 1; rounding away from zero would turn the first
    // into -1.
    const auto pcm16 = encodeWav ({ { 1.0, -1.0, -0.5 / 32768, 0.5 / 32768 } }, 16, false, 48000);
    ASSERT_EQ (pcm16.size(), 44u + 8);
    const auto s16 = [&] (std::size_t i) { return static_cast<std::int16_t> (pcm16[44 + i * 2] | (pcm16[45 + i * 2] << 8)); };
    EXPECT_EQ (s16 (0), 32767);
    EXPECT_EQ (s16 (1), -32768);
    EXPECT_EQ (s16 (2), 0);
    EXPECT_EQ (s16 (3), 1);

    // Three 3-byte samples make an odd data chunk, so a pad byte follows. The data size stays 9,
    // but the RIFF size counts the pad: 54 - 8 = 46.
    const auto pcm24 = encodeWav ({ { 0.5, std::nan (""), -2.0 } }, 24, false, 44100.5);
    ASSERT_EQ (pcm24.size(), 54u); // 9 data bytes and one pad byte
    EXPECT_EQ (field32 (pcm24, 4), 46u);
    EXPECT_EQ (field32 (pcm24, 24), 44101u);
    EXPECT_EQ (field32 (pcm24, 40), 9u);
    // 0.5 * 8388608 = 4194304 = 0x400000, stored low byte first.
    EXPECT_EQ (pcm24[44], 0x00);
    EXPECT_EQ (pcm24[45], 0x00);
    EXPECT_EQ (pcm24[46], 0x40);
    EXPECT_EQ (sample24 (pcm24, 1), 0);
    EXPECT_EQ (sample24 (pcm24, 2), -8388608);
    EXPECT_EQ (pcm24.back(), 0);

    // The format tag at offset 20 is 3 for IEEE float, which can hold 2.5 without clamping.
    const auto f32 = encodeWav ({ { 2.5 } }, 32, true, 96000);
    ASSERT_EQ (f32.size(), 48u);
    EXPECT_EQ (f32[20], 3);
    EXPECT_EQ (std::bit_cast<float> (field32 (f32, 44)), 2.5f);

    // Unequal channels are cut to the shorter one: 7 frames of 2 channels at 2 bytes each.
    EXPECT_EQ (encodeWav ({ std::vector<double> (10, 0.1), std::vector<double> (7, 0.1) }, 16, false, 8000).size(), 44u + 7 * 4);
}

TEST (WavWriter, RefusesFormatsAndRatesItCannotStateAndCreatesNoFile)
{
    // The header holds a whole number, so 0.4 would round to 0 Hz, and infinity and NaN have no
    // integer form.
    for (const double rate : { 0.4, -1.0, std::numeric_limits<double>::infinity(), std::nan ("") })
        EXPECT_TRUE (encodeWav ({ { 0.1 } }, 24, false, rate).empty()) << rate;
    EXPECT_TRUE (encodeWav ({ { 0.1 } }, 24, true, 48000).empty());
    EXPECT_TRUE (encodeWav ({ { 0.1 } }, 8, false, 48000).empty());
    EXPECT_TRUE (encodeWav ({}, 16, false, 48000).empty());
    EXPECT_TRUE (encodeWav ({ {} }, 16, false, 48000).empty());

    const auto folder = juce::File::createTempFile ("wav");
    ASSERT_TRUE (folder.createDirectory());
    const auto path = folder.getChildFile ("x.wav").getFullPathName().toStdString();
    EXPECT_FALSE (writeWav (path, { { 0.1 } }, 24, false, 0.4));
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    EXPECT_EQ (writeWav (path, { { 0.1 } }, 24, false, 0.4).error, 0) << "a refused encoding has no system reason";

    // A file that cannot be made is a failure with the system's reason, never a truncated file counted as written.
    const auto missing = writeWav (folder.getChildFile ("missing/x.wav").getFullPathName().toStdString(), { { 0.1 } }, 24, false, 48000);
    EXPECT_FALSE (missing);
    EXPECT_EQ (missing.error, ENOENT);
    folder.deleteRecursively();
}

TEST (WavWriter, TrimsAndFadesAnIrToExactSilenceAtItsEnd)
{
    const auto folder = juce::File::createTempFile ("trim");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("ir.wav");
    juce::MemoryBlock bytes;

    // Data shorter than the requested 2048 is not padded: 12 samples give 36 bytes. Sample 10
    // keeps its full value, so the fade is much shorter here than for a long IR.
    ASSERT_TRUE (writeTrimmedIr (file, std::vector<double> (12, 0.5), 2048, 48000));
    ASSERT_TRUE (file.loadFileAsData (bytes));
    std::vector<std::uint8_t> data (static_cast<const std::uint8_t*> (bytes.getData()),
                                    static_cast<const std::uint8_t*> (bytes.getData()) + bytes.getSize());
    ASSERT_EQ (data.size(), 44u + 36);
    EXPECT_EQ (sample24 (data, 10), 4194304);
    EXPECT_EQ (sample24 (data, 11), 0);

    ASSERT_TRUE (writeTrimmedIr (file, std::vector<double> (5000, 0.5), 1024, 48000));
    // loadFileAsData appends, so without the reset the offsets below would read the first file
    // again.
    bytes.reset();
    ASSERT_TRUE (file.loadFileAsData (bytes));
    data.assign (static_cast<const std::uint8_t*> (bytes.getData()), static_cast<const std::uint8_t*> (bytes.getData()) + bytes.getSize());
    // 5000 samples are cut to 1024, and the fade starts at 1024 - 64 = 960.
    ASSERT_EQ (data.size(), 44u + 1024 * 3);
    EXPECT_EQ (sample24 (data, 959), 4194304); // before the 64-sample fade
    EXPECT_LT (sample24 (data, 960), 4194304);
    EXPECT_EQ (sample24 (data, 1023), 0);

    // Seven samples are too few, as requested length or as supplied data.
    EXPECT_FALSE (writeTrimmedIr (file, std::vector<double> (5000, 0.5), 7, 48000));
    EXPECT_FALSE (writeTrimmedIr (file, std::vector<double> (7, 0.5), 2048, 48000));
    folder.deleteRecursively();
}

// A length of 64 cuts the fixture's 256 samples, so a finished file has a known size: 44 + 64 * 3
// = 236 bytes.
exportplan::Deliverable ir (std::string path, std::int32_t mic, double rate = 48000, std::int32_t length = 64)
{
    return { std::move (path), mic, exportplan::DeliverableKind::ir, {}, rate, length };
}

exportplan::Deliverable raw (std::string path, std::int32_t mic)
{
    return { std::move (path), mic, exportplan::DeliverableKind::raw, "r", 0, 0 };
}

class Deliverables : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder = juce::File::createTempFile ("deliverables");
    std::vector<float> samples = std::vector<float> (256, 0.25f);
    std::vector<float> empty;
    int irCalls = 0;
    // Mic 7 has no IR data. The explicit reference return hands out the member vectors themselves,
    // so they must outlive the writes.
    IrSource irs = [this] (std::int32_t mic) -> const std::vector<float>& { ++irCalls; return mic == 7 ? empty : samples; };
};

TEST_F (Deliverables, RefusesANameThatClashesByCaseAndOverwritesAnOlderFile)
{
    ASSERT_TRUE (folder.getChildFile ("48kHz/64").createDirectory());
    ASSERT_TRUE (folder.getChildFile ("48kHz/64/old.wav").replaceWithText ("left before"));

    // Of two names that differ only by case, the first wins. An empty IR is neither written nor
    // failed, so four entries give 2 written and 1 failed.
    const auto tally = writeDeliverable (folder, { ir ("48kHz/64/A.wav", 0), ir ("48kHz/64/a.WAV", 1),
                                                   ir ("48kHz/64/old.wav", 0), ir ("48kHz/64/none.wav", 7) },
                                         irs, {}, 48000);
    EXPECT_EQ (tally.written, 2);
    EXPECT_EQ (tally.failed, 1);
    EXPECT_EQ (tally.failedFiles, std::vector<std::string> { "48kHz/64/a.WAV" });
    EXPECT_EQ (tally.refusedFiles, std::vector<std::string> { "48kHz/64/a.WAV" });
    EXPECT_EQ (folder.getChildFile ("48kHz/64/old.wav").getSize(), 44 + 64 * 3);
    EXPECT_FALSE (folder.getChildFile ("48kHz/64/none.wav").exists());
    EXPECT_EQ (countFolderItems (folder.getChildFile ("48kHz/64")), 2); // no file left beside
}

TEST_F (Deliverables, AFailedRecordingsReadFailsEveryRawFileOnceWithoutPaths)
{
    int reads = 0;
    RawSource failing = [&reads]() -> library::Result<library::TakeAudio>
    {
        ++reads;
        return library::failureOf (library::FailureKind::io, "read", "no");
    };
    const std::vector plan { ir ("48kHz/64/A.wav", 0), raw ("raw/A-raw.wav", 0), raw ("raw/B-raw.wav", 1), raw ("raw/C-raw.wav", 2) };
    auto tally = writeDeliverable (folder, plan, irs, failing, 48000);
    // One failed read serves all three raw entries. Its reason goes into recordingsFailure, and no
    // single path is listed.
    EXPECT_EQ (reads, 1);
    EXPECT_EQ (tally.written, 1);
    EXPECT_EQ (tally.failed, 3);
    EXPECT_TRUE (tally.recordingsFailure.has_value());
    EXPECT_TRUE (tally.failedFiles.empty());

    // This take has audio for mic 0 alone, so the other two raw entries now fail by name. Its two
    // samples take 4 bytes each.
    RawSource one = [] { return library::Result<library::TakeAudio> (library::TakeAudio { 44100, { { {}, 1, { 0.5f, 2.5f } } } }); };
    folder.deleteRecursively();
    tally = writeDeliverable (folder, plan, irs, one, 48000);
    EXPECT_EQ (tally.written, 2);
    EXPECT_EQ (tally.failed, 2);
    EXPECT_EQ (tally.failedFiles, (std::vector<std::string> { "raw/B-raw.wav", "raw/C-raw.wav" }));
    EXPECT_EQ (folder.getChildFile ("raw/A-raw.wav").getSize(), 44 + 8);

    folder.deleteRecursively();
    // Without a source for recordings, raw entries enter neither count.
    tally = writeDeliverable (folder, plan, irs, {}, 48000);
    EXPECT_EQ (tally.written, 1);
    EXPECT_EQ (tally.failed, 0);
}

// New files are made 0666 and left to the umask, as any program's new file; an older file that is
// replaced takes the new file's mode.
TEST_F (Deliverables, FilesTakeTheirModeFromTheUmask)
{
    ASSERT_TRUE (folder.getChildFile ("48kHz/64").createDirectory());
    ASSERT_TRUE (folder.getChildFile ("48kHz/64/old.wav").replaceWithText ("left before"));
    ASSERT_EQ (::chmod (folder.getChildFile ("48kHz/64/old.wav").getFullPathName().toRawUTF8(), 0600), 0);
    const auto modeOf = [this] (const char* name)
    {
        struct stat info {};
        EXPECT_EQ (::stat (folder.getChildFile (name).getFullPathName().toRawUTF8(), &info), 0) << name;
        return info.st_mode & 07777;
    };
    // The masks give 0640 and 0664. The second pass meets the files of the first, so it also
    // covers replacing a 0640 file.
    for (const mode_t mask : { 027, 002 })
    {
        // The umask belongs to the whole process, so it is put back before the checks.
        const auto was = ::umask (mask);
        const auto tally = writeDeliverable (folder, { ir ("48kHz/64/A.wav", 0), ir ("48kHz/64/old.wav", 0) }, irs, {}, 48000);
        const auto whole = writeWholeFile (folder.getChildFile ("bundle.zip").getFullPathName().toStdString(), std::as_bytes (std::span ("zip", 3)));
        ::umask (was);
        EXPECT_EQ (tally.written, 2);
        EXPECT_TRUE (whole);
        for (const auto* name : { "48kHz/64/A.wav", "48kHz/64/old.wav", "bundle.zip" })
            EXPECT_EQ (modeOf (name), 0666 & ~mask) << name << ", umask 0" << std::oct << mask;
    }
}

// Root writes through permissions: run as an ordinary user.
TEST_F (Deliverables, AFolderThatMayNotBeWrittenGivesTheSystemsReasonAsOrdinaryUser)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes through permissions";
    // The inner folder must be made before the outer one loses its write permission.
    ASSERT_TRUE (folder.getChildFile ("44.1kHz").createDirectory());
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0555), 0);
    ASSERT_EQ (::chmod (folder.getChildFile ("44.1kHz").getFullPathName().toRawUTF8(), 0555), 0);
    // One file in a folder that exists, one in a folder that cannot be made.
    const auto tally = writeDeliverable (folder, { ir ("44.1kHz/64/A.wav", 0, 44100), ir ("48kHz/64/A.wav", 0) }, irs, {}, 48000);
    // Here the target folder exists and the file itself cannot be made. The modes are restored
    // before the checks so that TearDown can delete the tree.
    const auto another = writeDeliverable (folder.getChildFile ("44.1kHz"), { ir ("A.wav", 0) }, irs, {}, 48000);
    ::chmod (folder.getChildFile ("44.1kHz").getFullPathName().toRawUTF8(), 0755);
    ::chmod (folder.getFullPathName().toRawUTF8(), 0755);

    EXPECT_EQ (tally.written, 0);
    EXPECT_EQ (tally.failed, 2);
    EXPECT_EQ (tally.firstFileError, EACCES);
    EXPECT_EQ (another.firstFileError, EACCES);
    EXPECT_EQ (exportOutcome (tally, "/x", {}).line,
               "Export incomplete: 2 file(s) could not be made, 0 written to /x. 44.1kHz/64/A.wav could not be written: permission denied.");
}

TEST (FolderItems, CountsWhatAFileManagerDidNotLeaveBehind)
{
    struct Case
    {
        std::string name;
        bool counts;
    };
    // Thumbs.db matches in capitals too, but Icon needs its exact case and trailing carriage
    // return. Whole names are compared, so Thumbs.db2 counts.
    for (const auto& c : std::vector<Case> { { "", false }, { ".DS_Store", false }, { "Thumbs.db", false }, { "THUMBS.DB", false },
                                             { "ehthumbs.db", false }, { "Desktop.ini", false }, { std::string ("Icon\r", 5), false },
                                             { "Icon", true }, { "icon\r", true }, { "take.wav", true }, { "Thumbs.db2", true } })
        EXPECT_EQ (countsAsItem (c.name), c.counts) << c.name;

    const auto folder = juce::File::createTempFile ("items");
    ASSERT_TRUE (folder.createDirectory());
    for (const auto* name : { ".DS_Store", "Thumbs.db", "Icon\r" })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("x"));
    EXPECT_EQ (countFolderItems (folder), 0);
    ASSERT_TRUE (folder.getChildFile ("Icon").replaceWithText ("x"));
    ASSERT_TRUE (folder.getChildFile ("sub").createDirectory());
    // The subfolder counts as one item, like the file Icon.
    EXPECT_EQ (countFolderItems (folder), 2);
    folder.deleteRecursively();
}
}
}
