/*
 * Draws a two-word wordmark beside a logo, with an optional painted glyph after it, all sized from
 * the component's height. The constructor measures both words once at a fixed reference size;
 * geometryAt() scales those measures into a layout. Both idealWidth() and paint() take their
 * numbers from that layout, so the width asked for and the drawing agree. The setters only store a
 * value and repaint, as no geometry is cached. A new layout also changes idealWidth(), so whoever
 * sizes the mark by it has to ask again.
 */
#include "kit/appkit/BrandMark.h"

#include "kit/appkit/Brand.h"
#include "kit/appkit/QuibMark.h"
#include "kit/appkit/Utf8Text.h"

#include <cmath>

namespace korvell::appkit::chrome
{
namespace
{
// The words' block: the gap between them is this fraction of the first word's size.
constexpr float kWordGap = 0.3f;
// Ink is taken to scale linearly with font size: a measure made at this size, divided by it and
// multiplied by the real size, gives the real ink.
constexpr float kMeasureSize = 100.0f;
// Until a blister holds it, the mark leaves room for a window's controls at its left.
constexpr float kFreeInset = 47.0f;
constexpr float kTop = 5.0f;
// The logo and glyph squares leave this much of the height for the mark's own margins.
constexpr int kVerticalMargins = 11;
constexpr float kFullGap = 18.0f, kCompactGap = 10.0f;
constexpr float kLargeInput = 1.0e30f;

// Turns straight apostrophes into U+2019, the same character the ascender probe in the constructor
// contains.
juce::String typographic (std::string_view text)
{
    return fromUtf8 (text).replace ("'", juce::String::charToString (0x2019));
}

// The text is laid out with its baseline at y = 0, so ink above the baseline has negative y.
// measure() and paint() both rely on that.
juce::Path wordPath (const juce::String& word, float size)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (wordmarkFont (size), word, 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath (path);
    return path;
}

// Gives the height above the baseline as a positive number and the depth below it, which is 0 when
// the ink ends above the baseline. An empty word measures 0 wide, which usable() later refuses.
void measure (const juce::String& word, float& width, float& top, float& bottom)
{
    const auto box = wordPath (word, kMeasureSize).getBounds();
    width = box.getWidth();
    top = -box.getY();
    bottom = std::max (0.0f, box.getBottom());
}

bool usable (float value, bool mayBeZero)
{
    // Zero is allowed only for depths, since a word without descenders has none. NaN and infinity
    // fail the first test.
    return std::isfinite (value) && value < kLargeInput && (mayBeZero ? value >= 0.0f : value > 0.0f);
}
}

void BlisterMark::setInset (float newInset, bool heldByNow)
{
    insetPx = newInset;
    heldByBlister = heldByNow;
    repaint();
}

juce::Font wordmarkFont (float height)
{
    if (auto typeface = brand::wordmarkTypeface())
        return juce::Font (typeface).withHeight (height);
    return juce::Font (height, juce::Font::bold);
}

BrandMark::BrandMark (const Card& card, Painter painterToUse)
    : firstWord (typographic (card.maker)),
      secondWord (typographic (card.displayName)),
      page (fromUtf8 (card.productPage)),
      painter (std::move (painterToUse))
{
    openPage = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };
    setMouseCursor (juce::MouseCursor::PointingHandCursor);

    measure (firstWord, firstWidth, firstTop, firstBottom);
    measure (secondWord, secondWidth, secondTop, secondBottom);
    // The font's reach is measured from real outlines of tall and deep letters, then stored per
    // pixel of size, so it covers most words whatever their own letters are.
    const auto tall = wordPath (juce::String::fromUTF8 ("Hbdfhklt\xE2\x80\x99"), kMeasureSize).getBounds();
    ascender = -tall.getY() / kMeasureSize;
    const auto deep = wordPath ("gjpqy", kMeasureSize).getBounds();
    descender = deep.getBottom() / kMeasureSize;
}

void BrandMark::setInks (juce::Colour first, juce::Colour second)
{
    firstInk = first;
    secondInk = second;
    repaint();
}

void BrandMark::setHoverInks (std::optional<juce::Colour> first, std::optional<juce::Colour> second)
{
    firstHoverInk = first;
    secondHoverInk = second;
    repaint();
}

void BrandMark::setTint (juce::Colour colour)
{
    tint = colour;
    repaint();
}

void BrandMark::setLayout (int newLayout)
{
    layout = newLayout;
    repaint();
}

// On an early return the logo square and textX are set but the sizes are still 0, so callers must
// check valid before using the words.
BrandMark::Geometry BrandMark::geometryAt (float height) const
{
    Geometry geometry;
    const auto left = held() ? inset() : kFreeInset;
    // Side of the logo and glyph squares and the height shared by the words: 34 px gives 23, and
    // 11 px or less gives 0, which leaves the geometry invalid.
    const auto f = std::max (0.0f, height - static_cast<float> (kVerticalMargins));
    geometry.logo = { left, kTop, f, f };
    geometry.textX = left + f + (layout == compact ? kCompactGap : kFullGap);
    geometry.glyph = geometry.logo;

    // Written as a negated whole so that NaN is refused too. The limit on maxRatio also keeps the
    // bounds of std::clamp below in order.
    if (! (ascender > 0.0f && descender >= 0.0f && maxRatio >= 0.8f))
        return geometry;

    // Sizes the first word for the tallest case, a second word at maxRatio using the font's full
    // reach. With an ascender of 0.75 and a descender of 0.25, f = 23 gives 23 / (0.75 + 0.3 +
    // 1.6) = 8.68 px.
    const auto s1 = f / (ascender + kWordGap + maxRatio * (ascender + descender));
    // The size ratio at which both words come out equally wide. A zero second width makes this
    // useless, but the check of secondWidth below then refuses the result.
    const auto u = firstWidth / secondWidth;
    // Widths of 300 and 200 give 1.5 and equal lines. Widths of 300 and 400 give 0.75, raised to
    // 0.8, so the second line ends up slightly wider instead of too small.
    const auto v = std::clamp (u, 0.8f, maxRatio);
    const auto s2 = s1 * v;
    // Ink height from the top of the first word to the bottom of the second. The gap counts from
    // the first baseline, so descenders of the first word hang into it and add nothing.
    const auto used = (firstTop / kMeasureSize + kWordGap) * s1 + (secondTop / kMeasureSize + secondBottom / kMeasureSize) * s2;

    const bool inputsUsable = usable (f, false) && usable (firstWidth, false) && usable (secondWidth, false)
                           && usable (firstTop, false) && usable (secondTop, false) && usable (firstBottom, true)
                           && usable (secondBottom, true) && usable (ascender, false) && usable (descender, true)
                           && usable (s1, false) && usable (s2, false);
    // The small tolerance lets words that fill the height exactly pass despite float rounding. Ink
    // taller than the probe letters can still exceed f, and then no words are laid out.
    if (! inputsUsable || used > 1.00001f * f)
        return geometry;

    geometry.firstSize = s1;
    geometry.secondSize = s2;
    // Half of the unused height goes above the first word, which centres the pair in the height of
    // the squares.
    geometry.firstBaseline = (firstTop / kMeasureSize) * s1 + (f - used) / 2.0f;
    geometry.secondBaseline = geometry.firstBaseline + kWordGap * s1 + (secondTop / kMeasureSize) * s2;
    geometry.firstInkWidth = firstWidth * s1 / kMeasureSize;
    geometry.secondInkWidth = secondWidth * s2 / kMeasureSize;
    // The glyph stands after the wider of the two words; in the compact layout it keeps the logo's
    // square and is not painted.
    if (layout == full)
        geometry.glyph = { geometry.textX + std::max (geometry.firstInkWidth, geometry.secondInkWidth) + kFullGap, kTop, f, f };
    geometry.valid = true;
    return geometry;
}

int BrandMark::idealWidth (int height) const
{
    const auto geometry = geometryAt (static_cast<float> (height));
    const auto f = std::max (0.0f, static_cast<float> (height - kVerticalMargins));
    // Full counts two squares and two gaps, compact one of each: at a height of 34 that is 82 or
    // 33 px before the words. The glyph's room is kept even without a painter.
    const auto squares = layout == compact ? f + kCompactGap : 2.0f * (f + kFullGap);
    const auto words = geometry.valid ? std::max (geometry.firstInkWidth, geometry.secondInkWidth) + 2.0f : 0.0f;
    return static_cast<int> (std::ceil (squares + words));
}

void BrandMark::paint (juce::Graphics& g)
{
    // An invalid geometry draws nothing at all, not even the logo.
    const auto geometry = geometryAt (static_cast<float> (getHeight()));
    if (! geometry.valid)
        return;

    if (const auto* logo = brand::quibMarkIn (tint))
        logo->drawWithin (g, geometry.logo, juce::RectanglePlacement::centred, 1.0f);
    if (layout == full && painter)
        painter (g, geometry.glyph, hovered);

    const auto drawWord = [&] (const juce::String& word, float size, float baseline, juce::Colour ink,
                               const std::optional<juce::Colour>& hoverInk)
    {
        auto path = wordPath (word, size);
        const auto box = path.getBounds();
        // Subtracting the ink's own left edge removes the side bearing, so both words start
        // exactly at textX although their sizes and first letters differ.
        path.applyTransform (juce::AffineTransform::translation (geometry.textX - box.getX(), geometry.textTop + baseline));
        // Without a hover ink of its own, a word lights up in a brighter shade of its resting ink.
        g.setColour (hovered ? hoverInk.value_or (ink.brighter (0.3f)) : ink);
        g.fillPath (path);
    };
    drawWord (firstWord, geometry.firstSize, geometry.firstBaseline, firstInk, firstHoverInk);
    drawWord (secondWord, geometry.secondSize, geometry.secondBaseline, secondInk, secondHoverInk);
}

void BrandMark::mouseEnter (const juce::MouseEvent&)
{
    if (! hovered)
    {
        hovered = true;
        repaint();
    }
}

void BrandMark::mouseExit (const juce::MouseEvent&)
{
    if (hovered)
    {
        hovered = false;
        repaint();
    }
}

void BrandMark::mouseUp (const juce::MouseEvent& e)
{
    // Releasing outside the mark cancels the click, and an empty openPage makes it do nothing.
    if (getLocalBounds().contains (e.getPosition()) && openPage)
        openPage (juce::URL (page));
}

void drawDialGlyph (juce::Graphics& g, bool hovered, float centreX, float centreY, float diameter)
{
    // The glyph is drawn on a 40 x 40 grid.
    constexpr float grid = 40.0f;
    // Restores the caller's transform and colour on return; without it the grid scaling would leak
    // into later drawing.
    const juce::Graphics::ScopedSaveState saved (g);
    // Scales first, then moves: a diameter of 20 centred at (50, 30) halves the grid and puts its
    // origin at (40, 20), so grid point (20, 20) lands on the centre.
    g.addTransform (juce::AffineTransform::scale (diameter / grid)
                        .translated (centreX - diameter / 2.0f, centreY - diameter / 2.0f));

    g.setColour (juce::Colour (0xff0b0b11u));
    g.fillEllipse (0.0f, 0.0f, 40.0f, 40.0f);
    g.setColour (hovered ? brand::violet.brighter (0.2f) : brand::violet);
    g.drawEllipse (1.5f, 1.5f, 37.0f, 37.0f, 2.0f);
    g.setColour (brand::lilac);
    g.drawEllipse (8.0f, 8.0f, 24.0f, 24.0f, 1.6f);

    juce::Path chevrons;
    // Each row is one chevron as three x, y pairs; the middle pair is the tip, 10 units from the
    // centre and pointing at it.
    const float points[4][6] = { { 16, 6, 20, 10, 24, 6 }, { 16, 34, 20, 30, 24, 34 },
                                 { 6, 16, 10, 20, 6, 24 }, { 34, 16, 30, 20, 34, 24 } };
    for (const auto& p : points)
    {
        chevrons.startNewSubPath (p[0], p[1]);
        chevrons.lineTo (p[2], p[3]);
        chevrons.lineTo (p[4], p[5]);
    }
    g.strokePath (chevrons, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setColour (brand::orange);
    g.fillEllipse (16.5f, 16.5f, 7.0f, 7.0f);
}
}
