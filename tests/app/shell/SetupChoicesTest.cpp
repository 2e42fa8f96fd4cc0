/*
 * Drives the main component through its probe and checks that a choice in the Setup panel reaches
 * the page controls, the stored settings and, for audio, the device rule. The switch tests flip a
 * toggle with a synchronous notification, so its effects can be read in the very next statement.
 * The OnJack test calls openJack first and then works with the device that is actually running.
 */
#include "tests/app/shell/OnJack.h"


#include "model/Settings.h"

#include <gtest/gtest.h>

using Probe = CaptureComponentProbe;

namespace
{
// Clicks a Setup panel switch as the user does.
void flip (juce::ToggleButton& toggle, bool on)
{
    toggle.setToggleState (on, juce::sendNotificationSync);
}

// Compares the two buttons before answering for both, so a caller also learns when just one of
// them was switched.
bool irButtonsShown (CaptureComponent& main)
{
    auto& mix = Probe::reviewTab (main);
    EXPECT_EQ (mix.addIrsButton.isVisible(), mix.newIrMixButton.isVisible());
    return mix.addIrsButton.isVisible();
}

bool packRowShown (CaptureComponent& main)
{
    auto& page = Probe::exportTab (main);
    // Index 2 is the pack row; its button and its label have to show and hide together.
    EXPECT_EQ (page.kindButtons[2].isVisible(), page.kindLabels[2].isVisible());
    return page.kindButtons[2].isVisible();
}
}

TEST_F (MainComponent, TheSwitchesShowTheirControlsAtOnceAndTheNextStartKeepsThem)
{
    auto& setup = Probe::setup (*main);
    auto& page = Probe::exportTab (*main);
    EXPECT_FALSE (irButtonsShown (*main));
    EXPECT_FALSE (packRowShown (*main));

    page.setSize (1280, 800);
    // Taken while the pack row is hidden, as the baseline for the checks below. Showing the row
    // must push the status line down by 36 + 6 = 42 pixels, and hiding it must bring the line back
    // to exactly this place.
    const int statusTopWithoutPacks = page.status.getY();
    flip (setup.packsToggle(), true);
    EXPECT_TRUE (packRowShown (*main));
    EXPECT_EQ (page.status.getY(), statusTopWithoutPacks + 36 + 6) << "the pack row takes its room only while shown";
    flip (setup.packsToggle(), false);
    EXPECT_FALSE (packRowShown (*main));
    EXPECT_EQ (page.status.getY(), statusTopWithoutPacks);

    flip (setup.irImportToggle(), true);
    EXPECT_TRUE (irButtonsShown (*main));
    flip (setup.irImportToggle(), false);
    EXPECT_FALSE (irButtonsShown (*main));
    // Left on, so that the restart below has a stored "on" to bring back; the radius scan is never
    // touched and serves as the switch that must stay off.
    flip (setup.irImportToggle(), true);

    // Opening a pack switches pack making on from outside the panel, which then shows it ticked.
    Probe::setPacksEnabled (*main, true);
    EXPECT_TRUE (setup.packsToggle().getToggleState());
    EXPECT_TRUE (packRowShown (*main));

    auto& settings = Probe::settings (*main);
    EXPECT_TRUE (settings.getBoolValue (vesk::settings::kIrImport));
    EXPECT_TRUE (settings.getBoolValue (vesk::settings::kPacks));
    EXPECT_FALSE (settings.getBoolValue (vesk::settings::kRadiusScan));

    // The old component goes first. Assigning the new one straight over it would construct the
    // second on the same library path while the first was still alive.
    main.reset();
    main = std::make_unique<CaptureComponent> (libraryPath());
    EXPECT_TRUE (irButtonsShown (*main));
    EXPECT_TRUE (packRowShown (*main));
    EXPECT_TRUE (Probe::setup (*main).irImportToggle().getToggleState());
    EXPECT_TRUE (Probe::setup (*main).packsToggle().getToggleState());
    EXPECT_FALSE (Probe::setup (*main).radiusScanToggle().getToggleState());
}

TEST_F (MainComponent, SwitchingTheRadiusScanBringsBackCaptureAndItsRows)
{
    auto& tab = Probe::captureTab (*main);
    for (bool on : { true, false })
    {
        // The captured state is put back in every round, because switching in either direction has
        // to clear it; without this the second round would find nothing left to clear.
        Probe::markCaptured (*main);
        main->setCaptureStatus ("Take 1 saved to Session", false);
        ASSERT_EQ (tab.captureButton.getButtonText(), "Capture again");

        flip (Probe::setup (*main).radiusScanToggle(), on);
        EXPECT_FALSE (Probe::capturedMark (*main));
        EXPECT_EQ (Probe::status (*main), "");
        EXPECT_EQ (tab.captureButton.getButtonText(), "Capture") << "radius scan " << on;
        EXPECT_EQ (tab.scanRows[0].scanSwitch.isVisible(), on);
        EXPECT_EQ (Probe::settings (*main).getBoolValue (vesk::settings::kRadiusScan), on);
    }
}

TEST_F (MainComponent, AStatusGoesToTheStatusLineOfThePageInView)
{
    struct Case
    {
        int page;
        std::function<juce::String()> shown;
    };
    const Case cases[] = {
        { CaptureComponent::sessionPage, [this] { return Probe::sessionStatus (*main).getText(); } },
        { CaptureComponent::capturePage, [this] { return Probe::status (*main); } },
        { CaptureComponent::mixPage, [this] { return Probe::reviewTab (*main).hintLabel.getText(); } },
        { CaptureComponent::exportPage, [this] { return Probe::exportTab (*main).status.getText(); } },
    };
    // Lines written for earlier pages are not cleared between rounds. Each text carries its own
    // page number, so an older line still differs from the one being looked for.
    for (const auto& c : cases)
    {
        Probe::pages (*main).show (c.page);
        const auto text = "status on page " + juce::String (c.page);
        Probe::showStatus (*main, text);
        EXPECT_EQ (c.shown(), text);
        for (const auto& other : cases)
        {
            if (other.page != c.page)
            {
                EXPECT_NE (other.shown(), text) << "page " << other.page << " kept its own line";
            }
        }
    }
}

TEST_F (OnJack, APanelChoiceOfATypeAloneStoresItsDefaultDevicesAndAskAgainForgetsARefusal)
{
    openJack();
    auto& setup = Probe::setup (*main);
    auto& settings = Probe::settings (*main);
    auto& rule = Probe::rule (*main);

    // Empty names make this a choice of the type alone. The stored names must then be those the
    // device manager really opened, and the output indices { 0, 1 } are stored as the text "0,1".
    setup.onDeviceChosen ("JACK", "", "", { 0, 1 });
    const auto setupNow = Probe::devices (*main).getAudioDeviceSetup();
    EXPECT_EQ (settings.getValue (vesk::settings::kAudioType), "JACK");
    EXPECT_FALSE (settings.getValue (vesk::settings::kAudioOutput).isEmpty());
    EXPECT_EQ (settings.getValue (vesk::settings::kAudioOutput), setupNow.outputDeviceName);
    EXPECT_EQ (settings.getValue (vesk::settings::kAudioInput), setupNow.inputDeviceName);
    EXPECT_EQ (settings.getValue (vesk::settings::kAudioOutputs), "0,1");

    // A refusal noted earlier is forgotten and the device is asked again; it runs at its own
    // highest rate, which is noted as accepted.
    rule.message = "Device is busy";
    rule.noteRate (rule.current(), 96000.0, true, false);
    setup.onAskAgain();
    const auto* note = rule.findNote (rule.current());
    ASSERT_NE (note, nullptr);
    EXPECT_FALSE (note->refused);
    EXPECT_TRUE (note->accepted);
    // The note has to hold the rate the device runs at, not the 96 kHz written into it above; the
    // status line below gives that rate as 48 kHz.
    EXPECT_EQ (note->rate, Probe::devices (*main).getCurrentAudioDevice()->getCurrentSampleRate());
    EXPECT_TRUE (rule.message.empty());
    EXPECT_EQ (setup.shown().status, "This device offers no 96 kHz: the app gets the audio at 48 kHz.");
}
