#pragma once

// The close a window manager sends when the user presses a window's close button: the
// WM_DELETE_WINDOW protocol message, from a connection of its own to the X server.
namespace windowclose
{
// Sends it to the native window (a peer's native handle); false without a display.
bool send (void* nativeWindow);

// A message the framework ignores, to the same window. The framework reads its connection only
// when data arrives on it, so a message another call of its own already took into its queue
// waits there for the next one: this is the next one.
bool nudge (void* nativeWindow);
}
