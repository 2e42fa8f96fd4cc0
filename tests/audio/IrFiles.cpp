#include "IrFiles.h"

namespace vesk::irimport::testing
{
juce::File writeIr (const juce::File& file, Format format, double rate, const std::vector<float>& first, int channels,
                    bool floatWav)
{
    std::vector<std::vector<float>> all (static_cast<std::size_t> (std::max (channels, 1)), std::vector<float> (first.size(), 0.3f));
    all[0] = first;
    return writeChannels (file, format, rate, all, floatWav);
}

juce::File writeChannels (const juce::File& file, Format format, double rate, const std::vector<std::vector<float>>& channels,
                          bool floatWav)
{
    std::unique_ptr<juce::AudioFormat> kind;
    switch (format)
    {
        case Format::wav: kind = std::make_unique<juce::WavAudioFormat>(); break;
        case Format::aiff: kind = std::make_unique<juce::AiffAudioFormat>(); break;
        case Format::flac: kind = std::make_unique<juce::FlacAudioFormat>(); break;
    }
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return {};
    const auto count = static_cast<int> (channels.size());
    std::unique_ptr<juce::AudioFormatWriter> writer (
        kind->createWriterFor (stream.get(), rate, static_cast<unsigned int> (count), floatWav ? 32 : 24, {}, 0));
    if (writer == nullptr)
        return {};
    stream.release(); // the writer owns the stream now

    // An empty list writes a file with a header and no samples.
    const auto length = static_cast<int> (channels[0].size());
    if (length > 0)
    {
        juce::AudioBuffer<float> buffer (count, length);
        for (int c = 0; c < count; ++c)
            buffer.copyFrom (c, 0, channels[static_cast<std::size_t> (c)].data(), length);
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, length))
            return {};
    }
    writer.reset();
    return file;
}

std::vector<float> clickAt (std::size_t length, std::size_t at, float peak)
{
    std::vector<float> ir (length, 0.0f);
    if (at < length)
        ir[at] = peak;
    return ir;
}
}
