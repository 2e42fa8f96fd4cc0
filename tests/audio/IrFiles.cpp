#include "IrFiles.h"

namespace vesk::irimport::testing
{
juce::File writeIr (const juce::File& file, Format format, double rate, const std::vector<float>& first, int channels,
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
    std::unique_ptr<juce::AudioFormatWriter> writer (
        kind->createWriterFor (stream.get(), rate, static_cast<unsigned int> (channels), floatWav ? 32 : 24, {}, 0));
    if (writer == nullptr)
        return {};
    stream.release(); // the writer owns the stream now

    juce::AudioBuffer<float> buffer (channels, static_cast<int> (first.size()));
    buffer.clear();
    buffer.copyFrom (0, 0, first.data(), static_cast<int> (first.size()));
    for (int c = 1; c < channels; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, 0.3f);
    if (! writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()))
        return {};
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
