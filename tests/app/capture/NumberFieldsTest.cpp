#include "tests/app/shell/OnJack.h"
#include "tests/support/RealInput.h"
#include "tests/app/mix/MixTakes.h"
#include "tests/app/shell/Snapshot.h"

// The place cards' number fields in a window, typed into key by key as a user types.
namespace
{
// On a device, as a user types: the status line then shows what the fields say, not the missing
// device.
class NumberFields : public OnJack
{
protected:
    void SetUp() override
    {
        OnJack::SetUp();
        if (HasFatalFailure())
            return;
        main->setSize (1280, 800);
        main->addToDesktop (0);
        main->setVisible (true);
        ASSERT_TRUE (testwait::until ([this] { return main->isShowing(); }));
        openJack();
        Probe::setNavFacts (*main, true, false);
        Probe::refreshPlaces (*main);
        Probe::pages (*main).show (CaptureComponent::capturePage);
    }
};
}

TEST_F (NumberFields, EveryFieldReadsAndRefusesTheSameWayAndSaysWhatItKept)
{
    auto& card = Probe::captureTab (*main).cards[0];
    const juce::String longEntry = "1234567890123456789012345";
    const struct
    {
        ValueRow* row;
        juce::String typed;
        double stored; // in the row's unit
        const char* status; // UTF-8; empty: no word about the value
    } cases[] {
        { &card.radiusRow(), "12,5", 13, "" }, // once 125, held to the cone's 141
        { &card.radiusRow(), "1e9", 13, "Radius: \"1e9\" is not a number - it stays 13 mm." },
        { &card.radiusRow(), "500", 141, "Radius: 500 is more than it allows - set to 141 mm." },
        { &card.radiusRow(), "-5", 0, "Radius: -5 is below what it allows - set to 0 mm." },
        { &card.radiusRow(), longEntry, 141, "Radius: 123456789012... is more than it allows - set to 141 mm." },
        { &card.radiusRow(), "abc", 141, "Radius: \"abc\" is not a number - it stays 141 mm." },
        { &card.radiusRow(), "30.5 mm", 31, "" },
        { &card.radiusRow(), "+20", 20, "" },
        { &card.radiusRow(), "2 5", 20, "Radius: \"2 5\" is not a number - it stays 20 mm." },
        { &card.distanceRow(), "-1000", 0, "Distance: -1000 is below what it allows - set to 0 mm." },
        { &card.distanceRow(), "1e3", 0, "Distance: \"1e3\" is not a number - it stays 0 mm." },
        { &card.distanceRow(), "999", 300, "Distance: 999 is more than it allows - set to 300 mm." },
        { &card.angleRow(), "99", 60, "Angle: 99 is more than it allows - set to 60 \xc2\xb0." },
    };
    for (const auto& c : cases)
    {
        main->setCaptureStatus ({}, false);
        auto& editor = c.row->editor;
        ASSERT_TRUE (realinput::clickToType (editor));
        ASSERT_TRUE (realinput::press (*main, juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0)));
        ASSERT_TRUE (realinput::type (*main, c.typed, juce::KeyPress::returnKey));
        EXPECT_EQ (editor.getText(), juce::String (c.stored, 0)) << c.typed;
        EXPECT_EQ (Probe::status (*main), juce::String::fromUTF8 (c.status)) << c.typed;
        if (c.typed == longEntry)
            keepSnapshot (*main, "number-fields-long-entry");
        if (c.typed == "-5")
            keepSnapshot (*main, "number-fields-below");
    }
    EXPECT_EQ (Probe::places (*main)[0].radiusMm, 20);
}

TEST_F (NumberFields, TheMixFadersGainBoxSaysWhatItDidInTheMixStatus)
{
    const auto made = mixtakes::addTake (*main, { mixtakes::irAt (100, 1.0f), mixtakes::irAt (120, 0.5f) });
    Probe::pages (*main).show (CaptureComponent::mixPage);
    mixtakes::open (*main, made.take);
    auto& page = Probe::reviewTab (*main);
    ASSERT_EQ (page.strips.size(), 2u);
    auto& gain = page.strips[0]->gain;
    juce::Label* box = nullptr;
    for (auto* child : gain.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            box = label;
    ASSERT_NE (box, nullptr);

    const struct
    {
        const char* typed;
        double db;
        const char* status; // empty: no word about the value
    } cases[] {
        { "-3,5", -3.5, "" },
        { "abc", -3.5, "Gain: \"abc\" is not a number - it stays -3.5 dB." },
        { "99", 6.0, "Gain: 99 is more than it allows - set to 6.0 dB." },
        { "-1000", -24.0, "Gain: -1000 is below what it allows - set to -24.0 dB." },
        { "1e3", -24.0, "Gain: \"1e3\" is not a number - it stays -24.0 dB." },
        { "+2.25 dB", 2.3, "" },
    };
    for (const auto& c : cases)
    {
        page.hintLabel.setText ({}, juce::dontSendNotification);
        ASSERT_TRUE (realinput::clickToType (*box));
        auto* editor = box->getCurrentTextEditor();
        ASSERT_NE (editor, nullptr) << "a click opens the gain box for typing";
        ASSERT_TRUE (editor->hasKeyboardFocus (false));
        ASSERT_TRUE (realinput::press (*main, juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0)));
        ASSERT_TRUE (realinput::type (*main, c.typed, juce::KeyPress::returnKey));
        EXPECT_NEAR (gain.getValue(), c.db, 1e-9) << c.typed;
        EXPECT_EQ (page.hintLabel.getText(), c.status) << c.typed;
        if (juce::String (c.typed) == "99")
            keepSnapshot (*main, "mix-gain-box-above");
    }
}

TEST_F (NumberFields, TheScanFieldsSayWhatTheyKeptWhenLeft)
{
    Probe::setRadiusScan (*main, true);
    auto& row = Probe::captureTab (*main).scanRows[0];
    ASSERT_TRUE (testwait::until ([&row] { return row.scanSwitch.isShowing(); }));
    ASSERT_TRUE (realinput::click (row.scanSwitch));
    ASSERT_TRUE (testwait::until ([this] { return Probe::places (*main)[0].scan.on; }));
    ASSERT_TRUE (testwait::until ([&row] { return row.stepEditor.isShowing(); }));

    const struct
    {
        juce::TextEditor* field;
        const char* typed;
        const char* status;
    } cases[] {
        { &row.stepEditor, "100", "Scan step: 100 is more than it allows - set to 50 mm." },
        { &row.stepEditor, "0,5", "Scan step: 0,5 is below what it allows - set to 1 mm." },
        { &row.stepEditor, "abc", "Scan step: \"abc\" is not a number - it stays 1 mm." },
        { &row.stepEditor, "5 mm", "" },
        { &row.endEditor, "-5", "Scan end: -5 is below what it allows - set to 0 mm." },
        { &row.endEditor, "999", "Scan end: 999 is more than it allows - set to 141 mm." },
        { &row.endEditor, "1e2", "Scan end: \"1e2\" is not a number - it stays 141 mm." },
    };
    for (const auto& c : cases)
    {
        main->setCaptureStatus ({}, false);
        ASSERT_TRUE (realinput::clickToType (*c.field));
        ASSERT_TRUE (realinput::press (*main, juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0)));
        // Tab leaves the field, as a click elsewhere does.
        ASSERT_TRUE (realinput::type (*main, c.typed, juce::KeyPress::tabKey));
        ASSERT_TRUE (testwait::until ([&c] { return ! c.field->hasKeyboardFocus (false); })) << c.typed;
        EXPECT_EQ (Probe::status (*main), c.status) << c.typed;
    }
    EXPECT_EQ (Probe::places (*main)[0].scan.stepMm, 5);
    keepSnapshot (*main, "number-fields-scan-end");
}

namespace
{
juce::DialogWindow* channelEditor()
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* window = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            if (window->getName().startsWith ("Edit channel"))
                return window;
    return nullptr;
}

template <typename T>
std::vector<T*> childrenOf (juce::Component& parent)
{
    std::vector<T*> found;
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<T*> (child))
            found.push_back (typed);
    return found;
}
}

// A save the library refuses reads as the failure it is, whatever the fields set on the way; the
// note of a field held to its end follows the failure, and after a save that went in it stands alone.
TEST_F (NumberFields, TheChannelEditorSaysItsFailureFirstAndItsNotesAfter)
{
    const auto made = mixtakes::addTake (*main, { mixtakes::irAt (100, 1.0f) });
    Probe::pages (*main).show (CaptureComponent::mixPage);
    mixtakes::open (*main, made.take);
    auto& page = Probe::reviewTab (*main);
    ASSERT_EQ (page.strips.size(), 1u);

    // Types into the editor's radius field and clicks Save, as a user does.
    const auto edit = [this, &page] (const juce::String& typed)
    {
        ASSERT_TRUE (realinput::click (page.strips[0]->edit));
        ASSERT_TRUE (testwait::until ([] { return channelEditor() != nullptr && channelEditor()->isShowing(); }));
        auto* window = channelEditor();
        auto* panel = window->getContentComponent();
        const auto editors = childrenOf<juce::TextEditor> (*panel);
        ASSERT_EQ (editors.size(), 3u);
        ASSERT_TRUE (realinput::clickToType (*editors[0]));
        ASSERT_TRUE (realinput::press (*window, juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0)));
        ASSERT_TRUE (realinput::type (*window, typed));
        keepSnapshot (*window, "channel-editor-typed");
        const auto buttons = childrenOf<juce::TextButton> (*panel);
        ASSERT_FALSE (buttons.empty());
        ASSERT_EQ (buttons[0]->getButtonText(), "Save");
        ASSERT_TRUE (realinput::click (*buttons[0]));
        ASSERT_TRUE (testwait::until ([] { return channelEditor() == nullptr; }));
    };

    // The library refuses every change of a channel for now.
    Probe::library (*main).db.exec ("CREATE TEMP TRIGGER held BEFORE UPDATE ON main.take_channel "
                                    "BEGIN SELECT RAISE (ABORT, 'take_channel: held for the test'); END");
    edit ("20000");
    const auto said = page.hintLabel.getText();
    EXPECT_TRUE (said.startsWith ("The channel was not changed: ")) << said;
    EXPECT_TRUE (said.endsWith (" 20000 is more than it allows - set to 10000.")) << said;
    EXPECT_DOUBLE_EQ (*Probe::channels (*main).at (0).placement.radiusMm, 30.0) << "nothing was saved";
    keepSnapshot (*main, "channel-editor-failure");

    Probe::library (*main).db.exec ("DROP TRIGGER temp.held");
    edit ("20000");
    EXPECT_TRUE (page.hintLabel.getText().endsWith ("20000 is more than it allows - set to 10000.")) << page.hintLabel.getText();
    EXPECT_FALSE (page.hintLabel.getText().contains ("not changed")) << page.hintLabel.getText();
    EXPECT_DOUBLE_EQ (*Probe::channels (*main).at (0).placement.radiusMm, 10000.0);
}
