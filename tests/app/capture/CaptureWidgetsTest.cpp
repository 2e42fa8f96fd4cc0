/*
 * Checks the small widgets of the capture screen one at a time: what they draw, where their
 * children lie, which clicks they take and how they react to a changed field. Simple rules such as
 * colours, fills and the response path are called directly, without showing anything. Layout tests
 * set a size and read the children's bounds, calling resized again after a field or a visibility
 * changes. The problems panel is tested both as a bare component and as a real dialog, whose
 * clicks arrive later through the message loop and therefore have to be waited for.
 */
#include "app/capture/BigButton.h"
#include "app/capture/LegendRow.h"
#include "app/capture/MiniResponse.h"
#include "app/capture/PlaceCard.h"
#include "app/capture/ProblemsPanel.h"
#include "app/capture/ReadyLine.h"
#include "app/capture/SlimMeter.h"
#include "app/capture/SvgView.h"
#include "app/capture/ValueRow.h"
#include "app/widgets/CaptureUi.h"
#include "app/widgets/PrevNext.h"
#include "kit/appkit/MicGlyphs.h"
#include "tests/support/Gui.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

namespace
{
// Renders the component and looks for a pixel with any alpha. It needs a component that is not
// opaque, since JUCE gives an opaque one an image without alpha, and one with a size, since an
// empty image would pass at once.
bool allTransparent (juce::Component& component)
{
    const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

// One red square that fills its whole view box, so any drawing at all leaves visible pixels.
const std::string kBox = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"#ff0000\"/></svg>";
}

TEST (CaptureWidgets, SvgViewParsesOnlyANewText)
{
    ASSERT_TRUE (displayPresent());
    SvgView view;
    view.setSize (40, 40);
    EXPECT_TRUE (allTransparent (view)) << "nothing before the first picture";

    view.setSvg (kBox, 10, 10);
    EXPECT_FALSE (allTransparent (view));
    // The new size is ignored together with the repeated text, so a view size changes only along
    // with a new picture.
    view.setSvg (kBox, 20, 30);
    EXPECT_EQ (view.viewWidth, 10.0f) << "the same text keeps the old view size";
    EXPECT_EQ (view.viewHeight, 10.0f);

    // The earlier box must be gone as well: a failed parse clears the drawing and does not keep
    // the last good one.
    view.setSvg ("not svg", 10, 10);
    EXPECT_TRUE (allTransparent (view)) << "a text that does not parse leaves no drawing";

    PlaceCard card;
    card.setSize (300, 198);
    const auto generic = micGlyphSvg (nullptr, "#FF8A3D");
    EXPECT_NE (SvgView::parseSvg (generic), nullptr);
    card.setGlyph (generic, 0.35f);
    EXPECT_NE (card.glyph, nullptr);
    // Kept only to compare addresses: the same pointer after the second call shows that the
    // drawing was not replaced, while the opacity was still updated.
    const auto* parsed = card.glyph.get();
    card.setGlyph (generic, 1.0f);
    EXPECT_EQ (card.glyph.get(), parsed) << "the same glyph is not parsed again";
    EXPECT_EQ (card.glyphOpacity, 1.0f);
}

TEST (CaptureWidgets, MeterColoursAndResponseLine)
{
    // Both ends of the range, -26 and -12, are green. Above it the bar is red, below it grey.
    const struct
    {
        float db;
        juce::Colour colour;
    } cases[] { { -26, captureui::kGreen }, { -12, captureui::kGreen }, { -20, captureui::kGreen }, { -11.9f, juce::Colour (0xffef5350u) },
                { 3, juce::Colour (0xffef5350u) }, { -26.1f, juce::Colour (0xff5a5a66u) } };
    for (const auto& c : cases)
        EXPECT_EQ (SlimMeter::barColour (c.db), c.colour) << c.db;

    // A single value makes no line, so the path stays empty.
    EXPECT_TRUE (MiniResponse::linePath ({ 0.0 }, 100, 40).isEmpty());
    // 10 is held to +3 and -50 to -36. With a height of 43, the lower edge is 2 + (43 - 4) = 41,
    // and a width of 102 leaves 1 px free on each side.
    const auto path = MiniResponse::linePath ({ 10.0, -50.0 }, 102, 43);
    const auto bounds = path.getBounds();
    // Out-of-range values sit on the edges: +3 dB at y 2, -36 dB at y 2 + (h - 4).
    EXPECT_FLOAT_EQ (bounds.getY(), 2.0f);
    EXPECT_FLOAT_EQ (bounds.getBottom(), 41.0f);
    EXPECT_FLOAT_EQ (bounds.getX(), 1.0f);
    EXPECT_FLOAT_EQ (bounds.getRight(), 101.0f);
}

TEST (CaptureWidgets, ReadyLineReactsOnlyToUntickedItems)
{
    ASSERT_TRUE (displayPresent());
    ReadyLine line;
    line.labels = { "Device (Setup)", "Rig described", "Mics configured", "Levels set" };
    line.ok = { true, false, true, false };
    // The preferred width is just enough for the full 14.5 font, which the check of the fitted
    // height relies on.
    line.setSize (line.preferredWidth(), 24);
    const auto rects = line.itemRects();
    EXPECT_FLOAT_EQ (line.fittedHeight (static_cast<float> (line.getWidth())), 14.5f);

    EXPECT_EQ (line.hitItem (rects[0].getCentre()), -1) << "a ticked item";
    EXPECT_EQ (line.hitItem (rects[1].getCentre()), 1);
    EXPECT_EQ (line.hitItem ({ rects[1].getX(), 0 }), 1) << "left and top edges are inside";
    // The right edge belongs to no item, so a click on it cannot count for this item and for what
    // follows.
    EXPECT_EQ (line.hitItem ({ rects[1].getRight(), 5 }), -1) << "the right edge is outside";
    EXPECT_EQ (line.hitItem (rects[3].getCentre()), 3);
    EXPECT_GT (rects[1].getX(), rects[0].getRight()) << "a separator between items";

    // A narrower line takes a smaller font; when even 11.5 does not fit, 11 and the items run on.
    EXPECT_LT (line.fittedHeight (line.getWidth() * 0.9f), 14.5f);
    EXPECT_FLOAT_EQ (line.fittedHeight (20), 11.0f);

    // The message takes the place of the items, so their old rectangles must stop reacting, and
    // the preferred width follows the message alone.
    line.message = "Capture unavailable";
    EXPECT_EQ (line.hitItem (rects[1].getCentre()), -1) << "a message takes no clicks";
    EXPECT_EQ (line.preferredWidth(),
               static_cast<int> (std::ceil (juce::Font (14.5f).getStringWidthFloat ("Capture unavailable"))) + 4);
}

TEST (CaptureWidgets, BigButtonFills)
{
    BigButton button;
    button.fill = juce::Colour (0xff808080u);
    EXPECT_EQ (button.fillFor (true, false, false), button.fill);
    EXPECT_EQ (button.fillFor (true, true, false), button.fill.brighter (0.12f));
    // The third flag outweighs the second, and below a false first flag outweighs both and gives a
    // fixed colour.
    EXPECT_EQ (button.fillFor (true, true, true), button.fill.brighter (0.05f));
    EXPECT_EQ (button.fillFor (false, true, true), juce::Colour (0xff3a2c24u));
}

TEST (CaptureWidgets, RowsAndCardsLayOutTheirChildren)
{
    ASSERT_TRUE (displayPresent());
    ValueRow row;
    row.setSize (300, 24);
    EXPECT_EQ (row.label.getBounds(), juce::Rectangle<int> (0, 0, 64, 24));
    EXPECT_EQ (row.unit.getBounds(), juce::Rectangle<int> (280, 0, 20, 24));
    EXPECT_EQ (row.editor.getBounds(), juce::Rectangle<int> (222, 1, 54, 22));
    // The slider gets what the others leave: 300 - 64 - 20 - 54, less gaps of 4 and 8, is 150. At
    // a row width of 150 the same sum comes to 0.
    EXPECT_EQ (row.slider.getBounds(), juce::Rectangle<int> (64, 0, 150, 24));
    row.setSize (150, 24);
    EXPECT_EQ (row.slider.getWidth(), 0) << "less than 9 px left for the slider";

    PlaceCard card;
    card.closeButton.setVisible (false);
    card.setSize (337, 198);
    // The margins are 21 on the left and 16 on the right: 337 - 16 = 321. The input box takes 150
    // of that and the title the rest less a gap of 8, which is 142.
    EXPECT_EQ (card.inputBox.getRight(), 21 + 300) << "without the cross the first line is the input's and the title's";
    EXPECT_EQ (card.inputBox.getWidth(), 150);
    EXPECT_EQ (card.title.getBounds(), juce::Rectangle<int> (21, 10, 142, 22));
    EXPECT_EQ (card.glyphArea, juce::Rectangle<int> (21, 38, 88, 30));
    card.closeButton.setVisible (true);
    // Showing the cross does not move its neighbours by itself. After this call it takes the right
    // end, and the input box ends 6 px before it.
    card.resized();
    EXPECT_EQ (card.closeButton.getBounds(), juce::Rectangle<int> (299, 10, 22, 22));
    EXPECT_EQ (card.inputBox.getRight(), 293);

    card.isGrille = false;
    card.resized();
    EXPECT_FALSE (card.radiusRow().isVisible());
    EXPECT_FALSE (card.angleRow().isVisible());
    EXPECT_TRUE (card.distanceRow().isVisible());
    // With the radius and angle rows hidden, the distance row moves up to 6 px below the glyph's
    // box, which ends at 68.
    EXPECT_EQ (card.distanceRow().getY(), 74);

    LegendRow legend;
    legend.setSize (400, 54);
    EXPECT_EQ (legend.scanSwitch.getBounds(), juce::Rectangle<int> (322, 2, 78, 22));
    legend.expanded = true;
    legend.stepLabel.setText ("step", juce::dontSendNotification);
    legend.resized();
    EXPECT_EQ (legend.stepLabel.getY(), 28);
    EXPECT_EQ (legend.stepLabel.getX(), 22);
    // The label is as wide as its text, so the editor's position depends on the caption and is
    // compared with the label, not with a number.
    EXPECT_EQ (legend.stepEditor.getX(), legend.stepLabel.getRight());
    EXPECT_EQ (legend.stepEditor.getWidth(), 46);
}

TEST (CaptureWidgets, PrevNextShowsItsCaptionBeforeNext)
{
    ASSERT_TRUE (displayPresent());
    PrevNext bar;
    bar.setSize (1000, 40);
    EXPECT_EQ (bar.prev.getBounds(), juce::Rectangle<int> (0, 0, 124, 40));
    EXPECT_EQ (bar.next.getBounds(), juce::Rectangle<int> (876, 0, 124, 40));
    EXPECT_FALSE (bar.caption.isVisible());

    bar.setCaption ("Fill in the fields in red to go on to Capture.");
    EXPECT_TRUE (bar.caption.isVisible());
    // The caption ends 16 px before the next button, which starts at 1000 - 124 = 876.
    EXPECT_EQ (bar.caption.getRight(), 876 - 16);
    bar.setCaption ({});
    EXPECT_FALSE (bar.caption.isVisible());
}

TEST (CaptureWidgets, TheProblemsPanelListsTheProblemsAndClosesOnOk)
{
    juce::StringArray problems { "Mic A: no model chosen", "Mic A: no input chosen", "Mic B: no input chosen" };
    {
        // Built without a window and destroyed at the end of the block, before the dialog below is
        // opened.
        ProblemsPanel panel (problems);
        EXPECT_EQ (panel.getWidth(), 480);
        // The height is the sum of the pieces for three problems: 14 + 22 + 8 + 64 + 10 + 30 + 14
        // = 162.
        EXPECT_EQ (panel.getHeight(), 162);
        EXPECT_EQ (panel.title.getText(), "Can't capture yet - fix these:");
        EXPECT_EQ (panel.list.getText(), "Mic A: no model chosen\nMic A: no input chosen\nMic B: no input chosen");
        EXPECT_TRUE (panel.list.isReadOnly());
        EXPECT_EQ (panel.okButton.getBounds(), juce::Rectangle<int> (382, 118, 84, 30));
        EXPECT_EQ (panel.copyButton.getBounds(), juce::Rectangle<int> (290, 118, 84, 30));
        EXPECT_EQ (panel.title.getBounds(), juce::Rectangle<int> (14, 14, 452, 22));
        EXPECT_EQ (panel.list.getBounds(), juce::Rectangle<int> (14, 44, 452, 64));
        // triggerClick only posts the click, so the clipboard has to be polled and cannot be read
        // at once.
        panel.copyButton.triggerClick();
        ASSERT_TRUE (testwait::until ([] { return juce::SystemClipboard::getTextFromClipboard().startsWith ("Mic A: no model chosen\n"); }));

        panel.setSize (20, 20);
        EXPECT_EQ (panel.list.getHeight(), 0) << "a panel too small clips every piece at zero";
    }

    ProblemsPanel::launch (problems);
    ProblemsPanel* shown = nullptr;
    // launch hands back no pointer, so the dialog is searched for among the desktop's windows by
    // the type of its content.
    ASSERT_TRUE (testwait::until ([&shown]
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* window = dynamic_cast<juce::DialogWindow*> (juce::Desktop::getInstance().getComponent (i)))
                shown = dynamic_cast<ProblemsPanel*> (window->getContentComponent());
        return shown != nullptr;
    }));
    auto* window = shown->findParentComponentOfClass<juce::DialogWindow>();
    EXPECT_EQ (window->getName(), "Halcyra");
    EXPECT_TRUE (window->isCurrentlyModal());
    // Becomes null when the window is deleted, so it proves that OK destroys the dialog and does
    // not just hide it. The plain window pointer must not be used after the click.
    juce::Component::SafePointer<juce::DialogWindow> gone (window);
    shown->okButton.triggerClick();
    ASSERT_TRUE (testwait::until ([&gone] { return gone == nullptr; }));
}

TEST (CaptureWidgets, CardGlyphLiesAcrossItsBox)
{
    namespace glyphs = korvell::appkit::micglyphs;
    // The colour is given without its hash sign and in capitals, and both are put right in the
    // output.
    const auto blank = micGlyphSvg (nullptr, "FF8A3D");
    EXPECT_TRUE (blank.starts_with ("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 110 40\" aria-hidden=\"true\">"));
    EXPECT_NE (blank.find ("<g transform=\"translate(104 20) scale(1.05 1.05)\" fill=\"#ff8a3d\" stroke=\"#ff8a3d\""), std::string::npos)
        << "the colour is normalised to lower case";
    // The dashed stroke marks the drawing used when no glyph is given. A real glyph must not have
    // it, as checked further down.
    EXPECT_NE (blank.find ("stroke-dasharray=\"4 3\""), std::string::npos);
    EXPECT_TRUE (blank.ends_with ("</g></svg>\n"));

    const auto* sm57 = glyphs::find ("SM 57");
    ASSERT_NE (sm57, nullptr);
    const auto real = micGlyphSvg (sm57, "#4FC3F7");
    // The transforms apply from right to left: the point (18, 48) goes to the origin, the drawing
    // is turned a quarter and scaled, and then set at (55, 20), the middle of the 110 x 40 box.
    EXPECT_NE (real.find ("translate(55 20) scale(1.056) rotate(-90) translate(-18 -48)"), std::string::npos) << real;
    EXPECT_NE (real.find ("#4fc3f7"), std::string::npos);
    EXPECT_EQ (real.find ("#000000"), std::string::npos) << "the drawing takes the place's colour";
    EXPECT_EQ (real.find ("stroke-dasharray=\"4 3\""), std::string::npos);
    EXPECT_TRUE (real.ends_with ("</svg>\n"));
    // Every fallback glyph must still parse after its colour is replaced, and the id names the one
    // that does not.
    for (const auto& entry : glyphs::fallbacks)
        EXPECT_NE (SvgView::parseSvg (micGlyphSvg (&entry, "#ff8a3d")), nullptr) << entry.id;
    EXPECT_NE (SvgView::parseSvg (real), nullptr);
}
