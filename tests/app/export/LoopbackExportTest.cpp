#include "tests/app/export/TakeInView.h"
#include "tests/app/shell/OnJack.h"
#include "tests/export/DeliverableCheck.h"

namespace
{
// A take captured through the JACK loopback and exported from the Export page into an empty folder.
TEST_F (OnJack, ACaptureFromTheLoopbackExportsThePlannedTree)
{
    openJack();
    loopBack();
    armPlaces ({ { 0, 0 }, { 1, 1 } });
    main->tryCapture();
    ASSERT_TRUE (testwait::until ([&] { return Probe::kept (*main) != nullptr; }, kSweepWaitMs)) << Probe::status (*main);
    const auto& capture = *Probe::kept (*main);
    ASSERT_TRUE (capture.result.ok) << Probe::status (*main);

    // Saving a capture lands with the Capture page; until then the test stores what it analysed.
    std::vector<std::vector<float>> irs, recordings;
    for (const auto& ir : capture.result.irs)
        irs.emplace_back (ir.begin(), ir.end());
    for (const auto& recording : capture.recordings)
        recordings.emplace_back (recording.begin(), recording.end());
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
        EXPECT_EQ (entry.getFileSize(), 44 + static_cast<std::int64_t> (capture.recordings[0].size()) * 4);
        // soxi also warns that the float header carries no extension field: the canonical header has none.
        EXPECT_TRUE (juce::String (vesk::testing::outputOf ({ "soxi", "-e", entry.getFile().getFullPathName() })).endsWith ("Floating Point PCM\n"));
    }
    EXPECT_EQ (raws, 2);
}
}
