/*
 * Connects the Setup panel with deviceRule, which remembers the chosen device, and with JUCE's
 * device manager, which holds the open one. The panel's actions work on the rule or the manager,
 * and showDeviceStatus then rebuilds the panel's whole view from their present state, not from
 * what was clicked. The feature switches share a pattern: set the flag, store the setting, refresh
 * the controls that depend on it. followDeviceInputs keeps its own record of the last device seen
 * and updates the microphone places only when that record no longer fits.
 */
#include "app/shell/CaptureComponent.h"

#include "app/shell/MicrophonePermission.h"
#include "app/shell/DeviceStatus.h"
#include "app/shell/RateState.h"
#include "export/ExportWords.h"
#include "model/Settings.h"
#include "model/Tr.h"

// The audio device: the Setup panel's wiring and wording, the feature switches it holds, opening
// the device after the microphone answer, and following the device's inputs.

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
    // The destructor clears this callback before it deletes the dialog, so a window closed during
    // teardown does not come back here.
    setupPanel.onClosed = [this] { setupClosed(); };
}

// Makes the device that is open now the remembered one, through the same store call as a choice in
// the pickers. deviceView offers it only while a device is open and the rule does not match it.
void CaptureComponent::useThisDevice()
{
    // Output channel indices stop at 1024: no interface has more, and the settings text stays short.
    constexpr int kOutputLimit = 1024;
    const auto device = deviceRule.current();
    deviceRule.store (device.type, device.input, device.output,
                      vesk::DeviceRule::parseOutputs (deviceRule.activeOutputs(), kOutputLimit));
}

void CaptureComponent::askDeviceAgain()
{
    deviceRule.message.clear();
    deviceRule.noteRate (deviceRule.current(), 0.0, false, false);
    deviceRule.preferHighestRate();
    // Called directly so that the panel drops the cleared message whatever came of the rate
    // request.
    if (deviceRule.onChange)
        deviceRule.onChange();
}

void CaptureComponent::showDriverSettings()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    if (device != nullptr && device->hasControlPanel())
    {
        // Device and outputs are read before anything is closed: apply needs them to open the same
        // device again, and afterwards there is no open device to read them from.
        const auto current = deviceRule.current();
        const auto outputs = deviceRule.activeOutputs();
        // A true result means the driver's settings may have changed, so the device is closed and
        // reopened to take them up.
        if (device->showControlPanel())
        {
            // The manager owns the device and deletes it here; the device pointer must not be used
            // past this line.
            deviceManager.closeAudioDevice();
            if (deviceRule.apply (current, outputs))
                deviceRule.preferHighestRate();
        }
    }
    if (deviceRule.onChange)
        deviceRule.onChange();
}

void CaptureComponent::setupClosed()
{
    // Cleared before the status is built, since showDeviceStatus copies the message into its
    // facts; a failure is thus not shown on after the window closes.
    deviceRule.message.clear();
    showDeviceStatus();
}

void CaptureComponent::storeFeature (const char* key, bool on)
{
    auto& settings = update.settings;
    // A missing key reads as false, so without the containsKey test a first switch to off would
    // look unchanged and never be stored.
    if (! settings.containsKey (key) || settings.getBoolValue (key) != on)
    {
        settings.setValue (key, on);
        settings.saveIfNeeded();
    }
}

void CaptureComponent::setRadiusScanEnabled (bool on)
{
    radiusScanOn = on;
    storeFeature (vesk::settings::kRadiusScan, on);
    // Fresh advice and "Capture" again: what was said of the last capture no longer holds.
    levelReports.clear();
    afterCaptureReset();
    refreshPlaceRows();
}

void CaptureComponent::setIrImportEnabled (bool on)
{
    irImportOn = on;
    storeFeature (vesk::settings::kIrImport, on);
    sessionTab.setImportVisible (on);
    showFeatureControls();
    // The mixer's "+" follows the switch. A rebuild resets the strips, so a change waiting there is
    // saved first and the mix applied again. Pack making shows nothing in the mixer, so switching it
    // leaves the strips as they are.
    flushMix();
    rebuildMixer();
    applyMix (mixList.selectedEntry());
}

// Reached from the panel's own toggle as well as from elsewhere. The toggle is set without a
// notification, so it does not call back into this method.
void CaptureComponent::setPacksEnabled (bool on)
{
    packsOn = on;
    storeFeature (vesk::settings::kPacks, on);
    // Opening a pack switches pack making on from outside the panel.
    setupPanel.packsToggle().setToggleState (on, juce::dontSendNotification);
    showFeatureControls();
}

void CaptureComponent::showFeatureControls()
{
    reviewTab.addIrsButton.setVisible (irImportOn);
    reviewTab.newIrMixButton.setVisible (irImportOn);
    exportTab.kindButtons[vesk::pack].setVisible (packsOn);
    exportTab.kindLabels[vesk::pack].setVisible (packsOn);
    // Changing a child's visibility does not lay its page out again, and the page's size has not
    // changed, so resized is called by hand to close or open the gaps.
    for (auto* page : std::initializer_list<juce::Component*> { &sessionTab, &exportTab, &reviewTab })
        page->resized();
}

vesk::ui::SetupPanel::View CaptureComponent::deviceView (const std::string& status, bool warning)
{
    vesk::ui::SetupPanel::View view;
    view.status = status;
    view.warning = warning;
    // Until the rule is armed only the status is filled in. Asking the manager for its device
    // types would already make JUCE create and scan them.
    if (! deviceRule.armed)
        return view;

    const auto names = [] (const juce::StringArray& list)
    {
        std::vector<std::string> out;
        for (const auto& name : list)
            out.push_back (name.toStdString());
        return out;
    };
    // Gives the position of a name in the list, or -1 when it is not there: in the list A, B the
    // name B gives 1 and C gives -1.
    const auto indexOf = [] (const std::vector<std::string>& list, const juce::String& name)
    {
        const auto it = std::find (list.begin(), list.end(), name.toStdString());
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
    // With nothing open the pickers show the remembered device, so that picking one side of it
    // opens the whole device again rather than that side alone.
    if (setup.inputDeviceName.isEmpty() && setup.outputDeviceName.isEmpty()
        && deviceRule.rule.type == deviceManager.getCurrentAudioDeviceType().toStdString())
    {
        view.inputIndex = indexOf (view.inputs, juce::String::fromUTF8 (deviceRule.rule.input.c_str()));
        view.outputIndex = indexOf (view.outputs, juce::String::fromUTF8 (deviceRule.rule.output.c_str()));
    }

    auto* device = deviceManager.getCurrentAudioDevice();
    if (device != nullptr)
    {
        view.outputNames = names (device->getOutputChannelNames());
        const auto active = device->getActiveOutputChannels();
        // Bounded by the channel names, so an active bit without a name is not listed. With four
        // names and bits 0 and 2 set, the chosen outputs are 0 and 2.
        for (int i = 0; i < static_cast<int> (view.outputNames.size()); ++i)
            if (active[i])
                view.chosenOutputs.push_back (i);
    }

    const auto state = vesk::rateState (deviceRule);
    // The driver picker appears only when there is more than one type to choose from.
    view.showDriver = types.size() > 1;
    view.showUseDevice = device != nullptr && ! deviceRule.matches();
    view.showAskAgain = state == vesk::RateState::refused || state == vesk::RateState::setElsewhere;
    view.showDriverSettings = device != nullptr && device->hasControlPanel();
    return view;
}

// Works with or without an open device, and refreshes the Capture page along with the panel, so it
// can be called after any change to the device or the rule.
void CaptureComponent::showDeviceStatus()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    vesk::DeviceFacts facts;
    facts.rateHz = device != nullptr ? device->getCurrentSampleRate() : 0.0;
    // A device that reports a rate of 0 counts as not open.
    facts.open = device != nullptr && facts.rateHz > 0;
    facts.state = vesk::rateState (deviceRule);
    facts.advice.text = rateAdvice().toStdString();
    facts.advice.warning = facts.state == vesk::RateState::sharedMode || facts.state == vesk::RateState::refused
                           || facts.state == vesk::RateState::setElsewhere;
    facts.sharedMode = vesk::isSharedModeType (deviceRule);
    facts.failure = deviceRule.message;
    // The remembered output names the device in a failure; the input stands in only when no output
    // is remembered.
    facts.failedDevice = deviceRule.rule.output.empty() ? deviceRule.rule.input : deviceRule.rule.output;

    const auto status = vesk::deviceStatus (facts);
    setupPanel.show (deviceView (status.text.toStdString(), status.warning));
    refreshCapturePage();
}

void CaptureComponent::openSetupWindow()
{
    // The rescan comes before showDeviceStatus, which reads the lists it fills; a device plugged
    // in since the last scan would otherwise be absent from the pickers.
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
    // The panel is a member of this component, so the dialog only borrows it and must not delete
    // it on closing.
    options.content.setNonOwned (&setupPanel);
    options.componentToCentreAround = this;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    // The size passed is that of the whole window, so the margins are added to the panel's: a
    // panel of 600 by 400 asks for 620 by 440.
    if (auto* window = options.launchAsync())
        window->centreAroundComponent (this, setupPanel.getWidth() + kFrameWidth, setupPanel.getHeight() + kFrameHeight);
}

void CaptureComponent::stopAllSound()
{
    stopNoise();
    // The engine has no player slot of its own: a clip plays only through the mix feed.
    link.stopMix();
    pendingMixIr.clear();
    // The button is reset without a notification, so its handler does not run while the sound is
    // being stopped.
    reviewTab.playLiveButton.setToggleState (false, juce::dontSendNotification);
    if (reviewTab.playStop.playing)
    {
        reviewTab.playStop.playing = false;
        reviewTab.playStop.repaint();
    }
}

void CaptureComponent::openAudioDevice()
{
    // Once for the window's life: a fault box answered later must not start the device again.
    if (std::exchange (audioOpenAsked, true))
        return;
    juce::WeakReference<CaptureComponent> weak (this);
    qz::askForTheMicrophone ([weak]
    {
        // The answer may come after the window has closed; the weak reference is then null and no
        // device is started.
        if (auto* self = weak.get())
            self->deviceRule.start();
    });
}

// Can be called again and again: it returns without touching the rows or meters while the device
// and its input count stay the same.
void CaptureComponent::followDeviceInputs()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr)
    {
        // Only the first call after the device goes away clears and refreshes; later ones find
        // everything empty. placeInput is left alone, so the places keep their inputs meanwhile.
        if (usableInputs != 0 || deviceName.isNotEmpty() || ! inputNames.isEmpty())
        {
            usableInputs = 0;
            deviceName = {};
            deviceSignature = {};
            inputNames.clear();
            refreshPlaceRows();
        }
        return;
    }

    const auto names = device->getInputChannelNames();
    const auto activeBits = device->getActiveInputChannels();
    std::array<bool, vesk::upkeep::kMaxInputs> active {};
    // Bits beyond the device's last channel read as false, so the loop needs no check against the
    // number of names.
    for (int i = 0; i < vesk::upkeep::kMaxInputs; ++i)
        active[static_cast<std::size_t> (i)] = activeBits[i];
    const int count = vesk::upkeep::usableInputCount (active, names.size());

    const auto setup = deviceManager.getAudioDeviceSetup();
    // The line breaks keep the parts apart: inputs and outputs named ab and c, or a and bc, would
    // otherwise both read abc.
    const auto signature = deviceManager.getCurrentAudioDeviceType() + "\n" + setup.inputDeviceName + "\n" + setup.outputDeviceName;
    // The count is compared too, because the same device can come back with a different number of
    // usable inputs.
    if (count == usableInputs && signature == deviceSignature)
        return;

    usableInputs = count;
    deviceName = device->getName();
    deviceSignature = signature;
    inputNames.clear();
    for (int i = 0; i < count; ++i)
        inputNames.add (names[i]);

    // Runs once the new count is known and before the rows are refreshed, so that they show the
    // inputs as assigned.
    vesk::upkeep::assignFreeInputs (placeInput, noInputChosen, count);
    // The levels held so far were measured on the former inputs and say nothing about the new
    // ones.
    meters = {};
    placeLevel = {};
    // The cards' input boxes, the header's device line and the readiness follow the new inputs.
    refreshPlaceRows();
    fillInputPicker();
}
