#pragma once

#include <string>

// A virtual X display for one test process. On a display shared with other programs any of
// their windows can take the display's input focus at any moment, and with it the keyboard focus
// of the field a test has just clicked; on a display of its own only the test's windows can.
namespace owndisplay
{
// Starts a virtual X server (Xvfb) that ends with this process, names on it the atoms a window
// manager names, and points DISPLAY at it. A process started by one that already has its own
// display (a child of the test) shares it. False, with the reason, when the server did not start.
bool start (std::string& why);

// Ends the server started here, once the framework has closed its connection.
void stop();
}
