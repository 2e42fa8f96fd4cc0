/*
 * Shows the Setup panel views built by hand and checks its texts, its layout and what it reports
 * through its callbacks. The views start from jackView, and a test changes its copy before passing
 * it to show. Children are reached through the probe as references, so a test can click them or
 * call their handlers directly. Clicks and menu picks travel through the message queue, which is
 * why those tests wait before they look at the result.
 */
#include "app/shell/SetupPanel.h"

#include "tests/support/Gui.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk::ui
{
// Reaches the panel's children, as a person would see them.
struct SetupPanelProbe
{
    static juce::Label& status (SetupPanel& p) { return p.status; }
    static juce::Label& inputLabel (SetupPanel& p) { return p.inputLabel; }
    static DevicePicker& input (SetupPanel& p) { return p.inputPicker; }
    static DevicePicker& output (SetupPanel& p) { return p.outputPicker; }
    static DevicePicker& type (SetupPanel& p) { return p.typePicker; }
    static juce::Viewport& area (SetupPanel& p) { return p.outputsArea; }
    static juce::Component& content (SetupPanel& p) { return p.outputsContent; }
    // The toggles are held by unique_ptr, so a raw pointer taken from here is good only as long as
    // the panel keeps that toggle.
    static std::vector<std::unique_ptr<juce::ToggleButton>>& toggles (SetupPanel& p) { return p.outputToggles; }
    static juce::TextButton& test (SetupPanel& p) { return p.testButton; }
    static juce::TextButton& close (SetupPanel& p) { return p.closeButton; }
    static juce::TextButton& useDevice (SetupPanel& p) { return p.useDeviceButton; }
};
}

using vesk::ui::DevicePicker;
using vesk::ui::SetupPanel;
using Probe = vesk::ui::SetupPanelProbe;

namespace
{
// Names count from 1 while output indices count from 0: channels (4) gives "out 1" to "out 4", and
// index 3 is "out 4".
std::vector<std::string> channels (int n)
{
    std::vector<std::string> names;
    for (int i = 1; i <= n; ++i)
        names.push_back ("out " + std::to_string (i));
    return names;
}

// The common starting view: separate input and output devices, typeIndex 1 selecting "JACK", and
// four outputs with the first two chosen. It is returned by value, so changes in one test do not
// reach another.
SetupPanel::View jackView()
{
    SetupPanel::View v;
    v.types = { "ALSA", "JACK" };
    v.typeIndex = 1;
    v.inputs = { "system" };
    v.outputs = { "system" };
    v.inputIndex = 0;
    v.outputIndex = 0;
    v.separate = true;
    v.showDriver = true;
    v.showUseDevice = true;
    v.showDriverSettings = false;
    v.outputNames = channels (4);
    v.chosenOutputs = { 0, 1 };
    v.status = "The app gets the audio at 48 kHz.";
    return v;
}

class SetupPanelTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so without a display no window is
    // attempted.
    void SetUp() override { ASSERT_TRUE (displayPresent()); }
};
}

TEST_F (SetupPanelTest, OpensInAWindowWithItsTextsAndLaysOutTheJackDevice)
{
    juce::DocumentWindow window ("Setup", juce::Colours::black, 0);
    SetupPanel panelOnStack;
    auto* panel = &panelOnStack;
    int closed = 0;
    panel->onClosed = [&] { ++closed; };
    panel->show (jackView());
    window.setContentNonOwned (panel, true);
    window.setVisible (true);
    ASSERT_TRUE (testwait::throughQueue()); // what showing the window posted has run

    EXPECT_EQ (panel->getWidth(), 560);
    EXPECT_EQ (Probe::inputLabel (*panel).getText(), "Input");
    EXPECT_EQ (Probe::input (*panel).getText(), "system");
    EXPECT_EQ (Probe::type (*panel).getText(), "JACK");
    EXPECT_TRUE (Probe::test (*panel).isVisible());
    EXPECT_TRUE (Probe::useDevice (*panel).isVisible());
    EXPECT_EQ (Probe::test (*panel).getTooltip(), "Play a short test tone on the sweep outputs");
    EXPECT_EQ (Probe::close (*panel).getButtonText(), "Close");
    // Close keeps 16 pixels to the right edge, as 454 + 90 = 544 of 560, and 16 below it, as its
    // top is 46 above the bottom and it is 30 high.
    EXPECT_EQ (Probe::close (*panel).getBounds(), juce::Rectangle<int> (454, panel->getHeight() - 46, 90, 30));
    EXPECT_EQ (panel->radiusScanToggle().getButtonText(), "Radius scan: a grille mic steps along its radius after each saved take");
    EXPECT_EQ (panel->irImportToggle().getButtonText(), "IR files from elsewhere: import them to mix");
    EXPECT_EQ (panel->packsToggle().getButtonText(), "Guitarist's packs: make .cabpack files");
    ASSERT_EQ (Probe::toggles (*panel).size(), 4u);
    // The view chooses outputs 0 and 1, so index 1 is the last toggle that is on and index 2 the
    // first that is off.
    EXPECT_TRUE (Probe::toggles (*panel)[1]->getToggleState());
    EXPECT_FALSE (Probe::toggles (*panel)[2]->getToggleState());

    // Driver, input and output rows, one row of toggles, the buttons, one status line, the switches.
    EXPECT_EQ (panel->getHeight(), 48 + 3 * 36 + 28 + 8 + 36 + 36 + 14 + 3 * 30 - 4 + 20 + 30 + 16);

    // Drawn over the dark panel colour the Setup window gives it.
    juce::Image shot (juce::Image::ARGB, panel->getWidth(), panel->getHeight(), true);
    {
        juce::Graphics g (shot);
        g.fillAll (juce::Colour (0xff17171fu));
        g.drawImageAt (panel->createComponentSnapshot (panel->getLocalBounds()), 0, 0);
    }
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("setup-panel.png");
    // A juce::FileOutputStream writes on at the end of a file that exists, so an image from an
    // earlier run has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));
    // The size is read while the stream is still open, so buffered bytes must reach the file
    // before that.
    out.flush();
    EXPECT_GT (file.getSize(), 1000);

    // Leaving the window tells the owner once per removal.
    window.clearContentComponent();
    EXPECT_EQ (closed, 1);
}

TEST_F (SetupPanelTest, OnClosedFollowsEveryRemovalFromAParent)
{
    SetupPanel panel;
    juce::Component holder;
    int closed = 0;
    panel.onClosed = [&] { ++closed; };
    // Two rounds show that the callback is not used up by the first removal, and the check between
    // adding and removing shows that adding alone does not fire it.
    for (int round = 1; round <= 2; ++round)
    {
        holder.addAndMakeVisible (panel);
        EXPECT_EQ (closed, round - 1);
        holder.removeChildComponent (&panel);
        EXPECT_EQ (closed, round);
    }
}

TEST_F (SetupPanelTest, SweepOutputTogglesScrollPastFourRows)
{
    struct Case { int outputs; int rows; int contentWidth; };
    // Toggles stand four to a row. 20 outputs need 5 rows, 140 pixels of content in an area held
    // at 4 * 28 = 112, and the content is then 10 pixels narrower. 16 outputs are the largest
    // number that fits without scrolling and keep the full 390.
    for (const Case c : { Case { 20, 5, 380 }, Case { 16, 4, 390 }, Case { 1, 1, 390 } })
    {
        SetupPanel panel;
        auto v = jackView();
        v.outputNames = channels (c.outputs);
        panel.show (v);
        EXPECT_EQ (Probe::area (panel).getHeight(), 28 * std::min (c.rows, 4)) << c.outputs;
        EXPECT_EQ (Probe::content (panel).getWidth(), c.contentWidth) << c.outputs;
        EXPECT_EQ (Probe::content (panel).getHeight(), 28 * c.rows) << c.outputs;
        // The place of the last toggle: with 16 outputs, index 15 falls in column 3 and row 3, at
        // (276, 84); with 20, index 19 falls in the same column one row lower, at (276, 112).
        EXPECT_EQ (Probe::toggles (panel).back()->getBounds().getPosition(),
                   juce::Point<int> (((c.outputs - 1) % 4) * 92, ((c.outputs - 1) / 4) * 28));
    }

    // No output names: no toggle area, and no Test without a chosen device either.
    SetupPanel empty;
    EXPECT_FALSE (Probe::area (empty).isVisible());
    EXPECT_FALSE (Probe::test (empty).isVisible());
    EXPECT_EQ (Probe::input (empty).getNumItems(), 0);
}

TEST_F (SetupPanelTest, PicksAndTogglesReportTheDeviceChoice)
{
    SetupPanel panel;
    std::vector<std::tuple<std::string, std::string, std::string, std::vector<std::int32_t>>> chosen;
    panel.onDeviceChosen = [&] (const std::string& t, const std::string& i, const std::string& o, const std::vector<std::int32_t>& outs) {
        chosen.emplace_back (t, i, o, outs);
    };

    // A type without separate devices shows one "Device" picker filled with the output devices.
    auto v = jackView();
    v.separate = false;
    v.outputs = { "hw:0", "hw:1" };
    v.outputIndex = 1;
    panel.show (v);
    EXPECT_EQ (Probe::inputLabel (panel).getText(), "Device");
    EXPECT_FALSE (Probe::output (panel).isVisible());
    EXPECT_EQ (Probe::input (panel).getText(), "hw:1");
    // The handler is called directly, without opening a menu. With one picker for both directions
    // the picked name is reported as input and as output, and the list of outputs goes out empty.
    Probe::input (panel).onPick ("hw:0");
    ASSERT_EQ (chosen.size(), 1u);
    EXPECT_EQ (chosen[0], std::make_tuple (std::string ("JACK"), std::string ("hw:0"), std::string ("hw:0"), std::vector<std::int32_t> {}));

    // A toggle passes exactly the toggles now on; a new type passes empty names and outputs.
    panel.show (jackView());
    // triggerClick posts the click instead of running it at once, hence the wait. Toggle 3 joins
    // the 0 and 1 that the view had chosen, which gives { 0, 1, 3 }.
    Probe::toggles (panel)[3]->triggerClick();
    ASSERT_TRUE (testwait::until ([&] { return chosen.size() == 2u; }));
    EXPECT_EQ (std::get<3> (chosen[1]), (std::vector<std::int32_t> { 0, 1, 3 }));
    Probe::type (panel).onPick ("ALSA");
    EXPECT_EQ (chosen.back(), std::make_tuple (std::string ("ALSA"), std::string(), std::string(), std::vector<std::int32_t> {}));

    // The same names again keep the toggles and their states.
    auto* third = Probe::toggles (panel)[3].get();
    // This view chooses only outputs 0 and 1, yet toggle 3, clicked on above, has to stay on: with
    // unchanged names the states on screen win over chosenOutputs.
    panel.show (jackView());
    EXPECT_EQ (Probe::toggles (panel)[3].get(), third);
    EXPECT_TRUE (third->getToggleState());
}

TEST_F (SetupPanelTest, StatusGrowsPastOneLine)
{
    SetupPanel panel;
    auto v = jackView();
    panel.show (v);
    EXPECT_EQ (panel.statusHeight(), 36);
    EXPECT_EQ (Probe::status (panel).getHeight(), 36);
    const int oneLine = panel.getHeight();

    v.status = "system could not be opened: No such device. ";
    for (int i = 0; i < 6; ++i)
        v.status += "The app gets the audio at 48 kHz; the capture sweep plays on the first two outputs. ";
    v.warning = true;
    panel.show (v);
    EXPECT_GT (panel.statusHeight(), 36);
    EXPECT_EQ (Probe::status (panel).getHeight(), panel.statusHeight());
    // Only the status row may grow. A status 80 pixels high, for example, would make the panel 80
    // - 36 = 44 pixels taller than with one line.
    EXPECT_EQ (panel.getHeight(), oneLine + panel.statusHeight() - 36);
    EXPECT_EQ (Probe::status (panel).findColour (juce::Label::textColourId), juce::Colour (0xffffb27au));
}

TEST_F (SetupPanelTest, APickFromAMenuOfAnOlderListIsIgnored)
{
    juce::DocumentWindow window ("Picker", juce::Colours::black, 0);
    // The window does not own the picker, so the test takes it out of the window and deletes it at
    // the end, in that order.
    auto* picker = new DevicePicker();
    picker->setSize (200, 28);
    window.setContentNonOwned (picker, true);
    window.setVisible (true);
    std::vector<std::string> picks;
    picker->onPick = [&] (const std::string& s) { picks.push_back (s); };
    picker->setChoices ({ "first", "second" }, 0);

    auto& desktop = juce::Desktop::getInstance();
    // An open menu is a desktop component of its own and comes last in the desktop's list, so a
    // last component other than the test window means that a menu is up.
    const auto topWindow = [&desktop] { return desktop.getComponent (desktop.getNumComponents() - 1); };
    // Opens the menu, picks its second item by keyboard and waits until the menu is gone. The
    // ASSERTs inside leave only this lambda; the test that called it goes on.
    auto pickSecond = [&] (bool listReplacedMeanwhile) {
        picker->showPopup();
        ASSERT_TRUE (testwait::until ([&] { return topWindow() != &window; }));
        if (listReplacedMeanwhile)
            picker->generation += 1; // as a refresh does, here without closing the menu
        auto* menu = topWindow();
        menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (testwait::until ([&] { return ! picker->popupOpen && topWindow() == &window; }));
        ASSERT_TRUE (testwait::throughQueue()); // a pick the menu posted has arrived by now
    };

    pickSecond (false);
    EXPECT_EQ (picks, std::vector<std::string> { "second" });
    EXPECT_FALSE (picker->popupOpen);

    // The list changed while the menu was open (as a refresh would): the answer is dropped.
    picker->showPopup();
    ASSERT_TRUE (testwait::until ([&] { return picker->popupOpen && topWindow() != &window; }));
    // Unlike the raised counter in pickSecond, setChoices closes the open menu itself, so
    // popupOpen is false straight after the call.
    picker->setChoices ({ "other" }, 0);
    EXPECT_FALSE (picker->popupOpen);
    ASSERT_TRUE (testwait::throughQueue());
    EXPECT_EQ (picks.size(), 1u);

    const auto before = picker->generation;
    picker->setChoices ({ "first", "second" }, 0);
    EXPECT_EQ (picker->generation, before + 1);
    // The menu opens under one generation and the lambda raises it by 1 before the keys are
    // pressed. The pick of "second" therefore belongs to an older list, and picks stays at the
    // single entry from the first round.
    pickSecond (true);
    EXPECT_EQ (picks.size(), 1u);

    // Arrow keys never move the selection.
    EXPECT_TRUE (picker->keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (picker->getSelectedId(), 1);
    EXPECT_FALSE (picker->keyPressed (juce::KeyPress ('a')));
    window.clearContentComponent();
    delete picker;
}
