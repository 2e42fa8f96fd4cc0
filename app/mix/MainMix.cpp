/*
 * Turns the strips' settings into curves, sound and stored mixes. A changed control redraws the
 * response and, while the mix feed is in use, sends a new IR towards the convolver; the library is
 * written when a drag ends or a button is clicked. Strips, channelIrs and takeChannels are matched
 * by index, so code that walks them together depends on their common order. Two flags tie the
 * steps together: applyingMix keeps the loading of a mix from counting as an edit, and mixUnsaved
 * tells flushMix that a change still has to be written.
 */
#include "app/shell/CaptureComponent.h"

#include "app/capture/CaptureTexts.h"
#include "audio/MixRender.h"
#include "kit/appkit/Fill.h"
#include "kit/appkit/Utf8Text.h"
#include "kit/blend/Mixer.h"
#include "model/Tr.h"
#include "persist/MixSave.h"

#include <cmath>

// The Mix page's strips at work: selection, the curves and the legend, the live mix, installing,
// applying and saving mixes, the reset and the auto-align.

namespace
{
constexpr std::string_view kFallbackMix = "Main";
constexpr std::string_view kMineTemplate = "{name} (mine)";
constexpr const char* kMixNotSaved = "The mix was not saved";

// Cuts at the first separator only: "Mic A - edge - 2 cm" gives "edge - 2 cm", and a text without
// " - " gives an empty string.
std::string afterFirstDash (const std::string& description)
{
    const auto at = description.find (" - ");
    return at == std::string::npos ? std::string {} : description.substr (at + 3);
}
}

void CaptureComponent::wireMixPage()
{
    reviewTab.onWireStrip = [this] (MixStrip& strip) { wireStrip (strip); };
    exportContext.flushMix = [this] { return flushMix(); };
}

void CaptureComponent::rebuildMixer (const ReviewTab::TakeView& view)
{
    selectedStrip = reviewTab.rebuildMixer (view, irImportOn);
    // The reference belongs to the previous strips; it has to be dropped before refreshResponse
    // passes it to mixResponse.
    curveReference = std::numeric_limits<double>::quiet_NaN();
    refreshLegend();
    if (! reviewTab.strips.empty())
        refreshResponse();
}

void CaptureComponent::wireStrip (MixStrip& strip)
{
    auto* s = &strip;
    // The handlers hold the strip's address but sit on the strip's own controls, so they go away
    // with it. Each value step is heard and drawn, while the save waits for the end of the drag,
    // so that one drag writes the library once.
    const auto onDrag = [this, s] (juce::Slider& slider)
    {
        slider.onValueChange = [this] { stripValueChanged(); };
        slider.onDragStart = [this, s] { selectStrip (s); };
        slider.onDragEnd = [this] { saveMix (true); };
    };
    onDrag (strip.gain);
    strip.onSelect = [this, s] { selectStrip (s); };
    // The filter buttons allow a copy of a pack's mix to be made for the change; solo and mute
    // below do not.
    strip.highPass.onClick = [this, s] { stripButtonToggled (*s, true); };
    strip.lowPass.onClick = [this, s] { stripButtonToggled (*s, true); };

    // Only the Master carries reset and auto-align, and it gets no handlers for phase, shift, solo
    // or mute.
    if (strip.isMaster())
    {
        strip.reset.onClick = [this] { confirmResetMixer(); };
        strip.autoAlign.onClick = [this] { autoAlignStrips(); };
        return;
    }
    for (auto* knob : { &strip.phase, &strip.shift })
    {
        onDrag (*knob);
        knob->onCommit = [this] { saveMix (true); };
    }
    strip.solo.onClick = [this, s] { stripButtonToggled (*s, false); };
    strip.mute.onClick = [this, s] { stripButtonToggled (*s, false); };
}

// Moves the selection without redrawing the legend or the overlay, so callers follow it with
// refreshLegend and syncFilterOverlay. Null deselects every strip, the Master included.
void CaptureComponent::highlightStrip (MixStrip* strip)
{
    selectedStrip = strip;
    for (auto& each : reviewTab.strips)
        each->setSelected (each.get() == strip);
    if (reviewTab.masterStrip != nullptr)
        reviewTab.masterStrip->setSelected (reviewTab.masterStrip.get() == strip);
}

// The highlight comes first because the other two calls read selectedStrip.
void CaptureComponent::selectStrip (MixStrip* strip)
{
    highlightStrip (strip);
    refreshLegend();
    syncFilterOverlay();
}

void CaptureComponent::stripValueChanged()
{
    // Values set while a mix is being applied are the stored ones, not an edit.
    if (! applyingMix)
        mixUnsaved = true;
    syncFilterOverlay();
    if (playsThroughMix())
        sendMixLive();
}

// The new state is sent to the convolver before the save, so it does not wait for the library
// write.
void CaptureComponent::stripButtonToggled (MixStrip& strip, bool copyAllowed)
{
    highlightStrip (&strip);
    refreshLegend();
    syncFilterOverlay();
    if (playsThroughMix())
        sendMixLive();
    saveMix (copyAllowed);
}

// A start that still waits for the audio thread counts as well, so changes made in that gap reach
// the mix that is about to play.
bool CaptureComponent::playsThroughMix() const
{
    return link.pendingKind != 0 || engine.mixFeed.state.kind() != 0;
}

std::vector<korvell::blend::StripParams> CaptureComponent::stripParams() const
{
    std::vector<korvell::blend::StripParams> params;
    params.reserve (reviewTab.strips.size());
    for (const auto& strip : reviewTab.strips)
        params.push_back (strip->stripParams());
    return params;
}

// Pairs each channel id with its strip and stops at the shorter list: five channels and four
// strips give four entries. saveMix refuses such a mismatch before it calls this.
std::vector<vesk::library::ChannelStrip> CaptureComponent::currentStrips() const
{
    std::vector<vesk::library::ChannelStrip> strips;
    for (std::size_t i = 0; i < takeChannels.size() && i < reviewTab.strips.size(); ++i)
        strips.push_back ({ takeChannels[i].id, reviewTab.strips[i]->stripParams() });
    return strips;
}

// Recomputes the response, then copies the target's filters into the overlay. With no strip
// selected the Master is the target.
void CaptureComponent::syncFilterOverlay()
{
    if (channelIrs.empty())
        return;
    refreshResponse();
    auto* target = selectedStrip != nullptr ? selectedStrip : reviewTab.masterStrip.get();
    if (target == nullptr)
        return;
    auto& overlay = reviewTab.spectrum.overlay;
    overlay.active = true;
    overlay.hpfOn = target->highPass.getToggleState();
    overlay.hpfHz = target->highPassHz;
    overlay.hpfSlope = target->highPassSlope;
    overlay.lpfOn = target->lowPass.getToggleState();
    overlay.lpfHz = target->lowPassHz;
    overlay.lpfSlope = target->lowPassSlope;
    overlay.colour = target->colour;
    overlay.repaint();
}

void CaptureComponent::refreshResponse()
{
    if (reviewTab.strips.empty() || channelIrs.empty())
        return;
    const auto master = reviewTab.masterStrip != nullptr ? reviewTab.masterStrip->masterParams() : vesk::mixrender::kFlatMaster;
    // Stays -1 when the Master or nothing is selected.
    int sel = -1;
    for (std::size_t i = 0; i < reviewTab.strips.size(); ++i)
        if (reviewTab.strips[i].get() == selectedStrip)
            sel = static_cast<int> (i);
    auto response = vesk::mixrender::mixResponse (channelIrs, stripParams(), master, takeRate, SpectrumView::curveOptions(), sel,
                                                  curveReference);
    // Without a response the previous curves stay in view.
    if (! response)
        return;

    std::vector<SpectrumView::Curve> curves;
    for (auto& curve : response->curves)
    {
        // A negative channel marks the curve of the whole mix, which has no strip to take a colour
        // from.
        const auto colour = curve.channel >= 0 ? reviewTab.strips[static_cast<std::size_t> (curve.channel)]->colour : juce::Colours::white;
        // An alpha below 1 replaces the colour's own; at 1 the strip's colour is used untouched.
        curves.push_back ({ std::move (curve.points), curve.alpha < 1.0f ? colour.withAlpha (curve.alpha) : colour, curve.thickness, curve.filled,
                            curve.channel });
    }
    reviewTab.spectrum.curves = std::move (curves);
    reviewTab.spectrum.bands = std::move (response->bands);
    reviewTab.spectrum.repaint();
}

void CaptureComponent::refreshLegend()
{
    auto& view = reviewTab.spectrum;
    view.legend.clear();
    view.selectedEntry = -1;
    if (channelLegendOn && ! reviewTab.strips.empty())
    {
        const auto settings = stripParams();
        const bool anySolo = korvell::blend::anySoloed (settings.data(), settings.size());
        for (std::size_t i = 0; i < reviewTab.strips.size() && i < channelNames.size(); ++i)
        {
            auto name = channelNames[i];
            if (const auto place = i < channelDescriptions.size() ? afterFirstDash (channelDescriptions[i]) : std::string {}; ! place.empty())
                name += "   " + place;
            // With any strip soloed the last value follows solo alone: a strip both muted and
            // soloed gets false, an unsoloed one true even if it is not muted. Without a solo it
            // is simply the mute state.
            view.legend.push_back ({ name, reviewTab.strips[i]->colour, anySolo ? ! settings[i].solo : settings[i].mute });
            if (reviewTab.strips[i].get() == selectedStrip)
                view.selectedEntry = static_cast<int> (i);
        }
        view.legend.push_back ({ "MIX", juce::Colours::white, false });
        // No channel entry matched, so the selection falls on MIX, the last entry: after four
        // channels that is index 4.
        if (view.selectedEntry < 0)
            view.selectedEntry = static_cast<int> (view.legend.size()) - 1;
    }
    view.repaint();
}

const DiClip* CaptureComponent::pickedDiClip() const
{
    // The picker lists the user's clips, then the factory riffs, with ids from 1; nothing picked
    // plays the first.
    const auto index = vesk::mixrender::pickedClip (reviewTab.diPicker.getSelectedId(),
                                                    static_cast<int> (userClips.size() + factoryClips.size()));
    if (index < 0)
        return nullptr;
    const auto i = static_cast<std::size_t> (index);
    // With two user clips, index 1 is the second of them and index 3 is factoryClips[1]. The
    // pointer leads into one of these vectors, so it must not be kept across a change to them;
    // playDiClip copies the clip for that reason.
    return i < userClips.size() ? &userClips[i] : &factoryClips[i - userClips.size()];
}

// Renders at the take's own rate, unlike liveMixIr, which also gets the device rate. Without a
// Master strip the master settings are passed as absent, not as flat ones.
std::vector<float> CaptureComponent::currentMix (bool applyMaster) const
{
    std::optional<korvell::blend::MasterParams> master;
    if (reviewTab.masterStrip != nullptr)
        master = reviewTab.masterStrip->masterParams();
    return vesk::mixrender::currentMix (channelIrs, stripParams(), master, takeRate, applyMaster);
}

std::vector<float> CaptureComponent::liveMixIr() const
{
    std::optional<korvell::blend::MasterParams> master;
    if (reviewTab.masterStrip != nullptr)
        master = reviewTab.masterStrip->masterParams();
    return vesk::mixrender::liveMixIr (channelIrs, stripParams(), master, takeRate, engine.deviceRate);
}

// Returns an empty vector when there is no clip at all; playDiClip reads that as nothing to play.
std::vector<float> CaptureComponent::diClipAtDeviceRate() const
{
    const auto* clip = pickedDiClip();
    return clip != nullptr ? vesk::mixrender::clipAtDeviceRate (clip->samples, clip->sampleRate, engine.deviceRate) : std::vector<float> {};
}

float CaptureComponent::bypassMatchGain (const std::vector<float>& ir) const
{
    // A drag asks block after block: the clip's side is prepared again only when the clip or the
    // device rate changed.
    const auto* clip = pickedDiClip();
    const MatchKey key { clip != nullptr ? clip->samples.data() : nullptr, clip != nullptr ? clip->samples.size() : 0,
                         clip != nullptr ? clip->sampleRate : 0.0, engine.deviceRate };
    // The key compares the storage's address and size and the two rates, not the samples
    // themselves. That is why loadDiSamples and deleteUserSampleAnswer reset it: other samples
    // could turn up at the same address.
    if (! (key == matchKey))
    {
        bypassMatch.setClip (diClipAtDeviceRate(), engine.deviceRate);
        matchKey = key;
    }
    return bypassMatch.gain (ir);
}

// False means only that the IR is too long, in which case the feed has been stopped and the caller
// must not arm it. True also covers a mix that renders to nothing and one that has to wait for the
// convolver.
bool CaptureComponent::sendMixLive()
{
    std::vector<float> ir;
    if (reviewTab.bypassToggle.getToggleState())
    {
        // The dry signal: no gain, so the Master's level does not act on it either.
        ir = { 1.0f };
    }
    else
    {
        ir = liveMixIr();
        // Nothing is sent for an empty mix, so the convolver and any waiting IR stay as they were.
        if (ir.empty())
            return true;
        // The limit counts samples at the device rate, so a mix that fits at 48 kHz can be refused
        // at 96 kHz.
        if (ir.size() > static_cast<std::size_t> (vesk::AudioEngine::kMaxIrSamples))
        {
            link.stopMix();
            reviewTab.playLiveButton.setToggleState (false, juce::dontSendNotification);
            reviewTab.hintLabel.setText (korvell::appkit::i18n::fill (vesk::tr ("This IR is too long to play live at {rate} kHz."),
                                                                      { { "rate", korvell::appkit::fromUtf8 (khzText (engine.deviceRate)) } }),
                                         juce::dontSendNotification);
            return false;
        }
        const double masterDb = reviewTab.masterStrip != nullptr ? reviewTab.masterStrip->gain.getValue() : 0.0;
        // The match gain is measured before the Master's level is applied, so it cannot cancel
        // that level. With a match gain of 2 and the Master at -6 dB the factor is 2 * 0.501,
        // about 1.0.
        const auto gain = static_cast<float> (static_cast<double> (bypassMatchGain (ir)) * std::pow (10.0, masterDb / 20.0));
        for (auto& s : ir)
            s *= gain;
    }

    // The feed still holds the clip made for the old rate: the mix waits for the remade one, which
    // goes in with the mix as it then stands.
    if (! clipRemakeAwaited() && engine.convolver.isReady() && engine.convolver.swapState() == 0
        && engine.convolver.loadIr (ir.data(), static_cast<int> (ir.size())))
        pendingMixIr.clear();
    else
        pendingMixIr = std::move (ir);
    // Loaded or waiting, the mix counts as sent. There is one waiting place: a newer IR replaces
    // an older one, and a successful load empties it so that no older mix follows.
    return true;
}

// Replaces the list and its selection but leaves the strips alone; it is applyMix that moves the
// controls.
void CaptureComponent::installMixes (std::vector<vesk::library::Mix> mixes, vesk::library::Id<vesk::library::MixTag> preferredMixId,
                                     bool usePreferred)
{
    mixList.replace (vesk::library::MixList::entriesOf (std::move (mixes)), preferredMixId, usePreferred, kFallbackMix);
    rememberMixChoice();
    refreshMixButton();
}

// Null stands for a flat mix. Controls are set without notification, so the curves and the sound
// are refreshed once, at the end, and not for each control.
void CaptureComponent::applyMix (const vesk::library::MixList::Entry* mix)
{
    applyingMix = true;
    for (std::size_t i = 0; i < takeChannels.size() && i < reviewTab.strips.size(); ++i)
    {
        // Starts from the defaults for every strip, so a channel the mix does not list becomes
        // flat and does not keep the previous mix's values.
        korvell::blend::StripParams settings;
        if (mix != nullptr)
            for (const auto& strip : mix->strips)
                if (strip.channel == takeChannels[i].id)
                    settings = strip.params;
        auto& widget = *reviewTab.strips[i];
        widget.setParams (settings);
        widget.phase.updateText();
        widget.shift.updateText();
    }
    if (auto* master = reviewTab.masterStrip.get())
    {
        const auto settings = mix != nullptr ? mix->master : vesk::mixrender::kFlatMaster;
        master->gain.setValue (settings.gainDb, juce::dontSendNotification);
        master->gain.updateText();
        master->highPass.setToggleState (settings.hpf.on, juce::dontSendNotification);
        master->highPassHz = settings.hpf.hz;
        master->highPassSlope = settings.hpf.slopeDb;
        master->lowPass.setToggleState (settings.lpf.on, juce::dontSendNotification);
        master->lowPassHz = settings.lpf.hz;
        master->lowPassSlope = settings.lpf.slopeDb;
    }
    applyingMix = false;

    // Read back from the controls, not taken from the mix: if a control rounds a stored value,
    // saveMix still sees no difference until something is really moved.
    appliedStrips = currentStrips();
    appliedMaster = reviewTab.masterStrip != nullptr ? reviewTab.masterStrip->masterParams() : vesk::mixrender::kFlatMaster;

    highlightStrip (reviewTab.masterStrip.get());
    refreshLegend();
    syncFilterOverlay();
    if (playsThroughMix())
        sendMixLive();
}

// The choice is kept under the take's id, so it does not depend on the take's place in the list.
// Without a take in view or a selected mix, earlier choices stay as they are.
void CaptureComponent::rememberMixChoice()
{
    const auto* selected = mixList.selectedEntry();
    if (takeIndex < 0 || takeIndex >= static_cast<int> (takes.size()) || selected == nullptr)
        return;
    rememberedMix[takes[static_cast<std::size_t> (takeIndex)].id.value] = selected->id;
}

void CaptureComponent::refreshMixButton()
{
    // The export context lists the mixes as the names preview and the mix button name them.
    exportContext.mixes.clear();
    for (const auto& mix : mixList.mixes)
        exportContext.mixes.push_back ({ mix.name, mix.fromPack });
    exportContext.currentMix = mixList.selected;
    const auto* selected = mixList.selectedEntry();
    exportContext.mixInView = selected != nullptr ? std::optional { selected->id } : std::nullopt;

    const bool inView = takeIndex >= 0 && takeIndex < static_cast<int> (takes.size());
    reviewTab.refreshMixButton (mixDisplayName (mixList.selected), inView && ! takeChannels.empty());
}

// Returns a failure only when the library write failed; an empty result means either saved or
// nothing to save.
std::optional<vesk::library::Failure> CaptureComponent::saveMix (bool copyAllowed)
{
    const bool inView = takeIndex >= 0 && takeIndex < static_cast<int> (takes.size());
    // Unequal counts would make currentStrips drop channels, and the stored mix would be
    // incomplete.
    if (applyingMix || ! hasLibrary() || ! inView || reviewTab.strips.empty() || takeChannels.size() != reviewTab.strips.size())
        return std::nullopt;

    const auto strips = currentStrips();
    const auto master = reviewTab.masterStrip != nullptr ? reviewTab.masterStrip->masterParams() : vesk::mixrender::kFlatMaster;
    // A knob that is clicked but not moved also ends in a save. For a pack's mix that must not
    // create a copy, so the settings are compared with those read back when the mix was applied.
    if (const auto* selected = mixList.selectedEntry(); selected != nullptr && selected->fromPack
        && ! vesk::library::mixDiffers (appliedStrips, appliedMaster, strips, master))
        copyAllowed = false;

    std::optional<vesk::library::Failure> failure;
    if (const auto target = vesk::library::planMixSave (mixList, copyAllowed, kFallbackMix, packSession, kMineTemplate))
    {
        auto& library = libraryHold.store()->library;
        const auto take = takes[static_cast<std::size_t> (takeIndex)].id;
        auto saved = library.guard (kMixNotSaved, [&] { return vesk::library::saveMix (library, take, target->name, strips, master); });
        // Stays set after a failed write, so the next flushMix tries again.
        mixUnsaved = ! saved.ok();
        if (! saved)
        {
            failure = saved.failure();
            reportFailure (vesk::tr (kMixNotSaved), *failure);
        }
        else
        {
            const auto* selected = mixList.selectedEntry();
            // Worked out before storeSaved updates the list. Overwriting the selected mix gives
            // back the same id and needs no refresh; a first save or a copy gives another id,
            // which the button and the export must learn of.
            const bool changed = selected == nullptr || selected->id != saved.value();
            mixList.storeSaved (saved.value(), target->name, strips, master);
            if (changed)
            {
                rememberMixChoice();
                refreshMixButton();
                refreshExportReadiness();
            }
            if (target->copy)
                showStatus (korvell::appkit::i18n::fill (vesk::tr ("The author's mix stays as it is: your change is saved as \"{name}\"."),
                                                         { { "name", korvell::appkit::fromUtf8 (target->name) } }));
        }
    }

    // Reached even when nothing was written or the write failed: what is heard follows the
    // controls, not the library.
    if (playsThroughMix())
        sendMixLive();
    return failure;
}

// Writes what is still unsaved and returns the sentence to show on failure. An empty string means
// there is no failure to report.
juce::String CaptureComponent::flushMix()
{
    if (! mixUnsaved)
        return {};
    if (const auto failure = saveMix (true))
        return vesk::library::failureSentence (vesk::tr (kMixNotSaved), *failure);
    return {};
}

void CaptureComponent::confirmResetMixer()
{
    auto box = std::make_unique<juce::AlertWindow> (vesk::tr ("Reset mixer"),
                                                    vesk::tr ("Reset every channel and the Master to flat? (0 dB, no phase/shift, filters off, no solo/mute)"),
                                                    juce::MessageBoxIconType::QuestionIcon, this);
    box->addButton (vesk::tr ("Reset"), 1);
    box->addButton (vesk::tr ("Cancel"), 0);
    resetBox.show (std::move (box), [this] (int answer)
    {
        // Any answer but 1 leaves the mixer alone.
        if (answer == 1)
            resetMixer();
    }, this);
}

// Leaves appliedStrips and appliedMaster untouched, unlike applyMix. A reset that changes a pack's
// mix therefore counts as an edit and may be saved as a copy, while resetting one that was already
// flat does not.
void CaptureComponent::resetMixer()
{
    for (auto& strip : reviewTab.strips)
    {
        strip->setParams ({});
        strip->phase.updateText();
        strip->shift.updateText();
    }
    if (auto* master = reviewTab.masterStrip.get())
    {
        master->gain.setValue (0.0, juce::dontSendNotification);
        master->gain.updateText();
        master->highPass.setToggleState (false, juce::dontSendNotification);
        master->highPassHz = korvell::blend::kDefaultHighPass.hz;
        master->highPassSlope = korvell::blend::kDefaultHighPass.slopeDb;
        master->lowPass.setToggleState (false, juce::dontSendNotification);
        master->lowPassHz = korvell::blend::kDefaultLowPass.hz;
        master->lowPassSlope = korvell::blend::kDefaultLowPass.slopeDb;
    }
    refreshLegend();
    syncFilterOverlay();
    saveMix (true);
}

void CaptureComponent::autoAlignStrips()
{
    const auto count = reviewTab.strips.size();
    // Aligning needs at least two channels, and one IR for each strip because the plan's results
    // are read by strip index.
    if (count < 2 || channelIrs.size() != count)
        return;

    // With the Master selected this stays -1 and the plan gets no chosen channel.
    int selected = -1;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i)
    {
        names.push_back (reviewTab.strips[i]->nameLabel.getText().toStdString());
        if (reviewTab.strips[i].get() == selectedStrip)
            selected = static_cast<int> (i);
    }
    const auto plan = vesk::mixrender::planAutoAlign (channelIrs, selected, takeRate);
    for (std::size_t i = 0; i < count; ++i)
    {
        auto& strip = *reviewTab.strips[i];
        // The others are shifted against the reference, so its own shift goes to 0; its phase is
        // kept.
        if (static_cast<int> (i) == plan.reference)
        {
            // A channel without a result, or with a score of 0 or less, keeps the shift and phase
            // it had. One that was matched loses a phase set by hand: 40 degrees becomes 0, or the
            // maximum if the result is inverted.
            strip.shift.setValue (0.0, juce::dontSendNotification);
        }
        else if (const auto& result = plan.results[i]; result && result->score > 0.0)
        {
            strip.shift.setValue (result->offsetMs, juce::dontSendNotification);
            strip.phase.setValue (result->inverted ? korvell::blend::kPhaseDegMax : 0.0, juce::dontSendNotification);
        }
        strip.shift.updateText();
        strip.phase.updateText();
    }

    // The knobs were set without notification, so their own handlers did not run: the redraw and
    // the save have to be asked for here.
    refreshLegend();
    syncFilterOverlay();
    saveMix (true);
    reviewTab.hintLabel.setText (korvell::appkit::fromUtf8 (vesk::mixrender::autoAlignReport (plan, names)), juce::dontSendNotification);
}
