#pragma once

#include "audio/FileAudioChunks.h"

#include <cstdint>
#include <memory>
#include <string>

namespace juce
{
class AudioFormat;
class AudioFormatManager;
class AudioFormatReader;
class File;
}

// Reading the audio of a file made elsewhere, only what the file holds. The framework's WAV and
// AIFF readers fill a read past the file's end with zeros and decode 12- or 20-bit PCM as
// silence, and its FLAC reader fills what the decoder never reached with zeros, each without
// saying so; this reader refuses those files the way it refuses one no reader opens, and so a WAV
// or AIFF file of more chunks than kMostChunks or more than one sample chunk, before the
// framework's reader walks them.
// Message thread (any thread but the audio thread); allocates.
namespace vesk::fileaudio
{
class FileAudio
{
public:
    // Opens the file with the first registered format that takes its extension and opens it.
    FileAudio (juce::AudioFormatManager& formats, const juce::File& file);
    ~FileAudio();
    FileAudio (const FileAudio&) = delete;
    FileAudio& operator= (const FileAudio&) = delete;

    // The reader, or null when no format opens the file or its reader cannot decode its samples.
    juce::AudioFormatReader* reader() const noexcept;

    // Reads count frames of the first channels from start, as the framework's reader does; false
    // when the read fails or reaches past what the file holds.
    bool read (float* const* destinations, int channels, std::int64_t start, int count);

    // Whether the file holds every frame its header gives: the last frame is read from a WAV or an
    // AIFF file, a FLAC file is decoded to its end (with its MD5 signature checked when it has one).
    bool holdsWholeLength();

private:
    struct Watch;
    juce::AudioFormat* format = nullptr;
    Watch* watch = nullptr; // owned by the reader
    std::unique_ptr<juce::AudioFormatReader> opened;
    std::string path; // UTF-8, for the FLAC decoder and the AIFF check
    FileAudioChunks walked; // of a WAV or AIFF file
};
}
