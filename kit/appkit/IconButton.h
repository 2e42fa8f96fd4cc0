#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvell::appkit
{
// A button drawn from one of the kit's path icons. Message thread.
class IconButton : public juce::Button
{
public:
    enum Icon
    {
        upload = 0,
        download = 1, // also every number from 10 on
        undo = 2,
        redo = 3,
        gear = 4,
        remove = 5,
        save = 6,
        saveAsNew = 7,
        expand = 8,
        collapse = 9,
    };

    explicit IconButton (int icon);

    juce::Colour ink { 0xffc0c0c8u };
    juce::Colour boxFill { 0xff1b1b1fu };
    bool boxed = false;

    // An icon in its 24 x 24 design square: the part drawn as 2 px lines and the part filled.
    struct Shape
    {
        juce::Path stroked, filled;
    };
    static Shape iconShape (int icon);

    void paintButton (juce::Graphics& g, bool highlighted, bool pressed) override;

private:
    int icon;
};
}
