#pragma once

#include "export/ExportPlan.h"
#include "export/PackJob.h"
#include "export/PackProblem.h"
#include "kit/blend/BlendParams.h"
#include "persist/PackGather.h"
#include "persist/Records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the Make pack dialog plans from, and the plan itself: the IR files a pack will carry and
// the problems that keep it from being saved, in a fixed order. No window, no library: the plan
// reads its input only and runs after every keystroke. Message thread.
namespace vesk::packexport
{
// One mix of a take: one strip per channel of the take, in channel order.
struct SourceMix
{
    std::string name;
    std::vector<korvell::blend::StripParams> strips;
    bool ticked = true;
};

// A take as the plan and the validation read it.
struct PlanTake
{
    std::int32_t number = 0;
    bool ticked = true;
    bool unreadable = false; // its channels, rig or mixes could not be read
    std::optional<library::Rig> rig;
    std::vector<library::Channel> channels; // ordinal order
    std::vector<bool> channelTicks;         // a channel without a bit counts as ticked
    std::vector<SourceMix> mixes;           // mix id order
    exportplan::NameParts names;
};

struct SourceTake
{
    library::Take take;
    std::vector<library::Id<library::ChannelTag>> channelIds; // as part.channels
    std::vector<library::Id<library::MixTag>> mixIds;         // as part.mixes
    PlanTake part;
};

// One session's pack source: its description and its captured takes, in take-number order.
struct Source
{
    library::Id<library::SessionTag> sessionId;
    std::string sessionName;
    std::string author;
    std::string unit; // "cm" or "in"
    bool fromPack = false;
    std::optional<library::Rig> rig;
    std::optional<library::AuthorCard> card;
    std::vector<SourceTake> takes;
};

struct PlanInput
{
    std::string title;
    std::string author;
    std::string licence;
    exportplan::Selection selection; // only the lengths and rates are read
    std::vector<PlanTake> takes;
    std::optional<library::Rig> sessionRig;
    bool busy = false;
    bool fromPack = false;
};

struct Plan
{
    std::vector<Problem> problems; // empty: the pack can be saved
    std::vector<PlannedFile> files;
};

// Copies of the source's takes with the typed author in their names.
PlanInput planInput (const Source& source, const CardText& card, const exportplan::Selection& selection, bool busy);

// Deterministic; throws nothing but allocation failures.
Plan plan (const PlanInput& input);

void addProblem (std::vector<Problem>& problems, Problem::Kind kind);

// A one-microphone take's deliverables with a mix twin after each rate's microphone files.
std::vector<exportplan::Deliverable> withMixFiles (const std::vector<exportplan::Deliverable>& deliverables,
                                                   const exportplan::NameParts& names);

// One pick per ticked take of the source, in its order: its ticked channels and ticked mixes.
// An unticked take is left out whatever its microphones and mixes show.
std::vector<library::PickedTake> pickedTakes (const Source& source);
}
