#include "tests/app/shell/MainFixture.h"

#include "app/widgets/CaptureUi.h"
#include "kit/sql/OpenStore.h"
#include "kit/sql/Statement.h"
#include "model/Settings.h"
#include "persist/LaunchThread.h"
#include "persist/LibraryCopy.h"
#include "persist/LockFile.h"
#include "persist/Opened.h"
#include "persist/SessionReads.h"
#include "tests/app/shell/Snapshot.h"
#include "tests/support/RealInput.h"

#include <atomic>
#include <fstream>
#include <thread>

// Switching to another library, its copies and the recent list, in a window.
namespace
{
namespace fs = std::filesystem;
using Probe = CaptureComponentProbe;

class LibrarySwitch : public MainComponent
{
protected:
    // A new, empty library beside the default one.
    std::string makeLibrary (const std::string& name) const
    {
        const auto path = (data / name).string();
        auto made = vesk::library::Library::open (path, [] (const std::string&) {}, false, -1);
        EXPECT_TRUE (made.ok()) << made.failure().message;
        return fs::canonical (path).string();
    }

    // The message of the box the component shows, once one shows.
    juce::String waitForBox() { return Probe::libraryBoxText (*main); }

    void answerBox (int result) { answer (Probe::libraryWindow (*main), result); }

    std::string recentKey (int n) const
    {
        return Probe::settings (*main).getValue ("library.recent." + juce::String (n)).toStdString();
    }
};
}

TEST_F (LibrarySwitch, AnsweringOpenPutsTheCheckedLibraryInUseAndRemembersIt)
{
    ASSERT_TRUE (Probe::hasLibrary (*main));
    const auto oldPath = Probe::libraryPath (*main);
    const auto other = makeLibrary ("other.cablibrary");
    // The other library holds 8 MiB of free pages; the one in use has none left to give back.
    {
        auto made = vesk::library::Library::open (other, [] (const std::string&) {}, true, -1);
        ASSERT_TRUE (made.ok()) << made.failure().message;
        made.value().db.exec ("CREATE TABLE junk (x BLOB); INSERT INTO junk (x) VALUES (zeroblob(8388608)); DROP TABLE junk;");
    }
    const auto grown = fs::file_size (other);
    Probe::freeSpace (*main).mayGiveBack = false;

    Probe::askToSwitch (*main, other);
    const auto question = waitForBox();
    EXPECT_EQ (question, "Switch to other.cablibrary? The library you use now stays where it is:\n" + juce::String (oldPath));
    answerBox (1);

    ASSERT_TRUE (testwait::until ([this, &other] { return Probe::libraryPath (*main) == other; }));
    ASSERT_TRUE (Probe::currentSession (*main).has_value());
    EXPECT_EQ (Probe::currentSession (*main)->name, "Untitled session");
    EXPECT_EQ (recentKey (1), other);
    EXPECT_EQ (recentKey (2), oldPath);
    EXPECT_EQ (Probe::settings (*main).getValue (vesk::settings::kLibraryPath).toStdString(), other);
    EXPECT_TRUE (testwait::until ([&other, grown] { return fs::file_size (other) < grown / 2; })) << "the new file gives its free pages back";

    // The old library was given up whole: this process may open it again.
    EXPECT_TRUE (fs::exists (oldPath));
    EXPECT_TRUE (vesk::library::transfer::open (oldPath, vesk::library::transfer::OpenMode::chosen, [] (const std::string&) {}).ok());
}

TEST_F (LibrarySwitch, TheLibraryInUseOrAMissingFileIsRefusedAndTheOldOneStays)
{
    const auto inUse = Probe::libraryPath (*main);
    struct Case { std::string name; std::string path; juce::String why; };
    const Case cases[] = {
        { "the library in use", inUse, "it is the library in use" },
        { "a file that is not there", (data / "gone.cablibrary").string(),
          "the file is not there (its drive may be unplugged, or it was moved or renamed)" },
    };
    for (const auto& c : cases)
    {
        Probe::askToSwitch (*main, c.path);
        EXPECT_EQ (waitForBox(), "The library was not opened: " + c.why + ".\n\n" + juce::String (c.path)
                                     + "\n\nThe library open now stays as it is.") << c.name;
        answerBox (0);
        EXPECT_EQ (Probe::libraryPath (*main), inUse) << c.name;
    }
}

TEST_F (LibrarySwitch, AFileChosenDuringACheckIsTheOnlyOneAskedAbout)
{
    const auto first = makeLibrary ("first.cablibrary");
    const auto second = makeLibrary ("second.cablibrary");
    Probe::askToSwitch (*main, first);
    ASSERT_TRUE (Probe::switchChecking (*main));
    Probe::askToSwitch (*main, second);
    EXPECT_TRUE (waitForBox().startsWith ("Switch to second.cablibrary?"));
    EXPECT_FALSE (Probe::switchChecking (*main));
    answerBox (0);
    ASSERT_TRUE (testwait::throughQueue());
    EXPECT_EQ (Probe::libraryWindow (*main), nullptr) << "the first check's answer asks nothing";
}

TEST_F (LibrarySwitch, AnEditThatCannotBeSavedFirstAsksAndOneThatCanIsSavedBeforeTheSwitch)
{
    const auto oldPath = Probe::libraryPath (*main);
    const auto oldSession = Probe::currentSession (*main)->id;
    const auto other = makeLibrary ("other.cablibrary");
    auto& author = Probe::exportTab (*main).authorEditor;
    const auto switchTo = [this, &other]
    {
        Probe::askToSwitch (*main, other);
        EXPECT_TRUE (waitForBox().startsWith ("Switch to other.cablibrary?"));
        answerBox (1);
    };

    // A blank author cannot be saved: the switch asks, and Cancel keeps the library in use.
    author.setText (" ", false);
    switchTo();
    EXPECT_EQ (waitForBox(), "A change could not be saved first: " + vesk::library::failureReason (vesk::library::FailureKind::invalid)
                                 + ".\n\nSwitch anyway? The unsaved change is lost.");
    answerBox (0);
    ASSERT_TRUE (testwait::throughQueue());
    EXPECT_EQ (Probe::libraryPath (*main), oldPath);

    // An author that can be saved lands in the old library before it goes.
    author.setText ("  Jo Kestrel ", false);
    switchTo();
    ASSERT_TRUE (testwait::until ([this, &other] { return Probe::libraryPath (*main) == other; }));
    EXPECT_EQ (Probe::libraryWindow (*main), nullptr) << "nothing to ask when every edit was saved";
    {
        auto old = vesk::library::Library::open (oldPath, [] (const std::string&) {}, true, -1);
        ASSERT_TRUE (old.ok()) << old.failure().message;
        EXPECT_EQ (vesk::library::readSession (old.value(), oldSession).author, "Jo Kestrel");
    }

    // "Switch anyway" goes on without the change.
    author.setText (" ", false);
    Probe::askToSwitch (*main, oldPath);
    EXPECT_TRUE (waitForBox().startsWith ("Switch to "));
    answerBox (1);
    EXPECT_TRUE (waitForBox().startsWith ("A change could not be saved first: "));
    answerBox (1);
    ASSERT_TRUE (testwait::until ([this, &oldPath] { return Probe::libraryPath (*main) == oldPath; }));
}

TEST_F (LibrarySwitch, ExportWritesTheCopyAndAnUnconfirmedNameNeverReplacesAFile)
{
    Probe::exportTo (*main, juce::File (juce::String ((data / "copy").string())));
    ASSERT_TRUE (testwait::until ([this] { return ! Probe::exportRunning (*main); }));
    const auto copy = data / "copy.cablibrary";
    ASSERT_TRUE (fs::exists (copy));
    EXPECT_FALSE (fs::exists (data / "copy.cablibrary.partial"));
    EXPECT_EQ (Probe::libraryWindow (*main), nullptr) << "success shows in the status line, not in a box";

    // The same name typed again without its extension was never confirmed in the chooser.
    const auto before = fs::last_write_time (copy);
    Probe::exportTo (*main, juce::File (juce::String ((data / "copy").string())));
    EXPECT_EQ (waitForBox(), "The library was not exported: a file with that name is already there - choose another name.\n\n"
                                 + juce::String (copy.string()));
    answerBox (0);
    EXPECT_EQ (fs::last_write_time (copy), before);

    // The library in use is never a target.
    Probe::exportTo (*main, juce::File (juce::String (Probe::libraryPath (*main))));
    EXPECT_TRUE (waitForBox().startsWith ("The library was not exported: it is the library in use - choose another name."));
    answerBox (0);
}

namespace
{
// Holds the export's copy while it reads the library, until the test lets it go on.
struct ReadingGate
{
    static std::atomic<bool>& reached() { static std::atomic<bool> r { false }; return r; }
    static std::atomic<bool>& open() { static std::atomic<bool> o { false }; return o; }
    static void wait (const std::string&)
    {
        reached() = true;
        while (! open())
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
};

// An export in a window on the screen, its copy held by the gate while it reads the library.
class ExportInWindow : public LibrarySwitch
{
protected:
    void SetUp() override
    {
        LibrarySwitch::SetUp();
        if (HasFatalFailure())
            return;
        main->setSize (1280, 800);
        main->addToDesktop (0);
        main->setVisible (true);
        ASSERT_TRUE (testwait::until ([this] { return main->isShowing(); }));
        Probe::pages (*main).show (CaptureComponent::sessionPage);
        // The form fills in its defaults and saves them as the page first shows.
        ASSERT_TRUE (testwait::throughQueue());
        // Enough for the copy to write its file as it goes: 400 deleted sessions with 16 kB of notes each.
        Probe::library (*main).db.exec (
            "WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
            "INSERT INTO session (name, author, distance_unit_id, notes, deleted_at) "
            "SELECT 'Old ' || i, 'Ann', (SELECT id FROM length_unit WHERE code = 'cm'), hex (randomblob (8000)), 1700000000000 FROM n");
        ReadingGate::reached() = false;
        ReadingGate::open() = false;
        saved = vesk::library::transfer::detail::replaceReadingPause (&ReadingGate::wait);
        out = data / "out";
        fs::create_directories (out);
    }

    void TearDown() override
    {
        ReadingGate::open() = true;
        LibrarySwitch::TearDown();
        vesk::library::transfer::detail::replaceReadingPause (saved);
    }

    // Starts the export as the chooser's answer does and waits until its copy reads the library.
    void startExport()
    {
        Probe::exportTo (*main, juce::File (juce::String (target().string())));
        ASSERT_TRUE (Probe::exportRunning (*main));
        ASSERT_TRUE (testwait::until ([] { return ReadingGate::reached().load(); }));
    }

    void renameTo (const juce::String& typed)
    {
        auto& label = Probe::sessionTab (*main).nameLabel;
        ASSERT_TRUE (inputfocus::hold (label));
        ASSERT_TRUE (realinput::click (label));
        ASSERT_TRUE (testwait::until ([&label] { return label.isBeingEdited(); }));
        ASSERT_TRUE (realinput::type (*main, typed, juce::KeyPress::returnKey));
    }

    std::vector<std::string> namesInOut() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator (out))
            names.push_back (entry.path().filename().string());
        std::sort (names.begin(), names.end());
        return names;
    }

    fs::path target() const { return out / "copy.cablibrary"; }

    vesk::library::transfer::detail::ExportPause saved = nullptr;
    fs::path out;
};
}

TEST_F (ExportInWindow, TheWindowGoesOnDuringTheCopyAndCancelLeavesNothing)
{
    const auto before = Probe::currentSession (*main)->name;
    startExport();
    auto& panel = Probe::exportPanel (*main);
    ASSERT_TRUE (panel.isShowing());
    EXPECT_EQ (panel.fileName.getText(), "copy.cablibrary");
    EXPECT_EQ (Probe::sessionStatus (*main).getText(), "Exporting the library...");
    keepSnapshot (*main, "export-running");

    // A rename typed during the copy is answered at once, in the export's words.
    renameTo ("Typed during the copy");
    EXPECT_EQ (Probe::sessionStatus (*main).getText(),
               "The session was not renamed: the library is being exported - try again when it is done.");
    EXPECT_EQ (Probe::currentSession (*main)->name, before);
    EXPECT_EQ (Probe::sessionTab (*main).nameLabel.getText(), juce::String (before)) << "the stored name comes back";

    ASSERT_TRUE (realinput::click (panel.cancelButton));
    EXPECT_FALSE (panel.cancelButton.isEnabled());
    EXPECT_EQ (panel.cancelButton.getButtonText(), "Stopping...");
    keepSnapshot (*main, "export-stopping");
    ReadingGate::open() = true;
    ASSERT_TRUE (testwait::until ([this] { return ! Probe::exportRunning (*main); }));

    EXPECT_FALSE (panel.isVisible());
    EXPECT_EQ (Probe::sessionStatus (*main).getText(), "The export was cancelled: nothing was left of it.");
    EXPECT_EQ (Probe::libraryWindow (*main), nullptr) << "a cancel asks nothing";
    EXPECT_TRUE (namesInOut().empty()) << "neither the copy nor its partial is left";
    keepSnapshot (*main, "export-cancelled");

    // Writes go in again.
    renameTo ("After the export");
    EXPECT_EQ (Probe::currentSession (*main)->name, "After the export");
}

namespace
{
// The first component of type T under parent, depth first, that passes the test.
template <typename T>
T* findIn (juce::Component& parent, const std::function<bool (T&)>& test = [] (T&) { return true; })
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<T*> (child); found != nullptr && test (*found))
            return found;
        if (auto* below = findIn<T> (*child, test))
            return below;
    }
    return nullptr;
}
}

TEST_F (ExportInWindow, TheGearsExportOpensTheChooserWhoseSaveStartsTheCopy)
{
    // The gear menu's item, then the chooser the window opens, answered with the keys and the mouse.
    Probe::header (*main).gearMenuChosen (2);
    juce::FileChooserDialogBox* chooser = nullptr;
    ASSERT_TRUE (testwait::until ([&chooser]
    {
        if (auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0))
            chooser = dynamic_cast<juce::FileChooserDialogBox*> (modal);
        return chooser != nullptr && chooser->isShowing();
    })) << "the Export library chooser shows";
    auto* browser = findIn<juce::FileBrowserComponent> (*chooser);
    ASSERT_NE (browser, nullptr);
    auto* nameBox = findIn<juce::TextEditor> (*browser, [browser] (juce::TextEditor& box) { return box.getParentComponent() == browser; });
    ASSERT_NE (nameBox, nullptr);
    EXPECT_TRUE (nameBox->getText().endsWith (".cablibrary")) << nameBox->getText();
    // The window system hands the new window its focus when it will; until then the chooser may
    // give its focus to another of its parts, so the keys go in again until the name box holds them.
    const auto wanted = juce::String (target().string());
    for (int attempt = 0; attempt < 5 && nameBox->getText() != wanted; ++attempt)
    {
        testwait::until ([chooser] { return chooser->getPeer() != nullptr && chooser->getPeer()->isFocused(); });
        ASSERT_TRUE (realinput::click (*nameBox));
        ASSERT_TRUE (realinput::press (*chooser, juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0)));
        ASSERT_TRUE (realinput::type (*chooser, wanted));
    }
    ASSERT_EQ (nameBox->getText(), wanted) << "the typed path is in the chooser's name box";
    keepSnapshot (*chooser, "export-chooser");
    auto* save = findIn<juce::TextButton> (*chooser, [] (juce::TextButton& b) { return b.getButtonText() == "Save"; });
    ASSERT_NE (save, nullptr);
    ASSERT_TRUE (realinput::click (*save));

    ASSERT_TRUE (testwait::until ([] { return ReadingGate::reached().load(); })) << "the copy runs";
    EXPECT_TRUE (Probe::exportPanel (*main).isShowing());
    ReadingGate::open() = true;
    ASSERT_TRUE (testwait::until ([this] { return ! Probe::exportRunning (*main); }));
    EXPECT_EQ (namesInOut(), std::vector<std::string> { "copy.cablibrary" });
    EXPECT_EQ (Probe::sessionStatus (*main).getText(), "The library was exported to " + juce::String (target().string()) + ".");
}

TEST_F (ExportInWindow, AnExportRunToItsEndShowsItsBarAndPutsTheCopyInPlace)
{
    startExport();
    auto& panel = Probe::exportPanel (*main);
    ASSERT_TRUE (testwait::until ([&panel] { return panel.progress > 0.0; })) << "the bar follows the copy";
    EXPECT_LT (panel.progress, 1.0);
    // A second export waits for this one.
    Probe::exportTo (*main, juce::File (juce::String ((out / "second.cablibrary").string())));
    EXPECT_EQ (waitForBox(), "The library is being exported: wait for it to finish, or cancel it.");
    answerBox (0);

    ReadingGate::open() = true;
    ASSERT_TRUE (testwait::until ([this] { return ! Probe::exportRunning (*main); }));
    EXPECT_FALSE (panel.isVisible());
    EXPECT_EQ (namesInOut(), std::vector<std::string> { "copy.cablibrary" });
    EXPECT_EQ (Probe::sessionStatus (*main).getText(), "The library was exported to " + juce::String (target().string()) + ".");
    EXPECT_EQ (Probe::sessionStatus (*main).findColour (juce::Label::textColourId), captureui::kGreen) << "a success, not a warning";
    keepSnapshot (*main, "export-done");
    // The next failure on the line reads as one again.
    renameTo (juce::String::repeatedString ("x", 201));
    EXPECT_TRUE (Probe::sessionStatus (*main).getText().startsWith ("The session was not renamed: ")) << Probe::sessionStatus (*main).getText();
    EXPECT_EQ (Probe::sessionStatus (*main).findColour (juce::Label::textColourId), captureui::kAmber);
    auto copy = vesk::library::transfer::open (target().string(), vesk::library::transfer::OpenMode::chosen, [] (const std::string&) {});
    EXPECT_TRUE (copy.ok());
}

TEST_F (ExportInWindow, AWindowClosedDuringTheCopyStopsItAndLeavesNothing)
{
    startExport();
    // The copy goes on only once the window's end has asked it to stop.
    const auto progress = Probe::exportProgress (*main);
    std::atomic<bool> askedFirst { false };
    std::thread opener ([&progress, &askedFirst]
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (testwait::kDeadlineMs);
        while (! progress->cancel.load() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        askedFirst = progress->cancel.load();
        ReadingGate::open() = true;
    });
    main.reset();
    opener.join();
    EXPECT_TRUE (askedFirst.load()) << "the window's end did not ask the copy to stop";
    EXPECT_TRUE (namesInOut().empty()) << "neither the copy nor its partial is left";
}

TEST_F (ExportInWindow, AnExportWhileWritesAreHeldSaysSoAndLeavesNothing)
{
    vesk::library::Failure why;
    why.kind = vesk::library::FailureKind::busy;
    why.message = "the library is still being checked; try again";
    ASSERT_TRUE (Probe::library (*main).holdWrites (why).ok());
    Probe::exportTo (*main, juce::File (juce::String (target().string())));
    EXPECT_FALSE (Probe::exportRunning (*main));
    EXPECT_TRUE (waitForBox().startsWith ("The library was not exported: "));
    answerBox (0);
    EXPECT_TRUE (namesInOut().empty()) << "no empty partial, no target";
    EXPECT_FALSE (ReadingGate::reached().load());
    EXPECT_EQ (Probe::library (*main).writesHeld()->message, why.message) << "the hold it met is left as it was";
}

namespace
{
// Remembered: a file deleted since, and one still there.
class RecentMenu : public LibrarySwitch
{
protected:
    void beforeComponent() override { std::ofstream (data / "kept.cablibrary") << "x"; }
    std::string extraSettings() const override
    {
        return "  <VALUE name=\"library.recent.1\" val=\"" + (data / "deleted.cablibrary").string() + "\"/>\n"
               "  <VALUE name=\"library.recent.3\" val=\"" + (data / "kept.cablibrary").string() + "\"/>\n";
    }
};
}

TEST_F (RecentMenu, TheMenuLeavesOutWhatTheCheckDidNotFindAndTicksTheLibraryInUse)
{
    // The start-up put the library in use at the front; a gap in the keys did not end the list.
    const auto inUse = Probe::libraryPath (*main);
    EXPECT_EQ (recentKey (1), inUse);
    EXPECT_EQ (recentKey (2), (data / "deleted.cablibrary").string());
    EXPECT_EQ (recentKey (3), (data / "kept.cablibrary").string());
    EXPECT_FALSE (Probe::settings (*main).containsKey ("library.recent.4"));

    ASSERT_TRUE (testwait::until ([this] { return Probe::recentsChecked (*main); }));
    const auto menu = Probe::recentMenu (*main);
    ASSERT_EQ (menu.size(), 2u);
    EXPECT_EQ (menu[0].label, juce::File (juce::String (inUse)).getFileName());
    EXPECT_TRUE (menu[0].current);
    EXPECT_EQ (menu[1].label, "kept.cablibrary");
    EXPECT_EQ (menu[1].detail, juce::String (data.string()));
    EXPECT_FALSE (menu[1].current);

    // Choosing an entry checks it as "Open another library..." would: this one is no library.
    Probe::openRecent (*main, 1);
    EXPECT_TRUE (waitForBox().startsWith ("The library was not opened: the file is not a Halcyra library."));
    answerBox (0);
    Probe::openRecent (*main, 2); // past the menu: nothing
    ASSERT_TRUE (testwait::throughQueue());
    EXPECT_EQ (Probe::libraryWindow (*main), nullptr);
}

namespace
{
// No thread can be started: the check of the recent list never runs.
bool noThread (std::function<void()>&) { return false; }

class RecentMenuWithoutThreads : public RecentMenu
{
protected:
    void beforeComponent() override
    {
        RecentMenu::beforeComponent();
        saved = vesk::detail::replaceLauncher (&noThread);
    }
    void TearDown() override
    {
        vesk::detail::replaceLauncher (saved);
        RecentMenu::TearDown();
    }
    vesk::detail::Launcher saved = nullptr;
};
}

TEST_F (RecentMenuWithoutThreads, ACheckThatCannotStartKeepsEveryRememberedLibraryInTheMenu)
{
    const auto menu = Probe::recentMenu (*main);
    ASSERT_EQ (menu.size(), 3u) << "nothing was found missing, so nothing is left out";
    EXPECT_EQ (menu[1].label, "deleted.cablibrary");
    EXPECT_EQ (menu[2].label, "kept.cablibrary");
    EXPECT_EQ (Probe::recentMenu (*main).size(), 3u) << "the next menu's check cannot start either";
}

namespace
{
// The remembered library is open in another window: its lock is held.
class LockedLibraryFault : public LibrarySwitch
{
protected:
    void beforeComponent() override
    {
        const auto path = makeLibrary ("mine.cablibrary");
        lock = vesk::library::transfer::LockFile (*vesk::library::transfer::fileIdentity (path), path);
        ASSERT_EQ (lock.state(), vesk::library::transfer::LockState::taken);
    }
    std::string extraSettings() const override
    {
        return "  <VALUE name=\"library.path\" val=\"" + (data / "mine.cablibrary").string() + "\"/>\n";
    }

    vesk::library::transfer::LockFile lock;
};
}

TEST_F (LockedLibraryFault, TheBoxOffersOnlyAnotherFileOrQuitting)
{
    ASSERT_FALSE (Probe::hasLibrary (*main));
    main->afterFirstShow();
    auto* box = Probe::libraryWindow (*main);
    ASSERT_NE (box, nullptr);
    juce::StringArray texts;
    for (auto* child : box->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            texts.add (button->getButtonText());
    EXPECT_EQ (texts, juce::StringArray ({ "Choose another...", "Quit" }));

    // "Choose another..." opens the chooser.
    answer (box, 1);
    ASSERT_TRUE (testwait::throughQueue());
    EXPECT_NE (Probe::libraryChooser (*main), nullptr);
    main.reset();
    ASSERT_TRUE (testwait::throughQueue());
}

namespace
{
// The first button of the box with that text.
juce::Button* buttonOf (juce::AlertWindow& box, const juce::String& text)
{
    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}
}

// A file changed by another program while "Switch to ...?" stood open is not installed on the
// verdict of its first check: Open, clicked in the window, checks it again.
TEST_F (LibrarySwitch, AFileChangedWhileTheQuestionStoodIsCheckedAgainAtOpen)
{
    main->setSize (1280, 800);
    main->addToDesktop (0);
    main->setVisible (true);
    ASSERT_TRUE (testwait::until ([this] { return main->isShowing(); }));
    const auto inUse = Probe::libraryPath (*main);
    const auto other = makeLibrary ("other.cablibrary");
    std::int64_t root = 0;
    {
        namespace sqlite = korvell::sql::sqlite;
        auto db = sqlite::openFile (other, sqlite::OpenMode::readOnly);
        sqlite::Statement s (db, "SELECT rootpage AS v FROM sqlite_schema WHERE type = 'table' AND name = 'take_sweep'");
        ASSERT_TRUE (s.step());
        root = s.getInt64 ("v");
    }

    Probe::askToSwitch (*main, other);
    ASSERT_TRUE (waitForBox().startsWith ("Switch to other.cablibrary?"));
    // Another program spoils a page of the file while the question stands: the page's type byte.
    {
        std::fstream file (other, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp ((root - 1) * 16384);
        file.put ('\x7f');
    }
    auto* box = Probe::libraryWindow (*main);
    ASSERT_NE (box, nullptr);
    auto* open = buttonOf (*box, "Open");
    ASSERT_NE (open, nullptr);
    ASSERT_TRUE (testwait::until ([open] { return open->isShowing(); }));
    ASSERT_TRUE (realinput::click (*open));

    EXPECT_EQ (waitForBox(), "The library was not opened: what the library holds is damaged.\n\n" + juce::String (other)
                                 + "\n\nThe library open now stays as it is.");
    keepSnapshot (*main, "switch-changed-while-asked");
    EXPECT_EQ (Probe::libraryPath (*main), inUse) << "the changed file is not installed";
    answerBox (0);

    // Unchanged while the question stands, the file its check passed is installed at Open.
    const auto third = makeLibrary ("third.cablibrary");
    Probe::askToSwitch (*main, third);
    ASSERT_TRUE (waitForBox().startsWith ("Switch to third.cablibrary?"));
    box = Probe::libraryWindow (*main);
    ASSERT_NE (box, nullptr);
    ASSERT_TRUE (realinput::click (*buttonOf (*box, "Open")));
    EXPECT_TRUE (testwait::until ([this, &third] { return Probe::libraryPath (*main) == third; }));
}
