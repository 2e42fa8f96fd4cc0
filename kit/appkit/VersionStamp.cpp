/*
 * Shows the running version as a small clickable label, with a dot beside it while a newer release
 * is known. A timer polls the checker, and only a change of that state updates the tooltip, the
 * parent's layout and the drawing. The flag newer is shared by shownText, paint and showTooltip,
 * so it is set before any of them runs.
 */
#include "kit/appkit/VersionStamp.h"

#include "kit/appkit/TrackedText.h"
#include "kit/appkit/VersionText.h"

namespace korvell::appkit
{
namespace
{
constexpr float kFontHeight = 11.0f;
constexpr int kRefreshHz = 2;
constexpr int kBadgePx = 6;
constexpr int kBadgeLeftOfText = 9;
}

VersionStamp::VersionStamp (const UpdateChecker& checkerToShow, const juce::String& format)
    : checker (checkerToShow)
{
    shortText = shortTextOf (checker.config().version);
    fullText = shortText + juce::String::fromUTF8 (" \xC2\xB7 ") + format;
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    newer = newerReleaseKnown (checker);
    showTooltip();
    startTimerHz (kRefreshHz);
}

VersionStamp::~VersionStamp()
{
    stopTimer();
}

// Cuts at the first "-" and marks a version that isExactVersion refuses with "+". An empty version
// gives "v0.0.0" before that mark.
juce::String VersionStamp::shortTextOf (const juce::String& version)
{
    const auto v = version.trim();
    auto core = v.startsWithChar ('v') || v.startsWithChar ('V') ? v.substring (1) : v;
    core = core.upToFirstOccurrenceOf ("-", false, false);
    if (core.isEmpty())
        core = "0.0.0";
    return "v" + core + (detail::isExactVersion (v) ? "" : "+");
}

juce::Font VersionStamp::font() const
{
    return typeface != nullptr ? juce::Font (typeface).withHeight (kFontHeight) : juce::Font (kFontHeight);
}

juce::String VersionStamp::shownText() const
{
    const auto room = static_cast<float> (getWidth() - (newer ? kBadgeRoomPx : 0));
    return chrome::textWidth (*this, fullText) <= room ? fullText : shortText;
}

void VersionStamp::paint (juce::Graphics& g)
{
    const auto text = shownText();
    auto box = getLocalBounds();
    if (newer)
    {
        // Left edge of the right-aligned text. With a width of 100 and text 60 wide it is 40, so
        // the dot covers 31 to 37 and leaves a gap of 3.
        const auto off = juce::jlimit (0, getWidth(), getWidth() - juce::roundToInt (chrome::textWidth (*this, text)));
        g.setColour (badgeColour);
        g.fillEllipse (static_cast<float> (off - kBadgeLeftOfText), static_cast<float> (getHeight() / 2 - kBadgePx / 2),
                       static_cast<float> (kBadgePx), static_cast<float> (kBadgePx));
        box = box.withTrimmedLeft (off);
    }
    g.setColour (isMouseOver() ? hoverColour : normalColour);
    chrome::drawTextLine (g, text, font(), juce::Justification::right, box.toFloat(), tracking);
}

void VersionStamp::mouseEnter (const juce::MouseEvent&) { repaint(); }
void VersionStamp::mouseExit (const juce::MouseEvent&) { repaint(); }

void VersionStamp::mouseUp (const juce::MouseEvent& e)
{
    // Releasing the button outside the label does nothing, so a press can be called off by
    // dragging away.
    if (getLocalBounds().contains (e.getPosition()) && onClick)
        onClick();
}

void VersionStamp::refresh()
{
    const auto now = newerReleaseKnown (checker);
    if (now == newer)
        return;
    newer = now;
    showTooltip();
    // The parent lays out again, since the dot changes the room this label needs.
    if (auto* parent = getParentComponent())
        parent->resized();
    repaint();
}

void VersionStamp::timerCallback()
{
    refresh();
}

void VersionStamp::showTooltip()
{
    setTooltip (newer ? "A newer release is available. Click for version and updates" : "Version, build stamp and updates");
}

namespace chrome
{
float textWidth (const VersionStamp& stamp, const juce::String& text)
{
    return lineWidth (stamp.font(), text, stamp.tracking);
}
}
}
