/*
 * Decides whether a take's rig and mics are described well enough for export, and if not, whether
 * the cabinet form's rig could stand in. checkRig records what is lacking first, then stops at the
 * first blocker; isHeldBack reads only the lacks, so canConfirm alone releases nothing.
 */
#include "export/RigCheck.h"

#include "persist/RigQueries.h"

#include <array>

namespace vesk
{
namespace
{
std::vector<int> codesOf (const std::vector<RigField>& fields)
{
    std::vector<int> codes;
    for (const auto f : fields)
        codes.push_back (static_cast<int> (f));
    return codes;
}
}

RigCheck checkRig (const TakeRig& take, const std::optional<library::Rig>& formRig)
{
    RigCheck check;
    if (take.readFailed)
    {
        check.readFailed = true;
        return check;
    }

    // For a mix of imported files neither noRig nor unstated is set; only its mics can hold it
    // back.
    if (! take.notCapture)
    {
        if (take.rig)
            check.unstated = codesOf (missingRigFields (*take.rig));
        else
            check.noRig = true;
    }

    bool rear = false;
    for (const auto& channel : take.channels)
    {
        if (! channel.placement.micModel)
            check.unmodelledMics.push_back (channel.ordinal);
        rear = rear || channel.slot == "rear";
    }

    // The take's own rig needs no help from the form. Mics without a model still hold the take
    // back, though blocker stays at none.
    if (! check.noRig && check.unstated.empty())
        return check;

    // Comes first because the form's rig cannot supply a mic's model.
    if (! check.unmodelledMics.empty())
    {
        check.blocker = static_cast<int> (RigBlocker::unmodelledMics);
        return check;
    }
    if (! formRig || ! missingRigFields (*formRig).empty())
    {
        check.blocker = static_cast<int> (RigBlocker::formIncomplete);
        return check;
    }
    // A take without a rig has nothing the form could contradict.
    if (take.rig)
    {
        check.differing = codesOf (library::rigDifferences (*take.rig, *formRig));
        if (! check.differing.empty())
        {
            check.blocker = static_cast<int> (RigBlocker::formContradicts);
            return check;
        }
    }
    if (rear && formRig->cabBack != "open")
    {
        check.blocker = static_cast<int> (RigBlocker::rearNeedsOpenBack);
        return check;
    }
    check.canConfirm = true;
    return check;
}

bool isHeldBack (const RigCheck& check)
{
    return check.readFailed || check.noRig || ! check.unstated.empty() || ! check.unmodelledMics.empty();
}

HeldBackSplit splitHeldBack (const std::vector<RigCheck>& checks)
{
    HeldBackSplit split;
    for (std::size_t i = 0; i < checks.size(); ++i)
        (isHeldBack (checks[i]) ? split.heldBack : split.passing).push_back (i);
    return split;
}

juce::String rigFieldName (int field)
{
    // The position is the field's number, so the order must not change.
    static constexpr std::array<const char*, 11> words {
        "instrument", "enclosure", "back", "speaker count", "speaker size", "tweeter",
        "cab model", "speaker", "amp", "amp type", "room",
    };
    if (field < 0 || field >= static_cast<int> (words.size()))
        return {};
    return words[static_cast<std::size_t> (field)];
}
}
