#pragma once

#include "export/SessionMeta.h"
#include "persist/Records.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The session bundle's two reports, "report.md" and "report.html", of the same content. The
// writers return text with "\n" line ends; the bundle writes them with CR LF. Any thread.
namespace vesk::report
{
// One microphone of a reported take; UTF-8 texts.
struct MicRow
{
    std::string model;    // empty when the channel names none
    std::string kind;     // "grille", "room", "rear"
    std::string location; // the zone text for a grille place, else the kind
    std::string axis;
    std::string dist; // the distance text, a blank and the unit
    std::int32_t input = 0;
    double peak = 0;    // dBFS
    double gateSnr = 0;
    double snr = 0;     // dB; 0 when not measurable
    std::int32_t latency = 0;
    std::int64_t delay = 0; // samples; below 1 as 0
    double radius = -1;     // mm; -1 when not stated
    std::string slot;       // empty for an imported IR
    double angle = -1;
    double aim = -1;
};

struct TakeReport
{
    juce::String label;
    std::string captureTime; // local time, "%Y%m%d-%H%M%S"
    std::string interface;
    std::optional<SessionMeta> meta; // absent when the take's rig was not read
    std::vector<MicRow> rows;
};

using ModelNameOf = std::function<std::string (const std::optional<library::Id<library::MicModelTag>>&)>;

TakeReport takeReport (const juce::String& label, const library::Take& take, const std::vector<library::Channel>& channels,
                       const ModelNameOf& modelNameOf, bool inches, double speakerSizeIn, std::optional<SessionMeta> meta);

// Markdown; no value is escaped.
juce::String markdown (const juce::String& sessionName, const SessionMeta& sessionWords, const juce::String& interfaceName,
                       const std::vector<TakeReport>& reports);

// One self-contained page without script; every value escaped.
juce::String html (const juce::String& sessionName, const SessionMeta& sessionWords, const juce::String& interfaceName,
                   const std::vector<TakeReport>& reports);

namespace detail
{
juce::String rigMd (const SessionMeta& meta);
// The summary table's eleven columns.
juce::StringArray tableHeader();
juce::StringArray levelCells (const juce::String& label, const std::string& captureTime, const MicRow& row);
// One cell per column of micTableColumns.
juce::StringArray placeCells (const MicRow& row);
// "HH:MM:SS" of a "%Y%m%d-%H%M%S" text; empty for a shorter text.
juce::String clockTime (const std::string& captureTime);
}
}
