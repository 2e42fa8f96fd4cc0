/*
 * Drives a whole CaptureComponent and checks what its user would meet: pages, questions, status
 * texts, cards and the list of takes. A test puts state in place through CaptureComponentProbe,
 * acts by a key, a callback or a direct call such as saveTake, and reads the outcome back through
 * the same probe. A finished capture moves between being offered, while the replace question is
 * open, being kept, when a save failed but may be tried again, and being a take in the library.
 * Tests that destroy the component run the message queue afterwards, so that a late callback would
 * still show. The test of the held sweep shares a mutex and two flags with another thread, and has
 * to clear them before it installs its pause.
 */
#include "tests/app/shell/MainFixture.h"

#include "app/widgets/CaptureUi.h"
#include "persist/Leftovers.h"
#include "persist/SessionOps.h"
#include "tests/app/shell/Snapshot.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/RealMouse.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <map>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace fs = std::filesystem;

// The callback runs inside askBeforeQuit, so the count is right as soon as the call returns,
// without running the message queue.
TEST_F (MainComponent, QuitsAtOnceWhenNothingIsUnsaved)
{
    int quits = 0;
    main->askBeforeQuit ([&] { ++quits; });
    EXPECT_EQ (quits, 1);
    EXPECT_EQ (CaptureComponentProbe::quitWindow (*main), nullptr);
}

// The numbers passed to answerQuit are the answers: 0 cancels, 1 saves and quits, 2 discards and
// quits. Save and quit calls the callback only if the save leads to a take, so a refused save
// keeps the window open with its reason on show.
TEST_F (MainComponent, TheQuitQuestionsThreeAnswers)
{
    auto capture = std::make_shared<CaptureComponent::PendingCapture>();
    int quits = 0;

    // Cancel: everything stays.
    CaptureComponentProbe::kept (*main) = capture;
    main->askBeforeQuit ([&] { ++quits; });
    answerQuit (0);
    EXPECT_EQ (quits, 0);
    EXPECT_EQ (CaptureComponentProbe::kept (*main), capture);

    // Discard and quit.
    main->askBeforeQuit ([&] { ++quits; });
    answerQuit (2);
    EXPECT_EQ (quits, 1);

    // Save and quit with a save the library refuses (a capture without channels): no quit, the
    // Capture page shows why, and nothing is kept.
    quits = 0;
    // The capture is set anew, so this part does not depend on what the discard above left behind.
    CaptureComponentProbe::kept (*main) = capture;
    // Starting from another page makes the last check mean something: the failed save itself has
    // to bring the Capture page forward.
    CaptureComponentProbe::pages (*main).show (CaptureComponent::sessionPage);
    main->askBeforeQuit ([&] { ++quits; });
    answerQuit (1);
    EXPECT_EQ (quits, 0);
    EXPECT_EQ (CaptureComponentProbe::kept (*main), nullptr);
    EXPECT_TRUE (CaptureComponentProbe::status (*main).startsWith ("The take was not saved: "));
    EXPECT_TRUE (CaptureComponentProbe::status (*main).endsWith ("\nNothing was kept - capture again."));
    EXPECT_TRUE (CaptureComponentProbe::warning (*main));
    EXPECT_EQ (CaptureComponentProbe::pages (*main).shownIndex(), CaptureComponent::capturePage);
}

// A capture waiting for the replace answer is unsaved too, so quitting asks about it. Cancel
// leaves both the capture and its question as they were. Discard drops the capture and closes the
// replace question without an answer, as an answer would act on a capture that is gone.
TEST_F (MainComponent, AQuitAnswerTakesThePlaceOfTheOpenReplaceQuestion)
{
    auto offered = std::make_shared<CaptureComponent::PendingCapture>();
    CaptureComponentProbe::offered (*main) = offered;
    int replaceAnswers = 0;
    // The box is opened with a callback that counts, which tells a box that was answered from one
    // that was just closed.
    CaptureComponentProbe::replaceBox (*main).show (vesk::ui::makeAlert ("Halcyra", "Replace Take 1?", { { "Replace", 1 } }),
                                                    [&] (int) { ++replaceAnswers; }, main.get());

    int quits = 0;
    main->askBeforeQuit ([&] { ++quits; });
    answerQuit (0); // Cancel leaves the replace question open
    EXPECT_NE (CaptureComponentProbe::replaceBox (*main).window(), nullptr);
    EXPECT_EQ (CaptureComponentProbe::offered (*main), offered);

    main->askBeforeQuit ([&] { ++quits; });
    answerQuit (2);
    EXPECT_EQ (quits, 1);
    EXPECT_EQ (CaptureComponentProbe::offered (*main), nullptr);
    EXPECT_EQ (CaptureComponentProbe::replaceBox (*main).window(), nullptr);
    // An alert's answer can arrive through the message queue. Running the queue first gives a
    // stray answer its chance before the zero is checked.
    ASSERT_TRUE (testwait::throughQueue());
    EXPECT_EQ (replaceAnswers, 0);
}

TEST_F (MainComponent, ClosingTheComponentTakesItsQuestionAlongUnanswered)
{
    CaptureComponentProbe::kept (*main) = std::make_shared<CaptureComponent::PendingCapture>();
    int quits = 0;
    main->askBeforeQuit ([&] { ++quits; });
    // A SafePointer turns null when its component is deleted, so it can be compared after
    // main.reset(), where a plain pointer would dangle.
    juce::Component::SafePointer<juce::AlertWindow> box (CaptureComponentProbe::quitWindow (*main));
    ASSERT_NE (box, nullptr);
    main.reset();
    EXPECT_EQ (box, nullptr);
    ASSERT_TRUE (testwait::throughQueue());
    EXPECT_EQ (quits, 0);
}

namespace
{
// The start's sweep held between its reading of the noted folders and its writing them back, as
// a folder on a mount that does not answer holds it: until the test lets it go, or ten seconds
// have passed so that a window that waits for it ends the test instead of hanging it.
std::mutex sweepHold;
// Serves both directions: the sweep signals that it is held, the test that it may go on. Each side
// waits on its own flag, so a wake-up meant for the other one sends it back to waiting.
std::condition_variable sweepHoldChanged;
// Both flags are read and written under sweepHold.
bool sweepHeld = false, sweepReleased = false;

// Installed as a plain function pointer, which can carry no state of its own; that is why the
// mutex and the flags stand at namespace scope. It reports that the sweep has arrived, then
// sleeps. The wait gives the mutex back while it sleeps, so the test can read sweepHeld and
// releaseSweep can set its flag.
void holdSweep()
{
    std::unique_lock lock (sweepHold);
    sweepHeld = true;
    sweepHoldChanged.notify_all();
    // The flag is checked before sleeping, so a release that came first is not lost: the wait then
    // returns at once.
    sweepHoldChanged.wait_for (lock, std::chrono::seconds (10), [] { return sweepReleased; });
}

void releaseSweep()
{
    const std::lock_guard lock (sweepHold);
    sweepReleased = true;
    sweepHoldChanged.notify_all();
}

// Every name in the folder, with each file's bytes.
std::map<std::string, std::string> contentsOf (const fs::path& folder)
{
    // A map sorts by name, so two readings of the same folder compare equal whatever order the
    // directory iterator gives.
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator (folder))
    {
        std::ifstream in (entry.path(), std::ios::binary);
        contents[entry.path().filename().string()] = { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
    }
    return contents;
}
}

// A window closed while the start's sweep of remembered folders is held goes without it; the
// sweep, let go later, ends and writes nothing in the data folder the window left.
TEST_F (MainComponent, ClosingTheWindowLeavesAHeldSweepThatThenWritesNothing)
{
    namespace transfer = vesk::library::transfer;
    main.reset();
    // The sweep of the window just closed has to end first: still running, it would add to the
    // count of one that is checked below.
    ASSERT_TRUE (startSweepsEnded());
    // A remembered export folder gives the sweep a list it would write back.
    const auto exports = data / "exports";
    fs::create_directories (exports);
    transfer::rememberWorkPlace (exports);
    const auto tmp = data / "tmp";
    // This is the list the sweep would write back. Without it there would be nothing to write, and
    // unchanged contents would prove nothing.
    ASSERT_TRUE (fs::exists (tmp / "work-places"));
    {
        // Cleared before the pause is installed: with sweepReleased still set from an earlier run,
        // the new sweep would pass straight through.
        const std::lock_guard lock (sweepHold);
        sweepHeld = sweepReleased = false;
    }

    // This comes before the window is made, because making it starts the sweep. The previous pause
    // is remembered and put back at the end, so that later tests are not held.
    const auto saved = transfer::detail::replaceSweepPause (&holdSweep);
    main = std::make_unique<CaptureComponent> (libraryPath());
    {
        // The window may be closed only once the sweep stands in the pause. Closed earlier, it
        // could be gone before the sweep had read its list, which is a different case.
        std::unique_lock lock (sweepHold);
        ASSERT_TRUE (sweepHoldChanged.wait_for (lock, std::chrono::seconds (10), [] { return sweepHeld; })) << "the sweep was held";
    }
    // Read while the sweep stands still and before the window closes, so the later comparison
    // covers the closing as well as the rest of the sweep.
    const auto before = contentsOf (tmp);
    main.reset();
    // A count of 1 shows that main.reset() came back with the sweep still held. Had it waited, the
    // ten-second limit in holdSweep would have let the sweep end, and the count would be 0.
    EXPECT_EQ (transfer::detail::sweepsRunning(), 1) << "the window waited until the held sweep ended";

    releaseSweep();
    // The folder can be compared only after the sweep has ended, since until then it could still
    // write. EXPECT instead of ASSERT lets the test go on and put the old pause back even if this
    // fails.
    EXPECT_TRUE (startSweepsEnded()) << "the sweep let go ends";
    transfer::detail::replaceSweepPause (saved);
    EXPECT_EQ (contentsOf (tmp), before) << "the sweep wrote in the data folder after the window went";
}

// The header is 70 high where there is room, and the pages get the remainder: 880 - 70 = 810. In a
// window 60 high the header shrinks to 60 and the pages end at height 0, not at -10.
TEST_F (MainComponent, TheHeaderTakesTheTopAndThePagesTheRest)
{
    main->setSize (1280, 880);
    EXPECT_EQ (CaptureComponentProbe::header (*main).getBounds(), juce::Rectangle<int> (0, 0, 1280, 70));
    EXPECT_EQ (CaptureComponentProbe::pages (*main).getBounds(), juce::Rectangle<int> (0, 70, 1280, 810));

    main->setSize (1040, 60);
    EXPECT_EQ (CaptureComponentProbe::header (*main).getHeight(), 60);
    EXPECT_EQ (CaptureComponentProbe::pages (*main).getHeight(), 0);
}

namespace
{
int shown (CaptureComponent& c)
{
    return CaptureComponentProbe::pages (c).shownIndex();
}

// The character is passed twice, as the key code and as the text typed, so the press carries both
// as one from a keyboard does.
juce::KeyPress key (char c, juce::ModifierKeys modifiers = {})
{
    return juce::KeyPress (c, modifiers, static_cast<juce::juce_wchar> (c));
}

// An overlay that counts the keys it hears.
struct Overlay final : juce::Component
{
    bool keyPressed (const juce::KeyPress&) override
    {
        ++heard;
        // True reports the key as used, which is the answer that main->keyPressed passes on for
        // Escape.
        return true;
    }
    int heard = 0;
};
}

// Two results are checked for each key: whether it was used, and which page is shown. A page key
// counts as used even if its page is not allowed; the page then stays where it was. In setNavFacts
// the first flag is the rig, which opens Capture, and the second the takes, which open Mix and
// Export.
TEST_F (MainComponent, PageKeysFollowWhatTheSessionAllows)
{
    ASSERT_TRUE (CaptureComponentProbe::hasLibrary (*main));
    EXPECT_TRUE (CaptureComponentProbe::chain (*main).isEnabled());
    EXPECT_EQ (shown (*main), CaptureComponent::capturePage); // where construction ends

    // A new session: no rig, no takes. Every page key is used; only Session is allowed.
    EXPECT_TRUE (main->keyPressed (key ('1')));
    EXPECT_EQ (shown (*main), CaptureComponent::sessionPage);
    for (char c : { '2', '3', '4' })
    {
        EXPECT_TRUE (main->keyPressed (key (c))) << c;
        EXPECT_EQ (shown (*main), CaptureComponent::sessionPage) << c;
    }
    // Keys that stand for no page are returned unused, so that something else can still act on
    // them.
    EXPECT_FALSE (main->keyPressed (key ('5')));
    EXPECT_FALSE (main->keyPressed (key ('a')));

    CaptureComponentProbe::setNavFacts (*main, true, false);
    EXPECT_TRUE (main->keyPressed (key ('2')));
    EXPECT_EQ (shown (*main), CaptureComponent::capturePage);
    EXPECT_TRUE (main->keyPressed (key ('3')));
    EXPECT_EQ (shown (*main), CaptureComponent::capturePage);

    // Takes without a rig: Mix and Export open although Capture is not allowed, so the pages are
    // judged one by one and not as a chain where each needs the one before.
    CaptureComponentProbe::setNavFacts (*main, false, true);
    EXPECT_TRUE (main->keyPressed (key ('3')));
    EXPECT_EQ (shown (*main), CaptureComponent::mixPage);
    EXPECT_TRUE (main->keyPressed (key ('4')));
    EXPECT_EQ (shown (*main), CaptureComponent::exportPage);

    // With a modifier the same digit is no page key: it is returned unused and the page stays.
    EXPECT_FALSE (main->keyPressed (key ('1', juce::ModifierKeys::commandModifier)));
    EXPECT_EQ (shown (*main), CaptureComponent::exportPage);
}

// The steps are in page order: 0 Session, 1 Capture, 2 Mix, 3 Export. With a rig and no takes the
// first two are enabled.
TEST_F (MainComponent, TheChainShowsTheCurrentPageAndWhatIsAllowed)
{
    CaptureComponentProbe::setNavFacts (*main, true, false);
    main->keyPressed (key ('1'));
    const auto& steps = CaptureComponentProbe::chain (*main).steps;
    EXPECT_TRUE (steps[0].current);
    EXPECT_FALSE (steps[1].current);
    EXPECT_TRUE (steps[0].enabled);
    EXPECT_TRUE (steps[1].enabled);
    EXPECT_FALSE (steps[2].enabled);
    EXPECT_FALSE (steps[3].enabled);

    // A click on a disabled step does nothing; on an enabled one it shows that page.
    auto& chain = CaptureComponentProbe::chain (*main);
    // onStep is called directly, so the refusal has to come from its handler and not from a button
    // that ignores the mouse. Step 2 needs a take and leaves the Session page up; step 1 needs the
    // rig, which is there.
    chain.onStep (2);
    EXPECT_EQ (shown (*main), CaptureComponent::sessionPage);
    chain.onStep (1);
    EXPECT_EQ (shown (*main), CaptureComponent::capturePage);
    EXPECT_TRUE (chain.steps[1].current);
    // A reason stands on step 1 although that step is enabled here, so a text in reasons does not
    // mean that the step is off; enabled says that. Session needs nothing and has no reason.
    EXPECT_EQ (chain.reasons[1], "Describe the cabinet on the Session page first");
    EXPECT_EQ (chain.reasons[2], "Capture a take first");
    EXPECT_TRUE (chain.reasons[0].isEmpty());
}

TEST_F (MainComponent, EveryPageStepsToItsNeighboursWithTheSameBar)
{
    main->setSize (1280, 880);
    // The clicks below are real mouse events, which need a window that is on the desktop and
    // showing. The test therefore waits until it is.
    main->addToDesktop (0);
    main->setVisible (true);
    ASSERT_TRUE (testwait::until ([this] { return main->isShowing(); }));
    CaptureComponentProbe::setNavFacts (*main, true, true);

    // The arrows are written as UTF-8 bytes and have to go through fromUTF8, because juce::String
    // takes a plain char literal as ASCII.
    const auto back = [] (const char* page) { return juce::String::fromUTF8 ("\xe2\x80\xb9  ") + page; };
    const auto forward = [] (const char* page) { return juce::String (page) + juce::String::fromUTF8 ("  \xe2\x80\xba"); };
    struct Case
    {
        int page;
        PrevNext* bar;
        juce::String prev, next; // empty: the button is hidden
        // The page each button leads to, or -1 where the button is hidden. The loop skips a button
        // without text before it looks at this value.
        int prevGoesTo, nextGoesTo;
    };
    const Case cases[] = {
        { CaptureComponent::sessionPage, &CaptureComponentProbe::sessionTab (*main).footer, {}, forward ("Capture"), -1,
          CaptureComponent::capturePage },
        { CaptureComponent::capturePage, &CaptureComponentProbe::captureTab (*main).prevNext, back ("Session"), forward ("Mix"),
          CaptureComponent::sessionPage, CaptureComponent::mixPage },
        { CaptureComponent::mixPage, &CaptureComponentProbe::reviewTab (*main).pager, back ("Capture"), forward ("Export"),
          CaptureComponent::capturePage, CaptureComponent::exportPage },
        { CaptureComponent::exportPage, &CaptureComponentProbe::exportTab (*main).prevNext, back ("Mix"), {},
          CaptureComponent::mixPage, -1 },
    };
    for (const auto& c : cases)
    {
        for (const auto& [button, text, goesTo] : { std::tuple { &c.bar->prev, c.prev, c.prevGoesTo },
                                                    std::tuple { &c.bar->next, c.next, c.nextGoesTo } })
        {
            // Shown again for each button, because the click on the first one has already moved to
            // a neighbouring page.
            CaptureComponentProbe::pages (*main).show (c.page);
            EXPECT_EQ (button->isVisible(), text.isNotEmpty()) << c.page;
            keepSnapshot (CaptureComponentProbe::pages (*main), ("stepper-page-" + std::to_string (c.page)).c_str());
            if (text.isEmpty())
                continue;
            EXPECT_EQ (button->getButtonText(), text);
            // The width does not follow the text, so the buttons keep their size from page to
            // page.
            EXPECT_EQ (button->getWidth(), 124);
            ASSERT_TRUE (realmouse::click (*button)) << c.page << " " << text;
            EXPECT_EQ (shown (*main), goesTo) << c.page << " " << text;
        }
    }

    // Without a rig the Session page's way on looks disabled and says what is missing.
    CaptureComponentProbe::setNavFacts (*main, false, true);
    auto& footer = CaptureComponentProbe::sessionTab (*main).footer;
    CaptureComponentProbe::pages (*main).show (CaptureComponent::sessionPage);
    // The tolerance is needed because JUCE keeps a component's alpha in 8 bits: 0.45 is stored as
    // 115 of 255 and read back as about 0.451.
    EXPECT_NEAR (footer.next.getAlpha(), 0.45f, 0.01f);
    EXPECT_EQ (footer.next.getTooltip(), "Describe the cabinet on the Session page first");
    EXPECT_TRUE (footer.caption.isVisible());
    EXPECT_EQ (footer.caption.getText(), "Fill in the fields in red to go on to Capture.");
    keepSnapshot (CaptureComponentProbe::pages (*main), "session-footer-no-rig");
    CaptureComponentProbe::setNavFacts (*main, true, true);
    EXPECT_NEAR (footer.next.getAlpha(), 1.0f, 0.01f);
    EXPECT_FALSE (footer.caption.isVisible());
}

// While a visible overlay lies over the pages, plain digits are used up without changing the page.
// Digits with a modifier and letters are returned unused, and neither kind reaches the overlay.
// Escape is handed on to it, so that it can close itself.
TEST_F (MainComponent, AnOverlayHearsEscapeAndPageKeysNeverActBehindIt)
{
    CaptureComponentProbe::setNavFacts (*main, true, true);
    // A local goes before the fixture's main does, and JUCE's Component destructor takes it off
    // its parent, so main is not left with a dangling child.
    Overlay overlay;
    main->addAndMakeVisible (overlay);

    EXPECT_TRUE (main->keyPressed (key ('1')));
    EXPECT_EQ (shown (*main), CaptureComponent::capturePage);
    EXPECT_TRUE (main->keyPressed (key ('9')));
    EXPECT_FALSE (main->keyPressed (key ('1', juce::ModifierKeys::shiftModifier)));
    EXPECT_FALSE (main->keyPressed (key ('x')));
    EXPECT_EQ (overlay.heard, 0);

    EXPECT_TRUE (main->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (overlay.heard, 1);

    // Hiding is enough to bring the page keys back; the overlay is still a child of main at this
    // point.
    overlay.setVisible (false);
    EXPECT_TRUE (main->keyPressed (key ('1')));
    EXPECT_EQ (shown (*main), CaptureComponent::sessionPage);
}

// One path is wanted, no more and no fewer, with the ending .cabpack in either case or .zip. A
// file called just ".cabpack" has no name before its ending and is refused.
TEST_F (MainComponent, ADropIsTakenOnlyAsOnePackFile)
{
    struct Case
    {
        juce::StringArray files;
        bool taken;
    };
    const Case cases[] = {
        { { "/home/me/rig.CABPACK" }, true },
        { { "/home/me/rig.cabpack" }, true },
        { { "/home/me/rig pack.zip" }, true },
        { { "/home/me/take.wav" }, false },
        { { "/home/me/.cabpack" }, false },
        { { "/home/me/a.cabpack", "/home/me/b.cabpack" }, false },
        { {}, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (main->isInterestedInFileDrag (c.files), c.taken) << c.files.joinIntoString (",");

    // Not while a pack is being opened.
    CaptureComponentProbe::packOpening (*main) = std::make_unique<CaptureComponent::PackOpening>();
    EXPECT_FALSE (main->isInterestedInFileDrag ({ "/home/me/rig.cabpack" }));
    // Cleared so that the drops below are judged by their files alone, not refused because an
    // opening is under way.
    CaptureComponentProbe::packOpening (*main).reset();

    // A drop the window did not want is ignored; one it wanted opens later, not during the drop.
    main->filesDropped ({ "/home/me/a.cabpack", "/home/me/b.cabpack" }, 0, 0);
    main->filesDropped ({ "/home/me/rig.cabpack" }, 0, 0);
    main.reset(); // the deferred opening finds the component gone and does nothing
    // Runs the deferred opening after the component has gone. A call that still used the component
    // would show itself here.
    ASSERT_TRUE (testwait::throughQueue());
}

namespace
{
// The start library cannot be made: its folder would have to be a file.
class WithoutLibrary : public MainComponent
{
protected:
    fs::path libraryPath() const override
    {
        // "plain" is made as a regular file, so no folder of that name can be created and the
        // database path below it cannot exist. The unnamed stream closes at the end of the
        // statement, so the file is there before the path is returned.
        std::ofstream (data / "plain") << "x";
        return data / "plain" / "library.db";
    }
};
}

// Without a library the page key is returned unused, unlike in a session where the page is just
// not allowed yet: there the key is used and the page stays. A pack file that would otherwise be
// welcome is refused too.
TEST_F (WithoutLibrary, HeaderPagesAndChainAreOffAndNothingIsTaken)
{
    ASSERT_FALSE (CaptureComponentProbe::hasLibrary (*main));
    EXPECT_FALSE (CaptureComponentProbe::header (*main).isEnabled());
    EXPECT_FALSE (CaptureComponentProbe::pages (*main).isEnabled());
    EXPECT_FALSE (CaptureComponentProbe::chain (*main).isEnabled());
    EXPECT_EQ (shown (*main), CaptureComponent::capturePage);

    EXPECT_FALSE (main->isInterestedInFileDrag ({ "/home/me/rig.cabpack" }));
    EXPECT_FALSE (main->keyPressed (key ('1')));
    EXPECT_EQ (shown (*main), CaptureComponent::capturePage);
}

TEST_F (MainComponent, AnInterruptedSweepIsReportedByTheUpkeep)
{
    // Sets the engine's flag by hand. One round of the upkeep has to take it, leaving it false, so
    // that the same interruption is not reported again in the next round.
    CaptureComponentProbe::engine (*main).interrupted = true;
    CaptureComponentProbe::tick (*main);
    EXPECT_FALSE (CaptureComponentProbe::engine (*main).interrupted.load());
    EXPECT_EQ (CaptureComponentProbe::status (*main), "Capture interrupted: the audio device stopped or restarted during the sweep. "
                                                      "Nothing was saved - capture again.");
    EXPECT_TRUE (CaptureComponentProbe::warning (*main));
}

namespace
{
// One microphone's finished capture, as the hand-back keeps it, with frames samples of audio.
std::shared_ptr<CaptureComponent::PendingCapture> oneMicCapture (std::size_t frames)
{
    auto capture = std::make_shared<CaptureComponent::PendingCapture>();
    vesk::MicPlacement mic;
    mic.kind = "grille";
    mic.slot = "grille_a";
    mic.input = 1;
    mic.radiusMm = 40.0;
    mic.angleDeg = 90.0;
    mic.aimDeg = 0.0;
    mic.unitText = "cm";
    // The lists of a capture run side by side with one entry for each microphone: placements,
    // models, reports, irs, delays, latencies and raw. A test that adds a microphone has to extend
    // them all.
    capture->run.placements = { mic };
    capture->run.models = { std::nullopt };
    // A fixed start in milliseconds, so that a take's time can be checked exactly: the retake test
    // adds 60000 and expects 1767225660000.
    capture->run.startedAtMs = 1767225600000;
    capture->run.interfaceName = "Loopback";
    capture->result.ok = true;
    // These values return as text in the tests below: the peak as "peak -6.0 dBFS" on the card,
    // the SNR as "SNR 62.0 dB".
    capture->result.reports = { qz::GateReport { .peakDbfs = -6.0, .detectionRatio = 900.0, .snrDb = 62.0 } };
    // The response is a tenth of the recording: 4800 frames give 480 samples. It is held twice, as
    // double in result and as float in capture->irs, and both have the same length here.
    capture->result.irs = { std::vector<double> (frames / 10, 0.25) };
    capture->result.delays = { 0 };
    capture->result.latencies = { 64 };
    capture->raw = { std::vector<float> (frames, 0.5f) };
    capture->irs = { std::vector<float> (frames / 10, 0.25f) };
    capture->sampleRate = 48000;
    // The status after a save ends with this text as it stands, which is why the tests expect the
    // line "in1 peak -6.0 dBFS".
    capture->summary = "in1 peak -6.0 dBFS";
    return capture;
}
}

TEST_F (MainComponent, ASaveOnAFullDiskKeepsTheCaptureAndRetrySavesIt)
{
    using Probe = CaptureComponentProbe;
    // Saving needs an open session. Without one the save would fail for that reason, and the limit
    // on the file would not be tested.
    ASSERT_TRUE (Probe::currentSession (*main).has_value());
    const auto capture = oneMicCapture (1 << 20); // 4 MB of recording
    Probe::kept (*main) = capture;
    {
        // The library file may grow by 256 KB, while the recording alone needs 4 MB, so the save
        // runs out of room. The limit ends with this block, and the second try runs without it.
        const FileSizeLimit limit (static_cast<rlim_t> (fs::file_size (Probe::libraryPath (*main))) + (256 << 10));
        Probe::captureTab (*main).retrySave.onClick();
    }
    // It is the same object, not a copy. A full disk can be cleared, so the capture stays for
    // another try, whereas a capture that the library refuses is dropped.
    EXPECT_EQ (Probe::kept (*main), capture);
    EXPECT_TRUE (Probe::takes (*main).empty());
    EXPECT_TRUE (Probe::status (*main).startsWith ("The take was not saved: ")) << Probe::status (*main);
    EXPECT_TRUE (Probe::status (*main).endsWith ("\nThe capture is kept: free some disk space, then Retry saving - or Discard it."))
        << Probe::status (*main);
    EXPECT_TRUE (Probe::warning (*main));
    EXPECT_TRUE (Probe::captureTab (*main).retrySave.isVisible());
    EXPECT_TRUE (Probe::captureTab (*main).discard.isVisible());

    // Space again: Retry saving writes the take and the buttons go.
    Probe::captureTab (*main).retrySave.onClick();
    EXPECT_EQ (Probe::kept (*main), nullptr);
    ASSERT_EQ (Probe::takes (*main).size(), 1u);
    // The number is still 1: the failed try used up no take number and left no half-written take
    // behind.
    EXPECT_EQ (Probe::takes (*main)[0].number, 1);
    EXPECT_EQ (Probe::status (*main),
               "Take 1 saved to " + juce::String (Probe::currentSession (*main)->name) + " (1 mics, one sweep)\nin1 peak -6.0 dBFS");
    EXPECT_FALSE (Probe::warning (*main));
    EXPECT_FALSE (Probe::captureTab (*main).retrySave.isVisible());
}

// The question comes if the new capture has the same microphones in the same places as the last
// take. Its answers are 1 to replace, 2 to discard the new capture and 0 to keep both. A first
// take, or one with a moved microphone, is saved without asking.
TEST_F (MainComponent, ARetakeOfTheSameMicsAsksWhetherItReplacesTheLastTake)
{
    using Probe = CaptureComponentProbe;
    const auto session = juce::String (Probe::currentSession (*main)->name);
    Probe::saveTake (*main, oneMicCapture (4800));
    ASSERT_EQ (Probe::takes (*main).size(), 1u) << Probe::status (*main);
    EXPECT_EQ (Probe::replaceWindow (*main), nullptr) << "the first take has nothing to replace";

    // Replace: still one take, number 1, with the new capture's time.
    auto retake = oneMicCapture (4800);
    // A minute later, so that the time of the take shows which of the two captures it now holds.
    retake->run.startedAtMs += 60000;
    Probe::saveTake (*main, retake);
    auto* box = Probe::replaceWindow (*main);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Replace Take 1?");
    // While the question is open the capture is held as offered and is not in the library yet. The
    // answer settles it, and offered is empty again.
    EXPECT_EQ (Probe::offered (*main), retake);
    answer (box, 1);
    EXPECT_EQ (Probe::offered (*main), nullptr);
    ASSERT_EQ (Probe::takes (*main).size(), 1u);
    EXPECT_EQ (Probe::takes (*main)[0].number, 1);
    EXPECT_EQ (Probe::takes (*main)[0].capturedAt, 1767225660000);
    EXPECT_EQ (Probe::status (*main), "Take 1 replaced in " + session + " (1 mics, one sweep)\nin1 peak -6.0 dBFS");

    // Moved microphone: a new take at once, no question.
    auto moved = oneMicCapture (4800);
    // From 40 to 55 mm: a change of radius alone makes it another placement.
    moved->run.placements[0].radiusMm = 55.0;
    Probe::saveTake (*main, moved);
    EXPECT_EQ (Probe::replaceWindow (*main), nullptr);
    ASSERT_EQ (Probe::takes (*main).size(), 2u);

    // Discard leaves the last take as it was; Keep both adds a take.
    auto again = oneMicCapture (4800);
    // At 55 mm this matches take 2 and not take 1. The comparison is with the last take, and so
    // the status after the discard names Take 2.
    again->run.placements[0].radiusMm = 55.0;
    Probe::saveTake (*main, again);
    answer (Probe::replaceWindow (*main), 2);
    EXPECT_EQ (Probe::takes (*main).size(), 2u);
    EXPECT_EQ (Probe::status (*main), "Capture discarded - Take 2 kept unchanged.");
    // Discarding left the library as it was, so the same capture raises the same question again; 0
    // then adds it under the next number.
    Probe::saveTake (*main, again);
    answer (Probe::replaceWindow (*main), 0);
    ASSERT_EQ (Probe::takes (*main).size(), 3u);
    EXPECT_EQ (Probe::takes (*main)[2].number, 3);
}

// A saved capture leaves its curve, its SNR line and its level note on the card; the lists that
// the save refreshes do not take them. Deleting the take or opening another session forgets them.
TEST_F (MainComponent, TheLastCapturesCurvesLeaveTheCardsWithTheTakeOrTheSession)
{
    using Probe = CaptureComponentProbe;
    auto& card = Probe::captureTab (*main).cards[0];
    const auto saveOne = [this]
    {
        const auto capture = oneMicCapture (4800);
        // The placements are set before showLevels, which uses them to find the card that each
        // report belongs to.
        Probe::captureRun (*main).placements = capture->run.placements;
        Probe::showLevels (*main, capture->result.reports);
        Probe::saveTake (*main, capture);
    };
    // The meter gives way to the results: it is hidden while they stand on the card and comes back
    // when they are forgotten.
    const auto showsCapture = [&card]
    {
        return ! card.response.points.empty() && card.response.isVisible() && card.responseNote.getText() == "SNR 62.0 dB"
               && card.placeNote.getText() == "peak -6.0 dBFS" && ! card.meter.isVisible();
    };
    // Looks at the curves kept by the component as well as at the card, since one could be emptied
    // without the other.
    const auto forgotten = [&card, this]
    {
        return card.response.points.empty() && ! card.response.isVisible() && card.responseNote.getText().isEmpty()
               && card.placeNote.getText().isEmpty() && card.meter.isVisible()
               && std::all_of (Probe::placeResponses (*main).begin(), Probe::placeResponses (*main).end(),
                               [] (const auto& curve) { return curve.empty(); });
    };

    saveOne();
    ASSERT_EQ (Probe::takes (*main).size(), 1u) << Probe::status (*main);
    EXPECT_TRUE (showsCapture());
    EXPECT_TRUE (Probe::status (*main).startsWith ("Take 1 saved to ")) << Probe::status (*main);

    // triggerClick sends the click through the message queue, so the window is not there yet when
    // the call returns and has to be waited for.
    Probe::reviewTab (*main).deleteTakeButton.triggerClick();
    ASSERT_TRUE (testwait::until ([this] { return Probe::deleteTakeWindow (*main) != nullptr; }));
    answer (Probe::deleteTakeWindow (*main), 1);
    ASSERT_TRUE (Probe::takes (*main).empty());
    EXPECT_TRUE (forgotten()) << "the take is deleted";

    // The only take has just been deleted, so this save has nothing to replace and goes through
    // without a question.
    saveOne();
    ASSERT_TRUE (showsCapture());
    auto& library = Probe::library (*main);
    // The session is written straight into the library, so the component's own list does not hold
    // it until the list is read again.
    const auto other = library.guard ("test", [&library] { return vesk::library::insertSession (library, "Other cab", "me", "cm"); });
    ASSERT_TRUE (other.ok());
    Probe::header (*main).onBeforeSessionMenu(); // reads the sessions again, as the session menu does
    const auto& sessions = Probe::sessions (*main);
    // onSessionChosen takes a row of the list and not a session's id, so the row is looked up
    // first.
    const auto row = std::find_if (sessions.begin(), sessions.end(), [&other] (const auto& s) { return s.id == other.value(); });
    ASSERT_NE (row, sessions.end());
    Probe::header (*main).onSessionChosen (static_cast<int> (row - sessions.begin()));
    ASSERT_EQ (Probe::currentSession (*main)->name, "Other cab");
    EXPECT_TRUE (forgotten()) << "another session is open";
}

// A capture whose save keeps nothing takes its curves and SNR lines off the cards, as Discard does.
TEST_F (MainComponent, ACaptureASaveDropsLeavesTheCards)
{
    using Probe = CaptureComponentProbe;
    const struct
    {
        const char* what;
        bool sessionOpen;
        // Just the end of the status is compared, because in the first row the library's own
        // reason comes before it.
        const char* statusEnd;
    } rows[] = {
        { "two mics in one slot, refused by the library", true, "\nNothing was kept - capture again." },
        { "no session open", false, "The take was not saved: no session is open." },
    };
    main->setSize (1280, 800);
    main->addToDesktop (0);
    main->setVisible (true);
    Probe::pages (*main).show (CaptureComponent::capturePage);
    ASSERT_TRUE (testwait::until ([this] { return main->isShowing(); }));
    auto& card = Probe::captureTab (*main).cards[0];
    for (const auto& row : rows)
    {
        auto capture = oneMicCapture (4800);
        // The copy gives two microphones the slot grille_a, which the library refuses. The other
        // lists grow with it, so that the shared slot is what the save fails on and not lists of
        // unequal length.
        capture->run.placements.push_back (capture->run.placements[0]);
        capture->run.models.push_back (std::nullopt);
        capture->result.reports.push_back (capture->result.reports[0]);
        capture->result.irs.push_back (capture->result.irs[0]);
        capture->result.delays.push_back (0);
        capture->result.latencies.push_back (64);
        capture->raw.push_back (capture->raw[0]);
        capture->irs.push_back (capture->irs[0]);
        // A copy, put back at the end of the row, so that the row without a session does not leave
        // the component without one.
        const auto session = Probe::currentSession (*main);
        if (! row.sessionOpen)
            Probe::currentSession (*main).reset();
        Probe::captureRun (*main) = capture->run;
        Probe::handBack (*main, *capture);
        EXPECT_TRUE (Probe::status (*main).endsWith (row.statusEnd)) << row.what << ": " << Probe::status (*main);
        EXPECT_EQ (Probe::kept (*main), nullptr) << row.what;
        EXPECT_TRUE (card.response.points.empty() && ! card.response.isVisible()) << row.what;
        EXPECT_TRUE (card.responseNote.getText().isEmpty()) << row.what << ": " << card.responseNote.getText();
        EXPECT_TRUE (card.meter.isVisible()) << row.what;
        Probe::currentSession (*main) = session;
    }
}

// The reports follow the order of the placements, and the slot picks the card: grille_a is card 0
// and room is card 4. The input number plays no part in that; it is named in the warning, as Input
// 3.
TEST_F (MainComponent, TheCardsShowEachMicsLevelLineAndItsWarningsLeadTheNextStatus)
{
    using Probe = CaptureComponentProbe;
    auto& cards = Probe::captureTab (*main).cards;
    vesk::MicPlacement a, room;
    a.slot = "grille_a";
    a.input = 1;
    room.slot = "room";
    room.input = 3;
    Probe::captureRun (*main).placements = { a, room };
    // A peak of -0.5 dBFS is marked hot in amber, while -12.0 further down stays dim. For a
    // clipped input the overload text takes the place of the peak, so -3.0 is not shown.
    Probe::showLevels (*main, { qz::GateReport { .peakDbfs = -0.5 }, qz::GateReport { .clipped = true, .peakDbfs = -3.0, .clipRun = 5 } });

    EXPECT_EQ (cards[0].placeNote.getText(), "peak -0.5 dBFS hot");
    EXPECT_EQ (cards[0].placeNote.findColour (juce::Label::textColourId), captureui::kAmber);
    EXPECT_TRUE (cards[0].placeNote.isVisible());
    EXPECT_EQ (cards[4].placeNote.getText(), "OVERLOAD - clipped");
    EXPECT_EQ (cards[4].placeNote.findColour (juce::Label::textColourId), CaptureComponent::kClipRed);
    EXPECT_FALSE (cards[1].placeNote.isVisible());

    const juce::String warning = "Input 3 (Room mic) clipped: this take is spoiled - turn the gain down and capture again.";
    EXPECT_TRUE (Probe::levelLine (*main).isEmpty()) << "the warning waits for the next status";
    // Setting a status brings up the warnings that were waiting. The status after the next levels
    // brings none, and the line becomes empty.
    main->setCaptureStatus ("REJECTED", true);
    EXPECT_EQ (Probe::levelLine (*main), warning);

    // The next capture's lines replace them: a place it did not use shows none.
    Probe::captureRun (*main).placements = { a };
    Probe::showLevels (*main, { qz::GateReport { .peakDbfs = -12.0 } });
    EXPECT_EQ (cards[0].placeNote.getText(), "peak -12.0 dBFS");
    EXPECT_EQ (cards[0].placeNote.findColour (juce::Label::textColourId), captureui::kDim);
    EXPECT_FALSE (cards[4].placeNote.isVisible());
    main->setCaptureStatus ("next", false);
    EXPECT_TRUE (Probe::levelLine (*main).isEmpty());
}

// The number of takes tells what each key did: r replaces and d discards, so it stays at 1; k,
// Return and Escape each keep both, so it goes to 2, 3 and 4. Return and Escape, pressed without
// thinking, thus lose no audio.
TEST_F (MainComponent, TheReplaceQuestionAnswersToItsLettersReturnAndEscape)
{
    using Probe = CaptureComponentProbe;
    const auto session = juce::String (Probe::currentSession (*main)->name);
    Probe::saveTake (*main, oneMicCapture (4800));
    ASSERT_EQ (Probe::takes (*main).size(), 1u);

    // Each key goes to the box as the keyboard would; the box goes once its answer is delivered.
    const auto press = [this] (const juce::KeyPress& key)
    {
        // The same microphone in the same place again, which is what raises the question for each
        // key.
        Probe::saveTake (*main, oneMicCapture (4800));
        juce::Component::SafePointer<juce::AlertWindow> box (Probe::replaceWindow (*main));
        // An ASSERT inside a lambda leaves just the lambda. The test goes on with the next key,
        // and the failure is still reported.
        ASSERT_NE (box, nullptr);
        // Called through the base class, where keyPressed is public.
        EXPECT_TRUE (static_cast<juce::Component*> (box.getComponent())->keyPressed (key));
        ASSERT_TRUE (testwait::until ([&box] { return box == nullptr; }));
    };
    press (juce::KeyPress ('r'));
    EXPECT_EQ (Probe::takes (*main).size(), 1u);
    EXPECT_EQ (Probe::status (*main), "Take 1 replaced in " + session + " (1 mics, one sweep)\nin1 peak -6.0 dBFS");
    press (juce::KeyPress ('d'));
    EXPECT_EQ (Probe::status (*main), "Capture discarded - Take 1 kept unchanged.");
    press (juce::KeyPress ('k'));
    EXPECT_EQ (Probe::takes (*main).size(), 2u);
    press (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (Probe::takes (*main).size(), 3u);
    press (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (Probe::takes (*main).size(), 4u);
}

TEST_F (MainComponent, DiscardAsksBeforeTheUnsavedCaptureGoes)
{
    using Probe = CaptureComponentProbe;
    auto& tab = Probe::captureTab (*main);
    const auto capture = oneMicCapture (4800);
    Probe::kept (*main) = capture;
    // The capture was put in place behind the component's back, so the page has to be refreshed
    // before its Discard button shows.
    main->refreshCapturePage();
    ASSERT_TRUE (tab.discard.isVisible());

    tab.discard.onClick();
    auto* box = Probe::discardWindow (*main);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Discard the capture");
    EXPECT_TRUE (box->getDescription().endsWith ("Discard the capture that was not saved? Its audio is lost."));
    // In this question 0 cancels and 1 discards. After Cancel the button has to ask anew, so the
    // window is fetched again for the second answer.
    answer (box, 0);
    EXPECT_EQ (Probe::kept (*main), capture) << "Cancel keeps it";

    tab.discard.onClick();
    answer (Probe::discardWindow (*main), 1);
    EXPECT_EQ (Probe::kept (*main), nullptr);
    EXPECT_EQ (Probe::status (*main), "The capture was discarded: nothing was saved.");
    EXPECT_FALSE (Probe::warning (*main));
    EXPECT_FALSE (tab.discard.isVisible());
    EXPECT_FALSE (tab.retrySave.isVisible());
    EXPECT_TRUE (Probe::takes (*main).empty());
}

TEST_F (MainComponent, ASaveShowsEachMicsResponseAndSnrAndMovesAScanOn)
{
    using Probe = CaptureComponentProbe;
    const auto session = juce::String (Probe::currentSession (*main)->name);
    auto& place = Probe::places (*main)[0];
    auto& card = Probe::captureTab (*main).cards[0];
    place.model = "SM57";
    place.radiusMm = 40.0;
    // With these values the place moves on by 5 mm after a save, from 40 to 45 to 50, and stays at
    // 50, the scan's last position.
    place.scan = { true, 5.0, 50.0, 40.0 };

    // A short click: its response reaches up to 20 kHz.
    auto capture = oneMicCapture (48000);
    // The helper's response is a constant, with its energy near 0 Hz. It is cleared, and a single
    // sample is set instead, whose spectrum is equally strong at all frequencies.
    capture->irs[0].assign (4800, 0.0f);
    capture->irs[0][100] = 0.98f;
    Probe::saveTake (*main, capture);
    ASSERT_EQ (Probe::takes (*main).size(), 1u) << Probe::status (*main);
    EXPECT_EQ (Probe::placeResponses (*main)[0].size(), 256u);
    EXPECT_EQ (card.response.points, Probe::placeResponses (*main)[0]);
    // The curve is shifted so that its highest point is 0, whatever the level of the click.
    EXPECT_NEAR (*std::max_element (card.response.points.begin(), card.response.points.end()), 0.0, 1e-9) << "normalised";
    EXPECT_EQ (card.responseNote.getText(), "SNR 62.0 dB");
    // The save itself moves the place on, so that the next capture is set up for the position the
    // status asks for.
    EXPECT_DOUBLE_EQ (place.radiusMm, 45.0);
    EXPECT_EQ (Probe::status (*main), "Take 1 saved to " + session
                                          + " (1 mics, one sweep)\nNext: move Mic A (SM57) to 45 mm from the centre.\nin1 peak -6.0 dBFS");
    EXPECT_EQ (Probe::reviewTab (*main).hintLabel.getText(), "Ready - audition the last capture through a DI riff below.");

    // The capture at the scan's last position names no next one.
    for (const double radius : { 45.0, 50.0 })
    {
        // The helper's capture is fixed at 40 mm, so the radius is set to follow the scan. It
        // differs from the last take each time, and no replace question holds up the save.
        auto next = oneMicCapture (48000);
        next->run.placements[0].radiusMm = radius;
        Probe::saveTake (*main, next);
    }
    ASSERT_EQ (Probe::takes (*main).size(), 3u);
    // The save at 45 moved the place to 50; the save at 50 has nowhere further to go and leaves it
    // there.
    EXPECT_DOUBLE_EQ (place.radiusMm, 50.0);
    EXPECT_FALSE (Probe::status (*main).contains ("Next:")) << Probe::status (*main);

    // Without a scan the Capture button offers the next capture as another.
    place.scan.on = false;
    auto plain = oneMicCapture (48000);
    // 30 mm differs from the last take's 50, so this capture too is saved at once.
    plain->run.placements[0].radiusMm = 30.0;
    Probe::saveTake (*main, plain);
    EXPECT_EQ (Probe::captureTab (*main).captureButton.getButtonText(), "Capture again");
}
