/*
 * Judges a licence text and turns a found problem into the translated sentence the user reads.
 * problemText chooses a pattern by the problem's kind; patterns that name a take, mics, a mix or a
 * path go through fillProblem, while a rig problem is worded by heldBackLine. Title, author and
 * licence each have one kind for two faults, so the card text is needed to tell a blank field from
 * one that is too long.
 */
#include "export/PackProblem.h"

#include "export/ExportWords.h"
#include "kit/appkit/Fill.h"
#include "model/Tr.h"

namespace vesk::packexport
{
namespace
{
using Kind = Problem::Kind;
using korvell::appkit::i18n::fill;

// Counted in code points, not bytes: a two-byte letter uses up one of the 20000.
constexpr std::size_t kLicenceMaxChars = 20000;
constexpr int kShortTextMaxChars = 200;
}

bool licenceFits (const std::string& licence)
{
    // Catches the empty text as well as one of spaces only. A tab or a line break is not a space
    // here and lets the text through.
    if (licence.find_first_not_of (' ') == std::string::npos)
        return false;

    std::size_t chars = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*> (licence.data());
    const auto size = licence.size();
    // The count goes up in the loop header so that the ASCII branch's continue is counted too; i
    // moves in the body by the length of the character.
    for (std::size_t i = 0; i < size; ++chars)
    {
        const auto lead = bytes[i];
        if (lead == 0)
            return false;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t value = 0;
        // The lead ranges leave out stray continuation bytes (80 to BF), C0 and C1, which could
        // only encode values below 0x80, and F5 upwards, which would lie past 0x10FFFF.
        if (lead >= 0xC2 && lead <= 0xDF) { length = 2; value = lead & 0x1Fu; }
        else if (lead >= 0xE0 && lead <= 0xEF) { length = 3; value = lead & 0x0Fu; }
        else if (lead >= 0xF0 && lead <= 0xF4) { length = 4; value = lead & 0x07u; }
        else
            return false;
        // A sequence cut off by the end of the text fails here, before its missing bytes would be
        // read.
        if (i + length > size)
            return false;
        for (std::size_t k = 1; k < length; ++k)
        {
            const auto next = bytes[i + k];
            if (next < 0x80 || next > 0xBF)
                return false;
            // Each continuation byte adds six bits. E2 82 AC starts as 0x2, becomes 0x82 and ends
            // as 0x20AC.
            value = (value << 6) | (next & 0x3Fu);
        }
        // Refuses values written with more bytes than they need, surrogates, and values past
        // Unicode's end. Two-byte forms need no such test, since the lead C2 already starts at
        // 0x80.
        if ((length == 3 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF)))
            || (length == 4 && (value < 0x10000 || value > 0x10FFFF)))
            return false;
        i += length;
    }
    return chars <= kLicenceMaxChars;
}

juce::String fillProblem (const juce::String& pattern, const juce::String& takeLabel,
                          const std::vector<std::int32_t>& mics, const Problem& problem)
{
    juce::StringArray ordinals;
    for (const auto m : mics)
        ordinals.add (juce::String (m));
    // The ordinals come from the mics argument; problem.mics is not read here, so a caller may
    // pass another list.
    return fill (pattern, { { "take", takeLabel },
                            { "mics", ordinals.joinIntoString (", ") },
                            { "mix", juce::String::fromUTF8 (problem.mixName.c_str()) },
                            { "path", juce::String::fromUTF8 (problem.path.c_str()) } });
}

juce::String problemText (const Problem& problem, const juce::String& takeLabel, const CardText& card)
{
    // One ordinal, or none, takes the singular sentence.
    const bool several = problem.mics.size() > 1;
    const auto tooLong = [] (const char* pattern, int n) { return fill (tr (pattern), { { "n", juce::String (n) } }); };
    const auto filled = [&] (const char* pattern) { return fillProblem (tr (pattern), takeLabel, problem.mics, problem); };

    switch (problem.kind)
    {
        case Kind::title:
            return card.title.empty() ? tr ("Give the pack a title.")
                                      : tooLong ("The title is too long: at most {n} characters.", kShortTextMaxChars);
        case Kind::author:
            return card.author.empty() ? tr ("Name the pack's author.")
                                       : tooLong ("The author's name is too long: at most {n} characters.", kShortTextMaxChars);
        case Kind::licence:
            return card.licence.empty() ? tr ("Pick a licence, or write your own.")
                                        : tooLong ("The licence is too long: at most {n} characters.",
                                                   static_cast<int> (kLicenceMaxChars));
        case Kind::noTake: return tr ("Tick at least one captured take.");
        case Kind::noRate: return tr ("Tick at least one rate on the Export page.");
        case Kind::noLength: return tr ("Tick at least one length on the Export page.");
        case Kind::capturing: return tr ("Wait for the capture to finish.");
        case Kind::fromPack: return tr ("This session was opened from a pack: its IRs are not packed again.");
        case Kind::unreadable: return filled ("{take}: it could not be read.");
        case Kind::rig: return heldBackLine (takeLabel, problem.rigCheck);
        case Kind::noModel:
            return filled (several ? "{take}: mics {mics} name no model." : "{take}: mic {mics} names no model.");
        case Kind::noDistance:
            return filled (several ? "{take}: mics {mics} state no distance." : "{take}: mic {mics} states no distance.");
        case Kind::noMic: return filled ("{take}: tick at least one mic.");
        case Kind::noMix: return filled ("{take}: tick at least one mix.");
        case Kind::heardLeftOut:
            return filled (several ? "{take}: mics {mics} are left out but heard in the mix \"{mix}\": mute them there, or tick them."
                                   : "{take}: mic {mics} is left out but heard in the mix \"{mix}\": mute it there, or tick it.");
        case Kind::doubledPath: return filled ("Two files would be named {path}.");
    }
    // Reached only by a value that is no enumerator. Without a default label a compiler can still
    // warn when a new kind has no case.
    return {};
}
}
