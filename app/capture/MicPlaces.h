#pragma once

#include "app/shell/MicSlot.h"
#include "persist/Records.h"
#include "persist/ScanQueries.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The rules of the six microphone places that need no window: the places a session's newest
// captured take and its scans give, the speaker's bound on every grille radius, the value rows'
// bounds and texts and the scan fields' reading. Lengths in millimetres. Message thread.
namespace vesk
{
using Places = std::array<MicSlot, 6>;
using ModelNames = std::map<std::int64_t, std::string>;

// The places as a rebuild resets them: every place off, A to D at their spots around the cone.
Places restingPlaces();

// The places the channels of a captured take stood in, the others at rest; none when no channel
// names a place. A model id the map does not know gives a place without a model.
std::optional<Places> placesFromChannels (const std::vector<library::Channel>& channels, const ModelNames& models);

// Every grille scan off, then each stored grille scan on, its current stop as the radius.
void applyScans (Places& places, const std::vector<library::Scan>& scans);

// The newest captured take decides every place when it names one; the scans go on top.
Places setupFromSession (const Places& current, const std::optional<std::vector<library::Channel>>& channels,
                         const ModelNames& models, const std::vector<library::Scan>& scans);

struct ConeFit
{
    std::array<bool, 6> moved {}; // a grille place's radius, scan start or scan end was moved
    double coneMm = 0;
};

// Holds every grille radius, scan start and scan end to the cone of the speaker; a scanning
// place whose radius no longer lies on its scan's grid starts its series again from there.
ConeFit clampPlacesToCone (Places& places, double speakerInches);

// True when a usable place is on; the rear counts only with an open back.
bool anyPlaceOn (const Places& places, bool backOpen);

namespace capture
{
// Halves away from zero.
double nearest (double x);
// On the 0.01 mm grid.
double onGrid (double mm);

// The end field: -1 (no end) for a blank text, a plain typed number (mm) held to 0..cone, else
// the fallback.
double parseMillimetres (std::string_view text, double fallback, double coneMm);

// The steps a scan can take, on its 0.01 mm grid.
inline constexpr double kFewestStepMm = 1, kMostStepMm = 50, kGridMm = 0.01;

// The step field's step on the 0.01 mm grid when it is a plain typed number within 1..50 mm.
std::optional<double> scanStepFrom (std::string_view text);

// The radius a scan's current stop is stored at: on the grid, 0 when negative, not a number or
// beyond the schema's 10000 mm.
double storedRadius (double mm);

// Where the value rows are: radius, distance, angle (the turn toward the cap).
enum Row
{
    radiusRow = 0,
    distanceRow = 1,
    angleRow = 2,
};

// What a value typed or dragged in the display unit stores, in millimetres or degrees; none
// when the row does not apply to the place or the value is not a finite number. Inches go by
// whole tenths of an inch.
std::optional<double> boundedRowValue (int place, int row, double value, bool inches, double coneMm);

// The text a value row shows of the stored value: whole millimetres or inches to 0.1, capped to
// what the row reaches; whole degrees for the angle.
std::string valueRowText (const MicSlot& slot, int place, int row, bool inches, double coneMm);

// The longest distance of a place: 300 mm on the grille, 5000 mm for the room and rear.
double distanceLimitMm (int place);

// The most a row shows in the unit: floor(mm + 1e-6), or tenths of an inch below the limit.
double largestShown (double limitMm, bool inches);
}
}
