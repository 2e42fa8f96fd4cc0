#include "app/shell/CaptureComponent.h"

#include "app/shell/LibraryWords.h"
#include "audio/DiRecording.h"
#include "kit/appkit/Fill.h"
#include "kit/appkit/TextPrompt.h"
#include "kit/appkit/Utf8Text.h"
#include "model/Tr.h"
#include "persist/DiSamples.h"

#include <cmath>

// The Mix page's audition: the live input through the mix, recording the dry input into a user
// sample, deleting a user sample, the monitored input and the loop. The engine's slots are taken
// and armed here when the audio thread lets them go, else the engine link's pending work waits
// for the 20 Hz upkeep.

namespace
{
constexpr int kLiveKind = 2; // the mix feed runs the monitored input
}

void CaptureComponent::wireAudition()
{
    auto& tab = reviewTab;
    tab.playLiveButton.onClick = [this] { togglePlayLive(); };
    tab.recButton.onClick = [this]
    {
        if (reviewTab.recButton.getToggleState())
            startDiRecording();
        else
            finishSampleRecording();
    };
    tab.deleteSampleButton.onClick = [this] { deleteSelectedUserSample(); };
    tab.inputPicker.onChange = [this] { setMonitoredInput(); };
    tab.loopToggle.onClick = [this] { setLoop(); };
    tab.mixButton.onClick = [this] { showMixMenu (nullptr); };
}

bool CaptureComponent::liveInputRuns() const
{
    return link.pendingKind == kLiveKind || (link.pendingKind == 0 && engine.mixFeed.state.kind() == kLiveKind);
}

void CaptureComponent::armMixFeed (int kind)
{
    auto& feed = engine.mixFeed.state;
    if (link.bufferPending || feed.takeBack() < 0 || ! feed.arm (kind))
        link.pendingKind = kind;
    else
        link.pendingKind = 0;
}

void CaptureComponent::stopMixFeed()
{
    link.stopMix();
}

void CaptureComponent::togglePlayLive()
{
    if (! reviewTab.playLiveButton.getToggleState())
        stopMixFeed();
    else if (sendMixLive())
        armMixFeed (kLiveKind);
    refreshPlayStop();
}

void CaptureComponent::startDiRecording()
{
    auto& rec = reviewTab.recButton;
    // While the library is copied no riff could be saved: none is recorded.
    if (libraryExport != nullptr)
    {
        rec.setToggleState (false, juce::dontSendNotification);
        showMixStatus (vesk::tr (vesk::librarywords::kExportRuns));
        return;
    }
    if (! liveInputRuns())
    {
        reviewTab.playLiveButton.setToggleState (true, juce::dontSendNotification);
        if (! sendMixLive())
        {
            rec.setToggleState (false, juce::dontSendNotification);
            return;
        }
        armMixFeed (kLiveKind);
        refreshPlayStop();
    }
    if (link.recordingMustEnd)
    {
        rec.setToggleState (false, juce::dontSendNotification);
        showMixStatus (vesk::tr ("Saving the last take - press Rec again."));
        return;
    }
    link.recorderLengthWanted = static_cast<std::size_t> (std::max (0.0, std::trunc (engine.deviceRate * vesk::direcording::kRecordSeconds)));
    link.recorderWanted = true;
    // Sizes and arms the recorder now when the audio thread lets it go; else the upkeep does.
    link.service();
    showMixStatus (korvell::appkit::i18n::fill (vesk::tr ("REC - play; press Rec again to save (up to {limit} s)."),
                                                { { "limit", juce::String (vesk::direcording::kRecordSeconds) } }));
}

void CaptureComponent::finishSampleRecording()
{
    reviewTab.recButton.setToggleState (false, juce::dontSendNotification);
    auto& recorder = engine.recorder;
    recorder.state.stop();

    std::vector<float> recorded;
    if (link.recorderWanted)
    {
        link.recorderWanted = false;
    }
    else
    {
        if (recorder.state.takeBack() < 0)
        {
            link.recordingMustEnd = true;
            return;
        }
        const auto count = std::min (static_cast<std::size_t> (std::max (0, recorder.recorded.load())), recorder.buffer.size());
        recorded.assign (recorder.buffer.begin(), recorder.buffer.begin() + static_cast<std::ptrdiff_t> (count));
        link.recordingMustEnd = false;
    }

    const double rate = engine.deviceRate;
    if (vesk::direcording::tooShort (recorded.size(), rate))
    {
        showMixStatus (vesk::tr ("Recording too short - nothing saved."));
        return;
    }
    const auto kept = vesk::direcording::trim (recorded, rate);
    // Refused before the prompt: no name would make it storable.
    if (! vesk::direcording::finite (recorded, kept))
    {
        showMixStatus (vesk::tr ("The sample was not saved: the recording holds samples that are not numbers."));
        return;
    }
    auto riff = std::make_shared<std::vector<float>> (recorded.begin() + static_cast<std::ptrdiff_t> (kept.begin),
                                                      recorded.begin() + static_cast<std::ptrdiff_t> (kept.end));
    showMixStatus ({});
    askRiffName (std::move (riff), rate, "riff " + juce::Time::getCurrentTime().formatted ("%H-%M"));
}

void CaptureComponent::askRiffName (std::shared_ptr<const std::vector<float>> riff, double rate, const juce::String& proposed)
{
    juce::WeakReference<CaptureComponent> weak (this);
    riffNamePrompt = korvell::appkit::textPrompt (vesk::tr ("Sample name"), proposed, [weak, riff, rate] (const juce::String& typed)
    {
        if (auto* self = weak.get())
            self->storeRecordedRiff (typed.trim(), riff, rate);
    }, this);
}

void CaptureComponent::storeRecordedRiff (const juce::String& name, std::shared_ptr<const std::vector<float>> riff, double rate)
{
    const auto seconds = static_cast<double> (riff->size()) / std::max (rate, 1.0);
    if (! storeDiSample (name, std::nullopt, 1, static_cast<int> (std::lround (rate)), *riff))
    {
        // A refused name loses nothing: the riff waits in the prompt again, with the name typed,
        // while the status line says why. Without a library there is nowhere to keep it.
        if (hasLibrary())
            askRiffName (std::move (riff), rate, name);
        return;
    }
    showMixStatus (korvell::appkit::i18n::fill (vesk::tr ("Saved \"{name}\" ({seconds} s) to your samples."),
                                                { { "name", name }, { "seconds", juce::String (seconds, 1) } }));
}

void CaptureComponent::deleteSelectedUserSample()
{
    const int id = reviewTab.diPicker.getSelectedId();
    if (id < 1 || id > static_cast<int> (userClips.size()))
    {
        showMixStatus (vesk::tr ("Factory samples can't be deleted - pick one of your own (User group)."));
        return;
    }
    const auto& clip = userClips[static_cast<std::size_t> (id - 1)];
    const auto sample = clip.sampleId;
    const auto name = korvell::appkit::fromUtf8 (clip.name);
    auto box = std::make_unique<juce::AlertWindow> (vesk::tr ("Delete sample"),
                                                    korvell::appkit::i18n::fill (vesk::tr ("Delete \"{name}\" from your samples?"), { { "name", name } }),
                                                    juce::MessageBoxIconType::QuestionIcon, this);
    box->addButton (vesk::tr ("Delete"), 1);
    box->addButton (vesk::tr ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    sampleDeleteBox.show (std::move (box), [this, sample, name] (int answer)
    {
        if (answer == 1)
            deleteUserSampleAnswer (sample, name);
    }, this);
}

void CaptureComponent::deleteUserSampleAnswer (std::int64_t sample, const juce::String& name)
{
    if (! hasLibrary())
        return;
    const auto deleted = vesk::library::deleteDiSample (libraryHold.store()->library, vesk::library::Id<vesk::library::DiSampleTag> { sample });
    if (! deleted)
    {
        reportFailure (vesk::tr ("The sample was not deleted"), deleted.failure());
        return;
    }
    std::erase_if (userClips, [sample] (const DiClip& clip) { return clip.sampleId == sample; });
    // The clips left may have moved: the bypass match prepares again. A clip that plays goes on.
    matchKey = { nullptr, static_cast<std::size_t> (-1), 0.0, 0.0 };
    fillSamplePicker ({});
    showMixStatus (korvell::appkit::i18n::fill (vesk::tr ("Deleted \"{name}\"."), { { "name", name } }));
}

void CaptureComponent::setMonitoredInput()
{
    const int k = reviewTab.inputPicker.getSelectedId();
    engine.monitorInput.exchange (k >= 2 ? k - 1 : 0);
}

void CaptureComponent::setLoop()
{
    engine.loop.exchange (reviewTab.loopToggle.getToggleState());
}

void CaptureComponent::fillInputPicker()
{
    if (inputNames == auditionInputs)
        return;
    auditionInputs = inputNames;
    auto& picker = reviewTab.inputPicker;
    const int chosen = picker.getSelectedId();
    picker.clear (juce::dontSendNotification);
    for (int i = 0; i < inputNames.size(); ++i)
        picker.addItem (juce::String (i + 1) + ": " + inputNames[i], i + 1);
    // The input that plays is always the one shown: with no choice, or one the device no longer
    // has, the first.
    if (chosen > 0 && chosen <= inputNames.size())
        picker.setSelectedId (chosen, juce::dontSendNotification);
    else if (! inputNames.isEmpty())
        picker.setSelectedId (1, juce::dontSendNotification);
    setMonitoredInput();
}
