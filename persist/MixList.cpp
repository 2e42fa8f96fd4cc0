/*
 * Holds a take's mixes in memory, keeps one of them selected, and works out the name a save is
 * written under. Read mixes pass through entriesOf into replace, which installs and selects them;
 * planMixSave turns the selection into a save target, and storeSaved brings the saved result back
 * into the list. The selection is an index into the vector, so replace, remove and storeSaved set
 * it again after changing the list. Names are UTF-8 and are measured both in characters and in
 * bytes.
 */
#include "persist/MixList.h"

#include <algorithm>

namespace vesk::library
{
namespace
{
// The library's limits of a mix name.
constexpr std::size_t kMaxNameChars = 200;
constexpr std::size_t kMaxNameBytes = 800;
constexpr std::string_view kWhitespace = " \t\n\v\f\r";

// A UTF-8 continuation byte has the top bits 10: 0xa9 masked with 0xc0 gives 0x80, while the
// letter 0x61 gives 0x40.
bool isContinuation (char c) noexcept { return (static_cast<unsigned char> (c) & 0xc0u) == 0x80u; }

// Counts the bytes that start a character, so the two bytes c3 a9 count as one. The text is not
// validated.
std::size_t charCount (std::string_view text)
{
    return static_cast<std::size_t> (std::count_if (text.begin(), text.end(), [] (char c) { return ! isContinuation (c); }));
}

std::string trimmed (std::string_view text)
{
    const auto first = text.find_first_not_of (kWhitespace);
    if (first == std::string_view::npos)
        return {};
    // A non-blank character exists here, so the backward search cannot fail. For " ab " first is 1
    // and the last index 2, which gives a length of 2.
    return std::string (text.substr (first, text.find_last_not_of (kWhitespace) - first + 1));
}

// Removes the continuation bytes first and then their lead byte, so a multi-byte character is
// never cut in half. Empty text stays empty.
void dropLastChar (std::string& text)
{
    while (! text.empty() && isContinuation (text.back()))
        text.pop_back();
    if (! text.empty())
        text.pop_back();
}

// Fills the first "{name}" only, and the suffix goes after the whole template: "{name} (mine)"
// with "Room" and " 2" gives "Room (mine) 2". The field is located before the name goes in, so a
// name that itself contains "{name}" is not expanded.
std::string filled (std::string_view nameTemplate, std::string_view name, std::string_view suffix)
{
    std::string out (nameTemplate);
    constexpr std::string_view kField = "{name}";
    if (const auto at = out.find (kField); at != std::string::npos)
        out.replace (at, kField.size(), name);
    out += suffix;
    return trimmed (out);
}

// 200 characters of four bytes are exactly 800 bytes, so for valid UTF-8 the character limit is
// the one that decides.
bool fits (const std::string& name) { return name.size() <= kMaxNameBytes && charCount (name) <= kMaxNameChars; }

// Compares exactly, without a tolerance.
bool differs (const korvell::blend::StripParams& a, const korvell::blend::StripParams& b)
{
    return a.gainDb != b.gainDb || a.phaseDeg != b.phaseDeg || a.shiftMs != b.shiftMs || a.hpf != b.hpf || a.lpf != b.lpf;
}
}

// Takes the vector by value, so the names and strips are moved out of this function's own copy.
std::vector<MixList::Entry> MixList::entriesOf (std::vector<Mix> read)
{
    std::vector<Entry> entries;
    entries.reserve (read.size());
    for (auto& mix : read)
        entries.push_back ({ mix.id, std::move (mix.name), mix.fromPack, std::move (mix.strips), mix.master });
    return entries;
}

void MixList::replace (std::vector<Entry> entries, Id<MixTag> preferredMixId, bool usePreferred, std::string_view fallbackName)
{
    mixes = std::move (entries);
    const auto indexOf = [this] (auto it) { return static_cast<std::int32_t> (it - mixes.begin()); };

    // An id that is not in the new list falls through to the fallback rule, just as when no
    // preference is asked for.
    if (usePreferred)
        if (const auto it = std::find_if (mixes.begin(), mixes.end(), [&] (const Entry& e) { return e.id == preferredMixId; });
            it != mixes.end())
        {
            selected = indexOf (it);
            return;
        }

    selectFallback (fallbackName);
}

void MixList::selectFallback (std::string_view fallbackName)
{
    const auto indexOf = [this] (auto it) { return static_cast<std::int32_t> (it - mixes.begin()); };
    if (mixes.empty())
    {
        selected = -1;
        return;
    }

    // The newest own mix wins only in a mixed list; a list of one kind goes on to the name search.
    const bool anyPack = std::any_of (mixes.begin(), mixes.end(), [] (const Entry& e) { return e.fromPack; });
    const bool anyOwn = std::any_of (mixes.begin(), mixes.end(), [] (const Entry& e) { return ! e.fromPack; });
    if (anyPack && anyOwn)
    {
        // Searching from the back treats the last own entry as the newest, so the list order
        // matters. base() points one past the found element: for pack, own, own, pack it is index
        // 3, and 3 - 1 selects 2.
        const auto last = std::find_if (mixes.rbegin(), mixes.rend(), [] (const Entry& e) { return ! e.fromPack; });
        selected = indexOf (last.base() - 1);
        return;
    }

    const auto named = std::find_if (mixes.begin(), mixes.end(), [&] (const Entry& e) { return e.name == fallbackName; });
    // Index 0 is valid because the empty list has returned above.
    selected = named != mixes.end() ? indexOf (named) : 0;
}

const MixList::Entry* MixList::remove (Id<MixTag> id, std::string_view preferredName)
{
    // Erasing shifts the later entries, so the old index may no longer fit. The selection is
    // chosen afresh even when the removed mix was not the selected one.
    std::erase_if (mixes, [&] (const Entry& e) { return e.id == id; });
    selectFallback (preferredName);
    return selectedEntry();
}

void MixList::rename (Id<MixTag> id, const std::string& name)
{
    for (auto& mix : mixes)
        if (mix.id == id)
            mix.name = name;
}

MixNameCheck checkMixName (const std::vector<MixList::NameEntry>& entries, std::string_view typed, std::int32_t ownIndex)
{
    const auto name = trimmed (typed);
    if (name.empty())
        return MixNameCheck::empty;
    if (! fits (name))
        return MixNameCheck::tooLong;
    // An ownIndex of -1 equals no position, so a new mix is compared with every entry.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (static_cast<std::int32_t> (i) != ownIndex && entries[i].name == name)
            return MixNameCheck::taken;
    return MixNameCheck::ok;
}

std::string trimmedMixName (std::string_view typed)
{
    return trimmed (typed);
}

std::vector<MixList::NameEntry> MixList::nameEntries() const
{
    std::vector<NameEntry> names;
    names.reserve (mixes.size());
    for (const auto& mix : mixes)
        names.push_back ({ mix.id, mix.name, mix.fromPack });
    return names;
}

// The bounds check covers both -1 and an index past the end. The pointer refers into mixes and
// must not be kept across a change of the list.
const MixList::Entry* MixList::selectedEntry() const
{
    return selected >= 0 && selected < static_cast<std::int32_t> (mixes.size()) ? &mixes[static_cast<std::size_t> (selected)] : nullptr;
}

void MixList::storeSaved (Id<MixTag> savedId, const std::string& name, const std::vector<ChannelStrip>& strips,
                          const korvell::blend::MasterParams& master)
{
    for (std::size_t i = 0; i < mixes.size(); ++i)
        if (mixes[i].id == savedId)
        {
            mixes[i].strips = strips;
            mixes[i].master = master;
            selected = static_cast<std::int32_t> (i);
            return;
        }
    // The index is taken after the append, so it names the new last entry.
    mixes.push_back ({ savedId, name, false, strips, master });
    selected = static_cast<std::int32_t> (mixes.size()) - 1;
}

bool mixDiffers (const std::vector<ChannelStrip>& appliedStrips, const korvell::blend::MasterParams& appliedMaster,
                 const std::vector<ChannelStrip>& currentStrips, const korvell::blend::MasterParams& currentMaster)
{
    if (appliedMaster != currentMaster || appliedStrips.size() != currentStrips.size())
        return true;
    // Strips are paired by channel, not by position.
    for (const auto& current : currentStrips)
    {
        const auto applied = std::find_if (appliedStrips.rbegin(), appliedStrips.rend(),
                                           [&] (const ChannelStrip& s) { return s.channel == current.channel; });
        if (applied == appliedStrips.rend() || differs (applied->params, current.params))
            return true;
    }
    return false;
}

std::optional<MixSaveTarget> planMixSave (const MixList& list, bool copyAllowed, std::string_view fallbackName,
                                          bool packMode, std::string_view nameTemplate)
{
    // With nothing selected there is no locked mix to protect, so the plan goes on and uses the
    // fallback name.
    if (const auto* entry = list.selectedEntry(); entry != nullptr && entry->fromPack && ! copyAllowed)
        return std::nullopt;
    return mixSaveTarget (list.nameEntries(), list.selected, fallbackName, packMode, nameTemplate);
}

MixSaveTarget mixSaveTarget (const std::vector<MixList::NameEntry>& entries, std::int32_t index,
                             std::string_view fallbackName, bool packMode, std::string_view nameTemplate)
{
    if (index >= 0 && index < static_cast<std::int32_t> (entries.size()))
    {
        const auto& entry = entries[static_cast<std::size_t> (index)];
        if (entry.fromPack)
            return { mineMixName (entries, entry.name, nameTemplate), true };
        // Keeping the own mix's name is what makes saveMix find and rewrite its row instead of
        // adding one.
        return { entry.name, false };
    }
    // No entry is selected here, so copy stays false even though the name goes through the
    // template.
    if (packMode)
        return { mineMixName (entries, fallbackName, nameTemplate), false };
    return { std::string (fallbackName), false };
}

std::string mineMixName (const std::vector<MixList::NameEntry>& entries, std::string_view name,
                         std::string_view nameTemplate)
{
    // Each round starts again from the full name, because a longer suffix leaves less room. With
    // "{name} (mine)" an unbroken 200-letter name keeps 193 letters, and 191 once " 2" is added.
    for (int n = 1;; ++n)
    {
        const std::string suffix = n == 1 ? std::string {} : " " + std::to_string (n);
        std::string base (name);
        auto candidate = filled (nameTemplate, base, suffix);
        while (! fits (candidate) && ! base.empty())
        {
            dropLastChar (base);
            // Trims the blank that a cut between two words would leave before the template's text.
            base = trimmed (base);
            candidate = filled (nameTemplate, base, suffix);
        }
        if (std::none_of (entries.begin(), entries.end(), [&] (const MixList::NameEntry& e) { return e.name == candidate; }))
            return candidate;
    }
}
}
