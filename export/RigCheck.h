#pragma once

#include "persist/RigField.h"
#include "persist/Records.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace vesk
{
// A take's rig as the export gate reads it.
struct TakeRig
{
    bool readFailed = false; // reading the channels or the rig failed
    bool notCapture = false; // an IR mix of imported files: no rig is examined
    std::optional<library::Rig> rig;
    std::vector<library::Channel> channels; // in ordinal order
};

// Why the cabinet form's rig cannot stand for a held-back take's rig.
enum class RigBlocker : int
{
    none = 0,
    unmodelledMics = 1,
    formIncomplete = 2,
    formContradicts = 3,
    rearNeedsOpenBack = 4,
};

// The gate's verdict on one take.
struct RigCheck
{
    bool readFailed = false;
    bool noRig = false;
    std::vector<int> unstated;       // RigField values the take's own rig leaves unstated
    std::vector<int> unmodelledMics; // 1-based ordinals of channels without a mic model
    std::vector<int> differing;      // RigField values the form contradicts or leaves unstated
    bool canConfirm = false;         // the form's rig can stand for this take's ("Shot with the current rig")
    int blocker = 0;                 // a RigBlocker
};

struct HeldBackSplit
{
    std::vector<std::size_t> passing;
    std::vector<std::size_t> heldBack;
};

RigCheck checkRig (const TakeRig& take, const std::optional<library::Rig>& formRig);

// A take leaves the application only when its check is not held back.
bool isHeldBack (const RigCheck& check);

HeldBackSplit splitHeldBack (const std::vector<RigCheck>& checks);

// The field's word; empty for a value outside 0 to 10.
juce::String rigFieldName (int field);
}
