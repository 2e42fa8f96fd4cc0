/*
 * Collects the required fields a rig has not stated, testing presence only, so a tweeter stated as
 * false is not missing.
 */
#include "persist/RigField.h"

namespace vesk
{
std::vector<RigField> missingRigFields (const library::Rig& rig)
{
    std::vector<RigField> missing;
    const auto need = [&missing] (bool stated, RigField field)
    {
        if (! stated)
            missing.push_back (field);
    };

    // The order of these calls is the order of the result: lacking ampType and enclosure gives
    // enclosure first.
    need (rig.instrument.has_value(), RigField::instrument);
    need (rig.enclosure.has_value(), RigField::enclosure);
    need (rig.cabBack.has_value(), RigField::back);
    need (rig.speakerCount.has_value(), RigField::speakerCount);
    need (rig.speakerSizeIn.has_value(), RigField::speakerSize);
    need (rig.hasTweeter.has_value(), RigField::tweeter);
    need (rig.cabModel.has_value(), RigField::cabModel);
    need (rig.ampType.has_value(), RigField::ampType);
    return missing;
}
}
