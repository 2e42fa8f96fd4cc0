#include "app/shell/CaptureComponent.h"

// Stand-ins for members that other rooms bring: each does the least the Session page's callers
// need until its own room lands, and goes when it does.

void CaptureComponent::readSessionSetup()
{
    // The places keep their setup until the places room rebuilds them from the session.
}

std::array<bool, 4> CaptureComponent::fitPlacesToSpeaker()
{
    // No grille place moves until the places room clamps them to the cone.
    return {};
}

void CaptureComponent::saveScan (int)
{
}

void CaptureComponent::openPackChooser()
{
}
