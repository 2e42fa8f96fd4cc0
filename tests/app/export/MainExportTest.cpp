#include "tests/app/shell/MainFixture.h"
#include "tests/support/Wait.h"

#include "export/ExportWords.h"
#include "export/FolderItems.h"
#include "tests/app/export/TakeInView.h"

#include <cmath>
#include <map>

using Probe = CaptureComponentProbe;

namespace
{
class MainExport : public MainComponent
{
protected:
    void SetUp() override
    {
        MainComponent::SetUp();
        // On screen, as in the application: the folder chooser opens inside the component and
        // takes the keyboard focus, which only a showing component may.
        main->addToDesktop (0);
        main->setVisible (true);
        ASSERT_TRUE (testwait::until ([this] { return main->isShowing(); }));
        folder = juce::File (juce::String ((data / "deliverables").string()));
        ASSERT_TRUE (folder.createDirectory());
    }

    // A captured take of two microphones, in view.
    void captureInView()
    {
        std::vector<std::vector<float>> irs;
        for (int ordinal : { 1, 2 })
        {
            auto& ir = irs.emplace_back (24000);
            for (std::size_t i = 0; i < ir.size(); ++i)
                ir[i] = static_cast<float> (0.5 * std::exp (-static_cast<double> (i) / 1500.0) * std::cos (0.05 * ordinal * static_cast<double> (i)));
        }
        putTakeInView (*main, irs, {});
    }

    juce::String status() { return Probe::exportTab (*main).status.getText(); }

    juce::File folder;
};

TEST_F (MainExport, ExportsTheTakeInViewIntoAnEmptyFolderAndOffersToShowIt)
{
    captureInView();
    main->refreshExportReadiness();
    EXPECT_EQ (status(), "All metadata complete - ready to export.");
    EXPECT_EQ (main->exportState (0), 0u);
    EXPECT_TRUE (Probe::exportTab (*main).kindButtons[0].isEnabled());

    ASSERT_TRUE (folder.getChildFile (".DS_Store").replaceWithText ("x"));
    main->exportDeliverables (folder);
    EXPECT_EQ (status(), "18 files exported to " + folder.getFullPathName());
    EXPECT_TRUE (Probe::exportTab (*main).revealButton.isVisible());
    EXPECT_EQ (Probe::exportTab (*main).revealTarget, folder);
    EXPECT_EQ (Probe::exportTab (*main).revealButton.getButtonText(), "Show in Finder");
    int wavs = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*.wav", juce::File::findFiles))
        wavs += entry.getFile().getParentDirectory().getParentDirectory().getParentDirectory() == folder ? 1 : 0;
    EXPECT_EQ (wavs, 18);
}

TEST_F (MainExport, AFolderThatIsNotEmptyIsRefusedWithAChoiceOfAnother)
{
    captureInView();
    for (const auto* name : { "a.wav", "b", "Icon" })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("x"));

    main->exportDeliverables (folder);
    EXPECT_EQ (status(), "Nothing was exported: the folder was not empty.");
    auto* box = Probe::exportBox (*main).window();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "This folder is not empty");
    EXPECT_EQ (vesk::fullFolderText ("/f", 3), "/f already holds 3 item(s). Export writes only into an EMPTY folder, so nothing gets "
                                              "mixed up or overwritten. Pick an empty folder, or make a new one in the folder picker.");
    ASSERT_EQ (box->getNumButtons(), 2);
    juce::StringArray buttons;
    for (auto* child : box->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            buttons.add (button->getButtonText());
    EXPECT_EQ (buttons, juce::StringArray ({ "Choose another folder...", "Cancel" }));
    EXPECT_FALSE (Probe::exportTab (*main).revealButton.isVisible());
    EXPECT_FALSE (folder.getChildFile ("48kHz").exists());

    answer (box, 0);
    EXPECT_EQ (Probe::exportChooser (*main), nullptr);

    main->exportDeliverables (folder);
    answer (Probe::exportBox (*main).window(), 1);
    ASSERT_NE (Probe::exportChooser (*main), nullptr);
    EXPECT_EQ (Probe::exportChooser (*main)->getResult(), juce::File());
}

TEST_F (MainExport, TheRigLineNamesWhatTheTakesOwnRigStates)
{
    captureInView();
    main->exportContext.rigLists.cabModels = { { 1, "Brit 4x12", true } };
    main->exportContext.rigLists.ampTypes = { { "tube", "Tube", 1 } };
    main->refreshExportPage();
    EXPECT_EQ (Probe::exportTab (*main).rigLine.getText(),
               "This take was shot with: Brit 4x12 / tube. The Session rig applies to future captures.");
    EXPECT_EQ (Probe::exportTab (*main).rigLine.getTooltip(), Probe::exportTab (*main).rigLine.getText());
    EXPECT_EQ (Probe::exportTab (*main).kindLabels[0].getText(), "IR files: every mic and the mix, at each rate and length ticked above");
}

TEST_F (MainExport, AHeldBackTakeIsNotExportedAndSaysWhy)
{
    captureInView();
    auto take = *main->exportContext.takeInView;
    take.rig.reset();
    main->exportContext.takeInView = take;
    main->exportContext.sessionTakes = { take };

    main->exportDeliverables (folder);
    EXPECT_TRUE (status().startsWith ("Nothing was exported - Take 1: no rig was described when it was shot")) << status();
    EXPECT_EQ (vesk::countFolderItems (folder), 0);

    main->refreshExportReadiness();
    EXPECT_EQ (status(), "Held back from export (1): each take below says why.");
    EXPECT_EQ (Probe::exportTab (*main).gateList.rowCount(), 1);
    EXPECT_FALSE (Probe::exportTab (*main).kindButtons[0].isEnabled());
    EXPECT_TRUE (Probe::exportTab (*main).kindLabels[0].getText().startsWith ("Take 1: no rig was described"));

    main->exportContext.sessionTakes.clear();
    main->refreshExportPage();
    EXPECT_EQ (Probe::exportTab (*main).rigLine.getText(),
               "This take states no rig of its own. The Session rig applies to future captures.");

    main->exportContext = {};
    main->refreshExportPage();
    EXPECT_EQ (Probe::exportTab (*main).kindLabels[0].getText(), "Nothing captured yet.");
    EXPECT_EQ (Probe::exportTab (*main).rigLine.getText(), "No take in view.");
}
}
