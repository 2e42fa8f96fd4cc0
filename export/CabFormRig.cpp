/*
 * Turns a stored rig into positions on the form's lists, and those positions into text. formOf
 * searches the lists for the rig's codes, ids and numbers; metaOfForm reads the labels and names
 * back at the positions found. metaOf runs both and then lets wordFor put the translated word over
 * the label of the five coded fields. A value without a place travels as -1 and ends as empty
 * text.
 */
#include "export/CabFormRig.h"

#include "model/Tr.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace
{
using vesk::library::LookupEntry;

using WordFunction = juce::String (*)();

// The table holds functions, not finished strings: it is built once, on the first call, while tr
// runs at each lookup and so gives the word that holds at that moment.
const std::map<std::string, WordFunction>& wordTable()
{
    static const std::map<std::string, WordFunction> table {
        { "guitar", [] { return vesk::tr ("guitar"); } },
        { "bass", [] { return vesk::tr ("bass"); } },
        { "cabinet", [] { return vesk::tr ("cabinet"); } },
        { "combo", [] { return vesk::tr ("combo"); } },
        { "closed", [] { return vesk::tr ("closed"); } },
        { "open", [] { return vesk::tr ("open"); } },
        { "tube", [] { return vesk::tr ("tube"); } },
        { "solid_state", [] { return vesk::tr ("solid state"); } },
        { "hybrid", [] { return vesk::tr ("hybrid"); } },
        { "untreated", [] { return vesk::tr ("untreated"); } },
        { "treated", [] { return vesk::tr ("treated"); } },
        { "iso_booth", [] { return vesk::tr ("iso booth"); } },
        { "bedroom", [] { return vesk::tr ("bedroom"); } },
        { "garage", [] { return vesk::tr ("garage"); } },
        { "live_room", [] { return vesk::tr ("live room"); } },
        { "studio", [] { return vesk::tr ("studio"); } },
    };
    return table;
}

// Gives -1 both for an absent code and for one the list lacks, so callers cannot tell the two
// apart. Of equal codes the first wins.
int codeIndex (const std::vector<LookupEntry>& list, const std::optional<std::string>& code)
{
    if (! code)
        return -1;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].code == *code)
            return static_cast<int> (i);
    return -1;
}

// The same rule as codeIndex, by id.
int catalogIndex (const std::vector<vesk::library::CatalogEntry>& list, const std::optional<std::int64_t>& id)
{
    if (! id)
        return -1;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].id == *id)
            return static_cast<int> (i);
    return -1;
}

// The null check turns a position without an entry, such as the -1 of codeIndex, into empty text.
std::string labelAt (const std::vector<LookupEntry>& list, int index)
{
    const auto* entry = entryAt (list, index);
    return entry != nullptr ? entry->label : std::string {};
}

std::string nameAt (const std::vector<vesk::library::CatalogEntry>& list, int index)
{
    const auto* entry = entryAt (list, index);
    return entry != nullptr ? entry->name : std::string {};
}
}

juce::String CabFormRig::lookupWords (const LookupEntry& entry)
{
    const auto& table = wordTable();
    const auto found = table.find (entry.code);
    // Labels are UTF-8 in a std::string, so they need fromUTF8; juce::String's plain char
    // constructor expects ASCII.
    return found != table.end() ? found->second() : juce::String::fromUTF8 (entry.label.c_str());
}

RigForm CabFormRig::formOf (const RigLists& lists, const vesk::library::Rig& rig)
{
    // Fields not assigned below keep the defaults of RigForm.
    RigForm form;
    form.instrument = codeIndex (lists.instruments, rig.instrument);
    form.enclosure = codeIndex (lists.enclosures, rig.enclosure);
    form.cabBack = codeIndex (lists.cabBacks, rig.cabBack);
    form.ampType = codeIndex (lists.ampTypes, rig.ampType);
    form.roomKind = codeIndex (lists.roomKinds, rig.roomKind);
    // Sizes are doubles, so they match within 1e-9 instead of by equality; 12 and 12.5 still stay
    // apart. The first match ends the search.
    if (rig.speakerSizeIn)
        for (std::size_t i = 0; i < lists.speakerSizes.size(); ++i)
            if (std::abs (lists.speakerSizes[i].inches - *rig.speakerSizeIn) < 1e-9)
            {
                form.speakerSize = static_cast<int> (i);
                break;
            }
    form.cabModel = catalogIndex (lists.cabModels, rig.cabModel);
    form.speakerModel = catalogIndex (lists.speakerModels, rig.speakerModel);
    form.ampModel = catalogIndex (lists.ampModels, rig.ampModel);
    // A count outside 1 to 9 is dropped rather than clamped: 12 leaves the default, and metaOfForm
    // then writes no count.
    if (rig.speakerCount && *rig.speakerCount >= 1 && *rig.speakerCount <= 9)
        form.speakerCount = *rig.speakerCount;
    // Three states: unknown keeps the default, 0 is a rig without a tweeter, 1 one with it.
    if (rig.hasTweeter)
        form.tweeter = *rig.hasTweeter ? 1 : 0;
    return form;
}

vesk::SessionMeta CabFormRig::metaOfForm (const RigLists& lists, const RigForm& form)
{
    vesk::SessionMeta meta;
    meta.instrument = labelAt (lists.instruments, form.instrument);
    meta.enclosure = labelAt (lists.enclosures, form.enclosure);
    meta.back = labelAt (lists.cabBacks, form.cabBack);
    meta.ampType = labelAt (lists.ampTypes, form.ampType);
    meta.room = labelAt (lists.roomKinds, form.roomKind);
    meta.cabModel = nameAt (lists.cabModels, form.cabModel);
    meta.speaker = nameAt (lists.speakerModels, form.speakerModel);
    meta.amp = nameAt (lists.ampModels, form.ampModel);
    if (form.speakerCount > 0)
        meta.speakerCount = std::to_string (form.speakerCount);
    if (const auto* size = entryAt (lists.speakerSizes, form.speakerSize))
    {
        char text[32];
        // Whole sizes print without a decimal, others with one: 12.0 gives "12" and 12.5 gives
        // "12.5".
        std::snprintf (text, sizeof text, size->inches > std::floor (size->inches) ? "%.1f" : "%.0f", size->inches);
        meta.speakerSize = text;
    }
    // Any value but 0 and 1 means unknown and leaves the text empty.
    if (form.tweeter == 0)
        meta.tweeter = vesk::tr ("no tweeter").toStdString();
    else if (form.tweeter == 1)
        meta.tweeter = vesk::tr ("tweeter").toStdString();
    return meta;
}

// Leaves the field as it was when the code is absent or not in the list, so the caller's earlier
// value stands.
void CabFormRig::wordFor (std::string& field, const std::optional<std::string>& code,
                          const std::vector<LookupEntry>& list)
{
    if (! code)
        return;
    for (const auto& entry : list)
        if (entry.code == *code)
        {
            field = lookupWords (entry).toStdString();
            return;
        }
}

vesk::SessionMeta CabFormRig::metaOf (const vesk::library::Rig& rig) const
{
    // The labels must come first: wordFor overwrites them, and run earlier its words would be lost
    // to metaOfForm's fresh result.
    auto meta = metaOfForm (lists, formOf (lists, rig));
    wordFor (meta.instrument, rig.instrument, lists.instruments);
    wordFor (meta.enclosure, rig.enclosure, lists.enclosures);
    wordFor (meta.back, rig.cabBack, lists.cabBacks);
    wordFor (meta.ampType, rig.ampType, lists.ampTypes);
    wordFor (meta.room, rig.roomKind, lists.roomKinds);
    return meta;
}
