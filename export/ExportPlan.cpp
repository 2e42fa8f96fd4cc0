/*
 * Turns an export selection and the parts of a name into the list of files to write, touching no
 * disk. micNames gathers a name piece and its facts per channel; plan makes the pieces unique,
 * builds one stem per microphone and one for the mix, and crosses the stems with the chosen rates
 * and lengths. Each stem is author code, cab name and microphone piece, joined by dashes.
 */
#include "export/ExportPlan.h"

#include <cmath>
#include <string_view>

namespace vesk::exportplan
{
namespace
{
constexpr std::size_t kCodeLength = 8;
constexpr std::size_t kCabNameLength = 32;
constexpr std::string_view kMixName = "MIX";

struct Length
{
    const char* name;
    std::int32_t samples; // 0: given in seconds
    double seconds;
};
// The order must match the lengths array in plan, which is read by the same index; kRates and the
// rates array are tied in the same way.
constexpr Length kLengths[] = { { "1024", 1024, 0 }, { "2048", 2048, 0 }, { "4096", 4096, 0 },
                                { "200ms", 0, 0.2 }, { "500ms", 0, 0.5 } };

struct Rate
{
    const char* name;
    double hz;
};
constexpr Rate kRates[] = { { "44.1kHz", 44100 }, { "48kHz", 48000 }, { "96kHz", 96000 } };

bool isAsciiAlnum (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isNameByte (char c) noexcept
{
    return isAsciiAlnum (c) || c == '-';
}

// Drops unwanted bytes and goes on, so the limit counts kept bytes only.
template <typename Keep>
std::string kept (const std::string& text, Keep keep, std::size_t most)
{
    std::string out;
    for (const auto c : text)
        if (out.size() < most && keep (c))
            out.push_back (c);
    return out;
}
}

// Takes the first byte of each word, in upper case: "Ann-Marie de Vries" gives "AMDV". A word that
// starts with anything but an ASCII letter or digit adds nothing.
std::string initials (const std::string& author)
{
    const auto separator = [] (char c) { return c == ' ' || c == '\t' || c == '-' || c == '_'; };
    std::string code;
    for (std::size_t i = 0; i < author.size() && code.size() < kCodeLength; ++i)
    {
        const auto c = author[i];
        const bool startsWord = i == 0 || separator (author[i - 1]);
        if (! startsWord || separator (c) || ! isAsciiAlnum (c))
            continue;
        code.push_back (c >= 'a' && c <= 'z' ? static_cast<char> (c - 'a' + 'A') : c);
    }
    return code;
}

// A typed code wins even when it is empty, which is how a name goes without a code; only an absent
// one falls back to the initials. Its case is kept.
std::string codeOf (const NameParts& parts)
{
    return kept (parts.typedCode ? *parts.typedCode : initials (parts.author), isAsciiAlnum, kCodeLength);
}

std::string cabStem (const NameParts& parts)
{
    auto stem = kept (parts.fileCabName, isNameByte, kCabNameLength);
    return stem.empty() ? compactName (parts.cabName) : stem;
}

std::string filePrefix (const NameParts& parts)
{
    const auto code = codeOf (parts);
    return code.empty() ? cabStem (parts) : code + "-" + cabStem (parts);
}

// at throws when there are fewer pieces than microphones, so plan needs at least micCount of them.
std::string micFileStem (const NameParts& parts, std::size_t i)
{
    return filePrefix (parts) + "-" + parts.mics.pieces.at (i);
}

std::string mixFileStem (const NameParts& parts)
{
    return filePrefix (parts) + "-" + std::string (kMixName);
}

// "48kHz/2048/AM-MIX.wav" with "-Dark" becomes "48kHz/2048/AM-MIX-Dark.wav". The match is
// case-sensitive; other paths get the text at their end.
std::string insertBeforeWav (const std::string& path, const std::string& text)
{
    if (path.ends_with (".wav"))
        return path.substr (0, path.size() - 4) + text + ".wav";
    return path + text;
}

std::string withSuffix (const Deliverable& deliverable, const std::string& mixName)
{
    return insertBeforeWav (deliverable.path, "-" + slug (mixName));
}

std::vector<Deliverable> plan (const Selection& selection, const NameParts& parts, int micCount)
{
    // With a single microphone there is no mix file, whatever the selection says.
    const bool mixFile = micCount > 1 && selection.mix;
    std::vector<std::string> reserved;
    // Reserved so that no microphone piece ends up with the mix's name.
    if (mixFile)
        reserved.emplace_back (kMixName);

    auto unique = parts;
    // Done once on a copy, so the IRs and the raw file of a microphone share one stem.
    unique.mics.pieces = uniqueMicPieces (parts.mics.pieces, parts.mics.facts, reserved);

    struct Stem
    {
        std::string text;
        std::int32_t micIndex;
    };
    std::vector<Stem> stems;
    if (selection.perMic)
        for (int i = 0; i < micCount; ++i)
            stems.push_back ({ micFileStem (unique, static_cast<std::size_t> (i)), i });
    if (mixFile)
        stems.push_back ({ mixFileStem (unique), -1 });

    const bool rates[] = { selection.rate44k1, selection.rate48k, selection.rate96k };
    const bool lengths[] = { selection.length1024, selection.length2048, selection.length4096, selection.length200ms,
                             selection.length500ms };

    std::vector<Deliverable> out;
    // Rate outside, then stem, then length: writeDeliverable relies on this order to reuse a
    // resampled IR. Two microphones with a mix, two rates and two lengths give 2 * 3 * 2 = 12
    // entries.
    for (std::size_t r = 0; r < std::size (kRates); ++r)
    {
        if (! rates[r])
            continue;
        for (const auto& stem : stems)
            for (std::size_t l = 0; l < std::size (kLengths); ++l)
            {
                if (! lengths[l])
                    continue;
                const auto& length = kLengths[l];
                Deliverable entry;
                entry.path = std::string (kRates[r].name) + "/" + length.name + "/" + stem.text + ".wav";
                entry.micIndex = stem.micIndex;
                entry.kind = DeliverableKind::ir;
                entry.rateHz = kRates[r].hz;
                // Lengths in seconds depend on the rate: 200 ms is 8820 samples at 44.1 kHz and
                // 9600 at 48 kHz. Rounding keeps a product just below a whole number from losing a
                // sample.
                entry.lengthSamples = length.samples != 0 ? length.samples
                                                          : static_cast<std::int32_t> (std::round (kRates[r].hz * length.seconds));
                out.push_back (std::move (entry));
            }
    }

    // Raw files depend on neither the rates, the lengths nor perMic, and leave the rate and length
    // of their entry at the defaults.
    if (selection.raw)
        for (int i = 0; i < micCount; ++i)
        {
            Deliverable entry;
            entry.path = "raw/" + micFileStem (unique, static_cast<std::size_t> (i)) + "-raw.wav";
            entry.micIndex = i;
            entry.kind = DeliverableKind::raw;
            // The source names count from 1: index 0 of several is "raw_mic1.wav".
            entry.rawSource = micCount == 1 ? std::string ("raw.wav") : "raw_mic" + std::to_string (i + 1) + ".wav";
            out.push_back (std::move (entry));
        }
    return out;
}

MicNames micNames (const std::vector<library::Channel>& channels,
                   const std::function<std::string (const std::optional<library::Id<library::MicModelTag>>&)>& modelNameOf,
                   bool inchesWhenNoUnit, int takeNumber, double speakerSizeIn)
{
    MicNames names;
    for (std::size_t i = 0; i < channels.size(); ++i)
    {
        const auto& channel = channels[i];
        const auto model = modelNameOf ? modelNameOf (channel.placement.micModel) : std::string {};
        names.pieces.push_back (micPiece (channel, model, inchesWhenNoUnit, static_cast<int> (i), speakerSizeIn));
        // An absent aim or angle becomes -1. Pieces and facts grow together, so index i means the
        // same channel in both.
        names.facts.push_back ({ channel.placement.aimDeg.value_or (-1.0), channel.placement.angleDeg.value_or (-1.0),
                                 takeNumber });
    }
    return names;
}

std::string cleanCabName (const std::string& typed, const std::string& automatic)
{
    const auto text = trimBlanks (typed);
    // Typing the automatic name counts as typing nothing, so the result is empty and cabStem goes
    // on following the cab's name.
    if (text.empty() || text == compactName (automatic))
        return {};
    // Unfit bytes are removed, not refused: "My Cab #2" becomes "MyCab2".
    return kept (text, isNameByte, kCabNameLength);
}
}
