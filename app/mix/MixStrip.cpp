/*
 * Builds one mixer column, for a channel or for the master, and converts between its controls, the
 * blend parameters and the text of their values. The master flag decides which children are added,
 * how they are stacked and whether the menu opens. The widgets hold the gain, phase, shift and
 * switches, while cut-off frequencies and slopes live in plain fields; setParams fills both, and
 * stripParams or masterParams reads them back. Mouse actions leave through callbacks, each tested
 * before it is called.
 */
#include "app/mix/MixStrip.h"

#include "kit/appkit/Fill.h"
#include "kit/appkit/Utf8Text.h"
#include "model/MixerRange.h"
#include "model/Tr.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace
{
const juce::Colour kGrey { 0xff808080u };
const juce::Colour kChannelTop { 0xff21252cu }, kChannelBottom { 0xff181b21u };
const juce::Colour kMasterTop { 0xff262a31u }, kMasterBottom { 0xff1d2026u };
constexpr float kCorner = 5.0f;
constexpr int kMargin = 4;
constexpr int kRowHeight = 15;
constexpr int kButtonHeight = 17;
constexpr int kSmallButtonWidth = 18;
constexpr int kKnobMax = 50;
constexpr int kValueBoxWidth = 52;
// Strips narrower than this get a value box 6 px narrower than themselves.
constexpr int kNarrowStrip = 58;

// side x side at the top of area, centred across it; when less height is left than the side, the
// square moves up by half the shortfall. The area loses the side, or what it has.
juce::Rectangle<int> takeSquare (juce::Rectangle<int>& area, int side)
{
    // With side 46 and 30 px left at y 100, the shortfall of 16 puts the square at y 92, so it
    // hangs over by 8 px at either end instead of shrinking.
    const int shortfall = std::max (0, side - area.getHeight());
    const juce::Rectangle<int> square (area.getX() + (area.getWidth() - side) / 2, area.getY() - shortfall / 2, side, side);
    area.removeFromTop (side);
    return square;
}
}

MixStrip::MixStrip (bool isMasterStrip) : master (isMasterStrip)
{
    nameLabel.setFont (juce::Font (12.0f, juce::Font::bold));
    detailLabel.setFont (juce::Font (9.0f));
    detailLabel.setColour (juce::Label::textColourId, kGrey);
    for (auto* label : { &nameLabel, &detailLabel })
    {
        label->setJustificationType (juce::Justification::centred);
        // With clicks passing through, a press or double-click on the name reaches the strip
        // itself, which mouseDown and mouseDoubleClick rely on.
        label->setInterceptsMouseClicks (false, false);
    }

    gain.setSliderStyle (juce::Slider::LinearVertical);
    gain.setTextBoxStyle (juce::Slider::TextBoxBelow, false, kValueBoxWidth, kRowHeight);
    // A press on the track leaves the gain where it is and a drag moves it from there; snapping
    // would make the level jump to the pointer.
    gain.setSliderSnapsToMousePosition (false);
    gain.setLookAndFeel (&faderLook);

    reset.setButtonText (vesk::tr ("Reset"));
    autoAlign.setButtonText (vesk::tr ("Auto"));
    solo.setClickingTogglesState (true);
    mute.setClickingTogglesState (true);
    edit.setButtonText (juce::String::fromUTF8 ("\xe2\x9c\x8e"));
    remove.setButtonText (juce::String::fromUTF8 ("\xc3\x97"));
    for (auto* button : { &edit, &remove })
    {
        button->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        button->setColour (juce::TextButton::textColourOffId, kGrey);
    }
    edit.onClick = [this] { if (onEdit) onEdit(); };
    remove.onClick = [this] { if (onDelete) onDelete(); };

    addAndMakeVisible (nameLabel);
    addAndMakeVisible (detailLabel);
    addAndMakeVisible (highPass);
    addAndMakeVisible (lowPass);
    if (master)
    {
        addAndMakeVisible (reset);
        addAndMakeVisible (autoAlign);
    }
    else
    {
        addAndMakeVisible (solo);
        addAndMakeVisible (mute);
        addAndMakeVisible (edit);
        addAndMakeVisible (remove);
    }
    addAndMakeVisible (gain);
    if (! master)
    {
        addAndMakeVisible (phase);
        addAndMakeVisible (shift);
    }
}

MixStrip::~MixStrip()
{
    // The sliders must let go of the looks before the fader look, a member, goes.
    gain.setLookAndFeel (nullptr);
    phase.setLookAndFeel (nullptr);
    shift.setLookAndFeel (nullptr);
}

void MixStrip::setSelected (bool shouldBeSelected)
{
    if (selected == shouldBeSelected)
        return;
    selected = shouldBeSelected;
    repaint();
}

korvell::blend::StripParams MixStrip::stripParams() const
{
    korvell::blend::StripParams p;
    p.gainDb = gain.getValue();
    p.phaseDeg = phase.getValue();
    p.shiftMs = shift.getValue();
    p.solo = solo.getToggleState();
    p.mute = mute.getToggleState();
    // The cut-off goes out even while its button is off, so switching the filter on again finds
    // the old frequency and slope.
    p.hpf = { highPass.getToggleState(), highPassHz, highPassSlope };
    p.lpf = { lowPass.getToggleState(), lowPassHz, lowPassSlope };
    return p;
}

korvell::blend::MasterParams MixStrip::masterParams() const
{
    korvell::blend::MasterParams p;
    p.gainDb = gain.getValue();
    p.hpf = { highPass.getToggleState(), highPassHz, highPassSlope };
    p.lpf = { lowPass.getToggleState(), lowPassHz, lowPassSlope };
    return p;
}

void MixStrip::setParams (const korvell::blend::StripParams& settings)
{
    // The updates are silent: with notifications, loading settings would come back through the
    // controls' listeners as if the user had made the edits. A slider holds a value to its own
    // range, so stripParams may return a limited one.
    gain.setValue (settings.gainDb, juce::dontSendNotification);
    phase.setValue (settings.phaseDeg, juce::dontSendNotification);
    shift.setValue (settings.shiftMs, juce::dontSendNotification);
    solo.setToggleState (settings.solo, juce::dontSendNotification);
    mute.setToggleState (settings.mute, juce::dontSendNotification);
    highPass.setToggleState (settings.hpf.on, juce::dontSendNotification);
    lowPass.setToggleState (settings.lpf.on, juce::dontSendNotification);
    highPassHz = settings.hpf.hz;
    highPassSlope = settings.hpf.slopeDb;
    lowPassHz = settings.lpf.hz;
    lowPassSlope = settings.lpf.slopeDb;
}

juce::String MixStrip::gainText (double db)
{
    // + 0.0 turns a negative zero into "0.0".
    return juce::String (db + 0.0, 1) + vesk::tr (" dB");
}

std::string MixStrip::phaseText (double degrees)
{
    // Rounded before the sign is chosen, so 0.4 gives a plain 0 and 44.6 gives +45; to_string
    // supplies the minus.
    const long whole = std::lround (degrees);
    return (whole > 0 ? "+" : "") + std::to_string (whole) + "\xc2\xb0";
}

// " -12,5" skips the space, notes the minus, builds "12.5" and returns -13, as lround sends halves
// away from zero. Text without a leading number gives 0.
double MixStrip::phaseFromText (const std::string& text)
{
    // Only the leading number counts: "12.5" is 13 degrees, never 125 with its point dropped.
    const auto digit = [&text] (std::size_t i) { return i < text.size() && std::isdigit (static_cast<unsigned char> (text[i])) != 0; };
    std::size_t i = 0;
    while (i < text.size() && std::isspace (static_cast<unsigned char> (text[i])) != 0)
        ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    const std::size_t start = i;
    bool anyDigit = false;
    for (; digit (i); ++i)
        anyDigit = true;
    // A comma is the decimal mark in many of the languages the app speaks.
    std::string number = text.substr (start, i - start);
    if (i < text.size() && (text[i] == '.' || text[i] == ','))
    {
        number += '.';
        const std::size_t fraction = ++i;
        for (; digit (i); ++i)
            anyDigit = true;
        number += text.substr (fraction, i - fraction);
    }
    if (! anyDigit)
        return 0.0;

    // from_chars reads a point as the decimal mark whatever the locale. A number too large for a
    // double leaves magnitude at 0, so the limit is put in by hand.
    double magnitude = 0.0;
    if (std::from_chars (number.data(), number.data() + number.size(), magnitude).ec == std::errc::result_out_of_range)
        magnitude = korvell::blend::kPhaseDegMax;
    const double held = std::min (magnitude, korvell::blend::kPhaseDegMax);
    return static_cast<double> (std::lround (negative ? -held : held));
}

std::string MixStrip::shiftText (double ms)
{
    // Values that two decimals would show as 0.00 or -0.00 read as a plain zero; 0.25 becomes
    // "+0.25 ms".
    if (std::abs (ms) < 0.005)
        return "0 ms";
    return (ms > 0.0 ? "+" : "") + juce::String (ms, 2).toStdString() + " ms";
}

double MixStrip::shiftFromText (const std::string& text)
{
    // "+1,25 ms" is cut down to "1.25": the comma becomes a point, and the unit and the plus sign
    // drop out.
    const auto kept = juce::String::fromUTF8 (text.c_str()).replaceCharacter (',', '.').retainCharacters ("-0123456789.");
    if (kept.isEmpty())
        return 0.0;
    return std::clamp (kept.getDoubleValue(), -korvell::blend::kShiftMsMax, korvell::blend::kShiftMsMax);
}

void MixStrip::mouseDown (const juce::MouseEvent& e)
{
    if (onSelect)
        onSelect();
    // The framework reads Ctrl-click as the menu click only on macOS; here it is asked for.
    if (master || ! (e.mods.isRightButtonDown() || e.mods.isCtrlDown()))
        return;
    juce::PopupMenu menu;
    menu.addItem (1, vesk::tr ("Edit mic info..."));
    // The entry follows the x button: while that is hidden, the entry is greyed out.
    menu.addItem (2, vesk::tr ("Delete channel"), remove.isVisible());
    // The menu call returns at once and the answer comes later, when the strip may be gone; this
    // pointer is null by then. A dismissed menu answers 0, which matches neither entry.
    juce::Component::SafePointer<MixStrip> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [self] (int chosen)
    {
        if (self == nullptr)
            return;
        if (chosen == 1 && self->onEdit)
            self->onEdit();
        else if (chosen == 2 && self->onDelete)
            self->onDelete();
    });
}

void MixStrip::mouseDoubleClick (const juce::MouseEvent& e)
{
    // An event passed on from a child names that child as its eventComponent and is measured in
    // the child's coordinates, so it does not count here.
    if (! master && e.eventComponent == this && e.position.y < static_cast<float> (kEditZonePx) && onEdit)
        onEdit();
}

void MixStrip::paint (juce::Graphics& g)
{
    // The 1 px inset leaves room for the selected outline, which is 2 px wide and centred on this
    // edge.
    const auto r = getLocalBounds().toFloat().reduced (1.0f);
    g.setGradientFill (juce::ColourGradient::vertical (master ? kMasterTop : kChannelTop, r.getY(),
                                                       master ? kMasterBottom : kChannelBottom, r.getBottom()));
    g.fillRoundedRectangle (r, kCorner);
    if (selected)
    {
        g.setColour (colour.withAlpha (0.09f));
        g.fillRoundedRectangle (r, kCorner);
    }
    g.setColour (colour.withAlpha (selected ? 1.0f : 0.3f));
    g.drawRoundedRectangle (r, kCorner, selected ? 2.0f : 1.0f);
    g.setColour (colour);
    g.fillRoundedRectangle (r.getX() + 3.0f, r.getY() + 3.0f, std::max (0.0f, r.getWidth() - 6.0f), 3.5f, 1.5f);
}

void MixStrip::resized()
{
    const int w = std::max (0, getWidth() - 2 * kMargin);
    auto area = juce::Rectangle<int> (kMargin, 0, w, std::max (0, getHeight() - kMargin));

    // 6 px for the colour bar, then 4.
    area.removeFromTop (10);
    nameLabel.setBounds (area.removeFromTop (kRowHeight));
    auto detailRow = area.removeFromTop (kRowHeight);
    if (! master)
    {
        edit.setBounds (detailRow.removeFromLeft (kSmallButtonWidth));
        remove.setBounds (detailRow.removeFromRight (kSmallButtonWidth));
    }
    detailLabel.setBounds (detailRow);
    area.removeFromTop (3);

    // A strip 60 px wide has w 52: 25 px left, 2 between, 25 right. An odd w gives its spare pixel
    // to the right, and w 0 would make this -1 without the outer limit.
    const int leftWidth = std::max (0, std::min (w, w / 2 - 1));
    const auto halves = [leftWidth] (juce::Rectangle<int> row, juce::Component& left, juce::Component& right)
    {
        left.setBounds (row.removeFromLeft (leftWidth));
        row.removeFromLeft (2);
        right.setBounds (row);
    };

    if (master)
    {
        autoAlign.setBounds (area.removeFromTop (kButtonHeight));
        area.removeFromTop (3);
        reset.setBounds (area.removeFromTop (kButtonHeight));
        area.removeFromTop (3);
    }
    else
    {
        // The knobs reach their full 46 px at a strip width of 58; a strip of 40 px has w 32 and
        // gets 28.
        const int side = std::max (0, std::min (w, kKnobMax) - 4);
        phase.setBounds (takeSquare (area, side));
        area.removeFromTop (2);
        shift.setBounds (takeSquare (area, side));
        area.removeFromTop (4);
        halves (area.removeFromTop (kButtonHeight), solo, mute);
        area.removeFromTop (3);
    }
    halves (area.removeFromTop (kButtonHeight), highPass, lowPass);
    area.removeFromTop (4);

    // Below 58 px the box shrinks with the strip, to 44 px at width 50. At 58 the two rules meet,
    // as 58 - 6 is 52, so resizing shows no jump.
    gain.setTextBoxStyle (juce::Slider::TextBoxBelow, false,
                          getWidth() < kNarrowStrip ? std::max (0, getWidth() - 6) : kValueBoxWidth, kRowHeight);
    // The fader takes whatever the rows above leave: in a channel strip of 60 x 400 they use 182
    // of 396 px, so it gets 214.
    gain.setBounds (area);
}

std::string stripTooltipText (const std::string& channel, const std::string& place)
{
    auto text = channel;
    if (! place.empty())
        text += "  -  " + place;
    // The template is translated first and filled afterwards, so the channel's name and place are
    // not part of the text looked up. An empty place leaves the name without a dash.
    return korvell::appkit::i18n::fill (vesk::tr ("{channel}\n(double-click / right-click: edit; x: delete)"),
                                        { { "channel", korvell::appkit::fromUtf8 (text) } })
        .toStdString();
}
