#pragma once

#include "model/PackModel.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vesk::pack
{
// The one statement of what a model must be to be a pack: empty when every rule holds, else the
// message of the first rule broken. The IR bytes of all takes together may not exceed byteLimit.
// Throws only for exhausted memory; the model is not changed.
std::string checkContents (const PackModel& model, std::uint64_t byteLimit);
}

namespace vesk::pack::detail
{
// Codes, versions and device names: not empty, valid UTF-8 without NUL, at most 200 characters.
bool isValidUtf8 (std::string_view text);
}

namespace vesk
{
// Titles and names: as isValidUtf8, and no space as the first or last byte.
bool isShortText (std::string_view text);

// "{n} MiB" from 1 MiB on, else "{n} KiB", rounded down.
std::string sizeText (std::uint64_t bytes);
}
