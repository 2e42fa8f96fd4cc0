#include "tests/app/export/TakeInView.h"
#include "tests/app/shell/MainFixture.h"
#include "tests/app/shell/Snapshot.h"
#include "tests/support/RealInput.h"
#include "tests/support/Wait.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include <unistd.h>

using Probe = CaptureComponentProbe;
namespace fs = std::filesystem;

namespace
{
// The export's folder picker where the desktop has one: stand-in zenity and kdialog programs on
// PATH that write down how they were called and answer a folder. The framework looks for them
// once per process, at its first chooser, so they go on PATH before anything else is made.
class DesktopPicker : public MainComponent
{
protected:
    void SetUp() override
    {
        oldPath = std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "";
        bin = fs::temp_directory_path() / ("halcyra-pickers-" + std::to_string (::getpid()));
        fs::create_directories (bin);
        for (const char* name : { "zenity", "kdialog" })
        {
            const auto program = bin / name;
            std::ofstream (program) << "#!/bin/sh\n"
                                       "printf '%s\\n' \"$@\" > \"$0.args\"\n"
                                       "cat \"$0.answer\"\n";
            fs::permissions (program, fs::perms::owner_all);
        }
        ::setenv ("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
        ::unsetenv ("KDE_FULL_SESSION");

        MainComponent::SetUp();
        main->setSize (1280, 880);
        main->addToDesktop (0);
        main->setVisible (true);
        ASSERT_TRUE (testwait::until ([this] { return main->isShowing(); }));
        ASSERT_TRUE (juce::FileChooser::isPlatformDialogAvailable()) << "the stand-ins were not found on PATH";

        // A captured take of two microphones in view, its rig complete.
        Probe::completeForm (*main);
        std::vector<std::vector<float>> irs;
        for (int ordinal : { 1, 2 })
        {
            auto& ir = irs.emplace_back (24000);
            for (std::size_t i = 0; i < ir.size(); ++i)
                ir[i] = static_cast<float> (0.5 * std::exp (-static_cast<double> (i) / 1500.0) * std::cos (0.05 * ordinal * static_cast<double> (i)));
        }
        putTakeInView (*main, irs, {});
        main->loadTakeList (std::nullopt, false);
        main->loadTake (static_cast<int> (Probe::takes (*main).size()) - 1);
        Probe::pages (*main).show (CaptureComponent::exportPage);
        main->refreshExportPage();
        ASSERT_TRUE (main->exportContext.irsLoaded);
    }

    void TearDown() override
    {
        MainComponent::TearDown();
        ::setenv ("PATH", oldPath.c_str(), 1);
        ::unsetenv ("KDE_FULL_SESSION");
        fs::remove_all (bin);
    }

    // The arguments the stand-in was called with, one a line.
    std::vector<std::string> argumentsOf (const char* name) const
    {
        std::vector<std::string> lines;
        std::ifstream in (bin / (std::string (name) + ".args"));
        for (std::string line; std::getline (in, line);)
            lines.push_back (line);
        return lines;
    }

    juce::String status() { return Probe::exportTab (*main).status.getText(); }

    std::string oldPath;
    fs::path bin;
};

bool has (const std::vector<std::string>& arguments, const std::string& wanted)
{
    return std::find (arguments.begin(), arguments.end(), wanted) != arguments.end();
}
}

// zenity where the desktop is not KDE, kdialog on KDE: each is asked for a folder in its folder
// mode (never to save a file, where kdialog enters a folder instead of choosing it), and the
// existing empty folder it answers is exported into.
TEST_F (DesktopPicker, EachDesktopPickerIsAskedForAFolderAndItsAnswerIsExportedInto)
{
    const struct
    {
        const char* picker;
        bool kde;
        const char* folderMode;
        const char* saveMode;
    } cases[] {
        { "zenity", false, "--directory", "--save" },
        { "kdialog", true, "--getexistingdirectory", "--getsavefilename" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.picker);
        if (c.kde)
            ::setenv ("KDE_FULL_SESSION", "true", 1);
        const auto picked = data / (std::string ("Cab day ") + c.picker);
        fs::create_directories (picked);
        std::ofstream (bin / (std::string (c.picker) + ".answer")) << picked.string() << "\n";

        ASSERT_TRUE (realinput::click (Probe::exportTab (*main).kindButtons[0]));
        const auto expected = "18 files exported to " + juce::String (picked.string());
        ASSERT_TRUE (testwait::until ([&] { return status() == expected; })) << status();

        const auto arguments = argumentsOf (c.picker);
        EXPECT_TRUE (has (arguments, c.folderMode));
        EXPECT_FALSE (has (arguments, c.saveMode));
        if (std::string (c.picker) == "zenity")
        {
            EXPECT_TRUE (has (arguments, "--file-selection"));
        }
        EXPECT_TRUE (has (arguments, "--title=Export deliverables into an empty folder"));
        int wavs = 0;
        for (const auto& entry : fs::recursive_directory_iterator (picked))
            wavs += entry.path().extension() == ".wav" ? 1 : 0;
        EXPECT_EQ (wavs, 18);
        keepSnapshot (*main, (std::string ("export-through-") + c.picker).c_str());
    }
    EXPECT_TRUE (fs::exists (bin / "zenity.args") && fs::exists (bin / "kdialog.args")) << "each stand-in was called";
}
