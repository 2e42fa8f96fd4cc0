/*
 * Runs the capture window: it opens a library and a session, follows the audio device, starts
 * sweeps and turns finished recordings into impulse responses or a rejection text. The constructor
 * sets up what needs no device; afterFirstShow then either asks about a library that failed to
 * open or goes on to the microphone request and the device. A 20 Hz timer on the message thread
 * does the recurring work: meters, interrupted sweeps, the mix feed and recorder, and the
 * library's free space. A finished sweep arrives from the audio thread through triggerAsyncUpdate
 * and is evaluated in handleAsyncUpdate. Buffers shared with the audio thread are written after
 * takeBack has returned them and handed over again with arm. A capture that is not yet saved
 * blocks the next one and makes quitting ask first.
 */
#include "app/CaptureComponent.h"

#include "app/CaptureUi.h"
#include "app/MicrophonePermission.h"
#include "app/PackName.h"
#include "app/FreeSpace.h"
#include "app/PrivateTemp.h"
#include "app/RateState.h"
#include "kit/appkit/Fill.h"
#include "kit/appkit/Brand.h"
#include "model/Settings.h"
#include "model/Tr.h"
#include "persist/SessionOps.h"

#include <chrono>
#include <cmath>
#include <iostream>

namespace
{
// The distance units in chooser order; the chooser's item ids are 1 and 2.
constexpr std::array<const char*, 2> kDistanceUnits { "cm", "in" };

constexpr double kStalePackFolderSeconds = 3600.0; // a pack build or opening never takes an hour
// One tick is 50 ms. Work that has to wait for the audio thread is tried again on the next tick
// instead of blocking.
constexpr int kUpkeepHz = 20;
constexpr int kMaxInputs = 64; // the engine meters at most 64 inputs

// The product header's bar; below it, the header lets clicks through to what floats there.
constexpr int kHeaderBarHeight = 34;

// One step of the navigation chain. The reason is the text that goes with a disabled step; Session
// has none, because refreshNavChain leaves that step enabled in every state.
struct ChainText
{
    const char* label;
    const char* tooltip;
    const char* reason;
};

// The row order matters: the index is the step number and, in refreshNavChain, the page index as
// well.
constexpr std::array<ChainText, vesk::ui::NavChain::kSteps> kChainTexts { {
    { "Session", "The Session page: its name, the cabinet and amp, a new session, a pack, IR files", "" },
    { "Capture", "The Capture page", "Describe the cabinet on the Session page first" },
    { "Mix", "The Mixer", "Capture a take first" },
    { "Export", "The Export page", "Capture a take first" },
} };

// The library fault box's answers.
constexpr int kQuit = 0, kChooseAnother = 1, kUseDefault = 2;

// IRs are cut to half a second: a cabinet's response has died away long before.
constexpr double kIrSeconds = 0.5;
// Below this the IR's tail is audibly noisy: the capture should be louder.
constexpr double kNoisySnrDb = 45.0;

// navState combines these bits, and both the chain and the digit keys test them, so a page opens
// under the same condition by click and by key.
constexpr int kNavRigBit = 1 << 0;  // the session comes from a pack or its rig is complete
constexpr int kNavTakesBit = 1 << 8; // the session has takes
}

CaptureComponent::HeaderStandIn::HeaderStandIn()
{
    setup.setButtonText (vesk::tr ("Setup..."));
    addAndMakeVisible (setup);
}

void CaptureComponent::HeaderStandIn::paint (juce::Graphics& g)
{
    g.fillAll (captureui::kPanel);
}

void CaptureComponent::HeaderStandIn::resized()
{
    constexpr int kButtonWidth = 90, kMargin = 6;
    // The button stays inside the bar even when the header is taller. At width 1280 it starts at
    // 1280 - 90 - 6 = 1184 and is 34 - 12 = 22 high; a header under 12 pixels gives height 0, not
    // a negative one.
    setup.setBounds (getWidth() - kButtonWidth - kMargin, kMargin, kButtonWidth,
                     std::max (0, std::min (getHeight(), kHeaderBarHeight) - 2 * kMargin));
}

// The order of the steps counts. The library opens before the session is read from it, the
// distance chooser is filled before openSession selects in it, and the pages exist before the
// collected failures are shown. The audio callback and the timer start near the end, when the
// state they read is set up.
CaptureComponent::CaptureComponent (std::filesystem::path defaultLibrary)
    : defaultLibraryPath (std::move (defaultLibrary)),
      update ("v0.4.0"),
      sessionTab (captureui::kBg),
      captureTab (captureui::kBg),
      exportTab (captureui::kBg)
{
    setSize (1280, 880);

    wireSetupPanel();

    auto& settings = update.settings;
    radiusScanOn = vesk::settings::featureOn (settings, vesk::settings::kRadiusScan);
    irImportOn = vesk::settings::featureOn (settings, vesk::settings::kIrImport);
    packsOn = vesk::settings::featureOn (settings, vesk::settings::kPacks);
    // The toggles take the stored values silently and before their handlers are attached, so
    // starting up does not write the settings back.
    setupPanel.radiusScanToggle().setToggleState (radiusScanOn, juce::dontSendNotification);
    setupPanel.irImportToggle().setToggleState (irImportOn, juce::dontSendNotification);
    setupPanel.packsToggle().setToggleState (packsOn, juce::dontSendNotification);
    setupPanel.onRadiusScan = [this] (bool on) { setRadiusScanEnabled (on); };
    setupPanel.onIrImport = [this] (bool on) { setIrImportEnabled (on); };
    setupPanel.onPacks = [this] (bool on) { setPacksEnabled (on); };

    openStartLibrary();
    if (hasLibrary())
        rememberLibrary();
    checkRecents();

    // From here until flushStatus, reportFailure collects its lines, because the Capture page that
    // would show them is not up yet.
    batchOpen = true;
    setUpMicPlaces();

    header.setup.onClick = [this] { openSetupWindow(); };

    wordmark = korvell::appkit::brand::wordmarkTypeface();

    for (std::size_t i = 0; i < kDistanceUnits.size(); ++i)
        distanceUnit.addItem (kDistanceUnits[i], static_cast<int> (i) + 1);
    // Id 1 is "cm". This is the unit createSession uses if the library turns out to be empty.
    distanceUnit.setSelectedId (1, juce::dontSendNotification);
    sessionTab.addAndMakeVisible (distanceUnit);

    if (hasLibrary())
        openFirstSession();

    for (auto& peak : engine.peaks)
        peak.exchange (0.0f);

    addAndMakeVisible (header);

    // The mix feed's buffer is sized once here; later the link only copies into it.
    link.bufferPending = false;
    link.pendingBuffer = {};
    link.pendingKind = 0;
    // A negative result means the audio side still holds the feed; its buffer may be replaced only
    // when the feed is ours.
    if (link.mixFeed->state.takeBack() >= 0)
    {
        link.mixFeed->length = 0;
        link.mixFeed->buffer.assign (static_cast<std::size_t> (vesk::AudioEngine::kMixFeedCapacity), 0.0f);
    }

    formats.registerBasicFormats();

    engine.loop.exchange (true);

    wirePageFrame();

    showDeviceStatus();

    // Without a library the header, the pages and the chain stay disabled until
    // libraryOpenedAfterFault enables them again.
    if (! hasLibrary())
    {
        header.setEnabled (false);
        pages.setEnabled (false);
        navChain.setEnabled (false);
    }

    if (const auto root = vesk::tmp::userRoot())
        sweepStalePackFolders (*root, kStalePackFolderSeconds, packLog);

    // Audio thread: nothing but a trigger, which is safe from any thread.
    engine.onSweepDone = [this] { triggerAsyncUpdate(); };
    // Attached after the feed buffer and onSweepDone are in place, since from here on the audio
    // thread may call into the engine and use both.
    deviceManager.addAudioCallback (&engine);

    // Has to follow wirePageFrame: showStatus keeps a text only while the Capture page is the one
    // shown.
    flushStatus();

    startTimerHz (kUpkeepHz);
    setWantsKeyboardFocus (true);
}

CaptureComponent::~CaptureComponent()
{
    // No tick may start new work on the engine or the library while they are being taken down.
    stopTimer();
    // First of all the audio thread stops calling into the engine and everything it reads.
    deviceManager.removeAudioCallback (&engine);

    // The Setup window shows the panel without owning it: it goes before the panel does.
    setupPanel.onClosed = nullptr;
    // onClosed was cleared first, so closing the panel this way does not run setupClosed and build
    // a device status in the middle of the teardown.
    if (auto* window = setupPanel.findParentComponentOfClass<juce::DialogWindow>())
        delete window;

    if (packJob != nullptr)
    {
        // The flag is set before the join, so the worker can stop early; the join then makes sure
        // that no thread outlives the members it may use.
        packJob->cancel.exchange (true);
        if (packJob->worker.joinable())
            packJob->worker.join();
    }
}

// The precondition for the session methods: they dereference store() without testing it
// themselves.
bool CaptureComponent::hasLibrary() const noexcept
{
    return libraryHold.store() != nullptr;
}

void CaptureComponent::openStartLibrary()
{
    const auto start = vesk::library::LibraryInUse::startLibrary (update.settings, defaultLibraryPath.string());
    libraryHold.openLibraryAt (start.path, start.mode);
}

// Puts the open library at the head of the recent list. Erasing it first avoids a duplicate: with
// A, B, C stored, opening B gives B, A, C. The oldest entries fall off once the list is longer
// than kRecentCount.
void CaptureComponent::rememberLibrary()
{
    auto& settings = update.settings;
    libraryHold.rememberPath (settings, defaultLibraryPath.string());

    auto recent = vesk::settings::readRecent (settings);
    std::erase (recent, libraryHold.path());
    recent.insert (recent.begin(), libraryHold.path());
    if (recent.size() > static_cast<std::size_t> (vesk::settings::kRecentCount))
        recent.resize (static_cast<std::size_t> (vesk::settings::kRecentCount));
    vesk::settings::writeRecent (settings, recent);
    settings.saveIfNeeded();
}

// Finds out which remembered libraries still exist. The disk is asked on a background thread, as a
// slow drive would otherwise freeze the window, and the answer returns through callAsync. The
// members are touched on the message thread only, so they need no lock.
void CaptureComponent::checkRecents()
{
    if (recentCheckRunning)
    {
        // Calls made during a check collapse into one: three of them lead to a single further run,
        // which reads the settings afresh.
        recentCheckAgain = true;
        return;
    }
    recentCheckRunning = true;

    juce::WeakReference<CaptureComponent> weak (this);
    auto remembered = vesk::settings::readRecent (update.settings);
    juce::Thread::launch ([weak, remembered = std::move (remembered)]
    {
        std::vector<std::string> existing;
        for (const auto& path : remembered)
        {
            std::error_code error;
            // symlink_status does not follow links, so a link counts as existing even when its
            // target is gone.
            if (std::filesystem::exists (std::filesystem::symlink_status (path, error)))
                existing.push_back (path);
        }
        juce::MessageManager::callAsync ([weak, remembered, existing = std::move (existing)]
        {
            // The component may have been destroyed while the disk was being read; the result is
            // then dropped.
            auto* self = weak.get();
            if (self == nullptr)
                return;
            // Both lists come from the same reading of the settings, so they fit together even if
            // the settings changed during the check.
            self->recentPaths = remembered;
            self->recentExisting = existing;
            self->recentCheckRunning = false;
            // The exchange clears the request before the new run starts. recentCheckRunning must
            // be false by then, or checkRecents would only note the request again and return.
            if (std::exchange (self->recentCheckAgain, false))
                self->checkRecents();
        });
    });
}

// Loads the stored input of each of the six microphone places. A place keeps its position in
// kSlotIds as its index in placeInput, which the meters and prepareCapture rely on.
void CaptureComponent::setUpMicPlaces()
{
    std::array<vesk::settings::PlaceInput, 6> stored;
    for (std::size_t place = 0; place < stored.size(); ++place)
        stored[place] = vesk::settings::readPlaceInput (update.settings, vesk::kSlotIds[place]);
    const auto read = vesk::upkeep::placeInputsFrom (stored);
    placeInput = read.inputs;
    noInputChosen = read.noInputChosen;
}

void CaptureComponent::wirePageFrame()
{
    // The adding order fixes the page indexes. They must match the order of the chain's steps,
    // because refreshNavChain uses the step number as the page.
    for (auto* page : std::initializer_list<juce::Component*> { &sessionTab, &captureTab, &reviewTab, &exportTab })
        pages.add (page);
    reviewTab.pager.back.onClick = [this] { pages.show (capturePage); };
    reviewTab.pager.forward.onClick = [this] { pages.show (exportPage); };
    pages.onPageChanged = [this]
    {
        resized();
        refreshNavChain();
        layoutCaptureTab();
    };
    addAndMakeVisible (pages);

    for (std::size_t i = 0; i < kChainTexts.size(); ++i)
    {
        navChain.labels[i] = vesk::tr (kChainTexts[i].label);
        navChain.tooltips[i] = vesk::tr (kChainTexts[i].tooltip);
        navChain.reasons[i] = vesk::tr (kChainTexts[i].reason);
    }
    navChain.repaint();
    navChain.onStep = [this] (int step)
    {
        const auto& chosen = navChain.steps[static_cast<std::size_t> (step)];
        // A click on a disabled step is ignored here; enabled is whatever refreshNavChain last
        // worked out.
        if (chosen.enabled)
            pages.show (chosen.page);
    };

    // Added after the header and the pages, so the chain lies in front of the header it floats
    // over.
    addAndMakeVisible (navChain);
    pages.show (capturePage);
}

// Packs the two navigation conditions into one number. A session with a complete rig and no takes
// gives 1, which opens Capture alone; with takes it gives 1 + 256 = 257, which opens Mix and
// Export too. A session from a pack counts as having its rig.
int CaptureComponent::navState() const
{
    int state = 0;
    if (packSession || sessionFacts.rigComplete)
        state |= kNavRigBit;
    if (sessionFacts.hasTakes)
        state |= kNavTakesBit;
    return state;
}

// Works out the wanted steps in full and compares them with the current ones, so that calling it
// without a change costs no repaint.
void CaptureComponent::refreshNavChain()
{
    const int state = navState();
    const int shown = pages.shownIndex();
    std::array<vesk::ui::NavChain::Step, vesk::ui::NavChain::kSteps> wanted;
    for (int i = 0; i < vesk::ui::NavChain::kSteps; ++i)
    {
        auto& step = wanted[static_cast<std::size_t> (i)];
        step.page = i;
        // A negative index means no page is shown yet; the first step is then marked as current.
        step.current = i == (shown < 0 ? 0 : shown);
        // Session is open in any state, Capture needs the rig bit, and Mix and Export need the
        // takes bit.
        step.enabled = i == 0 || (i == 1 ? (state & kNavRigBit) != 0 : (state & kNavTakesBit) != 0);
    }
    if (wanted == navChain.steps)
        return;
    navChain.steps = wanted;
    navChain.repaint();
}

void CaptureComponent::layoutCaptureTab()
{
    // The chain floats in the header's band below its bar, centred, as wide as its labels need.
    const auto widths = navChain.stepWidth();
    // The huge width stands for unlimited room, so the result is the chain's natural width and not
    // one squeezed to fit.
    const auto fullWidth = vesk::ui::NavChain::metricsFor (1.0e9, widths).width;
    const int top = std::min (kHeaderBarHeight, getHeight());
    const int height = std::max (0, std::min (kHeaderHeight, getHeight()) - top);
    // Rounded up so the last label is not clipped, and limited to the window. A natural width of
    // 400.2 becomes 401, which in a 1280 wide window starts at (1280 - 401) / 2 = 439.
    const int width = std::min (getWidth(), static_cast<int> (std::ceil (fullWidth)));
    navChain.setBounds ((getWidth() - width) / 2, top, width, height);
}

// Takes a text only while the Capture page is shown and drops it on other pages. Use
// setCaptureStatus for results that must be kept whatever page is up.
void CaptureComponent::showStatus (const juce::String& text)
{
    if (pages.shownIndex() == capturePage)
    {
        captureStatus = text;
        captureWarning = false;
        previousCaptureNote = captureNote;
        captureNote = {};
    }
}

// Ends the collecting. batchOpen goes false first, so failures from now on are shown at once; the
// exchange empties the text, so it cannot appear twice.
void CaptureComponent::flushStatus()
{
    batchOpen = false;
    const auto text = std::exchange (batchText, {});
    if (text.isNotEmpty())
        showStatus (text);
}

void CaptureComponent::wireSetupPanel()
{
    deviceRule.onChange = [this] { showDeviceStatus(); };
    setupPanel.onDeviceChosen = [this] (const std::string& type, const std::string& input, const std::string& output,
                                        const std::vector<std::int32_t>& outputs)
    {
        deviceRule.store (type, input, output, std::vector<int> (outputs.begin(), outputs.end()));
    };
    setupPanel.onUseDevice = [this] { useThisDevice(); };
    setupPanel.onAskAgain = [this] { askDeviceAgain(); };
    setupPanel.onTest = [this] { deviceManager.playTestSound(); };
    setupPanel.onDriverSettings = [this] { showDriverSettings(); };
    setupPanel.onClosed = [this] { setupClosed(); };
}

// Makes the running device the remembered one, with the output channels that are active at this
// moment.
void CaptureComponent::useThisDevice()
{
    // Output channel indices stop at 1024: no interface has more, and the settings text stays short.
    constexpr int kOutputLimit = 1024;
    const auto device = deviceRule.current();
    deviceRule.store (device.type, device.input, device.output,
                      vesk::DeviceRule::parseOutputs (deviceRule.activeOutputs(), kOutputLimit));
}

// Asks for the highest rate again. The old message and the noted rate, back at 0.0 with both flags
// false, are dropped first so that an earlier refusal does not colour the new result.
void CaptureComponent::askDeviceAgain()
{
    deviceRule.message.clear();
    deviceRule.noteRate (deviceRule.current(), 0.0, false, false);
    deviceRule.preferHighestRate();
    // An empty std::function throws when called, hence the test.
    if (deviceRule.onChange)
        deviceRule.onChange();
}

void CaptureComponent::showDriverSettings()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    if (device != nullptr && device->hasControlPanel())
    {
        // The device and its outputs are read while it is still open, because it is closed before
        // apply needs them.
        const auto current = deviceRule.current();
        const auto outputs = deviceRule.activeOutputs();
        // JUCE returns true here when the driver's settings changed in a way that needs the device
        // reopened; otherwise the device keeps running untouched.
        if (device->showControlPanel())
        {
            deviceManager.closeAudioDevice();
            // The rate is asked for only if the device came back.
            if (deviceRule.apply (current, outputs))
                deviceRule.preferHighestRate();
        }
    }
    if (deviceRule.onChange)
        deviceRule.onChange();
}

void CaptureComponent::setupClosed()
{
    // The message of a failed opening goes with the window; without this the status line built
    // next would repeat it.
    deviceRule.message.clear();
    showDeviceStatus();
}

// Stores a switch when its key is missing or its value differs, which spares a write to disk for
// an unchanged one.
void CaptureComponent::storeFeature (const char* key, bool on)
{
    auto& settings = update.settings;
    // containsKey is needed for the first "off": getBoolValue gives false for a missing key, which
    // equals the new value, and the choice would never be stored.
    if (! settings.containsKey (key) || settings.getBoolValue (key) != on)
    {
        settings.setValue (key, on);
        settings.saveIfNeeded();
    }
}

void CaptureComponent::setRadiusScanEnabled (bool on)
{
    // The scan rows come with the Capture page; the switch itself is kept and stored now.
    radiusScanOn = on;
    storeFeature (vesk::settings::kRadiusScan, on);
    // The level reports and the status on show belong to what was captured before the switch, so
    // both are emptied.
    levelReports.clear();
    setCaptureStatus ({}, false);
}

void CaptureComponent::setIrImportEnabled (bool on)
{
    irImportOn = on;
    storeFeature (vesk::settings::kIrImport, on);
}

void CaptureComponent::setPacksEnabled (bool on)
{
    packsOn = on;
    storeFeature (vesk::settings::kPacks, on);
    // The call may come from somewhere other than the toggle, so the toggle is brought into line,
    // silently, to keep it from calling back into this method.
    setupPanel.packsToggle().setToggleState (on, juce::dontSendNotification);
}

// Gathers what the Setup panel shows. Choices are given as indexes into the lists of the same
// view, so lists and indexes must come from one reading of the device manager.
vesk::ui::SetupPanel::View CaptureComponent::deviceView (const std::string& status, bool warning)
{
    vesk::ui::SetupPanel::View view;
    view.status = status;
    view.warning = warning;
    // Until the rule is armed the view carries the status alone and the device manager is not
    // asked for its devices.
    if (! deviceRule.armed)
        return view;

    const auto names = [] (const juce::StringArray& list)
    {
        std::vector<std::string> out;
        for (const auto& name : list)
            out.push_back (name.toStdString());
        return out;
    };
    const auto indexOf = [] (const std::vector<std::string>& list, const juce::String& name)
    {
        const auto it = std::find (list.begin(), list.end(), name.toStdString());
        // -1 means nothing is chosen, for example when the named device has been unplugged and is
        // no longer in the list.
        return it == list.end() ? -1 : static_cast<std::int32_t> (it - list.begin());
    };

    const auto& types = deviceManager.getAvailableDeviceTypes();
    for (auto* type : types)
        view.types.push_back (type->getTypeName().toStdString());
    view.typeIndex = indexOf (view.types, deviceManager.getCurrentAudioDeviceType());

    if (auto* type = deviceManager.getCurrentDeviceTypeObject())
    {
        view.inputs = names (type->getDeviceNames (true));
        view.outputs = names (type->getDeviceNames (false));
        view.separate = type->hasSeparateInputsAndOutputs();
    }
    else
        view.separate = true;

    const auto setup = deviceManager.getAudioDeviceSetup();
    view.inputIndex = indexOf (view.inputs, setup.inputDeviceName);
    view.outputIndex = indexOf (view.outputs, setup.outputDeviceName);

    auto* device = deviceManager.getCurrentAudioDevice();
    if (device != nullptr)
    {
        view.outputNames = names (device->getOutputChannelNames());
        const auto active = device->getActiveOutputChannels();
        // The active channels are a bit set, turned into indexes here: four outputs with bits 0
        // and 1 set give 0 and 1.
        for (int i = 0; i < static_cast<int> (view.outputNames.size()); ++i)
            if (active[i])
                view.chosenOutputs.push_back (i);
    }

    const auto state = vesk::rateState (deviceRule);
    // With a single driver type there is nothing to choose, so its row is left out.
    view.showDriver = types.size() > 1;
    view.showUseDevice = device != nullptr && ! deviceRule.matches();
    view.showAskAgain = state == vesk::RateState::refused || state == vesk::RateState::setElsewhere;
    view.showDriverSettings = device != nullptr && device->hasControlPanel();
    return view;
}

// Builds the device status in layers: the base sentence, then a note on system conversion, and
// last a failed opening in front. The result goes to the Setup panel, and the Capture page is
// repainted.
void CaptureComponent::showDeviceStatus()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    const double rate = device != nullptr ? device->getCurrentSampleRate() : 0.0;
    const auto khz = juce::String (khzText (rate));
    const auto advice = vesk::rateAdvice (deviceRule);

    juce::String status;
    bool warning = advice.warning;
    // Written as not greater than zero so that a NaN rate also counts as no device.
    if (device == nullptr || ! (rate > 0))
    {
        status = vesk::tr ("No audio device is open: choose one above.");
        warning = true;
    }
    else
    {
        // This case comes before the advice: as long as no device is remembered, the user is first
        // asked to pick one.
        if (vesk::rateState (deviceRule) == vesk::RateState::notRemembered)
        {
            status = korvell::appkit::i18n::fill (vesk::tr ("The system's default device, at its own {rate} kHz: pick your "
                                                            "interface above, or use this one, to capture at 96 kHz."),
                                                  { { "rate", khz } });
            warning = true;
        }
        else if (advice.text.empty())
        {
            status = korvell::appkit::i18n::fill (vesk::tr ("The app gets the audio at {rate} kHz."), { { "rate", khz } });
            warning = false;
        }
        else
            status = juce::String::fromUTF8 (advice.text.c_str());

        if (vesk::isSharedModeType (deviceRule))
            status += " " + vesk::tr ("The system converts it: the hardware may run at another rate.");
    }

    if (! deviceRule.message.empty())
    {
        // Names the output device, or the input device when the rule has no output, as for an
        // interface used for recording only.
        const auto& named = deviceRule.rule.output.empty() ? deviceRule.rule.input : deviceRule.rule.output;
        // The failure goes on the first line and the status built above follows it, since another
        // device may be running in the meantime.
        status = korvell::appkit::i18n::fill (vesk::tr ("{device} could not be opened: {error}"),
                                              { { "device", juce::String::fromUTF8 (named.c_str()) },
                                                { "error", juce::String::fromUTF8 (deviceRule.message.c_str()) } })
                 + "\n" + status;
        warning = true;
    }

    setupPanel.show (deviceView (status.toStdString(), warning));
    refreshCapturePage();
}

// Silences the noise and the mix feed. The waiting buffer and kind have to go too, or the next
// timer tick would load and arm the feed again; the same holds for an impulse response waiting for
// the convolver.
void CaptureComponent::stopAllSound()
{
    engine.testNoise.exchange (false);
    link.bufferPending = false;
    link.pendingBuffer = {};
    link.pendingKind = 0;
    link.mixFeed->state.stop();
    pendingMixIr.clear();
}

void CaptureComponent::openSetupWindow()
{
    // A new scan picks up interfaces plugged in since the last one; it must precede
    // showDeviceStatus, which reads the lists.
    if (deviceRule.armed)
        for (auto* type : deviceManager.getAvailableDeviceTypes())
            type->scanForDevices();
    showDeviceStatus();
    stopAllSound();

    // Margins of the dialog around the panel: its border and its title bar.
    constexpr int kFrameWidth = 20, kFrameHeight = 40;
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = vesk::tr ("Setup");
    options.dialogBackgroundColour = juce::Colour (0xff23252bu);
    // The panel is a member and outlives the window, so the window must not own it. The destructor
    // relies on this when it deletes an open window.
    options.content.setNonOwned (&setupPanel);
    options.componentToCentreAround = this;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    if (auto* window = options.launchAsync())
        window->centreAroundComponent (this, setupPanel.getWidth() + kFrameWidth, setupPanel.getHeight() + kFrameHeight);
}

// Asks what to do about a library that did not open. An answer that leads to another failure comes
// back here, where the text is built from the new fault, so the question stays until a library
// opens or the user quits.
void CaptureComponent::showLibraryFault()
{
    header.setEnabled (false);
    pages.setEnabled (false);
    navChain.setEnabled (false);

    const auto& fault = libraryHold.fault();
    // The failure's message leads with the opening's own action text; the box words that itself.
    auto why = juce::String::fromUTF8 (fault.message.c_str());
    // Cuts at the first ": " only: "Not opened: disk error: code 5" becomes "disk error: code 5".
    // A message without one is used whole.
    if (why.contains (": "))
        why = why.fromFirstOccurrenceOf (": ", false, false);
    const auto file = juce::String::fromUTF8 (libraryHold.faultPath().c_str());
    const auto text = korvell::appkit::i18n::fill (vesk::tr ("The library could not be opened: {why}.\n\n{file}"),
                                                   { { "why", why }, { "file", file } });

    std::error_code error;
    // The plain comparison comes first because equivalent fails for a file that does not exist;
    // equivalent then catches a second spelling or a link to the same file. An error counts as not
    // the default.
    const bool isDefault = std::filesystem::path (libraryHold.faultPath()) == defaultLibraryPath
                           || std::filesystem::equivalent (libraryHold.faultPath(), defaultLibraryPath, error);
    auto box = std::make_unique<juce::AlertWindow> ("Halcyra", text, juce::MessageBoxIconType::WarningIcon, this);
    box->addButton (vesk::tr ("Choose another..."), kChooseAnother);
    // Offering the default makes no sense when it is the one that failed, and it is not offered
    // for a locked library either.
    if (! isDefault && fault.kind != vesk::library::FailureKind::locked)
        box->addButton (vesk::tr ("Use the default library"), kUseDefault);
    box->addButton (vesk::tr ("Quit"), kQuit);

    libraryBox.show (std::move (box), [this] (int answer)
    {
        if (answer == kChooseAnother)
            chooseAnotherLibrary();
        else if (answer == kUseDefault)
        {
            if (libraryHold.openLibraryAt (defaultLibraryPath.string(), vesk::library::transfer::OpenMode::defaultPath))
                libraryOpenedAfterFault();
            else
                showLibraryFault();
        }
        else if (juce::JUCEApplicationBase::getInstance() != nullptr)
            juce::JUCEApplicationBase::quit();
    }, this);
}

void CaptureComponent::chooseAnotherLibrary()
{
    // The chooser is a member because the dialog runs asynchronously and the object has to live
    // until the answer arrives.
    libraryChooser = std::make_unique<juce::FileChooser> (vesk::tr ("Open another library"),
                                                          juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                                          "*.cablibrary;*.db");
    juce::Component::SafePointer<CaptureComponent> safe (this);
    libraryChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                 [safe] (const juce::FileChooser& chooser)
    {
        auto* self = safe.getComponent();
        if (self == nullptr)
            return;
        // Cancelling gives an empty File, which is treated like a library that failed to open.
        const auto chosen = chooser.getResult();
        // Without a library the window has nothing to offer: the question comes back until one opens.
        if (chosen != juce::File() && self->libraryHold.openLibraryAt (chosen.getFullPathName().toStdString(),
                                                                       vesk::library::transfer::OpenMode::chosen))
            self->libraryOpenedAfterFault();
        else
            self->showLibraryFault();
    });
}

// Catches up on the start-up steps that were skipped without a library. The window is enabled only
// after a session has been looked for, and afterFirstShow now gets past its test and opens the
// audio device.
void CaptureComponent::libraryOpenedAfterFault()
{
    rememberLibrary();
    openFirstSession();
    checkRecents();
    header.setEnabled (true);
    pages.setEnabled (true);
    navChain.setEnabled (true);
    afterFirstShow();
}

// Without a library neither the update check nor the audio device is started;
// libraryOpenedAfterFault calls this again later.
void CaptureComponent::afterFirstShow()
{
    if (! hasLibrary())
    {
        showLibraryFault();
        return;
    }
    update.checker.autoCheck ({});
    openAudioDevice();
}

// The device is started from the permission callback, so recording does not begin before the
// request has been dealt with. The weak reference covers a window closed while the system's
// question is up.
void CaptureComponent::openAudioDevice()
{
    juce::WeakReference<CaptureComponent> weak (this);
    qz::askForTheMicrophone ([weak]
    {
        if (auto* self = weak.get())
            self->deviceRule.start();
    });
}

// Calls onQuit at once when no capture is waiting. Otherwise it returns immediately and the answer
// decides later, so the caller must not take the return as permission to quit.
void CaptureComponent::askBeforeQuit (std::function<void()> onQuit)
{
    if (keptCapture == nullptr && offeredCapture == nullptr)
    {
        onQuit();
        return;
    }

    auto box = vesk::ui::makeAlert (vesk::tr ("Quit"),
                                    vesk::tr ("The last capture is not saved. Save it before quitting, or discard its audio?"),
                                    { { vesk::tr ("Save and quit"), 1 },
                                      { vesk::tr ("Discard and quit"), 2 },
                                      { vesk::tr ("Cancel"), 0 } },
                                    this);

    // The box is a member: destroying this component closes it, and its answer never arrives.
    quitBox.show (std::move (box), [this, onQuit = std::move (onQuit)] (int answer)
    {
        // Cancel drops onQuit: the window and the capture stay as they are.
        if (answer == 0)
            return;

        // Read again now: the captures may have changed while the question was up.
        auto capture = keptCapture != nullptr ? keptCapture : offeredCapture;
        // A capture on offer is withdrawn together with its box, so that it cannot be answered
        // twice. The local shared pointer keeps its audio alive for the saving below.
        if (capture == offeredCapture)
        {
            offeredCapture.reset();
            replaceBox.close();
        }

        if (answer == 1 && capture != nullptr)
        {
            // If saving fails the quit is called off and the Capture page comes up, where the kept
            // capture can be dealt with.
            if (savePendingCapture (capture))
                onQuit();
            else
                pages.show (capturePage);
            return;
        }
        onQuit();
    }, this);
}

bool CaptureComponent::savePendingCapture (std::shared_ptr<PendingCapture> capture)
{
    // Until takes can be written the capture cannot be saved: it is kept for Retry saving.
    keptCapture = std::move (capture);
    return false;
}

void CaptureComponent::openPackFile (const juce::File&)
{
}

// Recognises a temporary pack folder by its exact form, as a match allows the sweep to delete it.
// "cabpack-a1B2c3" passes with 6 letters or digits and "cabpack-0123456789abcdef" with 16
// lower-case hex digits; 7 characters, or 16 with upper-case letters, do not.
bool CaptureComponent::isPackFolderName (std::string_view name)
{
    constexpr std::string_view prefix = "cabpack-";
    if (! name.starts_with (prefix))
        return false;
    const auto rest = name.substr (prefix.size());

    const auto all = [rest] (auto test)
    {
        for (const char c : rest)
            if (! test (c))
                return false;
        return true;
    };
    const auto isAsciiAlnum = [] (char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto isLowerHex = [] (char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };

    return (rest.size() == 6 && all (isAsciiAlnum)) || (rest.size() == 16 && all (isLowerHex));
}

// Deletes abandoned pack folders directly under the given folder and returns how many went. A
// folder that cannot be removed is logged and skipped; an empty path gives 0.
int CaptureComponent::sweepStalePackFolders (const std::filesystem::path& folder, double maxAgeSeconds,
                                             const std::function<void (const std::string&)>& log)
{
    namespace fs = std::filesystem;
    if (folder.empty())
        return 0;

    int removed = 0;
    // The error codes do not cover everything: building paths and strings can still throw. Such an
    // exception ends the sweep with the count reached so far instead of breaking the constructor
    // that called it.
    try
    {
        const auto now = fs::file_time_type::clock::now();
        const auto maxAge = std::chrono::duration_cast<fs::file_time_type::duration> (std::chrono::duration<double> (maxAgeSeconds));

        std::error_code error;
        // The increment with an error code reports a failure instead of throwing, and the loop
        // ends there.
        for (fs::directory_iterator it (folder, error), end; ! error && it != end; it.increment (error))
        {
            const auto& path = it->path();
            if (! isPackFolderName (path.filename().string()))
                continue;

            std::error_code statusError;
            // The status is that of the entry itself, so a link to a directory is not a directory
            // here and is left alone.
            if (! fs::is_directory (fs::symlink_status (path, statusError)) || statusError)
                continue;
            const auto written = fs::last_write_time (path, statusError);
            // With a limit of 3600 s, a folder written 50 minutes ago (3000 s) stays and one of 61
            // minutes (3660 s) goes. A time in the future gives a negative age and also stays.
            if (statusError || now - written < maxAge)
                continue;

            std::error_code removeError;
            fs::remove_all (path, removeError);
            if (! removeError)
                ++removed;
            else if (log)
                log ("pack: a stale temporary folder was not removed: " + path.string() + ": " + removeError.message());
        }
    }
    catch (...)
    {
    }
    return removed;
}

// Has no need of the component, and works before a logger is installed by falling back to the
// error stream.
void CaptureComponent::packLog (const std::string& line)
{
    if (juce::Logger::getCurrentLogger() != nullptr)
        juce::Logger::writeToLog (juce::String::fromUTF8 (line.c_str()));
    else
        std::cerr << line << '\n';
}

std::vector<std::string> CaptureComponent::dropPaths (const juce::StringArray& files)
{
    std::vector<std::string> paths;
    paths.reserve (static_cast<std::size_t> (files.size()));
    for (const auto& file : files)
        paths.push_back (file.toStdString());
    return paths;
}

// Accepts a drag of exactly one file with a fitting name, and none while a pack job is running.
bool CaptureComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (! hasLibrary() || packJob != nullptr)
        return false;
    const auto paths = dropPaths (files);
    return paths.size() == 1 && vesk::packopen::isPackName (paths.front()) != 2;
}

void CaptureComponent::filesDropped (const juce::StringArray& files, int, int)
{
    const auto paths = dropPaths (files);
    // The name is tested again on the drop, so this method does not depend on the answer given
    // during the drag.
    if (paths.size() != 1 || vesk::packopen::isPackName (paths.front()) == 2)
        return;
    const juce::File file (juce::String::fromUTF8 (paths.front().c_str()));
    later ([this, file] { openPackFile (file); });
}

void CaptureComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0e1014u));
}

// The digits 1 to 4 switch pages. Returning true means the key is used up; false lets it travel on
// to other listeners.
bool CaptureComponent::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    const int code = key.getKeyCode();

    for (auto* child : getChildren())
    {
        // Overlays are found by exclusion: a visible child that is not one of the fixed ones
        // counts as an overlay. A new permanent child must be added to this list, or it would
        // block the page keys for good.
        if (! child->isVisible() || child == &tooltipWindow || child == &navChain || child == &pages || child == &header)
            continue;
        // An overlay is up: only it hears Escape, and page keys never act behind it.
        if (key.isKeyCode (juce::KeyPress::escapeKey))
        {
            child->keyPressed (key);
            return true;
        }
        // Plain digits are swallowed without effect while an overlay is up; other keys, and digits
        // with a modifier, are passed on.
        return code >= '0' && code <= '9' && ! modifiers.isAnyModifierKeyDown();
    }

    // A disabled chain, as without a library, turns the page keys off as well.
    if (code < 1 || code > 127 || ! navChain.isEnabled() || modifiers.isCommandDown() || code < '1' || code > '4')
        return false;

    const int state = navState();
    switch (code)
    {
        case '1': pages.show (sessionPage); break;
        case '2': if ((state & kNavRigBit) != 0) pages.show (capturePage); break;
        case '3': if ((state & kNavTakesBit) != 0) pages.show (mixPage); break;
        case '4': if ((state & kNavTakesBit) != 0) pages.show (exportPage); break;
        default: break;
    }
    // A digit for a locked page is used up too: pressing 3 without takes stays on the page and is
    // not offered to others.
    return true;
}

// In a window lower than kHeaderHeight the header takes it all and the pages get height 0.
void CaptureComponent::resized()
{
    const int headerHeight = std::min (getHeight(), kHeaderHeight);
    header.setBounds (0, 0, getWidth(), headerHeight);
    pages.setBounds (0, headerHeight, getWidth(), getHeight() - headerHeight);
    layoutCaptureTab();
}

// One tick of upkeep. The order matters in places: the inputs are followed before the meters use
// their number, and a recording that must end is finished before the engine link could start
// another.
void CaptureComponent::timerCallback()
{
    deviceRule.retry (juce::Time::getMillisecondCounter());

    // The noise must never go on playing unheard behind another page or a hidden window.
    if (engine.testNoise.load() && ! captureTab.isShowing())
        engine.testNoise.exchange (false);

    followDeviceInputs();

    std::array<float, vesk::AudioEngine::kMaxPeaks> peaks {};
    // Limited by the size of the peak array as well as by the device.
    const int metered = std::min (usableInputs, kMaxInputs);
    for (int i = 0; i < metered; ++i)
        peaks[static_cast<std::size_t> (i)] = engine.takePeak (i);
    if (metered > 0)
        stepMeters (peaks.data(), metered);
    // Taken on each tick, whichever page is shown.
    engine.takeTapBlock (spectrumBlock.data());

    if (pages.shownIndex() == capturePage)
    {
        const double level = vesk::upkeep::pulseLevel (juce::Time::getMillisecondCounterHiRes());
        if (std::abs (level - pulse) > 1e-9)
            pulse = level;
    }

    // The exchange reads and clears the flag in one step, so one interruption is reported once and
    // one set by the audio thread in between is not lost.
    if (engine.interrupted.exchange (false))
    {
        captureRunning = false;
        setCaptureStatus (vesk::tr ("Capture interrupted: the audio device stopped or restarted during the sweep. "
                                    "Nothing was saved - capture again."),
                          true);
    }

    giveBackFreeSpace();

    if (link.recordingMustEnd)
        finishSampleRecording();

    serviceEngineLink();

    if ((link.recorder->state.word() & 0x7fffffffu) != 0)
    {
        // The live input counts as playing if kind 2 is waiting to be armed, or if nothing is
        // waiting and the feed already plays it. Without the first half, a recording would end
        // during the ticks before the feed is armed.
        const bool livePlays = link.pendingKind == 2 || (link.pendingKind == 0 && link.mixFeed->state.kind() == 2);
        // The audio thread publishes the count; the buffer's size is the message thread's own.
        const auto recorded = link.recorder->recorded.load();
        // Recording goes on while the live input plays and the buffer has room. At 48000 Hz, 72000
        // samples read as 72000 / 48000 = 1.5 s; the lower bound of 1.0 prevents a division by
        // zero before a device has set its rate.
        if (livePlays && static_cast<std::size_t> (recorded) < link.recorder->buffer.size())
            mixStatus = korvell::appkit::i18n::fill (vesk::tr ("REC {seconds} s - press Rec again to save."),
                                                     { { "seconds", juce::String (recorded / std::max (engine.deviceRate, 1.0), 1) } });
        else
            finishSampleRecording();
    }

    // The conditions are tried in turn and the response is forgotten only once loadIr has accepted
    // it; otherwise it waits for the next tick.
    if (! pendingMixIr.empty() && engine.convolver.swapState() == 0 && engine.convolver.isReady()
        && engine.convolver.loadIr (pendingMixIr.data(), static_cast<int> (pendingMixIr.size())))
        pendingMixIr.clear();
}

// Carries out the message thread's requests to the audio thread without waiting. What is still
// held by the other side stays pending, and the next tick tries again.
void CaptureComponent::serviceEngineLink()
{
    auto& feed = *link.mixFeed;
    if (link.bufferPending)
    {
        // Writing now would change samples the audio thread may be reading. The return also puts
        // off the recorder to a later tick.
        if (feed.state.takeBack() < 0)
            return;
        // The feed's buffer keeps its size, so a longer clip is cut to what fits and length tells
        // how much of it is valid.
        const auto count = std::min (link.pendingBuffer.size(), feed.buffer.size());
        std::copy_n (link.pendingBuffer.begin(), count, feed.buffer.begin());
        feed.length = static_cast<std::int32_t> (count);
        feed.position = 0;
        link.bufferPending = false;
        link.pendingBuffer = {};
    }
    else if (link.pendingKind != 0)
    {
        // Reached only when no buffer is waiting, so a new clip is in place at least one tick
        // before the feed is armed to play it.
        const bool held = feed.state.takeBack() < 0;
        // A negative kind asks for silence: the feed is taken back and not armed again.
        if (link.pendingKind < 0)
            link.pendingKind = 0;
        else if (! held && feed.state.arm (link.pendingKind))
            link.pendingKind = 0;
    }

    if (link.recorderWanted && ! link.recordingMustEnd)
    {
        auto& recorder = *link.recorder;
        // A buffer never holds more samples than a 32-bit position can count.
        const auto wanted = std::min<std::size_t> (link.recorderLengthWanted, 2147483647u);
        // The buffer is allocated anew only for a different length, and only while the audio
        // thread does not hold it.
        if (recorder.buffer.size() != wanted)
        {
            if (recorder.state.takeBack() < 0)
                return;
            recorder.recorded.store (0);
            recorder.writePosition = 0;
            recorder.buffer.assign (wanted, 0.0f);
        }
        if (recorder.state.takeBack() < 0)
            return;
        recorder.recorded.store (0);
        recorder.writePosition = 0;
        // Arming comes last, as from here the audio thread writes to the buffer and moves the
        // counters that were just reset. recorderWanted stays set until then, so an early return
        // above loses nothing.
        recorder.state.arm (1);
        link.recorderWanted = false;
    }
}

void CaptureComponent::finishSampleRecording()
{
    // Keeping the recorded clip as a DI sample comes with the Mix page; here the recording ends.
    link.recordingMustEnd = false;
    // The wish is cleared along with the recording, or the next tick would start a new one.
    link.recorderWanted = false;
    link.recorder->state.stop();
    mixStatus = {};
}

// Returns the library's unused pages in small steps, one per tick, so the window stays responsive.
// It holds still during a capture, while a result is waiting and while a capture is unsaved.
void CaptureComponent::giveBackFreeSpace()
{
    if (! hasLibrary() || captureRunning || engine.sweepRunning.load() || isUpdatePending() || keptCapture != nullptr
        || offeredCapture != nullptr || ! mayGiveBack)
        return;
    if (giveBackWaitTicks >= 1)
    {
        --giveBackWaitTicks;
        return;
    }

    auto result = vesk::freespace::giveBack (libraryHold.store()->library, vesk::freespace::kPagesPerStep);
    // The value says whether there is more to give back; once it is false the work rests.
    if (result.ok())
        mayGiveBack = result.value();
    else if (result.failure().kind == vesk::library::FailureKind::busy)
        giveBackWaitTicks = vesk::freespace::kBusyWaitTicks;
    else
    {
        // Stopping here also keeps the same failure from being reported twenty times a second.
        mayGiveBack = false;
        reportFailure (vesk::tr ("The library's free space was not given back"), result.failure());
    }
}

void CaptureComponent::openFirstSession()
{
    // The most recently opened session, or a first one for an empty library.
    currentSession.reset();
    loadSessions();
    // An empty list and a session that fails to open both lead to a new session. The blank name
    // becomes the untitled one in createSession.
    if (sessions.empty() || ! openSession (sessions.front().id))
        createSession ({}, false);
}

// Replaces the list only after a successful read; on a failure the previous list stays and the
// reason is reported.
void CaptureComponent::loadSessions()
{
    auto& library = libraryHold.store()->library;
    auto read = library.guard ("The sessions could not be read", [&library] { return vesk::library::readLiveSessions (library); });
    if (read)
        sessions = std::move (read.value());
    else
        reportFailure (vesk::tr ("The sessions could not be read"), read.failure());
}

// Marks the session as opened in the library and makes it the current one. After a failure the
// previous current session is left as it was.
bool CaptureComponent::openSession (vesk::library::Id<vesk::library::SessionTag> session)
{
    auto& library = libraryHold.store()->library;
    auto opened = library.guard ("The session was not opened",
                                 [&library, session] { return vesk::library::markSessionOpened (library, session); });
    if (! opened)
    {
        reportFailure (vesk::tr ("The session was not opened"), opened.failure());
        return false;
    }
    currentSession = std::move (opened.value());
    // The unit is matched by its text; an unknown one leaves the chooser where it stands.
    for (int i = 0; i < distanceUnit.getNumItems(); ++i)
        if (distanceUnit.getItemText (i).toStdString() == currentSession->distanceUnit)
            distanceUnit.setSelectedItemIndex (i, juce::dontSendNotification);
    return true;
}

bool CaptureComponent::createSession (const juce::String& name, bool withRig)
{
    // A new session takes over the cabinet form's rig only once the Session page exists.
    juce::ignoreUnused (withRig);
    const auto trimmed = name.trim();
    const auto sessionName = trimmed.isEmpty() ? vesk::tr ("Untitled session") : trimmed;
    // Any choice other than "in", including an empty one, is stored as "cm".
    const std::string unit = distanceUnit.getText() == "in" ? "in" : "cm";

    auto& library = libraryHold.store()->library;
    auto made = library.guard ("The session was not created", [&library, &sessionName, &unit]
    {
        return vesk::library::insertSession (library, sessionName.toStdString(), "Marrowfen", unit);
    });
    if (! made)
    {
        reportFailure (vesk::tr ("The session was not created"), made.failure());
        return false;
    }
    if (! openSession (made.value()))
        return false;
    // Read again because the list lacks the new session, and opening it may have changed the
    // order.
    loadSessions();
    return true;
}

// Shows a failure at once, or adds it to the batch during start-up. The lines are joined by a line
// break, with none before the first.
void CaptureComponent::reportFailure (const juce::String& action, const vesk::library::Failure& failure)
{
    const auto line = vesk::library::failureSentence (action, failure);
    if (batchOpen)
        batchText += (batchText.isEmpty() ? "" : "\n") + line;
    else
        showStatus (line);
}

// Notices a changed device by polling on each tick. The names, the places and the meters are
// renewed only on a change, so that input choices are not reassigned twenty times a second.
void CaptureComponent::followDeviceInputs()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr)
    {
        // The test makes the clean-up happen once after the device has gone, not on each tick
        // without one.
        if (usableInputs != 0 || deviceName.isNotEmpty() || ! inputNames.isEmpty())
        {
            usableInputs = 0;
            deviceName = {};
            deviceSignature = {};
            inputNames.clear();
        }
        return;
    }

    const auto names = device->getInputChannelNames();
    const auto activeBits = device->getActiveInputChannels();
    std::array<bool, kMaxInputs> active {};
    // Bits beyond the device's channels read as false, so the fixed array needs no check against
    // their number.
    for (int i = 0; i < kMaxInputs; ++i)
        active[static_cast<std::size_t> (i)] = activeBits[i];
    const int count = vesk::upkeep::usableInputCount (active, names.size());

    const auto setup = deviceManager.getAudioDeviceSetup();
    // The count alone would miss a swap between two interfaces with two inputs each; the driver
    // type and both names tell them apart.
    const auto signature = deviceManager.getCurrentAudioDeviceType() + "\n" + setup.inputDeviceName + "\n" + setup.outputDeviceName;
    if (count == usableInputs && signature == deviceSignature)
        return;

    usableInputs = count;
    deviceName = device->getName();
    deviceSignature = signature;
    inputNames.clear();
    for (int i = 0; i < count; ++i)
        inputNames.add (names[i]);

    vesk::upkeep::assignFreeInputs (placeInput, noInputChosen, count);
    // The old levels belong to the inputs of the previous device, so the meters start afresh.
    meters = {};
    placeLevel = {};
}

// A place without a usable input is stepped with the silent level, so its meter falls instead of
// freezing. With 2 inputs, a place set to index 3 is handled this way, which also keeps the read
// inside the array.
void CaptureComponent::stepMeters (const float* peaks, int count)
{
    for (std::size_t place = 0; place < meters.size(); ++place)
    {
        const int input = placeInput[place];
        const float level = input >= 0 && input < count ? vesk::upkeep::peakDb (peaks[input]) : vesk::upkeep::kSilentDb;
        vesk::upkeep::stepMeter (meters[place], level);
    }
}

// Evaluates a finished sweep on the message thread. The set passes or fails as a whole: it is
// offered for saving with a summary, or rejected with a reason for each failed recording.
void CaptureComponent::handleAsyncUpdate()
{
    captureRunning = false;

    std::vector<std::vector<double>> recordings;
    std::vector<int> inputs;
    // The clamp keeps the loop within the engine's fixed arrays.
    const int count = std::clamp (engine.recordCount, 0, vesk::AudioEngine::kMaxRecordings);
    for (int k = 0; k < count; ++k)
    {
        const auto& buffer = engine.recordBuffers[static_cast<std::size_t> (k)];
        recordings.emplace_back (buffer.begin(), buffer.end());
        inputs.push_back (engine.recordInputs[static_cast<std::size_t> (k)]);
    }

    // An empty text means the recordings fit the sweep and the device rate. This must be settled
    // first, since extractIrs works with that same sweep and rate.
    const auto why = qz::recordingMismatch (captureRun.sweep, recordings, engine.deviceRate);
    if (! why.empty())
    {
        placeNotes = {};
        setCaptureStatus (korvell::appkit::i18n::fill (vesk::tr ("REJECTED - the audio device changed during the capture ({why}). "
                                                                 "Nothing was saved - capture again."),
                                                       { { "why", juce::String::fromUTF8 (why.c_str()) } }),
                          true);
        return;
    }

    auto result = qz::extractIrs (recordings, captureRun.sweep, engine.deviceRate, kIrSeconds);
    // Shown before the result is judged, so the levels of a rejected set can be seen too.
    showLevels (result.reports);

    if (result.ok)
    {
        juce::StringArray entries;
        // Starts far above any real value, so the first report replaces it.
        double smallestSnr = 1e9;
        for (std::size_t k = 0; k < result.reports.size(); ++k)
        {
            const auto& report = result.reports[k];
            const auto delay = k < result.delays.size() ? result.delays[k] : 0;
            // Inputs are counted from 0 inside and from 1 on screen: index 0 appears as in1.
            entries.add (korvell::appkit::i18n::fill (vesk::tr ("in{input} peak {peak} dB, SNR {snr} dB, dly +{delay}"),
                                                      { { "input", juce::String (inputs[k] + 1) },
                                                        { "peak", juce::String (report.peakDbfs, 1) },
                                                        { "snr", juce::String (report.snrDb, 1) },
                                                        { "delay", juce::String (static_cast<juce::int64> (delay)) } }));
            smallestSnr = std::min (smallestSnr, report.snrDb);
        }
        auto summary = entries.joinIntoString (" | ");
        // The noisiest recording decides: with 60 and 44 dB the smallest is 44, below 45, so the
        // warning is added. It is only advice, and the capture is still offered for saving.
        if (smallestSnr < kNoisySnrDb)
            summary += "\n" + korvell::appkit::i18n::fill (vesk::tr ("NOISY (SNR {snr} dB) - capture louder for a cleaner IR tail."),
                                                           { { "snr", juce::String (smallestSnr, 1) } });
        offerSave (std::move (recordings), std::move (result), captureRun, summary);
        return;
    }

    juce::String text = vesk::tr ("REJECTED - whole set (retake is cheap):");
    for (std::size_t k = 0; k < result.reports.size(); ++k)
    {
        const auto& report = result.reports[k];
        // Only the recordings that failed are listed, although the passed ones are rejected with
        // them. The number is the position in the run, so the second recording on input index 3
        // reads "mic2 (in4)".
        if (report.passed)
            continue;
        text += "\n  " + korvell::appkit::i18n::fill (vesk::tr ("mic{n} (in{input}): {reason} (peak {peak} dBFS, snr {snr})"),
                                                      { { "n", juce::String (static_cast<int> (k) + 1) },
                                                        { "input", juce::String (inputs[k] + 1) },
                                                        { "reason", juce::String::fromUTF8 (report.reason.c_str()) },
                                                        { "peak", juce::String (report.peakDbfs, 1) },
                                                        { "snr", juce::String (juce::roundToInt (report.snrDb)) } });
    }
    setCaptureStatus (text, true);
}

void CaptureComponent::showLevels (const std::vector<qz::GateReport>& reports)
{
    // The Capture page draws its level line from these when it lands.
    levelReports = reports;
}

void CaptureComponent::offerSave (std::vector<std::vector<double>> recordings, vesk::CaptureResult result,
                                  const CaptureRun& run, const juce::String& summary)
{
    auto capture = std::make_shared<PendingCapture>();
    capture->recordings = std::move (recordings);
    // The inputs are copied because the engine's own list belongs to the latest run, and the
    // capture has to keep its own after that.
    for (int k = 0; k < static_cast<int> (capture->recordings.size()); ++k)
        capture->inputs.push_back (engine.recordInputs[static_cast<std::size_t> (k)]);
    capture->result = std::move (result);
    capture->run = run;
    capture->summary = summary;

    // Writing takes comes with the saving of takes: until then the capture is kept in memory, so
    // the quit question protects it, and the summary says what arrived.
    keptCapture = std::move (capture);
    setCaptureStatus (summary, false);
}

// Sets the status whichever page is shown, unlike showStatus, and repaints the Capture page.
void CaptureComponent::setCaptureStatus (const juce::String& text, bool warning)
{
    captureStatus = text;
    captureWarning = warning;
    previousCaptureNote = captureNote;
    captureNote = {};
    refreshCapturePage();
}

void CaptureComponent::refreshCapturePage()
{
    captureTab.repaint();
}

// All three are needed. An interruption clears captureRunning from the timer, the engine may still
// be in the sweep, and a finished sweep may be waiting for handleAsyncUpdate, which reads the
// record buffers a new start would reuse.
bool CaptureComponent::captureBusy() const
{
    return captureRunning || engine.sweepRunning.load() || isUpdatePending();
}

// Goes through the obstacles in order and reports the first one. The sweep starts only if a device
// is playing, no capture is running and no earlier one is waiting to be saved.
void CaptureComponent::tryCapture()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    if (packSession)
        setCaptureStatus (vesk::tr ("This session was opened from a pack: it holds the author's IRs. To capture, start a session of your own."), false);
    else if (captureBusy())
        setCaptureStatus (vesk::tr ("A capture is still running."), false);
    else if (! hasLibrary())
        setCaptureStatus (vesk::tr ("No session is open: create or open one in the header first."), true);
    else if (device == nullptr || ! device->isPlaying())
        setCaptureStatus (vesk::tr ("No audio device is running."), true);
    else if (keptCapture != nullptr || offeredCapture != nullptr)
        setCaptureStatus (vesk::tr ("The last capture is not saved yet: Retry saving it, or Discard it."), false);
    else
    {
        prepareCapture();
        // The test noise would otherwise be recorded along with the sweep.
        engine.testNoise.exchange (false);
        std::vector<int> inputs;
        // A place without an input has a negative index, which becomes 0, the first input.
        // prepareCapture lets such a place through only as its fallback.
        for (const int place : captureRun.places)
            inputs.push_back (std::max (0, placeInput[static_cast<std::size_t> (place)]));
        captureRunning = true;
        if (! engine.startCapture (inputs))
        {
            // Taken back when the engine declines, or captureBusy would block further captures.
            captureRunning = false;
            return;
        }
        setCaptureStatus (korvell::appkit::i18n::fill (vesk::tr ("Capturing {n} mic(s), one {seconds} s sweep..."),
                                                       { { "n", juce::String (engine.recordCount) },
                                                         { "seconds", juce::String (engine.sweepSeconds) } }),
                          false);
    }
}

// Fixes the places to record and the sweep to play. It leaves at least one place in the run, so
// startCapture does not get an empty list.
void CaptureComponent::prepareCapture()
{
    // The rear place takes part only while the cabinet's back is open, which the cabinet form
    // will say; until it exists the back counts as closed.
    constexpr std::size_t kRearPlace = 5;
    captureRun.places.clear();
    std::vector<int> armedInputs;
    for (std::size_t place = 0; place < kRearPlace && armedInputs.size() < vesk::AudioEngine::kMaxRecordings; ++place)
    {
        const int input = placeInput[place];
        // An input is recorded once, for the first place that uses it. With places 0, 1 and 2 on
        // and set to inputs 0, 0 and 2, the run holds places 0 and 2.
        if (places[place].on && input >= 0 && std::find (armedInputs.begin(), armedInputs.end(), input) == armedInputs.end())
        {
            armedInputs.push_back (input);
            captureRun.places.push_back (static_cast<int> (place));
        }
    }
    // Reached when no place is on, or the ones that are have no input. The first place that is on
    // is taken, or place 0 if there is none.
    if (captureRun.places.empty())
    {
        int first = 0;
        for (std::size_t place = 0; place < kRearPlace; ++place)
            if (places[place].on)
            {
                first = static_cast<int> (place);
                break;
            }
        captureRun.places.push_back (first); // records the first input, whatever the place's own
    }

    captureRun.startedAtMs = juce::Time::currentTimeMillis();
    constexpr double kSame = 0.000001;
    // Building the sweep is skipped while the rate is unchanged; a move from 48000 to 96000 Hz
    // makes a new one. The rates are doubles, so they are compared with a small tolerance.
    if (engine.sweepPlay.empty() || std::abs (engine.sweep.sampleRate - engine.deviceRate) >= kSame)
        engine.prepareSweep();
    // The run keeps the sweep it was started with, and handleAsyncUpdate checks and evaluates the
    // recordings against that one. It has to be taken after prepareSweep.
    captureRun.sweep = engine.sweep;
}

