#include "DeliverableCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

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

void expectDeliverableTree (const juce::File& folder, int takeRate)
{
    std::map<std::string, std::int64_t> files;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
        files[entry.getFile().getRelativePathFrom (folder).toStdString()] = entry.getFileSize();
    ASSERT_EQ (files.size(), 18u);

    const std::map<std::string, int> rates { { "44.1kHz", 44100 }, { "48kHz", 48000 }, { "96kHz", 96000 } };
    std::map<std::string, int> perFolder;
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
            // Full scale is 2^23. Away from the take's rate the resampler's low-pass moves the peak of a
            // broadband IR (a loopback's is nearly one sample) by several percent either way.
            if (rate == takeRate)
                EXPECT_NEAR (peak, 0.98 * 8388608, 1.0) << path;
            else
                EXPECT_NEAR (peak, 0.98 * 8388608, 0.15 * 8388608) << path;
        }
    }
    EXPECT_EQ (mixFiles, 6);
    for (const auto& [where, count] : perFolder)
        EXPECT_EQ (count, 3) << where;
}
}
