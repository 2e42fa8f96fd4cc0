/*
 * Draws four ticked or crossed items in a row, or a single message, and turns clicks on the
 * crossed ones into onClick calls. Painting and hit testing both go through itemRects(), which
 * measures the text at the fitted font, so the clickable areas match what is drawn. The mouse
 * handlers keep the hovered item in hover, which paint() reads to underline it. The public fields
 * are read afresh at each call, and nothing here repaints when they change.
 */
#include "app/capture/ReadyLine.h"

#include "app/widgets/CaptureUi.h"

#include <cmath>

namespace
{
constexpr float kLargest = 14.5f;
const juce::String kSeparator (juce::CharPointer_UTF8 (" \xc2\xb7 "));
}

ReadyLine::ReadyLine() = default;
ReadyLine::~ReadyLine() = default;

juce::String ReadyLine::itemText (int i) const
{
    // The mark is part of the measured text, so an item's width can change when its tick does.
    const auto index = static_cast<std::size_t> (i);
    return juce::String (juce::CharPointer_UTF8 (ok[index] ? "\xe2\x9c\x93 " : "\xe2\x9c\x97 "))
           + juce::String::fromUTF8 (labels[index].c_str());
}

float ReadyLine::itemsWidth (const juce::Font& font) const
{
    // Four items have three separators between them.
    float total = 3 * font.getStringWidthFloat (kSeparator);
    for (int i = 0; i < 4; ++i)
        total += font.getStringWidthFloat (itemText (i));
    return total;
}

int ReadyLine::preferredWidth() const
{
    const juce::Font font (kLargest);
    const float width = message.empty() ? itemsWidth (font) : font.getStringWidthFloat (juce::String::fromUTF8 (message.c_str()));
    return static_cast<int> (std::ceil (width)) + 4;
}

float ReadyLine::fittedHeight (float width) const
{
    // Half steps are exact in a float, so 11.5 itself is still tried; 11 is returned without
    // measuring.
    for (float height = kLargest; height >= 11.5f; height -= 0.5f)
        if (itemsWidth (juce::Font (height)) <= width)
            return height;
    return 11.0f;
}

std::array<juce::Rectangle<float>, 4> ReadyLine::itemRects() const
{
    const juce::Font font (fittedHeight (static_cast<float> (getWidth())));
    const float separator = font.getStringWidthFloat (kSeparator);
    std::array<juce::Rectangle<float>, 4> rects;
    // Items are laid from the left with a separator's gap between: widths 50 and 60 with a
    // separator of 10 start the first three at 0, 60 and 130. A point in a gap hits nothing.
    float x = 0;
    for (int i = 0; i < 4; ++i)
    {
        const float w = font.getStringWidthFloat (itemText (i));
        rects[static_cast<std::size_t> (i)] = { x, 0, w, static_cast<float> (getHeight()) };
        x += w + separator;
    }
    return rects;
}

int ReadyLine::hitItem (juce::Point<float> point) const
{
    if (! message.empty())
        return -1;
    const auto rects = itemRects();
    for (int i = 0; i < 4; ++i)
    {
        const auto& r = rects[static_cast<std::size_t> (i)];
        // The right and bottom edges are outside, so a point on a border never counts for two
        // items.
        if (! ok[static_cast<std::size_t> (i)] && point.x >= r.getX() && point.x < r.getRight() && point.y >= r.getY()
            && point.y < r.getBottom())
            return i;
    }
    return -1;
}

void ReadyLine::mouseMove (const juce::MouseEvent& e)
{
    const int hit = hitItem (e.position);
    // Moves within the same item stop here, without a new cursor or repaint.
    if (hit == hover)
        return;
    hover = hit;
    setMouseCursor (hit >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void ReadyLine::mouseExit (const juce::MouseEvent&)
{
    if (hover == -1)
        return;
    hover = -1;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void ReadyLine::mouseUp (const juce::MouseEvent& e)
{
    const int hit = hitItem (e.position);
    // A press that turned into a drag is no click, and onClick may be unset.
    if (hit >= 0 && ! e.mouseWasDraggedSinceMouseDown() && onClick)
        onClick (hit);
}

void ReadyLine::paint (juce::Graphics& g)
{
    if (! message.empty())
    {
        g.setColour (captureui::kDim);
        g.setFont (juce::Font (kLargest));
        // A message keeps the largest font and is squeezed to at most 0.8 of its width instead of
        // stepping down.
        g.drawFittedText (juce::String::fromUTF8 (message.c_str()), getLocalBounds(), juce::Justification::centredLeft, 1, 0.8f);
        return;
    }

    // Must be the font itemRects() measures with, or the text would not match its rectangles.
    const juce::Font font (fittedHeight (static_cast<float> (getWidth())));
    const float separator = font.getStringWidthFloat (kSeparator);
    const auto rects = itemRects();
    g.setFont (font);
    for (int i = 0; i < 4; ++i)
    {
        const auto index = static_cast<std::size_t> (i);
        const auto& r = rects[index];
        g.setColour (ok[index] ? captureui::kGreen : captureui::kAmber);
        g.drawText (itemText (i), r, juce::Justification::centredLeft, false);
        // ok is tested again because hover may still name an item ticked since the last mouse
        // move.
        if (! ok[index] && hover == i)
            g.fillRect (r.getX(), r.getBottom() - 4, r.getWidth(), 1.0f);
        if (i < 3)
        {
            g.setColour (captureui::kDim);
            g.drawText (kSeparator, juce::Rectangle<float> (r.getRight(), 0, separator, r.getHeight()), juce::Justification::centred,
                        false);
        }
    }
}
