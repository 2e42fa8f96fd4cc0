#pragma once

#include "kit/blend/BlendParams.h"
#include "persist/TakeReads.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The mixes of the take in view as the Mix page holds them, and the rules that decide where a
// save goes: an own mix is rewritten under its name, the author's locked mix from a pack is never
// written and its first real change becomes a mix of the user's own. No window, no library.
namespace vesk::library
{
class MixList
{
public:
    // A mix as the page holds it: a read Mix without its take.
    struct Entry
    {
        Id<MixTag> id;
        std::string name;
        bool fromPack = false;
        std::vector<ChannelStrip> strips;
        korvell::blend::MasterParams master;
    };

    struct NameEntry
    {
        Id<MixTag> id;
        std::string name;
        bool fromPack = false;
    };

    std::vector<Entry> mixes;
    // Index into mixes; -1 while nothing is selected.
    std::int32_t selected = -1;

    // The take's mixes as read, in their order, names and strips moved.
    static std::vector<Entry> entriesOf (std::vector<Mix> read);

    // Replaces the list and selects, first match winning: the preferred mix when asked for and
    // present; none in an empty list; the user's newest own mix when the list holds both the
    // author's and own mixes; the first mix named exactly fallbackName; the first mix.
    void replace (std::vector<Entry> entries, Id<MixTag> preferredMixId, bool usePreferred, std::string_view fallbackName);

    std::vector<NameEntry> nameEntries() const;
    // The selected entry, or nullptr.
    const Entry* selectedEntry() const;

    // Drops every entry with that id and selects what to show next by the fallback rule of
    // replace, with preferredName as the fallback name; returns it, nullptr when none is left.
    const Entry* remove (Id<MixTag> id, std::string_view preferredName);
    // Every entry with that id takes the name.
    void rename (Id<MixTag> id, const std::string& name);

    // After a save: the entry with savedId takes the saved settings (its name and fromPack stay),
    // else a new own entry is appended; either way it becomes the selected one.
    void storeSaved (Id<MixTag> savedId, const std::string& name, const std::vector<ChannelStrip>& strips,
                     const korvell::blend::MasterParams& master);

private:
    void selectFallback (std::string_view fallbackName);
};

// The verdict on a typed mix name.
enum class MixNameCheck
{
    ok,
    empty,
    tooLong,
    taken,
};

// The typed UTF-8 text trimmed of ASCII blanks (tab to carriage return, space): empty, longer
// than 200 characters or 800 bytes, or byte for byte the name of another entry than ownIndex
// (-1 when a mix is made), locked ones included.
MixNameCheck checkMixName (const std::vector<MixList::NameEntry>& entries, std::string_view typed, std::int32_t ownIndex);
// The typed text as the name rule trims it.
std::string trimmedMixName (std::string_view typed);

// Where a save goes: the mix name, and whether it makes the user's own copy of a locked mix.
struct MixSaveTarget
{
    std::string name;
    bool copy = false;

    bool operator== (const MixSaveTarget&) const = default;
};

// Whether the current settings differ from the applied ones in anything but solo and mute: the
// master, the number of strips, or any strip against the applied strip of its channel (the last one
// when several share it; a channel without an applied strip differs).
bool mixDiffers (const std::vector<ChannelStrip>& appliedStrips, const korvell::blend::MasterParams& appliedMaster,
                 const std::vector<ChannelStrip>& currentStrips, const korvell::blend::MasterParams& currentMaster);

// No target while the selected mix is the author's and no copy is allowed.
std::optional<MixSaveTarget> planMixSave (const MixList& list, bool copyAllowed, std::string_view fallbackName,
                                          bool packMode, std::string_view nameTemplate);

MixSaveTarget mixSaveTarget (const std::vector<MixList::NameEntry>& entries, std::int32_t index,
                             std::string_view fallbackName, bool packMode, std::string_view nameTemplate);

// The template's "{name}" filled with name, numbered " 2", " 3", ... after it until no entry has
// the name; a name too long for a mix (200 characters, 800 bytes) loses whole characters from its
// end before the template's own text, so the whole always fits.
std::string mineMixName (const std::vector<MixList::NameEntry>& entries, std::string_view name,
                         std::string_view nameTemplate);
}
