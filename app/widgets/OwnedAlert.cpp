#include "app/widgets/OwnedAlert.h"

namespace vesk::ui
{
OwnedAlert::~OwnedAlert()
{
    close();
}

void OwnedAlert::show (std::unique_ptr<juce::AlertWindow> window, std::function<void (int)> onResult,
                       juce::Component* parent)
{
    jassert (window != nullptr);
    close();

    alive = std::make_shared<bool> (true);
    alert = window.get();

    if (parent != nullptr)
    {
        parent->addAndMakeVisible (*window);
        window->setCentrePosition (parent->getLocalBounds().getCentre());
    }

    auto* box = window.release();
    // The framework refuses keyboard focus to a box that is not on screen yet (a window manager may
    // map it later); the box is modal either way.
    box->enterModalState (box->isShowing(),
                          juce::ModalCallbackFunction::create ([flag = alive, onResult = std::move (onResult)] (int result)
                          {
                              if (*flag && onResult)
                                  onResult (result);
                          }),
                          true);
}

void OwnedAlert::close()
{
    if (alive != nullptr)
    {
        *alive = false;
        alive.reset();
    }
    // The modal state owns the box; deleting it ends that state, and the callback finds its flag
    // cleared.
    if (auto* box = alert.getComponent())
        delete box;
    alert = nullptr;
}

std::unique_ptr<juce::AlertWindow> makeAlert (const juce::String& title, const juce::String& message,
                                              std::initializer_list<std::pair<juce::String, int>> buttons,
                                              juce::Component* associated)
{
    auto box = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::WarningIcon, associated);
    for (const auto& [text, result] : buttons)
        box->addButton (text, result);
    return box;
}
}
