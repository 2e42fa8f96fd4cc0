/*
 * Sets up the page's fixed widgets once, in the constructor, and builds the mixer strips anew for
 * each take. rebuildMixer() drops the old strips, then colours, labels and wires one strip per
 * channel, adds the Master and lays the page out. wireStrip() finishes a strip's ranges, texts and
 * tooltips before it hands the strip to the owner's onWireStrip. The strips' callbacks hold this
 * page and a channel index or the strip itself, so they are good only until the next rebuild.
 * relabelStrips() is the light path: it changes words and leaves the strips and their settings in
 * place.
 */
#include "app/mix/ReviewTab.h"

#include "app/mix/FormatFrequency.h"
#include "kit/appkit/Brand.h"
#include "kit/appkit/Fill.h"
#include "kit/appkit/Utf8Text.h"
#include "model/MixerRange.h"
#include "model/Tr.h"
#include "model/TypedNumber.h"

#include <algorithm>

namespace
{
using korvell::appkit::fromUtf8;
using korvell::appkit::i18n::fill;

const juce::Colour kGrey { 0xff808080u };
const juce::Colour kRecordOn { 0xffff0000u };
const juce::Colour kSoloOn { 0xffffd54fu };
const juce::Colour kMuteOn { 0xffe57373u };

// The page's grid, in pixels.
constexpr int kMargin = 12;
constexpr int kRowHeight = 26;
constexpr int kStripRowHeight = 302;
constexpr int kMinStrip = 58, kMaxStrip = 104;
// What the strip row keeps besides the strips, for their gaps, the "+" and the Master's gap.
constexpr int kStripRowSpare = 44;
constexpr int kAddIrWidth = 26, kAddIrHeight = 52, kAddIrTop = 125;
constexpr int kBottomInset = 156;
constexpr int kBottomRowHeight = 28;
constexpr int kStepperInset = 28, kStepperHeight = 40;

// The template is translated with its {cutoff} and {slope} marks still in it and filled
// afterwards, so a translation must keep both marks. The numbers are the defaults passed in, not
// what the strip is set to.
juce::String filterTooltip (const char* templateText, const korvell::blend::FilterParams& defaults)
{
    return fill (vesk::tr (templateText), { { "cutoff", fromUtf8 (formatFrequency (defaults.hz)) },
                                            { "slope", juce::String (defaults.slopeDb) } });
}

// The text after the last space of the trimmed text, or all of it.
std::string lastWord (const std::string& text)
{
    // Trimming first keeps a trailing space from giving an empty word: "Big Room " gives "Room".
    const auto trimmed = fromUtf8 (text).trim();
    const int space = trimmed.lastIndexOfChar (' ');
    return (space < 0 ? trimmed : trimmed.substring (space + 1)).toStdString();
}

// The description up to its first " - ", and what follows it (empty without one).
std::pair<std::string, std::string> splitDescription (const std::string& description)
{
    // Only the first separator splits: "A - B - C" gives "A" and "B - C". The 3 added below skips
    // the separator's own length.
    const auto at = description.find (" - ");
    if (at == std::string::npos)
        return { description, {} };
    return { description.substr (0, at), description.substr (at + 3) };
}

// From the name's last "(" to the next ")": "in3" of "mic1 SM57 (in3)".
std::string detailOf (const std::string& name)
{
    // Without a "(" the search starts at 0, so "mic1 SM57" comes back whole. Looking for the ")"
    // only from that point on passes over one that stands before the last "(".
    const auto open = name.rfind ('(');
    const auto from = open == std::string::npos ? 0 : open + 1;
    const auto close = name.find (')', from);
    return name.substr (from, close == std::string::npos ? std::string::npos : close - from);
}

// The cut changes the caller's rectangle in place and the removed slice is dropped. A gap wider
// than the area takes just what is left, so the width never goes negative.
void setGap (juce::Rectangle<int>& area, int gap, bool fromRight)
{
    if (fromRight)
        area.removeFromRight (gap);
    else
        area.removeFromLeft (gap);
}
}

ReviewTab::ReviewTab()
{
    takesLabel.setText (vesk::tr ("TAKES"), juce::dontSendNotification);
    takePicker.setTextWhenNothingSelected (vesk::tr ("takes"));
    addIrsButton.setButtonText (vesk::tr ("+ IRs"));
    renameTakeButton.setButtonText (vesk::tr ("Rename"));
    cloneTakeButton.setButtonText (vesk::tr ("Clone take..."));
    mixLabel.setText (vesk::tr ("MIX"), juce::dontSendNotification);
    addIrButton.setButtonText ("+");
    hintLabel.setText (vesk::tr ("Capture a cab on the Capture page, then play a DI riff through it here to check the sound."),
                       juce::dontSendNotification);
    loadFileButton.setButtonText (vesk::tr ("Load file..."));
    // The literal holds UTF-8 bytes, and juce::String's plain char constructor is meant for ASCII,
    // so such texts go through fromUTF8.
    deleteSampleButton.setButtonText (juce::String::fromUTF8 ("\xc3\x97"));
    bypassToggle.setButtonText (vesk::tr ("bypass"));
    loopToggle.setButtonText (vesk::tr ("loop"));
    playLiveButton.setButtonText (vesk::tr ("Play live"));
    inputPicker.setTextWhenNothingSelected (vesk::tr ("input"));
    recButton.setButtonText (juce::String::fromUTF8 ("\xe2\x97\x8f ") + vesk::tr ("Rec"));

    for (auto* caption : { &takesLabel, &mixLabel })
    {
        caption->setFont (juce::Font (11.0f, juce::Font::bold));
        caption->setColour (juce::Label::textColourId, korvell::appkit::brand::lilac);
        caption->setJustificationType (juce::Justification::centredLeft);
    }
    hintLabel.setFont (juce::Font (12.0f));
    hintLabel.setColour (juce::Label::textColourId, kGrey);
    hintLabel.setJustificationType (juce::Justification::centredLeft);

    // With this set, a click flips the button's toggle state before its click handler runs, so a
    // handler reads the new state. The "on" colours below show that state.
    playLiveButton.setClickingTogglesState (true);
    recButton.setClickingTogglesState (true);
    playLiveButton.setColour (juce::TextButton::buttonOnColourId, korvell::appkit::brand::orange.darker (0.1f));
    recButton.setColour (juce::TextButton::buttonOnColourId, kRecordOn.darker (0.1f));
    for (auto* toggle : { &playLiveButton, &recButton })
        toggle->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    // The engine's loop flag starts on as well, so playback loops from the start.
    loopToggle.setToggleState (true, juce::dontSendNotification);

    renameTakeButton.setTooltip (vesk::tr ("Name the take in view (its number stays)."));
    cloneTakeButton.setTooltip (vesk::tr ("Copy the take in view as a new take: its audio, its mic places and its mixes. "
                                          "The original stays as it is."));
    newIrMixButton.setTooltip (vesk::tr ("New IR mix: an empty take you name, then fill with IR files (+ IRs)."));
    deleteTakeButton.setTooltip (vesk::tr ("Delete the current take (its files are removed)."));
    mixButton.setTooltip (vesk::tr ("The take's mix in view: pick another, or make, rename or delete your own. A pack's "
                                    "mixes are the author's: an edit is saved as a mix of your own."));
    addIrButton.setTooltip (vesk::tr ("Add IR files to this IR mix (onset-aligned to its first IR; eight at most)."));
    deleteSampleButton.setTooltip (vesk::tr ("Delete the selected USER sample from disk (factory samples stay)."));
    bypassToggle.setTooltip (vesk::tr ("Bypass the cab - audition/monitor the DI dry. Toggle it live while playing to "
                                       "A/B (level-matched)."));
    playStop.setTooltip (vesk::tr ("Play the sample through the current mix / stop. Live monitoring has its own toggle."));
    playLiveButton.setTooltip (vesk::tr ("Monitor the selected input live through the current mix."));
    recButton.setTooltip (vesk::tr ("Record the DRY live input into your own sample (saved to the User group). Starts "
                                    "Play live if it isn't running."));

    for (auto* child : std::initializer_list<juce::Component*> {
             &takesLabel, &takePicker, &newIrMixButton, &deleteTakeButton, &addIrsButton, &renameTakeButton,
             &cloneTakeButton, &mixLabel, &mixButton, &addIrButton, &spectrum, &hintLabel, &diPicker,
             &loadFileButton, &deleteSampleButton, &bypassToggle, &playStop, &loopToggle, &playLiveButton,
             &inputPicker, &recButton, &pager })
        addAndMakeVisible (child);
    // This has to follow the loop, which makes every child visible. From here on rebuildMixer()
    // decides whether "+" shows.
    addIrButton.setVisible (false);
}

ReviewTab::~ReviewTab()
{
    // The strips go first, while the rest of the page is still whole: their knobs point at
    // knobLook and their callbacks at this page.
    dropStrips();
}

void ReviewTab::dropStrips()
{
    // Destroying a strip also takes it out of the page's children. Every pointer or reference to a
    // strip, the one rebuildMixer() returned included, is dead after this.
    while (! strips.empty())
        strips.pop_back();
    masterStrip.reset();
}

int ReviewTab::stripWidth (int contentWidth, int channelStrips)
{
    // The Master counts as one more strip, and a negative count reads as none, so the divisor is
    // at least 1. For 800 px and 8 channels, 756 / 9 gives 84; with 4 channels 756 / 5 gives 151,
    // which is held to 104.
    const int s = (contentWidth - kStripRowSpare) / (std::max (0, channelStrips) + 1);
    return std::clamp (s, kMinStrip, kMaxStrip);
}

int ReviewTab::mixButtonWidth (int rowWidth)
{
    // The two rules meet at 640, where a quarter is 160 as well, so the button doesn't jump while
    // the page is resized. A row of 800 gives 200, and from 1040 on the width stays 260.
    return rowWidth < 640 ? 160 : std::min (rowWidth / 4, 260);
}

// The strip's colour must be set before this call, because it is copied here into the fader, the
// knobs and the filter buttons; a later change of strip.colour alone doesn't reach those copies.
void ReviewTab::wireStrip (MixStrip& strip)
{
    using namespace vesk::mixer;
    // The range comes before the value, since a slider holds each value it is given to the range
    // it has at that time.
    strip.gain.setRange (kGainDbMin, kGainDbMax, kGainDbStep);
    strip.gain.setValue (0.0, juce::dontSendNotification);
    // The last argument adds a second way back to 0 dB: a single click with Alt held.
    strip.gain.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
    strip.gain.setNumDecimalPlacesToDisplay (1);
    strip.gain.setTextValueSuffix (vesk::tr (" dB"));
    // The box reads and refuses as every number field does, and says what it kept beside the
    // fader and in the Mix page's status line.
    strip.gain.valueFromTextFunction = [this, &strip] (const juce::String& t)
    {
        // This function is stored in the strip's own slider, so the captured strip reference lives
        // no longer than the strip does.
        auto& gain = strip.gain;
        // The box shows its value with the " dB" suffix, and the text arrives here with whatever
        // the user left of it, so the reader is given that unit.
        const auto number = vesk::typed::readNumber (t.toStdString(), { "dB" });
        const auto kept = vesk::typed::keptOf (number, gain.getMinimum(), gain.getMaximum(), gain.getInterval() / 2);
        // Something must be returned for any text. An entry without a readable number returns the
        // fader's present value, so it stays put; a number beyond either end lands on that end.
        const double db = number ? std::clamp (*number, gain.getMinimum(), gain.getMaximum()) : gain.getValue();
        const auto note = vesk::typed::note (vesk::tr (strip.isMaster() ? "Master gain" : "Gain"), t, kept, gain.getTextFromValue (db));
        // An empty note is passed on here too, while the page's owner hears only of notes that say
        // something.
        noteInTooltip (gain, strip.gainNote, note);
        if (note.isNotEmpty() && onTypedNote)
            onTypedNote (note);
        return db;
    };
    strip.gain.setColour (juce::Slider::thumbColourId, strip.colour);
    strip.gain.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);

    const auto tip = [] (const char* text) { return vesk::tr (text); };
    // Phase and shift get their ranges, texts and look in the other branch alone, so on the Master
    // those two knobs keep their defaults and must not be read as settings.
    if (strip.isMaster())
    {
        strip.gain.setTooltip (tip ("MONITOR level (audition / live) - the exported MIX is peak-normalized,\n"
                                    "so this never changes the files. Pull it down when many mics clip,\n"
                                    "or level-match against bypass. Double-click = 0 dB."));
        strip.highPass.setTooltip (filterTooltip ("High-pass this mix (default {cutoff}, {slope} dB/oct). Drag its line on the graph: left/right = "
                                                  "cutoff, up/down = slope; wheel = slope; double-click = reset.",
                                                  korvell::blend::kDefaultHighPass));
        strip.lowPass.setTooltip (filterTooltip ("Low-pass this mix (default {cutoff}, {slope} dB/oct). Drag its line on the graph: left/right = "
                                                  "cutoff, up/down = slope; wheel = slope; double-click = reset.",
                                                  korvell::blend::kDefaultLowPass));
        strip.reset.setTooltip (tip ("Flat mixer: 0 dB, no phase/shift, all filters off, no solo/mute."));
        // The number comes from the constant that also bounds the shift knob, so text and range
        // change together. The cast drops any fraction of a millisecond.
        strip.autoAlign.setTooltip (fill (
            tip ("Auto-align: time-shift ({range} ms) + polarity of every channel against a reference - kills comb "
                 "filtering. Reference: the selected channel strip, otherwise the loudest channel. You don't need to "
                 "know which mic stood where - only mutual alignment is audible."),
            { { "range", juce::String::fromUTF8 ("\xc2\xb1") + juce::String (static_cast<int> (korvell::blend::kShiftMsMax)) } }));
    }
    else
    {
        strip.gain.setTooltip (tip ("Mic level in the mix (the balance IS the sound). Double-click = 0 dB."));
        strip.highPass.setTooltip (filterTooltip ("High-pass this mic (default {cutoff}, {slope} dB/oct). Drag its line on the graph: left/right = "
                                                  "cutoff, up/down = slope; wheel = slope; double-click = reset.",
                                                  korvell::blend::kDefaultHighPass));
        strip.lowPass.setTooltip (filterTooltip ("Low-pass this mic (default {cutoff}, {slope} dB/oct). Drag its line on the graph: left/right = "
                                                  "cutoff, up/down = slope; wheel = slope; double-click = reset.",
                                                  korvell::blend::kDefaultLowPass));
        strip.solo.setTooltip (tip ("Solo - hear only the soloed mic(s)."));
        strip.mute.setTooltip (tip ("Mute this mic."));
        strip.solo.setColour (juce::TextButton::buttonOnColourId, kSoloOn);
        strip.solo.setColour (juce::TextButton::textColourOnId, juce::Colours::black);
        strip.mute.setColour (juce::TextButton::buttonOnColourId, kMuteOn);
        strip.mute.setColour (juce::TextButton::textColourOnId, juce::Colours::black);

        // The range is symmetric, which puts 0, the neutral setting, in the middle of the knob's
        // travel.
        strip.phase.setRange (-korvell::blend::kPhaseDegMax, korvell::blend::kPhaseDegMax, kPhaseDegStep);
        // Showing and typing go through a pair of MixStrip functions, so a change to the shown
        // format has to stay readable for phaseFromText(). The shift knob below is paired the same
        // way.
        strip.phase.textFromValueFunction = [] (double v) { return fromUtf8 (MixStrip::phaseText (v)); };
        strip.phase.valueFromTextFunction = [] (const juce::String& t) { return MixStrip::phaseFromText (t.toStdString()); };
        strip.phase.setTooltip (tip ("Phase rotation (all-pass); +/-180 = polarity flip. Frequency-independent (not a "
                                     "delay)."));
        strip.shift.setRange (-korvell::blend::kShiftMsMax, korvell::blend::kShiftMsMax, kShiftMsStep);
        strip.shift.textFromValueFunction = [] (double v) { return fromUtf8 (MixStrip::shiftText (v)); };
        strip.shift.valueFromTextFunction = [] (const juce::String& t) { return MixStrip::shiftFromText (t.toStdString()); };
        strip.shift.setTooltip (tip ("Time-shift (ms) - aligns this mic against the others. A pure delay (combs, "
                                     "doesn't EQ a lone mic)."));
        strip.phase.fieldName = vesk::tr ("Phase");
        strip.phase.units = { "\xc2\xb0", "deg" };
        strip.shift.fieldName = vesk::tr ("Shift");
        strip.shift.units = { "ms" };
        for (auto* knob : { &strip.phase, &strip.shift })
        {
            // onTypedNote is looked up when a note arrives, not when the strip is built, so the
            // owner may set or replace it at any time.
            knob->onTypedNote = [this] (const juce::String& note)
            {
                if (onTypedNote)
                    onTypedNote (note);
            };
            knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
            knob->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
            knob->setScrollWheelEnabled (true);
            // No notification is sent, so building a strip doesn't look like a user's edit.
            knob->setValue (0.0, juce::dontSendNotification);
            knob->setColour (juce::Slider::rotarySliderFillColourId, strip.colour);
            // The knob keeps a bare pointer to the look and doesn't own it. knobLook is declared
            // before the strips, so it outlives them.
            knob->setLookAndFeel (&knobLook);
            // A slider skips its update when it is given the value it already has, so setting 0
            // may leave a text made before the functions above were installed. This call makes the
            // text anew.
            knob->updateText();
        }
    }
    strip.highPass.colour = strip.colour;
    strip.lowPass.colour = strip.colour;

    // The owner comes last and may override anything set above. A channel's strip is not yet in
    // strips nor a child of the page at this point, so a handler must work with the reference it
    // gets; for the Master, masterStrip is already set.
    if (onWireStrip)
        onWireStrip (strip);
}

// For the name "mic1 SM57 (in3)" and the description "SM57 - Cap Edge r35 2in" the labels read
// "SM57" and "in3", and the tooltip gets "Cap Edge r35 2in" as the place.
void ReviewTab::labelStrip (MixStrip& strip, const Channel& channel)
{
    const auto [model, place] = splitDescription (channel.description);
    strip.nameLabel.setText (fromUtf8 (lastWord (model)), juce::dontSendNotification);
    strip.detailLabel.setText (fromUtf8 (detailOf (channel.name)), juce::dontSendNotification);
    strip.setTooltip (fromUtf8 (stripTooltipText (channel.name, place)));
}

void ReviewTab::relabelStrips (const TakeView& take)
{
    // Strips and channels are paired by position, so the take must list its channels in the order
    // of the last rebuild. Channels beyond the strips get none here.
    for (std::size_t n = 0; n < strips.size() && n < take.channels.size(); ++n)
    {
        labelStrip (*strips[n], take.channels[n]);
        strips[n]->repaint();
    }
}

MixStrip* ReviewTab::rebuildMixer (const TakeView& take, bool irImportOn)
{
    // The settings live in the widgets, so they go with the old strips; a caller who wants to keep
    // them reads them before this call and puts them back afterwards. Called straight from a
    // strip's own callback, this would destroy the strip while its code is running.
    dropStrips();

    for (std::size_t n = 0; n < take.channels.size(); ++n)
    {
        const auto& channel = take.channels[n];
        auto strip = std::make_unique<MixStrip> (false);
        // Both colours are set before wireStrip() copies the strip's colour into its controls.
        strip->colour = channel.colour;
        strip->faderLook.accent = channel.colour;
        labelStrip (*strip, channel);
        strip->remove.setVisible (take.irMix);
        // The handlers carry the channel's position by value. It stays right because strips are
        // not reordered or removed singly: any change of channels comes with a rebuild, which
        // makes new handlers.
        const int index = static_cast<int> (n);
        strip->onEdit = [this, index] { if (onEditChannel) onEditChannel (index); };
        strip->onDelete = [this, index] { if (onDeleteChannel) onDeleteChannel (index); };
        wireStrip (*strip);
        addAndMakeVisible (*strip);
        // The vector holds pointers, so a strip keeps its address while the vector grows. The
        // page's child list and the reference held by the gain's text function depend on that.
        strips.push_back (std::move (strip));
    }

    if (! strips.empty())
    {
        masterStrip = std::make_unique<MixStrip> (true);
        masterStrip->colour = juce::Colours::white;
        masterStrip->faderLook.accent = juce::Colours::white;
        masterStrip->nameLabel.setText (vesk::tr ("Master"), juce::dontSendNotification);
        masterStrip->nameLabel.setColour (juce::Label::textColourId, juce::Colours::white);
        wireStrip (*masterStrip);
        addAndMakeVisible (*masterStrip);
        // New channel strips start unselected, so after a rebuild the Master is the one strip
        // highlighted.
        masterStrip->setSelected (true);
    }

    // With 7 strips "+" still shows, with 8 it goes. An empty IR mix passes as well, which is how
    // its first files can be added.
    addIrButton.setVisible (irImportOn && take.inView && take.irMix && static_cast<int> (strips.size()) < kMaxIrs);
    // Adding children doesn't lay out the page when its size stays the same, so the layout is run
    // by hand. It reads whether "+" is visible, so it must come after the line above.
    resized();

    if (strips.empty())
    {
        // The view would otherwise go on showing the last take. With channels present nothing is
        // drawn here, and the curve and the handles are left to the owner.
        spectrum.showIr ({}, 0.0);
        auto& overlay = spectrum.overlay;
        overlay.active = false;
        overlay.hpfOn = overlay.lpfOn = false;
        overlay.hpfHz = korvell::blend::kDefaultHighPass.hz;
        overlay.hpfSlope = korvell::blend::kDefaultHighPass.slopeDb;
        overlay.lpfHz = korvell::blend::kDefaultLowPass.hz;
        overlay.lpfSlope = korvell::blend::kDefaultLowPass.slopeDb;
        overlay.colour = korvell::appkit::brand::lilac;
        // The overlay's values above are plain fields, so nothing shows until it is told to
        // repaint.
        overlay.repaint();
    }
    return masterStrip.get();
}

void ReviewTab::refreshMixButton (const std::string& mixName, bool takeWithChannels)
{
    mixButton.setButtonText (fromUtf8 (mixName) + juce::String::fromUTF8 ("  \xe2\x96\xbe"));
    mixButton.setEnabled (takeWithChannels);
}

void ReviewTab::refreshIrButton (bool takeInView, bool irMix)
{
    // "+ IRs" itself is not switched off in any case, only its tooltip changes. irMix counts only
    // with a take in view.
    if (! takeInView)
        addIrsButton.setTooltip (vesk::tr ("+ IRs makes a new IR mix from the files."));
    else if (! irMix)
        addIrsButton.setTooltip (vesk::tr ("A captured take keeps what it recorded: + IRs makes a new IR mix from the files."));
    else
        addIrsButton.setTooltip (vesk::tr ("Add IR files to this IR mix (eight at most)."));
    for (auto* button : std::initializer_list<juce::Button*> { &renameTakeButton, &cloneTakeButton, &deleteTakeButton })
        button->setEnabled (takeInView);
}

void ReviewTab::resized()
{
    // Each row is cut off this rectangle in turn, first from the top and then from the bottom, so
    // the order of the cuts is the layout. A page 824 px wide leaves 800 for the content.
    auto content = getLocalBounds().reduced (kMargin);
    const int contentWidth = content.getWidth();

    auto takeRow = content.removeFromTop (kRowHeight);
    takesLabel.setBounds (takeRow.removeFromLeft (50));
    // The width passed is what the 50 px caption left, measured before this cut: 800 px of content
    // gives 750, and 750 / 4 makes the button 187 px wide.
    mixButton.setBounds (takeRow.removeFromRight (mixButtonWidth (takeRow.getWidth())));
    setGap (takeRow, 6, true);
    mixLabel.setBounds (takeRow.removeFromRight (34));
    setGap (takeRow, 14, true);
    deleteTakeButton.setBounds (takeRow.removeFromRight (26));
    setGap (takeRow, 4, true);
    newIrMixButton.setBounds (takeRow.removeFromRight (26));
    setGap (takeRow, 6, true);
    addIrsButton.setBounds (takeRow.removeFromRight (70));
    setGap (takeRow, 6, true);
    cloneTakeButton.setBounds (takeRow.removeFromRight (96));
    setGap (takeRow, 6, true);
    renameTakeButton.setBounds (takeRow.removeFromRight (80));
    setGap (takeRow, 6, true);
    // The picker takes what the fixed widths leave. With 800 px of content that is 750 - 187 - 380
    // = 183 px, and it is the first to shrink on a narrow page.
    takePicker.setBounds (takeRow);

    content.removeFromTop (8);

    if (! strips.empty())
    {
        auto row = content.removeFromTop (kStripRowHeight);
        const int s = stripWidth (contentWidth, static_cast<int> (strips.size()));
        for (auto& strip : strips)
        {
            strip->setBounds (row.removeFromLeft (s));
            setGap (row, 4, false);
        }
        // "+" gets its place even while it is hidden, and its width is cut from the row either
        // way, so the Master doesn't move when "+" comes or goes.
        addIrButton.setBounds (row.getX(), row.getY() + kAddIrTop, std::min (kAddIrWidth, row.getWidth()), kAddIrHeight);
        row.removeFromLeft (kAddIrWidth);
        if (masterStrip != nullptr)
        {
            setGap (row, 6, false);
            masterStrip->setBounds (row.removeFromLeft (s));
        }
        content.removeFromTop (6);
    }
    else if (addIrButton.isVisible())
    {
        // An empty IR mix has no strip row, so "+" stands alone at the left in a low row, 64 / 2 -
        // 52 / 2 = 6 px below its top. If the row is narrower than the button, the overhang is
        // shared by both sides: 20 px of width moves it 3 px left.
        const auto row = content.removeFromTop (64);
        addIrButton.setBounds (row.getX() - std::max (0, kAddIrWidth - row.getWidth()) / 2,
                               row.getCentreY() - kAddIrHeight / 2, kAddIrWidth, kAddIrHeight);
        content.removeFromTop (6);
    }

    // The pager's bounds cross the height of the two bottom rows, so those rows are narrowed to
    // leave its ends free: they start at x = 168, 140 px right of the pager's edge. With 800 px of
    // content a row keeps 488.
    const auto inset = [&content] (juce::Rectangle<int> row)
    {
        return row.withX (content.getX() + kBottomInset).withWidth (std::max (content.getWidth() - 2 * kBottomInset, 0));
    };

    // From here the rows are cut from the bottom upwards, so the lowest one comes first.
    auto liveRow = inset (content.removeFromBottom (kBottomRowHeight));
    playLiveButton.setBounds (liveRow.removeFromLeft (110));
    setGap (liveRow, 8, false);
    inputPicker.setBounds (liveRow.removeFromLeft (200));
    setGap (liveRow, 8, false);
    recButton.setBounds (liveRow.removeFromLeft (76));

    // The pager is placed from the page's own bounds and cuts nothing from the content. It ends 16
    // px above the page's bottom edge.
    pager.setBounds (kStepperInset, getHeight() - 56, std::max (0, getWidth() - 2 * kStepperInset), kStepperHeight);

    content.removeFromBottom (4);
    auto diRow = inset (content.removeFromBottom (kBottomRowHeight));
    // The controls are cut from the left, so when the row runs short it is the last ones, playStop
    // first, that lose width.
    diPicker.setBounds (diRow.removeFromLeft (220));
    setGap (diRow, 6, false);
    loadFileButton.setBounds (diRow.removeFromLeft (76));
    setGap (diRow, 4, false);
    deleteSampleButton.setBounds (diRow.removeFromLeft (24));
    setGap (diRow, 10, false);
    bypassToggle.setBounds (diRow.removeFromLeft (80));
    setGap (diRow, 6, false);
    loopToggle.setBounds (diRow.removeFromLeft (58));
    setGap (diRow, 10, false);
    playStop.setBounds (diRow.removeFromLeft (64));

    content.removeFromBottom (4);
    hintLabel.setBounds (content.removeFromBottom (16));

    content.removeFromBottom (2);
    // This must stay last, as the view takes all that is left. At a page height of 700 that is 252
    // px with strips, and 560 with neither strips nor "+".
    spectrum.setBounds (content);
}
