#pragma once

#include "app/mix/EditKnob.h"
#include "app/mix/FaderLNF.h"
#include "app/mix/FilterIconButton.h"
#include "kit/blend/BlendParams.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <string>

// One strip of the mixer: a channel's gain fader, phase and shift knobs, solo, mute, the two
// filter switches with their stored cut-offs and slopes, and the edit and remove buttons; or the
// Master's fader, filter switches, "Reset" and "Auto". The settings live in the widgets; the owner
// wires what they do. Message thread.
class MixStrip final : public juce::Component,
                       public juce::SettableTooltipClient
{
public:
    explicit MixStrip (bool master);
    ~MixStrip() override;

    bool isMaster() const noexcept { return master; }
    bool isSelected() const noexcept { return selected; }
    // The highlight; repaints only when it changes.
    void setSelected (bool shouldBeSelected);

    juce::Colour colour = juce::Colours::orange;

    std::function<void()> onSelect, onEdit, onDelete;

    juce::Label nameLabel, detailLabel;
    juce::TextButton solo { "S" }, mute { "M" };
    FilterIconButton highPass { "HPF", FilterIconButton::Kind::highPass };
    FilterIconButton lowPass { "LPF", FilterIconButton::Kind::lowPass };
    juce::TextButton reset, autoAlign;
    juce::TextButton edit, remove;
    juce::Slider gain;
    juce::String gainNote; // what the gain's tooltip says of the last typed value, empty for nothing
    EditKnob phase, shift;
    FaderLNF faderLook;

    double highPassHz = 80.0;
    double lowPassHz = 8000.0;
    std::int32_t highPassSlope = 24;
    std::int32_t lowPassSlope = 12;

    // A channel's settings as the widgets hold them, and the Master's.
    korvell::blend::StripParams stripParams() const;
    korvell::blend::MasterParams masterParams() const;
    // Puts one channel's settings into the widgets without change notifications; nothing is
    // repainted or sent.
    void setParams (const korvell::blend::StripParams& settings);

    // The shown and typed texts of the controls.
    static juce::String gainText (double db);
    static std::string phaseText (double degrees);
    // The leading decimal number of the text, rounded to whole degrees and held to the range;
    // nothing readable gives 0.
    static double phaseFromText (const std::string& text);
    static std::string shiftText (double ms);
    static double shiftFromText (const std::string& text);

    // A double-click this near the top edge edits the channel; lower it belongs to the controls.
    static constexpr int kEditZonePx = 34;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    const bool master;
    bool selected = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixStrip)
};

// A channel strip's tooltip: the channel's name, then where it stood after "  -  " when known,
// and on a second line how to edit or remove it.
std::string stripTooltipText (const std::string& channel, const std::string& place);
