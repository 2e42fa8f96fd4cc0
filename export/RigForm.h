#pragma once

#include "persist/Records.h"

#include <cstddef>
#include <string>
#include <vector>

// One speaker size the cabinet form offers.
using SpeakerSizeEntry = vesk::library::SpeakerSize;

// The cabinet form's choice lists as last read from the library, in the form's order.
struct RigLists
{
    std::vector<vesk::library::LookupEntry> instruments, enclosures, cabBacks, ampTypes, roomKinds;
    std::vector<SpeakerSizeEntry> speakerSizes;
    std::vector<vesk::library::CatalogEntry> cabModels, speakerModels, ampModels;
    std::vector<vesk::library::CabStock> cabStocks; // every cabinet model's, by id
};

// A rig as positions in the form's lists: -1 where nothing is chosen.
struct RigForm
{
    int instrument = -1, enclosure = -1, cabBack = -1, ampType = -1, roomKind = -1;
    int speakerSize = -1;
    int cabModel = -1, speakerModel = -1, ampModel = -1;
    int speakerCount = 0; // 0 none, else 1 to 9
    int tweeter = -1;     // -1 not stated, 0 none, 1 present

    bool operator== (const RigForm&) const = default;
};

// The entry at a form position; null for -1 or a position past the list.
template <typename List>
const typename List::value_type* entryAt (const List& list, int index)
{
    return index >= 0 && static_cast<std::size_t> (index) < list.size() ? &list[static_cast<std::size_t> (index)] : nullptr;
}
