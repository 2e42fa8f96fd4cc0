#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vesk::ui
{
// At most one asynchronous message box on behalf of an owner. A new box closes the old one, and
// closing or destroying takes the box off the screen with its answer never delivered, so a box
// whose question no longer matters cannot answer into an owner that moved on or is gone.
// Message thread.
class OwnedAlert final
{
public:
    OwnedAlert() = default;
    ~OwnedAlert();

    // Takes over a fully built box and shows it modally, inside `parent` when one is given (else
    // on the desktop); onResult receives the result code of the button that dismissed it. The box
    // takes no press the display server made before the box was drawn, however long the thread
    // stays busy after this returns.
    void show (std::unique_ptr<juce::AlertWindow> window, std::function<void (int)> onResult,
               juce::Component* parent = nullptr);

    // Takes the box off the screen without an answer; safe when nothing is shown.
    void close();

    juce::AlertWindow* window() const noexcept { return alert.getComponent(); }

private:
    juce::Component::SafePointer<juce::AlertWindow> alert;
    std::shared_ptr<bool> alive;

    JUCE_DECLARE_NON_COPYABLE (OwnedAlert)
};

// A warning box titled `title` with `message` and one button per (text, result) pair in order.
std::unique_ptr<juce::AlertWindow> makeAlert (const juce::String& title, const juce::String& message,
                                              std::initializer_list<std::pair<juce::String, int>> buttons,
                                              juce::Component* associated = nullptr);
}
