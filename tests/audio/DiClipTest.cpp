/*
 * Tests the ways guitar sound reaches a playable form: interleaved samples averaged into a clip,
 * sound files read as a track, and FLAC riffs decoded from memory. The file tests write their
 * input into a temporary folder through writeChannels, so the expected samples follow from the
 * lists passed in. They read through the fixture's format manager, which starts with no formats
 * registered, so registerBasicFormats has to run before the first read. The last test takes the
 * riffs from the resource folder instead and judges their sound by measuring it.
 */
#include "IrFiles.h"

#include "audio/DiClip.h"
#include "audio/DiTrack.h"
#include "audio/Riffs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

namespace
{
using vesk::irimport::testing::Format;
using vesk::irimport::testing::writeChannels;
namespace ditrack = vesk::ditrack;
namespace riffs = vesk::riffs;

TEST (MakeDiClip, AveragesEachFrameAndKeepsTheSamplesRateAndId)
{
    struct Case
    {
        std::int32_t channels;
        std::vector<float> samples;
        std::vector<float> clip;
    };
    const Case cases[] = {
        { 2, { 1.0f, -1.0f, 1.0f, -1.0f, 0.5f, 0.25f }, { 0.0f, 0.0f, 0.375f } },
        { 1, { 0.1f, -0.2f }, { 0.1f, -0.2f } },
        { 2, { 0.5f, 0.5f, 0.9f }, { 0.5f } }, // a trailing partial frame is dropped
        { 2, { 0.7f }, {} },
        { 0, { 0.3f }, { 0.3f } }, // no channel count counts as one
    };
    for (const auto& c : cases)
    {
        const auto clip = makeDiClip ("Riff", { c.channels, 44100, c.samples }, 7);
        EXPECT_EQ (clip.samples, c.clip) << c.channels << " channels, " << c.samples.size() << " samples";
        EXPECT_EQ (clip.sampleRate, 44100.0) << "never the 48000 default";
        EXPECT_EQ (clip.sampleId, 7);
        EXPECT_EQ (clip.name, "Riff");
    }
}

// Files written by the framework's own writers into a private folder.
class DiFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // createTempFile only picks an unused name, so the folder still has to be created before
        // anything is written into it.
        folder = juce::File::createTempFile ("di-files");
        ASSERT_TRUE (folder.createDirectory());
    }
    void TearDown() override { folder.deleteRecursively(); }

    // Writes 24-bit samples, because it leaves writeChannels' float flag at its default; a test
    // that needs NaN or infinity calls writeChannels directly. A failed write is reported here but
    // does not stop the test, and the returned File is then empty.
    juce::File write (const char* name, Format format, double rate, const std::vector<std::vector<float>>& channels)
    {
        auto file = writeChannels (folder.getChildFile (name), format, rate, channels);
        EXPECT_TRUE (file.existsAsFile()) << name;
        return file;
    }

    ditrack::DiTrack read (const juce::File& file) { return ditrack::readDiTrack (formats, file); }

    juce::File folder;
    // Holds no formats until a test registers them. The riff test below does without, since
    // decodeRiff takes bytes and no manager.
    juce::AudioFormatManager formats;
};

TEST_F (DiFiles, ALongFileIsCutToSixtySecondsAndSaysSo)
{
    formats.registerBasicFormats();
    std::vector<float> saw (90 * 48000);
    // The ramp repeats every 997 samples and rises by about 0.0005 a step, far more than the 1e-6
    // tolerance below, so a block that landed even one frame off would show. 90 s is 4,320,000
    // frames, of which 60 s or 2,880,000 are kept.
    for (std::size_t i = 0; i < saw.size(); ++i)
        saw[i] = 0.5f * static_cast<float> (i % 997) / 997.0f;
    const auto file = write ("long.wav", Format::wav, 48000, { saw, std::vector<float> (saw.size(), -0.5f) });
    const auto track = read (file);
    ASSERT_EQ (track.outcome, ditrack::Outcome::read);
    EXPECT_EQ (track.frames, 2880000);
    EXPECT_EQ (track.channels, 2);
    EXPECT_TRUE (track.capped);
    ASSERT_EQ (track.samples.size(), 2u * 2880000u);
    // Frames land in order and in their sides across the reader's blocks, to the last one kept.
    for (const std::size_t frame : { 0u, 65535u, 65536u, 1234567u, 2879999u })
    {
        EXPECT_NEAR (track.samples[2 * frame], saw[frame], 1e-6f) << frame;
        EXPECT_NEAR (track.samples[2 * frame + 1], -0.5f, 1e-6f) << frame;
    }
    EXPECT_EQ (ditrack::loadedText ("long.wav", track),
               "Loaded long.wav (60.0 s, capped at 60 s). Play it dry or through the IR.");

    // 1,442,400 frames at 48 kHz last 30.05 s, which the status text shows as 30.1 s. The file is
    // under the cap, so the text has no word about capping.
    const auto shortFile = write ("short.wav", Format::wav, 48000, { std::vector<float> (30 * 48000 + 2400, 0.1f) });
    const auto whole = read (shortFile);
    EXPECT_FALSE (whole.capped);
    EXPECT_EQ (whole.channels, 1);
    EXPECT_EQ (ditrack::loadedText ("short.wav", whole), "Loaded short.wav (30.1 s). Play it dry or through the IR.");
}

TEST_F (DiFiles, OnlyTheFirstTwoChannelsAreKept)
{
    formats.registerBasicFormats();
    std::vector<std::vector<float>> six;
    for (int c = 0; c < 6; ++c)
        six.emplace_back (100, 0.1f * static_cast<float> (c + 1));
    const auto track = read (write ("six.wav", Format::wav, 44100, six));
    ASSERT_EQ (track.outcome, ditrack::Outcome::read);
    EXPECT_EQ (track.channels, 2);
    ASSERT_EQ (track.samples.size(), 200u);
    // Indexes 198 and 199 are the left and right samples of the last frame, number 99. They hold
    // the values of channels one and two, so the other four were neither kept nor mixed in.
    EXPECT_NEAR (track.samples[198], 0.1f, 1e-6f);
    EXPECT_NEAR (track.samples[199], 0.2f, 1e-6f);
}

TEST_F (DiFiles, AnyChannelCountAndRateLoadsItsFirstTwoChannels)
{
    formats.registerBasicFormats();
    struct Case
    {
        const char* name;
        double rate;
        int channels;
    };
    // The table goes past two channels and past 384 kHz, separately and together. At 16 frames a
    // file, neither the time cap nor the frame bound comes into play.
    for (const auto& c : { Case { "ten.wav", 48000, 10 }, Case { "eight.wav", 48000, 8 }, Case { "fast.wav", 768000, 1 },
                           Case { "top.wav", 384000, 1 }, Case { "wide fast.wav", 705600, 12 } })
    {
        SCOPED_TRACE (c.name);
        std::vector<std::vector<float>> channels;
        for (int k = 0; k < c.channels; ++k)
            channels.emplace_back (16, 0.05f * static_cast<float> (k + 1));
        const auto track = read (write (c.name, Format::wav, c.rate, channels));
        ASSERT_EQ (track.outcome, ditrack::Outcome::read);
        EXPECT_EQ (track.sampleRateHz, static_cast<std::int32_t> (c.rate));
        EXPECT_EQ (track.frames, 16);
        const auto kept = std::min (c.channels, 2);
        EXPECT_EQ (track.channels, kept);
        ASSERT_EQ (track.samples.size(), 16u * static_cast<std::size_t> (kept));
        EXPECT_NEAR (track.samples[0], 0.05f, 1e-6f);
        if (kept == 2)
        {
            // Index 31 is the right sample of the last frame, 15, and the second channel was
            // filled with 0.05 * 2.
            EXPECT_NEAR (track.samples[31], 0.1f, 1e-6f);
        }
    }

    // A frame wider than the framework's reader reads at once (5,760 bytes) cannot be read at all:
    // its reader would never end the read. (Its writer cannot write one, so the file is made here.)
    const auto pcm24 = [this] (const char* name, std::uint32_t channels)
    {
        const std::uint32_t align = 3 * channels, frames = 4, data = align * frames;
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        out.writeInt (static_cast<int> (36 + data));
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1);
        out.writeShort (static_cast<short> (channels));
        out.writeInt (48000);
        out.writeInt (static_cast<int> (48000 * align));
        out.writeShort (static_cast<short> (align));
        out.writeShort (24);
        out.write ("data", 4);
        out.writeInt (static_cast<int> (data));
        out.writeRepeatedByte (0, data);
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
        return read (file);
    };
    EXPECT_EQ (pcm24 ("too wide.wav", 1921).outcome, ditrack::Outcome::unreadable);
    const auto widest = pcm24 ("widest.wav", 1920);
    EXPECT_EQ (widest.outcome, ditrack::Outcome::read);
    EXPECT_EQ (widest.frames, 4);

    // Above 384 kHz the frame bound cuts a long file before 60 seconds, and the status says where.
    ditrack::DiTrack fast;
    fast.fileRate = 768000.0;
    fast.frames = ditrack::kMostFrames;
    fast.capped = true;
    EXPECT_EQ (ditrack::loadedText ("fast.wav", fast), "Loaded fast.wav (30.0 s, capped at 30.0 s). Play it dry or through the IR.");
    fast.fileRate = 384000.0;
    fast.frames = ditrack::kMostFrames;
    EXPECT_EQ (ditrack::loadedText ("fast.wav", fast), "Loaded fast.wav (60.0 s, capped at 60 s). Play it dry or through the IR.");

    // Not audio at all, or empty.
    const auto text = folder.getChildFile ("notes.wav");
    ASSERT_TRUE (text.replaceWithText ("not a sound"));
    EXPECT_EQ (read (text).outcome, ditrack::Outcome::unreadable);
    EXPECT_EQ (ditrack::refusedText ("notes.wav", ditrack::Outcome::unreadable), "Could not read notes.wav");
    // The list holds one empty channel, so the writer leaves a header without samples. That counts
    // as unreadable, not as a track of zero frames.
    const auto empty = read (write ("empty.wav", Format::wav, 48000, { {} }));
    EXPECT_EQ (empty.outcome, ditrack::Outcome::unreadable);
}

TEST_F (DiFiles, AFloatFileWithANaNOrAnInfinityIsRefusedAndSaysWhy)
{
    // In either kept channel; the third channel is never read, so what it holds does not count.
    formats.registerBasicFormats();
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case { const char* name; std::size_t channel; std::size_t at; float value; ditrack::Outcome outcome; };
    const Case cases[] = {
        { "nan.wav", 0, 0, nan, ditrack::Outcome::notFinite },
        { "inf.wav", 1, 47999, inf, ditrack::Outcome::notFinite },
        { "minus inf.wav", 0, 70000, -inf, ditrack::Outcome::notFinite }, // in the second block read
        { "third.wav", 2, 10, nan, ditrack::Outcome::read },
    };
    // The files are written as 32-bit float, since integer samples cannot hold NaN or infinity. A
    // refused track must also come back without samples, so that nothing read before the bad one
    // is left in it.
    for (const auto& c : cases)
    {
        std::vector<std::vector<float>> channels (3, std::vector<float> (96000, 0.25f));
        channels[c.channel][c.at] = c.value;
        const auto track = read (writeChannels (folder.getChildFile (c.name), Format::wav, 48000, channels, true));
        EXPECT_EQ (track.outcome, c.outcome) << c.name;
        EXPECT_EQ (track.samples.empty(), c.outcome != ditrack::Outcome::read) << c.name;
    }
    EXPECT_EQ (ditrack::refusedText ("nan.wav", ditrack::Outcome::notFinite),
               "Could not read nan.wav: it holds samples that are not numbers.");
}

TEST_F (DiFiles, AFileThatHoldsLessThanItsHeaderSaysOrSamplesNoReaderDecodesIsRefused)
{
    formats.registerBasicFormats();
    const auto damaged = vesk::irimport::testing::damagedFiles (folder);
    ASSERT_EQ (damaged.size(), 8u);
    for (const auto& file : damaged)
    {
        const auto track = read (file);
        EXPECT_EQ (track.outcome, ditrack::Outcome::unreadable) << file.getFileName() << ": " << track.frames << " frames";
        EXPECT_TRUE (track.samples.empty()) << file.getFileName();
    }
    // damagedFiles leaves the undamaged FLAC in the folder. Reading it shows that its halved copy
    // is refused for the damage and not for the format.
    EXPECT_EQ (read (folder.getChildFile ("whole.flac")).outcome, ditrack::Outcome::read);
}

// The FLAC stream's total sample count (36 bits of STREAMINFO, bytes 21 to 25 of the file).
void setTotalSamples (juce::MemoryBlock& flac, std::uint64_t total)
{
    // Byte 21 is shared: its high four bits belong to the sample size and must survive, while its
    // low four take bits 32 to 35 of the total. The other 32 bits follow with the highest byte
    // first, so 23040001 is stored as 0, then 01 5F 90 01. The block must hold at least 26 bytes.
    auto* b = static_cast<std::uint8_t*> (flac.getData());
    b[21] = static_cast<std::uint8_t> ((b[21] & 0xf0) | ((total >> 32) & 0x0f));
    for (int i = 0; i < 4; ++i)
        b[22 + i] = static_cast<std::uint8_t> (total >> (8 * (3 - i)));
}

TEST_F (DiFiles, ARiffKeepsItsFirstChannelAndARiffBeyondTheLimitsIsLeftOut)
{
    std::vector<float> left (4800), right (4800, -0.5f);
    for (std::size_t i = 0; i < left.size(); ++i)
        left[i] = 0.5f * static_cast<float> (std::sin (0.05 * static_cast<double> (i)));
    juce::MemoryBlock stereo;
    // The file stays in the folder because the readResource check at the end compares against its
    // bytes.
    ASSERT_TRUE (write ("stereo.flac", Format::flac, 44100, { left, right }).loadFileAsData (stereo));

    const auto riff = riffs::decodeRiff (stereo);
    EXPECT_EQ (riff.sampleRate, 44100.0);
    ASSERT_EQ (riff.samples.size(), left.size());
    // FLAC is lossless, so the only error is the rounding to 24 bits, about 1e-7 and well inside
    // the tolerance. Taking every 97th sample is enough to show a shift or the other channel's
    // -0.5.
    for (std::size_t i = 0; i < left.size(); i += 97)
        EXPECT_NEAR (riff.samples[i], left[i], 1e-6f) << i;

    // A header that claims one frame beyond 60 s at 384 kHz is refused; the limit itself passes
    // the check and then fails the read of frames the file does not hold.
    auto tooLong = stereo;
    setTotalSamples (tooLong, 23040001);
    EXPECT_TRUE (riffs::decodeRiff (tooLong).samples.empty());

    EXPECT_TRUE (riffs::decodeRiff ({}).samples.empty());
    const juce::MemoryBlock notFlac ("RIFF....WAVEfmt ", 16);
    EXPECT_TRUE (riffs::decodeRiff (notFlac).samples.empty());

    // factoryClips keeps the table's order and leaves out what does not decode.
    const auto clips = riffs::factoryClips ([&] (const std::string& file)
    {
        return file == "space.flac" ? tooLong : stereo;
    });
    ASSERT_EQ (clips.size(), 2u);
    EXPECT_EQ (clips[0].name, "quibs-hard-day");
    EXPECT_EQ (clips[1].name, "eleven-light-years");
    EXPECT_EQ (clips[1].sampleRate, 44100.0);
    EXPECT_EQ (clips[1].sampleId, 0);

    EXPECT_TRUE (riffs::readResource (folder, "missing.flac").isEmpty());
    EXPECT_EQ (riffs::readResource (folder, "stereo.flac"), stereo);
}

// The riffs the build makes, as the application reads them beside its executable.
TEST (FactoryRiffs, TheThreeRiffsDecodeAsShortMonoGuitarDIs)
{
    const auto clips = riffs::factoryClips (riffs::bytesOf);
    ASSERT_EQ (clips.size(), 3u) << riffs::resourcesFolder().getFullPathName();
    for (const auto& clip : clips)
    {
        SCOPED_TRACE (clip.name);
        EXPECT_EQ (clip.sampleRate, 48000.0);
        const double seconds = static_cast<double> (clip.samples.size()) / clip.sampleRate;
        EXPECT_GT (seconds, 3.0);
        EXPECT_LT (seconds, 10.0);

        float peak = 0.0f;
        double energy = 0.0, slopeEnergy = 0.0;
        // Starts at 1 because the slope needs the sample before it.
        for (std::size_t i = 1; i < clip.samples.size(); ++i)
        {
            peak = std::max (peak, std::abs (clip.samples[i]));
            energy += double (clip.samples[i]) * clip.samples[i];
            const double slope = clip.samples[i] - clip.samples[i - 1];
            slopeEnergy += slope * slope;
        }
        // A DI level well clear of clipping.
        EXPECT_GT (peak, 0.3f);
        EXPECT_LT (peak, 0.9f);
        // A pure tone of f Hz has slope energy (2 pi f / rate)^2 of its energy: a guitar's
        // harmonics put the spectrum's centre far above its fundamentals (82 to 660 Hz here)...
        const double centreHz = std::sqrt (slopeEnergy / energy) * 48000.0 / (2.0 * 3.14159265358979);
        EXPECT_GT (centreHz, 900.0);
        // ...yet below the pickup's roll-off.
        EXPECT_LT (centreHz, 6000.0);

        // Picked notes: the level rises sharply and decays between them, several times.
        int attacks = 0;
        double previous = 0.0;
        // Steps through whole blocks of 2400 samples, 50 ms at 48 kHz, and drops a shorter rest at
        // the end. Adding to `at` rather than subtracting from the unsigned size keeps a very
        // short clip from wrapping round.
        for (std::size_t at = 0; at + 2400 <= clip.samples.size(); at += 2400)
        {
            double block = 0.0;
            for (std::size_t i = at; i < at + 2400; ++i)
                block += double (clip.samples[i]) * clip.samples[i];
            // Four times the energy is twice the level. The second condition is a floor of 1/40000
            // of the clip's energy, so that tiny rises out of near silence do not count. In a 5 s
            // clip of 100 blocks that is 1/400 of the average block.
            if (block > 4.0 * previous && block > 1e-3 * energy / 40.0)
                ++attacks;
            // Updated for every block, attack or not, so each is measured against its direct
            // neighbour. The start value of 0 lets a clip that begins with a note count it.
            previous = block;
        }
        EXPECT_GE (attacks, 3);
    }
}
}
