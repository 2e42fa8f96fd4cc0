/*
 * Turns one pack take into the texts and markup its reports share: a style sheet, a placement
 * picture, table rows, titles and rig lines. placedTake narrows the take to what the pictures
 * read, and takePictures carries that through the scene, labels and geometry to SVG. The rig goes
 * through metaOf into a SessionMeta, then rigText lays out its lines, and rigHtml wraps them in
 * rows. Escaping happens once, where rigHtml hands escapeHtml to rigText, so the small helpers
 * insert what they are given as it is.
 */
#include "report/ReportPieces.h"

#include "export/MicPlacement.h"
#include "export/RadiusText.h"
#include "kit/appkit/Utf8Text.h"
#include "model/Tr.h"
#include "report/PlacementPicture.h"
#include "report/SvgText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace vesk::report::detail
{
namespace
{
using korvell::appkit::fromUtf8;

// Selector and declarations, written by css in this order. The size must equal the number of rows:
// a larger one leaves null pointers that css would turn into std::string. The tabs work without
// script through adjacent siblings, so the markup has to place each .tk input directly before its
// .tab and that directly before its .take. The input is made transparent, not display:none, so it
// can still take keyboard focus. css defines violet, lilac and orange only; --c has to be set on
// the elements that use it or on their ancestors.
constexpr std::array<std::pair<const char*, const char*>, 36> kRules { {
    { "*", "box-sizing:border-box" },
    { "body", "margin:0 auto;max-width:1240px;background:#16181d;color:#e6e6ea;font:14px/1.55 -apple-system,BlinkMacSystemFont,'Segoe UI',Roboto,sans-serif;padding:28px" },
    { "h1", "font-size:22px;margin:0;color:#fff;font-weight:700" },
    { ".by", "color:var(--lilac);margin:2px 0 18px" },
    { "h2", "font-size:16px;margin:28px 0 6px;color:#fff;font-weight:600" },
    { ".defs", "position:absolute;width:0;height:0;overflow:hidden" },
    { ".takes", "display:flex;flex-wrap:wrap;gap:6px" },
    { ".tk", "position:absolute;opacity:0;width:1px;height:1px;margin:0" },
    { ".tab", "order:0;padding:4px 12px;border:1px solid #2b2f36;border-radius:14px;cursor:pointer;color:#b9b9c4;user-select:none" },
    { ".tab:hover", "border-color:var(--violet);color:#fff" },
    { ".tk:checked+.tab", "background:var(--violet);border-color:var(--violet);color:#fff" },
    { ".tk:focus-visible+.tab", "outline:2px solid var(--orange);outline-offset:2px" },
    { ".take", "order:1;width:100%;display:none;margin-top:12px" },
    { ".tk:checked+.tab+.take", "display:block" },
    { ".meta", "color:var(--lilac);margin:4px 0 12px;display:grid;gap:3px" },
    { ".meta b", "color:#e6e6ea;font-weight:600" },
    { ".scene", "position:relative;border:1px solid #2b2f36;border-radius:8px;background:#1b1d23" },
    { ".scene svg", "display:block;width:100%;height:auto" },
    { ".spot,.body", "position:absolute;display:block;border-radius:999px;cursor:help;outline:none" },
    { ".body", "transform-origin:0 50%" },
    { ".spot:hover,.spot:focus,.body:hover,.body:focus", "box-shadow:0 0 0 2px var(--c);background:rgba(255,255,255,.06)" },
    { ".card", "display:none;position:absolute;z-index:2;pointer-events:none;min-width:190px;padding:8px 11px;background:#1c1f26;border:1px solid var(--c);border-radius:8px;font-size:12.5px;line-height:1.5;white-space:nowrap;box-shadow:0 6px 18px rgba(0,0,0,.45)" },
    { ".card b", "display:block;color:var(--c);font-weight:700" },
    { ".card span", "display:block" },
    { ".card .m", "color:#fff;font-weight:600;margin-bottom:2px" },
    { ".card i", "font-style:normal;color:#8a8a99;display:inline-block;min-width:62px" },
    { ".hit:hover .card,.hit:focus-within .card", "display:block" },
    { ".hint", "color:#8a8a99;font-size:12px;margin:6px 0 14px" },
    { ".wrap", "overflow-x:auto;border:1px solid #2b2f36;border-radius:8px" },
    { "table", "border-collapse:collapse;width:100%;font-size:13px" },
    { "th,td", "padding:7px 11px;text-align:left;border-bottom:1px solid #23262d;white-space:nowrap" },
    { "th", "color:var(--orange);font-weight:600;background:#1c1f26" },
    { "tbody tr:hover td", "background:#1b1e25" },
    { ".dot", "display:inline-block;width:9px;height:9px;border-radius:50%;margin-right:7px;background:var(--c)" },
    { ".text", "white-space:pre-wrap;color:#d4d4dc;max-width:820px" },
    { ".foot", "color:#6b7280;margin-top:26px;font-size:12px" },
} };

std::string words (const Look& look, const std::string& code)
{
    // Without a word lookup in the look, the stored code itself is shown.
    return look.words ? look.words (code) : code;
}

// The value goes in unescaped because it may already hold entities; callers escape it first.
juce::String div (const char* label, const juce::String& value)
{
    return "<div><b>" + tr (label) + "</b> " + value + "</div>";
}
}

placement::PlacedTake placedTake (const PackTake& take)
{
    placement::PlacedTake out;
    out.speakerInches = take.rig.speakerSizeIn;
    out.backCode = take.rig.cabBack;
    // The braces fill PlacedChannel by position. Radius, angle and aim have the same type there,
    // so swapping two of them would still compile and draw a wrong picture.
    for (const auto& c : take.channels)
        out.channels.push_back ({ c.slot, c.micModel, c.radiusMm, c.angleDeg, c.aimDeg, c.distanceMm });
    return out;
}

std::string css (const Look& look)
{
    // The three look colours become custom properties, so the rules can name them through var()
    // and kRules can stay constant.
    std::string out = "<style>:root{--violet:" + placement::parseColour (look.violet) + ";--lilac:" + placement::parseColour (look.lilac)
                    + ";--orange:" + placement::parseColour (look.orange) + "}";
    for (const auto& [selector, declarations] : kRules)
        out += std::string (selector) + "{" + declarations + "}";
    return out + "</style>";
}

std::string takePictures (const PackTake& take, const Look& look, const Captions& captions)
{
    const auto placed = placedTake (take);
    const placement::Scene scene (placed, look);
    // The geometry is given no earlier picture's result, so the room microphone's spot depends on
    // this take alone and the same arguments give the same picture.
    return placement::svg (scene, placement::labelsFor (placed, captions), {}, placement::geometryOf (scene, {}));
}

juce::StringArray micTableColumns()
{
    // The order is shared with micCells, which fills its seven cells by number; a change here
    // needs the same change there.
    return { "place", "mic", "zone", "radius", "angle", "aim", "distance" };
}

juce::String headerRow (const juce::StringArray& columns)
{
    juce::String out = "<tr>";
    for (const auto& column : columns)
        out += "<th>" + column + "</th>";
    return out + "</tr>";
}

std::string placeText (int index)
{
    // The range check also keeps the letter arithmetic within A to F. Index 1 gives "B", the dot
    // and the grille word; index 4 gives "E" and the room word.
    if (index < 0 || index > 5)
        return {};
    return std::string (1, static_cast<char> ('A' + index)) + " \xc2\xb7 " + zoneWord (index).toStdString();
}

std::string degreesText (double degrees)
{
    // Casting a double outside the range of long long is undefined, so the value is made finite
    // and clamped before the cast. For example, -2.5 rounds to -3.
    const double value = std::isfinite (degrees) ? std::clamp (degrees, -1e15, 1e15) : 0.0;
    return std::to_string (static_cast<long long> (std::round (value))) + "\xc2\xb0";
}

std::vector<std::string> micCells (const PackChannel& channel, bool inches, double speakerInches)
{
    // Cells start empty and stay so where a value is absent. Radius, zone, angle and aim are
    // filled for grille places only, even if a room or rear channel carries them. A place code
    // that is not known is written as it stands.
    std::vector<std::string> cells (7);
    const int index = placement::slotIndex (channel.slot);
    const bool grille = index >= 0 && index <= 3;
    cells[0] = index < 0 ? channel.slot : placeText (index);
    cells[1] = channel.micModel;
    if (grille && channel.radiusMm)
    {
        // The zone limits are millimetres on a 12-inch speaker, so the radius is scaled to that
        // size first. With a usable size of 10 inches, 40 mm becomes 48 and reads as Cap Edge,
        // while the radius cell still shows the unscaled 40. Each limit belongs to the outer zone:
        // exactly 30 is Cap Edge, 54 is Cone and 108 is Cone Edge.
        const double onTwelve = (std::isfinite (*channel.radiusMm) ? *channel.radiusMm : 0.0) * 12.0 / usableSpeakerInches (speakerInches);
        cells[2] = partWord (onTwelve < 30 ? 0 : onTwelve < 54 ? 1 : onTwelve < 108 ? 2 : 3).toStdString();
        cells[3] = mmText (*channel.radiusMm) + " mm";
    }
    if (grille && channel.angleDeg)
        cells[4] = degreesText (*channel.angleDeg);
    if (grille && channel.aimDeg)
        cells[5] = degreesText (*channel.aimDeg);
    cells[6] = distanceText (inches, channel.distanceMm) + (inches ? " in" : " cm");
    return cells;
}

juce::String takeTitle (const PackTake& take)
{
    auto title = "Take " + juce::String (take.number);
    // A name that is present but empty still adds the dash. Nothing is escaped here, so a caller
    // writing HTML has to do it.
    if (take.name)
        title += " - " + fromUtf8 (*take.name);
    return title;
}

SessionMeta metaOf (const PackRig& rig, const Look& look)
{
    // Stored codes go through the look's words, while model names are copied as typed. Absent
    // optional values become empty strings, which rigText treats as blank.
    SessionMeta meta;
    meta.instrument = words (look, rig.instrument);
    meta.enclosure = words (look, rig.enclosure);
    meta.cabModel = rig.cabModel;
    meta.speaker = rig.speakerModel.value_or (std::string {});
    meta.speakerCount = std::to_string (rig.speakerCount);
    meta.speakerSize = placement::number (rig.speakerSizeIn);
    meta.tweeter = rig.hasTweeter ? "tweeter" : "no tweeter";
    meta.back = words (look, rig.cabBack);
    meta.amp = rig.ampModel.value_or (std::string {});
    meta.ampType = words (look, rig.ampType);
    meta.room = rig.roomKind ? words (look, *rig.roomKind) : std::string {};
    return meta;
}

RigLines rigText (const SessionMeta& meta, const juce::String& separator, const std::function<juce::String (const juce::String&)>& piece)
{
    // piece sees only values, never the brackets, commas or separator, so an escaping piece leaves
    // the layout intact.
    const auto p = [&piece] (const std::string& value) { return piece (fromUtf8 (value)); };
    const auto blank = [] (const std::string& value) { return fromUtf8 (value).trim().isEmpty(); };

    juce::StringArray parts;
    // Count and size lead the list even when the rest is blank. A count of 2, size 12, blank back
    // and speaker, and "no tweeter" give "2×12, no tweeter" inside the brackets when the separator
    // is "×".
    parts.add (p (meta.speakerCount) + separator + p (meta.speakerSize));
    for (const auto* value : { &meta.back, &meta.speaker, &meta.tweeter })
        if (! blank (*value))
            parts.add (p (*value));

    RigLines lines;
    lines.cabinet = p (meta.cabModel) + " (" + parts.joinIntoString (", ") + ")";
    lines.instrumentEnclosure = p (meta.instrument) + " / " + p (meta.enclosure);
    // Both are trimmed before the choice, so spaces alone count as missing. With both present the
    // type goes in brackets; with one, it stands alone; with neither, piece gets an empty string.
    const auto amp = fromUtf8 (meta.amp).trim(), type = fromUtf8 (meta.ampType).trim();
    if (amp.isNotEmpty() && type.isNotEmpty())
        lines.amp = piece (amp) + " (" + piece (type) + ")";
    else
        lines.amp = piece (amp.isNotEmpty() ? amp : type);
    if (! blank (meta.room))
        lines.room = p (meta.room);
    return lines;
}

juce::String rigHtml (const SessionMeta& meta)
{
    const auto lines = rigText (meta, juce::String::fromUTF8 ("\xc3\x97"), escapeHtml);
    auto out = div ("Cabinet:", lines.cabinet) + div ("Instrument / enclosure:", lines.instrumentEnclosure);
    // Amp and room rows are left out when empty; escapeHtml keeps an empty text empty, so the test
    // still holds after escaping.
    if (lines.amp.isNotEmpty())
        out += div ("Amp:", lines.amp);
    if (lines.room.isNotEmpty())
        out += div ("Room:", lines.room);
    return out;
}

juce::String escapeHtml (const juce::String& text)
{
    // The ampersand has to go first, or the entities made by the later steps would be escaped
    // again and "<" would end as "&amp;lt;". For the same reason a text must pass through here
    // only once.
    return text.replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;").replace ("\"", "&quot;").replace ("'", "&#39;");
}

juce::String zoneWord (int slot)
{
    if (slot >= 0 && slot <= 3)
        return tr ("Grille");
    return slot == 4 ? tr ("Room") : slot == 5 ? tr ("Rear") : juce::String();
}

juce::String partWord (int part)
{
    // The order matches the zone numbers micCells derives from the scaled radius, from the centre
    // outwards.
    static constexpr std::array<const char*, 4> kParts { "Cap", "Cap Edge", "Cone", "Cone Edge" };
    return part >= 0 && part < 4 ? tr (kParts[static_cast<std::size_t> (part)]) : juce::String();
}
}
