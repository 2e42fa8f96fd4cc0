/*
 * Checks the HTML page made from a pack of takes, first as text and then as rendered pixels. Most
 * tests start from samplePack, whose names hold characters that HTML must escape and whose first
 * take includes a microphone at an unknown place. The text tests look for exact markup, using
 * count and between to narrow the search, while two of them call the scene and hot-spot helpers
 * directly. The last test renders the page in Chromium twice, once for each tab.
 */
#include "report/PackPage.h"
#include "report/PackTexts.h"
#include "report/PlacementScene.h"
#include "report/ReportPieces.h"
#include "tests/report/BrowserRender.h"

#include <gtest/gtest.h>

namespace vesk::report
{
namespace
{
// Lengths are in millimetres and angles in degrees. The three optional values are left empty for a
// microphone that has no position on the grille, such as the room one.
PackChannel mic (std::string slot, std::string model, std::optional<double> radius, std::optional<double> angle,
                 std::optional<double> aim, double distance)
{
    PackChannel c;
    c.slot = std::move (slot);
    c.micModel = std::move (model);
    c.radiusMm = radius;
    c.angleDeg = angle;
    c.aimDeg = aim;
    c.distanceMm = distance;
    return c;
}

// Everything but the number, channels and mixes is the same for each take. The angle brackets in
// the interface name are there to be escaped. mixes is taken by value, so its names can be moved
// out one by one.
PackTake take (int number, std::vector<PackChannel> channels, std::vector<std::string> mixes)
{
    PackTake t;
    t.number = number;
    t.interface = "Scarlett <2i2>";
    t.rig.instrument = "guitar";
    t.rig.enclosure = "cabinet";
    t.rig.cabModel = "Brit 4x12";
    t.rig.speakerModel = "Greenback";
    t.rig.ampType = "tube";
    t.rig.cabBack = "open";
    t.rig.speakerCount = 4;
    t.rig.speakerSizeIn = 12;
    t.channels = std::move (channels);
    for (auto& name : mixes)
        t.mixes.push_back ({ std::move (name), {}, {} });
    return t;
}

// Two takes: every place on the first, with a microphone of no known place; two grille mics on the second.
PackModel samplePack()
{
    PackModel model;
    model.card.title = "Cab <Pack> & Co";
    model.card.author = "Ann \"A\"";
    model.card.unit = "cm";
    model.card.licence = "Use freely.\nNo resale.";
    model.card.notes = "Shot in one afternoon.";
    model.card.madeWithVersion = "0.4.0";
    // The take numbers 7 and 12 are neither consecutive nor start at 1, so an id built from a
    // take's index instead of its number would be noticed.
    model.takes.push_back (take (7,
                                 { mic ("grille_a", "Shure SM57", 0.0, 0.0, 0.0, 25),
                                   mic ("grille_b", "Royer R-121", 60.0, 90.0, 30.0, 60),
                                   mic ("grille_c", "Neumann U87 Ai", 400.0, 200.0, 20.0, 150),
                                   mic ("grille_d", "Sennheiser MD421", 90.0, 300.0, 45.0, 10),
                                   mic ("room", "Neumann U47 FET", std::nullopt, std::nullopt, std::nullopt, 900),
                                   mic ("rear", "Sennheiser e906", std::nullopt, std::nullopt, std::nullopt, 80),
                                   mic ("attic", "Mystery", std::nullopt, std::nullopt, std::nullopt, 40) },
                                 { "Main", "Warm & <dark>" }));
    model.takes.push_back (take (12, { mic ("grille_a", "Shure SM57", 30.0, 45.0, 0.0, 20), mic ("grille_c", "AKG C414", 110.0, 180.0, 15.0, 100) }, {}));
    return model;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
std::size_t count (const std::string& text, const std::string& piece)
{
    std::size_t n = 0;
    for (auto at = text.find (piece); at != std::string::npos; at = text.find (piece, at + 1))
        ++n;
    return n;
}

// Gives the text between the two markers, or an empty string when either is missing. The end
// marker is searched only behind the start marker: in "xaby", from "a" to "y", a is 1 and b is 3,
// so one character is taken from index 2, giving "b".
std::string between (const std::string& text, const std::string& from, const std::string& to)
{
    const auto a = text.find (from);
    const auto b = text.find (to, a == std::string::npos ? 0 : a + from.size());
    return a == std::string::npos || b == std::string::npos ? std::string() : text.substr (a + from.size(), b - a - from.size());
}
}

TEST (PackPage, APackWithoutTakesHasTheFrameAndTheLicenceOnly)
{
    PackModel model;
    model.card.title = "Empty";
    model.card.author = "Ann";
    model.card.madeWithVersion = "0.4.0";
    const auto page = packHtml (model, brandLook());
    // The page is compared byte for byte, except that the style block comes from the same css
    // function and is therefore not pinned here. The licence heading stays even when its text is
    // empty.
    EXPECT_EQ (page, "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
                     "content=\"width=device-width,initial-scale=1\"><title>Empty \xe2\x80\x94 Halcyra</title>"
                         + detail::css (brandLook())
                         + "</head><body><h1>Empty</h1><div class=\"by\">by Ann</div><div class=\"takes\"></div>"
                           "<h2>Licence</h2><div class=\"text\"></div><div class=\"foot\">Made with Halcyra 0.4.0.</div></body></html>");
}

TEST (PackPage, EveryTakeHasItsTabRigMixesSceneAndTable)
{
    const auto model = samplePack();
    const auto page = packHtml (model, brandLook());

    // The tabs are radio inputs with labels, so switching between takes needs no script.
    EXPECT_EQ (page.find ("<script"), std::string::npos);
    EXPECT_NE (page.find ("<title>Cab &lt;Pack&gt; &amp; Co \xe2\x80\x94 Halcyra</title>"), std::string::npos);
    EXPECT_NE (page.find ("<h1>Cab &lt;Pack&gt; &amp; Co</h1><div class=\"by\">by Ann &quot;A&quot;</div>"), std::string::npos);

    // Only the first take is checked; ids are the bare numbers.
    EXPECT_NE (page.find ("<input type=\"radio\" name=\"take\" class=\"tk\" id=\"take-7\" checked><label class=\"tab\" for=\"take-7\">Take 7</label>"),
               std::string::npos);
    EXPECT_NE (page.find ("<input type=\"radio\" name=\"take\" class=\"tk\" id=\"take-12\"><label class=\"tab\" for=\"take-12\">Take 12</label>"),
               std::string::npos);
    // The leading space matches the attribute but not a ":checked" selector in the style block.
    EXPECT_EQ (count (page, " checked"), 1u);
    // The second take has no mixes and must leave the line out.
    EXPECT_EQ (count (page, "<b>Mixes:</b> "), 1u);
    EXPECT_NE (page.find ("<div><b>Mixes:</b> Main, Warm &amp; &lt;dark&gt;</div>"), std::string::npos);
    EXPECT_NE (page.find ("<div><b>Interface:</b> Scarlett &lt;2i2&gt;</div>"), std::string::npos);
    // The literal is split after the multiplication sign because a hex escape takes in every hex
    // digit that follows; unsplit, the 1 and 2 of "12" would become part of it.
    EXPECT_NE (page.find ("<div class=\"meta\"><div><b>Cabinet:</b> Brit 4x12 (4\xc3\x97" "12, open, Greenback, no tweeter)</div>"), std::string::npos);

    // Licence and notes, no credits; the shared definitions once, before the title.
    EXPECT_NE (page.find ("<h2>Licence</h2><div class=\"text\">Use freely.\nNo resale.</div><h2>Notes</h2><div class=\"text\">Shot in one afternoon.</div>"),
               std::string::npos);
    EXPECT_EQ (page.find ("<h2>Credits</h2>"), std::string::npos);
    const auto defsBlock = page.find ("<svg class=\"defs\" aria-hidden=\"true\" focusable=\"false\"><defs>");
    EXPECT_NE (defsBlock, std::string::npos);
    EXPECT_LT (defsBlock, page.find ("<h1>"));

    // The scene: room first, then rear, then grille A to D, a front spot before each grille body;
    // the microphone of no known place has none.
    const auto firstTake = between (page, "id=\"take-7\"", "id=\"take-12\"");
    std::vector<std::string> labels;
    for (auto at = firstTake.find ("<i class=\""); at != std::string::npos; at = firstTake.find ("<i class=\"", at + 1))
    {
        // The offset 10 is the length of the opening tag text up to the class value, and 12 that
        // of the aria-label prefix. Only the label's first character is kept, so a room body
        // becomes "body E".
        const auto kind = firstTake.substr (at + 10, firstTake.find ('"', at + 10) - at - 10);
        const auto label = firstTake.find ("aria-label=\"", at) + 12;
        labels.push_back (kind + " " + firstTake.substr (label, 1));
    }
    EXPECT_EQ (labels, (std::vector<std::string> { "body E", "body F", "spot A", "body A", "spot B", "body B", "spot C", "body C", "spot D", "body D" }));
    EXPECT_EQ (firstTake.find ("aria-label=\"attic"), std::string::npos);
    // An unknown place still gets its table row, with the raw slot name as label and a neutral
    // grey as colour.
    EXPECT_NE (firstTake.find ("<tr style=\"--c:#8a8a99\"><td><span class=\"dot\"></span>attic</td><td>Mystery</td>"), std::string::npos);
    EXPECT_NE (firstTake.find ("<td><span class=\"dot\"></span>C \xc2\xb7 Grille</td><td>Neumann U87 Ai</td><td>Cone Edge</td><td>400 mm</td>"),
               std::string::npos);
    // Six known places plus the attic microphone.
    EXPECT_EQ (count (firstTake, "<tr style=\"--c:#"), 7u);

    // A card lists its non-empty facts; a room card has the distance only.
    EXPECT_NE (firstTake.find ("<b>E \xc2\xb7 Room</b><span class=\"m\">Neumann U47 FET</span><span><i>distance</i>90 cm</span></span></span>"),
               std::string::npos);
    // The radius stays in millimetres, while the distance follows the card's unit: 60 mm is
    // written as 6 cm.
    EXPECT_NE (firstTake.find ("<span><i>zone</i>Cone</span><span><i>radius</i>60 mm</span><span><i>angle</i>90\xc2\xb0</span>"
                               "<span><i>aim</i>30\xc2\xb0</span><span><i>distance</i>6 cm</span>"),
               std::string::npos);
}

TEST (PackPage, AGrilleSpotBeyondTheConeSitsAtItsEdge)
{
    const auto model = samplePack();
    const Look look = brandLook();
    auto edge = model.takes[0];
    // A single channel makes the first hot spot in the block the one under test. On a twelve-inch
    // speaker 141 mm is the largest radius drawn, so 400 mm must land on the same point while the
    // card still tells the true 400.
    edge.channels = { mic ("grille_c", "Neumann U87 Ai", 141.0, 200.0, 20.0, 150) };
    auto beyond = edge;
    beyond.channels[0].radiusMm = 400.0;
    const auto spotOf = [&look] (const PackTake& t)
    {
        const auto block = detail::scene (t, "<svg></svg>", look, false);
        // Cuts from the first style attribute to the end of its tag, which holds the position but
        // not the card's text.
        return block.substr (block.find ("style=\"left:"), block.find ("\"></i>") - block.find ("style=\"left:"));
    };
    EXPECT_EQ (spotOf (edge), spotOf (beyond));
    EXPECT_NE (detail::scene (beyond, "<svg></svg>", look, false).find ("<span><i>radius</i>400 mm</span>"), std::string::npos);
}

TEST (PackPage, HotSpotsPlaceTheirCardsAwayFromTheNearerEdges)
{
    placement::Geometry g;
    g.viewWidth = 200;
    g.viewHeight = 100;
    struct Case
    {
        detail::SpotBox box;
        std::string style;
    };
    // Positions become percentages of the 200 by 100 view: x 10 is 5% and width 28 is 14%. In the
    // first case the card's anchor (140, 40) lies in the right and upper halves, so it is fixed by
    // right (200 - 140) / 200 = 30% and top 40%. In the second, (80, 60) gives left 40% and bottom
    // 40%. A turn of zero writes no transform; -12.3456 is rounded to three decimals.
    const Case cases[] = {
        { { 10, 20, 28, 28, 0, 140, 40, "spot" },
          "left:5%;top:20%;width:14%;height:28%\"></i><span class=\"card\" style=\"right:30%;margin-right:18px;top:40%;margin-top:10px\">" },
        { { 10, 20, 50, 18, -12.3456, 80, 60, "body" },
          "left:5%;top:20%;width:25%;height:18%;transform:rotate(-12.346deg)\"></i><span class=\"card\" style=\"left:40%;margin-left:18px;bottom:40%;margin-bottom:10px\">" },
    };
    for (const auto& c : cases)
    {
        const auto spot = detail::hotSpot (c.box, g, "#aabbcc", "A: m", "<b>x</b>");
        EXPECT_EQ (spot, "<span class=\"hit\" style=\"--c:#aabbcc\"><i class=\"" + c.box.kind + "\" tabindex=\"0\" role=\"img\" aria-label=\"A: m\" style=\""
                             + c.style + "<b>x</b></span></span>");
    }
}

TEST (PackPage, ChromiumShowsThePictureAndTheTablesOfEveryTake)
{
    testing::PrivateFolder folder;
    ASSERT_FALSE (folder.path.empty());
    auto model = samplePack();
    const auto page = packHtml (model, brandLook());
    const auto image = testing::renderText (folder.path, "pack-report", ".html", page, 1240, 1400);
    ASSERT_TRUE (image.isValid());

    // The placement picture is drawn: the speaker and every place's colour show on the page.
    const auto look = brandLook();
    // The look stores colours as "#rrggbb"; dropping the # and putting "ff" in front gives the
    // opaque ARGB text that fromString reads.
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_GT (testing::pixelsNear (image, juce::Colour::fromString ("ff" + look.slotColours[i].substr (1))), 8) << "place " << i;
    // The table's orange header and the violet tab.
    EXPECT_GT (testing::pixelsNear (image, juce::Colour (0xffff8a3du)), 50);
    EXPECT_GT (testing::pixelsNear (image, juce::Colour::fromString ("ff" + look.violet.substr (1))), 50);

    // The second tab checked instead shows its own picture.
    const auto second = page.substr (0, page.find (" checked")) + page.substr (page.find (" checked") + 8);
    // Moves the checked attribute from the first input to the second, which shows the other tab
    // without a click. The 8 is the length of " checked" with its space, and the 12 that of the id
    // attribute being replaced.
    auto checked = second;
    checked.replace (checked.find ("id=\"take-12\""), 12, "id=\"take-12\" checked");
    // The different name keeps this page and its PNG from overwriting the first pair in the shared
    // folder.
    const auto other = testing::renderText (folder.path, "pack-report-take-12", ".html", checked, 1240, 1400);
    ASSERT_TRUE (other.isValid());
    EXPECT_GT (testing::pixelsNear (other, juce::Colour::fromString ("ff" + look.slotColours[2].substr (1))), 8);
    // Only the first take has a room microphone, the owner of colour 4. Comparing the two
    // pictures, instead of asking for zero, tolerates similar shades elsewhere on the page.
    EXPECT_LT (testing::pixelsNear (other, juce::Colour::fromString ("ff" + look.slotColours[4].substr (1))),
               testing::pixelsNear (image, juce::Colour::fromString ("ff" + look.slotColours[4].substr (1))));
}
}
