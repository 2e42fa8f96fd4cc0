#pragma once

#include "kit/appkit/Migration.h"

namespace vesk::appdata
{
// Carries data and settings from the product's former data folders ("Tindrel", then
// "Lumenfold") in the given application-data folder into "Halcyra" there. Start-up calls it only
// while HALCYRA_DATA_DIR is unset, before anything opens the settings file or the library.
// Message thread.
korvell::appkit::migration::Outcome carryFormerName (const juce::File& applicationData);
}
