#include "tests/app/shell/OnJack.h"
#include "tests/app/shell/Snapshot.h"
#include "tests/support/ExpectedLine.h"
#include "tests/support/RealInput.h"

#include "model/Settings.h"

// The device and its inputs across a restart and a change of the device, on a private JACK
// server: the cards, the header's device line and the readiness follow the device the timer sees.
namespace
{
// The device comes back across a JACK server's start: the bound only ends a test whose device never does.
constexpr int kDeviceWaitMs = 30000;
constexpr int kInputTwoId = 2; // the input box gives "In n" the id n

class SecondDay : public OnJack
{
protected:
    void show()
    {
        main->setSize (1400, 900);
        main->addToDesktop (0);
        main->setVisible (true);
        ASSERT_TRUE (testwait::until ([this] { return main->isShowing(); }));
    }

    juce::ComboBox& inputBox (int place) { return Probe::captureTab (*main).cards[static_cast<std::size_t> (place)].inputBox; }
    juce::String deviceLine() { return Probe::header (*main).device.labelText(); }
    bool deviceReady() { return Probe::captureTab (*main).ready.ok[0]; }
    // The device is open and its four inputs reached the cards.
    bool inputsShown() { return inputBox (0).getNumItems() == 5 && deviceReady(); }
};
}

TEST_F (SecondDay, ARestartOnTheSameDeviceComesBackWithTheDeviceLineAndTheCardsInputsAsSaved)
{
    // The first day: the JACK device used, place A on input 2.
    show();
    openJack();
    Probe::setup (*main).onUseDevice();
    ASSERT_EQ (Probe::settings (*main).getValue (vesk::settings::kAudioType), "JACK");
    ASSERT_TRUE (testwait::until ([this] { return inputsShown(); }, kDeviceWaitMs)) << deviceLine();
    inputBox (0).setSelectedId (kInputTwoId, juce::sendNotificationSync);
    ASSERT_EQ (Probe::inputs (*main)[0], 1);
    main.reset();

    // The second day, as the window starts it: the remembered device opens after the first show.
    main = std::make_unique<CaptureComponent> (libraryPath());
    show();
    main->afterFirstShow();
    ASSERT_TRUE (testwait::until ([this] { return inputsShown(); }, kDeviceWaitMs))
        << deviceLine() << ", " << inputBox (0).getNumItems() << " items";
    auto* device = Probe::devices (*main).getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (Probe::devices (*main).getCurrentAudioDeviceType(), "JACK");
    EXPECT_TRUE (deviceLine().endsWith ("48 kHz")) << deviceLine();
    EXPECT_FALSE (Probe::header (*main).device.needsAttention());
    EXPECT_TRUE (deviceReady());
    EXPECT_EQ (inputBox (0).getSelectedId(), kInputTwoId);
    EXPECT_EQ (inputBox (0).getText(), "In 2");
    Probe::pages (*main).show (CaptureComponent::capturePage);
    main->repaint();
    keepSnapshot (*main, "second-day-capture");
}

namespace
{
// The JACK server quit and started again, as a user does to change its rate; each row says what
// brings the device back once the server is there again.
class JackComesBack : public SecondDay
{
protected:
    bool deviceRuns()
    {
        auto* device = Probe::devices (*main).getCurrentAudioDevice();
        return device != nullptr && device->isOpen() && device->isPlaying();
    }

    // The server quits; the rule lets the stopped device go, and the window follows.
    void serverGoes()
    {
        // The framework's debug build asserts when the JACK server it used shuts down: the test
        // stops the server on purpose, and the assertion is printed before the device is let go.
        const ExpectedLine shutdownAssertion ("JUCE Assertion failure in juce_linux_JackAudio.cpp");
        jack.stop();
        ASSERT_TRUE (testwait::until ([this] { return Probe::devices (*main).getCurrentAudioDevice() == nullptr; }, kDeviceWaitMs))
            << "the stopped device is still held";
        ASSERT_TRUE (testwait::until ([this] { return inputBox (0).getNumItems() == 1; }, kDeviceWaitMs)) << deviceLine();
        EXPECT_EQ (deviceLine(), "Choose audio device");
        EXPECT_FALSE (deviceReady());
    }

    juce::DialogWindow* setupWindow() { return Probe::setup (*main).findParentComponentOfClass<juce::DialogWindow>(); }

    // The Setup panel's output picker: its third device picker (driver, device, output).
    vesk::ui::DevicePicker& outputPicker()
    {
        std::vector<vesk::ui::DevicePicker*> pickers;
        for (auto* child : Probe::setup (*main).getChildren())
            if (auto* picker = dynamic_cast<vesk::ui::DevicePicker*> (child))
                pickers.push_back (picker);
        EXPECT_EQ (pickers.size(), 3u);
        return *pickers.at (2);
    }
};
}

// The server quits: the cards offer no input and the header asks for a device. It starts again:
// the device opens as remembered, the sweep's outputs too, and place A keeps input 2.
TEST_F (JackComesBack, TheTimerFindsTheServerAgainAndOpensTheDeviceAsRemembered)
{
    show();
    openJack();
    // The sweep plays on outputs 2 and 4.
    Probe::setup (*main).onDeviceChosen ("JACK", "system", "system", { 1, 3 });
    ASSERT_EQ (Probe::settings (*main).getValue (vesk::settings::kAudioOutputs), "1,3");
    ASSERT_TRUE (testwait::until ([this] { return inputsShown(); }, kDeviceWaitMs));
    inputBox (0).setSelectedId (kInputTwoId, juce::sendNotificationSync);

    ASSERT_NO_FATAL_FAILURE (serverGoes());
    main->repaint();
    keepSnapshot (*main, "jack-gone");
    ASSERT_TRUE (jack.start (48000));

    // Nothing tells the app that the server is back: the timer's look finds it.
    ASSERT_TRUE (testwait::until ([this] { return deviceRuns() && inputsShown(); }, kDeviceWaitMs)) << deviceLine();
    EXPECT_TRUE (deviceLine().endsWith ("48 kHz")) << deviceLine();
    EXPECT_EQ (inputBox (0).getSelectedId(), kInputTwoId);
    EXPECT_TRUE (Probe::rule (*main).matches());
    EXPECT_EQ (Probe::rule (*main).activeOutputs(), "1,3");
    main->showDeviceStatus();
    EXPECT_EQ (Probe::setup (*main).shown().chosenOutputs, (std::vector<std::int32_t> { 1, 3 }));
    EXPECT_EQ (Probe::settings (*main).getValue (vesk::settings::kAudioOutputs), "1,3");
    main->repaint();
    keepSnapshot (*main, "jack-back");
}

TEST_F (JackComesBack, PickingTheDeviceInSetupOpensItOnceTheServerIsBack)
{
    show();
    openJack();
    Probe::setup (*main).onUseDevice();
    ASSERT_TRUE (testwait::until ([this] { return inputsShown(); }, kDeviceWaitMs));

    ASSERT_NO_FATAL_FAILURE (serverGoes());
    // Without the timer only the pick can bring the device back.
    main->stopTimer();
    ASSERT_TRUE (jack.start (48000));
    ASSERT_TRUE (testwait::throughQueue());
    ASSERT_FALSE (deviceRuns());

    ASSERT_TRUE (realinput::click (Probe::header (*main).device));
    ASSERT_TRUE (testwait::until ([this] { return setupWindow() != nullptr && setupWindow()->isShowing(); }));
    auto& picker = outputPicker();
    // The pickers show the remembered device while none is open.
    ASSERT_EQ (picker.getText(), "system");
    ASSERT_TRUE (realinput::click (picker));
    ASSERT_TRUE (testwait::until ([&picker] { return picker.popupOpen; }));
    ASSERT_TRUE (realinput::press (*setupWindow(), juce::KeyPress (juce::KeyPress::downKey)));
    ASSERT_TRUE (realinput::press (*setupWindow(), juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (testwait::until ([&picker] { return ! picker.popupOpen; }));
    ASSERT_TRUE (testwait::throughQueue());

    EXPECT_TRUE (deviceRuns());
    EXPECT_TRUE (Probe::rule (*main).matches());
    main->startTimerHz (20);
    EXPECT_TRUE (testwait::until ([this] { return inputsShown(); }, kDeviceWaitMs)) << deviceLine();
    EXPECT_TRUE (deviceLine().endsWith ("48 kHz")) << deviceLine();
    delete setupWindow();
}
