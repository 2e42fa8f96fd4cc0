#include "audio/FileAudio.h"

#include "audio/FileAudioChunks.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vesk::fileaudio
{
// The file's stream as the reader sees it, marking any read that returns fewer bytes than asked,
// and while the header is read giving the ids of the chunks hidden from the reader as "JUNK".
struct FileAudio::Watch final : juce::InputStream
{
    Watch (std::unique_ptr<juce::InputStream> in, std::vector<std::int64_t> hiddenAt)
        : inner (std::move (in)), hidden (std::move (hiddenAt))
    {
    }

    juce::int64 getTotalLength() override { return inner->getTotalLength(); }
    bool isExhausted() override { return inner->isExhausted(); }
    juce::int64 getPosition() override { return inner->getPosition(); }
    bool setPosition (juce::int64 position) override { return inner->setPosition (position); }
    int read (void* destination, int bytes) override
    {
        const auto at = inner->getPosition();
        const int got = inner->read (destination, bytes);
        if (got < bytes)
            ranShort = true;
        if (hideMetadata && bytes == 4 && got == 4 && std::binary_search (hidden.begin(), hidden.end(), at))
            std::memcpy (destination, "JUNK", 4);
        return got;
    }

    std::unique_ptr<juce::InputStream> inner;
    // The offsets of the hidden chunks' ids, in order.
    std::vector<std::int64_t> hidden;
    bool ranShort = false;
    bool hideMetadata = true;
};

namespace
{
// The WAV and AIFF readers read whole frames through a buffer of this size, and never end a read of
// a wider frame.
constexpr std::uint64_t kReaderFrameBytes = 480 * 3 * 4;

// The AIFF reader sizes a file's samples by its SSND chunk's length without the chunk's own 8
// bytes of offset and block size, and starts them after the offset, so a header that claims more
// than the chunk holds has it read the bytes after the chunk as samples. True when the frames fit
// in the last SSND chunk the reader meets, after its offset.
bool aiffFramesFit (const std::string& path, const std::vector<Chunk>& chunks, std::int64_t frames,
                    std::uint64_t frameBytes)
{
    const auto last = std::find_if (chunks.rbegin(), chunks.rend(), [] (const Chunk& c) { return c.is ("SSND"); });
    juce::FileInputStream in { juce::File (path) };
    if (last == chunks.rend() || ! in.openedOk() || ! in.setPosition (last->at + 8))
        return false;
    const auto offset = static_cast<std::uint32_t> (in.readIntBigEndian());
    const auto room = last->length >= 8 + std::uint64_t { offset } ? last->length - 8 - offset : 0;
    return static_cast<std::uint64_t> (frames) * frameBytes <= room;
}

bool readsBySampleWidth (juce::AudioFormat* format)
{
    return dynamic_cast<juce::WavAudioFormat*> (format) != nullptr || dynamic_cast<juce::AiffAudioFormat*> (format) != nullptr;
}

struct FlacCount
{
    FLAC__uint64 frames = 0;
    bool damaged = false;
};

FLAC__StreamDecoderWriteStatus countFrames (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const*, void* data)
{
    static_cast<FlacCount*> (data)->frames += frame->header.blocksize;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void markDamage (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data)
{
    static_cast<FlacCount*> (data)->damaged = true;
}

// Decodes a whole FLAC file, counting its frames: true when every frame its header gives decodes
// without an error.
bool flacHoldsAll (const std::string& path, std::int64_t frames)
{
    auto* decoder = FLAC__stream_decoder_new();
    if (decoder == nullptr)
        return false;
    FlacCount count;
    FLAC__stream_decoder_set_md5_checking (decoder, true);
    bool whole = FLAC__stream_decoder_init_file (decoder, path.c_str(), countFrames, nullptr, markDamage, &count)
              == FLAC__STREAM_DECODER_INIT_STATUS_OK;
    whole = whole && FLAC__stream_decoder_process_until_end_of_stream (decoder);
    whole = whole && FLAC__stream_decoder_get_state (decoder) == FLAC__STREAM_DECODER_END_OF_STREAM;
    // finish() is false when the decoded samples do not match the file's MD5 signature.
    const bool signatureHolds = FLAC__stream_decoder_finish (decoder);
    FLAC__stream_decoder_delete (decoder);
    return whole && signatureHolds && ! count.damaged && count.frames == static_cast<FLAC__uint64> (frames);
}
}

FileAudio::FileAudio (juce::AudioFormatManager& formats, const juce::File& file) : path (file.getFullPathName().toStdString())
{
    for (int i = 0; i < formats.getNumKnownFormats() && opened == nullptr; ++i)
    {
        auto* candidate = formats.getKnownFormat (i);
        if (! candidate->canHandleFile (file))
            continue;
        std::unique_ptr<juce::InputStream> in = file.createInputStream();
        if (in == nullptr)
            continue;
        std::vector<std::int64_t> hidden;
        if (readsBySampleWidth (candidate))
        {
            walked = walkChunks (*in);
            // The reader would walk the same chunks, each with a seek of its own.
            if (walked.tooMany)
                continue;
            for (const auto& chunk : walked.chunks)
                if (hiddenFromReader (chunk, walked.aiff))
                    hidden.push_back (chunk.at);
            if (! in->setPosition (0))
                continue;
        }
        auto* stream = new Watch (std::move (in), std::move (hidden));
        std::unique_ptr<juce::AudioFormatReader> reader (candidate->createReaderFor (stream, true));
        if (reader == nullptr)
            continue;
        format = candidate;
        watch = stream;
        opened = std::move (reader);
    }
    // These readers copy 8-, 16-, 24- and 32-bit samples only and leave any other width as zeros.
    if (opened != nullptr && readsBySampleWidth (format))
    {
        const auto bits = opened->bitsPerSample;
        const auto frameBytes = static_cast<std::uint64_t> (opened->numChannels) * bits / 8;
        if ((bits != 8 && bits != 16 && bits != 24 && bits != 32) || frameBytes > kReaderFrameBytes)
        {
            opened.reset();
            watch = nullptr;
        }
    }
    if (watch != nullptr)
    {
        watch->ranShort = false; // the header's reads may meet the end: only the samples' count
        watch->hideMetadata = false;
    }
}

FileAudio::~FileAudio() = default;

juce::AudioFormatReader* FileAudio::reader() const noexcept
{
    return opened.get();
}

bool FileAudio::read (float* const* destinations, int channels, std::int64_t start, int count)
{
    if (opened == nullptr || start < 0 || count < 0 || start + count > opened->lengthInSamples)
        return false;
    if (! opened->read (destinations, channels, start, count))
        return false;
    return ! (readsBySampleWidth (format) && watch->ranShort);
}

bool FileAudio::holdsWholeLength()
{
    if (opened == nullptr)
        return false;
    const auto length = opened->lengthInSamples;
    if (dynamic_cast<juce::FlacAudioFormat*> (format) != nullptr)
        return flacHoldsAll (path, length);
    if (! readsBySampleWidth (format))
        return true;
    const auto frameBytes = static_cast<std::uint64_t> (opened->numChannels) * opened->bitsPerSample / 8;
    if (dynamic_cast<juce::AiffAudioFormat*> (format) != nullptr && ! aiffFramesFit (path, walked.chunks, length, frameBytes))
        return false;
    std::vector<float> last (static_cast<std::size_t> (opened->numChannels));
    std::vector<float*> channels;
    for (auto& sample : last)
        channels.push_back (&sample);
    return read (channels.data(), static_cast<int> (channels.size()), length - 1, 1);
}
}
