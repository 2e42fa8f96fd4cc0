#pragma once

#include "app/shell/MicSlot.h"
#include "export/MicPlacement.h"
#include "export/RadiusText.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The small text routines the Capture, Mix and Export pages share. No window; any thread.

// Empty, or only spaces, tabs, line feeds and carriage returns.
bool isBlank (std::string_view text);

// The text without leading and trailing spaces, tabs, line feeds and carriage returns.
std::string trimBlanks (std::string_view text);
// True when the texts differ once both are trimmed of blanks.
bool differsTrimmed (std::string_view a, std::string_view b);

// A distance as the pictures label it: in inches or centimetres to 0.1 and "in" or "cm".
std::string distanceWithUnit (bool inches, double millimetres);

// A rate in kHz with at most one decimal: 44100 gives "44.1", 48000 "48", 22050 "22.1".
std::string khzText (double rateHz);

using vesk::radiusToken;
using vesk::mmText;
using vesk::withRadius;

// The model without its maker: "Shure SM57" gives "SM57", "Groove Tubes MD1b FET" "MD1b FET".
std::string shortModelName (const std::string& model);

// Every "{key}" of the template with a value is replaced left to right; inserted values are not
// filled again and a key without a value stays as written.
std::string fillText (std::string_view templateText, const std::vector<std::pair<std::string, std::string>>& values);

namespace vesk
{
// "Mic A" to "Mic D" for places 0 to 3, "Room mic" for 4, "Rear mic" for anything else.
std::string placeName (int place);

namespace capture
{
// A place's level readout: its held peak in whole dB (halves to the even neighbour) and " dB",
// else an em dash without an input or at -60 dB and below; green while -26 to -12 dB inclusive.
struct LevelReadout
{
    std::string text;
    bool green = false;
};
LevelReadout levelReadout (bool hasInput, float heldPeakDb);

// The level class of a held peak: too quiet below -26 dB, too hot above -12 dB, else in range.
int levelClass (float heldPeakDb);

// The noise toggle's caption pieces: the glyph with its two spaces, and the words to translate.
struct NoiseCaption
{
    std::string glyph;
    const char* words;
    std::uint32_t fill;
};
NoiseCaption noiseCaption (bool playing);

// The cone radius in millimetres of a speaker of that many inches (141 when unknown).
using vesk::coneRadiusMm;

// The Capture button's caption: the base caption alone, or followed by " · " and one piece per
// scanning grille place filled from the template's {model}, {radius}, {index} and {total}.
std::string captureButtonText (const std::array<MicSlot, 6>& places, const std::string& base,
                               std::string_view pieceTemplate, const std::string& fallbackModel, double speakerInches);

// A device name as the header's device button shows it: up to 26 characters whole, longer ones
// cut to 25 (trailing blanks trimmed) and "...".
std::string deviceLineName (const std::string& name);
}
}
