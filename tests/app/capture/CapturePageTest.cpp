#include "tests/app/shell/MainFixture.h"

#include "app/widgets/CaptureUi.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Writes the component as a PNG into HALCYRA_SNAPSHOT_DIR when that is set, for looking at it.
void keepSnapshot (juce::Component& component, const char* name)
{
    const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    ASSERT_FALSE (image.isNull());
    if (const char* folder = std::getenv ("HALCYRA_SNAPSHOT_DIR"))
    {
        const auto file = juce::File (folder).getChildFile (name);
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}

bool inside (const juce::Component& child, const juce::Component& parent)
{
    return parent.getLocalBounds().contains (child.getBounds());
}
}

TEST_F (MainComponent, TheCapturePageLaysOutAtTheFullAndTheSmallestWindowSize)
{
    auto& tab = CaptureComponentProbe::captureTab (*main);
    ASSERT_EQ (CaptureComponentProbe::pages (*main).shownIndex(), CaptureComponent::capturePage);
    EXPECT_EQ (tab.ready.labels, (std::array<std::string, 4> { "Device (Setup)", "Rig described", "Mics configured", "Levels set" }));

    for (const auto& [w, h, name] : { std::tuple { 1280, 880, "capture-1280x880.png" }, std::tuple { 1040, 760, "capture-1040x760.png" } })
    {
        main->setSize (w, h);
        EXPECT_EQ (tab.getWidth(), w);
        for (auto* child : std::initializer_list<juce::Component*> { &tab.picture, &tab.cardList, &tab.ready, &tab.status, &tab.noiseButton,
                                                                     &tab.sweepLength, &tab.captureButton, &tab.prevNext })
            EXPECT_TRUE (inside (*child, tab)) << w << ": " << child->getBounds().toString();
        EXPECT_LE (tab.ready.getRight(), tab.status.getX());
        EXPECT_LE (tab.sweepLength.getRight(), tab.captureButton.getX());
        EXPECT_LE (tab.picture.getRight(), tab.cardList.getX());

        // The first grille place is on: its card shows, its switch does not; the others are offered.
        EXPECT_TRUE (tab.cards[0].isVisible());
        EXPECT_FALSE (tab.toolbar.switches[0].isVisible());
        EXPECT_TRUE (tab.toolbar.switches[1].isVisible());
        EXPECT_FALSE (tab.toolbar.switches[5].isEnabled()) << "the rear needs an open back";
        EXPECT_TRUE (tab.toolbar.isVisible());
        EXPECT_GT (tab.toolbar.getWidth(), 0);
        EXPECT_FALSE (tab.captureButton.isEnabled());
        keepSnapshot (*main, name);
    }

    // No device has inputs here: that leads the status line, in amber.
    EXPECT_EQ (tab.status.getText(), "No audio input: choose a device in Setup (the gear).");
    EXPECT_EQ (tab.status.findColour (juce::Label::textColourId), captureui::kAmber);
    EXPECT_EQ (tab.ready.ok, (std::array<bool, 4> { false, false, false, false }));
}

TEST_F (MainComponent, SwitchingAPlaceOnShowsItsCardAndAskForItsModel)
{
    auto& tab = CaptureComponentProbe::captureTab (*main);
    tab.toolbar.switches[4].triggerClick();
    ASSERT_TRUE (testwait::until ([&tab] { return tab.cards[4].isVisible(); }));
    EXPECT_FALSE (tab.toolbar.switches[4].isVisible());
    EXPECT_TRUE (tab.cards[0].closeButton.isVisible()) << "two places on: each may go";
    EXPECT_EQ (tab.cards[4].title.getText(), juce::String (juce::CharPointer_UTF8 ("E \xc2\xb7 Room")));
    EXPECT_FALSE (tab.cards[4].radiusRow().isVisible());

    tab.cards[4].closeButton.triggerClick();
    ASSERT_TRUE (testwait::until ([&tab] { return ! tab.cards[4].isVisible(); }));
    EXPECT_FALSE (tab.cards[0].closeButton.isVisible()) << "the only place on cannot be switched off";
}

TEST_F (MainComponent, AFailedTakeLoadSaysSoAndLeavesTheViewEmpty)
{
    auto& tab = CaptureComponentProbe::captureTab (*main);
    vesk::library::Take missing;
    missing.id = { 987654 };
    missing.number = 1;
    missing.source = "capture";
    CaptureComponentProbe::takes (*main) = { missing };

    main->loadTake (0);
    const auto sentence = "The take could not be opened: " + vesk::library::failureReason (vesk::library::FailureKind::gone) + ".";
    // The page keeps the sentence without the amber mark; with no audio input here, the line
    // says that first.
    EXPECT_EQ (CaptureComponentProbe::status (*main), sentence);
    EXPECT_FALSE (CaptureComponentProbe::warning (*main));
    EXPECT_EQ (tab.status.getText(), "No audio input: choose a device in Setup (the gear).");
    EXPECT_TRUE (CaptureComponentProbe::channelNames (*main).empty());
    EXPECT_TRUE (CaptureComponentProbe::reviewTab (*main).strips.empty());

    // On the Mix page the status label shows it. Inside nested batches both failures wait for the
    // outermost end, then show as two lines.
    CaptureComponentProbe::setNavFacts (*main, true, true);
    CaptureComponentProbe::takes (*main) = { missing };
    CaptureComponentProbe::pages (*main).show (CaptureComponent::mixPage);
    auto& mixStatus = CaptureComponentProbe::reviewTab (*main).hintLabel;
    main->loadTake (0);
    EXPECT_EQ (mixStatus.getText(), sentence);

    mixStatus.setText ({}, juce::dontSendNotification);
    {
        CaptureComponent::FailureBatch outer (*main);
        main->loadTake (0);
        {
            CaptureComponent::FailureBatch inner (*main);
            main->loadTake (0);
        }
        EXPECT_TRUE (mixStatus.getText().isEmpty()) << "the inner end shows nothing";
    }
    EXPECT_EQ (mixStatus.getText(), sentence + "\n" + sentence);
}

TEST_F (MainComponent, ThePageStepsFollowTheRigAndTheTakes)
{
    auto& tab = CaptureComponentProbe::captureTab (*main);
    CaptureComponentProbe::setNavFacts (*main, true, false);
    EXPECT_NEAR (tab.prevNext.next.getAlpha(), 0.45f, 0.01f);
    EXPECT_EQ (tab.prevNext.next.getTooltip(), "Capture a take first");
    EXPECT_TRUE (tab.ready.ok[1]) << "Rig described";

    CaptureComponentProbe::setNavFacts (*main, true, true);
    EXPECT_NEAR (tab.prevNext.next.getAlpha(), 1.0f, 0.01f);
    EXPECT_TRUE (tab.prevNext.next.getTooltip().isEmpty());
    tab.prevNext.next.triggerClick();
    ASSERT_TRUE (testwait::until ([this] { return CaptureComponentProbe::pages (*main).shownIndex() == CaptureComponent::mixPage; }));
    EXPECT_FALSE (tab.toolbar.isVisible()) << "the switches show only with the Capture page";
}
