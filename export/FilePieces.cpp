/*
 * Builds the microphone, cab and mix parts of file names from free text and recorded facts. Text
 * loses its forbidden characters and blanks first and is cut to a byte limit afterwards, so the
 * limit is spent only on bytes that stay. A microphone's piece is put together from model, place
 * and zone; pieces that share a name key are then told apart by tokens and finally by numbers. Mix
 * suffixes go through the same collision step, but only where cutting made different names equal.
 * Nothing is kept between calls.
 */
#include "export/FilePieces.h"

#include "export/NameKey.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

namespace vesk::exportplan
{
namespace
{
constexpr std::string_view kForbidden = "/\\:*?\"<>|";

bool isBlank (char c) noexcept
{
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
    // letters would count as blanks.
    return static_cast<unsigned char> (c) <= 0x20;
}

std::string withoutBlanks (std::string text)
{
    std::erase_if (text, isBlank);
    return text;
}

std::string numbered (int index)
{
    // The index counts from 0 and the name from 1: index 0 gives "mic1".
    return "mic" + std::to_string (index + 1);
}

// A mix name made fit for a file name, not yet cut; "mix" when nothing is left.
std::string wholeSlug (const std::string& name)
{
    auto out = withoutBlanks (safeFileText (name));
    return out.empty() ? "mix" : out;
}

using TokenOf = std::string (*) (const MicFacts&);
// The order is the order of the rounds in uniqueMicPieces: a later token is used only on pieces
// the earlier ones could not separate.
constexpr TokenOf kTokens[] = { &aimToken, &angleToken, &takeToken };
}

std::string trimBlanks (std::string_view text)
{
    while (! text.empty() && isBlank (text.front()))
        text.remove_prefix (1);
    while (! text.empty() && isBlank (text.back()))
        text.remove_suffix (1);
    return std::string (text);
}

std::string safeFileText (const std::string& text)
{
    auto out = trimBlanks (text);
    std::erase_if (out, [] (char c) { return kForbidden.find (c) != std::string_view::npos; });
    // Removing characters can lay bare new blanks at the ends: "/ Cap" becomes " Cap", which needs
    // this second trim.
    return trimBlanks (out);
}

std::string cutToBytes (const std::string& text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    // The text is longer than maxBytes here, so text[length] exists. Bytes of the form 10xxxxxx
    // continue a character, and the cut moves back to that character's first byte: "aé" is 3
    // bytes, and a limit of 2 gives "a".
    auto length = maxBytes;
    while (length > 0 && (static_cast<unsigned char> (text[length]) & 0xC0) == 0x80)
        --length;
    return text.substr (0, length);
}

std::string modelPiece (const std::string& modelName)
{
    // Trimming comes first, or a leading blank would be taken for the end of the first word. "Acme
    // Model 5" gives "Model5"; a single word has no gap and is kept whole.
    auto name = trimBlanks (modelName);
    if (const auto gap = name.find_first_of (" \t"); gap != std::string::npos)
        name.erase (0, gap + 1);
    return cutToBytes (withoutBlanks (safeFileText (name)), kPieceBytes);
}

std::string placeLetter (const MicPlacement& placement)
{
    const auto& slot = placement.slot;
    // The prefix has 7 characters, so a size of 8 leaves exactly one, at index 7: "grille_b" gives
    // "B".
    if (slot.size() == 8 && slot.starts_with ("grille_"))
    {
        auto letter = slot[7];
        if (letter >= 'a' && letter <= 'z')
            letter = static_cast<char> (letter - 'a' + 'A');
        return std::string (1, letter);
    }
    // The kind counts only when the slot is empty; an unknown slot gives nothing even if the kind
    // is "rear".
    const auto& place = slot.empty() ? placement.kind : slot;
    if (place == "room")
        return "Room";
    if (place == "rear")
        return "Rear";
    return {};
}

std::string zonePiece (const std::string& zone)
{
    auto text = trimBlanks (zone);
    // The match is case-sensitive and wants the blank: "Center Cap" gives "Cap", but "center cap"
    // gives "CenterCap".
    if (text.starts_with ("Center "))
        text.erase (0, 7);
    std::string out;
    bool wordStart = true;
    for (auto c : safeFileText (text))
    {
        if (isBlank (c))
        {
            wordStart = true;
            continue;
        }
        if (wordStart && c >= 'a' && c <= 'z')
            c = static_cast<char> (c - 'a' + 'A');
        wordStart = false;
        out.push_back (c);
    }
    return out;
}

std::string micPiece (const library::Channel& channel, const std::string& modelName, bool inchesWhenNoUnit, int index,
                      double speakerSizeIn)
{
    // A channel with a slot is named from its placement; one without falls back on the model name
    // or the source file name.
    if (channel.slot)
    {
        const auto placement = MicPlacement::fromChannel (channel, modelName, inchesWhenNoUnit, speakerSizeIn);
        auto piece = modelPiece (placement.model);
        if (piece.empty())
            piece = numbered (index);
        if (const auto letter = placeLetter (placement); ! letter.empty())
            piece += "-" + letter;
        if (placement.kind == "grille")
            if (const auto zone = zonePiece (placement.zone); ! zone.empty())
                piece += "-" + zone;
        return piece;
    }

    std::string piece;
    // A model name that is present rules out the file name even when nothing of it survives: "?"
    // gives the numbered name.
    if (! modelName.empty())
        piece = modelPiece (modelName);
    else if (channel.sourceFileName)
    {
        auto file = *channel.sourceFileName;
        // Only the last extension goes: "take.1.wav" leaves "take.1".
        if (const auto dot = file.rfind ('.'); dot != std::string::npos)
            file.resize (dot);
        piece = cutToBytes (withoutBlanks (safeFileText (file)), kPieceBytes);
    }
    return piece.empty() ? numbered (index) : piece;
}

std::string numberText (double value)
{
    // Clamping before the cast keeps the number in range of long. The value is held in tenths:
    // 12.34 gives 123 and so "12.3", while 45.04 gives 450 and so "45".
    const auto n = static_cast<long> (std::round (std::clamp (value, 0.0, 3600.0) * 10.0));
    auto text = std::to_string (n / 10);
    if (n % 10 != 0)
        text += "." + std::to_string (n % 10);
    return text;
}

std::string aimToken (const MicFacts& facts)
{
    if (facts.aimDeg < 0)
        return {};
    const auto text = numberText (facts.aimDeg);
    // The rounded text is compared, not the value, so 0.04 degrees counts as on axis and gets no
    // token.
    return text == "0" ? std::string {} : "off" + text;
}

std::string angleToken (const MicFacts& facts)
{
    // Unlike the aim, an angle of 0 is a stated position and gives "@0".
    return facts.angleDeg < 0 ? std::string {} : "@" + numberText (facts.angleDeg);
}

std::string takeToken (const MicFacts& facts)
{
    if (facts.takeNumber <= 0)
        return {};
    // Numbers below 10 are padded to two digits: 7 gives "t07", 12 gives "t12".
    return (facts.takeNumber < 10 ? "t0" : "t") + std::to_string (facts.takeNumber);
}

std::vector<std::string> uniqueMicPieces (const std::vector<std::string>& pieces, const std::vector<MicFacts>& facts,
                                          const std::vector<std::string>& reserved)
{
    // Reserved names go in front, so they come first in any collision group and a piece, not the
    // reserved name, has to change.
    std::vector<std::string> names (reserved);
    names.insert (names.end(), pieces.begin(), pieces.end());
    auto working = names;
    // Reserved names, and pieces beyond the end of facts, get default facts, whose tokens are all
    // empty.
    const auto factsOf = [&] (std::size_t k)
    {
        const auto piece = k - reserved.size();
        return k >= reserved.size() && piece < facts.size() ? facts[piece] : MicFacts {};
    };

    std::vector<std::string> keys;
    keys.reserve (names.size());
    for (const auto& name : names)
        keys.push_back (namekey::key (name));

    using Group = std::vector<std::size_t>;
    std::vector<Group> groups;
    {
        std::vector<bool> grouped (names.size(), false);
        for (std::size_t i = 0; i < names.size(); ++i)
        {
            if (grouped[i])
                continue;
            Group group { i };
            for (auto j = i + 1; j < names.size(); ++j)
                if (! grouped[j] && keys[j] == keys[i])
                    group.push_back (j), grouped[j] = true;
            if (group.size() > 1)
                groups.push_back (std::move (group));
        }
    }

    // Each round splits the groups by one token, and a member left alone is done. Three pieces
    // "Mic" with aims 0, 15 and 15 become "Mic", "Mic-off15" and "Mic-off15"; angles 90 and 180
    // then make the last two "Mic-off15-@90" and "Mic-off15-@180".
    for (const auto tokenOf : kTokens)
    {
        std::vector<Group> next;
        for (const auto& group : groups)
        {
            std::vector<std::string> tokens;
            for (const auto k : group)
                tokens.push_back (tokenOf (factsOf (k)));
            // A token that all members share would lengthen the names without separating them, so
            // the group goes on unchanged.
            if (std::all_of (tokens.begin(), tokens.end(), [&] (const auto& t) { return t == tokens.front(); }))
            {
                next.push_back (group);
                continue;
            }
            std::vector<std::pair<std::string, Group>> byToken;
            for (std::size_t m = 0; m < group.size(); ++m)
            {
                if (! tokens[m].empty())
                    working[group[m]] += "-" + tokens[m];
                auto same = std::find_if (byToken.begin(), byToken.end(), [&] (const auto& b) { return b.first == tokens[m]; });
                if (same == byToken.end())
                    byToken.push_back ({ tokens[m], { group[m] } });
                else
                    same->second.push_back (group[m]);
            }
            for (auto& [token, members] : byToken)
                if (members.size() > 1)
                    next.push_back (std::move (members));
        }
        groups = std::move (next);
    }

    // What no token could separate is numbered in input order: the first keeps its name, the next
    // ones get "-2", "-3" and so on.
    for (const auto& group : groups)
        for (std::size_t p = 1; p < group.size(); ++p)
            working[group[p]] += "-" + std::to_string (p + 1);

    // Names that did not change claim their keys before any built name is checked, so a built name
    // cannot push them aside.
    std::set<std::string> taken;
    for (std::size_t k = 0; k < names.size(); ++k)
        if (working[k] == names[k])
            taken.insert (keys[k]);
    for (std::size_t k = 0; k < names.size(); ++k)
    {
        if (working[k] == names[k])
            continue;
        auto candidate = working[k];
        // For the pieces "A", "A" and "A-2", the second has become "A-2", which the third already
        // holds, so it ends as "A-2-2".
        for (int counter = 2; taken.contains (namekey::key (candidate)); ++counter)
            candidate = working[k] + "-" + std::to_string (counter);
        working[k] = candidate;
        taken.insert (namekey::key (candidate));
    }

    // The reserved names are dropped again, which leaves one result per input piece.
    return { working.begin() + static_cast<std::ptrdiff_t> (reserved.size()), working.end() };
}

std::string compactName (const std::string& name)
{
    auto out = cutToBytes (withoutBlanks (safeFileText (name)), 32);
    return out.empty() ? "Cab" : out;
}

std::string slug (const std::string& name)
{
    return cutToBytes (wholeSlug (name), kPieceBytes);
}

std::vector<std::string> mixSlugs (const std::vector<std::string>& mixNames)
{
    // One entry per distinct whole slug, so only what the cut made equal is told apart.
    std::vector<std::string> wholeKeys, cut;
    // For each mix, the index of its entry in wholeKeys and cut, which grow together.
    std::vector<std::size_t> entryOf;
    for (const auto& name : mixNames)
    {
        const auto key = namekey::key (wholeSlug (name));
        auto at = std::find (wholeKeys.begin(), wholeKeys.end(), key);
        if (at == wholeKeys.end())
        {
            wholeKeys.push_back (key);
            cut.push_back (slug (name));
            at = wholeKeys.end() - 1;
        }
        entryOf.push_back (static_cast<std::size_t> (at - wholeKeys.begin()));
    }
    // No facts are passed, so the tokens are empty and only numbers tell the entries apart.
    const auto unique = uniqueMicPieces (cut, {}, {});
    // Each name keeps its own spelling with the tokens its entry was given.
    std::vector<std::string> out;
    out.reserve (entryOf.size());
    for (std::size_t i = 0; i < entryOf.size(); ++i)
        out.push_back (slug (mixNames[i]) + unique[entryOf[i]].substr (cut[entryOf[i]].size()));
    return out;
}
}
