/*
 * Draws a take as one SVG text by appending pieces to a string, so whatever is added later lies on
 * top. svg settles the room point, the focus and the drawing order, then adds the speaker views,
 * the guides, the side view's microphones, the labels and letters, and finally the front view's
 * dots. The microphone loop stores each front and handle point by slot, and the label code reads
 * them afterwards, so the two cannot change places. Side view pieces sit in a shifted group and
 * use unshifted coordinates, while the guides and front view dots are in the picture's own.
 */
#include "report/PlacementPicture.h"

#include "kit/appkit/MicGlyphs.h"
#include "report/SpeakerViews.h"
#include "report/SvgPieces.h"
#include "report/SvgText.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vesk::placement
{
using namespace detail;

namespace
{
// Other pieces refer to these ids, for example the arrow beside each handle to pss-ar, so renaming
// one means changing its users as well.
constexpr std::string_view kDefs =
    "<radialGradient id=\"psf-cone\" cx=\"0.5\" cy=\"0.5\" r=\"0.5\"><stop offset=\"0.3\" stop-color=\"#3b3650\"/><stop offset=\"1\" stop-color=\"#26242f\"/></radialGradient>"
    "<radialGradient id=\"psf-cap\" cx=\"0.4\" cy=\"0.35\" r=\"0.7\"><stop offset=\"0\" stop-color=\"#5a4f80\"/><stop offset=\"1\" stop-color=\"#332d49\"/></radialGradient>"
    "<pattern id=\"pss-hatch\" width=\"7\" height=\"7\" patternUnits=\"userSpaceOnUse\" patternTransform=\"rotate(45)\"><rect width=\"7\" height=\"7\" fill=\""
    "#1f1f27"
    "\"/><path d=\"M0 0V7\" stroke=\""
    "#3a3a45"
    "\" stroke-width=\"2\"/></pattern><marker id=\"pss-ar\" viewBox=\"0 0 10 10\" refX=\"9\" refY=\"5\" markerWidth=\"6\" markerHeight=\"6\" orient=\"auto-start-reverse\"><path d=\"M0 0L10 5L0 10z\" fill=\""
    "#9a9aa8"
    "\"/></marker>";

// The same 158 is added by hand to the guide lines in svg and to the hot spots in PackPage.cpp;
// the three have to change together.
constexpr std::string_view kSideShift = "translate(158 0)";

// The rest follows the closing quote directly, so it has to begin with a space, and it is not
// escaped.
std::string pathElement (const std::string& d, std::string_view rest)
{
    return "<path d=\"" + d + "\"" + std::string (rest) + "/>";
}

std::string fillOpacity (const std::string& colour, double opacity)
{
    return "fill=\"" + colour + "\" fill-opacity=\"" + number (opacity) + "\"";
}

// Characters of a UTF-8 text, for estimating its width.
double characters (std::string_view text)
{
    // Bytes of the form 10xxxxxx continue a character and are not counted: "30°" is four bytes
    // long but counts as three.
    return static_cast<double> (std::count_if (text.begin(), text.end(), [] (char c) { return (static_cast<unsigned char> (c) & 0xc0) != 0x80; }));
}

// A focus outside the slots, or on an empty one, becomes -1, so the drawing code needs no test
// beyond "not negative" before it uses the index.
int validFocus (int index, const Scene& scene)
{
    return index >= 0 && index <= 5 && scene.slots[static_cast<std::size_t> (index)].present ? index : -1;
}
}

std::string svgHeader (double viewX, double viewY, double viewWidth, double viewHeight, std::string_view ariaLabel, std::string_view defs)
{
    // The label is escaped here, while the definitions are markup and go in unchanged.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" + number (viewX) + " " + number (viewY) + " " + number (viewWidth) + " "
           + number (viewHeight) + "\" role=\"img\" aria-label=\"" + escapeXml (ariaLabel) + "\" font-family=\"sans-serif\"><defs>"
           + std::string (defs) + "</defs>";
}

std::string svg (const Scene& scene, const Labels& labels, const Focus& focus, const Geometry& geometry)
{
    const Point room = geometry.hasRoomSpot ? Point { geometry.roomX, geometry.roomY } : layout (scene, std::nullopt);
    const auto violet = parseColour (scene.violet);
    const auto lilac = parseColour (scene.lilac);
    const auto orange = parseColour (scene.orange);
    const int selected = validFocus (focus.selected, scene);
    const int hovered = validFocus (focus.hovered, scene);
    // std::clamp would pass NaN through, hence the separate test. A pulse of zero switches off the
    // attention rings.
    const double pulse = std::isfinite (scene.pulse) ? std::clamp (scene.pulse, 0.0, 1.0) : 0.0;
    const double inches = scene.speakerInches;
    const double k = unitsPerMm (inches);

    std::vector<int> order { 4, 5, 0, 1, 2, 3 };
    // Moves the selected microphone to the end so that it is drawn over the others: with 5
    // selected the order is 4, 0, 1, 2, 3, 5. The search cannot fail, because validFocus admits
    // only 0 to 5 and the list holds all six.
    if (selected >= 0)
    {
        order.erase (std::find (order.begin(), order.end(), selected));
        order.push_back (selected);
    }
    const auto slotAt = [&scene] (int i) -> const SceneSlot& { return scene.slots[static_cast<std::size_t> (i)]; };
    const auto colourOf = [&] (int i) { return parseColour (slotAt (i).colour); };
    const auto upper = [&] (int i) { return upperHalf (foldedAngle (slotAt (i).angleDeg)); };

    std::string out = svgHeader (geometry.viewX, geometry.viewY, geometry.viewWidth, geometry.viewHeight,
                                 labels.frontTitle + " / " + labels.sideTitle, kDefs);

    // Scales the front view by 0.7 so that its point (170, 170) lands on (116 + frontShift, 150),
    // the centre from which frontViewPoint measures. Changing one without the other would move the
    // dots off the cone.
    out += "<g transform=\"translate(" + number (geometry.frontShift + 116 - 0.7 * 170) + " " + number (150 - 0.7 * 170) + ") scale(" + number (0.7) + ")\">";
    out += frontView (scene) + "</g>";

    out += "<g transform=\"" + std::string (kSideShift) + "\">" + sideView (lilac, orange);
    // A closed back is one panel from -192 to 192; an open one is two pieces that leave -140 to
    // 140 free.
    if (scene.closedBack == 1)
        out += backPanel (-192, 192);
    else
        out += backPanel (-192, -140) + backPanel (140, 192);
    out += "</g>";

    // Level guides from the right edge of each front view dot to the same microphone's front in
    // the side view. They stay level because both views use the same height formula. For a 12 inch
    // speaker and 50 mm distance the guide ends at 470 - 35 + 158 = 593. They come before the
    // microphones and therefore lie beneath them.
    for (int i : order)
    {
        if (i > 3 || ! slotAt (i).present)
            continue;
        const auto v = frontViewPoint (slotAt (i), inches, geometry.frontShift);
        out += pathElement ("M" + number (v.x + 12) + " " + number (v.y) + "H" + number (470 - k * drawnDistance (slotAt (i)) + 158),
                            " stroke=\"" + colourOf (i) + "\" stroke-opacity=\"" + (i == selected ? "0.85" : "0.4")
                                + "\" stroke-width=\"1\" stroke-dasharray=\"3 4\" fill=\"none\"");
    }

    out += "<g transform=\"" + std::string (kSideShift) + "\">";
    // Entries of absent slots stay at the origin, so readers have to test present first.
    std::array<Point, 6> fronts {};
    std::array<Point, 6> handles {};
    for (int i : order)
    {
        const auto& slot = slotAt (i);
        if (! slot.present)
            continue;
        const Point p = placeFront (scene, i, room);
        fronts[static_cast<std::size_t> (i)] = p;
        const auto colour = colourOf (i);
        const bool grille = i < 4;
        const double a = drawnAim (slot);
        // The ring grows from radius 13 towards 19 and gets stronger with the pulse; it comes
        // before the drawing so that it stays behind it.
        if (slot.attention && pulse > 0)
            out += circle (p, 13 + 6 * pulse, fillOpacity (colour, 0.5 * pulse));
        if (i == selected || i == hovered)
            out += circle (p, 15, "fill=\"" + colour + "\" fill-opacity=\"0.28\"");
        // Without a drawing a plain default shape stands in, tilted by the aim for the grille
        // slots only.
        if (const auto* entry = drawingOf (slot))
            out += placeGlyph (entry->sideView.svg, colour, glyphPose (slot, i, inches, p));
        else
            out += defaultMicPath (colour, direction (i), p.x, p.y, grille ? signedAim (slot, i) : 0.0);
        // Slots 4 and 5 have no aim to show, so the guides and the handle below are for slots 0 to
        // 3.
        if (! grille)
            continue;
        const Point h = sidePoint (inches, slot);
        handles[static_cast<std::size_t> (i)] = h;
        const bool up = upper (i);
        // A dashed level line and an arc of radius 44 show the aim. The sweep flag follows the
        // half, so the arc bends up above the centre and down below it. At 30 degrees in the upper
        // half it ends 38.1 to the left of the front and 22 above it.
        if (a != 0)
        {
            out += pathElement ("M" + number (p.x) + " " + number (p.y) + "H" + number (p.x - 70),
                                " stroke=\"#9a9aa8\" stroke-width=\"1\" stroke-dasharray=\"3 3\" fill=\"none\"");
            const double ar = radians (a);
            out += pathElement ("M" + number (p.x - 44) + " " + number (p.y) + "A44 44 0 0 " + (up ? "1 " : "0 ") + number (p.x - 44 * std::cos (ar)) + " "
                                    + number (up ? p.y - 44 * std::sin (ar) : p.y + 44 * std::sin (ar)),
                                " stroke=\"" + colour + "\" stroke-width=\"1.6\" fill=\"none\"");
        }
        // poseFor sets a side-address drawing a quarter turn away from the aim axis, so this line
        // ties the handle to the front.
        if (isSideAddress (slot))
            out += pathElement ("M" + number (p.x) + " " + number (p.y) + "L" + number (h.x) + " " + number (h.y),
                                " stroke=\"" + violet + "\" stroke-width=\"1\" stroke-opacity=\"0.6\" stroke-dasharray=\"2 2\" fill=\"none\"");
        out += pathElement ("M" + number (h.x - 13) + " " + number (up ? h.y + 9 : h.y - 9) + "A16 16 0 0 " + (up ? "1 " : "0 ") + number (h.x - 11) + " "
                                + number (up ? h.y - 12 : h.y + 12),
                            " stroke=\"" + violet + "\" stroke-width=\"1.4\" fill=\"none\" marker-end=\"url(#pss-ar)\"");
        out += circle (h, 6, "fill=\"" + violet + "\" stroke=\"#ffffff\" stroke-width=\"1.5\"");
    }

    // Distances and aims, kept clear of each other and of the handles.
    std::vector<Box> obstacles;
    // An estimate, since no font is measured: 0.62 of the font size per character, so seven
    // characters at size 12 count as about 52 units.
    const auto width = [] (std::string_view text, double fontSize) { return characters (text) * fontSize * 0.62; };
    if (slotAt (4).present)
    {
        const auto& label = labels.slots[4].distance;
        const double w = width (label, 12);
        out += dimensionLine (label, "middle", room.x, 360, room.y - 28.5, (room.x + 360) / 2, room.y - 35.5);
        // The text's baseline is at room.y - 35.5 and the box begins 10.2 above it. The same 10.2
        // recurs for the other distance labels, so it has to change everywhere at once.
        obstacles.push_back ({ (room.x + 360) / 2 - w / 2, room.y - 45.7, w, 13.2 });
    }
    if (slotAt (5).present)
    {
        const auto& label = labels.slots[5].distance;
        const double w = width (label, 12);
        const bool closed = scene.closedBack == 1;
        out += dimensionLine (label, closed ? "start" : "middle", 572.1, 628.1, 126, closed ? 594.1 : 614.1, 118);
        // The box follows the text's anchor: it begins at the anchor for a closed back and is
        // centred on it for an open one.
        obstacles.push_back (closed ? Box { 594.1, 107.8, w, 13.2 } : Box { 614.1 - w / 2, 107.8, w, 13.2 });
    }
    for (int i = 0; i < 4; ++i)
        if (slotAt (i).present)
        {
            const auto h = handles[static_cast<std::size_t> (i)];
            // Leaves 3 units around the handle's circle of radius 6.
            obstacles.push_back ({ h.x - 9, h.y - 9, 18, 18 });
        }

    // Says which text the box with the same index in boxes stands for. Both lists have to grow
    // together, and the drawing loop relies on placeLabels keeping the order.
    struct Pending
    {
        int place;
        bool distance;
    };
    std::vector<LabelBox> boxes;
    std::vector<Pending> pending;
    for (int i = 0; i < 4; ++i)
    {
        if (! slotAt (i).present)
            continue;
        const auto p = fronts[static_cast<std::size_t> (i)];
        const double m = (p.x + 470) / 2;
        const double w = width (labels.slots[static_cast<std::size_t> (i)].distance, 12);
        // The box holds the distance text together with its dimension line. Close to the speaker
        // the text is wider than the line, so the wider of the two decides each end, plus 2 units.
        const double x0 = std::min (p.x, m - w / 2) - 2;
        const double x1 = std::max (m + w / 2, 470.0) + 2;
        if (upper (i))
            boxes.push_back ({ x0, p.y - 39.2, x1 - x0, 21.2, -1 });
        else
            boxes.push_back ({ x0, p.y + 20, x1 - x0, 27, 1 });
        pending.push_back ({ i, true });
    }
    for (int i = 0; i < 4; ++i)
    {
        if (! slotAt (i).present || drawnAim (slotAt (i)) == 0)
            continue;
        const auto p = fronts[static_cast<std::size_t> (i)];
        const double w = width (labels.slots[static_cast<std::size_t> (i)].aim, 13);
        const bool up = upper (i);
        // The text's baseline is 10 above the front or 20 below it, and the box begins 11.05 above
        // that; drawing adds the 11.05 back.
        boxes.push_back ({ p.x - 66 - w / 2, (up ? p.y - 10 : p.y + 20) - 11.05, w, 14.3, up ? -1.0 : 1.0 });
        pending.push_back ({ i, false });
    }
    const auto placed = placeLabels (boxes, obstacles, 2, 298);
    for (std::size_t n = 0; n < placed.size(); ++n)
    {
        const int i = pending[n].place;
        const auto& texts = labels.slots[static_cast<std::size_t> (i)];
        const auto p = fronts[static_cast<std::size_t> (i)];
        const auto& b = placed[n];
        if (pending[n].distance)
        {
            const bool up = upper (i);
            const double labelY = up ? b.y + 10.2 : b.y + 24;
            const double lineY = up ? labelY + 7 : labelY - 20;
            const double m = (p.x + 470) / 2;
            const double w = width (texts.distance, 12);
            // Those 22 and 24 units stay under the limit, so the extra upright line appears only
            // when the label was moved clearly away from its microphone.
            if (std::fabs (lineY - p.y) > 26)
                out += pathElement ("M" + number (p.x) + " " + number (p.y > lineY ? p.y - 10 : p.y + 10) + "V" + number (lineY),
                                    " stroke=\"#9a9aa8\" stroke-width=\"0.8\" stroke-dasharray=\"2 2\" fill=\"none\"");
            out += labelBox ({ m - w / 2, labelY - 10.2, w, 13.2 }, texts.distance);
            out += dimensionLine (texts.distance, "middle", p.x, 470, lineY, m, labelY);
        }
        else
        {
            out += labelBox (b, texts.aim);
            out += text (texts.aim, colourOf (i), "middle", b.x + b.width / 2, b.y + 11.05, 13, 700);
        }
    }

    // Comes after the labels so that none of them covers the ring.
    if (selected >= 0)
        out += circle (fronts[static_cast<std::size_t> (selected)], 15, "fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\"");

    std::vector<Point> letters;
    for (int i : order)
    {
        if (! slotAt (i).present || (i != selected && i != hovered))
            continue;
        const auto p = fronts[static_cast<std::size_t> (i)];
        Point l { p.x - 14, i < 4 && ! upper (i) ? p.y + 17 : p.y - 17 };
        // At most two letters are drawn here, the selected and the hovered one. If their discs
        // would overlap, the later one moves to 20 units left of the earlier.
        for (const auto& earlier : letters)
            if (std::hypot (l.x - earlier.x, l.y - earlier.y) < 18)
                l.x = earlier.x - 20;
        out += letterDisc (colourOf (i), labels.slots[static_cast<std::size_t> (i)].letter, l.x, l.y);
        letters.push_back (l);
    }
    out += "</g>";

    // The dots come last and outside the shifted group, so frontViewPoint can be used as it is and
    // guides never cross a dot.
    for (int i : order)
    {
        const auto& slot = slotAt (i);
        if (i > 3 || ! slot.present)
            continue;
        const auto v = frontViewPoint (slot, inches, geometry.frontShift);
        const auto colour = colourOf (i);
        // The coloured disc goes under the dot of radius 12, so it shows as a rim 5.5 wide. Other
        // mark values draw none.
        if (slot.mark == 1)
            out += circle (v, 17.5, "fill=\"#5a5a66\" fill-opacity=\"0.5\"");
        else if (slot.mark == 2)
            out += circle (v, 17.5, "fill=\"#81c784\" fill-opacity=\"0.55\"");
        else if (slot.mark == 3)
            out += circle (v, 17.5, "fill=\"#ef5350\" fill-opacity=\"0.6\"");
        if (slot.attention && pulse > 0)
        {
            out += circle (v, 16 + 6 * pulse, fillOpacity (colour, 0.6 * pulse));
            out += circle (v, 15.5, "fill=\"none\" stroke=\"" + colour + "\" stroke-opacity=\"" + number (pulse) + "\" stroke-width=\"3\"");
        }
        if (i == hovered && i != selected)
            out += circle (v, 18, "fill=\"" + colour + "\" fill-opacity=\"0.35\"");
        // The ring needs at least one step to take, so a scan that is switched on but already
        // stands at its end shows none.
        if (! scanSteps (slot.scan, slot.radiusMm, inches).empty())
            out += circle (v, 15.5, "fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"2\"");
        out += circle (v, 12, "fill=\"" + colour + "\" stroke=\"#ffffff\" stroke-width=\"2.2\"");
        // Text is placed by its baseline, so it goes 4.3 below the centre to look centred in the
        // dot.
        out += text (labels.slots[static_cast<std::size_t> (i)].letter, "#0b0b11", "middle", v.x, v.y + 4.3, 12.5, 700);
        if (i == selected)
            out += circle (v, 19, "fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2.2\"");
    }
    return out + "</svg>\n";
}
}
