#include "app/shell/CaptureComponent.h"

#include "app/capture/CaptureTexts.h"
#include "audio/DiTrack.h"
#include "audio/Riffs.h"
#include "kit/appkit/Fill.h"
#include "kit/appkit/Utf8Text.h"
#include "model/Tr.h"
#include "persist/DiSamples.h"
#include "persist/LaunchThread.h"
#include "persist/NameLimit.h"

#include <cmath>

// The DI clips of the Mix page: the user's stored samples and the factory riffs in the DI picker,
// loading a DI file into the library, Play/Stop and Bypass.

namespace
{
constexpr int kPlayingKind = 1; // the mix feed plays the clip it holds
constexpr const char* kPlayingMix = "Playing the mix - turn the mixer knobs to hear changes live.";
}

std::vector<DiClip> CaptureComponent::loadFactoryRiffs (const std::function<juce::MemoryBlock (const std::string&)>& read)
{
    return vesk::riffs::factoryClips (read);
}

void CaptureComponent::wireDiClips()
{
    factoryClips = loadFactoryRiffs (vesk::riffs::bytesOf);
    loadDiSamples();
    fillSamplePicker ({});
    reviewTab.loadFileButton.onClick = [this] { loadDiTrack(); };
    reviewTab.bypassToggle.onClick = [this] { bypassChanged(); };
    reviewTab.playStop.onClick = [this] { togglePlayDiClip(); };
}

void CaptureComponent::loadDiSamples()
{
    userClips.clear();
    // The clips' storage may come back at the same address: the bypass match prepares again.
    matchKey = { nullptr, static_cast<std::size_t> (-1), 0.0, 0.0 };
    if (! hasLibrary())
        return;
    auto& library = libraryHold.store()->library;
    const auto listed = vesk::library::listDiSamples (library);
    if (! listed)
    {
        reportFailure (vesk::tr ("The DI samples could not be read"), listed.failure());
        return;
    }
    for (const auto& sample : listed.value())
    {
        const auto audio = vesk::library::loadDiSample (library, sample.id);
        if (! audio)
        {
            reportFailure (vesk::tr ("The DI samples could not be read"), audio.failure());
            continue;
        }
        userClips.push_back (makeDiClip (sample.name, audio.value(), sample.id.value));
    }
}

void CaptureComponent::fillSamplePicker (const juce::String& name)
{
    auto& picker = reviewTab.diPicker;
    const auto wanted = name.isEmpty() ? picker.getText() : name;
    picker.clear (juce::dontSendNotification);

    int id = 1, chosen = 0;
    const auto addGroup = [&] (const juce::String& heading, const std::vector<DiClip>& clips)
    {
        if (clips.empty())
            return;
        picker.addSectionHeading (heading);
        for (const auto& clip : clips)
        {
            const auto text = korvell::appkit::fromUtf8 (clip.name);
            picker.addItem (text, id);
            if (text == wanted)
                chosen = id;
            ++id;
        }
    };
    addGroup (vesk::tr ("User"), userClips);
    addGroup (vesk::tr ("Factory"), factoryClips);
    if (id > 1)
        picker.setSelectedId (chosen > 0 ? chosen : 1, juce::dontSendNotification);
}

void CaptureComponent::loadDiTrack()
{
    diChooser = std::make_unique<juce::FileChooser> (vesk::tr ("Load a DI track"), juce::File(),
                                                     "*.wav;*.aif;*.aiff;*.flac;*.mp3;*.ogg", true);
    juce::WeakReference<CaptureComponent> weak (this);
    diChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                            [weak] (const juce::FileChooser& chooser)
    {
        if (auto* self = weak.get())
            self->diTrackChosen (chooser.getResult());
    });
}

void CaptureComponent::diTrackChosen (const juce::File& file)
{
    if (file == juce::File())
        return;
    const auto fileName = file.getFileName();
    auto track = vesk::ditrack::readDiTrack (formats, file);
    if (track.outcome != vesk::ditrack::Outcome::read)
    {
        showStatus (vesk::ditrack::refusedText (fileName, track.outcome));
        return;
    }
    auto samples = std::move (track.samples);
    if (storeDiSample (file.getFileNameWithoutExtension(), fileName.toStdString(), track.channels, track.sampleRateHz,
                       std::move (samples)))
        showStatus (vesk::ditrack::loadedText (fileName, track));
}

bool CaptureComponent::storeDiSample (const juce::String& name, const std::optional<std::string>& sourceFileName,
                                      int channels, int sampleRate, std::vector<float> samples)
{
    if (! hasLibrary())
        return false;
    auto& library = libraryHold.store()->library;
    const auto stored = vesk::library::insertDiSample (library, name.toStdString(), channels, samples, sampleRate, sourceFileName);
    if (! stored)
    {
        reportNameFailure (vesk::tr ("The sample was not saved"), stored.failure(), name, vesk::library::NameOf::sample);
        return false;
    }
    vesk::library::DiSampleAudio audio;
    audio.channels = channels;
    audio.sampleRate = sampleRate;
    audio.samples = std::move (samples);
    userClips.push_back (makeDiClip (name.toStdString(), audio, stored.value().value));
    fillSamplePicker (name);
    return true;
}

bool CaptureComponent::diClipPlays() const
{
    return link.pendingKind == kPlayingKind || (link.pendingKind == 0 && engine.mixFeed.state.kind() == kPlayingKind);
}

void CaptureComponent::refreshPlayStop()
{
    auto& button = reviewTab.playStop;
    const bool plays = diClipPlays();
    if (button.playing == plays)
        return;
    button.playing = plays;
    button.repaint();
    // The line that tells how to listen goes when the clip stops, by Stop or at its end.
    if (! plays && mixStatus == vesk::tr (kPlayingMix))
        showMixStatus ({});
}

void CaptureComponent::togglePlayDiClip()
{
    // This engine has no separate player slot: the mix feed is the only one a clip plays from.
    if (diClipPlays())
        link.stopMix();
    else
        playDiClip();
    refreshPlayStop();
}

void CaptureComponent::bypassChanged()
{
    if (playsThroughMix())
        sendMixLive();
}

bool CaptureComponent::clipRemakeAwaited() const
{
    return remakeAwaited != 0 && remakeAwaited == clipRemakes && diClipPlays();
}

bool CaptureComponent::clipTooLong (std::size_t samples)
{
    constexpr auto kCapacity = static_cast<std::size_t> (vesk::AudioEngine::kMixFeedCapacity);
    if (samples <= kCapacity)
        return false;
    // The length told keeps two seconds clear of the room.
    const auto seconds = static_cast<long long> (std::floor (static_cast<double> (kCapacity) / std::max (engine.deviceRate, 1.0))) - 2;
    showMixStatus (korvell::appkit::i18n::fill (vesk::tr ("This clip is too long to play at {rate} kHz: at most {seconds} s."),
                                             { { "rate", korvell::appkit::fromUtf8 (khzText (engine.deviceRate)) },
                                               { "seconds", juce::String (seconds) } }));
    return true;
}

void CaptureComponent::playDiClip()
{
    auto clip = diClipAtDeviceRate();
    if (clip.empty())
    {
        showMixStatus (vesk::tr ("Pick or load a DI clip first."));
        return;
    }
    // Nothing to play through: no take with IRs in view, or a mix that would be heard as nothing.
    if (channelIrs.empty())
        return;
    const auto heard = reviewTab.strips.size() == channelIrs.size() ? currentMix (true) : channelIrs.front();
    if (heard.empty())
        return;
    if (clipTooLong (clip.size()))
        return;

    playedClip = std::make_shared<const DiClip> (*pickedDiClip());
    playedClipRate = engine.deviceRate;
    ++clipRemakes;
    startClip (std::move (clip));
}

void CaptureComponent::startClip (std::vector<float> clip)
{
    auto& feed = engine.mixFeed;
    link.bufferPending = false;
    link.pendingBuffer = {};
    link.pendingKind = 0;
    const bool held = feed.state.takeBack() < 0;
    if (held)
    {
        link.pendingBuffer = std::move (clip);
        link.bufferPending = true;
    }
    else
    {
        const auto count = std::min (clip.size(), feed.buffer.size());
        std::copy_n (clip.begin(), count, feed.buffer.begin());
        feed.length = static_cast<std::int32_t> (count);
        feed.position = 0;
    }
    reviewTab.playLiveButton.setToggleState (false, juce::dontSendNotification);

    if (! sendMixLive())
        return;
    if (link.bufferPending || held || ! feed.state.arm (kPlayingKind))
        link.pendingKind = kPlayingKind;
    showMixStatus (vesk::tr (kPlayingMix));
}

bool CaptureComponent::remakeClipForDeviceRate()
{
    ++clipRemakes;
    if (! diClipPlays() || playedClip == nullptr || playedClipRate == engine.deviceRate)
        return false;

    // Until the remade clip is in, the convolver the start emptied plays silence: the clip made
    // for the old rate is never heard at the wrong pitch.
    const auto remake = clipRemakes;
    const double rate = engine.deviceRate;
    juce::WeakReference<CaptureComponent> weak (this);
    const auto remade = [weak, remake, rate] (std::shared_ptr<std::vector<float>> clip)
    {
        if (auto* self = weak.get())
            self->clipRemade (remake, rate, std::move (*clip));
    };
    remakeAwaited = remake;
    const bool launched = vesk::launchThread ([remade, clip = playedClip, rate]
    {
        auto samples = std::make_shared<std::vector<float>> (vesk::mixrender::clipAtDeviceRate (clip->samples, clip->sampleRate, rate));
        juce::MessageManager::callAsync ([remade, samples] { remade (samples); });
    });
    // Without a thread of its own the clip is made here, as a play makes it.
    if (! launched)
        clipRemade (remake, rate, vesk::mixrender::clipAtDeviceRate (playedClip->samples, playedClip->sampleRate, rate));
    return true;
}

void CaptureComponent::clipRemade (std::uint32_t remake, double rate, std::vector<float> clip)
{
    if (remake == remakeAwaited)
        remakeAwaited = 0;
    if (remake != clipRemakes || ! diClipPlays() || rate != engine.deviceRate)
        return;
    // A clip that fits the mix feed at the old rate may not at the new one: it stops, and says why.
    if (clipTooLong (clip.size()))
    {
        link.stopMix();
        refreshPlayStop();
        return;
    }
    playedClipRate = rate;
    startClip (std::move (clip));
}
