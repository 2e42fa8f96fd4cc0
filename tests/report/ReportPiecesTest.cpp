/*
 * Pins down the small text builders behind the reports and packs: HTML escaping, the style sheet,
 * microphone cells, rig lines, the licence and the picture files. Two helpers make inputs with
 * known values, and the tests compare the output with full strings or with telling parts of it, so
 * a changed separator or rounding shows up. The rig data takes two steps: metaOf turns a PackRig
 * into a SessionMeta, and rigText or rigHtml turns that into lines. No state is shared between the
 * tests, so they can run in any order.
 */
#include "report/PackTexts.h"
#include "report/ReportPieces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vesk::report
{
namespace
{
using namespace detail;

juce::String u8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// The microphone model is fixed, so a case varies just the place and the distance. Lengths are in
// millimetres and angles in degrees; an empty optional stands for a value that was not recorded.
PackChannel channel (std::string slot, std::optional<double> radius, std::optional<double> angle, std::optional<double> aim, double distance)
{
    PackChannel c;
    c.slot = std::move (slot);
    c.micModel = "Shure SM57";
    c.radiusMm = radius;
    c.angleDeg = angle;
    c.aimDeg = aim;
    c.distanceMm = distance;
    return c;
}

// Leaves amp, ampType and room empty, so that a test can fill them one at a time and watch the
// lines for them appear.
SessionMeta rigWords()
{
    SessionMeta m;
    m.instrument = "Guitar";
    m.enclosure = "Cabinet";
    m.cabModel = "Model";
    m.speaker = "Speaker";
    m.speakerCount = "4";
    m.speakerSize = "12";
    m.tweeter = "no tweeter";
    m.back = "closed";
    return m;
}
}

// The first case shows that text which already looks escaped is escaped again, so callers must
// pass raw text and do it once. Accented letters, tabs and control characters come through
// unchanged.
TEST (ReportPieces, EscapeHtmlEscapesTheFiveSpecialsAndNothingElse)
{
    const std::pair<juce::String, juce::String> cases[] = {
        { "&lt;", "&amp;lt;" },
        { "a<b>c", "a&lt;b&gt;c" },
        { "\"q\" 'a'", "&quot;q&quot; &#39;a&#39;" },
        { u8 ("caf\xc3\xa9\t\x01"), u8 ("caf\xc3\xa9\t\x01") },
        { "", "" },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ (escapeHtml (in), out) << in;
}

TEST (ReportPieces, TheStyleSheetCarriesTheLooksColoursInLowerCase)
{
    Look look;
    // The alpha byte is dropped and the digits come out in upper case; css then writes them in
    // lower case. The other two colours are malformed, one with five digits and one with a G, and
    // both fall back to #9d97b8 instead of reaching the sheet.
    look.violet = colourText (0xff9778ffu);
    look.lilac = "#12345";
    look.orange = "#ABCDEG";
    EXPECT_EQ (look.violet, "#9778FF");
    const auto sheet = css (look);
    EXPECT_TRUE (sheet.starts_with ("<style>:root{--violet:#9778ff;--lilac:#9d97b8;--orange:#9d97b8}*{box-sizing:border-box}body{"));
    EXPECT_TRUE (sheet.ends_with (".foot{color:#6b7280;margin-top:26px;font-size:12px}</style>"));
    EXPECT_NE (sheet.find ("}.tk:checked+.tab+.take{display:block}.meta{"), std::string::npos);
    EXPECT_EQ (sheet.find ('\n'), std::string::npos);
    // The root rule and 36 others.
    EXPECT_EQ (std::count (sheet.begin(), sheet.end(), '{'), 37);
}

// Each case gives the seven cells in column order: place, mic, zone, radius, angle, aim, distance.
// The cells that do not apply must be there as empty strings, or the later ones would slide under
// the wrong heading.
TEST (ReportPieces, MicCellsFollowThePlaceTheSpeakerAndTheUnit)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        PackChannel channel;
        bool inches;
        double speakerInches;
        std::vector<std::string> cells;
    };
    // Angles round to whole degrees without wrapping, so 359.6 gives 360 and not 0, and 2.5 gives
    // 3. Distances keep at most one decimal here: 254 mm is 10 in, 80 mm is 3.1 in, and -5 mm is
    // held at 0 cm. On a 12 inch speaker 29.9 mm is Cap and 30 mm is Cap Edge, while 44 mm is
    // still Cap on the largest one, so the limits grow with the speaker. Places other than the
    // grille leave zone, radius, angle and aim empty even when values are given, and an unknown
    // slot is shown as its own code.
    const Case cases[] = {
        { channel ("grille_b", 70, 359.6, 0, 254), true, 10, { "B \xc2\xb7 Grille", "Shure SM57", "Cone", "70 mm", "360\xc2\xb0", "0\xc2\xb0", "10 in" } },
        { channel ("grille_a", 70, 45, 15, 35), false, 15, { "A \xc2\xb7 Grille", "Shure SM57", "Cone", "70 mm", "45\xc2\xb0", "15\xc2\xb0", "3.5 cm" } },
        { channel ("grille_c", 29.9, 0, std::nullopt, 0), false, 12, { "C \xc2\xb7 Grille", "Shure SM57", "Cap", "29.9 mm", "0\xc2\xb0", "", "0 cm" } },
        { channel ("grille_d", 30, std::nullopt, 2.5, -5), false, 12, { "D \xc2\xb7 Grille", "Shure SM57", "Cap Edge", "30 mm", "", "3\xc2\xb0", "0 cm" } },
        // A speaker size that cannot be used counts as 12 inches; 20 inches counts as 18.
        { channel ("grille_a", 29.9, 0, 0, 10), false, 0, { "A \xc2\xb7 Grille", "Shure SM57", "Cap", "29.9 mm", "0\xc2\xb0", "0\xc2\xb0", "1 cm" } },
        { channel ("grille_a", 29.9, 0, 0, 10), false, nan, { "A \xc2\xb7 Grille", "Shure SM57", "Cap", "29.9 mm", "0\xc2\xb0", "0\xc2\xb0", "1 cm" } },
        { channel ("grille_a", 44, 0, 0, 10), false, 20, { "A \xc2\xb7 Grille", "Shure SM57", "Cap", "44 mm", "0\xc2\xb0", "0\xc2\xb0", "1 cm" } },
        // Not limited to the cone.
        { channel ("grille_a", 400, 0, 0, 10), false, 12, { "A \xc2\xb7 Grille", "Shure SM57", "Cone Edge", "400 mm", "0\xc2\xb0", "0\xc2\xb0", "1 cm" } },
        { channel ("room", 40, 10, 20, 900), false, 12, { "E \xc2\xb7 Room", "Shure SM57", "", "", "", "", "90 cm" } },
        { channel ("rear", std::nullopt, std::nullopt, std::nullopt, 80), true, 12, { "F \xc2\xb7 Rear", "Shure SM57", "", "", "", "", "3.1 in" } },
        { channel ("attic", 40, 10, 20, 100), false, 12, { "attic", "Shure SM57", "", "", "", "", "10 cm" } },
    };
    for (std::size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (micCells (cases[i].channel, cases[i].inches, cases[i].speakerInches), cases[i].cells) << "case " << i;
}

TEST (ReportPieces, TheRigReadsInFourLines)
{
    auto meta = rigWords();
    // The brackets reveal what goes through the callback: single values do, the separators and the
    // "x" do not. An empty amp still goes through it and gives "[]", while an empty room gives an
    // empty line.
    auto lines = rigText (meta, "x", [] (const juce::String& v) { return "[" + v + "]"; });
    EXPECT_EQ (lines.cabinet, "[Model] ([4]x[12], [closed], [Speaker], [no tweeter])");
    EXPECT_EQ (lines.instrumentEnclosure, "[Guitar] / [Cabinet]");
    EXPECT_EQ (lines.amp, "[]");
    EXPECT_EQ (lines.room, "");

    // The literal is split before 12 because a hex escape takes in every hex digit that follows
    // it, so joining the two parts would change the character. With no amp and no room, their
    // lines are left out altogether.
    EXPECT_EQ (rigHtml (meta), u8 ("<div><b>Cabinet:</b> Model (4\xc3\x97" "12, closed, Speaker, no tweeter)</div>"
                                   "<div><b>Instrument / enclosure:</b> Guitar / Cabinet</div>"));

    // With a type but no amp name, the type stands alone on the line. The room's angle brackets
    // must come out escaped.
    meta.ampType = "Tube";
    meta.room = "Studio <A>";
    EXPECT_EQ (rigHtml (meta), u8 ("<div><b>Cabinet:</b> Model (4\xc3\x97" "12, closed, Speaker, no tweeter)</div>"
                                   "<div><b>Instrument / enclosure:</b> Guitar / Cabinet</div>"
                                   "<div><b>Amp:</b> Tube</div><div><b>Room:</b> Studio &lt;A&gt;</div>"));
    // Spaces around the name are trimmed, and the type moves into brackets after it.
    meta.amp = " Plexi ";
    EXPECT_EQ (rigText (meta, "x", [] (const juce::String& v) { return v; }).amp, "Plexi (Tube)");
}

TEST (ReportPieces, APackRigIsWordedByTheLookOrShownAsItsCodes)
{
    PackRig rig;
    rig.instrument = "guitar";
    rig.enclosure = "cabinet";
    rig.cabModel = "Brit 1x12";
    rig.ampType = "solid_state";
    rig.cabBack = "open";
    rig.speakerCount = 1;
    rig.speakerSizeIn = 6.5;
    rig.hasTweeter = true;

    // A Look without a words function leaves the codes as they are. The size keeps its fraction,
    // and the empty speaker name drops out of the list without leaving a stray comma.
    Look raw;
    auto meta = metaOf (rig, raw);
    EXPECT_EQ (meta.ampType, "solid_state");
    EXPECT_EQ (meta.speakerSize, "6.5");
    EXPECT_EQ (meta.room, "");
    EXPECT_EQ (rigText (meta, "x", [] (const juce::String& v) { return v; }).cabinet, "Brit 1x12 (1x6.5, open, tweeter)");

    Look worded;
    // The prefix marks every value that went through the function, which tells a worded code from
    // one that was merely copied.
    worded.words = [] (const std::string& code) { return code == "open" ? std::string ("Open back") : "W:" + code; };
    rig.roomKind = "iso_booth";
    meta = metaOf (rig, worded);
    EXPECT_EQ (meta.instrument, "W:guitar");
    EXPECT_EQ (meta.back, "Open back");
    EXPECT_EQ (meta.room, "W:iso_booth");
    EXPECT_EQ (meta.author, "");
}

TEST (ReportPieces, HeaderRowTitlesAndWords)
{
    EXPECT_EQ (headerRow (micTableColumns()),
               "<tr><th>place</th><th>mic</th><th>zone</th><th>radius</th><th>angle</th><th>aim</th><th>distance</th></tr>");
    // Titles go in as they are, without escaping, so whatever is passed to headerRow becomes
    // markup.
    EXPECT_EQ (headerRow ({ "<b>" }), "<tr><th><b></th></tr>");
    PackTake take;
    take.number = 12;
    EXPECT_EQ (takeTitle (take), "Take 12");
    take.number = 3;
    take.name = "Edge";
    EXPECT_EQ (takeTitle (take), "Take 3 - Edge");
    // A number without a word gives an empty string, not an error.
    EXPECT_EQ (partWord (4), "");
    EXPECT_EQ (zoneWord (3), "Grille");
}

TEST (PackTexts, TheLicenceHasItsLinesWithLineFeedsOnly)
{
    // The card's fields are set by position: title, author, licence, then the optional credits and
    // notes. An absent optional drops its heading too, while an empty licence keeps its heading
    // above a blank line. This is plain text, so "n<&>" stays unescaped.
    struct Case
    {
        CardText card;
        std::string text;
    };
    // This is a plain character pointer, so the texts below are wrapped in std::string: two
    // pointers cannot be joined with +.
    const auto footer = "Made with Halcyra 1.2.\n";
    const Case cases[] = {
        { { "Pack", "Ann", "Line one\nline two", std::nullopt, std::nullopt }, std::string ("Pack, by Ann\n\nLicence\nLine one\nline two\n\n") + footer },
        { { "Pack", "Ann", "", std::nullopt, std::nullopt }, std::string ("Pack, by Ann\n\nLicence\n\n\n") + footer },
        { { "Pack", "Ann", "L", "Thanks", std::nullopt }, std::string ("Pack, by Ann\n\nLicence\nL\n\nCredits\nThanks\n\n") + footer },
        { { "Pack", "Ann", "L", std::nullopt, "n<&>" }, std::string ("Pack, by Ann\n\nLicence\nL\n\nNotes\nn<&>\n\n") + footer },
    };
    for (const auto& c : cases)
    {
        const auto text = licenceText ("1.2", c.card).toStdString();
        EXPECT_EQ (text, c.text);
        EXPECT_EQ (text.find ('\r'), std::string::npos);
    }
}

TEST (PackTexts, OnePictureFilePerTakeInTakeOrder)
{
    // Numbers are padded to at least two digits, and longer ones are kept whole.
    EXPECT_EQ (pictureName (7), "take-07.svg");
    EXPECT_EQ (pictureName (12), "take-12.svg");
    EXPECT_EQ (pictureName (123), "take-123.svg");

    PackModel model;
    model.card.unit = "in";
    // The numbers are out of order on purpose: the files must follow the order of the takes in the
    // model, not their numbers.
    for (int number : { 7, 2, 40 })
    {
        PackTake take;
        take.number = number;
        take.rig.speakerSizeIn = 12;
        take.channels = { channel ("grille_a", 30, 0, 0, 254) };
        model.takes.push_back (take);
    }
    const auto files = placementFiles (model, brandLook());
    ASSERT_EQ (files.size(), 3u);
    EXPECT_EQ (files[0].first, "placement/take-07.svg");
    EXPECT_EQ (files[1].first, "placement/take-02.svg");
    EXPECT_EQ (files[2].first, "placement/take-40.svg");
    // The file's content must be just what takePictures gives for the same take, look and
    // captions.
    EXPECT_EQ (files[0].second, takePictures (model.takes[0], brandLook(), captions (model)));
    EXPECT_TRUE (files[0].second.starts_with ("<svg"));
    // The card's unit reaches the pictures' distance labels.
    EXPECT_NE (files[0].second.find (">10 in<"), std::string::npos);
}
}
