/*
 * Strokes a hairline along the bottom of the band and around the outline of a followed component.
 * It listens to that component, so a move or resize repaints, and paint() works out the course
 * afresh each time. The pointer is not owned: it is cleared if the component is deleted first,
 * after which nothing is drawn and the destructor has no listener to remove.
 */
#include "kit/appkit/ChromeUnderline.h"

#include "kit/appkit/BrandBlister.h"

namespace korvell::appkit::chrome
{
ChromeUnderline::ChromeUnderline (juce::Component* followedComponent, const HeaderMetrics& metricsToUse,
                                  const ChromeTheme& themeToUse)
    : followed (followedComponent), metrics (metricsToUse), theme (themeToUse)
{
    setInterceptsMouseClicks (false, false);
    if (followed != nullptr)
        followed->addComponentListener (this);
}

ChromeUnderline::~ChromeUnderline()
{
    if (followed != nullptr)
        followed->removeComponentListener (this);
}

juce::Path ChromeUnderline::course() const
{
    juce::Path path;
    if (followed == nullptr)
        return path;
    const auto r = getLocalArea (followed, followed->getLocalBounds()).toFloat();
    const auto top = metrics.barHeight;
    // One pixel up, so that the stroke stays within the followed component's bottom edge.
    const auto bottom = r.getBottom() - 1.0f;
    if (metrics.wideBlister || r.getX() > 0.0f)
    {
        // Begins at the left edge, or further left when the blister itself starts outside it.
        path.startNewSubPath (std::min (r.getX(), 0.0f), top);
        if (r.getX() > 0.0f)
            path.lineTo (r.getX(), top);
    }
    else
    {
        // A narrow blister at or beyond the left edge has no band to its left, so the line begins
        // at its bottom.
        path.startNewSubPath (r.getX(), bottom);
    }
    blisterOutline (path, metrics.wideBlister, r.getX(), r.getWidth(), top, bottom);
    path.lineTo (static_cast<float> (getWidth()), top);
    return path;
}

void ChromeUnderline::paint (juce::Graphics& g)
{
    const auto path = course();
    if (path.isEmpty())
        return;
    g.setColour (theme.hairline);
    g.strokePath (path, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}

void ChromeUnderline::componentMovedOrResized (juce::Component&, bool, bool)
{
    repaint();
}

void ChromeUnderline::componentBeingDeleted (juce::Component& component)
{
    if (&component == followed)
        followed = nullptr;
}
}
