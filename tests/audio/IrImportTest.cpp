/*
 * Tests the import of impulse responses, from finding an onset and shifting onto it, through
 * guessing the microphone from the file name, to reading files and planning a whole import. Files
 * come from JUCE's writers or are put together byte by byte by the helpers here, which allows
 * chunk layouts those writers do not produce. Many of the odd files go through both readIrFile or
 * planImport and readDiTrack, since the two loads must agree on what is readable. The chunk walk
 * beneath them is also checked on its own, down to its offsets.
 */
#include "IrFiles.h"

#include "audio/DiTrack.h"
#include "audio/FileAudioChunks.h"
#include "audio/IrAlign.h"
#include "audio/IrFileRead.h"
#include "audio/IrImport.h"
#include "audio/MicGuess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace vesk::irimport::testing
{
namespace
{
class IrFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        formats.registerBasicFormats();
        ASSERT_TRUE (folder.getFile().createDirectory());
    }

    // Only names a path in the folder and creates nothing, so a test can also use it for a file
    // that is missing.
    juce::File at (const char* name) const { return folder.getFile().getChildFile (name); }

    juce::TemporaryFile folder;
    juce::AudioFormatManager formats;
};

TEST (IrOnset, StepsBackAlongTheRunAboveOnePercentAndKeepsEightSamplesOfLeadIn)
{
    struct Case
    {
        const char* what;
        std::vector<double> ir;
        std::int64_t onset;
    };
    // The samples from 100 to 149 are 2% of the peak at 150. The walk back from the peak passes
    // through all of them and stops at 100, and eight samples of lead-in make the onset 92.
    std::vector<double> run (300, 0.0);
    for (std::size_t i = 100; i < 150; ++i)
        run[i] = 0.02;
    run[150] = 1.0;
    // Here the walk reaches the first sample, and the lead-in has no room before it: the onset
    // stays at 0 and does not become negative.
    std::vector<double> early { 0.5, 0.5, 0.5, 0.5, 0.5, -1.0, 0.0 };
    std::vector<double> twins (200, 0.0);
    // The peak is judged by magnitude, so the negative click at 50 counts. Its onset is 50 - 8 =
    // 42.
    twins[50] = -0.9;
    twins[120] = 0.9; // the same magnitude later does not move the peak
    std::vector<double> belowOnePercent (300, 0.0);
    // 0.0099 is just under 1% of the peak of 1.0, so the run starts at 100 itself and the onset is
    // 92, not 91.
    belowOnePercent[99] = 0.0099;
    belowOnePercent[100] = 1.0;
    const std::vector<Case> cases {
        { "empty", {}, 0 },
        { "all zero", std::vector<double> (64, 0.0), 0 },
        { "peak at 5, all before at or above 1%", early, 0 },
        { "run from 100", run, 92 },
        { "first of two equal peaks", twins, 42 },
        { "a sample just below 1% ends the run", belowOnePercent, 92 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (irOnset (std::span<const double> (c.ir)), c.onset) << c.what;
}

TEST (AlignOnset, CutsToTheLengthAndMovesTheOnsetOntoTheTarget)
{
    // A 3 s IR at 48 kHz is cut to 96000 samples, and a cut IR is never shifted longer.
    std::vector<double> long3s (144000, 0.0);
    long3s[1000] = 1.0; // onset 992
    // A negative target means that there is nothing to align to: the IR is cut to 2 * 48000
    // samples and not moved.
    EXPECT_EQ (alignOnset (long3s, -1, 48000.0, 2.0).size(), 96000u);
    // The onset moves from 992 to 1992, so the click goes from 1000 to 2000. The length stays at
    // 96000: what the shift pushes past the end is lost.
    const auto later = alignOnset (long3s, 1992, 48000.0, 2.0);
    ASSERT_EQ (later.size(), 96000u);
    EXPECT_EQ (later[2000], 1.0);
    EXPECT_EQ (irOnset (std::span<const double> (later)), 1992);

    // A short IR moved later grows by the shift; moved earlier it keeps its length, zeros at the end.
    std::vector<double> shortIr (100, 0.0);
    shortIr[40] = 1.0;
    shortIr[99] = 0.5;
    // The click at 40 has its onset at 32. The target 42 asks for a shift of 10, so the length
    // grows to 110 and the last sample moves from 99 to 109.
    const auto delayed = alignOnset (shortIr, 42, 48000.0, 2.0);
    ASSERT_EQ (delayed.size(), 110u);
    EXPECT_EQ (delayed[50], 1.0);
    EXPECT_EQ (delayed[109], 0.5);
    // The target 12 lies 20 before the onset. The click moves to 20 and the last sample to 79, and
    // the 20 places freed behind it are zero.
    const auto advanced = alignOnset (shortIr, 12, 48000.0, 2.0);
    ASSERT_EQ (advanced.size(), 100u);
    EXPECT_EQ (advanced[20], 1.0);
    EXPECT_EQ (advanced[79], 0.5);
    EXPECT_EQ (advanced[99], 0.0);
    // The target equals the onset, so the IR must come back unchanged.
    EXPECT_EQ (alignOnset (shortIr, 32, 48000.0, 2.0), shortIr);

    // An all-zero IR has onset 0 and is shifted like any other.
    const auto zeros = alignOnset (std::vector<double> (10, 0.0), 4, 48000.0, 2.0);
    EXPECT_EQ (zeros, std::vector<double> (14, 0.0));
}

TEST (MicGuess, NamesTheOneModelTheFileNameSpeaksOf)
{
    // Words are lowercase runs of ASCII letters and digits. The extension is a word like any
    // other, and the two bytes of a UTF-8 umlaut split a word in two.
    EXPECT_EQ (nameWords ("Cab_R121-edge 2.wav"), (std::vector<std::string> { "cab", "r121", "edge", "2", "wav" }));
    EXPECT_EQ (nameWords ("M\xC3\xBCnchen57"), (std::vector<std::string> { "m", "nchen57" }));

    const std::vector<std::string> catalogue { "Dyna 57", "Ribbon R121", "Condenser R121S", "---" };
    struct Case
    {
        const char* file;
        const char* model;
    };
    // A file gets a model only if exactly one fits. "r121 r121s" names two models outright, and
    // "121" could be either of the two numbered 121, so both give an empty string. "sm57" is one
    // word and does not equal "57".
    for (const auto& c : { Case { "cab r121 edge", "Ribbon R121" }, Case { "57 edge", "Dyna 57" },
                           Case { "edge 121", "" }, Case { "R121S far", "Condenser R121S" },
                           Case { "r121 r121s", "" }, Case { "sm57", "" }, Case { "\xC3\xA9r121", "Ribbon R121" },
                           Case { "nothing", "" } })
        EXPECT_EQ (guessMicModel (c.file, catalogue), c.model) << c.file;

    // One number match is enough when no name matches exactly; digits need three and a letter.
    EXPECT_EQ (guessMicModel ("edge 121", { "Ribbon R121", "Dyna 57" }), "Ribbon R121");
    // 57 has only two digits, too few to stand for D57. In the check below, 121 is a whole word of
    // the model's name and matches without that rule.
    EXPECT_EQ (guessMicModel ("edge 57", { "Dyna D57" }), "");
    EXPECT_EQ (guessMicModel ("edge 121", { "Condenser 121" }), "Condenser 121");
}

TEST_F (IrFolder, ReadsTheFirstChannelOfWavAiffAndFlacAndSkipsWhatNoReaderOpens)
{
    const auto ir = clickAt (4800, 100, 0.5f);
    for (const auto format : { Format::wav, Format::aiff, Format::flac })
    {
        const auto file = writeIr (at (format == Format::wav ? "a.wav" : format == Format::aiff ? "a.aiff" : "a.flac"),
                                   format, 48000.0, ir, 2);
        ASSERT_TRUE (file.existsAsFile());
        // The 2.0 is the number of seconds to keep. The 0.0 means that no target rate is known
        // yet, so nothing extra is read for a conversion.
        const auto read = readIrFile (formats, file, 2.0, 0.0);
        ASSERT_TRUE (read.file.has_value()) << file.getFileName();
        EXPECT_EQ (read.file->sampleRate, 48000.0);
        ASSERT_EQ (read.file->samples.size(), ir.size());
        EXPECT_NEAR (read.file->samples[100], 0.5f, 1e-6f);
        EXPECT_NEAR (read.file->samples[0], 0.0f, 1e-6f); // the second channel's 0.3 is not mixed in
    }

    at ("text.wav").replaceWithText ("this is not audio");
    const auto text = readIrFile (formats, at ("text.wav"), 2.0, 0.0);
    // A file that no reader opens has an empty reason, which the import turns into the bare file
    // name in its list of skipped files.
    EXPECT_FALSE (text.file.has_value());
    EXPECT_EQ (text.reason, "");
}

TEST_F (IrFolder, ReadsOnlyTheKeptPartAndRefusesRatesAndChannelsNoIrHas)
{
    // 10 s at 48 kHz: only 2 s are read, plus the resampler's reach when it is to be converted.
    const auto file = writeIr (at ("long.wav"), Format::wav, 48000.0, clickAt (480000, 10), 1, true);
    EXPECT_EQ (readIrFile (formats, file, 2.0, 0.0).file->samples.size(), 96000u);
    // Half a hertz off counts as the same rate, so no conversion is due and just 96000 samples are
    // read.
    EXPECT_EQ (readIrFile (formats, file, 2.0, 48000.5).file->samples.size(), 96000u);
    // Converting to 44.1 kHz needs some samples past the cut, so that the end of the kept part is
    // computed from real neighbours. The test allows up to 256 of them.
    const auto converting = readIrFile (formats, file, 2.0, 44100.0).file->samples.size();
    EXPECT_GT (converting, 96000u);
    EXPECT_LE (converting, 96000u + 256u);

    struct Case
    {
        const char* name;
        double rate;
        int channels;
        const char* reason;
    };
    // The last row sits on both upper limits at once, 768 kHz and 64 channels, and must still be
    // read: the limits themselves are allowed.
    for (const auto& c : { Case { "slow.wav", 4000.0, 1, "its sample rate is outside 8 to 768 kHz" },
                           Case { "fast.wav", 1536000.0, 1, "its sample rate is outside 8 to 768 kHz" },
                           Case { "wide.wav", 48000.0, 65, "it has more than 64 channels" },
                           Case { "edge.wav", 768000.0, 64, "" } })
    {
        const auto written = writeIr (at (c.name), Format::wav, c.rate, clickAt (64, 10), c.channels);
        ASSERT_TRUE (written.existsAsFile()) << c.name;
        const auto read = readIrFile (formats, written, 2.0, 0.0);
        // In this table an empty reason stands for a file that is read. That holds for these rows
        // only, as an unreadable file also has an empty reason.
        EXPECT_EQ (read.file.has_value(), std::string (c.reason).empty()) << c.name;
        EXPECT_EQ (read.reason, c.reason) << c.name;
    }

    auto broken = clickAt (64, 10);
    // The infinity lies inside the part that is read, and the file is written as float so that it
    // survives the writing.
    broken[20] = std::numeric_limits<float>::infinity();
    const auto infinite = readIrFile (formats, writeIr (at ("inf.wav"), Format::wav, 48000.0, broken, 1, true), 2.0, 0.0);
    EXPECT_FALSE (infinite.file.has_value());
    EXPECT_EQ (infinite.reason, "it holds samples that are not numbers");
}

TEST_F (IrFolder, RefusesAFileThatHoldsLessThanItsHeaderSaysOrSamplesNoReaderDecodes)
{
    const auto damaged = damagedFiles (folder.getFile());
    ASSERT_EQ (damaged.size(), 8u);
    std::vector<std::string> names;
    for (const auto& file : damaged)
    {
        ASSERT_TRUE (file.existsAsFile());
        // A damaged file gives no samples at all, not the part that could be read, and no reason,
        // just like a file of plain text.
        const auto read = readIrFile (formats, file, 2.0, 0.0);
        EXPECT_FALSE (read.file.has_value()) << file.getFileName() << ": " << (read.file ? read.file->samples.size() : 0u) << " samples";
        EXPECT_EQ (read.reason, "") << file.getFileName();
        names.push_back (file.getFileName().toStdString());
    }
    // The import skips each by name, as it skips a file no reader opens, and keeps the whole one.
    auto files = damaged;
    // damagedFiles left this one in the folder. As the last of nine files it also shows that the
    // eight refused ones use up no room in the mix.
    files.push_back (at ("whole.wav"));
    const auto plan = planImport (formats, files, newMixStart(), {});
    ASSERT_EQ (plan.irs.size(), 1u);
    EXPECT_EQ (plan.irs[0].fileName, "whole.wav");
    // The names are compared in full and in order, so an added reason or a changed order would
    // fail.
    EXPECT_EQ (plan.skipped, names);
}

namespace
{
std::string littleEndian (std::uint32_t v, int bytes)
{
    std::string out;
    // Takes the lowest byte first: 48000 is BB80 in hex and becomes 80 BB in two bytes. Higher
    // bytes that do not fit are dropped.
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char> ((v >> (8 * i)) & 0xff);
    return out;
}

std::string bigEndian (std::uint32_t v, int bytes)
{
    auto out = littleEndian (v, bytes);
    // Turns the little-endian bytes round, so 48000 in two bytes is BB 80.
    return { out.rbegin(), out.rend() };
}

// A 16-bit mono file at 48 kHz with the given chunks before and after its samples; as RF64, its
// sizes in a ds64 chunk.
std::string wavFile (const std::string& before, const std::vector<std::int16_t>& samples, const std::string& after,
                     bool rf64 = false)
{
    std::string data;
    for (const auto v : samples)
        data += littleEndian (static_cast<std::uint16_t> (v), 2);
    const auto dataSize = static_cast<std::uint32_t> (data.size());
    // The format chunk takes 24 bytes, so the chunks in `before` start 24 after it. They must be
    // complete and padded to an even length, since nothing is added here. In an RF64 file the data
    // size is written as 0xffffffff, which sends the reader to the ds64 chunk for the real one.
    const auto chunks = "fmt " + littleEndian (16, 4) + littleEndian (1, 2) + littleEndian (1, 2) + littleEndian (48000, 4)
                      + littleEndian (96000, 4) + littleEndian (2, 2) + littleEndian (16, 2) + before + "data"
                      + littleEndian (rf64 ? 0xffffffffu : dataSize, 4) + data + after;
    // The size counts what follows it: the four letters of "WAVE" and the chunks.
    if (! rf64)
        return "RIFF" + littleEndian (static_cast<std::uint32_t> (chunks.size() + 4), 4) + "WAVE" + chunks;
    // 4 for "WAVE" and 36 for the ds64 chunk, which is 8 bytes of header and 28 of body.
    const auto riffSize = static_cast<std::uint32_t> (4 + 36 + chunks.size());
    // The body holds three 64-bit numbers, each written as a low and a high half: the file size,
    // the data size and the sample count. The high halves are 0 for files this small. The last
    // four bytes say that no table of further sizes follows.
    const auto ds64 = "ds64" + littleEndian (28, 4) + littleEndian (riffSize, 4) + littleEndian (0, 4) + littleEndian (dataSize, 4)
                    + littleEndian (0, 4) + littleEndian (static_cast<std::uint32_t> (samples.size()), 4) + littleEndian (0, 4)
                    + littleEndian (0, 4);
    return "RF64" + littleEndian (0xffffffffu, 4) + "WAVE" + ds64 + chunks;
}

// The samples as an SSND chunk with the given offset and, unless given, the length it holds.
std::string soundChunk (const std::vector<std::int16_t>& samples, std::int32_t offset = 0,
                        std::optional<std::uint32_t> claimed = std::nullopt)
{
    std::string data;
    for (const auto v : samples)
        data += bigEndian (static_cast<std::uint16_t> (v), 2);
    // The length covers the offset and block size fields as well as the samples: 480 samples give
    // 960 + 8 = 968. A claimed length replaces that number but leaves the bytes as they are. A
    // negative offset is written as its 32-bit pattern, so -1000 becomes FFFFFC18 in hex.
    return "SSND" + bigEndian (claimed.value_or (static_cast<std::uint32_t> (data.size() + 8)), 4)
         + bigEndian (static_cast<std::uint32_t> (offset), 4) + std::string (4, '\0') + data;
}

// A 16-bit mono file at 48 kHz whose frame count is that of the samples.
std::string aiffFile (const std::string& before, const std::vector<std::int16_t>& samples, const std::string& sound = {})
{
    // 48000 as an 80-bit extended number.
    const std::string rate ("\x40\x0e\xbb\x80\0\0\0\0\0\0", 10);
    // The format chunk's 18 bytes are the channels (2), frames (4), bits (2) and rate (10). A
    // given sound chunk takes the place of the usual one, but the frame count still comes from
    // `samples`, so the two can be made to disagree.
    const auto body = "AIFFCOMM" + bigEndian (18, 4) + bigEndian (1, 2) + bigEndian (static_cast<std::uint32_t> (samples.size()), 4)
                    + bigEndian (16, 2) + rate + before + (sound.empty() ? soundChunk (samples) : sound);
    // The body already begins with "AIFF", so its size is the form's size with nothing to add.
    return "FORM" + bigEndian (static_cast<std::uint32_t> (body.size()), 4) + body;
}

// The import skips the file by its name alone and the DI load says it could not read it: their
// words for a file no reader opens.
void expectRefusedByImportAndDiLoad (juce::AudioFormatManager& formats, const juce::File& file)
{
    // Both loads get the same file, and each must refuse it without leaving samples behind.
    const auto name = file.getFileName().toStdString();
    SCOPED_TRACE (name);
    const auto plan = planImport (formats, { file }, newMixStart(), {});
    EXPECT_TRUE (plan.irs.empty());
    EXPECT_EQ (plan.skipped, std::vector<std::string> { name });
    EXPECT_EQ (importStatus (ImportMode::newMix, 0, plan.skipped), "No IR was added.  Skipped: " + name + ".");
    const auto di = ditrack::readDiTrack (formats, file);
    EXPECT_EQ (di.outcome, ditrack::Outcome::unreadable);
    EXPECT_TRUE (di.samples.empty());
    EXPECT_EQ (ditrack::refusedText (juce::String (name), di.outcome), juce::String ("Could not read " + name));
}
}

TEST_F (IrFolder, ReadsAFileWhoseMetadataChunksComeBeforeItsSamplesAndKeepsItsSamples)
{
    // Samples that spell chunk ids: "LIST" and "MARK" each followed by a zero length.
    std::vector<std::int16_t> samples (480, 3);
    // One sample of 0.5 in the near-silent rest, so the IR has a clear peak.
    samples[40] = 16384;
    // Written with the low byte first, 0x494c and 0x5453 come out as the letters LIST, and 0x414d
    // and 0x4b52 as MARK. Hiding chunks by searching the bytes for their ids would alter these
    // samples; a walk from chunk to chunk does not.
    const std::int16_t spelled[] = { 0x494c, 0x5453, 0, 0, 0x414d, 0x4b52, 0, 0 };
    std::copy (std::begin (spelled), std::end (spelled), samples.begin() + 100);
    std::vector<std::int16_t> aiffSpelled (samples);
    // Read big-endian, "MARK" is 0x4d41 0x524b.
    aiffSpelled[104] = 0x4d41;
    aiffSpelled[105] = 0x524b;
    // A marker list of one marker: the count, its id, its position and an empty name padded to two
    // bytes, ten in all.
    const std::string markers = "MARK" + bigEndian (10, 4) + bigEndian (1, 2) + bigEndian (1, 2) + bigEndian (0, 4) + std::string (2, '\0');

    struct Case
    {
        const char* name;
        std::string bytes;
        // A reference, so the lists must outlive the table. Both are declared before it in this
        // test.
        const std::vector<std::int16_t>& samples;
    };
    const Case cases[] = {
        // Metadata the reader never parses, between the format and the samples, as recorders write it.
        { "tagged.wav", wavFile (std::string ("LIST\x0c\0\0\0INFOISFT\0\0\0\0iXML\x04\0\0\0<a/>smpl\x08\0\0\0\xff\xff\xff\x7f\0\0\0\0", 48), samples, {}), samples },
        { "empty list.wav", wavFile (std::string ("LIST\0\0\0\0", 8), samples, {}) , samples },
        { "empty bext.wav", wavFile (std::string ("bext\0\0\0\0iXML\x03\0\0\0<a>\0", 20), samples, {}), samples },
        { "list after.wav", wavFile ({}, samples, std::string ("LIST\x04\0\0\0INFO", 12)), samples },
        { "rf64.wav", wavFile (std::string ("LIST\0\0\0\0iXML\x04\0\0\0<a/>", 20), samples, {}, true), samples },
        // An empty chunk the WAV reader does not know, at which it would stop.
        { "c1s0.wav", wavFile (std::string ("abcd\0\0\0\0", 8), samples, {}), samples },
        { "empty unknown.rf64.wav", wavFile (std::string ("JUNK\0\0\0\0abcd\0\0\0\0", 16), samples, {}, true), samples },
        { "marked.aiff", aiffFile (markers + std::string ("MARK\0\0\0\0", 8), aiffSpelled), aiffSpelled },
    };
    for (const auto& c : cases)
    {
        const auto file = at (c.name);
        ASSERT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size()));
        const auto read = readIrFile (formats, file, 2.0, 0.0);
        ASSERT_TRUE (read.file.has_value()) << c.name;
        const auto di = ditrack::readDiTrack (formats, file);
        ASSERT_EQ (di.outcome, ditrack::Outcome::read) << c.name;
        ASSERT_EQ (read.file->samples.size(), c.samples.size()) << c.name;
        ASSERT_EQ (di.samples.size(), c.samples.size()) << c.name;
        for (std::size_t i = 0; i < c.samples.size(); ++i)
        {
            // Dividing by 32768, a power of two, is exact in float for 16-bit values. That is why
            // the samples can be compared for equality here, unlike those rounded to 24 bits
            // elsewhere.
            const float expected = static_cast<float> (c.samples[i]) / 32768.0f;
            EXPECT_EQ (read.file->samples[i], expected) << c.name << " at " << i;
            EXPECT_EQ (di.samples[i], expected) << c.name << " at " << i;
        }
    }
}

// A file of more chunks than the walk takes is refused as unreadable, by the import and by the DI
// load in their own words; one at the bound is read whole.
TEST_F (IrFolder, AFileOfMoreChunksThanTheBoundIsRefusedByTheImportAndTheDiLoad)
{
    std::vector<std::int16_t> samples (4800, 5);
    samples[10] = 16384;
    const auto fillers = [] (const std::string& one, std::size_t count)
    {
        std::string out;
        for (std::size_t i = 0; i < count; ++i)
            out += one;
        return out;
    };
    struct Case
    {
        const char* name;
        std::string filler;
        bool aiff;
    };
    // The fillers with a length of 2 are written for WAV, low byte first. The empty one reads the
    // same in either byte order, so it serves for AIFF too.
    const Case kinds[] = {
        { "unknown", std::string ("abcd\x02\0\0\0xy", 10), false },
        { "list", std::string ("LIST\x02\0\0\0xy", 10), false },
        { "empty", std::string ("abcd\0\0\0\0", 8), true },
        { "empty", std::string ("abcd\0\0\0\0", 8), false },
    };
    for (const auto& kind : kinds)
        for (const bool over : { false, true })
        {
            // Beside the fillers: the format and the samples' chunks.
            const auto before = fillers (kind.filler, fileaudio::kMostChunks - 2 + (over ? 1 : 0));
            const auto bytes = kind.aiff ? aiffFile (before, samples) : wavFile (before, samples, {});
            // Two kinds share the name "empty", so the extension is what keeps their files apart.
            const auto name = std::string (kind.name) + (over ? " over" : " at") + (kind.aiff ? ".aiff" : ".wav");
            const auto file = at (name.c_str());
            ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));

            // At the bound the fillers and the two needed chunks come to exactly kMostChunks. The
            // samples' chunk is the last of them, so a limit one lower would lose the sound.
            if (! over)
            {
                const auto plan = planImport (formats, { file }, newMixStart(), {});
                const auto di = ditrack::readDiTrack (formats, file);
                ASSERT_EQ (plan.irs.size(), 1u) << name;
                EXPECT_EQ (plan.irs[0].samples.size(), samples.size()) << name;
                EXPECT_EQ (di.outcome, ditrack::Outcome::read) << name;
                EXPECT_EQ (di.frames, 4800) << name;
                continue;
            }
            expectRefusedByImportAndDiLoad (formats, file);
            juce::FileInputStream in (file);
            // Walks the refused file directly. The list stops at the bound and the flag tells that
            // more followed, so a full list without the flag is still a whole file.
            const auto walked = fileaudio::walkChunks (in);
            EXPECT_TRUE (walked.tooMany) << name;
            EXPECT_EQ (walked.chunks.size(), fileaudio::kMostChunks) << name;
        }
}

// Which samples such a file holds is for the reader to guess: the import and the DI load refuse it
// in their own words.
TEST_F (IrFolder, AFileOfTwoSampleChunksOrSamplesOutsideItsChunkIsRefusedByTheImportAndTheDiLoad)
{
    std::vector<std::int16_t> samples (480, 5);
    samples[10] = 16384;
    // The body of a second data chunk, put together by hand because wavFile writes just one: 480
    // samples of two bytes, 960 in all.
    std::string data;
    for (const auto v : samples)
        data += littleEndian (static_cast<std::uint16_t> (v), 2);
    // A chunk the AIFF reader skips, as long as the bytes a negative offset reaches back.
    const auto filler = "APPL" + bigEndian (1200, 4) + std::string (1200, '\x11');
    // Three channels, 13 frames in the first SSND chunk, and a second one whose offset of -183
    // starts the samples 21 bytes before the file.
    const char* const crafted = "Rk9STV4ADC5BSUZGQ09NTQAAABIAAwAALAAAEEAPAQAAAAAAAAC7gAAAAAAAAAUAAAAAAAAAU1NORAAAAFMAAD0AAAAAAAAAu4AAAAAAA"
                                "AAFAAAAAAAAAFNTTkQAAABTAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAEApg4AAAAHAAAAu38AAAAAAABTU05E//////"
                                "///0kAAAAAAAAAAABYAAAApg4=";
    juce::MemoryOutputStream craftedBytes;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (craftedBytes, crafted));

    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // In the AIFF rows built here, the offset moves the start of the samples. -1000 starts them
    // inside the 1200-byte filler before the chunk, and 2000 lies beyond the 960 bytes there are.
    // In both, the claimed length is the largest possible, so the length alone rules out nothing.
    // In the last row the samples would need 8 + 2 + 960 = 970 bytes of a 968-byte chunk, and the
    // missing two would come from the filler behind it.
    const Case cases[] = {
        { "two data.wav", wavFile ({}, samples, "data" + littleEndian (960, 4) + data) },
        { "two data.rf64.wav", wavFile ({}, samples, "data" + littleEndian (960, 4) + data, true) },
        { "two sounds.aiff", aiffFile ({}, samples, soundChunk (samples) + soundChunk (samples)) },
        { "crafted.aiff", std::string (static_cast<const char*> (craftedBytes.getData()), craftedBytes.getDataSize()) },
        // Its samples would start in the filler before it.
        { "negative offset.aiff", aiffFile (filler, samples, soundChunk (samples, -1000, 0xffffffffu)) },
        { "offset past the end.aiff", aiffFile ({}, samples, soundChunk (samples, 2000, 0xffffffffu)) },
        { "offset past the chunk.aiff", aiffFile ({}, samples, soundChunk (samples, 2, 968) + filler) },
    };
    for (const auto& c : cases)
    {
        const auto file = at (c.name);
        ASSERT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size())) << c.name;
        expectRefusedByImportAndDiLoad (formats, file);
    }
}

TEST (FileAudioChunks, WalksTheChunksAsTheReadersDoAndHidesOnlyTheirMetadata)
{
    const std::vector<std::int16_t> samples (480, 3);
    const std::string markers = "MARK" + bigEndian (10, 4) + bigEndian (1, 2) + bigEndian (1, 2) + bigEndian (0, 4) + std::string (2, '\0');
    struct Case
    {
        const char* name;
        std::string bytes;
        // Each chunk the reader meets: its id, offset and length, and the id it is given instead.
        std::vector<std::tuple<std::string, std::int64_t, std::uint64_t, std::string>> chunks;
    };
    // An offset is where a chunk's id begins. In "odd", bext at 36 takes 8 + 3 bytes and one of
    // padding, so data begins at 48. In "rf64", the ds64 chunk pushes the format chunk from 12 to
    // 48, and the data length is the real 960, not the 0xffffffff in the chunk. The last string is
    // empty where the reader sees the chunk's own id: so it is for the format and the samples, for
    // an empty LIST, and for an unknown empty chunk in an AIFF.
    const Case cases[] = {
        { "rf64", wavFile (std::string ("LIST\0\0\0\0iXML\x04\0\0\0<a/>", 20), samples, {}, true),
          { { "fmt ", 48, 16, "" }, { "LIST", 72, 0, "" }, { "iXML", 80, 4, "JUNK" }, { "data", 92, 960, "" } } },
        // The WAV reader would stop at an empty chunk it does not know.
        { "unknown empty", wavFile (std::string ("abcd\0\0\0\0JUNK\0\0\0\0", 16), samples, std::string ("LIST\x04\0\0\0INFO", 12)),
          { { "fmt ", 12, 16, "" }, { "abcd", 36, 0, "iXML" }, { "JUNK", 44, 0, "iXML" }, { "data", 52, 960, "" }, { "LIST", 1020, 4, "JUNK" } } },
        { "odd", wavFile (std::string ("bext\x03\0\0\0abc\0", 12), samples, std::string ("LIST\x04\0\0\0INFO", 12)),
          { { "fmt ", 12, 16, "" }, { "bext", 36, 3, "JUNK" }, { "data", 48, 960, "" }, { "LIST", 1016, 4, "JUNK" } } },
        { "aiff", aiffFile (markers + std::string ("MARK\0\0\0\0abcd\0\0\0\0", 16), samples),
          { { "COMM", 12, 18, "" }, { "MARK", 38, 10, "JUNK" }, { "MARK", 56, 0, "JUNK" }, { "abcd", 64, 0, "" }, { "SSND", 72, 968, "" } } },
    };
    for (const auto& c : cases)
    {
        // The stream reads the table's bytes without copying them, so the table has to outlive it.
        juce::MemoryInputStream in (c.bytes.data(), c.bytes.size(), false);
        const auto walked = fileaudio::walkChunks (in);
        EXPECT_EQ (walked.aiff, std::string (c.name) == "aiff") << c.name;
        std::vector<std::tuple<std::string, std::int64_t, std::uint64_t, std::string>> got;
        for (const auto& chunk : walked.chunks)
        {
            // Null means that the chunk keeps its own id; the table writes this as an empty
            // string.
            const auto* given = fileaudio::idGivenToReader (chunk, walked.aiff);
            // The id is four characters without a closing zero, so its length has to be given.
            got.emplace_back (std::string (chunk.id.data(), 4), chunk.at, chunk.length, given == nullptr ? "" : given);
        }
        EXPECT_EQ (got, c.chunks) << c.name;
        EXPECT_EQ (walked.sampleChunks(), 1u) << c.name;
    }
    juce::MemoryInputStream text ("not audio", 9, false);
    // Bytes with no known header give an empty list, not an error.
    EXPECT_TRUE (fileaudio::walkChunks (text).chunks.empty());
}

TEST_F (IrFolder, ANewMixTakesItsRateFromTheFirstFileAndShiftsTheOthersOntoItsOnset)
{
    std::vector<juce::File> files {
        writeIr (at ("first r121.wav"), Format::wav, 44100.0, clickAt (44100, 300)),
        writeIr (at ("second.flac"), Format::flac, 48000.0, clickAt (48000, 1000)),
        writeIr (at ("third.aiff"), Format::aiff, 44100.5, clickAt (150000, 50)),
        at ("missing.wav"),
    };
    const auto plan = planImport (formats, files, newMixStart(), { { 7, "Ribbon R121" }, { 9, "Dyna 57" } });
    // The first file sets the rate. The second is converted from 48 kHz, and the third, half a
    // hertz off, is taken as it is.
    EXPECT_EQ (plan.targetRate, 44100.0);
    ASSERT_EQ (plan.irs.size(), 3u);
    EXPECT_EQ (plan.skipped, (std::vector<std::string> { "missing.wav" }));

    EXPECT_EQ (plan.irs[0].fileName, "first r121.wav");
    EXPECT_EQ (plan.irs[0].micModel, 7);
    EXPECT_EQ (plan.irs[0].samples.size(), 44100u); // cut, never shifted
    EXPECT_EQ (plan.irs[1].micModel, std::nullopt);
    // The click at 300 has its onset at 292, and this becomes the target for the others. The third
    // file's onset is 50 - 8 = 42, so it moves later by 250 samples.
    const auto reference = irOnset (std::span<const float> (plan.irs[0].samples));
    EXPECT_EQ (reference, 292);
    for (const auto& ir : plan.irs)
    {
        // 88200 samples are 2 s at the target rate. The third file, written with 150000, has to be
        // cut to that even though its shift would make it longer.
        EXPECT_LE (ir.samples.size(), 88200u) << ir.fileName;
        // The resampled click spreads, but its onset lands on the reference within the kernel's ripple.
        EXPECT_NEAR (static_cast<double> (irOnset (std::span<const float> (ir.samples))), static_cast<double> (reference), 8.0)
            << ir.fileName;
    }
    // Within 1 Hz the samples are taken as they are: the click stays one sample wide.
    EXPECT_EQ (std::count_if (plan.irs[2].samples.begin(), plan.irs[2].samples.end(), [] (float s) { return s != 0.0f; }), 1);
    EXPECT_EQ (irOnset (std::span<const float> (plan.irs[2].samples)), reference);
}

TEST_F (IrFolder, AddingKeepsToTheRoomAndTheLoadedRateAndOnset)
{
    const std::vector<std::vector<float>> loaded { clickAt (2000, 208), clickAt (2000, 300) };
    // The room comes from the count passed in, 8 - 6 = 2, not from the number of lists. The onset
    // is that of the first loaded IR, 208 - 8 = 200; the second's does not count.
    const auto start = addStart (6, loaded, 48000.0);
    EXPECT_EQ (start.room, 2);
    EXPECT_EQ (start.referenceOnset, 200);
    EXPECT_EQ (start.targetRate, 48000.0);
    // With nothing loaded there is no onset to align to. One empty IR is different: it has the
    // onset 0, and later files are moved onto that.
    EXPECT_EQ (addStart (3, {}, 0.0).referenceOnset, std::nullopt);
    EXPECT_EQ (addStart (1, { {} }, 48000.0).referenceOnset, 0);

    std::vector<juce::File> files;
    // Each file has its onset at 992 and must move earlier by 792 samples to reach 200. The first
    // two take the room that is left, and the third is skipped though it can be read.
    for (const auto* name : { "x1.wav", "x2.wav", "x3.wav" })
        files.push_back (writeIr (at (name), Format::wav, 48000.0, clickAt (4000, 1000)));
    const auto plan = planImport (formats, files, start, {});
    ASSERT_EQ (plan.irs.size(), 2u);
    EXPECT_EQ (irOnset (std::span<const float> (plan.irs[1].samples)), 200);
    EXPECT_EQ (plan.skipped, (std::vector<std::string> { "x3.wav (the mix is full)" }));
    EXPECT_EQ (importStatus (ImportMode::addToMix, 2, plan.skipped),
               "2 IRs added, onset-aligned to the mix's first.  Skipped: x3.wav (the mix is full).");
}

TEST (ImportStatus, SaysWhatWasStoredAndListsTheSkippedFiles)
{
    // With nothing skipped, the sentence about skipped files is left out entirely. Any reason is
    // already part of the name passed in, so the list is joined with commas as it stands.
    EXPECT_EQ (importStatus (ImportMode::newMix, 0, {}), "No IR was added.");
    EXPECT_EQ (importStatus (ImportMode::newMix, 0, { "a.txt", "b.wav (the mix is full)" }),
               "No IR was added.  Skipped: a.txt, b.wav (the mix is full).");
    EXPECT_EQ (importStatus (ImportMode::newMix, 3, {}), "A new IR mix with 3 IRs, onset-aligned to its first.");
}
}
}
