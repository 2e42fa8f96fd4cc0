/*
 * Converts stored channels and scans into the places of the capture form and keeps the form's
 * values within their limits. Channels are applied first and scans after them, so a scan's current
 * stop replaces the radius stored with the channel. Lengths are held in millimetres; inches appear
 * only when a value is shown or typed, in whole tenths. The row functions at the end share the
 * limits for grille and farther places.
 */
#include "app/capture/MicPlaces.h"

#include "app/capture/CaptureTexts.h"
#include "export/MicPlacement.h"
#include "model/TypedNumber.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vesk
{
namespace
{
// Places 0 to 3 are on the grille and have a radius, an angle and a scan; the places after them
// have only a distance.
constexpr int kGrillePlaces = 4;
constexpr int kRearPlace = 5;
constexpr double kMmPerInch = 25.4;
constexpr double kMostAngleDeg = 60;
constexpr double kGrilleDistanceMm = 300, kFarDistanceMm = 5000;
constexpr double kLongestStoredMm = 10000; // the schema's bound on a scan's stops

int placeOf (std::string_view code)
{
    for (std::size_t i = 0; i < kSlotIds.size(); ++i)
        if (kSlotIds[i] == code)
            return static_cast<int> (i);
    return -1;
}

std::string modelName (const library::ChannelPlacement& placement, const ModelNames& models)
{
    // A model that is unset or no longer in the list gives an empty name.
    if (placement.micModel)
        if (const auto found = models.find (placement.micModel->value); found != models.end())
            return found->second;
    return {};
}

// Whole tenths of an inch, each 2.54 mm. The value is scaled by 10 rather than divided by 0.1,
// which would give 3.4999... tenths for 0.35 in.
double tenthsToMm (double tenths)
{
    return tenths * kMmPerInch / 10.0;
}

double shownDistance (double mm, bool inches)
{
    // NaN, infinite and negative lengths are shown as 0.
    const double d = std::isfinite (mm) && mm > 0 ? mm : 0.0;
    // 100 mm is 39.37 tenths of an inch, rounded to 39 and shown as 3.9.
    return inches ? capture::nearest (d / kMmPerInch * 10.0) / 10.0 : capture::nearest (d);
}

std::string formatted (double value, bool inches)
{
    char text[48];
    std::snprintf (text, sizeof text, inches ? "%.1f" : "%.0f", value);
    return text;
}
}

Places restingPlaces()
{
    auto places = defaultMicSlots();
    for (auto& place : places)
        place.on = false;
    return places;
}

std::optional<Places> placesFromChannels (const std::vector<library::Channel>& channels, const ModelNames& models)
{
    auto places = restingPlaces();
    bool matched = false;
    for (const auto& channel : channels)
    {
        if (! channel.slot)
            continue;
        const int index = placeOf (*channel.slot);
        if (index < 0)
            continue;
        matched = true;
        auto& place = places[static_cast<std::size_t> (index)];
        const auto& stored = channel.placement;
        place.on = true;
        place.model = modelName (stored, models);
        // A value the channel lacks keeps the default from restingPlaces.
        if (stored.distanceMm)
            place.distanceMm = *stored.distanceMm;
        if (index < kGrillePlaces)
        {
            if (stored.radiusMm)
                place.radiusMm = *stored.radiusMm;
            if (stored.aimDeg)
                place.aimDeg = *stored.aimDeg;
            if (stored.angleDeg)
                place.angleDeg = *stored.angleDeg;
        }
    }
    // No channel with a known slot, as when all channels lack one, gives no value instead of a
    // form with every place off.
    if (! matched)
        return std::nullopt;
    return places;
}

void applyScans (Places& places, const std::vector<library::Scan>& scans)
{
    // Scans are switched off first, so a place without a stored scan does not keep an earlier one
    // running.
    for (int i = 0; i < kGrillePlaces; ++i)
        places[static_cast<std::size_t> (i)].scan.on = false;
    for (const auto& scan : scans)
    {
        const int index = placeOf (scan.place);
        if (index < 0 || index >= kGrillePlaces)
            continue;
        auto& place = places[static_cast<std::size_t> (index)];
        place.scan.on = true;
        place.scan.stepMm = scan.stepMm;
        // An end of -1 stands for a scan without one, the same value parseMillimetres gives for a
        // blank field.
        place.scan.endMm = scan.endMm.value_or (-1.0);
        place.scan.startMm = scan.startMm;
        place.radiusMm = scan.currentMm;
    }
}

Places setupFromSession (const Places& current, const std::optional<std::vector<library::Channel>>& channels,
                         const ModelNames& models, const std::vector<library::Scan>& scans)
{
    auto result = current;
    // Without usable channels the current places stay, but the scans are still applied to them.
    if (channels)
        if (auto built = placesFromChannels (*channels, models))
            result = *built;
    applyScans (result, scans);
    return result;
}

ConeFit clampPlacesToCone (Places& places, double speakerInches)
{
    ConeFit fit;
    fit.coneMm = coneRadiusMm (speakerInches);
    const double cone = fit.coneMm;
    for (int i = 0; i < kGrillePlaces; ++i)
    {
        auto& place = places[static_cast<std::size_t> (i)];
        auto& scan = place.scan;
        // Compared before anything is changed, because the result reports which places moved. A
        // value exactly at the edge does not count as moved, and an end of -1 is never above it.
        const bool radiusMoved = place.radiusMm > cone, startMoved = scan.startMm > cone, endMoved = scan.endMm > cone;
        if (radiusMoved)
            place.radiusMm = cone;
        if (startMoved)
            scan.startMm = cone;
        if (endMoved)
            scan.endMm = cone;
        if ((radiusMoved || startMoved) && scan.on)
        {
            // A radius off the scan's grid cannot be reached by its steps: the series starts anew.
            if (! (scan.stepMm >= 1))
                scan.startMm = place.radiusMm;
            else
            {
                const double d = place.radiusMm - scan.startMm;
                // With a start of 0, a step of 10 and a radius cut to 125 mm, n is 13 and the rest
                // is 5, so the series restarts at 125. A radius cut to 120 gives n as 12 and no
                // rest, and the start stays 0.
                const double n = capture::nearest (d / scan.stepMm);
                if (std::abs (d - n * scan.stepMm) >= 1e-6)
                    scan.startMm = place.radiusMm;
            }
        }
        fit.moved[static_cast<std::size_t> (i)] = radiusMoved || startMoved || endMoved;
    }
    return fit;
}

bool anyPlaceOn (const Places& places, bool backOpen)
{
    // The rear place counts only while the back is open, even if it is switched on.
    for (int i = 0; i < 6; ++i)
        if (places[static_cast<std::size_t> (i)].on && (i != kRearPlace || backOpen))
            return true;
    return false;
}

namespace capture
{
double nearest (double x)
{
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
    return std::round (x);
}

double onGrid (double mm)
{
    return nearest (mm * 100.0) / 100.0;
}

double parseMillimetres (std::string_view text, double fallback, double coneMm)
{
    const std::string typed (text);
    // A blank field gives -1, unreadable text gives the fallback, and a number is brought into 0
    // to the cone's radius.
    if (isBlank (typed))
        return -1;
    if (const auto value = typed::readPlain (typed))
        return std::clamp (*value, 0.0, coneMm);
    return fallback;
}

std::optional<double> scanStepFrom (std::string_view text)
{
    const auto value = typed::readPlain (text);
    if (! value)
        return std::nullopt;
    // Rounded to hundredths before the range test, so the value tested is the one returned.
    const double step = onGrid (*value);
    if (step < kFewestStepMm || step > kMostStepMm)
        return std::nullopt;
    return step;
}

double storedRadius (double mm)
{
    // A negative, NaN or too long radius becomes 0 and is not cut to the bound.
    if (! (mm >= 0) || mm > kLongestStoredMm)
        return 0;
    return onGrid (mm);
}

double distanceLimitMm (int place)
{
    return place < kGrillePlaces ? kGrilleDistanceMm : kFarDistanceMm;
}

double largestShown (double limitMm, bool inches)
{
    // Rounded down so the largest value shown does not exceed the limit: 300 mm is 118.11 tenths,
    // shown as 11.8. The small addition keeps a limit that falls just under a whole step through
    // floating-point error from losing that step.
    return inches ? std::floor (limitMm / kMmPerInch * 10.0 + 1e-6) / 10.0 : std::floor (limitMm + 1e-6);
}

std::optional<double> boundedRowValue (int place, int row, double value, bool inches, double coneMm)
{
    if (! std::isfinite (value) || place < 0 || place > kRearPlace)
        return std::nullopt;
    const bool grille = place < kGrillePlaces;
    // Only grille places have an angle; it is rounded to whole degrees and held within 0 to 60.
    if (row == angleRow)
        return grille ? std::optional<double> (std::clamp (nearest (value), 0.0, kMostAngleDeg)) : std::nullopt;
    if (row != distanceRow && row != radiusRow)
        return std::nullopt;
    if (row == radiusRow && ! grille)
        return std::nullopt;

    const double limit = row == distanceRow ? distanceLimitMm (place) : coneMm;
    double mm = 0;
    if (inches)
    {
        // The limit is applied in whole tenths. Typing 12 inches for a grille distance gives 120
        // tenths, cut to 118, which is stored as 299.72 mm.
        const double mostTenths = std::floor (limit / kMmPerInch * 10.0 + 1e-6);
        mm = tenthsToMm (std::clamp (nearest (value * 10.0), 0.0, mostTenths));
    }
    else
        mm = std::clamp (nearest (value), 0.0, std::floor (limit + 1e-6));
    // A radius is also put on the grid of hundredths of a millimetre, as storedRadius does; a
    // distance is returned as it is.
    return row == radiusRow ? std::max (0.0, onGrid (mm)) : mm;
}

std::string valueRowText (const MicSlot& slot, int place, int row, bool inches, double coneMm)
{
    if (row == angleRow)
        return std::to_string (static_cast<long long> (nearest (std::isfinite (slot.aimDeg) ? slot.aimDeg : 0.0)));
    if (row == distanceRow)
    {
        const double shown = shownDistance (slot.distanceMm, inches);
        // Only grille distances are capped for display; the farther places show their stored
        // distance even beyond their limit.
        return formatted (place < kGrillePlaces ? std::min (shown, largestShown (kGrilleDistanceMm, inches)) : shown, inches);
    }
    return formatted (std::min (largestShown (coneMm, inches), shownDistance (slot.radiusMm, inches)), inches);
}
}
}
