/*
 * Draws icon buttons from vector shapes built in code. iconShape() describes an icon on a 24-unit
 * square as one path to stroke and one to fill; paintButton() draws the background, scales both
 * paths into the padded bounds and inks them. Shapes are rebuilt on each paint, so they can be
 * transformed in place.
 */
#include "kit/appkit/IconButton.h"

#include <cmath>

namespace korvell::appkit
{
namespace
{
constexpr float kDesignSize = 24.0f;
constexpr float kCorner = 4.0f;
const juce::Colour kHoverWash { 0x1effffffu };
const juce::Colour kPressWash { 0x14ffffffu };

// Needs at least one point, as the first is read unconditionally.
void polyline (juce::Path& path, std::initializer_list<juce::Point<float>> points, bool closed = false)
{
    auto it = points.begin();
    path.startNewSubPath (*it);
    for (++it; it != points.end(); ++it)
        path.lineTo (*it);
    if (closed)
        path.closeSubPath();
}

void tray (juce::Path& p) { polyline (p, { { 5, 14 }, { 5, 21 }, { 19, 21 }, { 19, 14 } }); }

// The outline with its cut top right corner and the shutter, shared by both save icons, which add
// their own marks below.
void diskOutline (juce::Path& p)
{
    polyline (p, { { 4, 4 }, { 15, 4 }, { 20, 9 }, { 20, 20 }, { 4, 20 } }, true);
    polyline (p, { { 8, 4 }, { 8, 8.5f }, { 14, 8.5f }, { 14, 4 } });
}

// The arc runs clockwise from 60 to 345 degrees, measured from twelve o'clock. The triangle's
// numbers are worked out for that end: its tip lies 3.3 units ahead of it along the tangent. A
// change of radius or end angle therefore needs new corners.
IconButton::Shape redoArrow()
{
    IconButton::Shape shape;
    shape.stroked.addCentredArc (12, 12, 6.6f, 6.6f, 0.0f, juce::degreesToRadians (60.0f), juce::degreesToRadians (345.0f), true);
    shape.filled.addTriangle (13.479f, 4.771f, 8.616f, 9.801f, 6.752f, 2.846f);
    return shape;
}
}

IconButton::IconButton (int iconToDraw) : juce::Button ("icon"), icon (iconToDraw)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

// An unknown number falls through to the download icon, so the result is never empty.
IconButton::Shape IconButton::iconShape (int which)
{
    Shape shape;
    auto& p = shape.stroked;
    switch (which)
    {
        case upload:
            tray (p);
            polyline (p, { { 12, 16 }, { 12, 4 } });
            polyline (p, { { 8, 8 }, { 12, 4 }, { 16, 8 } });
            break;
        case undo:
        {
            shape = redoArrow();
            // Flips within the design square, x becoming 24 - x: the arrow tip at 13.479 moves to
            // 10.521. Scaling alone would put the icon at negative x.
            const auto mirror = juce::AffineTransform::scale (-1.0f, 1.0f).translated (kDesignSize, 0.0f);
            shape.stroked.applyTransform (mirror);
            shape.filled.applyTransform (mirror);
            break;
        }
        case redo:
            shape = redoArrow();
            break;
        case gear:
        {
            auto& gearPath = shape.filled;
            // Sixteen corners every 22.5 degrees, alternately on the teeth and between them.
            for (int i = 0; i < 16; ++i)
            {
                const auto angle = juce::degreesToRadians (22.5f * static_cast<float> (i));
                // Even corners lie on the outer radius and odd ones on the inner, so eight points
                // alternate with eight notches; corner 0 is at (22.5, 12).
                const auto radius = i % 2 == 0 ? 10.5f : 8.0f;
                const juce::Point<float> corner (12.0f + radius * std::cos (angle), 12.0f + radius * std::sin (angle));
                if (i == 0)
                    gearPath.startNewSubPath (corner);
                else
                    gearPath.lineTo (corner);
            }
            gearPath.closeSubPath();
            gearPath.addEllipse (12.0f - 3.7f, 12.0f - 3.7f, 7.4f, 7.4f);
            // Even-odd filling turns the inner circle into a hole whichever way the two outlines
            // run.
            gearPath.setUsingNonZeroWinding (false);
            break;
        }
        case remove:
            // Lid, handle, tapering bin and three ribs, in that order.
            polyline (p, { { 4, 7 }, { 20, 7 } });
            polyline (p, { { 9.5f, 7 }, { 9.5f, 4.5f }, { 14.5f, 4.5f }, { 14.5f, 7 } });
            polyline (p, { { 6.5f, 7 }, { 7.6f, 21 }, { 16.4f, 21 }, { 17.5f, 7 } });
            for (float x : { 10.0f, 12.0f, 14.0f })
                polyline (p, { { x, 10 }, { x, 18 } });
            break;
        case save:
            diskOutline (p);
            polyline (p, { { 7, 20 }, { 7, 13 }, { 17, 13 }, { 17, 20 } });
            break;
        case saveAsNew:
            diskOutline (p);
            polyline (p, { { 12, 12.5f }, { 12, 18.5f } });
            polyline (p, { { 9, 15.5f }, { 15, 15.5f } });
            break;
        // The four elbows sit at the outer corners with their arms pointing inwards; collapse
        // moves the elbows in to 8.5 and 15.5 and points the arms outwards.
        case expand:
            polyline (p, { { 4, 8.5f }, { 4, 4 }, { 8.5f, 4 } });
            polyline (p, { { 4, 15.5f }, { 4, 20 }, { 8.5f, 20 } });
            polyline (p, { { 20, 8.5f }, { 20, 4 }, { 15.5f, 4 } });
            polyline (p, { { 20, 15.5f }, { 20, 20 }, { 15.5f, 20 } });
            break;
        case collapse:
            polyline (p, { { 8.5f, 4 }, { 8.5f, 8.5f }, { 4, 8.5f } });
            polyline (p, { { 8.5f, 20 }, { 8.5f, 15.5f }, { 4, 15.5f } });
            polyline (p, { { 15.5f, 4 }, { 15.5f, 8.5f }, { 20, 8.5f } });
            polyline (p, { { 15.5f, 20 }, { 15.5f, 15.5f }, { 20, 15.5f } });
            break;
        case download:
        default:
            tray (p);
            polyline (p, { { 12, 4 }, { 12, 16 } });
            polyline (p, { { 8, 12 }, { 12, 16 }, { 16, 12 } });
            break;
    }
    return shape;
}

void IconButton::paintButton (juce::Graphics& g, bool highlighted, bool pressed)
{
    const auto r = getLocalBounds().toFloat();
    // Hover wins when both states are set, so the press wash shows only on a button that is
    // pressed but not highlighted.
    const auto wash = highlighted ? kHoverWash : kPressWash;
    if (boxed)
    {
        // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside
        // the bounds.
        const juce::Rectangle<float> box (r.getX() + 0.5f, r.getY() + 0.5f, std::max (0.0f, r.getWidth() - 1.0f),
                                          std::max (0.0f, r.getHeight() - 1.0f));
        g.setColour (boxFill);
        g.fillRoundedRectangle (box, kCorner);
        if (highlighted || pressed)
        {
            g.setColour (wash);
            g.fillRoundedRectangle (box, kCorner);
        }
        g.setColour (ink.withMultipliedAlpha (isEnabled() ? 0.85f : 0.4f));
        g.drawRoundedRectangle (box, kCorner, 1.0f);
    }
    else if (highlighted || pressed)
    {
        g.setColour (wash);
        g.fillRoundedRectangle ({ r.getX() + 1.0f, r.getY() + 1.0f, std::max (0.0f, r.getWidth() - 2.0f),
                                  std::max (0.0f, r.getHeight() - 2.0f) },
                                kCorner);
    }

    // A share of the shorter side, larger when boxed to clear the outline: a 30 px square leaves
    // 13.2 px for a boxed icon and 18 px for a bare one.
    const auto pad = std::min (r.getWidth(), r.getHeight()) * (boxed ? 0.28f : 0.2f);
    const juce::Rectangle<float> iconBox (r.getX() + pad, r.getY() + pad, std::max (0.0f, r.getWidth() - 2.0f * pad),
                                          std::max (0.0f, r.getHeight() - 2.0f * pad));
    // The padding takes less than half of the shorter side, so this happens only when a side is
    // zero.
    if (iconBox.isEmpty())
        return;

    auto shape = iconShape (icon);
    // Keeps the icon's proportions and centres it when the button is not square.
    const auto fit = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                         .getTransformToFit ({ 0.0f, 0.0f, kDesignSize, kDesignSize }, iconBox);
    shape.stroked.applyTransform (fit);
    shape.filled.applyTransform (fit);
    // The factors multiply: a disabled icon at rest has 0.82 * 0.35, about 0.29 of the ink's own
    // alpha.
    g.setColour (ink.withMultipliedAlpha ((highlighted ? 1.0f : 0.82f) * (isEnabled() ? 1.0f : 0.35f)));
    // The stroke is made after the scaling, so lines stay two units thick at every button size.
    g.strokePath (shape.stroked, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.fillPath (shape.filled);
}
}
