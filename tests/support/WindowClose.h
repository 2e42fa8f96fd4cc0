#pragma once

// The close a window manager sends when the user presses a window's close button: the
// WM_DELETE_WINDOW protocol message, from a connection of its own to the X server.
namespace windowclose
{
// Sends it to the native window (a peer's native handle); false without a display.
bool send (void* nativeWindow);
}
