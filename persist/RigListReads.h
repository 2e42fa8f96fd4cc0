#pragma once

#include "persist/Lookup.h"
#include "persist/Records.h"

#include <vector>

namespace vesk::library
{
class Library;

// The cabinet form's choice lists. Every function here runs inside Library::guard on the owner
// thread and throws on failure; no partial list is ever returned.

// One coded lookup's rows by sort, then id.
std::vector<LookupEntry> readCodeList (Library& library, Lookup lookup);

// The speaker sizes by sort, then id.
std::vector<SpeakerSize> readSpeakerSizes (Library& library);

// The stock setup of every cabinet model by id, also of a model that states nothing.
std::vector<CabStock> readCabStock (Library& library);
}
