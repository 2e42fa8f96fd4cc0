#pragma once

#include "report/Look.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvell::appkit::micglyphs
{
struct Glyph;
}

// One take's microphones as the placement pictures see them, and the geometry every picture
// piece shares. Side view: x to the right, y down, the grille cloth at x 470, the speaker's axis
// at y 150. Every speaker is drawn at the size of a 12-inch one.
namespace vesk::placement
{
struct ScanPlan
{
    bool on = false;
    double stepMm = 0;
    double endMm = -1; // -1: to the cone's edge
};

struct SceneSlot
{
    bool present = false;
    std::string colour;
    int kind = 3; // 0 dynamic, 1 condenser, 2 ribbon, 3 no model name
    const korvell::appkit::micglyphs::Glyph* glyph = nullptr; // into the catalogue, not owned
    int address = 0; // 0 the drawing's own, 1 end-address, 2 side-address
    double radiusMm = 0;
    double angleDeg = 0;
    double aimDeg = 0;
    double distanceMm = 0;
    int mark = 0; // 0 none, 1 grey, 2 green, 3 red disc in the front view
    ScanPlan scan;
    bool attention = false;
};

// One microphone of a take as the pictures need it; the angles and the radius are absent for
// the room and rear places.
struct PlacedChannel
{
    std::string placeCode;
    std::string modelName;
    std::optional<double> radiusMm;
    std::optional<double> angleDeg;
    std::optional<double> aimDeg;
    double distanceMm = 0;
};

// The part of a take the pictures read: the speaker, the cabinet's back and the channels in
// stored order.
struct PlacedTake
{
    double speakerInches = 12;
    std::string backCode;
    std::vector<PlacedChannel> channels;
};

struct Scene
{
    Scene() = default;
    Scene (const PlacedTake& take, const report::Look& look);

    double speakerInches = 12;
    int closedBack = 1;
    std::array<SceneSlot, 6> slots;
    std::string violet;
    std::string lilac;
    std::string orange;
    double pulse = 0; // 0..1, the phase of the attention pulse
};

struct SlotLabels
{
    std::string letter;
    std::string distance;
    std::string aim;
};

struct Labels
{
    std::string frontTitle;
    std::string sideTitle;
    std::array<SlotLabels, 6> slots;
};

// A place index 0..5 each, or -1 for none.
struct Focus
{
    int selected = -1;
    int hovered = -1;
};

// Where a microphone drawing's capsule goes and how the drawing is turned: translate by (x, y),
// rotate by rotationDeg, rotate by baseTurnDeg, scale, mirror horizontally, translate by -anchor.
struct GlyphPose
{
    double x = 0;
    double y = 0;
    double rotationDeg = 0;
    double scale = 1;
    int baseTurnDeg = 0;
    double anchorX = 0;
    double anchorY = 0;
    bool mirrored = false;
};

struct Point
{
    double x = 0;
    double y = 0;
};

// 0..5 for "grille_a", "grille_b", "grille_c", "grille_d", "room", "rear"; -1 otherwise.
int slotIndex (std::string_view placeCode);

// 0 dynamic, 1 condenser, 2 ribbon by well-known model names; 3 for a blank name.
int micKind (std::string_view modelName);

Labels labelsFor (const PlacedTake& take, const report::detail::Captions& captions);

// The aim handle of a grille place: on the microphone's axis at its drawn length behind its
// front, kept within the band 14..286.
Point sidePoint (double speakerInches, const SceneSlot& slot);

// Needs a drawing: the slot's glyph or its kind's fallback.
GlyphPose glyphPose (const SceneSlot& slot, int index, double speakerInches, Point front);

GlyphPose poseFor (const korvell::appkit::micglyphs::Glyph& entry, int direction, bool sideAddress, bool lowerHalf,
                   Point front, double rotationDeg, double speakerInches);

// The radii still to visit after the start, at most 60; the start and an end the steps do not
// reach exactly are not in it.
std::vector<double> scanSteps (const ScanPlan& plan, double startMm, double speakerInches);

namespace detail
{
// A number that is not finite counts as 0.
double finite (double value);
// The drawing size in inches: 6..18, 12 when unknown.
double drawSize (double speakerInches);
// Picture units per millimetre.
double unitsPerMm (double speakerInches);
// Degrees clockwise from 12 o'clock, folded into [0, 360).
double foldedAngle (double angleDeg);
bool upperHalf (double foldedDeg);
double drawnRadius (const SceneSlot& slot, double speakerInches);
double drawnDistance (const SceneSlot& slot);
double drawnAim (const SceneSlot& slot);
// +a in the upper half, -a in the lower half, 0 for the room and rear places.
double signedAim (const SceneSlot& slot, int index);
int direction (int index);
// The grille microphone's front in side-view units.
Point grilleFront (const SceneSlot& slot, double speakerInches);
// The place's point in the picture's front view.
Point frontViewPoint (const SceneSlot& slot, double speakerInches, double frontShift);
// The slot's drawing: its glyph, else its kind's fallback; null for kind 3 without a glyph.
const korvell::appkit::micglyphs::Glyph* drawingOf (const SceneSlot& slot);
bool isSideAddress (const SceneSlot& slot);
// Millimetres per drawing unit: positive and finite, else 1.
double mmPerUnit (const korvell::appkit::micglyphs::Glyph& entry);
// One of the entry's millimetre values, finite and within 0..1000.
double mm (float value);
// A drawing point mapped into the picture through a pose.
Point mapThrough (const GlyphPose& pose, Point drawing);
double radians (double degrees);
}
}
