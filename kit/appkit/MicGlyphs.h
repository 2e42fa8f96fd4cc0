#pragma once

#include <array>
#include <span>
#include <string_view>

// The microphone catalogue: what the common studio and stage microphones measure and how they
// look from the side, from the front and as a small icon. Constant for the life of the program.
namespace korvell::appkit::micglyphs
{
struct Point
{
    float x = 0;
    float y = 0;
};

enum Kind : int
{
    dynamic = 0,
    condenser = 1,
    ribbon = 2,
};

// Where a view's aim points: in the drawing's plane, toward the viewer or away from the viewer.
enum AimKind : int
{
    inPlane = 0,
    towardViewer = 1,
    awayFromViewer = 2,
};

// One drawing of a microphone. The SVG text has one root svg element (viewBox "0 0 36 96") drawn
// in "#000000" wherever the microphone's own colour belongs, and ends with invisible markers: a
// circle with id "capsule", a path with id "aim" and, on figure-eight microphones, "aim-back".
// The capsule is in drawing units; the aims run from the capsule.
struct View
{
    std::string_view id;
    float mmPerUnit = 1;
    Point capsule;
    int aimKind = inPlane;
    Point aim;
    Point aimBack;
    std::string_view svg;
};

struct Icon
{
    float mmPerUnit = 1;
    Point capsule;
    int aimKind = inPlane;
    Point aim;
    std::string_view svg;
};

// Lengths in millimetres; capsuleOffsetMm runs from the microphone's front (its head end) to the
// capsule. The three drawings share one mmPerUnit.
struct Glyph
{
    std::string_view id;
    std::string_view name;
    std::span<const std::string_view> aliases;
    int kind = dynamic;
    int sideAddress = 0;
    float lengthMm = 0;
    float widthMm = 0;
    float depthMm = 0;
    float capsuleOffsetMm = 0;
    View sideView;
    View faceView;
    Icon iconView;
};

// The 57 entries in their fixed order, "sm57" first and "d5" last; lookups try them in this order.
extern const std::array<Glyph, 57> library;

// One generic entry per kind (dynamic, condenser, ribbon) for a model the catalogue does not know.
extern const std::array<Glyph, 3> fallbacks;

// The first entry whose id, display name or one of its aliases equals the name, with white space
// left out of both and ASCII case ignored; null when none does or the name is blank.
const Glyph* find (std::string_view name);

// Whether two names are the same under find's rule.
bool sameName (std::string_view a, std::string_view b);
}
