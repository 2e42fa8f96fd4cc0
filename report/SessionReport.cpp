#include "report/SessionReport.h"

#include "export/MicPlacement.h"
#include "export/RadiusText.h"
#include "kit/appkit/Fill.h"
#include "kit/appkit/Utf8Text.h"
#include "model/Tr.h"
#include "report/PlacementScene.h"
#include "report/ReportPieces.h"

#include <cmath>
#include <cstdio>

namespace vesk::report
{
namespace
{
using korvell::appkit::fromUtf8;
using korvell::appkit::i18n::fill;

juce::String oneDecimal (double value)
{
    char text[64];
    std::snprintf (text, sizeof text, "%.1f", std::isfinite (value) ? std::clamp (value, -1e15, 1e15) : 0.0);
    return text;
}

juce::String row (const juce::StringArray& cells)
{
    return "| " + cells.joinIntoString (" | ") + " |\n";
}

juce::String separator (int columns)
{
    return "|" + juce::String::repeatedString ("---|", columns) + "\n";
}

juce::String cellsHtml (const juce::StringArray& cells)
{
    juce::String out = "<tr>";
    for (const auto& cell : cells)
        out += "<td>" + detail::escapeHtml (cell) + "</td>";
    return out + "</tr>";
}

juce::String bold (const char* label, const juce::String& value)
{
    return "<div><b>" + tr (label) + "</b> " + value + "</div>";
}
}

TakeReport takeReport (const juce::String& label, const library::Take& take, const std::vector<library::Channel>& channels,
                       const ModelNameOf& modelNameOf, bool inches, double speakerSizeIn, std::optional<SessionMeta> meta)
{
    TakeReport report;
    report.label = label;
    report.captureTime = juce::Time (take.capturedAt).formatted ("%Y%m%d-%H%M%S").toStdString();
    report.interface = take.interface.value_or (std::string {});
    report.meta = std::move (meta);
    for (const auto& channel : channels)
    {
        const auto model = modelNameOf ? modelNameOf (channel.placement.micModel) : std::string {};
        const auto placement = MicPlacement::fromChannel (channel, model, inches, speakerSizeIn);
        MicRow r;
        r.model = placement.model;
        r.kind = placement.kind;
        r.location = placement.kind == "grille" ? placement.zone : placement.kind;
        r.axis = placement.axisText;
        r.dist = placement.distanceText + " " + placement.unitText;
        r.input = placement.input;
        r.slot = placement.slot;
        r.radius = placement.radiusMm;
        r.angle = placement.angleDeg;
        r.aim = placement.aimDeg;
        if (const auto& m = channel.measurement)
        {
            r.peak = m->gatePeakDbfs;
            r.gateSnr = m->gateSnr;
            r.snr = m->snrDb.value_or (0.0);
            r.latency = static_cast<std::int32_t> (std::clamp<std::int64_t> (m->latencySamples, INT32_MIN, INT32_MAX));
            r.delay = m->delaySamples < 1 ? 0 : m->delaySamples;
        }
        report.rows.push_back (std::move (r));
    }
    return report;
}

juce::String markdown (const juce::String& sessionName, const SessionMeta& sessionWords, const juce::String& interfaceName,
                       const std::vector<TakeReport>& reports)
{
    auto out = "# " + fill (tr ("{app} session: {session}"), { { "app", "Halcyra" }, { "session", sessionName } }) + "\n\n";
    out += detail::rigMd (sessionWords) + "- " + tr ("interface") + ": " + interfaceName + "\n\n";

    const auto header = detail::tableHeader();
    out += row (header) + separator (header.size());
    for (const auto& report : reports)
        for (const auto& r : report.rows)
            out += row (detail::levelCells (report.label, report.captureTime, r));

    const auto columns = detail::micTableColumns();
    for (const auto& report : reports)
    {
        out += "\n## " + report.label + "\n\n";
        out += report.meta ? detail::rigMd (*report.meta) : "- " + tr ("rig") + ": " + tr ("not recorded") + "\n";
        if (! report.interface.empty())
            out += "- " + tr ("interface") + ": " + fromUtf8 (report.interface) + "\n";
        out += "\n" + row (columns) + separator (columns.size());
        for (const auto& r : report.rows)
            out += row (detail::placeCells (r));
    }
    return out;
}

juce::String html (const juce::String& sessionName, const SessionMeta& sessionWords, const juce::String& interfaceName,
                   const std::vector<TakeReport>& reports)
{
    using detail::escapeHtml;
    const auto name = escapeHtml (sessionName);
    juce::String out = "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
                       "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"><title>";
    out += tr ("Halcyra") + juce::String::fromUTF8 (" \xe2\x80\x94 ") + name + "</title><style>";
    out += "body{margin:0;background:#16181d;color:#e6e6ea;font:14px/1.55 -apple-system,BlinkMacSystemFont,'Segoe UI',Roboto,sans-serif;padding:28px}"
           "h1{font-size:20px;margin:0 0 2px;color:#fff;font-weight:700}h1 span{color:#9778ff}"
           ".meta{color:#b9a6ff;margin:16px 0 22px;display:grid;gap:3px}.meta b{color:#e6e6ea;font-weight:600}"
           ".wrap{overflow-x:auto;border:1px solid #2b2f36;border-radius:8px}"
           "table{border-collapse:collapse;width:100%;font-size:13px}"
           "th,td{padding:7px 11px;text-align:left;border-bottom:1px solid #23262d;white-space:nowrap}"
           "th{color:#ff8a3d;font-weight:600;background:#1c1f26;position:sticky;top:0}"
           "tbody tr:hover td{background:#1b1e25}"
           ".foot{color:#6b7280;margin-top:20px;font-size:12px}";
    out += "</style></head><body>";
    out += "<h1>" + tr ("Halcyra") + juce::String::fromUTF8 (" <span>\xc2\xb7 ") + name + "</span></h1>";
    out += "<div class=\"meta\">" + detail::rigHtml (sessionWords) + bold ("Interface:", escapeHtml (interfaceName)) + "</div>";

    out += "<div class=\"wrap\"><table><thead>" + detail::headerRow (detail::tableHeader()) + "</thead><tbody>";
    for (const auto& report : reports)
        for (const auto& r : report.rows)
            out += cellsHtml (detail::levelCells (report.label, report.captureTime, r));
    out += "</tbody></table></div>";

    for (const auto& report : reports)
    {
        out += "<h2 style=\"font-size:16px;margin:28px 0 0;color:#fff;font-weight:600\">" + escapeHtml (report.label) + "</h2>";
        out += "<div class=\"meta\" style=\"margin:8px 0 12px\">";
        out += report.meta ? detail::rigHtml (*report.meta) : bold ("Rig:", tr ("not recorded"));
        if (! report.interface.empty())
            out += bold ("Interface:", escapeHtml (fromUtf8 (report.interface)));
        out += "</div><div class=\"wrap\"><table><thead>" + detail::headerRow (detail::micTableColumns()) + "</thead><tbody>";
        for (const auto& r : report.rows)
            out += cellsHtml (detail::placeCells (r));
        out += "</tbody></table></div>";
    }
    out += "<div class=\"foot\">" + fill (tr ("Generated by {app}"), { { "app", "Halcyra" } });
    return out + juce::String::fromUTF8 (" \xc2\xb7 Marrowfen</div></body></html>");
}

namespace detail
{
juce::String rigMd (const SessionMeta& meta)
{
    const auto lines = rigText (meta, "x", [] (const juce::String& value) { return value; });
    auto out = "- " + tr ("cabinet") + ": " + lines.cabinet + "\n";
    out += "- " + tr ("instrument/enclosure") + ": " + lines.instrumentEnclosure + "\n";
    if (lines.amp.isNotEmpty())
        out += "- " + tr ("amp") + ": " + lines.amp + "\n";
    if (lines.room.isNotEmpty())
        out += "- " + tr ("room") + ": " + lines.room + "\n";
    return out;
}

juce::StringArray tableHeader()
{
    return { "take", "time", "mic", "location", "position", "dist", "axis", "in", "peak dBFS", "SNR", "delay" };
}

juce::StringArray levelCells (const juce::String& label, const std::string& captureTime, const MicRow& row)
{
    return { label,
             clockTime (captureTime),
             fromUtf8 (row.model),
             fromUtf8 (row.kind),
             fromUtf8 (withRadius (row.location, row.radius)),
             fromUtf8 (row.dist),
             fromUtf8 (row.axis),
             juce::String (row.input),
             oneDecimal (row.peak),
             oneDecimal (row.snr) + " dB",
             "+" + juce::String (row.delay) };
}

juce::StringArray placeCells (const MicRow& row)
{
    const int index = placement::slotIndex (row.slot);
    const bool grille = index >= 0 && index <= 3;
    juce::StringArray cells;
    cells.add (index < 0 ? tr ("imported IR") : fromUtf8 (placeText (index)));
    cells.add (fromUtf8 (row.model));
    cells.add (grille ? fromUtf8 (row.location) : juce::String());
    cells.add (grille && row.radius >= 0 ? fromUtf8 (mmText (row.radius) + " mm") : juce::String());
    cells.add (grille && row.angle >= 0 ? fromUtf8 (degreesText (row.angle)) : juce::String());
    cells.add (grille && row.aim >= 0 ? fromUtf8 (degreesText (row.aim)) : juce::String());
    cells.add (fromUtf8 (row.dist).trim());
    return cells;
}

juce::String clockTime (const std::string& captureTime)
{
    if (captureTime.size() < 15)
        return {};
    return fromUtf8 (captureTime.substr (9, 2) + ":" + captureTime.substr (11, 2) + ":" + captureTime.substr (13, 2));
}
}
}
