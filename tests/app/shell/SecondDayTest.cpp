#include "tests/app/shell/OnJack.h"
#include "tests/app/shell/Snapshot.h"

#include "model/Settings.h"

// The device and its inputs across a restart and a change of the device, on a private JACK
// server: the cards, the header's device line and the readiness follow the device the timer sees.
namespace
{
constexpr int kDeviceWaitMs = 10000;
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

TEST_F (SecondDay, TheCardsFollowTheDeviceGoingAndComingBack)
{
    show();
    openJack();
    Probe::setup (*main).onUseDevice();
    ASSERT_TRUE (testwait::until ([this] { return inputsShown(); }, kDeviceWaitMs));
    inputBox (0).setSelectedId (kInputTwoId, juce::sendNotificationSync);

    // The device goes: the cards offer no input, the header asks for a device.
    auto& devices = Probe::devices (*main);
    devices.closeAudioDevice();
    ASSERT_TRUE (testwait::until ([this] { return inputBox (0).getNumItems() == 1; }, kDeviceWaitMs)) << inputBox (0).getNumItems();
    EXPECT_EQ (deviceLine(), "Choose audio device");
    EXPECT_FALSE (deviceReady());

    // It comes back: the inputs are listed again and place A keeps input 2.
    devices.restartLastAudioDevice();
    ASSERT_TRUE (testwait::until ([this] { return inputsShown(); }, kDeviceWaitMs)) << deviceLine();
    EXPECT_EQ (inputBox (0).getSelectedId(), kInputTwoId);
    EXPECT_TRUE (deviceLine().endsWith ("48 kHz")) << deviceLine();
}
