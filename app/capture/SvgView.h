#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>

// A picture drawn from SVG text, scaled to the component; reports the mouse in picture units of
// the component's own pixels. Message thread.
class SvgView final : public juce::Component
{
public:
    SvgView() = default;
    ~SvgView() override;

    std::function<void (juce::Point<float>)> onPress, onDrag, onRelease, onMove;
    std::function<void()> onExit;
    std::function<juce::MouseCursor (juce::Point<float>)> cursorFor;

    // Parses the text only when it differs from the one shown.
    void setSvg (const std::string& text, float width, float height);

    const std::string& svg() const noexcept { return svgText; }
    float viewWidth = 1, viewHeight = 1;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // The text parsed as XML and drawn from it (JUCE 7.0.5 has no createFromSVGString); none for text that is not SVG.
    static std::unique_ptr<juce::Drawable> parseSvg (const std::string& text);

private:
    std::string svgText;
    std::unique_ptr<juce::Drawable> drawable;
};
