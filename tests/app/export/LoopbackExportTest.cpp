#include "tests/app/export/TakeInView.h"
#include "tests/app/shell/OnJack.h"
#include "tests/export/DeliverableCheck.h"

#include "persist/TakeReads.h"

namespace
{
// A take captured through the JACK loopback and exported from the Export page into an empty folder.
TEST_F (OnJack, ACaptureFromTheLoopbackExportsThePlannedTree)
{
    openJack();
    loopBack();
    armPlaces ({ { 0, 0 }, { 1, 1 } });
    main->tryCapture();
    ASSERT_TRUE (testwait::until ([&] { return ! Probe::takes (*main).empty(); }, kSweepWaitMs)) << Probe::status (*main);

    // The take in view is the saved one, with the IRs and recordings the library holds.
    const auto take = Probe::takes (*main).back().id;
    auto& library = Probe::library (*main);
    const auto stored = library.guard ("read", [&]
    {
        return std::pair { vesk::library::loadTakeAudio (library, take, vesk::library::AudioRole::ir), vesk::library::loadTakeAudio (library, take, vesk::library::AudioRole::raw) };
    });
    ASSERT_TRUE (stored.ok()) << stored.failure().message;
    const auto irs = stored.value().first.samples();
    const auto recordings = stored.value().second.samples();
    ASSERT_EQ (irs.size(), 2u);
    putTakeInView (*main, irs, recordings);

    const auto folder = juce::File (juce::String ((data / "loopback").string()));
    ASSERT_TRUE (folder.createDirectory());
    main->exportDeliverables (folder);
    EXPECT_EQ (Probe::exportTab (*main).status.getText(), "18 files exported to " + folder.getFullPathName());
    vesk::testing::expectDeliverableTree (folder, 48000);

    // Ticked, the raw recordings follow as 32-bit float at the capture's rate and full length.
    Probe::exportTab (*main).raw.setToggleState (true, juce::dontSendNotification);
    const auto withRaw = juce::File (juce::String ((data / "with-raw").string()));
    ASSERT_TRUE (withRaw.createDirectory());
    main->exportDeliverables (withRaw);
    EXPECT_EQ (Probe::exportTab (*main).status.getText(), "20 files exported to " + withRaw.getFullPathName());
    int raws = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (withRaw.getChildFile ("raw"), false, "*-raw.wav", juce::File::findFiles))
    {
        ++raws;
        EXPECT_EQ (entry.getFileSize(), 44 + static_cast<std::int64_t> (recordings[0].size()) * 4);
        // soxi also warns that the float header carries no extension field: the canonical header has none.
        EXPECT_TRUE (juce::String (vesk::testing::outputOf ({ "soxi", "-e", entry.getFile().getFullPathName() })).endsWith ("Floating Point PCM\n"));
    }
    EXPECT_EQ (raws, 2);
}
}
