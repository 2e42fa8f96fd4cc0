/*
 * Builds, lays out and draws the card of a microphone place. The constructor styles the children,
 * and resized cuts the card into strips from the top down. It reads isGrille and the visibility of
 * closeButton, switchOnButton and placeNote, so a change to one of these moves nothing until
 * resized runs again. setGlyph keeps the parsed drawing, which paint puts into the glyphArea that
 * resized left free. Presses arrive through pressWatch, which passes them to onClick.
 */
#include "app/capture/PlaceCard.h"

#include "app/capture/NumberEditor.h"
#include "app/capture/SvgView.h"
#include "app/widgets/CaptureUi.h"
#include "kit/appkit/Brand.h"
#include "kit/appkit/MicGlyphs.h"
#include "report/PlacementScene.h"
#include "report/SvgPieces.h"
#include "report/SvgText.h"

#include <cstdio>

namespace
{
constexpr int kStrip = 5; // the colour strip along the card's left edge
}

PlaceCard::PlaceCard() : colour (korvell::appkit::brand::orange)
{
    title.setFont (juce::Font (15.0f, juce::Font::bold));
    title.setColour (juce::Label::textColourId, colour);
    styleQuietLabel (levelText, 13.0f, captureui::kDim);
    levelText.setJustificationType (juce::Justification::centredRight);
    styleQuietLabel (responseNote, 13.0f, captureui::kGreen);
    styleQuietLabel (placeNote, 13.0f, captureui::kDim, true);
    placeNote.setJustificationType (juce::Justification::centredRight);

    for (auto* box : { &inputBox, &modelBox })
    {
        box->setColour (juce::ComboBox::backgroundColourId, captureui::kChip);
        box->setColour (juce::ComboBox::outlineColourId, captureui::kChipEdge);
        box->setColour (juce::ComboBox::textColourId, captureui::kText);
    }
    // The two bytes are the UTF-8 form of the multiplication sign, U+00D7; CharPointer_UTF8 is
    // needed because a plain char literal is taken as ASCII.
    closeButton.setButtonText (juce::String (juce::CharPointer_UTF8 ("\xc3\x97")));
    closeButton.setColour (juce::TextButton::buttonColourId, captureui::kPanel);
    closeButton.setColour (juce::TextButton::textColourOffId, captureui::kDim);
    // JUCE's default look draws a text button's border in the combo box's outline colour, so the
    // panel colour makes the border vanish into the card.
    closeButton.setColour (juce::ComboBox::outlineColourId, captureui::kPanel);

    for (auto* child : std::initializer_list<juce::Component*> { &title, &inputBox, &closeButton, &modelBox, &meter, &levelText,
                                                                 &rows[0], &rows[1], &rows[2] })
        addAndMakeVisible (child);
    // These start hidden; the code that uses the card shows them when they apply.
    for (auto* child : std::initializer_list<juce::Component*> { &response, &responseNote, &placeNote, &switchOnButton })
        addChildComponent (child);
    // With true the listener also hears presses on nested children; otherwise only the card's bare
    // area would select the place.
    addMouseListener (&pressWatch, true);
}

PlaceCard::~PlaceCard()
{
    // pressWatch is a member and dies before the Component base that still lists it, so it is
    // taken off the list first.
    removeMouseListener (&pressWatch);
}

std::string micGlyphSvg (const korvell::appkit::micglyphs::Glyph* glyph, const std::string& colour)
{
    const auto ink = vesk::placement::parseColour (colour);
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 110 40\" aria-hidden=\"true\">";
    if (glyph != nullptr)
    {
        // The 36 x 96 drawing turned on its side, its middle at the box's middle.
        vesk::placement::GlyphPose pose;
        // At 19/18 the turned drawing is about 101.3 long and 38 high, which leaves some 4 units
        // at each end of the 110 x 40 box and 1 above and below.
        pose.x = 55;
        pose.y = 20;
        pose.scale = 19.0 / 18.0;
        pose.baseTurnDeg = -90;
        pose.anchorX = 18;
        pose.anchorY = 48;
        out += vesk::placement::placeGlyph (glyph->sideView.svg, ink, pose);
    }
    else
    {
        out += vesk::placement::groupStyle ("translate(104 20) scale(1.05 1.05)", ink, 1.05) + vesk::placement::defaultMicBody() + "</g>";
    }
    return out + "</svg>\n";
}

void PlaceCard::setGlyph (const std::string& svg, float opacity)
{
    if (svg != glyphSvg)
    {
        // glyphSvg is the key to the parsed glyph, so the two change together; writing one alone
        // would leave a stale drawing on the next call with the same text.
        glyphSvg = svg;
        glyph = SvgView::parseSvg (svg);
    }
    glyphOpacity = opacity;
    repaint();
}

void PlaceCard::PressWatch::mouseDown (const juce::MouseEvent&)
{
    if (card.onClick)
        card.onClick();
}

void PlaceCard::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    juce::Path outline;
    // The half-pixel inset lets the 1 px line cover exactly the outermost pixels; the 2 px line of
    // a selected card loses its outer half pixel at the component's edge.
    outline.addRoundedRectangle (0.5f, 0.5f, std::max (w - 1, 0.0f), std::max (h - 1, 0.0f), 14.0f);
    g.setColour (captureui::kPanel);
    g.fillPath (outline);
    {
        // The clip gives the strip the card's rounded corners, and the block ends it before the
        // outline is stroked, which would otherwise lose its outer half.
        juce::Graphics::ScopedSaveState keep (g);
        g.reduceClipRegion (outline);
        g.setColour (colour);
        g.fillRect (0.5f, 0.5f, static_cast<float> (kStrip), std::max (h - 1, 0.0f));
    }
    if (selected)
        g.setColour (colour);
    else
        g.setColour (captureui::kEdge);
    g.strokePath (outline, juce::PathStrokeType (selected ? 2.0f : 1.0f));

    if (glyph != nullptr)
        glyph->drawWithin (g, glyphArea.toFloat(), juce::RectanglePlacement::centred, glyphOpacity);
}

void PlaceCard::resized()
{
    // 37 is the 21 px left of the content (strip and 16 px gap) plus 16 px on the right: a 300 px
    // card has 263 px of content.
    const int f = std::max (getWidth() - 37, 0);
    juce::Rectangle<int> inner (kStrip + 16, 10, f, std::max (getHeight() - 20, 0));
    // Cuts the next strip off the top, or what is left when the card is too low. The full layout
    // needs 196 px of height with three value rows and 140 px with the distance row alone.
    const auto take = [&inner] (int n) { return inner.removeFromTop (std::min (n, inner.getHeight())); };

    auto first = take (22);
    if (closeButton.isVisible())
    {
        closeButton.setBounds (first.removeFromRight (std::min (22, first.getWidth())));
        first.removeFromRight (std::min (6, first.getWidth()));
    }
    if (switchOnButton.isVisible())
        switchOnButton.setBounds (first.removeFromRight (std::min (std::max (first.getWidth() / 2, 90), first.getWidth())));
    const int left = first.getWidth();
    // Half of what the buttons left, within 90 to 150 px but never more than there is: 235 px give
    // a box of 117 px and, after the gap, a title of 110 px.
    inputBox.setBounds (first.removeFromRight (std::min ({ std::max (left / 2, 90), left, 150 })));
    title.setBounds (first.withTrimmedRight (std::min (8, first.getWidth())));

    take (6);
    auto second = take (30);
    glyphArea = second.removeFromLeft (std::min (f, 88));
    second.removeFromLeft (std::min (12, second.getWidth()));
    modelBox.setBounds (second.getX(), second.getY() + 1, second.getWidth(), std::max (second.getHeight() - 2, 0));

    take (6);
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        // The distance row applies to every place. A hidden row takes no height, so what follows
        // moves up.
        const bool shown = i == 1 || isGrille;
        rows[i].setVisible (shown);
        if (! shown)
            continue;
        rows[i].setBounds (take (24));
        take (4);
    }

    take (2);
    auto last = take (26);
    if (placeNote.isVisible())
    {
        placeNote.setBounds (last.removeFromRight (std::min (132, last.getWidth())));
        last.removeFromRight (std::min (6, last.getWidth()));
    }
    const int rest = last.getWidth();
    levelText.setBounds (last.withTrimmedLeft (rest - std::min (rest, 64)));
    meter.setBounds (last.getX(), last.getY(), rest - 64 - 10 > 0 ? rest - 64 - 10 : 0, last.getHeight());

    // The response line and its note lie over the same strip as the meter and level text, and both
    // pairs get bounds whichever is shown. A span of 263 px gives a 96 px note, an 8 px gap and a
    // 159 px line; the line stops growing at 220 px.
    const int span = levelText.getRight() - meter.getX();
    const int note = std::min (96, std::max (span, 0));
    responseNote.setBounds (levelText.getRight() - note, last.getY(), note, last.getHeight());
    const int room = span - 96 < 9 ? 8 : span - 96;
    response.setBounds (meter.getX(), last.getY(), std::max (std::min (room, 228) - 8, 0), last.getHeight());
}
