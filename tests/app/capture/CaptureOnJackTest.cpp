#include "tests/app/shell/OnJack.h"
#include "tests/audio/JackPeer.h"
#include "tests/app/shell/Snapshot.h"
#include "tests/road/InputGain.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/RealInput.h"

#include "app/capture/ProblemsPanel.h"
#include "app/capture/StatusRows.h"
#include "app/shell/HandBack.h"
#include "audio/AudioDevices.h"
#include "persist/LibraryCopy.h"

#include <filesystem>
#include "app/shell/MainWindow.h"
#include "tests/support/WindowClose.h"
#include "tests/support/XHand.h"

// The Capture page in a window on a private JACK server, its outputs patched back into its
// inputs through a gain knob, driven by clicks posted to the window: the noise while a sweep
// plays, a rejected capture's reasons, the lines that go once they are no longer true, and the
// replace question over which another box may come.
namespace
{
class CaptureOnJack : public OnJack
{
protected:
    void SetUp() override
    {
        OnJack::SetUp();
        showMain();
        if (HasFatalFailure())
            return;
        openJack();
        useThisDevice();
        knob = std::make_unique<InputGain>();
        ASSERT_TRUE (knob->running());
        // The noise comes back 10 dB under full scale: 0.4 brings it into the green zone.
        knob->gain.store (0.4f);
        ASSERT_TRUE (knob->connect ("JUCEJack"));
        ASSERT_TRUE (testwait::throughQueue());

        Probe::completeForm (*main);
        armPlaces ({ { 0, 0 }, { 1, 1 } });
        Probe::refreshPlaces (*main);
        Probe::pages (*main).show (CaptureComponent::capturePage);
        main->refreshCapturePage();
        ASSERT_TRUE (tab().ready.ok[0]) << "the device is chosen";
        ASSERT_TRUE (tab().ready.ok[1]) << "the rig is described";
    }

    void TearDown() override
    {
        OnJack::TearDown();
        knob.reset();
    }

    // The main component on the desktop, as the window holds it.
    virtual void showMain()
    {
        main->setSize (1280, 800);
        main->addToDesktop (0);
        main->setVisible (true);
        ASSERT_TRUE (testwait::until ([this] { return main->isShowing(); }));
    }

    // Setup's "Use this device": the device in use becomes the one a capture runs on.
    void useThisDevice()
    {
        Probe::header (*main).onSetup();
        auto& setup = Probe::setup (*main);
        ASSERT_TRUE (testwait::until ([&setup] { return setup.isShowing(); }));
        juce::Button* use = nullptr;
        for (auto* child : setup.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == "Use this device")
                use = button;
        ASSERT_NE (use, nullptr);
        ASSERT_TRUE (realinput::click (*use));
        if (auto* window = setup.findParentComponentOfClass<juce::DialogWindow>())
            window->exitModalState (0);
        ASSERT_TRUE (testwait::until ([&setup] { return ! setup.isShowing(); }));
        ASSERT_TRUE (testwait::throughQueue());
        ASSERT_TRUE (testwait::until ([this]
        {
            auto* device = Probe::devices (*main).getCurrentAudioDevice();
            return device != nullptr && device->isPlaying();
        }));
    }

    CaptureTab& tab() { return Probe::captureTab (*main); }

    // Plays the noise until every armed mic is in the green zone, then stops it.
    void setLevels()
    {
        ASSERT_FALSE (tab().noiseButton.getToggleState());
        ASSERT_TRUE (realinput::click (tab().noiseButton));
        ASSERT_TRUE (tab().noiseButton.getToggleState());
        ASSERT_TRUE (testwait::until ([this] { return tab().ready.ok[3]; })) << tab().status.getText();
        ASSERT_TRUE (realinput::click (tab().noiseButton));
        ASSERT_FALSE (tab().noiseButton.getToggleState());
    }

    static juce::DialogWindow* problemsWindow()
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* window = dynamic_cast<juce::DialogWindow*> (juce::Desktop::getInstance().getComponent (i)))
                if (dynamic_cast<ProblemsPanel*> (window->getContentComponent()) != nullptr)
                    return window;
        return nullptr;
    }

    // A click on the status opens its reasons panel.
    ProblemsPanel* openReasons()
    {
        EXPECT_TRUE (realinput::click (tab().status));
        EXPECT_TRUE (testwait::until ([] { return problemsWindow() != nullptr; }));
        auto* window = problemsWindow();
        return window != nullptr ? dynamic_cast<ProblemsPanel*> (window->getContentComponent()) : nullptr;
    }

    void closeReasons (ProblemsPanel& panel)
    {
        ASSERT_TRUE (realinput::click (panel.okButton));
        ASSERT_TRUE (testwait::until ([] { return problemsWindow() == nullptr; }));
    }

    // Each row of the status in the font it is drawn in fits the label's width.
    void expectStatusUncut()
    {
        const auto& status = tab().status;
        juce::StringArray rows;
        rows.addLines (status.getText());
        EXPECT_LE (rows.size(), 2) << status.getText();
        const auto width = static_cast<float> (status.getWidth());
        for (const auto& row : rows)
            EXPECT_LE (status.getFont().getStringWidthFloat (row), rows.size() == 1 ? 1.8f * width : width) << row;
    }

    std::unique_ptr<InputGain> knob;
};

// The main window as the application opens it, closed as the window manager closes it when the
// user presses its close button; what quitting would do is counted instead.
class CaptureWindowOnJack : public CaptureOnJack
{
protected:
    void showMain() override
    {
        // The window makes its own main component on the same library; the fixture's goes first.
        main.reset();
        window = std::make_unique<MainWindow> (libraryPath());
        window->quit = [this] { ++quits; };
        main.reset (window->captureComponent());
        ASSERT_NE (main, nullptr);
        Probe::tick (*main);
        ASSERT_TRUE (testwait::until ([this] { return main->isShowing(); }));
    }

    void TearDown() override
    {
        // The window owns its component.
        (void) main.release();
        window.reset();
        CaptureOnJack::TearDown();
    }

    void pressClose()
    {
        ASSERT_NE (window->getPeer(), nullptr);
        const int before = quits;
        ASSERT_TRUE (windowclose::send (window->getPeer()->getNativeHandle()));
        // The server hands the message back to the framework's own connection.
        const auto handled = [this, before] { return quits > before || Probe::quitWindow (*main) != nullptr; };
        for (int tries = 0; tries < 50 && ! handled(); ++tries)
        {
            testwait::until (handled, 200);
            windowclose::nudge (window->getPeer()->getNativeHandle());
        }
        ASSERT_TRUE (handled());
    }

    // The box's title and message, which it keeps in a label for screen readers.
    static juce::String messageOf (juce::AlertWindow& box)
    {
        for (auto* child : box.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label->getText();
        return {};
    }

    static juce::Button* buttonOf (juce::AlertWindow& box, const juce::String& text)
    {
        for (auto* child : box.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
                return button;
        return nullptr;
    }

    std::unique_ptr<MainWindow> window;
    int quits = 0;
};
}

TEST_F (CaptureOnJack, TheNoiseWaitsWhileASweepPlaysAndARejectedCaptureSaysWhy)
{
    setLevels();
    // The cables go quiet after the levels were set: every mic records silence.
    knob->gain.store (0.0f);
    ASSERT_TRUE (tab().captureButton.isEnabled()) << tab().status.getText();
    ASSERT_TRUE (realinput::click (tab().captureButton));
    ASSERT_TRUE (Probe::running (*main)) << tab().status.getText();
    const juce::String capturing = "Capturing 2 mic(s), one 5 s sweep...";
    EXPECT_EQ (tab().status.getText(), capturing);

    // The noise control is dimmed and a click on it changes nothing, the status included.
    EXPECT_FALSE (tab().noiseButton.isEnabled());
    ASSERT_TRUE (realinput::click (tab().noiseButton));
    EXPECT_FALSE (tab().noiseButton.getToggleState());
    EXPECT_FALSE (Probe::engine (*main).testNoise.load());
    EXPECT_EQ (tab().status.getText(), capturing);
    EXPECT_TRUE (tab().ready.ok[3]) << "the levels stay set";
    keepSnapshot (*main, "capture-noise-dimmed");

    ASSERT_TRUE (testwait::until ([this] { return ! Probe::running (*main) && Probe::status (*main).startsWith ("REJECTED"); }, kSweepWaitMs))
        << Probe::status (*main);
    EXPECT_TRUE (tab().noiseButton.isEnabled()) << "the noise is offered again once the capture is analysed";
    EXPECT_EQ (tab().captureButton.getButtonText(), "Capture") << "a rejected capture saved nothing to capture again";

    // The status shows the heading and the first reason, the rest one click away.
    juce::StringArray reasons;
    reasons.addLines (Probe::status (*main));
    ASSERT_EQ (reasons.size(), 3) << Probe::status (*main);
    EXPECT_EQ (reasons[0], "REJECTED - whole set (retake is cheap):");
    reasons.remove (0);
    for (auto& reason : reasons)
        reason = reason.trim();
    EXPECT_TRUE (reasons[0].startsWith ("mic1 (in1): ")) << reasons[0];
    EXPECT_TRUE (reasons[1].startsWith ("mic2 (in2): ")) << reasons[1];
    EXPECT_EQ (tab().status.getText(), "REJECTED - whole set (retake is cheap):\n" + reasons[0] + "  (+1 more: click to see all)");
    expectStatusUncut();
    main->repaint();
    keepSnapshot (*main, "capture-rejected-status");

    ASSERT_TRUE (realinput::click (tab().status));
    ASSERT_TRUE (testwait::until ([] { return problemsWindow() != nullptr; }));
    auto* window = problemsWindow();
    auto* panel = dynamic_cast<ProblemsPanel*> (window->getContentComponent());
    EXPECT_EQ (panel->title.getText(), "REJECTED - whole set (retake is cheap):");
    EXPECT_EQ (panel->list.getText(), reasons.joinIntoString ("\n"));
    keepSnapshot (*window, "capture-rejected-panel");
    ASSERT_TRUE (realinput::click (panel->okButton));
    EXPECT_TRUE (testwait::until ([] { return problemsWindow() == nullptr; }));
}

TEST_F (CaptureOnJack, ALevelLineGoesWithTheNoiseAndTheCaptureLineWithTheSweep)
{
    // Too quiet while the noise plays; once it stops the line says what was heard last.
    knob->gain.store (0.01f);
    ASSERT_TRUE (realinput::click (tab().noiseButton));
    ASSERT_TRUE (testwait::until ([this] { return tab().status.getText().contains ("is too quiet"); })) << tab().status.getText();
    ASSERT_TRUE (realinput::click (tab().noiseButton));
    EXPECT_EQ (tab().status.getText(), "Mic A was too quiet: raise its gain and play the noise again.");

    // A first take, then the same mics again: while the question is up the status tells what the
    // capture brought, never that it still runs.
    knob->gain.store (0.4f);
    setLevels();
    ASSERT_TRUE (realinput::click (tab().captureButton));
    ASSERT_TRUE (testwait::until ([this] { return ! Probe::takes (*main).empty() && ! Probe::running (*main); }, kSweepWaitMs))
        << Probe::status (*main);
    ASSERT_TRUE (testwait::until ([this] { return tab().captureButton.isEnabled(); })) << tab().status.getText();
    ASSERT_TRUE (realinput::click (tab().captureButton));
    ASSERT_TRUE (testwait::until ([this] { return Probe::replaceWindow (*main) != nullptr; }, kSweepWaitMs)) << Probe::status (*main);
    EXPECT_FALSE (tab().status.getText().startsWith ("Capturing")) << tab().status.getText();
    EXPECT_TRUE (tab().status.getText().startsWith ("Captured - replace Take 1, keep both or discard?\nin1 peak ")) << tab().status.getText();

    // The quit question comes over it: one box shows at a time, and the replace question comes
    // back when the quit question is answered Cancel.
    auto* replace = Probe::replaceWindow (*main);
    main->askBeforeQuit ([] {});
    auto* quit = Probe::quitWindow (*main);
    ASSERT_NE (quit, nullptr);
    juce::Component::SafePointer<juce::AlertWindow> replaceKept (replace);
    EXPECT_EQ (quit->getAlpha(), 1.0f);
    EXPECT_EQ (replace->getAlpha(), 0.0f) << "the replace question waits beneath, not drawn";
    keepSnapshot (*main, "capture-quit-over-replace");
    answer (quit, 0);
    ASSERT_TRUE (testwait::until ([&replaceKept] { return replaceKept == nullptr || replaceKept->getAlpha() == 1.0f; }));
    ASSERT_NE (replaceKept, nullptr) << "the replace question is still open";
    EXPECT_EQ (Probe::replaceWindow (*main), replace);
    EXPECT_EQ (Probe::takes (*main).size(), 1u) << "nothing answered it";
    keepSnapshot (*main, "capture-replace-question");
    answer (replace, 2);
    EXPECT_EQ (tab().status.getText(), "Capture discarded - Take 1 kept unchanged.");
}

TEST_F (CaptureWindowOnJack, ClosingTheWindowDuringASweepAsksFirstAndCancelKeepsTheCapture)
{
    setLevels();
    ASSERT_TRUE (realinput::click (tab().captureButton));
    ASSERT_TRUE (Probe::running (*main)) << tab().status.getText();

    pressClose();
    EXPECT_EQ (quits, 0) << "a running capture is not lost without a word";
    auto* box = Probe::quitWindow (*main);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getParentComponent(), main.get()) << "the quit question's own box, inside the window";
    EXPECT_EQ (messageOf (*box), "Quit. A capture is running: quit and lose it?");
    ASSERT_NE (buttonOf (*box, "Quit"), nullptr);
    ASSERT_NE (buttonOf (*box, "Cancel"), nullptr);
    EXPECT_EQ (box->getNumButtons(), 2);
    keepSnapshot (*window, "capture-close-during-sweep");

    juce::Component::SafePointer<juce::AlertWindow> asked (box);
    ASSERT_TRUE (realinput::click (*buttonOf (*box, "Cancel")));
    ASSERT_TRUE (testwait::until ([&asked] { return asked == nullptr; }));
    EXPECT_EQ (quits, 0);
    ASSERT_TRUE (testwait::until ([this] { return ! Probe::takes (*main).empty() && ! Probe::running (*main); }, kSweepWaitMs))
        << Probe::status (*main);
    EXPECT_EQ (Probe::takes (*main).size(), 1u) << "the capture went on and was saved";

    // With the take saved nothing is lost: the close quits at once.
    pressClose();
    EXPECT_EQ (quits, 1);
    EXPECT_EQ (Probe::quitWindow (*main), nullptr);

    // Another sweep, and this time the user quits.
    ASSERT_TRUE (testwait::until ([this] { return tab().captureButton.isEnabled(); })) << tab().status.getText();
    ASSERT_TRUE (realinput::click (tab().captureButton));
    ASSERT_TRUE (Probe::running (*main));
    pressClose();
    box = Probe::quitWindow (*main);
    ASSERT_NE (box, nullptr);
    ASSERT_TRUE (realinput::click (*buttonOf (*box, "Quit")));
    EXPECT_EQ (quits, 2);
}

namespace
{
// Stops the message thread as the capture's analysis starts, where a close or a click the user
// makes waits in the display server's queue: counts the stops and, when asked, sends the close,
// then does what the user does meanwhile.
struct AnalysisGate
{
    static inline int reached = 0;
    static inline void* closeWindow = nullptr;
    static inline std::function<void()> meanwhile;
    static void stop()
    {
        ++reached;
        if (closeWindow != nullptr)
            windowclose::send (std::exchange (closeWindow, nullptr));
        if (auto act = std::exchange (meanwhile, nullptr))
            act();
    }
};

class QuitAsTheCaptureEnds : public CaptureWindowOnJack
{
protected:
    void SetUp() override
    {
        AnalysisGate::reached = 0;
        AnalysisGate::closeWindow = nullptr;
        AnalysisGate::meanwhile = nullptr;
        saved = vesk::handback::detail::replaceAnalysisPause (&AnalysisGate::stop);
        CaptureWindowOnJack::SetUp();
    }

    void TearDown() override
    {
        vesk::handback::detail::replaceAnalysisPause (saved);
        CaptureWindowOnJack::TearDown();
    }

    // The boxes inside the window that are drawn: a box beneath another is not.
    std::vector<juce::AlertWindow*> boxesDrawn()
    {
        std::vector<juce::AlertWindow*> drawn;
        for (auto* child : main->getChildren())
            if (auto* box = dynamic_cast<juce::AlertWindow*> (child); box != nullptr && box->isVisible() && box->getAlpha() > 0.0f)
                drawn.push_back (box);
        return drawn;
    }

    // The one box drawn once the window has settled, and that it is the finished capture's question.
    juce::AlertWindow* onlyTheUnsavedQuestion()
    {
        EXPECT_TRUE (testwait::throughQueue());
        const auto drawn = boxesDrawn();
        EXPECT_EQ (drawn.size(), 1u);
        auto* quit = Probe::quitWindow (*main);
        if (quit == nullptr || drawn.size() != 1 || drawn[0] != quit)
        {
            ADD_FAILURE() << "the quit question is not the one box drawn";
            return nullptr;
        }
        EXPECT_EQ (messageOf (*quit), "Quit. The last capture is not saved. Save it before quitting, or discard its audio?");
        EXPECT_EQ (quit->getNumButtons(), 3);
        return quit;
    }

    // The clicks the user makes on the screen while the analysis holds the window, each one
    // checked to be over the window; how many were.
    void clickMeanwhile (std::vector<juce::Point<int>> aims)
    {
        clicksMade = 0;
        AnalysisGate::meanwhile = [this, aims]
        {
            for (const auto aim : aims)
                clicksMade += hand.click (*window, aim) ? 1 : 0;
        };
    }

    void waitForCaptureEnd()
    {
        ASSERT_TRUE (testwait::until ([this] { return ! Probe::running (*main) && ! Probe::engine (*main).sweepRunning.load(); }, kSweepWaitMs))
            << Probe::status (*main);
        ASSERT_TRUE (testwait::throughQueue());
    }

    vesk::handback::detail::AnalysisPause saved = nullptr;
    xhand::Hand hand;
    std::size_t clicksMade = 0;
};
}

TEST_F (QuitAsTheCaptureEnds, OneQuestionAtATimeAndItFitsWhatTheCaptureLeft)
{
    setLevels();

    // Closed during a sweep whose capture is saved at once: nothing is left to ask about, so the
    // close the user asked for quits, with the take saved.
    ASSERT_TRUE (realinput::click (tab().captureButton));
    pressClose();
    ASSERT_NE (Probe::quitWindow (*main), nullptr);
    waitForCaptureEnd();
    EXPECT_EQ (AnalysisGate::reached, 1);
    EXPECT_EQ (Probe::takes (*main).size(), 1u);
    EXPECT_EQ (quits, 1);
    EXPECT_EQ (Probe::quitWindow (*main), nullptr) << "the running capture's question went with it";
    EXPECT_TRUE (boxesDrawn().empty());

    // Closed during a sweep of the same mics: when it ends, the question that fits it stands
    // alone in the running one's place, the replace question waiting beneath, undrawn.
    ASSERT_TRUE (testwait::until ([this] { return tab().captureButton.isEnabled(); })) << tab().status.getText();
    ASSERT_TRUE (realinput::click (tab().captureButton));
    pressClose();
    auto* running = Probe::quitWindow (*main);
    ASSERT_NE (running, nullptr);
    ASSERT_EQ (messageOf (*running), "Quit. A capture is running: quit and lose it?");
    // A click the user aims at the running question's Cancel while the analysis holds the window.
    ASSERT_TRUE (hand.ready());
    clickMeanwhile ({ buttonOf (*running, "Cancel")->getScreenBounds().getCentre() });
    juce::Component::SafePointer<juce::AlertWindow> stale (running);
    waitForCaptureEnd();
    EXPECT_EQ (clicksMade, 1u);
    EXPECT_EQ (AnalysisGate::reached, 2);
    EXPECT_EQ (stale, nullptr) << "the running capture's question is closed, not left beneath";
    ASSERT_NE (Probe::replaceWindow (*main), nullptr);
    auto* quit = onlyTheUnsavedQuestion();
    ASSERT_NE (quit, nullptr);
    keepSnapshot (*window, "quit-after-the-analysis");

    // It lands on the new box when the queue runs, and answers nothing.
    ASSERT_TRUE (testwait::throughQueue());
    ASSERT_EQ (Probe::quitWindow (*main), quit) << "a press made before the box showed is not its answer";
    std::vector<juce::Point<int>> aims;
    for (const auto* text : { "Save and quit", "Discard and quit", "Cancel" })
        aims.push_back (buttonOf (*quit, text)->getScreenBounds().getCentre());
    EXPECT_EQ (quits, 1);
    EXPECT_NE (Probe::offered (*main), nullptr);
    EXPECT_EQ (Probe::takes (*main).size(), 1u);

    // Cancel: the replace question comes back, drawn alone, and nothing was saved or lost.
    ASSERT_TRUE (realinput::click (*buttonOf (*quit, "Cancel")));
    ASSERT_TRUE (testwait::until ([this] { return Probe::quitWindow (*main) == nullptr && boxesDrawn().size() == 1; }));
    EXPECT_EQ (boxesDrawn()[0], Probe::replaceWindow (*main));
    EXPECT_EQ (quits, 1);
    EXPECT_EQ (Probe::takes (*main).size(), 1u);

    // Closed just after, with the replace question up: the quit question is drawn alone, and
    // Save and quit keeps both takes.
    pressClose();
    quit = onlyTheUnsavedQuestion();
    ASSERT_NE (quit, nullptr);
    ASSERT_TRUE (realinput::click (*buttonOf (*quit, "Save and quit")));
    EXPECT_EQ (quits, 2);
    EXPECT_EQ (Probe::takes (*main).size(), 2u) << "saved as a new take: Take 1 is not replaced";
    EXPECT_EQ (Probe::replaceWindow (*main), nullptr);
    EXPECT_EQ (Probe::offered (*main), nullptr);

    // Closed during the analysis: the close waits for it, then meets the replace question; the
    // quit question is drawn alone, and Discard and quit drops only the new capture.
    ASSERT_TRUE (testwait::until ([this] { return tab().captureButton.isEnabled(); })) << tab().status.getText();
    ASSERT_TRUE (realinput::click (tab().captureButton));
    ASSERT_TRUE (Probe::running (*main));
    // Then clicks where the quit question's buttons will be, the window still busy.
    AnalysisGate::closeWindow = window->getPeer()->getNativeHandle();
    clickMeanwhile (aims);
    waitForCaptureEnd();
    EXPECT_EQ (AnalysisGate::reached, 3);
    EXPECT_EQ (AnalysisGate::closeWindow, nullptr) << "the close was sent while the analysis ran";
    EXPECT_EQ (clicksMade, aims.size());
    const auto handled = [this] { return Probe::quitWindow (*main) != nullptr; };
    for (int tries = 0; tries < 50 && ! handled(); ++tries)
        if (! testwait::until (handled, 200))
            windowclose::nudge (window->getPeer()->getNativeHandle());
    ASSERT_TRUE (handled());
    ASSERT_NE (Probe::replaceWindow (*main), nullptr);
    quit = onlyTheUnsavedQuestion();
    ASSERT_NE (quit, nullptr);
    EXPECT_EQ (quits, 2) << "a click made before the quit question showed answered it";
    EXPECT_EQ (Probe::takes (*main).size(), 2u);
    keepSnapshot (*window, "quit-during-the-analysis");
    ASSERT_TRUE (realinput::click (*buttonOf (*quit, "Discard and quit")));
    EXPECT_EQ (quits, 3);
    EXPECT_EQ (Probe::takes (*main).size(), 2u);
    EXPECT_EQ (Probe::replaceWindow (*main), nullptr);
    EXPECT_TRUE (boxesDrawn().empty());
}

namespace
{
// Holds the export's copy while it reads the library, until the test lets it go on.
struct ExportGate
{
    static inline std::atomic<bool> reached { false }, open { false };
    static void wait (const std::string&)
    {
        reached = true;
        while (! open)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
};

class CaptureDuringExport : public CaptureOnJack
{
protected:
    void SetUp() override
    {
        ExportGate::reached = false;
        ExportGate::open = false;
        saved = vesk::library::transfer::detail::replaceReadingPause (&ExportGate::wait);
        CaptureOnJack::SetUp();
    }

    void TearDown() override
    {
        ExportGate::open = true;
        CaptureOnJack::TearDown();
        vesk::library::transfer::detail::replaceReadingPause (saved);
    }

    // Starts the export as the chooser's answer does.
    void exportTo (const std::filesystem::path& target)
    {
        Probe::exportTo (*main, juce::File (juce::String (target.string())));
    }

    // The message box's words, once it shows; it is answered OK.
    juce::String messageBoxText()
    {
        const auto text = Probe::libraryBoxText (*main);
        answer (Probe::libraryWindow (*main), 0);
        return text;
    }

    vesk::library::transfer::detail::ExportPause saved = nullptr;
};
}

TEST_F (CaptureDuringExport, NeitherACaptureNorARiffStartsWhileTheLibraryIsExported)
{
    const juce::String exportRuns = "The library is being exported: wait for it to finish, or cancel it.";
    const auto out = std::filesystem::path (data) / "out";
    std::filesystem::create_directories (out);
    setLevels();
    ASSERT_TRUE (realinput::click (tab().captureButton));
    ASSERT_TRUE (testwait::until ([this] { return ! Probe::takes (*main).empty() && ! Probe::running (*main); }, kSweepWaitMs))
        << Probe::status (*main);
    ASSERT_TRUE (testwait::until ([this] { return tab().captureButton.isEnabled(); })) << tab().status.getText();

    // Enough for the copy to write its file as it goes: 400 deleted sessions with 16 kB of notes each.
    Probe::library (*main).db.exec (
        "WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
        "INSERT INTO session (name, author, distance_unit_id, notes, deleted_at) "
        "SELECT 'Old ' || i, 'Ann', (SELECT id FROM length_unit WHERE code = 'cm'), hex (randomblob (8000)), 1700000000000 FROM n");
    exportTo (out / "first.cablibrary");
    ASSERT_TRUE (Probe::exportRunning (*main));
    ASSERT_TRUE (testwait::until ([] { return ExportGate::reached.load(); })) << "the copy reads the library";

    // Capture is refused in words while the copy runs: no sweep plays, nothing is lost.
    ASSERT_TRUE (realinput::click (tab().captureButton));
    EXPECT_FALSE (Probe::running (*main));
    EXPECT_FALSE (Probe::engine (*main).sweepRunning.load());
    EXPECT_EQ (tab().status.getText(), exportRuns);
    EXPECT_EQ (Probe::takes (*main).size(), 1u);
    keepSnapshot (*main, "capture-during-export");

    // So is Rec on the Mix page: no recording starts.
    Probe::pages (*main).show (CaptureComponent::mixPage);
    auto& review = Probe::reviewTab (*main);
    ASSERT_TRUE (testwait::until ([&review] { return review.recButton.isShowing(); }));
    ASSERT_TRUE (realinput::click (review.recButton));
    EXPECT_FALSE (review.recButton.getToggleState());
    EXPECT_EQ (review.hintLabel.getText(), exportRuns);
    EXPECT_FALSE (Probe::link (*main).recorderWanted);
    EXPECT_EQ (Probe::link (*main).recording(), CaptureComponent::EngineLink::Recording::none);
    keepSnapshot (*main, "rec-during-export");

    ExportGate::open = true;
    ASSERT_TRUE (testwait::until ([this] { return ! Probe::exportRunning (*main); }));
    EXPECT_TRUE (std::filesystem::exists (out / "first.cablibrary"));

    // The other way round: while a riff is recorded, or waits for its name, the export waits.
    knob->gain.store (0.0f); // the live input through the mix must not ring in the patched cables
    ASSERT_TRUE (realinput::click (review.recButton));
    ASSERT_TRUE (review.recButton.getToggleState());
    EXPECT_TRUE (review.hintLabel.getText().startsWith ("REC ")) << review.hintLabel.getText();
    const auto recordsRiff = "A DI sample is being recorded: stop it with Rec and keep or drop it, then export the library.";
    exportTo (out / "second.cablibrary");
    EXPECT_FALSE (Probe::exportRunning (*main));
    EXPECT_EQ (messageBoxText(), recordsRiff);
    auto& engine = Probe::engine (*main);
    ASSERT_TRUE (testwait::until ([&engine] { return engine.recorder.recorded.load() >= static_cast<int> (0.3 * engine.deviceRate); }));
    ASSERT_TRUE (realinput::click (review.recButton));
    ASSERT_TRUE (testwait::until ([] { return modalBox() != nullptr && modalBox()->getName() == "Sample name"; }));
    exportTo (out / "second.cablibrary");
    EXPECT_FALSE (Probe::exportRunning (*main));
    EXPECT_EQ (messageBoxText(), recordsRiff);
    answerPrompt ("Sample name", "Before the export");
    ASSERT_EQ (Probe::userClips (*main).size(), 1u);
    EXPECT_EQ (Probe::userClips (*main)[0].name, "Before the export");
    EXPECT_TRUE (review.hintLabel.getText().startsWith ("Saved \"Before the export\" (")) << review.hintLabel.getText();

    // Once the riff is saved the export goes in, and after it a capture does.
    exportTo (out / "second.cablibrary");
    ASSERT_TRUE (testwait::until ([this] { return ! Probe::exportRunning (*main); }));
    EXPECT_TRUE (std::filesystem::exists (out / "second.cablibrary"));
    knob->gain.store (0.4f);
    Probe::pages (*main).show (CaptureComponent::capturePage);
    ASSERT_TRUE (realinput::click (tab().captureButton));
    ASSERT_TRUE (Probe::running (*main)) << tab().status.getText();
    ASSERT_TRUE (testwait::until ([this] { return Probe::replaceWindow (*main) != nullptr; }, kSweepWaitMs)) << Probe::status (*main);
    answer (Probe::replaceWindow (*main), 0);
    EXPECT_EQ (Probe::takes (*main).size(), 2u) << Probe::status (*main);
}

TEST_F (CaptureOnJack, TheReadoutsGoWithWhatTheyMeasured)
{
    auto& card = tab().cards[0];
    // The noise lifts the meter; once it stops the idle meters fall with the quiet inputs: nothing
    // holds them up. (Read after the noise stops, the meter may already have fallen a tick's worth.)
    ASSERT_TRUE (realinput::click (tab().noiseButton));
    ASSERT_TRUE (testwait::until ([this, &card] { return tab().ready.ok[3] && card.meter.level > -30.0f; })) << card.meter.level;
    ASSERT_TRUE (realinput::click (tab().noiseButton));
    ASSERT_FALSE (tab().noiseButton.getToggleState());
    ASSERT_TRUE (testwait::until ([&card] { return card.meter.level <= -60.0f && card.levelText.getText() == juce::String::fromUTF8 ("\xe2\x80\x94"); }, kSweepWaitMs))
        << card.meter.level << " " << card.levelText.getText();
    keepSnapshot (*main, "capture-meters-after-noise");

    // An input that brings back almost nothing reads the floor, as the meters do.
    knob->gain.store (1e-42f);
    ASSERT_TRUE (realinput::click (tab().captureButton));
    ASSERT_TRUE (testwait::until ([this] { return ! Probe::running (*main) && Probe::status (*main).startsWith ("REJECTED"); }, kSweepWaitMs))
        << Probe::status (*main);
    EXPECT_EQ (card.placeNote.getText(), "peak -120.0 dBFS");
    EXPECT_TRUE (Probe::status (*main).contains ("(peak -120.0 dBFS, snr ")) << Probe::status (*main);
    keepSnapshot (*main, "capture-silent-input-floor");

    // A new sweep: the last take's peaks go while the live meters measure this one.
    knob->gain.store (0.4f);
    ASSERT_TRUE (realinput::click (tab().captureButton));
    ASSERT_TRUE (Probe::running (*main));
    EXPECT_FALSE (card.placeNote.isVisible()) << card.placeNote.getText();
    EXPECT_TRUE (card.placeNote.getText().isEmpty()) << card.placeNote.getText();
    keepSnapshot (*main, "capture-sweep-without-last-peaks");
    ASSERT_TRUE (testwait::until ([this] { return ! Probe::running (*main) && ! Probe::takes (*main).empty(); }, kSweepWaitMs))
        << Probe::status (*main);
    EXPECT_TRUE (card.placeNote.getText().startsWith ("peak -")) << card.placeNote.getText();

    // The device goes while the noise plays: the meters fall with nothing left to measure.
    ASSERT_TRUE (testwait::until ([this] { return tab().noiseButton.isEnabled(); }));
    ASSERT_TRUE (realinput::click (tab().noiseButton));
    ASSERT_TRUE (testwait::until ([&card] { return card.meter.level > -30.0f; })) << card.meter.level;
    Probe::devices (*main).closeAudioDevice();
    ASSERT_TRUE (testwait::until ([&card] { return card.meter.level <= -60.0f; }, kSweepWaitMs)) << card.meter.level;
}

TEST_F (CaptureOnJack, TheStatusAndItsPanelShowWholeLinesAndTheArrivalsTheIrsShow)
{
    // The second cable is 7 samples longer, with an early copy where the first arrives: its
    // response starts rising before the first one's but peaks 7 samples after it.
    constexpr int kLater = 7;
    knob->secondDelay.store (kLater);
    knob->secondEarly.store (0.3f);
    setLevels();
    ASSERT_TRUE (realinput::click (tab().captureButton));
    ASSERT_TRUE (testwait::until ([this] { return ! Probe::running (*main) && ! Probe::takes (*main).empty(); }, kSweepWaitMs))
        << Probe::status (*main);

    // The arrivals in the take's IRs, as a user reads them in the exported files.
    const auto& irs = Probe::channelIrs (*main);
    ASSERT_EQ (irs.size(), 2u);
    std::vector<long> peaks;
    for (const auto& ir : irs)
        peaks.push_back (static_cast<long> (std::max_element (ir.begin(), ir.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }) - ir.begin()));
    EXPECT_EQ (peaks[1] - peaks[0], kLater);

    // A line for each input, every line whole: the second row leaves out whole lines only.
    juce::StringArray lines;
    lines.addLines (Probe::status (*main));
    ASSERT_GE (lines.size(), 3) << Probe::status (*main);
    EXPECT_TRUE (lines[0].startsWith ("Take 1 saved to ")) << lines[0];
    EXPECT_TRUE (lines[1].startsWith ("in1 peak ") && lines[1].endsWith (", dly +0")) << lines[1];
    EXPECT_TRUE (lines[2].startsWith ("in2 peak ") && lines[2].endsWith (", dly +7")) << lines[2];
    EXPECT_EQ (tab().status.getText(), lines[0] + "\n" + lines[1] + "  (+" + juce::String (lines.size() - 2) + " more: click to see all)");
    expectStatusUncut();
    keepSnapshot (*main, "capture-saved-status-whole-lines");

    auto* panel = openReasons();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->title.getText(), lines[0]);
    lines.remove (0);
    EXPECT_EQ (panel->list.getText(), lines.joinIntoString ("\n"));
    keepSnapshot (*panel->getTopLevelComponent(), "capture-saved-panel");
    closeReasons (*panel);
}

TEST_F (CaptureOnJack, AClippedTakesPanelShowsItsWholeHeadline)
{
    setLevels();
    // Far too hot: both inputs clip.
    knob->gain.store (8.0f);
    ASSERT_TRUE (realinput::click (tab().captureButton));
    ASSERT_TRUE (testwait::until ([this] { return ! Probe::running (*main) && Probe::status (*main).contains ("REJECTED"); }, kSweepWaitMs))
        << Probe::status (*main);
    const auto headline = tab().statusLines()[0];
    EXPECT_TRUE (headline.startsWith ("Input 1 (Mic A) clipped: this take is spoiled")) << headline;
    expectStatusUncut();
    keepSnapshot (*main, "capture-clipped-status");

    auto* panel = openReasons();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->title.getText(), headline);
    // Every row of the headline fits the title's width and the title is tall enough for them all.
    const auto font = panel->title.getFont();
    const auto rows = vesk::capture::wrappedRows (headline, font, static_cast<float> (panel->title.getWidth()));
    EXPECT_GE (rows.size(), 2) << "the headline is longer than a row";
    EXPECT_GE (static_cast<float> (panel->title.getHeight()), static_cast<float> (rows.size()) * font.getHeight());
    EXPECT_EQ (panel->title.getMinimumHorizontalScale(), 1.0f) << "never squashed";
    // Nothing is cut off below: the list and buttons stand inside the panel, under the title.
    EXPECT_GE (panel->list.getY(), panel->title.getBottom());
    EXPECT_LE (panel->okButton.getBottom(), panel->getHeight());
    keepSnapshot (*panel->getTopLevelComponent(), "capture-clipped-panel");
    closeReasons (*panel);
}

namespace
{
// The SNR the status gives input n of the capture it reports, as a card's line reads it.
juce::String statusSnrOf (const juce::String& status, int input)
{
    juce::StringArray lines;
    lines.addLines (status);
    for (const auto& line : lines)
        if (line.startsWith ("in" + juce::String (input) + " peak "))
            return "SNR " + line.fromFirstOccurrenceOf ("SNR ", false, false).upToFirstOccurrenceOf (" dB", false, false) + " dB";
    return "no line for in" + juce::String (input) + " in: " + status;
}

juce::Button* buttonIn (juce::Component& box, const juce::String& text)
{
    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

// Every card shows its live meter and level, no capture's response.
bool metersShownOn (std::array<PlaceCard, 6>& cards)
{
    for (auto& card : cards)
        if (card.response.isVisible() || card.responseNote.isVisible() || ! card.meter.isVisible() || ! card.levelText.isVisible())
            return false;
    return true;
}
}

// A sweep after a saved take is measured by the live meters on every card; once it is analysed
// each card gives this capture's response and SNR, the ones the status gives, while its question
// waits, once it is saved, and never a rejected capture's predecessor's.
TEST_F (CaptureOnJack, ASweepShowsTheLiveMetersAndThenTheReadingsOfTheCaptureItMade)
{
    auto& cards = tab().cards;
    const auto metersShown = [&cards] { return metersShownOn (cards); };
    const auto readingsOfStatus = [this, &cards]
    {
        for (int place = 0; place < 2; ++place)
        {
            auto& card = cards[static_cast<std::size_t> (place)];
            EXPECT_TRUE (card.response.isVisible() && card.responseNote.isVisible()) << "place " << place;
            EXPECT_FALSE (card.meter.isVisible()) << "place " << place;
            EXPECT_EQ (card.responseNote.getText(), statusSnrOf (Probe::status (*main), place + 1)) << "place " << place;
        }
    };

    // The Capture button offers "Capture again" from the first saved take on, until a place
    // changes: through the sweeps that follow, a question, a rejected capture.
    const auto caption = [this] { return tab().captureButton.getButtonText(); };

    setLevels();
    ASSERT_TRUE (realinput::click (tab().captureButton));
    EXPECT_EQ (caption(), "Capture") << "nothing was saved yet";
    EXPECT_FALSE (tab().captureButton.isEnabled());
    ASSERT_TRUE (testwait::until ([this] { return ! Probe::takes (*main).empty() && ! Probe::running (*main); }, kSweepWaitMs))
        << Probe::status (*main);
    ASSERT_TRUE (Probe::status (*main).startsWith ("Take 1 saved to ")) << Probe::status (*main);
    EXPECT_EQ (caption(), "Capture again");
    readingsOfStatus();
    const auto firstCurve = cards[1].response.points;
    ASSERT_FALSE (firstCurve.empty());

    // The second cable now brings an early reflection: the next capture's second response differs.
    knob->secondDelay.store (9);
    knob->secondEarly.store (0.5f);
    ASSERT_TRUE (testwait::until ([this] { return tab().captureButton.isEnabled(); })) << tab().status.getText();
    ASSERT_TRUE (realinput::click (tab().captureButton));
    ASSERT_TRUE (Probe::running (*main)) << tab().status.getText();
    ASSERT_TRUE (testwait::until (metersShown)) << "the last take's curves stay during the sweep";
    ASSERT_TRUE (testwait::until ([&cards] { return cards[0].meter.level > -40.0f && cards[1].meter.level > -40.0f; }, kSweepWaitMs))
        << "the meters measure the sweep: " << cards[0].meter.level << " " << cards[1].meter.level;
    EXPECT_TRUE (Probe::running (*main)) << "still sweeping";
    EXPECT_TRUE (metersShown());
    EXPECT_EQ (caption(), "Capture again") << "Take 1 was saved and no place changed";
    EXPECT_FALSE (tab().captureButton.isEnabled());
    keepSnapshot (*main, "capture-cards-during-second-sweep");

    // Analysed, with the same mics in the same places: the question waits, the cards show this capture.
    ASSERT_TRUE (testwait::until ([this] { return Probe::replaceWindow (*main) != nullptr; }, kSweepWaitMs)) << Probe::status (*main);
    ASSERT_TRUE (Probe::status (*main).startsWith ("Captured - replace Take 1")) << Probe::status (*main);
    readingsOfStatus();
    EXPECT_NE (cards[1].response.points, firstCurve) << "the saved take's curve was kept";
    keepSnapshot (*main, "capture-cards-while-the-question-waits");

    auto* keep = buttonIn (*Probe::replaceWindow (*main), "Keep both");
    ASSERT_NE (keep, nullptr);
    ASSERT_TRUE (realinput::click (*keep));
    ASSERT_TRUE (testwait::until ([this] { return Probe::takes (*main).size() == 2u; })) << Probe::status (*main);
    ASSERT_TRUE (Probe::status (*main).startsWith ("Take 2 saved to ")) << Probe::status (*main);
    readingsOfStatus();
    EXPECT_NE (cards[1].response.points, firstCurve);
    EXPECT_EQ (caption(), "Capture again");
    keepSnapshot (*main, "capture-cards-after-second-take");

    // A rejected capture measured no response to show: the meters come back, not Take 2's readings.
    knob->gain.store (0.0f);
    ASSERT_TRUE (testwait::until ([this] { return tab().captureButton.isEnabled(); })) << tab().status.getText();
    ASSERT_TRUE (realinput::click (tab().captureButton));
    ASSERT_TRUE (testwait::until ([this] { return ! Probe::running (*main) && Probe::status (*main).startsWith ("REJECTED"); }, kSweepWaitMs))
        << Probe::status (*main);
    EXPECT_TRUE (metersShown());
    for (auto& card : cards)
        EXPECT_TRUE (card.response.points.empty() && card.responseNote.getText().isEmpty()) << card.responseNote.getText();
    EXPECT_EQ (caption(), "Capture again") << "Take 2 is still the last saved capture of these places";
    keepSnapshot (*main, "capture-rejected-after-second-take");
}

// A capture kept after a save that failed on a full disk shows its readings on the cards; once it
// is discarded, by the Discard button and its box's own Discard, they go with it.
TEST_F (CaptureOnJack, DiscardingACaptureKeptAfterAFailedSaveTakesItsReadingsOffTheCards)
{
    auto& cards = tab().cards;
    setLevels();
    {
        const FileSizeLimit full (static_cast<rlim_t> (std::filesystem::file_size (Probe::libraryPath (*main))) + (256 << 10));
        ASSERT_TRUE (realinput::click (tab().captureButton));
        ASSERT_TRUE (testwait::until ([this] { return Probe::kept (*main) != nullptr || ! Probe::takes (*main).empty()
                                                      || Probe::status (*main).startsWith ("REJECTED"); }, kSweepWaitMs));
    }
    ASSERT_NE (Probe::kept (*main), nullptr) << Probe::status (*main);
    ASSERT_TRUE (Probe::takes (*main).empty());
    for (std::size_t place = 0; place < 2; ++place)
    {
        EXPECT_TRUE (cards[place].response.isVisible()) << "place " << place;
        EXPECT_TRUE (cards[place].responseNote.getText().startsWith ("SNR ")) << cards[place].responseNote.getText();
    }
    keepSnapshot (*main, "capture-kept-after-a-full-disk");

    ASSERT_TRUE (tab().discard.isShowing());
    ASSERT_TRUE (realinput::click (tab().discard));
    auto* box = Probe::discardWindow (*main);
    ASSERT_NE (box, nullptr);
    auto* discard = buttonIn (*box, "Discard");
    ASSERT_NE (discard, nullptr);
    ASSERT_TRUE (realinput::click (*discard));
    ASSERT_TRUE (testwait::until ([this] { return Probe::kept (*main) == nullptr; }));
    EXPECT_EQ (tab().status.getText(), "The capture was discarded: nothing was saved.");
    EXPECT_FALSE (tab().discard.isVisible());
    EXPECT_TRUE (metersShownOn (cards)) << "the discarded capture's curves stay";
    for (auto& card : cards)
        EXPECT_TRUE (card.response.points.empty() && card.responseNote.getText().isEmpty()) << card.responseNote.getText();
    keepSnapshot (*main, "capture-discarded-after-a-full-disk");
}

namespace
{
// The application's ports patched to another JACK program only, disconnected from the system's,
// as a reamp host or a patchbay does it; that program then quits.
struct PeerQuit
{
    const char* how;
    int signal;
    int peerInputs;  // fed by the application's first outputs
    int peerOutputs; // feeding its first inputs
};

void PrintTo (const PeerQuit& quit, std::ostream* out) { *out << quit.how; }

class APatchedPeerQuits : public CaptureOnJack, public ::testing::WithParamInterface<PeerQuit>
{
protected:
    static juce::BigInteger first (int n)
    {
        juce::BigInteger m;
        m.setRange (0, n, true);
        return m;
    }

    // The device's driver followed those connections of its ports, and the upkeep its start.
    bool followed (int inputs, int outputs)
    {
        auto* device = Probe::devices (*main).getCurrentAudioDevice();
        const auto starts = Probe::engine (*main).deviceStarts.load();
        return device != nullptr && vesk::connectedPorts (*device, true) == first (inputs)
               && vesk::connectedPorts (*device, false) == first (outputs) && Probe::deviceStartsSeen (*main) == starts;
    }

    // What followed() compares, for a failure's message.
    std::string seen()
    {
        auto* device = Probe::devices (*main).getCurrentAudioDevice();
        if (device == nullptr)
            return "no device";
        return "connected inputs " + vesk::connectedPorts (*device, true).toString (2).toStdString() + ", outputs "
               + vesk::connectedPorts (*device, false).toString (2).toStdString() + ", device starts "
               + std::to_string (Probe::engine (*main).deviceStarts.load()) + ", seen " + std::to_string (Probe::deviceStartsSeen (*main))
               + (device->isOpen() ? ", open" : ", closed") + (device->isPlaying() ? ", playing" : ", not playing");
    }

    // The device is open as before with every input on the cards, places A and B on theirs, and
    // the sweep on its outputs; it plays while a port is patched.
    void expectDeviceAsChosen (const char* when, const std::string& outputs, bool patched)
    {
        auto* device = Probe::devices (*main).getCurrentAudioDevice();
        ASSERT_NE (device, nullptr) << when;
        EXPECT_TRUE (device->isOpen()) << when;
        EXPECT_EQ (device->isPlaying(), patched) << when;
        EXPECT_TRUE (Probe::rule (*main).matches()) << when;
        EXPECT_EQ (Probe::rule (*main).activeOutputs(), outputs) << when;
        EXPECT_TRUE (Probe::header (*main).device.labelText().endsWith ("48 kHz")) << when << ": " << Probe::header (*main).device.labelText();
        EXPECT_EQ (tab().cards[0].inputBox.getNumItems(), 5) << when;
        EXPECT_EQ (tab().cards[0].inputBox.getText(), "In 1") << when;
        EXPECT_EQ (tab().cards[1].inputBox.getText(), "In 2") << when;
        EXPECT_TRUE (tab().ready.ok[0]) << when;
        EXPECT_NE (tab().status.getText(), "No audio input: choose a device in Setup (the gear).") << when;
    }
};
}

TEST_P (APatchedPeerQuits, AndTheDeviceRunsOnWithItsInputsAndOutputsAndCaptures)
{
    const auto& quit = GetParam();
    const std::string app = "JUCEJack";
    const Patchbay patchbay;
    ASSERT_TRUE (patchbay.running());
    JackPeer peer ("reamp", quit.peerInputs, quit.peerOutputs);
    ASSERT_TRUE (peer.running());
    const auto outputs = Probe::rule (*main).activeOutputs();
    ASSERT_EQ (outputs, "0,1");

    ASSERT_TRUE (patchbay.isolate (app));
    for (int n = 1; n <= quit.peerInputs; ++n)
        ASSERT_TRUE (patchbay.connect (app + ":out_" + std::to_string (n), peer.name() + ":in_" + std::to_string (n)));
    for (int n = 1; n <= quit.peerOutputs; ++n)
        ASSERT_TRUE (patchbay.connect (peer.name() + ":out_" + std::to_string (n), app + ":in_" + std::to_string (n)));
    ASSERT_TRUE (testwait::until ([&] { return followed (quit.peerOutputs, quit.peerInputs); })) << "the patch was not followed: " << seen();
    expectDeviceAsChosen ("patched to the other program", outputs, true);

    ASSERT_TRUE (peer.quit (quit.signal));
    EXPECT_TRUE (patchbay.unconnected (app)) << "the application's ports are left with no connection";
    ASSERT_TRUE (testwait::until ([&] { return followed (0, 0); })) << "the quit was not followed: " << seen();
    expectDeviceAsChosen ("patched to nothing", outputs, false);
    keepSnapshot (*main, (std::string ("capture-after-peer-") + quit.how).c_str());

    // Patched back through the knob: a capture works on the same device.
    ASSERT_TRUE (knob->connect (app));
    ASSERT_TRUE (testwait::until ([&] { return followed (2, 2); })) << "the knob's patch was not followed: " << seen();
    setLevels();
    ASSERT_TRUE (realinput::click (tab().captureButton));
    ASSERT_TRUE (testwait::until ([this] { return ! Probe::running (*main) && ! Probe::takes (*main).empty(); }, kSweepWaitMs))
        << Probe::status (*main);
    EXPECT_TRUE (Probe::status (*main).startsWith ("Take 1 saved to ")) << Probe::status (*main);

    // No audio passes a device patched to nothing: a capture is refused, not left waiting for it.
    ASSERT_TRUE (patchbay.isolate (app));
    ASSERT_TRUE (testwait::until ([&] { return followed (0, 0); })) << "the isolation was not followed: " << seen();
    ASSERT_TRUE (testwait::until ([this] { return tab().captureButton.isEnabled(); })) << tab().status.getText();
    ASSERT_TRUE (realinput::click (tab().captureButton));
    EXPECT_FALSE (Probe::running (*main));
    EXPECT_EQ (tab().status.getText(), "No audio device is running.");
}

INSTANTIATE_TEST_SUITE_P (CaptureOnJack, APatchedPeerQuits,
                          ::testing::Values (PeerQuit { "quits", SIGTERM, 2, 4 }, PeerQuit { "is-killed", SIGKILL, 1, 1 }),
                          [] (const ::testing::TestParamInfo<PeerQuit>& info) { return info.param.signal == SIGTERM ? "Cleanly" : "ByKill9"; });
