#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Pointer events made by hand, so a test drives a widget's handlers directly and deterministically.
namespace mixtest
{
struct Press
{
    juce::Point<float> at;
    juce::Point<float> downAt { -1.0f, -1.0f }; // where the press began; `at` when negative
    juce::ModifierKeys mods {};
    int clicks = 1;
    bool dragged = false;
};

inline juce::MouseEvent event (juce::Component& target, const Press& p)
{
    const auto now = juce::Time::getCurrentTime();
    const auto down = p.downAt.x < 0.0f ? p.at : p.downAt;
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p.at, p.mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now,
                             down, now, p.clicks, p.dragged);
}

inline juce::MouseWheelDetails wheel (float deltaY, bool reversed = false)
{
    juce::MouseWheelDetails w {};
    w.deltaX = 0.0f;
    w.deltaY = deltaY;
    w.isReversed = reversed;
    w.isSmooth = false;
    w.isInertial = false;
    return w;
}

inline juce::ModifierKeys leftButton (int extra = 0)
{
    return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | extra);
}
}
