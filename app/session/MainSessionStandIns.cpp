#include "app/shell/CaptureComponent.h"

// Stand-ins for members that other rooms bring: each does the least the Session page's callers
// need until its own room lands, and goes when it does.

void CaptureComponent::openPackChooser()
{
}
