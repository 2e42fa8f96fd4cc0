#pragma once

#include "kit/appkit/BrandMark.h"
#include "kit/appkit/ChromeTheme.h"
#include "kit/appkit/HeaderMetrics.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvell::appkit::chrome
{
// Appends the blister's lower outline to a path: down the left edge (or a 30 px smooth shoulder
// after 12 px when wide), along the flat bottom, and up a 30 px shoulder that ends 12 px before
// the right edge.
void blisterOutline (juce::Path& path, bool wide, float x0, float width, float top, float bottom);

// The brand's place in the header: the band's colour continued below it around the mark it
// holds. Only its children take clicks. Message thread.
class BrandBlister : public juce::Component, private juce::ComponentListener
{
public:
    BrandBlister (const HeaderMetrics& metrics, const ChromeTheme& theme);
    ~BrandBlister() override;

    void setMark (BlisterMark* mark);
    BlisterMark* mark() const noexcept { return held; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    HeaderMetrics metrics;
    ChromeTheme theme;
    BlisterMark* held = nullptr;

    void componentBeingDeleted (juce::Component& component) override;
};
}
