/*
 * Turns a take's placement figures into the values and positions the picture is drawn from. The
 * Scene constructor and labelsFor both sort channels into slots by place code, one keeping the
 * figures and the other the texts. Slots keep the raw figures, and the functions in detail limit
 * them whenever they are read, so drawing code should go through those instead of the fields. All
 * positions share one frame: the speaker's centre is at height 150, at 116 plus the shift in the
 * front view, and the side view measures distance leftwards from 470.
 */
#include "report/PlacementScene.h"

#include "export/MicPlacement.h"
#include "kit/appkit/MicGlyphs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vesk::placement
{
namespace glyphs = korvell::appkit::micglyphs;

namespace detail
{
double finite (double value)
{
    return std::isfinite (value) ? value : 0.0;
}

double drawSize (double speakerInches)
{
    // A missing or impossible size is drawn as 12 inches, others are held between 6 and 18, so
    // unitsPerMm never divides by zero.
    return std::isfinite (speakerInches) && speakerInches > 0 ? std::clamp (speakerInches, 6.0, 18.0) : 12.0;
}

double unitsPerMm (double speakerInches)
{
    // Larger speakers get a smaller scale, so that they fill a similar space: 0.7 units per mm at
    // 12 inches, 1.4 at 6 and about 0.47 at 18.
    return 0.7 * 12.0 / drawSize (speakerInches);
}

double foldedAngle (double angleDeg)
{
    // fmod keeps the sign, so -30 stays -30 and becomes 330 in the next step.
    double theta = std::fmod (finite (angleDeg), 360.0);
    if (theta < 0)
        theta += 360.0;
    // Adding 360 to a tiny negative angle can round to exactly 360, which has to count as 0.
    return theta >= 360.0 ? 0.0 : theta;
}

bool upperHalf (double foldedDeg)
{
    // Zero is straight up, and both level positions, 90 and 270, belong to the upper half.
    return foldedDeg <= 90.0 || foldedDeg >= 270.0;
}

double drawnRadius (const SceneSlot& slot, double speakerInches)
{
    return std::clamp (finite (slot.radiusMm), 0.0, coneRadiusMm (speakerInches));
}

double drawnDistance (const SceneSlot& slot)
{
    // Beyond 300 mm the drawing stops moving away, while the label still gives the distance from
    // the take.
    return std::clamp (finite (slot.distanceMm), 0.0, 300.0);
}

double drawnAim (const SceneSlot& slot)
{
    return std::clamp (finite (slot.aimDeg), 0.0, 90.0);
}

double signedAim (const SceneSlot& slot, int index)
{
    if (index < 0 || index > 3)
        return 0.0;
    // The sign turns the microphone towards the centre from either half: positive puts its back
    // higher than its front, negative lower.
    return upperHalf (foldedAngle (slot.angleDeg)) ? drawnAim (slot) : -drawnAim (slot);
}

int direction (int index)
{
    return index == 5 ? -1 : 1;
}

double radians (double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

Point grilleFront (const SceneSlot& slot, double speakerInches)
{
    const double k = unitsPerMm (speakerInches);
    // Seen from the side only the upright part of the radius remains: a drawn radius of 100 at 60
    // degrees on a 12 inch speaker gives 150 - 35 = 115.
    return { 470.0 - k * drawnDistance (slot),
             150.0 - k * drawnRadius (slot, speakerInches) * std::cos (radians (foldedAngle (slot.angleDeg))) };
}

Point frontViewPoint (const SceneSlot& slot, double speakerInches, double frontShift)
{
    const double k = unitsPerMm (speakerInches);
    const double r = drawnRadius (slot, speakerInches);
    const double theta = radians (foldedAngle (slot.angleDeg));
    // The angle runs clockwise from the top, so sine goes to x and cosine to y.
    return { 116.0 + frontShift + k * r * std::sin (theta), 150.0 - k * r * std::cos (theta) };
}

const glyphs::Glyph* drawingOf (const SceneSlot& slot)
{
    // The slot's own drawing comes first, then the fallback for its kind. Kind 3 has none, so
    // callers have to handle null.
    if (slot.glyph != nullptr)
        return slot.glyph;
    if (slot.kind >= 0 && slot.kind <= 2)
        return &glyphs::fallbacks[static_cast<std::size_t> (slot.kind)];
    return nullptr;
}

bool isSideAddress (const SceneSlot& slot)
{
    // A setting of 2 or 1 in the slot decides; for other values the drawing does.
    if (slot.address == 2)
        return true;
    if (slot.address == 1)
        return false;
    const auto* entry = drawingOf (slot);
    return entry != nullptr && entry->sideAddress == 1;
}

double mmPerUnit (const glyphs::Glyph& entry)
{
    // poseFor divides by this, so a zero or unusable scale becomes 1.
    const double m = entry.sideView.mmPerUnit;
    return std::isfinite (m) && m > 0 ? m : 1.0;
}

double mm (float value)
{
    return std::clamp (finite (value), 0.0, 1000.0);
}

Point mapThrough (const GlyphPose& pose, Point drawing)
{
    // The order matters: the anchor moves to the origin first so that mirroring and turning happen
    // about it, and the final position is added last.
    double x = drawing.x - pose.anchorX;
    double y = drawing.y - pose.anchorY;
    if (pose.mirrored)
        x = -x;
    const auto turn = [] (double& px, double& py, double degrees)
    {
        const double c = std::cos (radians (degrees)), s = std::sin (radians (degrees));
        // Kept apart because the next line still needs the old px.
        const double nx = px * c - py * s;
        py = px * s + py * c;
        px = nx;
    };
    turn (x, y, pose.baseTurnDeg);
    x *= pose.scale;
    y *= pose.scale;
    turn (x, y, pose.rotationDeg);
    return { x + pose.x, y + pose.y };
}
}

using namespace detail;

int slotIndex (std::string_view placeCode)
{
    const auto found = std::find (kPlaceCodes.begin(), kPlaceCodes.end(), placeCode);
    // The position in kPlaceCodes is the slot number used throughout, and also the letter, so
    // reordering the codes changes both.
    return found == kPlaceCodes.end() ? -1 : static_cast<int> (found - kPlaceCodes.begin());
}

int micKind (std::string_view modelName)
{
    const auto start = modelName.find_first_not_of (" \t\n\r");
    // A blank name gives 3, which means no drawing; a name that matches nothing below gives 0.
    if (start == std::string_view::npos)
        return 3;
    std::string name (modelName.substr (start));
    for (auto& c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char> (c - 'A' + 'a');
    const auto any = [&name] (std::initializer_list<std::string_view> parts)
    { return std::any_of (parts.begin(), parts.end(), [&name] (std::string_view p) { return name.find (p) != std::string::npos; }); };
    // Tested before the next list, so a name that matches both counts as 2.
    if (any ({ "r-121", "r121", "m160", "ksm313", "ribbon", "r-10", "r84" }))
        return 2;
    if (any ({ "u47", "u 47", "u87", "tlm", "km184", "c414", "c451", "e22", "md1b", "condenser" }))
        return 1;
    return 0;
}

// Any back code other than "open" counts as closed. Unknown place codes are left out, and of two
// channels with the same code the later one stays.
Scene::Scene (const PlacedTake& take, const report::Look& look)
    : speakerInches (take.speakerInches),
      closedBack (take.backCode == "open" ? 0 : 1),
      violet (look.violet),
      lilac (look.lilac),
      orange (look.orange)
{
    for (const auto& channel : take.channels)
    {
        const int i = slotIndex (channel.placeCode);
        if (i < 0)
            continue;
        SceneSlot slot;
        slot.present = true;
        slot.colour = look.slotColours[static_cast<std::size_t> (i)];
        slot.kind = micKind (channel.modelName);
        if (slot.kind != 3)
        {
            slot.glyph = glyphs::find (channel.modelName);
            if (slot.glyph == nullptr)
                slot.glyph = &glyphs::fallbacks[static_cast<std::size_t> (slot.kind)];
            // Settles the address from the drawing found here: 2 for side address, 1 otherwise.
            slot.address = slot.glyph->sideAddress == 1 ? 2 : 1;
        }
        // Missing values become zero, which draws the microphone at the centre and pointing
        // straight ahead.
        slot.radiusMm = channel.radiusMm.value_or (0.0);
        slot.angleDeg = channel.angleDeg.value_or (0.0);
        slot.aimDeg = channel.aimDeg.value_or (0.0);
        slot.distanceMm = channel.distanceMm;
        slots[static_cast<std::size_t> (i)] = std::move (slot);
    }
}

Labels labelsFor (const PlacedTake& take, const report::detail::Captions& captions)
{
    Labels labels;
    labels.frontTitle = captions.front;
    labels.sideTitle = captions.side;
    for (const auto& channel : take.channels)
    {
        const int i = slotIndex (channel.placeCode);
        if (i < 0)
            continue;
        auto& slot = labels.slots[static_cast<std::size_t> (i)];
        slot.letter = std::string (1, static_cast<char> ('A' + i));
        slot.distance = vesk::distanceText (captions.inches, channel.distanceMm) + (captions.inches ? " in" : " cm");
        // Limited before the cast, because converting a double that does not fit into long long is
        // undefined. Unlike the drawn aim, the text is not held to 90 degrees.
        const double aim = finite (channel.aimDeg.value_or (0.0));
        slot.aim = std::to_string (static_cast<long long> (std::round (std::clamp (aim, -1e15, 1e15)))) + "\xc2\xb0";
    }
    return labels;
}

Point sidePoint (double speakerInches, const SceneSlot& slot)
{
    const double k = unitsPerMm (speakerInches);
    const double y0 = 150.0 - k * drawnRadius (slot, speakerInches) * std::cos (radians (foldedAngle (slot.angleDeg)));
    // Slot 0 is passed only to get a grille slot's sign; the half comes from the slot's own angle.
    const double aim = radians (signedAim (slot, 0));
    const double sigma = std::sin (aim), kappa = std::cos (aim);
    const auto* entry = drawingOf (slot);
    double length = 72.9;
    // The handle lies at the back end of a long body, but never starts out nearer than 72.9 units.
    if (entry != nullptr && ! isSideAddress (slot))
        length = std::max (mm (entry->lengthMm) * k, 72.9);
    // Shortens the length so that the handle stays between heights 14 and 286. From height 64 with
    // an aim of 90 degrees, it may be 50 long and ends at 14.
    if (sigma > 0)
        length = std::min (length, (y0 - 14.0) / sigma);
    else if (sigma < 0)
        length = std::min (length, (286.0 - y0) / -sigma);
    return { 470.0 - k * drawnDistance (slot) - kappa * length, y0 - sigma * length };
}

GlyphPose poseFor (const glyphs::Glyph& entry, int direction, bool sideAddress, bool lowerHalf, Point front,
                   double rotationDeg, double speakerInches)
{
    const double m = mmPerUnit (entry);
    const double k = unitsPerMm (speakerInches);
    double offset = 0;
    const auto aimX = entry.sideView.aim.x;
    // The offset runs from the capsule to the microphone's face, in the drawing's units, and the
    // pose is moved back by it so that the face, not the capsule, touches the front point. An
    // end-address offset of 10 mm on a 12 inch speaker moves it 7 units.
    if (! sideAddress)
        offset = mm (entry.capsuleOffsetMm) / m;
    else if (entry.sideView.aimKind == 0 && std::isfinite (aimX) && aimX > 0)
        offset = std::clamp (aimX - 5.5, 0.0, 36.0);
    else
        offset = mm (entry.widthMm) * 0.5 / m;
    const double d = -k * offset * m;
    GlyphPose pose;
    pose.x = front.x + d * direction * std::cos (radians (rotationDeg));
    pose.y = front.y + d * direction * std::sin (radians (rotationDeg));
    pose.rotationDeg = rotationDeg;
    pose.scale = k * m;
    pose.anchorX = entry.sideView.capsule.x;
    pose.anchorY = entry.sideView.capsule.y;
    if (sideAddress)
        pose.baseTurnDeg = lowerHalf ? 0 : 180;
    else
        pose.baseTurnDeg = direction == 1 ? -90 : 90;
    // Exactly one of the two conditions mirrors the drawing; when both hold, they cancel out.
    pose.mirrored = (sideAddress && ! lowerHalf) != (direction == -1);
    return pose;
}

GlyphPose glyphPose (const SceneSlot& slot, int index, double speakerInches, Point front)
{
    const auto* entry = drawingOf (slot);
    if (entry == nullptr)
        return GlyphPose { front.x, front.y };
    const bool side = isSideAddress (slot);
    // Only grille slots can be in the lower half; the others are posed as upper ones whatever
    // their angle.
    const bool lower = index >= 0 && index <= 3 && side && ! upperHalf (foldedAngle (slot.angleDeg));
    return poseFor (*entry, direction (index), side, lower, front, signedAim (slot, index), speakerInches);
}

// Lists the radii after the start, which is not included. From 10 with step 5 and end 22 it gives
// 15 and 20; from 20 down to 8 it gives 15 and 10.
std::vector<double> scanSteps (const ScanPlan& plan, double startMm, double speakerInches)
{
    std::vector<double> out;
    const double step = finite (plan.stepMm);
    if (! plan.on || step <= 0)
        return out;
    const double cone = coneRadiusMm (speakerInches);
    // A negative or unusable end means the cone's edge.
    const double target = std::isfinite (plan.endMm) && plan.endMm >= 0 ? std::min (plan.endMm, cone) : cone;
    const double from = std::clamp (finite (startMm), 0.0, cone);
    constexpr std::size_t kMost = 60;
    for (int n = 1; out.size() < kMost; ++n)
    {
        // Multiplied afresh each time so that rounding does not add up, and the small tolerance
        // below keeps a step that lands on the target.
        const double value = target >= from ? from + n * step : from - n * step;
        if (target >= from ? value > target + 1e-9 : value < target - 1e-9)
            break;
        out.push_back (value);
    }
    return out;
}
}
