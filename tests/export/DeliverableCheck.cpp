#include "DeliverableCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numeric>

namespace vesk::testing
{
std::string outputOf (const juce::StringArray& command)
{
    juce::ChildProcess child;
    if (! child.start (command))
        return {};
    auto text = child.readAllProcessOutput().toStdString();
    child.waitForProcessToFinish (30000);
    return text;
}

void expectZipNames (const juce::File& zip, const std::vector<std::string>& names, const juce::File& into)
{
    const auto linesOf = [] (const std::string& text)
    {
        juce::StringArray split;
        split.addLines (juce::String::fromUTF8 (text.c_str()));
        split.removeEmptyStrings();
        std::vector<std::string> out;
        for (const auto& line : split)
            out.push_back (line.toStdString());
        return out;
    };
    const auto path = zip.getFullPathName();
    EXPECT_EQ (linesOf (outputOf ({ "unzip", "-Z1", path })), names);

    std::size_t unix = 0;
    for (const auto& line : linesOf (outputOf ({ "zipinfo", path })))
        if (line.starts_with ("-"))
            unix += line.find (" unx ") != std::string::npos && line.starts_with ("-rw") ? 1 : 0;
    EXPECT_EQ (unix, names.size()) << outputOf ({ "zipinfo", path });

    ASSERT_FALSE (into.exists());
    EXPECT_EQ (outputOf ({ "sh", "-c", "unzip -q \"$0\" -d \"$1\" && echo unzipped", path, into.getFullPathName() }), "unzipped\n");
    std::vector<std::string> made;
    for (const auto& file : into.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        made.push_back (file.getRelativePathFrom (into).toStdString());
    std::sort (made.begin(), made.end());
    auto sorted = names;
    std::sort (sorted.begin(), sorted.end());
    EXPECT_EQ (made, sorted);
}

std::vector<std::int32_t> samples24 (const juce::File& file)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (file.loadFileAsData (bytes));
    const auto* b = static_cast<const std::uint8_t*> (bytes.getData());
    std::vector<std::int32_t> out;
    for (std::size_t at = 44; at + 3 <= bytes.getSize(); at += 3)
    {
        auto v = static_cast<std::int32_t> (b[at] | (b[at + 1] << 8) | (b[at + 2] << 16));
        out.push_back (v >= 0x800000 ? v - 0x1000000 : v);
    }
    return out;
}

namespace
{
// sox's rate conversion of a WAV file, on the grid of the application's converter. That one puts
// output sample e at input position (e + 0.5) * src / dst - 0.5 (sample centres meet); sox lets
// sample 0 of both meet. So sox goes up to a rate on which every such position is a whole sample,
// shifts the grid there, and comes down to dst: the pass band stays 95 % of the lower rate's
// Nyquist frequency, as in the application. The shift cuts into silence put before the file, never
// into the IR's own ringing, and the silence comes off the result in whole samples.
std::vector<float> soxAtCentres (const juce::File& wav, int src, int dst)
{
    const long long a = 2LL * src, b = 2LL * dst, offset = static_cast<long long> (src) - dst;
    const auto up = b / std::gcd (b, std::gcd (a, std::llabs (offset)));
    const auto step = a * up / b, shift = offset * up / b;
    const long long whole = src / std::gcd (src, dst); // input samples that make whole output ones
    const auto silence = whole * ((1000 + whole - 1) / whole);
    const auto cut = (shift % step + step) % step;
    const auto lead = (silence * up + shift - cut) / step;

    juce::StringArray command { "sox", "-D", wav.getFullPathName(), "-t", "f32" };
    const juce::TemporaryFile raw (".f32");
    command.add (raw.getFile().getFullPathName());
    command.addArray ({ "pad", juce::String (silence) + "s", "rate", "-v", juce::String (src * up), "trim", juce::String (cut) + "s" });
    command.addArray ({ "rate", "-v", juce::String (dst), "trim", juce::String (lead) + "s" });

    juce::ChildProcess child;
    EXPECT_TRUE (child.start (command, juce::ChildProcess::wantStdErr)) << command.joinIntoString (" ");
    const auto said = child.readAllProcessOutput();
    EXPECT_TRUE (child.waitForProcessToFinish (60000) && child.getExitCode() == 0) << command.joinIntoString (" ") << "\n" << said;
    juce::MemoryBlock bytes;
    raw.getFile().loadFileAsData (bytes);
    std::vector<float> out (bytes.getSize() / sizeof (float));
    std::memcpy (out.data(), bytes.getData(), out.size() * sizeof (float));
    return out;
}
}

void expectDeliverableTree (const juce::File& folder, int takeRate)
{
    std::map<std::string, std::int64_t> files;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
        files[entry.getFile().getRelativePathFrom (folder).toStdString()] = entry.getFileSize();
    ASSERT_EQ (files.size(), 18u);

    const std::map<std::string, int> rates { { "44.1kHz", 44100 }, { "48kHz", 48000 }, { "96kHz", 96000 } };
    std::map<std::string, int> perFolder;
    std::vector<std::string> resampledMixes;
    int mixFiles = 0;
    for (const auto& [path, size] : files)
    {
        const auto parts = juce::StringArray::fromTokens (juce::String (path), "/", "");
        ASSERT_EQ (parts.size(), 3) << path;
        ASSERT_TRUE (rates.contains (parts[0].toStdString())) << path;
        ASSERT_TRUE (parts[1] == "2048" || parts[1] == "500ms") << path;
        ++perFolder[(parts[0] + "/" + parts[1]).toStdString()];
        EXPECT_TRUE (parts[2].endsWith (".wav")) << path;

        const int rate = rates.at (parts[0].toStdString());
        const int frames = parts[1] == "2048" ? 2048 : rate / 2;
        EXPECT_EQ (size, 44 + frames * 3) << path;

        const auto full = folder.getChildFile (juce::String (path)).getFullPathName();
        EXPECT_EQ (outputOf ({ "soxi", "-c", full }), "1\n") << path;
        EXPECT_EQ (outputOf ({ "soxi", "-b", full }), "24\n") << path;
        EXPECT_EQ (outputOf ({ "soxi", "-r", full }), std::to_string (rate) + "\n") << path;
        EXPECT_EQ (outputOf ({ "soxi", "-s", full }), std::to_string (frames) + "\n") << path;
        const auto info = juce::String (outputOf ({ "sndfile-info", full }));
        EXPECT_TRUE (info.contains ("Channels    : 1")) << info;
        EXPECT_TRUE (info.contains ("Sample Rate : " + juce::String (rate))) << info;
        EXPECT_TRUE (info.contains ("Frames      : " + juce::String (frames))) << info;
        EXPECT_TRUE (info.contains ("Bit Width     : 24")) << info;

        const auto samples = samples24 (folder.getChildFile (juce::String (path)));
        ASSERT_EQ (samples.size(), static_cast<std::size_t> (frames));
        EXPECT_EQ (samples.back(), 0) << path;

        if (parts[2].endsWith ("-MIX-Main.wav"))
        {
            ++mixFiles;
            std::int32_t peak = 0;
            for (const auto s : samples)
                peak = std::max (peak, std::abs (s));
            // Full scale is 2^23.
            if (rate == takeRate)
                EXPECT_NEAR (peak, 0.98 * 8388608, 1.0) << path;
            else
                resampledMixes.push_back (path);
        }
    }
    EXPECT_EQ (mixFiles, 6);
    for (const auto& [where, count] : perFolder)
        EXPECT_EQ (count, 3) << where;

    // Away from the take's rate the peak of a broadband IR (a loopback's is nearly one sample) lands
    // anywhere from 0.6 to 0.9 of the take's, by where the IR's arrival falls between the new
    // samples; which sample the onset cut puts the arrival on can move with the recording's noise.
    // So each such mix is held against sox's conversion of the take's own 500 ms mix, sample by
    // sample. On single-sample IRs at any arrival the two converters differ by at most 0.7 % of full
    // scale; a gain 2 % off, or the grid of a converter that lets sample 0 meet (half a sample off
    // at 96 kHz), is above 1 %.
    const auto takeFolder = std::find_if (rates.begin(), rates.end(), [takeRate] (const auto& r) { return r.second == takeRate; });
    ASSERT_NE (takeFolder, rates.end());
    for (const auto& path : resampledMixes)
    {
        const auto parts = juce::StringArray::fromTokens (juce::String (path), "/", "");
        const auto source = folder.getChildFile (juce::String (takeFolder->first)).getChildFile ("500ms").getChildFile (parts[2]);
        ASSERT_TRUE (source.existsAsFile()) << source.getFullPathName();
        const int rate = rates.at (parts[0].toStdString());
        const auto outside = soxAtCentres (source, takeRate, rate);
        const auto ours = samples24 (folder.getChildFile (juce::String (path)));
        // Leave out the ends: both files fade their last 64 samples, each before or after its own
        // conversion, and the kernel reaches 64 input samples into the fade.
        const auto tail = static_cast<std::size_t> (std::ceil (3.0 * 64 * rate / takeRate)) + 2;
        ASSERT_GT (outside.size(), tail) << path << ": sox gave " << outside.size() << " samples";
        const auto compared = std::min (ours.size() - 64, outside.size() - tail);
        ASSERT_GT (compared, ours.size() / 2) << path << ": sox gave " << outside.size() << " samples";
        double worst = 0.0;
        std::size_t at = 0;
        for (std::size_t i = 0; i < compared; ++i)
            if (const auto d = std::abs (ours[i] / 8388608.0 - outside[i]); d > worst)
            {
                worst = d;
                at = i;
            }
        EXPECT_LT (worst, 0.01) << path << ": at sample " << at << " " << ours[at] / 8388608.0 << ", sox " << outside[at];
    }
}
}
