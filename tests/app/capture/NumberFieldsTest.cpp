#include "tests/app/shell/OnJack.h"
#include "tests/support/RealInput.h"
#include "tests/app/mix/MixTakes.h"
#include "tests/app/shell/Snapshot.h"
#include "tests/support/XHand.h"

#include "persist/ScanQueries.h"

#include <sqlite3.h>

#include <vector>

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

TEST_F (NumberFields, ThePlaceRowsTakePlainNumbersBoundedAndShowTheStoredValueForAnythingElse)
{
    auto& card = Probe::captureTab (*main).cards[0];
    const juce::String longEntry = "1234567890123456789012345";
    const auto notTaken = [] (const char* field, const char* typed, const char* value)
    {
        return juce::String (field) + ": \"" + typed + "\" is not taken - it holds " + value + ".";
    };
    const struct
    {
        ValueRow* row;
        juce::String typed;
        double stored; // in the row's unit, as the row shows it
        juce::String status; // empty: no word about the value
    } cases[] {
        { &card.radiusRow(), "20", 20, "" },
        { &card.radiusRow(), "150", 141, "Radius: 150 is more than it allows - set to 141 mm." }, // a 12 in speaker
        { &card.radiusRow(), "20", 20, "" },
        { &card.radiusRow(), "-5", 20, notTaken ("Radius", "-5", "20 mm") },
        { &card.radiusRow(), "12,5", 20, notTaken ("Radius", "12,5", "20 mm") },
        { &card.radiusRow(), "0000000000005", 20, notTaken ("Radius", "0000000000005", "20 mm") }, // 13 digits
        { &card.radiusRow(), "000000000005", 5, "" }, // 12 digits
        { &card.radiusRow(), "123456789012", 141, "Radius: 123456789012 is more than it allows - set to 141 mm." },
        { &card.radiusRow(), longEntry, 141, notTaken ("Radius", "123456789012...", "141 mm") },
        { &card.radiusRow(), "+20", 141, notTaken ("Radius", "+20", "141 mm") },
        { &card.radiusRow(), "30.5 mm", 141, notTaken ("Radius", "30.5 mm", "141 mm") },
        { &card.radiusRow(), "1e9", 141, notTaken ("Radius", "1e9", "141 mm") },
        { &card.radiusRow(), " 30.5 ", 31, "" },
        { &card.distanceRow(), "999", 300, "Distance: 999 is more than it allows - set to 300 mm." },
        { &card.distanceRow(), "-1000", 300, notTaken ("Distance", "-1000", "300 mm") },
        { &card.distanceRow(), "1e3", 300, notTaken ("Distance", "1e3", "300 mm") },
        { &card.angleRow(), "99", 60, juce::String::fromUTF8 ("Angle: 99 is more than it allows - set to 60 \xc2\xb0.") },
        { &card.angleRow(), "22.5", 23, "" },
    };
    for (const auto& c : cases)
    {
        main->setCaptureStatus ({}, false);
        auto& editor = c.row->editor;
        ASSERT_TRUE (realinput::clickToType (editor));
        ASSERT_TRUE (realinput::press (*main, juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0)));
        ASSERT_TRUE (realinput::type (*main, c.typed, juce::KeyPress::returnKey));
        EXPECT_EQ (editor.getText(), juce::String (c.stored, 0)) << c.typed;
        EXPECT_EQ (Probe::status (*main), c.status) << c.typed;
        if (c.typed == longEntry)
            keepSnapshot (*main, "number-fields-long-entry");
        if (c.typed == "-5")
            keepSnapshot (*main, "number-fields-below");
    }
    EXPECT_EQ (Probe::places (*main)[0].radiusMm, 31);
    EXPECT_EQ (Probe::places (*main)[0].distanceMm, 300);
    EXPECT_EQ (Probe::places (*main)[0].aimDeg, 23);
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

// Each keystroke that leaves a number the scan takes stores it at once (and the library row with
// it); anything else changes nothing, and leaving the field shows what the scan holds.
TEST_F (NumberFields, TheScanFieldsStoreEveryKeystrokeTheyTakeAndShowWhatIsStoredWhenLeft)
{
    Probe::setRadiusScan (*main, true);
    auto& row = Probe::captureTab (*main).scanRows[0];
    ASSERT_TRUE (testwait::until ([&row] { return row.scanSwitch.isShowing(); }));
    ASSERT_TRUE (realinput::click (row.scanSwitch));
    ASSERT_TRUE (testwait::until ([this] { return Probe::places (*main)[0].scan.on; }));
    ASSERT_TRUE (testwait::until ([&row] { return row.stepEditor.isShowing(); }));
    ASSERT_TRUE (Probe::currentSession (*main).has_value());

    // What the place and its library row hold: the step, or the end (-1 for none).
    const auto held = [this] (bool step)
    {
        const auto& scan = Probe::places (*main)[0].scan;
        return step ? scan.stepMm : scan.endMm;
    };
    const auto stored = [this] (bool step)
    {
        auto& library = Probe::library (*main);
        const auto session = Probe::currentSession (*main)->id;
        auto read = library.guard ("read", [&] { return vesk::library::readScans (library, session); });
        if (! read.ok() || read.value().size() != 1)
            return -100.0;
        const auto& scan = read.value().front();
        return step ? scan.stepMm : scan.endMm.value_or (-1);
    };
    const auto notTaken = [] (const char* field, const char* typed, const char* value)
    {
        return juce::String (field) + ": \"" + typed + "\" is not taken - it holds " + value + ".";
    };
    const struct
    {
        bool step; // the step field, else the end field
        const char* typed; // empty: the field emptied
        std::vector<double> afterEachKey;
        const char* shown; // when left
        juce::String status;
    } cases[] {
        { true, "10", { 1, 10 }, "10", "" }, // saved twice
        { true, "100", { 1, 10, 10 }, "10", notTaken ("Scan step", "100", "10 mm") },
        { true, "0.5", { 10, 10, 10 }, "10", notTaken ("Scan step", "0.5", "10 mm") },
        { true, "51", { 5, 5 }, "5", notTaken ("Scan step", "51", "5 mm") },
        { true, "2.345", { 2, 2, 2.3, 2.34, 2.35 }, "2.35", "" },
        { true, "abc", { 2.35, 2.35, 2.35 }, "2.35", notTaken ("Scan step", "abc", "2.35 mm") },
        { false, "300", { 3, 30, 141 }, "141", "Scan end: 300 is more than it allows - set to 141 mm." }, // a 12 in speaker
        { false, "80", { 8, 80 }, "80", "" },
        { false, "-5", { 80, 80 }, "80", notTaken ("Scan end", "-5", "80 mm") },
        { false, "1e2", { 1, 1, 1 }, "1", notTaken ("Scan end", "1e2", "1 mm") },
        { false, "", { -1 }, "", "" },
    };
    for (const auto& c : cases)
    {
        main->setCaptureStatus ({}, false);
        auto& field = c.step ? row.stepEditor : row.endEditor;
        ASSERT_TRUE (realinput::clickToType (field));
        ASSERT_TRUE (realinput::press (*main, juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0)));
        const juce::String typed (c.typed);
        std::vector<double> heldAfter, storedAfter;
        if (typed.isEmpty())
        {
            ASSERT_TRUE (realinput::press (*main, juce::KeyPress (juce::KeyPress::backspaceKey)));
            heldAfter.push_back (held (c.step));
            storedAfter.push_back (stored (c.step));
        }
        for (const auto key : typed)
        {
            ASSERT_TRUE (realinput::type (*main, juce::String::charToString (key)));
            heldAfter.push_back (held (c.step));
            storedAfter.push_back (stored (c.step));
        }
        EXPECT_EQ (heldAfter, c.afterEachKey) << c.typed;
        EXPECT_EQ (storedAfter, c.afterEachKey) << c.typed;
        // Tab leaves the field, as a click elsewhere does.
        ASSERT_TRUE (realinput::press (*main, juce::KeyPress (juce::KeyPress::tabKey)));
        ASSERT_FALSE (field.hasKeyboardFocus (false)) << c.typed;
        EXPECT_EQ (field.getText(), c.shown) << c.typed;
        EXPECT_EQ (Probe::status (*main), c.status) << c.typed;
    }
    keepSnapshot (*main, "number-fields-scan-end");
}

namespace
{
struct Typist
{
    xhand::Hand hand;
    int holds = 0;
};

// Called by the library while it saves a scan: holds the window until the hand has made its keys.
void holdUntilTyped (sqlite3_context* context, int, sqlite3_value**)
{
    auto* typist = static_cast<Typist*> (sqlite3_user_data (context));
    typist->hand.settle();
    ++typist->holds;
    sqlite3_result_null (context);
}
}

// Keys come from the display server as a person types them, 20 ms apart: every key that leaves a
// step the scan takes reaches the library in order, also when the window is busy as they come and
// reads them all at once. The comma ends what the step takes: "12,5" keeps 12.
TEST_F (NumberFields, EveryKeyThatLeavesAStepReachesTheLibraryHoweverFastItComes)
{
    Probe::setRadiusScan (*main, true);
    auto& row = Probe::captureTab (*main).scanRows[0];
    ASSERT_TRUE (testwait::until ([&row] { return row.scanSwitch.isShowing(); }));
    ASSERT_TRUE (realinput::click (row.scanSwitch));
    ASSERT_TRUE (testwait::until ([&row] { return row.stepEditor.isShowing(); }));
    ASSERT_TRUE (Probe::currentSession (*main).has_value());
    Typist typist;
    ASSERT_TRUE (typist.hand.ready());
    auto& library = Probe::library (*main);
    ASSERT_EQ (sqlite3_create_function (library.db.handle(), "hold_until_typed", 0, SQLITE_UTF8, &typist, holdUntilTyped, nullptr, nullptr),
               SQLITE_OK);
    const auto storedStep = [this, &library]
    {
        const auto session = Probe::currentSession (*main)->id;
        auto read = library.guard ("read", [&] { return vesk::library::readScans (library, session); });
        return read.ok() && read.value().size() == 1 ? read.value().front().stepMm : -100.0;
    };

    const struct
    {
        const char* typed;
        bool busy; // the save of the first key holds the window until the last key is made
        double stored;
    } cases[] {
        { "12,5", false, 12 },
        { "12,5", true, 12 },
        { "25", true, 25 }, // the last key wins
    };
    for (const auto& c : cases)
    {
        const juce::String typed (c.typed);
        SCOPED_TRACE (typed + (c.busy ? " while the window is busy" : ""));
        ASSERT_TRUE (realinput::clickToType (row.stepEditor));
        ASSERT_TRUE (realinput::press (*main, juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0)));
        const juce::String first = typed.substring (0, 1);
        if (c.busy)
            library.db.exec ("CREATE TEMP TRIGGER hold AFTER UPDATE OF step_mm ON main.session_scan WHEN NEW.step_mm = " + first.toStdString()
                             + " BEGIN SELECT hold_until_typed(); END");
        typist.holds = 0;
        ASSERT_TRUE (typist.hand.type (typed, 20));
        ASSERT_TRUE (testwait::until ([&row, &typed] { return row.stepEditor.getText() == typed; })) << row.stepEditor.getText();
        ASSERT_TRUE (testwait::throughQueue());
        if (c.busy)
        {
            library.db.exec ("DROP TRIGGER temp.hold");
            EXPECT_EQ (typist.holds, 1) << "the first key's save held the window";
        }
        EXPECT_EQ (storedStep(), c.stored);
        EXPECT_EQ (Probe::places (*main)[0].scan.stepMm, c.stored);
        // Leaving the field shows the step the library holds.
        ASSERT_TRUE (realinput::press (*main, juce::KeyPress (juce::KeyPress::tabKey)));
        EXPECT_EQ (row.stepEditor.getText(), juce::String (c.stored));
    }
}

// A step the scan does not take stays out of it, also when the click on the switch is what takes
// the focus from the field: switching off and on again keeps the step the scan held.
TEST_F (NumberFields, SwitchingTheScanOnKeepsTheStepItHeldForAStepItDoesNotTake)
{
    Probe::setRadiusScan (*main, true);
    auto& row = Probe::captureTab (*main).scanRows[0];
    ASSERT_TRUE (testwait::until ([&row] { return row.scanSwitch.isShowing(); }));
    const auto switchOnce = [this, &row]
    {
        const bool was = Probe::places (*main)[0].scan.on;
        ASSERT_TRUE (realinput::click (row.scanSwitch));
        ASSERT_TRUE (testwait::until ([this, was] { return Probe::places (*main)[0].scan.on != was; }));
    };
    switchOnce();
    ASSERT_TRUE (testwait::until ([&row] { return row.stepEditor.isShowing(); }));
    ASSERT_TRUE (realinput::clickToType (row.stepEditor));
    ASSERT_TRUE (realinput::press (*main, juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0)));
    ASSERT_TRUE (realinput::type (*main, "10"));

    const struct
    {
        const char* typed;
        double step; // once switched off and on again
    } cases[] {
        { "0.5", 10 },
        { "51", 5 }, // its 5 was a step the scan takes
        { "60", 6 },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (realinput::clickToType (row.stepEditor));
        ASSERT_TRUE (realinput::press (*main, juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0)));
        ASSERT_TRUE (realinput::type (*main, c.typed));
        switchOnce();
        ASSERT_FALSE (row.stepEditor.hasKeyboardFocus (false)) << "the click took the focus";
        ASSERT_FALSE (Probe::places (*main)[0].scan.on);
        switchOnce();
        EXPECT_EQ (Probe::places (*main)[0].scan.stepMm, c.step) << c.typed;
        ASSERT_TRUE (testwait::until ([&row] { return row.stepEditor.isShowing(); }));
        EXPECT_EQ (row.stepEditor.getText(), juce::String (c.step)) << c.typed;
    }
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
