/*
 * Follows an import of IR files from disk to the rows in the library. The fixture plans the import
 * with planImport, turns the plan into an ImportedTake, stores it with insertImportedTake and then
 * looks at the tables through SQL. The status text is built from the plan, so the tests compare it
 * with the stored rows. The base class supplies the library and the root folder, and its own
 * set-up must therefore run first.
 */
#include "IrFiles.h"
#include "tests/persist/QueryLibrary.h"

#include "audio/IrImport.h"
#include "persist/ImportedTake.h"

namespace vesk::library::testing
{
namespace
{
using irimport::testing::clickAt;
using irimport::testing::Format;
using irimport::testing::writeIr;

class IrImportIntoLibrary : public QueryLibrary
{
protected:
    void SetUp() override
    {
        QueryLibrary::SetUp();
        formats.registerBasicFormats();
        folder = juce::File (juce::String ((root / "irs").string()));
        ASSERT_TRUE (folder.createDirectory());
    }

    // What the import action stores for a new IR mix, as the Mix page would call it.
    std::pair<Result<NewTake>, std::string> importNew (const std::vector<juce::File>& files, Id<SessionTag> session)
    {
        // The catalogue holds a single microphone with id 1, so a file either gets that id or
        // none.
        const auto plan = irimport::planImport (formats, files, irimport::newMixStart(), { { 1, "Ribbon R121" } });
        // The plan's rate is a double and the take stores a whole number of hertz, hence the
        // rounding. The last field, the list of IRs, starts empty and is filled in the plan's
        // order.
        ImportedTake take { 1767225600000, "v0.4.0", std::nullopt, std::nullopt,
                            static_cast<std::int32_t> (std::llround (plan.targetRate)), {} };
        for (const auto& ir : plan.irs)
        {
            ChannelPlacement placement;
            // Left unset when the file name pointed to no model; the query in the test below shows
            // such a channel as '-'.
            if (ir.micModel)
                placement.micModel = Id<MicModelTag> { *ir.micModel };
            take.irs.push_back ({ ir.fileName, placement, ir.samples });
        }
        auto stored = insertImportedTake (lib(), take, session);
        // The text counts the planned IRs whether or not storing them worked, so a caller has to
        // check the stored result as well.
        return { std::move (stored), irimport::importStatus (irimport::ImportMode::newMix, plan.irs.size(), plan.skipped) };
    }

    juce::AudioFormatManager formats;
    juce::File folder;
};

TEST_F (IrImportIntoLibrary, NineReadableFilesKeepEightAndTheNinthIsNamedAsSkipped)
{
    const auto session = addSession();
    std::vector<juce::File> files;
    // The first, 3 s at 48 kHz, is cut to 2 s and sets the rate and the onset.
    files.push_back (writeIr (folder.getChildFile ("f1 r121.wav"), Format::wav, 48000.0, clickAt (144000, 500)));
    const Format kinds[] { Format::aiff, Format::flac, Format::wav };
    // The remainder of i picks the format: f2 is a WAV, f3 an AIFF, f4 a FLAC, and so on round. f5
    // is the one at 44.1 kHz and must be converted. Every click sits elsewhere, so the files need
    // different shifts.
    for (int i = 2; i <= 8; ++i)
    {
        const auto kind = kinds[i % 3];
        const auto name = "f" + std::to_string (i) + (kind == Format::aiff ? ".aiff" : kind == Format::flac ? ".flac" : ".wav");
        files.push_back (writeIr (folder.getChildFile (name), kind, i == 5 ? 44100.0 : 48000.0, clickAt (9600, 100 * static_cast<std::size_t> (i)), 2));
        // Placed in the middle of the list, the unreadable file shows that a skipped file takes up
        // none of the eight places: f8 still gets in.
        if (i == 4)
        {
            files.push_back (folder.getChildFile ("notes.wav"));
            ASSERT_TRUE (files.back().replaceWithText ("not audio at all"));
        }
    }
    // A readable file, so it is the lack of room that keeps it out, and the status gives that
    // reason beside its name.
    files.push_back (writeIr (folder.getChildFile ("f9"), Format::wav, 48000.0, clickAt (9600, 100)));

    const auto [stored, status] = importNew (files, session);
    ASSERT_TRUE (stored.ok()) << stored.failure().message;
    EXPECT_EQ (status, "A new IR mix with 8 IRs, onset-aligned to its first.  Skipped: notes.wav, f9 (the mix is full).");

    const auto t = std::to_string (stored.value().id.value);
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM take_channel WHERE take_id = " + t), 8);
    // Sorting in the inner query makes the names join up in channel order. The list also shows
    // that the second file's slot was not left empty by the skipped one.
    EXPECT_EQ (text ("SELECT group_concat(source_file_name || '/' || coalesce(mic_model_id, '-'), ';') AS v FROM "
                     "(SELECT * FROM take_channel ORDER BY ordinal)"),
               "f1 r121.wav/1;f2.wav/-;f3.aiff/-;f4.flac/-;f5.wav/-;f6.aiff/-;f7.flac/-;f8.wav/-");
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM audio WHERE sample_rate = 48000"), 8);
    // No IR is longer than 2 s at 48 kHz, 96000 frames. The next query shows that the first,
    // written with 144000, was cut to exactly that.
    EXPECT_EQ (number ("SELECT MAX(frames) AS v FROM audio"), 96000);
    EXPECT_EQ (number ("SELECT frames AS v FROM audio a JOIN take_channel c ON c.id = a.channel_id WHERE c.ordinal = 1"), 96000);
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM mix_strip"), 8);
}

TEST_F (IrImportIntoLibrary, NothingReadableStoresNothing)
{
    // A sound file's extension on plain text: the contents decide, not the name. Only the plan is
    // made here, and the library must hold no take after it.
    ASSERT_TRUE (folder.getChildFile ("a.wav").replaceWithText ("text"));
    const auto plan = irimport::planImport (formats, { folder.getChildFile ("a.wav") }, irimport::newMixStart(), {});
    EXPECT_TRUE (plan.irs.empty());
    EXPECT_EQ (irimport::importStatus (irimport::ImportMode::newMix, 0, plan.skipped), "No IR was added.  Skipped: a.wav.");
    EXPECT_EQ (number ("SELECT COUNT(*) AS v FROM take"), 0);
}
}
}
