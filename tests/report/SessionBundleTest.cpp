/*
 * Runs writeBundle on real folders and reads the resulting zip back. The fixture gives each test a
 * scratch folder holding a temp root, where the bundle is assembled, and a desktop, where the zip
 * lands. A test builds a request whose callback writes the deliverables into the folder it is
 * handed and returns a tally; writeBundle answers with the zip and a line for the user. The tests
 * then check the entries, the wording of that line, and that the temp root holds nothing new,
 * after failures as well as successes.
 */
#include "report/SessionBundle.h"
#include "tests/export/DeliverableCheck.h"
#include "tests/report/BrowserRender.h"

#include <gtest/gtest.h>

#include <fstream>

namespace vesk::report
{
namespace
{
class SessionBundle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running. With an empty scratch path,
        // root would become a relative "tmp" in the current folder, and the test would write
        // there.
        ASSERT_FALSE (scratch.path.empty());
        root = scratch.path / "tmp";
        std::filesystem::create_directory (root);
        desktop = juce::File (juce::String ((scratch.path / "Desktop").string()));
        ASSERT_TRUE (desktop.createDirectory()); // the caller hands over a folder that exists
    }

    // The session name has a colon and a question mark on purpose, to show that they are dropped
    // from the file name. An empty exportInto is allowed and stands for no deliverables.
    BundleRequest request (ExportInto exportInto)
    {
        BundleRequest r;
        r.sessionName = "Brit: 4x12?";
        r.sessionWords.cabModel = "Brit";
        r.interfaceName = "Loopback";
        r.tempRoot = root;
        r.desktop = desktop;
        r.exportInto = std::move (exportInto);
        return r;
    }

    // Writes two files in a sub-folder, as the take export would.
    static DeliverableTally twoFiles (const juce::File& folder)
    {
        DeliverableTally tally;
        // Each file holds its own relative name as its text, so a test can tell that an entry
        // carries the right content. A file that cannot be written is left out of the count, which
        // then shows in the outcome line.
        for (const auto* name : { "48kHz/2048/a.wav", "48kHz/2048/b.wav" })
        {
            const auto file = folder.getChildFile (name);
            file.getParentDirectory().createDirectory();
            if (file.replaceWithText (name))
                ++tally.written;
        }
        return tally;
    }

    // The entry names in the zip, in their order.
    static juce::StringArray entries (const juce::File& zip)
    {
        juce::StringArray names;
        juce::ZipFile file (zip);
        for (int i = 0; i < file.getNumEntries(); ++i)
            names.add (file.getEntry (i)->filename);
        return names;
    }

    static std::string entryText (const juce::File& zip, const juce::String& name)
    {
        juce::ZipFile file (zip);
        // The caller owns the stream, and it is declared after the zip it reads from so that it is
        // destroyed first. An unknown name gives no stream and so an empty string; callers must
        // check for that before they test the text, or the checks on it could pass for nothing.
        std::unique_ptr<juce::InputStream> in (file.createStreamForEntry (file.getIndexOfFileName (name)));
        if (in == nullptr)
            return {};
        juce::MemoryBlock bytes;
        in->readIntoMemoryBlock (bytes);
        return bytes.toString().toStdString();
    }

    bool nothingLeftInRoot() const { return std::filesystem::is_empty (root); }

    testing::PrivateFolder scratch;
    std::filesystem::path root;
    juce::File desktop;
};
}

TEST_F (SessionBundle, TheZipHoldsTheReportsThenTheDeliverablesAndPassesUnzip)
{
    std::vector<TakeReport> reports (1);
    reports[0].label = "Take 1";
    // One row with its default values is enough here; the contents of the rows are tested with the
    // session report.
    reports[0].rows.resize (1);
    auto r = request (twoFiles);
    r.reports = reports;
    r.leftOut = { "Take 2: could not be read", "Take 3: no rig was described when it was shot" };
    const auto outcome = writeBundle (r);

    // The session's name is made legal for a file.
    const auto zip = desktop.getChildFile ("Brit 4x12_bundle.zip");
    // On failure zip is an empty juce::File and the line says why, so the line is printed when the
    // check fails.
    ASSERT_EQ (outcome.zip, zip) << outcome.line;
    EXPECT_EQ (outcome.line, "Session bundle saved (2 deliverables + the report): " + zip.getFullPathName()
                                 + "\nLeft out (2): Take 2: could not be read; Take 3: no rig was described when it was shot");
    // The unzip tool checks each entry against its stored checksum, and so gives a second opinion
    // besides the JUCE reader used by the helpers.
    EXPECT_NE (vesk::testing::outputOf ({ "unzip", "-t", zip.getFullPathName() }).find ("No errors detected"), std::string::npos);
    // The order counts as well as the names: the reports come first, then the deliverables with
    // their sub-folders kept.
    EXPECT_EQ (entries (zip), juce::StringArray ({ "report.html", "report.md", "deliverables/48kHz/2048/a.wav", "deliverables/48kHz/2048/b.wav" }));
    EXPECT_EQ (entryText (zip, "deliverables/48kHz/2048/b.wav"), "48kHz/2048/b.wav");

    // CR LF only, no byte order mark.
    for (const auto* name : { "report.md", "report.html" })
    {
        const auto text = entryText (zip, name);
        ASSERT_FALSE (text.empty()) << name;
        EXPECT_FALSE (text.starts_with ("\xef\xbb\xbf")) << name;
        int bare = 0;
        // Counts line feeds with no carriage return before them: "a\r\nb\n" would give 1. The test
        // for i == 0 comes first so that text[i - 1] is never read before the start.
        for (std::size_t i = 0; i < text.size(); ++i)
            bare += text[i] == '\n' && (i == 0 || text[i - 1] != '\r') ? 1 : 0;
        EXPECT_EQ (bare, 0) << name;
    }
    const auto md = entryText (zip, "report.md");
    EXPECT_NE (md.find ("\r\n"), std::string::npos);
    // The heading keeps the session's name as typed; only the file name is changed. The empty
    // speaker count and size leave the bare x between them.
    EXPECT_TRUE (md.starts_with ("# Halcyra session: Brit: 4x12?\r\n\r\n- cabinet: Brit (x)\r\n")) << md;
    EXPECT_NE (md.find ("| take | time | mic | location | position | dist | axis | in | peak dBFS | SNR | delay |\r\n|---|---|---|---|---|---|---|---|---|---|---|\r\n"),
               std::string::npos);
    EXPECT_TRUE (nothingLeftInRoot());
}


// The deliverables carry the cabinet's and the microphones' names, which may be in any script:
// Debian's unzip must read them as UTF-8.
TEST_F (SessionBundle, NamesOutsideAsciiUnzipByteForByte)
{
    // The name mixes characters of two, three and four UTF-8 bytes, in the folder as well as in
    // the file.
    const std::string name = "\xd0\x90\xd0\xbc\xd0\xbf\xd0\xb5\xd1\x80 \xf0\x9f\x8e\xb8 \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xce\xa9mega/48kHz/\xce\xa9.wav";
    auto r = request ([&] (const juce::File& folder)
    {
        DeliverableTally tally;
        // fromUTF8 is needed because a juce::String built straight from a char pointer expects
        // plain ASCII.
        const auto file = folder.getChildFile (juce::String::fromUTF8 (name.c_str()));
        if (file.getParentDirectory().createDirectory() && file.replaceWithText ("a take"))
            ++tally.written;
        return tally;
    });
    r.reports.resize (1);
    const auto outcome = writeBundle (r);
    ASSERT_TRUE (outcome.zip.existsAsFile()) << outcome.line;
    testing::expectZipNames (outcome.zip, { "report.html", "report.md", "deliverables/" + name },
                             juce::File (juce::String ((scratch.path / "unzipped").string())));
}
TEST_F (SessionBundle, NothingTickedGivesTheReportsAloneAndASecondBundleReplacesTheFirst)
{
    const auto first = writeBundle (request ({}));
    ASSERT_NE (first.zip, juce::File()) << first.line;
    EXPECT_EQ (first.line, "Session bundle saved (0 deliverables + the report): " + first.zip.getFullPathName());
    EXPECT_EQ (entries (first.zip), juce::StringArray ({ "report.html", "report.md" }));

    // Four entries and one file on the desktop show that the second zip took the place of the
    // first; appending to it would have given six.
    const auto second = writeBundle (request (twoFiles));
    EXPECT_EQ (second.zip, first.zip);
    EXPECT_EQ (entries (second.zip).size(), 4);
    EXPECT_EQ (desktop.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_TRUE (nothingLeftInRoot());
}

TEST_F (SessionBundle, AFailedDeliverableMakesNoZipAndKeepsTheOldOne)
{
    ASSERT_TRUE (desktop.createDirectory());
    const auto zip = desktop.getChildFile ("Brit 4x12_bundle.zip");
    ASSERT_TRUE (zip.replaceWithText ("old"));
    // Both files are written and only then is a failure reported, so one failed deliverable is
    // enough to stop the zip even when others succeeded.
    const auto outcome = writeBundle (request ([] (const juce::File& folder)
    {
        auto tally = twoFiles (folder);
        tally.failed = 1;
        tally.failedFiles = { "48kHz/4096/c.wav" };
        return tally;
    }));
    EXPECT_EQ (outcome.line, "The bundle was not made: 1 deliverable(s) could not be made. 48kHz/4096/c.wav could not be written.");
    EXPECT_EQ (outcome.zip, juce::File());
    // The earlier zip must survive untouched, so a failed run never costs the user the last good
    // bundle.
    EXPECT_EQ (zip.loadFileAsString(), "old");
    EXPECT_EQ (desktop.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_TRUE (nothingLeftInRoot());
}

TEST_F (SessionBundle, ALeftoverFolderGivesTheNextFreeNameAndLinksAreNotFollowed)
{
    // Takes the first-choice name, so the bundle has to move on to the one ending in 2 and must
    // leave this folder alone.
    std::filesystem::create_directory (root / "halcyra-bundle");
    const auto secret = scratch.path / "secret.txt";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // bundle is made.
    std::ofstream (secret) << "not for the zip";

    std::vector<std::string> seen;
    const auto outcome = writeBundle (request ([&] (const juce::File& folder)
    {
        seen.push_back (folder.getFullPathName().toStdString());
        // A link planted among the deliverables, to a file and to a folder.
        std::filesystem::create_symlink (secret, std::filesystem::path (folder.getFullPathName().toStdString()) / "link.wav");
        // This link leads to the folder that holds the temp root itself, so following it would
        // pull in the secret file and the bundle's own working folder.
        std::filesystem::create_directory_symlink (scratch.path, std::filesystem::path (folder.getFullPathName().toStdString()) / "up");
        return twoFiles (folder);
    }));
    ASSERT_NE (outcome.zip, juce::File()) << outcome.line;
    EXPECT_EQ (seen, std::vector<std::string> { (root / "halcyra-bundle2_deliv").string() });
    EXPECT_EQ (entries (outcome.zip), juce::StringArray ({ "report.html", "report.md", "deliverables/48kHz/2048/a.wav", "deliverables/48kHz/2048/b.wav" }));
    // Clearing up must remove the link and not the file it points to.
    EXPECT_TRUE (std::filesystem::exists (secret));
    // Only the leftover stays.
    EXPECT_EQ (std::distance (std::filesystem::directory_iterator (root), {}), 1);
}

TEST_F (SessionBundle, WithoutAPrivateRootOrAWritableDesktopNothingIsMade)
{
    auto r = request (twoFiles);
    // Without a temp root there is nowhere to assemble the bundle, so it stops before any
    // deliverable is made.
    r.tempRoot.reset();
    EXPECT_EQ (writeBundle (r).line, "The bundle was not made: the report could not be written to the temp folder.");

    // A file where the desktop should be: the zip cannot be written.
    ASSERT_TRUE (desktop.deleteFile());
    ASSERT_TRUE (desktop.replaceWithText ("a file"));
    const auto outcome = writeBundle (request (twoFiles));
    EXPECT_EQ (outcome.line, "The bundle was not made: " + desktop.getChildFile ("Brit 4x12_bundle.zip").getFullPathName() + " could not be written.");
    EXPECT_EQ (outcome.zip, juce::File());
    EXPECT_TRUE (nothingLeftInRoot());
}

TEST (SessionBundleText, LineFeedsBecomeCrLf)
{
    // The pair that is already there stays as it is. Replacing every line feed blindly would turn
    // it into two carriage returns and a line feed.
    EXPECT_EQ (detail::withCrLf ("a\nb\r\n\n"), "a\r\nb\r\n\r\n");
    EXPECT_EQ (detail::withCrLf (""), "");
}
}
