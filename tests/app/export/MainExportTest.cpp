#include "tests/app/shell/MainFixture.h"

#include "persist/NewTake.h"
#include "export/ExportWords.h"
#include "export/FolderItems.h"
#include "persist/TakeInserters.h"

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
        folder = juce::File (juce::String ((data / "deliverables").string()));
        ASSERT_TRUE (folder.createDirectory());
    }

    // A captured take of two microphones with a complete rig and its mix "Main", in view.
    void captureInView()
    {
        auto& library = Probe::library (*main);
        const auto session = Probe::currentSession (*main)->id;
        vesk::library::Rig rig;
        rig.instrument = "guitar";
        rig.enclosure = "cabinet";
        rig.cabBack = "closed";
        rig.speakerCount = 4;
        rig.speakerSizeIn = 12.0;
        rig.hasTweeter = false;
        rig.cabModel = 1;
        rig.ampType = "tube";

        auto made = library.guard ("test take", [&]
        {
            using namespace vesk::library;
            const auto rigId = rigForNewTake (library, session, rig);
            const auto number = nextTakeNumber (library, session);
            Take take;
            take.id = insertTake (library, session, number, std::nullopt, "capture", 1700000000000, "v0.4.0",
                                  std::string ("Test Interface"), rigId);
            take.session = session;
            take.number = number;
            take.source = "capture";
            take.rig = rigId;
            std::vector<Id<ChannelTag>> channels;
            for (std::int32_t ordinal : { 1, 2 })
            {
                ChannelPlacement placement;
                placement.micModel = Id<MicModelTag> { ordinal };
                placement.radiusMm = 20.0 * ordinal;
                placement.aimDeg = 0.0;
                placement.angleDeg = 90.0;
                const auto channel = insertTakeChannel (library, take.id, ordinal, ordinal == 1 ? "grille_a" : "grille_b",
                                                        ordinal, std::nullopt, placement);
                std::vector<float> ir (24000);
                for (std::size_t i = 0; i < ir.size(); ++i)
                    ir[i] = static_cast<float> (0.5 * std::exp (-static_cast<double> (i) / 1500.0) * std::cos (0.05 * ordinal * static_cast<double> (i)));
                insertChannelAudio (library, channel, "ir", 48000, ir);
                channels.push_back (channel);
            }
            insertMainMix (library, take.id, channels);
            return take;
        });
        ASSERT_TRUE (made.ok()) << made.failure().message;

        auto& context = main->exportContext;
        context.takeInView = made.value();
        context.takeLabel = "Take 1";
        context.irsLoaded = true;
        context.sessionTakes = { made.value() };
        context.takeLabels = { "Take 1" };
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

    main->exportContext = {};
    main->refreshExportPage();
    EXPECT_EQ (Probe::exportTab (*main).kindLabels[0].getText(), "Nothing captured yet.");
    EXPECT_EQ (Probe::exportTab (*main).rigLine.getText(), "No take in view.");
}
}
