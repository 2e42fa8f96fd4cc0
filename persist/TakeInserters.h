#pragma once

#include "persist/ChannelQueries.h"
#include "persist/Records.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The row inserters every take writer shares (saving a capture, importing IR files, importing a
// pack). Each runs inside its caller's write transaction, opens and commits none, and throws on
// any problem; the caller's transaction rolls back on the way out.
namespace vesk::library
{
class Library;

// source is a take_source code, "capture" or "file_import". The schema claims the number.
Id<TakeTag> insertTake (Library& library, Id<SessionTag> session, std::int32_t number,
                        const std::optional<std::string>& name, std::string_view source, std::int64_t capturedAt,
                        std::string_view appVersion, const std::optional<std::string>& interface,
                        std::optional<Id<RigTag>> rig);

void insertTakeSweep (Library& library, Id<TakeTag> take, const TakeSweep& sweep);

// A captured channel gives slot and input and no file name; an imported IR the file name only.
Id<ChannelTag> insertTakeChannel (Library& library, Id<TakeTag> take, std::int32_t ordinal,
                                  const std::optional<std::string>& slot, std::optional<std::int32_t> input,
                                  const std::optional<std::string>& sourceFileName, const ChannelPlacement& placement);

void insertChannelMeasurement (Library& library, Id<ChannelTag> channel, const Measurement& measurement);

// One mono recording ("raw") or IR ("ir") with its bytes: frames x 4 bytes of little-endian
// 32-bit floats ("f32le"), no header.
void insertChannelAudio (Library& library, Id<ChannelTag> channel, std::string_view role, std::int32_t sampleRate,
                         std::span<const float> samples);

// The catalogue entry a pack names, found without regard to case or added as a user entry; the
// pack's own spelling is kept for the session, and a second spelling of one entry is refused.
std::int64_t matchCatalogEntry (Library& library, Catalog catalog, Id<SessionTag> session, std::string_view name);
Id<MicModelTag> matchMicModel (Library& library, Id<SessionTag> session, std::string_view name);
}
