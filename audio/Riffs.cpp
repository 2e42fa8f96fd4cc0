/*
 * Loads the built-in riffs as clips: factoryClips walks the table, gets each file's bytes from the
 * function it is given and passes them to decodeRiff. Failures travel as empty values, from an
 * empty block to an empty riff to a clip left out, so nothing here reports an error.
 */
#include "audio/Riffs.h"

#include "audio/DiTrack.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace vesk::riffs
{
Riff decodeRiff (const juce::MemoryBlock& bytes)
{
    if (bytes.isEmpty())
        return {};

    juce::FlacAudioFormat flac;
    // The stream reads bytes in place, so the block must outlive the reader. The reader owns the
    // stream, and the true has it deleted when opening fails.
    const std::unique_ptr<juce::AudioFormatReader> reader (
        flac.createReaderFor (new juce::MemoryInputStream (bytes, false), true));
    if (reader == nullptr || reader->numChannels < 1 || reader->numChannels > ditrack::kMostChannels
        || ! (reader->sampleRate > 0.0) || reader->lengthInSamples < 1 || reader->lengthInSamples > ditrack::kMostFrames)
        return {};

    // Only the first channel is kept, so only the first channel is read.
    Riff riff;
    // The length check above bounds this allocation and keeps the cast to int below in range.
    riff.samples.resize (static_cast<std::size_t> (reader->lengthInSamples));
    float* const destination[] = { riff.samples.data() };
    if (! reader->read (destination, 1, 0, static_cast<int> (reader->lengthInSamples)))
        return {};
    riff.sampleRate = reader->sampleRate;
    return riff;
}

juce::MemoryBlock readResource (const juce::File& folder, const std::string& fileName)
{
    const auto file = folder.getChildFile (juce::String::fromUTF8 (fileName.c_str()));
    juce::MemoryBlock bytes;
    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
        return {};
    return bytes;
}

juce::File resourcesFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("Resources");
}

juce::MemoryBlock bytesOf (const std::string& fileName)
{
    return readResource (resourcesFolder(), fileName);
}

std::vector<DiClip> factoryClips (const std::function<juce::MemoryBlock (const std::string&)>& read)
{
    std::vector<DiClip> clips;
    for (const auto& riff : kFactoryRiffs)
    {
        auto decoded = decodeRiff (read (riff.file));
        // A refused riff leaves no gap: without the second, the third becomes clip 1.
        if (decoded.samples.empty())
            continue;
        auto& clip = clips.emplace_back();
        clip.name = riff.id;
        clip.samples = std::move (decoded.samples);
        clip.sampleRate = decoded.sampleRate;
        clip.sampleId = 0;
    }
    return clips;
}
}
