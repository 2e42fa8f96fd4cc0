// Hands every input to the IR import's file read (with the import's 2 s and bounds) and to the DI
// file load, as a WAV, an AIFF or a FLAC file by its first bytes. A crash, a sanitizer report, or
// a file taken with more frames than it holds stops the run: the frames are counted here from the
// file's own chunks as the readers walk them (WAV, AIFF) or by decoding it to its end (FLAC).
#include "audio/DiTrack.h"
#include "audio/FileAudioChunks.h"
#include "audio/IrFileRead.h"
#include "audio/IrImport.h"
#include "fuzz/FuzzWork.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <FLAC/stream_decoder.h>

#include <cstring>
#include <optional>

using vesk::fuzzing::fail;

namespace
{
constexpr const char* self = "audio_import_fuzz";

std::uint32_t little (const std::uint8_t* p, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

std::uint32_t big (const std::uint8_t* p, int bytes)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Whole frames the sample chunk the reader meets holds by the format chunk before it, counting
// only the bytes that are there, with the frame size worked out the way the reader does (WAV:
// 16-bit fields read as signed, sizes in 32 bits; AIFF: the offset signed). The chunks are those
// the reader walks; a file of two sample chunks holds none that is its own to take.
std::optional<std::uint64_t> framesHeld (const std::uint8_t* data, std::size_t size)
{
    juce::MemoryInputStream in (data, size, false);
    const auto walked = vesk::fileaudio::walkChunks (in);
    if (walked.sampleChunks() > 1)
        return std::nullopt;
    std::uint64_t frameBytes = 0;
    std::optional<std::uint64_t> frames;
    for (const auto& chunk : walked.chunks)
    {
        const auto at = static_cast<std::uint64_t> (chunk.at);
        const auto* body = data + at + 8;
        const auto held = at + 8 <= size ? std::min<std::uint64_t> (chunk.length, size - at - 8) : 0;
        if (walked.aiff)
        {
            if (chunk.is ("COMM") && held >= 8)
                frameBytes = static_cast<std::uint64_t> (big (body, 2)) * ((big (body + 6, 2) + 7) / 8);
            if (chunk.is ("SSND") && held >= 8)
            {
                const auto offset = static_cast<std::int32_t> (big (body, 4));
                frames = frameBytes == 0 || offset < 0
                           ? 0
                           : (held - 8 - std::min<std::uint64_t> (held - 8, static_cast<std::uint64_t> (offset))) / frameBytes;
            }
        }
        // The reader takes the format's 16 bytes whatever the chunk's length says.
        else if (chunk.is ("fmt ") && at + 8 + 16 <= size)
        {
            const auto channels = static_cast<std::uint32_t> (static_cast<std::int16_t> (little (body + 2, 2)));
            const auto rate = static_cast<std::int32_t> (little (body + 4, 4));
            const auto perSecond = static_cast<std::int32_t> (little (body + 8, 4));
            const auto bits = static_cast<std::uint32_t> (static_cast<std::int16_t> (little (body + 14, 2)));
            if (bits > 64 && rate != 0)
                frameBytes = static_cast<std::uint32_t> (perSecond / rate);
            else
                frameBytes = static_cast<std::uint32_t> (static_cast<std::int32_t> (channels * bits / 8));
        }
        else if (chunk.is ("data"))
            frames = frameBytes == 0 ? 0 : held / frameBytes;
    }
    return frames;
}

struct Flac
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::uint64_t frames = 0;
};

std::uint64_t flacFrames (const std::uint8_t* data, std::size_t size)
{
    Flac flac { data, size };
    auto* decoder = FLAC__stream_decoder_new();
    const auto read = [] (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* client)
    {
        auto& f = *static_cast<Flac*> (client);
        *bytes = std::min (*bytes, f.size - f.at);
        std::memcpy (buffer, f.data + f.at, *bytes);
        f.at += *bytes;
        return *bytes == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    };
    const auto write = [] (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const*, void* client)
    {
        static_cast<Flac*> (client)->frames += frame->header.blocksize;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };
    const auto error = [] (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {};
    if (FLAC__stream_decoder_init_stream (decoder, read, nullptr, nullptr, nullptr, nullptr, write, nullptr, error, &flac)
        == FLAC__STREAM_DECODER_INIT_STATUS_OK)
        FLAC__stream_decoder_process_until_end_of_stream (decoder);
    FLAC__stream_decoder_finish (decoder);
    FLAC__stream_decoder_delete (decoder);
    return flac.frames;
}

juce::AudioFormatManager& formats()
{
    static juce::AudioFormatManager made;
    if (made.getNumKnownFormats() == 0)
        made.registerBasicFormats();
    return made;
}
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const bool aiff = size >= 4 && std::memcmp (data, "FORM", 4) == 0;
    const bool flac = size >= 4 && std::memcmp (data, "fLaC", 4) == 0;
    const auto path = vesk::fuzzing::writeInput (aiff ? "input.aiff" : flac ? "input.flac" : "input.wav", data, size);
    const juce::File file (path.string());

    const auto held = flac ? std::optional<std::uint64_t> (flacFrames (data, size)) : framesHeld (data, size);

    const auto ir = vesk::irimport::readIrFile (formats(), file, vesk::irimport::kIrSeconds, 0.0);
    if (ir.file && (! held || ir.file->samples.size() > *held))
        fail (self, "an IR was taken with " + std::to_string (ir.file->samples.size()) + " samples from a file that holds "
                        + (held ? std::to_string (*held) : std::string ("none")));

    const auto di = vesk::ditrack::readDiTrack (formats(), file);
    if (di.outcome == vesk::ditrack::Outcome::read
        && (! held || static_cast<std::uint64_t> (di.frames) > *held
            || di.samples.size() != static_cast<std::size_t> (di.frames) * static_cast<std::size_t> (di.channels)))
        fail (self, "a DI file was taken with " + std::to_string (di.frames) + " frames from a file that holds "
                        + (held ? std::to_string (*held) : std::string ("none")));
    return 0;
}
