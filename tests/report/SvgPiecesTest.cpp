/*
 * Pins down the SVG text the speaker drawings are built from, mostly as exact strings, so a
 * changed attribute order or rounding fails here even if the picture looks the same. The cases go
 * from the bottom up: escaping, single elements, label placement and glyph transforms, then the
 * panel, side and front views. Inside longer output, rfind (x, 0) == 0 asks that it starts with x,
 * while find asks that x occurs somewhere. The cases share no state.
 */
#include "kit/appkit/MicGlyphs.h"
#include "report/SpeakerViews.h"
#include "report/SvgPieces.h"
#include "report/SvgText.h"

#include <gtest/gtest.h>

namespace vesk::placement
{
namespace
{
TEST (SvgText, EscapeXmlEntitiesAndControlBytes)
{
    // Tab and newline stay while other control bytes go, so "cr\r\x01x" loses two bytes. The two
    // UTF-8 bytes of the degree sign are negative where char is signed, so a plain "below 0x20"
    // comparison would drop them.
    const struct { std::string in, out; } cases[] = {
        { "a & b < c > d", "a &amp; b &lt; c &gt; d" }, { "\"it's\"", "&quot;it&apos;s&quot;" }, { "tab\tline\n", "tab\tline\n" },
        { "cr\r\x01x", "crx" }, { "45\xc2\xb0", "45\xc2\xb0" }, { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (escapeXml (c.in), c.out) << c.in;
}

TEST (SvgPieces, TextWritesAnchorAndWeightOnlyWhenTheyMatter)
{
    // 2.25 is exact in binary, so this is a true tie and must round up to 2.3; printf's
    // round-half-to-even would give 2.2. The anchor "start" is SVG's default and weight 0 stands
    // for none, so neither is written.
    EXPECT_EQ (text ("A&B", "#0b0b11", "start", 1, 2.25, 12, 0), "<text x=\"1\" y=\"2.3\" font-size=\"12\" fill=\"#0b0b11\">A&amp;B</text>");
    EXPECT_EQ (text ("A", "#fff", "middle", 1, 2, 12.5, 700),
               "<text x=\"1\" y=\"2\" font-size=\"12.5\" fill=\"#fff\" text-anchor=\"middle\" font-weight=\"700\">A</text>");
}

TEST (SvgPieces, LabelBoxIsNothingForAnEmptyLabel)
{
    EXPECT_EQ (labelBox ({ 10, 20, 30, 13.2 }, ""), "");
    // The box is padded by 2 at each side and 1 above and below: x 10 - 2 = 8, width 30 + 4 = 34,
    // y 20 - 1 = 19, height 13.2 + 2 = 15.2.
    EXPECT_EQ (labelBox ({ 10, 20, 30, 13.2 }, "12 cm"),
               "<rect x=\"8\" y=\"19\" width=\"34\" height=\"15.2\" rx=\"3\" fill=\"#1f1f27\" fill-opacity=\"0.8\"/>");
}

TEST (SvgPieces, DimensionLineDrawsItsArrowsOnlyFromTwoUnits)
{
    // The spans are 1.9 and exactly 2, so the limit itself still gets arrows. The end ticks and
    // the text must survive on the short line.
    const auto shortLine = dimensionLine ("5 cm", "middle", 100, 101.9, 50, 101, 40);
    const auto longLine = dimensionLine ("5 cm", "middle", 100, 102, 50, 101, 40);
    EXPECT_EQ (shortLine.find ("marker-start"), std::string::npos);
    EXPECT_EQ (longLine.rfind ("<path d=\"M100 50H102\" stroke=\"#9a9aa8\" stroke-width=\"1\" marker-start=\"url(#pss-ar)\" marker-end=\"url(#pss-ar)\"/>", 0), 0u);
    EXPECT_NE (shortLine.find ("<path d=\"M100 46v8M101.9 46v8\" stroke=\"#9a9aa8\" stroke-width=\"1\"/>"), std::string::npos);
    EXPECT_NE (shortLine.find (">5 cm</text>"), std::string::npos);
}

TEST (SvgPieces, PlaceLabelsMovesLabelsApart)
{
    // Two identical boxes: the earlier one keeps its place and the later one moves by its height
    // plus a gap of 2, so 100 + 14.3 + 2 = 116.3. Direction 0 goes down here; -1 prefers up,
    // giving 100 - 16.3 = 83.7.
    const std::vector<LabelBox> same { { 10, 100, 40, 14.3, 0 }, { 10, 100, 40, 14.3, 0 } };
    auto placed = placeLabels (same, {}, 2, 298);
    EXPECT_EQ (placed[0].y, 100);
    EXPECT_NEAR (placed[1].y, 116.3, 1e-9);

    auto upward = same;
    upward[1].direction = -1;
    EXPECT_NEAR (placeLabels (upward, {}, 2, 298)[1].y, 83.7, 1e-9);

    // Near the top the preferred way up is out of bounds, so it goes down instead.
    const std::vector<LabelBox> nearTop { { 10, 5, 40, 14.3, -1 }, { 10, 5, 40, 14.3, -1 } };
    // Going up would give 5 - 16.3 = -11.3, so the result is 5 + 16.3 = 21.3.
    EXPECT_NEAR (placeLabels (nearTop, {}, 2, 298)[1].y, 21.3, 1e-9);

    // Boxed in every way: keeps its place.
    const std::vector<Box> wall { { 0, 0, 100, 400 } };
    EXPECT_EQ (placeLabels ({ { 10, 100, 40, 14.3, 0 } }, wall, 2, 298)[0].y, 100);

    // Touching is not overlapping.
    EXPECT_EQ (placeLabels ({ { 10, 100, 40, 14.3, 0 } }, { { 50, 100, 10, 10 } }, 2, 298)[0].y, 100);
}

TEST (SvgPieces, GroupStyleKeepsTheDrawnLineWidth)
{
    // The group's transform scales its strokes too, so the width is 1.3 divided by the scale: 1.3
    // / 0.9 = 1.44, written 1.4, and 1.3 / 1.05 = 1.24, written 1.2.
    const struct { double scale; const char* width; } cases[] = { { 0.9, "1.4" }, { 1.05, "1.2" }, { 1, "1.3" } };
    for (const auto& c : cases)
        EXPECT_NE (groupStyle ("t", "#ff8a3d", c.scale).find (std::string ("stroke-width=\"") + c.width + "\""), std::string::npos) << c.scale;
    EXPECT_EQ (groupStyle ("translate(1 2)", "#ff8a3d", 1),
               "<g transform=\"translate(1 2)\" fill=\"#ff8a3d\" stroke=\"#ff8a3d\" stroke-width=\"1.3\" stroke-linejoin=\"round\" stroke-linecap=\"round\">");
}

TEST (SvgPieces, PoseTransforms)
{
    // SVG applies the rightmost transform first: the pivot (18, 48) goes to the origin, then the
    // glyph is turned, scaled and moved into place. Scale keeps three decimals, 19 / 18 becoming
    // 1.056, and rotations of 0 are left out.
    GlyphPose card { 55, 20, 0, 19.0 / 18.0, -90, 18, 48, false };
    EXPECT_EQ (poseTransform (card), "translate(55 20) scale(1.056) rotate(-90) translate(-18 -48)");
    GlyphPose plain { 1, 2, 0, 2, 0, 3, 4, false };
    EXPECT_EQ (poseTransform (plain), "translate(1 2) scale(2) translate(-3 -4)");
    // The mirror comes before both rotations in effect, so it flips the glyph about its own pivot;
    // moving it in the string would change the drawn angle.
    GlyphPose full { 1, 2, -12.5, 0.5, 180, 3, 4, true };
    EXPECT_EQ (poseTransform (full), "translate(1 2) rotate(-12.5) scale(0.5) rotate(180) scale(-1 1) translate(-3 -4)");
    EXPECT_EQ (defaultMicPath ("#fff", -1, 5, 6, 0).rfind ("<g transform=\"translate(5 6) scale(-0.9 0.9)\"", 0), 0u);
    EXPECT_NE (defaultMicPath ("#fff", 1, 5, 6, 10).find ("translate(5 6) rotate(10) scale(0.9 0.9)"), std::string::npos);
}

TEST (SvgPieces, GlyphBodyKeepsPresentationRecoloursAndDropsMarkers)
{
    const std::string drawing =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 36 96\" width=\"36\" height=\"96\" fill=\"none\" stroke=\"#000000\" "
        "stroke-width=\"1.4\" stroke-linecap=\"round\" stroke-linejoin=\"round\" data-mic=\"x\" data-aim=\"0 1\">"
        "<path d=\"M0 0\" fill=\"#000000\" fill-opacity=\"0.3\"/><circle id=\"capsule\" cx=\"18\" cy=\"80\" r=\"0.5\"/>"
        "<path id=\"aim\" d=\"M1 1\"/></svg>";
    // The result begins inside an open tag: the root's presentation attributes and its closing
    // bracket, then the children without the elements carrying an id. It is usable only after
    // something like "<g transform=...".
    EXPECT_EQ (glyphBody (drawing, "#ff8a3d"),
               " fill=\"none\" stroke=\"#ff8a3d\" stroke-width=\"1.4\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
               "<path d=\"M0 0\" fill=\"#ff8a3d\" fill-opacity=\"0.3\"/>");
    GlyphPose pose { 0, 0, 0, 1, 0, 0, 0, false };
    // Input without a drawing still has to give a closed, empty group, so the surrounding SVG
    // stays well formed.
    EXPECT_EQ (placeGlyph ("no drawing here", "#ff8a3d", pose), "<g transform=\"translate(0 0) scale(1) translate(0 0)\"></g>");

    const auto body = glyphBody (korvell::appkit::micglyphs::library[0].sideView.svg, "#4fc3f7");
    EXPECT_EQ (body.find ("#000000"), std::string::npos);
    EXPECT_EQ (body.find ("id=\""), std::string::npos);
    EXPECT_EQ (body.find ("data-"), std::string::npos);
    EXPECT_NE (body.find ("#4fc3f7"), std::string::npos);
}

TEST (SpeakerViews, BackPanelCoversTheOffsets)
{
    // Offsets map to y as 150 + 0.7 * offset: -192 gives 15.6, 140 gives 248, and the height is
    // 0.7 * (192 - 140) = 36.4.
    EXPECT_EQ (backPanel (-192, 192), "<rect x=\"582.1\" y=\"15.6\" width=\"8\" height=\"268.8\" fill=\"url(#pss-hatch)\" stroke=\"#3a3a45\" stroke-width=\"1.2\"/>");
    EXPECT_EQ (backPanel (140, 192), "<rect x=\"582.1\" y=\"248\" width=\"8\" height=\"36.4\" fill=\"url(#pss-hatch)\" stroke=\"#3a3a45\" stroke-width=\"1.2\"/>");
}

TEST (SpeakerViews, SideViewChangesOnlyWithItsTwoColours)
{
    const auto side = sideView ("#b9a6ff", "#ff8a3d");
    EXPECT_EQ (side.rfind ("<path d=\"M470 15.6V284.4\" stroke=\"#9a9aa8\" stroke-width=\"1.7\" stroke-dasharray=\"2 3\" fill=\"none\"/>"
                           "<rect x=\"479.8\" y=\"15.6\" width=\"12.6\" height=\"35.7\" fill=\"url(#pss-hatch)\" stroke=\"#3a3a45\" stroke-width=\"1.2\"/>"
                           "<path d=\"M479.8 47.1H498.7\" stroke=\"#9a9aa8\" stroke-width=\"1.4\"/>", 0),
               0u);
    EXPECT_NE (side.find ("Q486.1 56.2 498 60.4"), std::string::npos);
    EXPECT_TRUE (side.ends_with ("<path d=\"M533.2 120.6Q517.6 150 533.2 179.4\" stroke=\"#b9a6ff\" stroke-width=\"1.8\" fill=\"#3a3350\" fill-opacity=\"0.6\" stroke-linecap=\"round\"/>"));
    // Draws with two marker colours, then swaps them for the real ones; equality shows nothing
    // else depends on the colours. The markers differ from each other so that exchanged arguments
    // would show. The 7 is the length of "#rrggbb".
    auto other = sideView ("#000001", "#000002");
    for (auto [from, to] : { std::pair { "#000001", "#b9a6ff" }, { "#000002", "#ff8a3d" } })
        for (auto at = other.find (from); at != std::string::npos; at = other.find (from))
            other.replace (at, 7, to);
    EXPECT_EQ (other, side);
}

TEST (SpeakerViews, FrontViewDrawsScansAndArrowsOfGrillePlacesOnly)
{
    Scene scene;
    scene.lilac = "bad";
    for (int i : { 0, 4, 5 })
    {
        auto& slot = scene.slots[static_cast<std::size_t> (i)];
        slot.present = true;
        // Given in upper case, while the arrow below is expected in lower case.
        slot.colour = "#FF8A3D";
        slot.radiusMm = 70.5;
        slot.angleDeg = 90;
        slot.aimDeg = 120;
        slot.scan = { true, 1000, -1 };
    }
    // Copied after slot 0 is filled, then stripped of its scan, so an arrow is shown not to need
    // one.
    scene.slots[1] = scene.slots[0];
    scene.slots[1].scan = {};
    scene.slots[1].aimDeg = 10;
    const auto front = frontView (scene);
    EXPECT_NE (front.find ("<circle cx=\"170\" cy=\"170\" r=\"42\" fill=\"url(#psf-cap)\" stroke=\"#9d97b8\" stroke-width=\"1.4\"/>"), std::string::npos);
    // No step of 1000 mm fits on the cone: no preview, but the arrows stay.
    EXPECT_EQ (front.find ("stroke-dasharray"), std::string::npos);
    // Radius 70.5 at 90 degrees lies at x 170 + 70.5 = 240.5, y 170. Aims of 120 and 10 give the
    // same arrow.
    const std::string arrow = "<g transform=\"translate(240.5 170) rotate(180)\" fill=\"#ff8a3d\" stroke=\"#ff8a3d\">";
    std::size_t arrows = 0;
    for (auto at = front.find (arrow); at != std::string::npos; at = front.find (arrow, at + 1))
        ++arrows;
    // All four present slots share one position and colour, so arrows for slots 4 and 5 would
    // raise this count.
    EXPECT_EQ (arrows, 2u);

    // A step equal to the radius ends exactly at the centre, 240.5 - 70.5 = 170, where the
    // preview's line and dot are expected.
    scene.slots[0].scan = { true, 70.5, 0 };
    const auto scanned = frontView (scene);
    EXPECT_NE (scanned.find ("<path d=\"M240.5 170L170 170\" stroke=\"#ff8a3d\" stroke-opacity=\"0.35\""), std::string::npos);
    EXPECT_NE (scanned.find ("<circle cx=\"170\" cy=\"170\" r=\"4\" fill=\"#ff8a3d\" fill-opacity=\"0.4\""), std::string::npos);
}
}
}
