#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Where the navigation chain and the Capture page's toolbar go in the header's band below its bar,
// right of the brand blister. Integer pixels in the main component's coordinates; no window.
namespace vesk::ui
{
struct HeaderStripInput
{
    juce::Rectangle<int> header;    // the header's bounds
    int productX = 0;               // the product header's x inside the header
    int blisterX = 0, blisterWidth = 0; // the brand blister inside the product header
    std::vector<double> stepWidths; // the chain's label widths
    bool capturePage = false;
    std::vector<int> toolWidths;    // the text widths of the toolbar's visible buttons
};

struct HeaderStrip
{
    juce::Rectangle<int> chain, toolbar; // the toolbar empty when it gets no room
};

HeaderStrip layoutHeaderStrip (const HeaderStripInput& in);
}
