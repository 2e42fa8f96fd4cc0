/*
 * Checks the SVG picture of a speaker and its microphones. pictureOf carries a take through the
 * whole path, from scene and labels to geometry and text, and most tests then count exact
 * fragments of that text to see what was drawn, how often and in which order. Other tests build
 * the scene themselves to change its state or read its points. The last two go beyond fragments:
 * one parses the picture of each catalogue microphone as XML, the other renders three pictures in
 * Chromium and looks at the pixels.
 */
#include "kit/appkit/MicGlyphs.h"
#include "report/PlacementPicture.h"
#include "report/SvgPieces.h"
#include "tests/report/BrowserRender.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

namespace vesk::placement
{
namespace
{
namespace glyphs = korvell::appkit::micglyphs;

// Fills all six places. Channel values are place, model, radius, angle, aim and distance; room and
// rear have no position on the grille. grille_d has an empty model on purpose, so each picture
// also covers a microphone without a known type.
PlacedTake fullTake (const std::string& grilleModel, const std::string& roomModel, const std::string& rearModel, std::string back = "closed")
{
    PlacedTake take;
    take.speakerInches = 12;
    take.backCode = std::move (back);
    take.channels = {
        { "grille_a", grilleModel, 0.0, 0.0, 0.0, 25 },
        { "grille_b", "Royer R-121", 90.0, 40.0, 30.0, 60 },
        { "grille_c", "Neumann U87 Ai", 120.0, 200.0, 20.0, 150 },
        { "grille_d", "", 60.0, 300.0, 45.0, 10 },
        { "room", roomModel, std::nullopt, std::nullopt, std::nullopt, 900 },
        { "rear", rearModel, std::nullopt, std::nullopt, std::nullopt, 80 },
    };
    return take;
}

// No previous geometry is passed in, so the result depends on the arguments alone and two calls
// can be compared as whole strings.
std::string pictureOf (const PlacedTake& take, Focus focus = {}, bool inches = false)
{
    const Scene scene (take, report::brandLook());
    const auto labels = labelsFor (take, report::detail::captions (inches ? "in" : "cm"));
    return svg (scene, labels, focus, geometryOf (scene, {}));
}

// A failed ASSERT leaves only this helper, not the test that called it, so a loop over many
// drawings goes on and reports each broken one; what tells them apart.
void expectParses (const std::string& text, const std::string& what)
{
    juce::XmlDocument document (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
    const auto root = document.getDocumentElement();
    ASSERT_NE (root, nullptr) << what << ": " << document.getLastParseError();
    EXPECT_TRUE (root->hasTagName ("svg")) << what;
}

std::size_t count (const std::string& text, const std::string& piece)
{
    std::size_t n = 0;
    for (auto at = text.find (piece); at != std::string::npos; at = text.find (piece, at + 1))
        ++n;
    return n;
}

TEST (PlacementPicture, AnEmptySceneHoldsItsDefsFrameAndBackPanel)
{
    const Scene scene;
    Labels labels;
    labels.frontTitle = "The speaker from the front";
    labels.sideTitle = "The speaker from the side";
    const auto picture = svg (scene, labels, {}, geometryOf (scene, {}));
    // rfind with position 0 can match only at the very start, which makes this a prefix check. The
    // accessible label joins the two view titles with a slash.
    EXPECT_EQ (picture.rfind ("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 758.1 300\" role=\"img\" aria-label=\"The speaker from the front / The speaker from the side\" font-family=\"sans-serif\"><defs><radialGradient id=\"psf-cone\"", 0), 0u);
    for (const char* id : { "id=\"psf-cone\"", "id=\"psf-cap\"", "id=\"pss-hatch\"", "id=\"pss-ar\"" })
        EXPECT_EQ (count (picture, id), 1u) << id;
    // This transform puts the front view's centre (170, 170) at y = 31 + 0.7 * 170 = 150, level
    // with the axis of the side view.
    EXPECT_NE (picture.find ("<g transform=\"translate(-3 31) scale(0.7)\">"), std::string::npos);
    EXPECT_EQ (count (picture, "fill=\"url(#pss-hatch)\" stroke=\"#3a3a45\" stroke-width=\"1.2\"/>") , 3u); // two baffle halves, one back
    // The last group is empty because the scene has no microphones.
    EXPECT_TRUE (picture.ends_with ("<g transform=\"translate(158 0)\"></g></svg>\n"));
    expectParses (picture, "empty");
}

TEST (PlacementPicture, FocusDrawsTheSelectedPlaceLastWithItsRingsAndLetter)
{
    const auto take = fullTake ("Shure SM57", "Neumann U87 Ai", "Shure SM57");
    const auto report = pictureOf (take);
    EXPECT_EQ (count (report, "stroke=\"#ffffff\" stroke-width=\"2\"/>"), 0u);
    EXPECT_EQ (count (report, "r=\"15\""), 0u);
    EXPECT_EQ (count (report, "r=\"8.5\""), 0u);

    // The first focus value is the selected place, the second another place to highlight. When
    // both name the same place only the selection is drawn, which is why the highlight's r=18 disc
    // must be missing here.
    const auto selected = pictureOf (take, { 2, 2 });
    EXPECT_EQ (count (selected, "stroke-opacity=\"0.85\""), 1u);
    EXPECT_EQ (count (selected, "r=\"15\" fill=\"#f06292\" fill-opacity=\"0.28\"/>"), 1u);
    EXPECT_EQ (count (selected, "r=\"15\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\"/>"), 1u);
    EXPECT_EQ (count (selected, "r=\"8.5\""), 1u);
    EXPECT_EQ (count (selected, "r=\"19\" fill=\"none\""), 1u);
    EXPECT_EQ (count (selected, "r=\"18\" fill="), 0u);

    const auto both = pictureOf (take, { 1, 3 });
    EXPECT_EQ (count (both, "r=\"8.5\""), 2u);
    // SVG paints in document order, so the selected place 1 has to come after the highlighted
    // place 3 to end up on top.
    EXPECT_LT (both.find ("r=\"8.5\" fill=\"#81c784\""), both.find ("r=\"8.5\" fill=\"#4fc3f7\""));
    EXPECT_EQ (count (both, "r=\"18\" fill=\"#81c784\" fill-opacity=\"0.35\"/>"), 1u);

    // A focus on an absent place or out of range is ignored.
    auto partial = take;
    // Removing the third channel leaves place 2 absent, and 9 lies beyond the six places; the
    // picture must equal one drawn without focus.
    partial.channels.erase (partial.channels.begin() + 2);
    EXPECT_EQ (pictureOf (partial, { 2, 9 }), pictureOf (partial));
}

TEST (PlacementPicture, AimsAxisLinesAndAttentionFollowTheirPlaces)
{
    PlacedTake take;
    take.backCode = "closed";
    // Both aims are zero, so whatever only a tilted microphone needs has to be missing from the
    // picture. The pair also mixes two model types, which the axis-line check below depends on.
    take.channels = { { "grille_a", "Shure SM57", 0.0, 0.0, 0.0, 25 }, { "grille_b", "Royer R-121", 100.0, 180.0, 0.0, 50 } };
    const auto look = report::brandLook();
    Scene scene (take, look);
    const auto labels = labelsFor (take, report::detail::captions ("cm"));
    const auto plain = svg (scene, labels, {}, geometryOf (scene, {}));
    // No aim: no reference line, arc or aim label; the handles and turn arrows stay.
    EXPECT_EQ (count (plain, "stroke-dasharray=\"3 3\""), 0u);
    EXPECT_EQ (count (plain, "A44 44"), 0u);
    EXPECT_EQ (count (plain, "\xc2\xb0</text>"), 0u);
    EXPECT_EQ (count (plain, "marker-end=\"url(#pss-ar)\"/>"), 2u + 2u); // two turn arrows, two distance lines
    EXPECT_EQ (count (plain, "r=\"6\" fill=\"#9778ff\""), 2u);
    // Only the side-address microphone gets the axis line.
    EXPECT_EQ (count (plain, "stroke=\"#9778ff\" stroke-width=\"1\" stroke-opacity=\"0.6\""), 1u);

    // Attention shows only while the scene is pulsing. The flag alone must leave the text
    // unchanged to the last byte; with a pulse of 0.5 the stroke takes that value as its opacity.
    scene.slots[0].attention = true;
    EXPECT_EQ (svg (scene, labels, {}, geometryOf (scene, {})), plain); // no pulse, no attention drawn
    scene.pulse = 0.5;
    const auto pulsing = svg (scene, labels, {}, geometryOf (scene, {}));
    EXPECT_EQ (count (pulsing, "r=\"16\" fill=\"#ff8a3d\" fill-opacity=\"0.3\"/>"), 1u);
    EXPECT_EQ (count (pulsing, "r=\"19\" fill=\"#ff8a3d\" fill-opacity=\"0.3\"/>"), 1u);
    EXPECT_EQ (count (pulsing, "stroke-opacity=\"0.5\" stroke-width=\"3\"/>"), 1u);
}

TEST (PlacementPicture, LettersThatWouldMeetMoveLeftOfTheEarlierOne)
{
    PlacedTake take;
    // Two microphones only 5 mm apart, so their letters would cover each other.
    take.channels = { { "grille_a", "Shure SM57", 0.0, 0.0, 0.0, 25 }, { "grille_b", "Shure SM57", 5.0, 0.0, 0.0, 30 } };
    const Scene scene (take, report::brandLook());
    const auto labels = labelsFor (take, report::detail::captions ("cm"));
    const auto picture = svg (scene, labels, { 0, 1 }, geometryOf (scene, {}));
    const auto a = detail::grilleFront (scene.slots[0], 12);
    const auto b = detail::grilleFront (scene.slots[1], 12);
    // Place 1 is drawn first (place 0 is selected, so last); place 0's letter moves 20 left of it.
    EXPECT_NE (picture.find (circle (b.x - 14, b.y - 17, 8.5, "fill=\"#4fc3f7\" stroke=\"#ffffff\" stroke-width=\"1.5\"")), std::string::npos);
    // The shift is measured from place 1's letter at b.x - 14, giving b.x - 34. Letter discs are
    // 17 wide, so a step of 20 leaves a gap of 3 between them.
    EXPECT_NE (picture.find (circle (b.x - 34, a.y - 17, 8.5, "fill=\"#ff8a3d\" stroke=\"#ffffff\" stroke-width=\"1.5\"")), std::string::npos);
}

TEST (PlacementPicture, AnOpenBackHasTwoPanelsAndACentredRearLabel)
{
    const auto closed = pictureOf (fullTake ("Shure SM57", "Shure SM57", "Shure SM57"));
    const auto open = pictureOf (fullTake ("Shure SM57", "Shure SM57", "Shure SM57", "open"));
    EXPECT_NE (closed.find ("<text x=\"594.1\" y=\"118\""), std::string::npos);
    // The label's x moves from 594.1 to 614.1 when the single back panel becomes two.
    EXPECT_NE (open.find ("<text x=\"614.1\" y=\"118\" font-size=\"12\" fill=\"#eef0f6\" text-anchor=\"middle\""), std::string::npos);
    EXPECT_EQ (count (open, "<rect x=\"582.1\""), 2u);
    EXPECT_EQ (count (closed, "<rect x=\"582.1\""), 1u);
}

TEST (PlacementPicture, EveryMicrophoneOfTheCatalogueGivesAPictureThatParses)
{
    for (const auto& g : glyphs::library)
    {
        for (std::string_view drawing : { g.sideView.svg, g.faceView.svg, g.iconView.svg })
            expectParses (std::string (drawing), std::string (g.id));
        const std::string name (g.name);
        // The back and the unit are chosen from the microphone's kind, so the loop covers open and
        // closed backs as well as inches and centimetres without running every combination.
        const auto picture = pictureOf (fullTake (name, name, name, g.kind == 2 ? "open" : "closed"), { 0, 4 }, g.kind == 1);
        EXPECT_TRUE (picture.ends_with ("</svg>\n")) << g.id;
        // Catalogue drawings are stroked in #000000; finding it here would mean that a drawing was
        // inserted without being recoloured.
        EXPECT_EQ (picture.find ("#000000"), std::string::npos) << g.id;
        expectParses (picture, name);
    }
    for (const auto& g : glyphs::fallbacks)
        expectParses (std::string (g.sideView.svg), std::string (g.id));
    expectParses (pictureOf (fullTake ("", "", "")), "no models");
}

TEST (PlacementPicture, ChromiumRendersThePicturesWithSomethingOnThem)
{
    testing::PrivateFolder folder;
    ASSERT_FALSE (folder.path.empty());
    // The middle entry differs from the others in its open back, its focus and its use of inches,
    // so those variants are rendered too.
    const std::pair<std::string, std::string> pictures[] = {
        { "dynamics", pictureOf (fullTake ("Shure SM57", "Sennheiser MD421", "Sennheiser e906")) },
        { "condensers", pictureOf (fullTake ("AKG C414", "Neumann U47 FET", "Neumann KM184", "open"), { 1, 3 }, true) },
        { "ribbons", pictureOf (fullTake ("Royer R-10", "Coles 4038", "AEA R84")) },
    };
    for (const auto& [name, picture] : pictures)
    {
        const auto image = testing::renderText (folder.path, name, ".svg", picture, 1100, 460);
        ASSERT_TRUE (image.isValid()) << name;
        EXPECT_EQ (image.getWidth(), 1100) << name;
        // Not blank: many colours, and the places' own colours among them.
        std::set<juce::uint32> colours;
        // The mask keeps the upper four bits of each component, so #ff8a3d becomes #f08030.
        // Slightly different shades fall together and smooth edges alone add fewer colours to the
        // count.
        for (int y = 0; y < image.getHeight(); y += 2)
            for (int x = 0; x < image.getWidth(); x += 2)
                colours.insert (image.getPixelAt (x, y).getARGB() & 0xfff0f0f0u);
        EXPECT_GT (colours.size(), 40u) << name;
        // This is the colour of place A, which has a microphone in each of the three pictures.
        EXPECT_GT (testing::pixelsNear (image, juce::Colour (0xffff8a3du)), 20) << name;
    }
}
}
}
