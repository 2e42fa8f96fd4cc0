/*
 * Checks three texts a user reads around an export: the preview of file names, the display name of
 * a mix and the readiness message. The preview is built from the same name parts that the export
 * plan takes, and its expected lines carry file names without folders.
 */
#include "export/ExportWords.h"
#include "export/NameInputs.h"

#include <gtest/gtest.h>

namespace vesk
{
namespace
{
exportplan::NameParts partsWith (std::vector<std::string> pieces)
{
    exportplan::NameParts parts;
    parts.author = "Blue Room Tapes";
    parts.cabName = "Open Back 2x12";
    // The facts are sized before the pieces are moved away, as the count would be unreliable
    // afterwards.
    parts.mics.facts.resize (pieces.size());
    parts.mics.pieces = std::move (pieces);
    return parts;
}

TEST (NamesPreview, ListsTheMixFilesAndTheFirstTwoMicFilesAsTheExportNamesThem)
{
    struct Case
    {
        std::vector<std::string> pieces;
        std::string mixName;
        std::string expected;
    };
    const std::string head = "Files will be named:";
    // No microphones give an empty text, without even the heading. With five, the first two are
    // listed, a line with an ellipsis stands for the other three, and the mix file comes last.
    const Case cases[] = {
        { {}, "Main", "" },
        // Below two microphones the plan makes no mix file.
        { { "SM57" }, "Main", head + "\nBRT-OpenBack2x12-SM57.wav" },
        { { "SM57", "U87" }, "Main", head + "\nBRT-OpenBack2x12-SM57.wav\nBRT-OpenBack2x12-U87.wav\nBRT-OpenBack2x12-MIX-Main.wav" },
        { { "SM57", "U87", "R121", "MD421", "E906" }, "Main",
          head + "\nBRT-OpenBack2x12-SM57.wav\nBRT-OpenBack2x12-U87.wav\n\xe2\x80\xa6\nBRT-OpenBack2x12-MIX-Main.wav" },
        // The mix being edited names the mix file, as the export will.
        { { "SM57", "U87" }, "Bright", head + "\nBRT-OpenBack2x12-SM57.wav\nBRT-OpenBack2x12-U87.wav\nBRT-OpenBack2x12-MIX-Bright.wav" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (exportplan::namesPreview (partsWith (c.pieces), c.mixName), c.expected) << c.pieces.size() << " mics, " << c.mixName;

    // A stored code and the session's own cab name lead every name.
    auto parts = partsWith ({ "SM57" });
    // The typed code replaces the initials BRT, and the session's cabinet name replaces
    // OpenBack2x12.
    parts.typedCode = "MF";
    parts.fileCabName = "Green-212";
    EXPECT_EQ (exportplan::namesPreview (parts, "Main"), head + "\nMF-Green-212-SM57.wav");
}

TEST (MixDisplayName, MarksTheAuthorsLockedMixesAndFallsBackToMain)
{
    const std::vector<exportplan::MixListEntry> mixes { { "Main", false }, { "Clean", true } };
    EXPECT_EQ (exportplan::mixDisplayName (mixes, 0), "Main");
    EXPECT_EQ (exportplan::mixDisplayName (mixes, 1), "Clean (the author's, locked)");
    // An index outside the list, on either side, gives the fallback. The empty list below shows
    // that the word is fixed and not taken from the first entry.
    EXPECT_EQ (exportplan::mixDisplayName (mixes, -1), "Main");
    EXPECT_EQ (exportplan::mixDisplayName (mixes, 2), "Main");
    EXPECT_EQ (exportplan::mixDisplayName ({}, 0), "Main");
}

TEST (ReadinessText, SaysWhatHoldsTakesBackAndWhatTheFormLeavesUnstated)
{
    EXPECT_EQ (readinessText (0, {}), "All metadata complete - ready to export.");
    EXPECT_EQ (readinessText (2, {}), "Held back from export (2): each take below says why.");
    // Unstated form fields hold nothing back, but they do replace the line saying that all is
    // complete. When both conditions apply, the held takes come first, with one line break between
    // the sentences and none at the end.
    EXPECT_EQ (readinessText (0, { "instrument", "amp type" }),
               "The cabinet form does not state (2): instrument, amp type - new takes are shot with it.");
    EXPECT_EQ (readinessText (1, { "tweeter" }), "Held back from export (1): each take below says why.\n"
                                                 "The cabinet form does not state (1): tweeter - new takes are shot with it.");
}
}
}
