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
// and while the header is read giving the reader the ids the chunk walk gives in place of some.
struct FileAudio::Watch final : juce::InputStream
{
    struct Renamed
    {
        std::int64_t at; // the chunk's id
        const char* id;
    };

    Watch (std::unique_ptr<juce::InputStream> in, std::vector<Renamed> renamedIds)
        : inner (std::move (in)), renamed (std::move (renamedIds))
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
        if (renaming && bytes == 4 && got == 4)
        {
            const auto chunk = std::lower_bound (renamed.begin(), renamed.end(), at,
                                                 [] (const Renamed& r, std::int64_t offset) { return r.at < offset; });
            if (chunk != renamed.end() && chunk->at == at)
                std::memcpy (destination, chunk->id, 4);
        }
        return got;
    }

    std::unique_ptr<juce::InputStream> inner;
    // In file order.
    std::vector<Renamed> renamed;
    bool ranShort = false;
    bool renaming = true;
};

namespace
{
// The WAV and AIFF readers read whole frames through a buffer of this size, and never end a read of
// a wider frame.
constexpr std::uint64_t kReaderFrameBytes = 480 * 3 * 4;

// The AIFF reader sizes a file's samples by its SSND chunk's length without the chunk's own 8
// bytes of offset and block size, and starts them after the offset, read as a signed value, so a
// header that claims more than the chunk holds has it read the bytes after the chunk as samples,
// and a negative offset the bytes before them, or, when it reaches before the file, whatever the
// stream's failed seek leaves. True when the offset is not negative and the frames fit after it
// in the SSND chunk, within the bytes the file holds.
bool aiffFramesFit (const std::string& path, const Chunk& samples, std::int64_t frames, std::uint64_t frameBytes)
{
    juce::FileInputStream in { juce::File (path) };
    const auto body = samples.at + 8;
    if (! in.openedOk() || ! in.setPosition (body))
        return false;
    const auto offset = in.readIntBigEndian();
    const auto size = in.getTotalLength();
    if (offset < 0 || body > size)
        return false;
    const auto end = body + static_cast<std::int64_t> (std::min<std::uint64_t> (samples.length, static_cast<std::uint64_t> (size - body)));
    const auto start = body + 8 + offset;
    const auto room = end > start ? static_cast<std::uint64_t> (end - start) : 0;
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
        std::vector<Watch::Renamed> renamed;
        if (readsBySampleWidth (candidate))
        {
            walked = walkChunks (*in);
            // The reader would walk the same chunks, each with a seek of its own. Of two sample
            // chunks it takes the last, another reader the first: which is not the file's to say.
            if (walked.tooMany || walked.sampleChunks() > 1)
                continue;
            for (const auto& chunk : walked.chunks)
                if (const auto* id = idGivenToReader (chunk, walked.aiff))
                    renamed.push_back ({ chunk.at, id });
            if (! in->setPosition (0))
                continue;
        }
        auto* stream = new Watch (std::move (in), std::move (renamed));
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
        watch->renaming = false;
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
    if (dynamic_cast<juce::AiffAudioFormat*> (format) != nullptr)
    {
        const auto samples = std::find_if (walked.chunks.begin(), walked.chunks.end(), [] (const Chunk& c) { return c.is ("SSND"); });
        if (samples == walked.chunks.end() || ! aiffFramesFit (path, *samples, length, frameBytes))
            return false;
    }
    std::vector<float> last (static_cast<std::size_t> (opened->numChannels));
    std::vector<float*> channels;
    for (auto& sample : last)
        channels.push_back (&sample);
    return read (channels.data(), static_cast<int> (channels.size()), length - 1, 1);
}
}
