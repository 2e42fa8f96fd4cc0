/*
 * Builds the pack's report page as one HTML string. packHtml makes the pictures of all takes
 * first, because the shared definitions are lifted out of the first picture and written ahead of
 * the takes. takeBlock then writes one tab per take, with its details, its scene and its
 * microphone table. scene rebuilds the take's placement figures and works out where each
 * microphone was drawn, and hotSpot turns those picture units into percentages. The hot spots fit
 * only as long as scene and the drawing code use the same placement functions and the same side
 * view shift.
 */
#include "report/PackPage.h"

#include "kit/appkit/Fill.h"
#include "kit/appkit/Utf8Text.h"
#include "model/Tr.h"
#include "report/PlacementScene.h"
#include "report/ReportPieces.h"
#include "report/SvgText.h"

#include <array>
#include <cmath>
#include <numbers>

namespace vesk::report
{
namespace
{
using korvell::appkit::fromUtf8;
using korvell::appkit::i18n::fill;

// Text goes through here before it is joined to markup, and comes out as UTF-8.
std::string esc (const juce::String& text)
{
    return detail::escapeHtml (text).toStdString();
}

std::string esc (const std::string& text)
{
    return esc (fromUtf8 (text));
}

// A zero, negative or NaN reference gives zero percent instead of a division. A value of 58 in a
// frame of 232 gives 25.
std::string pct (double value, double reference)
{
    return placement::preciseNumber (reference > 0 ? 100.0 * value / reference : 0.0) + "%";
}

std::string textSection (const char* heading, const std::string& text)
{
    return "<h2>" + esc (tr (heading)) + "</h2><div class=\"text\">" + esc (text) + "</div>";
}

// The text of the first <defs> through its first </defs>; empty when either is missing.
std::string sharedDefinitions (const std::string& picture)
{
    const auto open = picture.find ("<defs>");
    const auto close = picture.find ("</defs>");
    if (open == std::string::npos || close == std::string::npos || close < open)
        return {};
    // The 7 is the length of the closing tag, so the result is a complete element.
    return picture.substr (open, close + 7 - open);
}

// The label finds its radio button through the id, so take numbers have to differ within a pack.
// The shared name "take" lets the browser keep a single tab chosen without script.
std::string takeBlock (const PackTake& take, bool first, const std::string& picture, const Look& look, bool inches)
{
    const auto id = "take-" + std::to_string (take.number);
    std::string out = "<input type=\"radio\" name=\"take\" class=\"tk\" id=\"" + id + "\"";
    if (first)
        out += " checked";
    out += "><label class=\"tab\" for=\"" + id + "\">" + esc (detail::takeTitle (take)) + "</label><section class=\"take\">";
    out += "<div class=\"meta\">" + detail::rigHtml (detail::metaOf (take.rig, look)).toStdString();
    out += "<div><b>" + tr ("Interface:").toStdString() + "</b> " + esc (take.interface) + "</div>";
    if (! take.mixes.empty())
    {
        std::string names;
        for (std::size_t i = 0; i < take.mixes.size(); ++i)
            names += (i == 0 ? "" : ", ") + esc (take.mixes[i].name);
        out += "<div><b>" + tr ("Mixes:").toStdString() + "</b> " + names + "</div>";
    }
    out += "</div>" + detail::scene (take, picture, look, inches);
    out += "<div class=\"hint\">" + esc (tr ("Point at a microphone to see where it stood.")) + "</div>";
    out += "<div class=\"wrap\"><table><thead>" + detail::headerRow (detail::micTableColumns()).toStdString() + "</thead><tbody>";
    for (const auto& channel : take.channels)
    {
        // A channel with an unknown place code still gets its table row, in grey, although scene
        // gives it no hot spot.
        const int index = placement::slotIndex (channel.slot);
        const auto colour = index < 0 ? std::string ("#8a8a99") : placement::parseColour (look.slotColours[static_cast<std::size_t> (index)]);
        const auto cells = detail::micCells (channel, inches, take.rig.speakerSizeIn);
        out += "<tr style=\"--c:" + colour + "\">";
        // The dot belongs to the first cell and can take its colour from the --c property set on
        // the row.
        for (std::size_t j = 0; j < cells.size(); ++j)
            out += "<td>" + std::string (j == 0 ? "<span class=\"dot\"></span>" : "") + esc (cells[j]) + "</td>";
        out += "</tr>";
    }
    return out + "</tbody></table></div></section>";
}
}

std::string packHtml (const PackModel& model, const Look& look)
{
    const auto captions = detail::captions (model);
    // Filled in take order, so that pictures[i] belongs to model.takes[i] further down.
    std::vector<std::string> pictures;
    for (const auto& take : model.takes)
        pictures.push_back (detail::takePictures (take, look, captions));

    const auto& card = model.card;
    std::string out = "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
                      "content=\"width=device-width,initial-scale=1\"><title>";
    out += esc (card.title) + " \xe2\x80\x94 " + esc (tr ("Halcyra")) + "</title>" + detail::css (look) + "</head><body>";
    // Pictures drawn by svg repeat ids such as psf-cone, and a reference inside one HTML document
    // resolves to the first element with that id. This copy comes before the takes, so that
    // element does not sit inside one take's section. The check for no takes has to come before
    // front(), which needs a picture.
    if (const auto defs = pictures.empty() ? std::string() : sharedDefinitions (pictures.front()); ! defs.empty())
        out += "<svg class=\"defs\" aria-hidden=\"true\" focusable=\"false\">" + defs + "</svg>";
    out += "<h1>" + esc (card.title) + "</h1><div class=\"by\">";
    out += esc (fill (tr ("by {author}"), { { "author", fromUtf8 (card.author) } })) + "</div>";
    out += "<div class=\"takes\">";
    for (std::size_t i = 0; i < model.takes.size(); ++i)
        out += takeBlock (model.takes[i], i == 0, pictures[i], look, captions.inches);
    out += "</div>" + textSection ("Licence", card.licence);
    // Absent credits or notes leave out the heading as well; a text that is present but empty
    // still gets one.
    if (card.credits)
        out += textSection ("Credits", *card.credits);
    if (card.notes)
        out += textSection ("Notes", *card.notes);
    out += "<div class=\"foot\">";
    out += esc (fill (tr ("Made with {app} {version}."), { { "app", "Halcyra" }, { "version", fromUtf8 (card.madeWithVersion) } }));
    return out + "</div></body></html>";
}

namespace detail
{
// Each microphone on the grille gets two hot spots with the same card, one on its dot in the front
// view and one along its body in the side view. Slots 4 and 5 get the side view one alone.
std::string scene (const PackTake& take, const std::string& picture, const Look& look, bool inches)
{
    namespace pd = placement::detail;
    const placement::Scene sceneOf (placedTake (take), look);
    const auto geometry = placement::geometryOf (sceneOf, {});
    // The same fallback as in svg, so that slot 4 is looked for where it was drawn.
    const auto roomSpot = geometry.hasRoomSpot ? placement::Point { geometry.roomX, geometry.roomY } : placement::layout (sceneOf, std::nullopt);
    const auto columns = micTableColumns();

    std::string out = "<div class=\"scene\">" + picture;
    // The order in which svg draws when nothing is selected, so spots follow each other in the
    // page as the microphones do in the picture.
    static constexpr std::array<int, 6> kVisitOrder { 4, 5, 0, 1, 2, 3 };
    for (const int index : kVisitOrder)
    {
        const auto& slot = sceneOf.slots[static_cast<std::size_t> (index)];
        for (const auto& channel : take.channels)
        {
            // Output follows the visiting order and not the channel order. Two channels with one
            // place code both get spots, at the position of the later one, because the slot holds
            // that one.
            if (placement::slotIndex (channel.slot) != index)
                continue;
            const auto cells = micCells (channel, inches, sceneOf.speakerInches);
            std::string card = "<b>" + esc (cells[0]) + "</b><span class=\"m\">" + esc (cells[1]) + "</span>";
            // The first two cells form the card's head; the others carry their column name and are
            // dropped when empty.
            for (std::size_t j = 2; j < cells.size(); ++j)
                if (! cells[j].empty())
                    card += "<span><i>" + esc (columns[static_cast<int> (j)]) + "</i>" + esc (cells[j]) + "</span>";
            const auto label = esc (cells[0] + ": " + cells[1]);
            const auto colour = placement::parseColour (look.slotColours[static_cast<std::size_t> (index)]);

            if (index <= 3)
            {
                const auto front = pd::frontViewPoint (slot, sceneOf.speakerInches, geometry.frontShift);
                // Percentages count from the frame's upper left corner, so the view's origin is
                // taken off first.
                const double cx = front.x - geometry.viewX, cy = front.y - geometry.viewY;
                out += hotSpot ({ cx - 14, cy - 14, 28, 28, 0, cx, cy, "spot" }, geometry, colour, label, card);
            }

            // The side view stands 158 units to the right in the finished picture.
            constexpr double kSideShift = 158;
            const auto segment = placement::bodySegment (slot, index, sceneOf.speakerInches, pd::placeFront (sceneOf, index, roomSpot));
            const placement::Point p1 { segment.x1 + kSideShift - geometry.viewX, segment.y1 - geometry.viewY };
            const placement::Point p2 { segment.x2 + kSideShift - geometry.viewX, segment.y2 - geometry.viewY };
            // Half the height of the box. The lower limit keeps thin bodies easy to hit: a
            // thickness of 5 gives 9 and a box 18 high, a thickness of 10 gives 12 and a box 24
            // high.
            const double t = std::max (segment.thickness + 2, 9.0);
            // The box is laid out level from p1 and then turned about its left middle, so its far
            // end reaches p2. From (100, 50) to (100, 120) it is 70 wide and turned by 90 degrees,
            // which points down because y grows downwards.
            const double rotation = std::atan2 (p2.y - p1.y, p2.x - p1.x) * 180.0 / std::numbers::pi;
            out += hotSpot ({ p1.x, p1.y - t, std::hypot (p2.x - p1.x, p2.y - p1.y), 2 * t, rotation, (p1.x + p2.x) / 2,
                              (p1.y + p2.y) / 2, "body" },
                            geometry, colour, label, card);
        }
    }
    return out + "</div>";
}

// The label, card and colour are inserted as they are, so the caller has to escape any text in
// them beforehand.
std::string hotSpot (const SpotBox& box, const placement::Geometry& geometry, const std::string& colour,
                     const std::string& ariaLabel, const std::string& card)
{
    const double w = geometry.viewWidth, h = geometry.viewHeight;
    std::string out = "<span class=\"hit\" style=\"--c:" + colour + "\"><i class=\"" + box.kind
                    + "\" tabindex=\"0\" role=\"img\" aria-label=\"" + ariaLabel + "\" style=\"left:";
    out += pct (box.left, w) + ";top:" + pct (box.top, h) + ";width:" + pct (box.width, w) + ";height:" + pct (box.height, h);
    if (box.rotationDeg != 0)
        out += ";transform:rotate(" + placement::preciseNumber (box.rotationDeg) + "deg)";
    out += "\"></i><span class=\"card\" style=\"";
    // The card opens away from the nearer edges so that it stays inside the picture.
    if (box.anchorX < 0.6 * w)
        out += "left:" + pct (box.anchorX, w) + ";margin-left:18px";
    else
        out += "right:" + pct (w - box.anchorX, w) + ";margin-right:18px";
    // In a frame of 600 by 300, the anchor (400, 100) lies past 360 and above 165, so the card is
    // held by its right edge at a third of the width and hangs down from a third of the height.
    if (box.anchorY < 0.55 * h)
        out += ";top:" + pct (box.anchorY, h) + ";margin-top:10px";
    else
        out += ";bottom:" + pct (h - box.anchorY, h) + ";margin-bottom:10px";
    return out + "\">" + card + "</span></span>";
}
}
}
