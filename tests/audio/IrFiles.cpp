/*
 * Makes the sound files that the audio tests read. writeIr fills in the further channels and
 * passes on to writeChannels, which does the writing for sound files of all three formats.
 * damagedFiles writes one whole file per format that way, then cuts or patches copies of their
 * bytes, and leaves the whole files in the folder, where tests read them again. A failed write
 * comes back as an empty File, so callers check that the file exists.
 */
#include "IrFiles.h"

#include <cmath>
#include <cstring>

namespace vesk::irimport::testing
{
juce::File writeIr (const juce::File& file, Format format, double rate, const std::vector<float>& first, int channels,
                    bool floatWav)
{
    // At least one channel is made even when zero or fewer are asked for, since the next line
    // writes to the first.
    std::vector<std::vector<float>> all (static_cast<std::size_t> (std::max (channels, 1)), std::vector<float> (first.size(), 0.3f));
    all[0] = first;
    return writeChannels (file, format, rate, all, floatWav);
}

// Needs at least one list, and no list shorter than the first, because the first's length is what
// gets copied from each.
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
    // A JUCE output stream on an existing file continues at its end, so an old file has to go
    // first.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return {};
    const auto count = static_cast<int> (channels.size());
    std::unique_ptr<juce::AudioFormatWriter> writer (
        kind->createWriterFor (stream.get(), rate, static_cast<unsigned int> (count), floatWav ? 32 : 24, {}, 0));
    if (writer == nullptr)
        return {};
    // The stream is let go only after the null check: when no writer is made, it is still ours and
    // is freed on return.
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
    // Destroying the writer completes the header and closes the file. Returning earlier would hand
    // out a file that is not finished.
    writer.reset();
    return file;
}

namespace
{
// The offset of a RIFF chunk's four-character id in a WAV file; -1 when it has none.
int chunkAt (const juce::MemoryBlock& wav, const char* id)
{
    const auto* bytes = static_cast<const char*> (wav.getData());
    // Starts after "RIFF", the size and "WAVE". Chunks are padded to an even length, so the step
    // rounds the size up: 3 becomes 4, while 4 stays 4. A 16-byte chunk at 12 leads on to 36.
    for (size_t at = 12; at + 8 <= wav.getSize();)
    {
        if (std::memcmp (bytes + at, id, 4) == 0)
            return static_cast<int> (at);
        at += 8 + ((juce::ByteOrder::littleEndianInt (bytes + at + 4) + 1u) & ~1u);
    }
    return -1;
}

// Overwrites bytes in place, lowest first, and does not grow the block, so the range must lie
// inside it. 20 in two bytes becomes 14 00 in hex.
void putLittle (juce::MemoryBlock& block, int at, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        static_cast<std::uint8_t*> (block.getData())[at + i] = static_cast<std::uint8_t> (value >> (8 * i));
}

juce::File saved (const juce::File& file, const juce::MemoryBlock& bytes)
{
    return file.replaceWithData (bytes.getData(), bytes.getSize()) ? file : juce::File();
}

// Only the tail is dropped: the header still states the sizes of the whole file, which is the
// damage wanted.
juce::File halved (const juce::File& whole, const juce::File& cut)
{
    juce::MemoryBlock bytes;
    whole.loadFileAsData (bytes);
    bytes.setSize (bytes.getSize() / 2);
    return saved (cut, bytes);
}
}

std::vector<juce::File> damagedFiles (const juce::File& folder)
{
    std::vector<float> sound (4800);
    for (std::size_t i = 0; i < sound.size(); ++i)
        sound[i] = 0.5f * static_cast<float> (std::sin (0.01 * static_cast<double> (i)));
    const auto wav = writeIr (folder.getChildFile ("whole.wav"), Format::wav, 48000.0, sound);
    juce::MemoryBlock bytes;
    wav.loadFileAsData (bytes);
    const int data = chunkAt (bytes, "data");
    const int format = chunkAt (bytes, "fmt ");

    std::vector<juce::File> files;
    // Keeps everything up to and including the data chunk's id and size. The size still promises
    // 4800 samples of three bytes, 14400 in all.
    juce::MemoryBlock header (bytes.getData(), static_cast<size_t> (data + 8));
    files.push_back (saved (folder.getChildFile ("header only.wav"), header));
    files.push_back (halved (wav, folder.getChildFile ("half.wav")));
    const auto aiff = writeIr (folder.getChildFile ("whole.aiff"), Format::aiff, 48000.0, sound);
    files.push_back (halved (aiff, folder.getChildFile ("half.aiff")));

    // An SSND chunk whose length leaves out its own offset and block size, with a chunk after it.
    juce::MemoryBlock shortSound;
    aiff.loadFileAsData (shortSound);
    // The length is passed to the string so that zero bytes do not end it. The chunk's length
    // field starts four bytes after the id found.
    const auto sound8 = std::string (static_cast<const char*> (shortSound.getData()), shortSound.getSize()).find ("SSND");
    auto* ssnd = static_cast<std::uint8_t*> (shortSound.getData()) + sound8 + 4;
    const auto length = juce::ByteOrder::bigEndianInt (ssnd) - 8;
    for (int i = 0; i < 4; ++i)
        ssnd[i] = static_cast<std::uint8_t> (length >> (8 * (3 - i)));
    // The literal is split because the hex escape would otherwise take in the a and b that follow
    // it. The 16 bytes are the id, the length 8 and eight letters.
    shortSound.append ("APPL\0\0\0\x08" "abcdefgh", 16);
    files.push_back (saved (folder.getChildFile ("short sound.aiff"), shortSound));
    files.push_back (halved (writeIr (folder.getChildFile ("whole.flac"), Format::flac, 48000.0, sound), folder.getChildFile ("half.flac")));

    // Works on a copy, as the bytes of the whole WAV are needed again below. The offset found
    // earlier still fits, since nothing before the data chunk moves.
    juce::MemoryBlock endless (bytes);
    putLittle (endless, data + 4, 0xFFFFFFFFu, 4);
    endless.append ("LIST\x10\0\0\0INFOISFT\x04\0\0\0abc\0", 24);
    files.push_back (saved (folder.getChildFile ("endless.wav"), endless));

    // The 24-bit file's samples as 12 and 20 of every 24 bits: the block align stays 3 bytes.
    for (const auto bits : { 12u, 20u })
    {
        juce::MemoryBlock odd (bytes);
        // The bits per sample lie 14 bytes into the body of the format chunk, which follows its
        // 8-byte header.
        putLittle (odd, format + 8 + 14, bits, 2);
        files.push_back (saved (folder.getChildFile (juce::String (bits) + "-bit.wav"), odd));
    }
    return files;
}

// A position at or past the end leaves the IR silent, and a length of zero gives an empty list.
std::vector<float> clickAt (std::size_t length, std::size_t at, float peak)
{
    std::vector<float> ir (length, 0.0f);
    if (at < length)
        ir[at] = peak;
    return ir;
}
}
