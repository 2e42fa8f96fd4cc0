#include "app/widgets/OwnedAlert.h"
#include "tests/support/Gui.h"
#include "tests/support/SpawnSelf.h"
#include "tests/support/Wait.h"
#include "tests/support/XHand.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// Clicks on a box come from the display server, the way a person's hand makes them: a click made
// while the box was not yet there or not yet drawn (the window busy) answers nothing, a click once
// it is drawn answers, and a wall clock set forward or back changes neither.
namespace
{
const char* const kFaketime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// A strip inside the box that counts the box's drawings.
class Drawings final : public juce::Component
{
public:
    Drawings() { setSize (100, 2); }
    void paint (juce::Graphics&) override { ++count; }
    int count = 0;
};

// The box that asks before quitting over an unsaved capture, with its three answers.
std::unique_ptr<juce::AlertWindow> quitBox (juce::Component& parent, Drawings& drawings)
{
    auto box = vesk::ui::makeAlert ("Quit", "The last capture is not saved. Save it before quitting, or discard its audio?",
                                    { { "Save and quit", 1 }, { "Discard and quit", 2 }, { "Cancel", 0 } }, &parent);
    box->addCustomComponent (&drawings);
    return box;
}

class Host final : public juce::Component
{
public:
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkslategrey); }
    void mouseDown (const juce::MouseEvent&) override { ++presses; }
    int presses = 0;
};

// A window of its own on the screen, a hand on the server's mouse, and the box's answers.
class Stage
{
public:
    Stage()
    {
        host.setBounds (200, 150, 700, 450);
        host.addToDesktop (0);
        host.setVisible (true);
    }
    ~Stage()
    {
        owned.close();
        host.removeFromDesktop();
    }

    // The window is on screen and has taken a first click of the hand; empty when it did.
    std::string ready()
    {
        if (! hand.ready())
            return "no display server with the test extension";
        if (! testwait::until ([this] { return hand.shows (host) && host.isShowing(); }))
            return "the window never came on screen";
        if (! hand.click (host, host.getScreenBounds().getTopLeft() + juce::Point<int> (20, 20)))
            return "another window lies over this one";
        if (! testwait::until ([this] { return host.presses == 1; }))
            return "the first click never reached the window";
        return {};
    }

    void show()
    {
        drawings.count = 0;
        owned.show (quitBox (host, drawings), [this] (int answer) { answers.push_back (answer); }, &host);
    }

    // The box has been drawn on the screen, as the user sees it before aiming at it.
    bool drawn()
    {
        return testwait::until ([this] { return drawings.count > 0; }) && testwait::throughQueue();
    }

    std::optional<juce::Point<int>> centreOf (const juce::String& text)
    {
        auto* box = owned.window();
        return box != nullptr ? xhand::buttonCentre (*box, text) : std::nullopt;
    }

    // Clicks the box's button and waits for an answer, left in `answers`; empty when it clicked.
    std::string clickAndWait (const juce::String& text)
    {
        const auto at = centreOf (text);
        if (! at)
            return "the box has no " + text.toStdString() + " button";
        if (! hand.click (host, *at))
            return "another window lies over this one";
        testwait::until ([this] { return ! answers.empty(); });
        testwait::throughQueue();
        return {};
    }

    Host host;
    Drawings drawings;
    vesk::ui::OwnedAlert owned;
    xhand::Hand hand;
    std::vector<int> answers;
};

// The box is up and a click lands on "Discard and quit": that is the answer.
std::string laterClickAnswers (Stage& stage)
{
    stage.answers.clear();
    stage.show();
    if (! testwait::until ([&stage] { return stage.owned.window() != nullptr && stage.owned.window()->isShowing(); }) || ! stage.drawn())
        return "the box never showed";
    const auto clicked = stage.clickAndWait ("Discard and quit");
    stage.owned.close();
    const auto& answers = stage.answers;
    if (! clicked.empty())
        return clicked;
    if (answers.empty())
        return "a click on Discard and quit answered nothing";
    return answers == std::vector<int> { 2 } ? std::string() : "a click on Discard and quit answered " + std::to_string (answers[0]);
}

// The message thread is busy: a click where "Save and quit" will appear waits in the server's
// queue, then the box comes. Only the later click on "Cancel" answers.
std::string earlierClickAnswersNothing (Stage& stage)
{
    stage.answers.clear();
    // Where the box's buttons will be: the same box in the same window lays out the same.
    stage.show();
    const auto save = stage.centreOf ("Save and quit");
    stage.owned.close();
    testwait::throughQueue();
    if (! save)
        return "the box has no Save and quit button";

    const int pressesBefore = stage.host.presses;
    // Made and queued by the server; nothing is dispatched until the box is up.
    if (! stage.hand.click (stage.host, *save))
        return "another window lies over this one";
    stage.show();
    if (stage.centreOf ("Save and quit") != save)
        return "the box came up elsewhere";
    if (! stage.drawn())
        return "the box was never drawn";
    const auto clicked = stage.clickAndWait ("Cancel");
    stage.owned.close();
    const auto& answers = stage.answers;
    if (! clicked.empty())
        return clicked;
    if (stage.host.presses != pressesBefore)
        return "the early click went through to the window";
    if (answers != std::vector<int> { 0 })
        return "the early click answered " + (answers.empty() ? std::string ("nothing, nor did Cancel") : std::to_string (answers[0]));
    return {};
}

// The box is up but not drawn yet, the message thread busy from its show on: a click on "Save and
// quit" waits in the server's queue. Once the box is drawn, only the later click on "Cancel" answers.
std::string clickBeforeDrawnAnswersNothing (Stage& stage)
{
    stage.answers.clear();
    const int pressesBefore = stage.host.presses;
    stage.show();
    const auto save = stage.centreOf ("Save and quit");
    if (! save)
        return "the box has no Save and quit button";
    if (stage.drawings.count != 0)
        return "the box was drawn before the click";
    if (! stage.hand.click (stage.host, *save))
        return "another window lies over this one";
    const auto& answers = stage.answers;
    testwait::until ([&stage] { return stage.drawings.count > 0 || ! stage.answers.empty(); });
    testwait::throughQueue();
    if (! answers.empty())
        return "the click before the drawing answered " + std::to_string (answers[0]);
    if (stage.drawings.count == 0)
        return "the box was never drawn";
    const auto clicked = stage.clickAndWait ("Cancel");
    stage.owned.close();
    if (! clicked.empty())
        return clicked;
    if (stage.host.presses != pressesBefore)
        return "the early click went through to the window";
    return answers == std::vector<int> { 0 } ? std::string() : "Cancel answered " + (answers.empty() ? std::string ("nothing") : std::to_string (answers[0]));
}

// Under the faked clock: after the first click the wall clock steps an hour forward, then back an
// hour to the real time, then another hour back; after each step both kinds of click are tried.
void clicksAcrossClockSteps (const std::string& timestampFile)
{
    const auto wallAheadOfSteady = []
    { return juce::Time::currentTimeMillis() - static_cast<juce::int64> (juce::Time::getMillisecondCounterHiRes()); };
    const auto realAhead = wallAheadOfSteady();
    Stage stage;
    ASSERT_EQ (stage.ready(), "");
    struct Step
    {
        const char* offset;
        juce::int64 fromRealMs;
    };
    for (const auto& step : { Step { "+3600", 3600000 }, Step { "+0", 0 }, Step { "-3600", -3600000 } })
    {
        SCOPED_TRACE (step.offset);
        {
            std::ofstream file (timestampFile, std::ios::trunc);
            file << step.offset << '\n';
        }
        // The step took: the wall clock stands where the step put it against the steady one.
        ASSERT_NEAR (static_cast<double> (wallAheadOfSteady() - realAhead), static_cast<double> (step.fromRealMs), 60000.0);
        EXPECT_EQ (laterClickAnswers (stage), "");
        EXPECT_EQ (earlierClickAnswersNothing (stage), "");
    }
    std::printf ("clicks tried after every step\n");
}

std::string g_timestampFile;
}

TEST (OwnedAlertClicks, AClickOnTheBoxAnswersAndOneMadeBeforeItNothing)
{
    ASSERT_TRUE (displayPresent());
    Stage stage;
    ASSERT_EQ (stage.ready(), "");
    EXPECT_EQ (laterClickAnswers (stage), "");
    EXPECT_EQ (earlierClickAnswersNothing (stage), "");
    // Twice over: the box after a box takes only its own clicks too.
    EXPECT_EQ (earlierClickAnswersNothing (stage), "");
    EXPECT_EQ (laterClickAnswers (stage), "");
    EXPECT_EQ (clickBeforeDrawnAnswersNothing (stage), "");
    EXPECT_EQ (laterClickAnswers (stage), "");
}

TEST (OwnedAlertClicks, AWallClockSetForwardOrBackChangesNoAnswer)
{
    ASSERT_TRUE (displayPresent());
    ASSERT_EQ (::access (kFaketime, R_OK), 0) << kFaketime << " is missing: scripts/setup installs faketime";
    const auto timestampFile = juce::File::createTempFile (".faketime");
    ASSERT_TRUE (timestampFile.replaceWithText ("+0\n"));
    // A sanitized build wants its runtime first of the loaded libraries; the faked clock is
    // loaded ahead of it and takes over only the clock functions, which the sanitizer leaves be.
    const char* const sanitizer = std::getenv ("ASAN_OPTIONS");
    const auto sanitizerOptions = std::string ("ASAN_OPTIONS=") + (sanitizer != nullptr ? std::string (sanitizer) + ":" : "") + "verify_asan_link_order=0";
    int output = -1;
    // The steady clock is left alone, as when a machine sleeps or its clock is set: only the wall
    // clock moves.
    const int child = testchild::spawnSelf ({ "clock-steps", timestampFile.getFullPathName().toStdString() },
                                            { std::string ("LD_PRELOAD=") + kFaketime,
                                              "FAKETIME_TIMESTAMP_FILE=" + timestampFile.getFullPathName().toStdString(),
                                              "FAKETIME_NO_CACHE=1", "FAKETIME_DONT_FAKE_MONOTONIC=1", sanitizerOptions },
                                            output);
    ASSERT_GE (child, 0);
    std::string said;
    char buffer[4096];
    for (ssize_t n; (n = ::read (output, buffer, sizeof buffer)) != 0;)
        if (n > 0)
            said.append (buffer, static_cast<std::size_t> (n));
        else if (errno != EINTR)
            break;
    ::close (output);
    int status = 0;
    while (::waitpid (child, &status, 0) < 0 && errno == EINTR)
    {
    }
    timestampFile.deleteFile();
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << said;
    EXPECT_NE (said.find ("clicks tried after every step"), std::string::npos) << said;
}

// "--child clock-steps FILE" runs the stepped-clock clicks, under the faked clock its parent set.
int main (int argc, char** argv)
{
    const bool child = argc >= 4 && std::string (argv[1]) == "--child" && std::string (argv[2]) == "clock-steps";
    if (child)
        g_timestampFile = argv[3];
    int gtestArgc = child ? 1 : argc;
    ::testing::InitGoogleTest (&gtestArgc, argv);
    if (child)
    {
        ::testing::GTEST_FLAG (filter) = "SteppedClock.*";
        ::testing::RegisterTest ("SteppedClock", "Clicks", nullptr, nullptr, __FILE__, __LINE__,
                                 [] () -> ::testing::Test*
                                 {
                                     struct Clicks final : ::testing::Test
                                     {
                                         void TestBody() override { clicksAcrossClockSteps (g_timestampFile); }
                                     };
                                     return new Clicks;
                                 });
    }
    return RUN_ALL_TESTS();
}
