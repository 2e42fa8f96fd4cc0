#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vesk::ui
{
// A combo box whose popup cannot deliver a pick from an item list that was replaced while the
// menu was open: every setChoices raises the generation, and an answer from an older one is dropped.
class DevicePicker final : public juce::ComboBox
{
public:
    DevicePicker() = default;
    ~DevicePicker() override;

    // Replaces the items (ids 1 to n) and selects index (-1 for none) without notifying anyone;
    // an open menu is closed.
    void setChoices (const std::vector<std::string>& items, int index);

    bool keyPressed (const juce::KeyPress& key) override;
    void showPopup() override;

    std::function<void (const std::string&)> onPick;
    bool popupOpen = false;
    std::int32_t generation = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (DevicePicker)
};

// The Setup window's content: the audio device choice, the sweep outputs, a test tone, the buttons
// that keep or re-ask the device, the driver's own panel, the device status and the three feature
// switches. It holds no device logic: it shows a View built by its owner and reports every action
// through the callbacks.
class SetupPanel final : public juce::Component
{
public:
    struct View
    {
        std::vector<std::string> types;
        std::vector<std::string> inputs;
        std::vector<std::string> outputs;
        std::vector<std::string> outputNames;
        std::int32_t typeIndex = -1;
        std::int32_t inputIndex = -1;
        std::int32_t outputIndex = -1;
        std::vector<std::int32_t> chosenOutputs;
        bool showDriver = false;
        bool separate = false;
        bool showUseDevice = false;
        bool showAskAgain = false;
        bool showDriverSettings = false;
        std::string status;
        bool warning = false;
    };

    SetupPanel();
    ~SetupPanel() override;

    // Brings every child up to date with the view and sizes the panel to fit.
    void show (const View& view);
    // The panel's height for the children now visible; with place, also sets their bounds.
    int layOut (bool place);
    // The status text's height at 528 pixels wide: 36 while the text needs 30 or less, else that + 6.
    int statusHeight() const;

    void parentHierarchyChanged() override;
    void resized() override;

    const View& shown() const noexcept { return view; }
    juce::ToggleButton& radiusScanToggle() noexcept { return radiusScan; }
    juce::ToggleButton& irImportToggle() noexcept { return irImport; }
    juce::ToggleButton& packsToggle() noexcept { return packs; }

    std::function<void (const std::string& type, const std::string& input, const std::string& output,
                        const std::vector<std::int32_t>& outputs)>
        onDeviceChosen;
    std::function<void()> onUseDevice;
    std::function<void()> onAskAgain;
    std::function<void()> onTest;
    std::function<void()> onDriverSettings;
    std::function<void()> onClosed;
    std::function<void (bool)> onRadiusScan;
    std::function<void (bool)> onIrImport;
    std::function<void (bool)> onPacks;

private:
    friend struct SetupPanelProbe;

    std::string currentType() const;
    void outputsToggled();
    void rebuildOutputToggles();

    juce::ToggleButton radiusScan;
    juce::ToggleButton irImport;
    juce::ToggleButton packs;
    juce::Label title;
    juce::Label driverLabel;
    juce::Label inputLabel;
    juce::Label outputLabel;
    juce::Label outputsLabel;
    juce::Label status;
    DevicePicker typePicker;
    DevicePicker inputPicker;
    DevicePicker outputPicker;
    juce::Viewport outputsArea;
    juce::Component outputsContent;
    std::vector<std::unique_ptr<juce::ToggleButton>> outputToggles;
    juce::TextButton testButton;
    juce::TextButton useDeviceButton;
    juce::TextButton askAgainButton;
    juce::TextButton driverSettingsButton;
    juce::TextButton closeButton;
    bool hadParent = false;
    View view;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SetupPanel)
};
}
