#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The previous/next bar at the foot of a page: a button at each end and an optional amber caption
// before the next one. Texts, visibility and callbacks are set by the owner. Message thread.
class PrevNext final : public juce::Component
{
public:
    PrevNext();
    ~PrevNext() override;

    juce::TextButton prev, next;
    juce::Label caption;

    // "‹  previous" and "next  ›"; a button whose page name is empty is hidden.
    void setPages (const juce::String& previousPage, const juce::String& nextPage);

    // Shows the caption only when it is not empty; lays the bar out again when anything changed.
    void setCaption (const juce::String& text);

    void resized() override;
};
