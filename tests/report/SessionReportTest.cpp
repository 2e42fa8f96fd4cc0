/*
 * Checks how library takes become report rows, and how those rows read as table cells, Markdown
 * and HTML. The helpers build two takes: a captured one with two grille microphones, and a mix
 * with one imported channel that has no placement, measurement or rig. Both go through takeReport,
 * and each test calls reports() for a fresh copy, so nothing is shared. The first test covers the
 * single cells, and the other two cover the whole documents made from the same data.
 */
#include "report/SessionReport.h"

#include <gtest/gtest.h>

namespace vesk::report
{
namespace
{
using library::Channel;

// Radius, angle and aim may be missing; the distance is fixed at 25 mm with the unit cm, which
// must read as "2.5 cm".
Channel grille (std::string slot, std::int32_t input, std::optional<double> radius, std::optional<double> angle, std::optional<double> aim)
{
    Channel c;
    c.slot = std::move (slot);
    c.input = input;
    c.placement.micModel = library::Id<library::MicModelTag> { 1 };
    c.placement.radiusMm = radius;
    c.placement.angleDeg = angle;
    c.placement.aimDeg = aim;
    c.placement.distanceMm = 25.0;
    c.placement.distanceUnit = "cm";
    // The values are set by position, so a new field in the middle of Measurement would shift
    // them. The tests see -6.54 as the peak, 61.26 as the SNR and 14 as the delay.
    c.measurement = library::Measurement { -6.54, 3.0, 61.26, 128, 14, 0, 4800 };
    return c;
}

// Leaves slot, microphone, placement and measurement at their defaults, to show what a row says
// when there is nothing to report.
Channel imported()
{
    Channel c;
    c.sourceFileName = "other.wav";
    return c;
}

// Turns the cells into UTF-8 bytes, so they can be compared with literals that spell out the dot
// and degree signs as escapes.
std::vector<std::string> utf8 (const juce::StringArray& cells)
{
    std::vector<std::string> out;
    for (const auto& cell : cells)
        out.push_back (cell.toStdString());
    return out;
}

// The speaker name is left empty, so the cabinet line has to skip it: "Brit (2x12, closed, no
// tweeter)".
SessionMeta words()
{
    SessionMeta m;
    m.instrument = "Guitar";
    m.enclosure = "Cabinet";
    m.cabModel = "Brit";
    m.speakerCount = "2";
    m.speakerSize = "12";
    m.tweeter = "no tweeter";
    m.back = "closed";
    m.amp = "Plexi";
    m.ampType = "Tube";
    return m;
}

std::vector<TakeReport> reports()
{
    library::Take take;
    take.number = 3;
    // juce::Time counts months from 0, so this is 2 January and gives "20260102-130405". The parts
    // are taken as local time, so the stamp has to be written in local time too for the test to
    // pass in every time zone.
    take.capturedAt = juce::Time (2026, 0, 2, 13, 4, 5).toMilliseconds();
    take.interface = "Loopback";
    // An unset id gives an empty name, which is how the imported channel gets its empty mic cell.
    const ModelNameOf names = [] (const auto& id) { return id ? std::string ("Shure SM57") : std::string(); };
    auto first = takeReport ("Take 3 - Edge", take, { grille ("grille_a", 1, 25.5, 359.6, 0.0), grille ("grille_b", 2, std::nullopt, 90.0, 10.0) },
                             names, false, 12, words());
    library::Take mix;
    mix.number = 4;
    // No rig is passed for the mix, which both documents must state as "not recorded" in place of
    // the rig lines.
    auto second = takeReport ("Take 4 - IR mix", mix, { imported() }, names, true, 12, std::nullopt);
    return { first, second };
}
}

TEST (SessionReport, RowsCarryThePlacementAndTheMeasurement)
{
    const auto r = reports();
    ASSERT_EQ (r[0].rows.size(), 2u);
    EXPECT_EQ (r[0].captureTime, "20260102-130405");
    EXPECT_EQ (r[0].interface, "Loopback");
    const auto& a = r[0].rows[0];
    EXPECT_EQ (a.model, "Shure SM57");
    EXPECT_EQ (a.location, "Center Cap");
    EXPECT_EQ (a.dist, "2.5 cm");
    EXPECT_EQ (a.input, 1);
    EXPECT_EQ (a.delay, 14);
    EXPECT_DOUBLE_EQ (a.snr, 61.26);

    // The clock time is cut out of the capture stamp. Levels round to one decimal, so -6.54 gives
    // -6.5 and 61.26 gives 61.3, and the delay carries its sign.
    EXPECT_EQ (detail::levelCells ("Take 3 - Edge", r[0].captureTime, a),
               juce::StringArray ({ "Take 3 - Edge", "13:04:05", "Shure SM57", "grille", "Center Cap r25.5", "2.5 cm", "On-axis", "1", "-6.5", "61.3 dB", "+14" }));
    EXPECT_EQ (utf8 (detail::placeCells (a)),
               (std::vector<std::string> { "A \xc2\xb7 Grille", "Shure SM57", "Center Cap", "25.5 mm", "360\xc2\xb0", "0\xc2\xb0", "2.5 cm" }));
    // Without a radius the position is the zone alone and the radius cell is empty.
    EXPECT_EQ (detail::levelCells ("T", r[0].captureTime, r[0].rows[1])[4], "Center Cap");
    EXPECT_EQ (detail::placeCells (r[0].rows[1])[3], "");

    const auto& ir = r[1].rows[0];
    EXPECT_EQ (detail::placeCells (ir), juce::StringArray ({ "imported IR", "", "", "", "", "", "in" }));
    const auto cells = detail::levelCells ("T", r[1].captureTime, ir);
    // A channel without a measurement shows zeros here, not empty cells, so a zero in these
    // columns does not prove that something was measured.
    EXPECT_EQ (cells[8], "0.0");
    EXPECT_EQ (cells[9], "0.0 dB");
    EXPECT_EQ (cells[10], "+0");

    // The stamp is one digit short, so no time is shown at all instead of a partial one.
    EXPECT_EQ (detail::clockTime ("20260102-13040"), "");
}

TEST (SessionReport, TheMarkdownHasTheSummaryAndOneBlockPerTake)
{
    // The session's interface is empty here, so its line ends after the colon and a space, while
    // the take's block names its own. The ampersand and quotes stay as typed, unlike in the HTML.
    const auto md = markdown ("Mine & \"yours\"", words(), {}, reports()).toStdString();
    EXPECT_TRUE (md.starts_with ("# Halcyra session: Mine & \"yours\"\n\n"
                                 "- cabinet: Brit (2x12, closed, no tweeter)\n"
                                 "- instrument/enclosure: Guitar / Cabinet\n"
                                 "- amp: Plexi (Tube)\n"
                                 "- interface: \n\n"
                                 "| take | time | mic | location | position | dist | axis | in | peak dBFS | SNR | delay |\n"
                                 "|---|---|---|---|---|---|---|---|---|---|---|\n"
                                 "| Take 3 - Edge | 13:04:05 | Shure SM57 | grille | Center Cap r25.5 | 2.5 cm | On-axis | 1 | -6.5 | 61.3 dB | +14 |\n"))
        << md;
    EXPECT_NE (md.find ("\n## Take 4 - IR mix\n\n- rig: not recorded\n\n| place | mic | zone | radius | angle | aim | distance |\n|---|---|---|---|---|---|---|\n"
                        "| imported IR |  |  |  |  |  | in |\n"),
               std::string::npos)
        << md;
    EXPECT_NE (md.find ("\n## Take 3 - Edge\n\n- cabinet: Brit"), std::string::npos);
    EXPECT_NE (md.find ("- interface: Loopback\n\n| place |"), std::string::npos);
    // Line feeds only at this stage; the copy in the bundle has CR LF.
    EXPECT_EQ (md.find ('\r'), std::string::npos);
}

TEST (SessionReport, TheHtmlEscapesEveryValueAndHasNoScript)
{
    // The name and the interface both hold characters that are special in HTML. The name appears
    // in the title and in the heading, and each place has to escape it.
    const auto page = html ("Mine & \"yours\"", words(), "Card <1>", reports()).toStdString();
    EXPECT_TRUE (page.starts_with ("<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
                                   "content=\"width=device-width,initial-scale=1\"><title>Halcyra \xe2\x80\x94 Mine &amp; &quot;yours&quot;</title><style>body{"));
    EXPECT_NE (page.find ("<h1>Halcyra <span>\xc2\xb7 Mine &amp; &quot;yours&quot;</span></h1>"), std::string::npos);
    EXPECT_NE (page.find ("<div><b>Interface:</b> Card &lt;1&gt;</div></div><div class=\"wrap\"><table><thead><tr><th>take</th>"), std::string::npos);
    EXPECT_NE (page.find ("<div class=\"meta\" style=\"margin:8px 0 12px\"><div><b>Rig:</b> not recorded</div></div>"), std::string::npos);
    EXPECT_NE (page.find ("<tr><td>imported IR</td><td></td>"), std::string::npos);
    EXPECT_TRUE (page.ends_with ("<div class=\"foot\">Generated by Halcyra \xc2\xb7 Marrowfen</div></body></html>"));
    EXPECT_EQ (page.find ("<script"), std::string::npos);
    // The whole page is a single line, so code that searches it cannot count on line breaks.
    EXPECT_EQ (page.find ('\n'), std::string::npos);
}
}
