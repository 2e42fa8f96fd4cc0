#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace korvell::appkit
{
// The one-line prompt wherever a name is typed: an asynchronous modal box with the title, one
// field holding `text` (all of it selected when the field takes the focus), "OK" on Return and
// "Cancel" on Escape. On OK the text trimmed of white space at both ends reaches onText, only
// when something is left; Cancel, Escape, an empty text or deleting the box call nothing.
// The modal state owns the box; the pointer returned lets an owner close it (delete it) when
// the question no longer matters. With passEmpty, OK hands on an empty text too (a name that may
// be cleared). Message thread.
juce::Component::SafePointer<juce::AlertWindow> textPrompt (const juce::String& title, const juce::String& text,
                                                            std::function<void (const juce::String&)> onText,
                                                            juce::Component* associated = nullptr,
                                                            bool passEmpty = false);

// The result codes of the prompt's buttons.
inline constexpr int kPromptOk = 1;
inline constexpr int kPromptCancel = 0;

// The name the prompt hands on for a field's text: trimmed; empty means nothing is handed on.
juce::String promptAnswer (const juce::String& fieldText);
}
