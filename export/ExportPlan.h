#pragma once

#include "export/FilePieces.h"
#include "persist/Records.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vesk::exportplan
{
// What the Export page has ticked, in the page's order.
struct Selection
{
    bool length1024 = false;
    bool length2048 = false;
    bool length4096 = false;
    bool length200ms = false;
    bool length500ms = false;
    bool rate44k1 = false;
    bool rate48k = false;
    bool rate96k = false;
    bool perMic = false; // one IR file per microphone
    bool mix = false;    // one IR file of the mix
    bool raw = false;    // the raw recordings
};

// A take's microphones in channel order: one piece and one set of facts each.
struct MicNames
{
    std::vector<std::string> pieces;
    std::vector<MicFacts> facts;
};

// What file names are built from.
struct NameParts
{
    std::string author;
    std::string cabName; // the cabinet model's word from the rig: the automatic cab part
    MicNames mics;
    std::optional<std::string> typedCode; // absent until the Code field was edited; then kept even when empty
    std::string fileCabName; // the session's own cab name for files; empty: the automatic one
};

enum class DeliverableKind : std::uint8_t
{
    ir = 0,
    raw = 1,
};

// One planned file.
struct Deliverable
{
    std::string path; // relative to the export folder, parts joined by "/"
    std::int32_t micIndex = -1; // in channel order; -1 for the mix
    DeliverableKind kind = DeliverableKind::ir;
    std::string rawSource; // a raw recording's own name; empty for IRs
    double rateHz = 0;     // 0 for a raw recording, which keeps the take's rate
    std::int32_t lengthSamples = 0; // 0 for a raw recording, which keeps its whole length

    bool operator== (const Deliverable&) const = default;
};

// Every file an export writes, rate by rate, within a rate microphone by microphone with the mix
// last, within a microphone length by length; the raw recordings after all IRs. micCount must be
// the number of pieces in the parts. With one microphone no mix file is planned.
std::vector<Deliverable> plan (const Selection& selection, const NameParts& parts, int micCount);

std::string micFileStem (const NameParts& parts, std::size_t i);
std::string mixFileStem (const NameParts& parts);

// The export code, "-" and the cab part; only the cab part without a code.
std::string filePrefix (const NameParts& parts);

// The typed code when there is one (even empty), else the author's initials; ASCII letters and
// digits only, at most 8, letter case as typed.
std::string codeOf (const NameParts& parts);

// The first letter or digit of each word of the author's name, upper-cased, at most 8.
std::string initials (const std::string& author);

// The session's cab name for files when it keeps anything, else the cabinet model's word.
std::string cabStem (const NameParts& parts);

// Puts the text in front of a trailing ".wav" (exact case), else appends it.
std::string insertBeforeWav (const std::string& path, const std::string& text);

// The path with "-" and the mix's slug before ".wav": every mix entry of a plan gets it.
std::string withSuffix (const Deliverable& deliverable, const std::string& mixName);

// The take's microphone pieces and facts; modelNameOf may be empty (every model name empty).
MicNames micNames (const std::vector<library::Channel>& channels,
                   const std::function<std::string (const std::optional<library::Id<library::MicModelTag>>&)>& modelNameOf,
                   bool inchesWhenNoUnit, int takeNumber, double speakerSizeIn);

// The cab name the session stores for files: empty while the typed one is the automatic one.
std::string cleanCabName (const std::string& typed, const std::string& automatic);
}
