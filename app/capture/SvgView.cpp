/*
 * Keeps a parsed drawable of the last SVG text and stretches it over the component when painting.
 * Mouse events are passed to the optional callbacks with positions in component pixels, not scaled
 * back to the picture's size.
 */
#include "app/capture/SvgView.h"

SvgView::~SvgView() = default;

std::unique_ptr<juce::Drawable> SvgView::parseSvg (const std::string& text)
{
    if (auto xml = juce::parseXML (juce::String::fromUTF8 (text.c_str())))
        return juce::Drawable::createFromSVG (*xml);
    return nullptr;
}

void SvgView::setSvg (const std::string& text, float width, float height)
{
    // The same text returns before the width and height are taken over, so new sizes count only
    // with new text.
    if (text == svgText)
        return;
    svgText = text;
    viewWidth = width;
    viewHeight = height;
    // Text that fails to parse leaves no drawable; it is remembered all the same and not parsed
    // again.
    drawable = parseSvg (text);
    repaint();
}

void SvgView::mouseMove (const juce::MouseEvent& e)
{
    if (onMove)
        onMove (e.position);
    // Asked after onMove, so the cursor can follow what that callback changed.
    setMouseCursor (cursorFor ? cursorFor (e.position) : juce::MouseCursor::NormalCursor);
}

void SvgView::mouseExit (const juce::MouseEvent&)
{
    if (onExit)
        onExit();
}

void SvgView::mouseDown (const juce::MouseEvent& e)
{
    // Focus needs the view on screen; a press reaching a view that is not showing still picks.
    if (isShowing())
        grabKeyboardFocus();
    if (onPress)
        onPress (e.position);
}

void SvgView::mouseDrag (const juce::MouseEvent& e)
{
    if (onDrag)
        onDrag (e.position);
}

void SvgView::mouseUp (const juce::MouseEvent& e)
{
    if (onRelease)
        onRelease (e.position);
}

void SvgView::paint (juce::Graphics& g)
{
    if (drawable == nullptr || ! (viewWidth > 0) || ! (viewHeight > 0))
        return;
    // Each axis has its own scale: a picture 442 wide in a view of 884 pixels is doubled sideways,
    // whatever its height does.
    drawable->draw (g, 1.0f, juce::AffineTransform::scale (static_cast<float> (getWidth()) / viewWidth,
                                                           static_cast<float> (getHeight()) / viewHeight));
}
