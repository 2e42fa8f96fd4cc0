// Writes every fuzz target's seeds into the folder named by the one argument, each kind in its
// own folder, as this application's own writers make them: packs from a few models (pack/), pack
// zips the export's zipper makes of them (zip/), a library the opening makes, alone and with a DI
// sample over several overflow pages (library/, in the library target's form), journals of the
// rollback target's store (journal/), and WAV, AIFF and FLAC files as the framework's writers
// make them, with damaged copies (audio/).
#include "export/PackJob.h"
#include "export/PackZip.h"
#include "fuzz/LibraryInput.h"
#include "fuzz/SmallLibrary.h"
#include "kit/sql/Db.h"
#include "kit/sql/OpenStore.h"
#include "persist/DiSamples.h"
#include "persist/Opened.h"
#include "persist/PackFile.h"

#include "tests/audio/IrFiles.h"
#include "tests/model/PackSample.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
using vesk::irimport::testing::Format;

bool packs (const fs::path& folder)
{
    auto imperial = vesk::testing::fullPack();
    imperial.card.unit = "in";
    imperial.card.notes = "Notes";
    const std::pair<const char*, vesk::PackModel> models[] = {
        { "smallest.cabpack", vesk::testing::smallestPack() },
        { "full.cabpack", vesk::testing::fullPack() },
        { "imperial.cabpack", imperial },
    };
    for (const auto& [name, model] : models)
    {
        fs::remove (folder / name);
        const auto written = vesk::pack::write (folder / name, model, 268435456, {});
        if (const auto* refusal = std::get_if<vesk::pack::Refusal> (&written))
        {
            std::fprintf (stderr, "fuzz_seeds: %s: %s [%s]\n", name, refusal->message.c_str(), refusal->detail.c_str());
            return false;
        }
    }
    return true;
}

// The zip takes each entry's time from its file, which the file system stamps: held at the clock's
// one moment, so that the zips come out the same on every run.
bool holdTimes (const juce::File& folder)
{
    bool good = folder.setLastModificationTime (juce::Time::getCurrentTime());
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        good = entry.getFile().setLastModificationTime (juce::Time::getCurrentTime()) && good;
    return good;
}

// A pack folder as the export leaves it, zipped; once more with an archiver's resource copies.
bool zips (const fs::path& packsFolder, const fs::path& folder)
{
    const juce::File work (juce::File::createTempFile ("fuzz-zip"));
    bool good = work.createDirectory();
    for (const auto* name : { "smallest", "full" })
    {
        const auto packFolder = work.getChildFile (name);
        good = good && packFolder.createDirectory();
        const auto pack = packFolder.getChildFile ("Cab Pack.cabpack");
        good = good && juce::File ((packsFolder / (std::string (name) + ".cabpack")).string()).copyFileTo (pack);
        good = good && packFolder.getChildFile ("README.txt").replaceWithText ("Cab Pack\n");
        good = good && holdTimes (packFolder);
        vesk::packexport::Built built;
        vesk::packexport::detail::zipPack (packFolder, pack, "Cab Pack", juce::File ((folder / (std::string (name) + ".zip")).string()),
                                           {}, built);
        good = good && built.kind == vesk::packexport::Built::Kind::saved;
        if (std::string (name) == "full")
        {
            good = good && packFolder.getChildFile ("__MACOSX").createDirectory()
                && packFolder.getChildFile ("__MACOSX").getChildFile ("._Cab Pack.cabpack").replaceWithText ("resource fork");
            good = good && holdTimes (packFolder);
            vesk::packexport::detail::zipPack (packFolder, pack, "Cab Pack", juce::File ((folder / "macos.zip").string()), {}, built);
            good = good && built.kind == vesk::packexport::Built::Kind::saved;
        }
    }
    work.deleteRecursively();
    return good;
}

std::string bytesOf (const fs::path& file)
{
    std::ifstream in (file, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

bool writeLibraryInput (const fs::path& file, const std::string& bytes)
{
    std::ofstream out (file, std::ios::binary | std::ios::trunc);
    out << vesk::fuzzing::encodeLibraryInput (bytes);
    return static_cast<bool> (out);
}

// A new library as the opening makes it, its schema and lookups only; once more with the journal
// a write leaves beside it while it runs (the store's first page changed), as a write cut short
// leaves it. Both as the library target's inputs hold them.
bool library (const fs::path& folder)
{
    const auto work = fs::temp_directory_path() / ("halcyra-fuzz-seeds-" + std::to_string (::getpid()));
    fs::create_directories (work);
    const auto file = work / "Halcyra.cablibrary";
    bool good = false;
    {
        auto opened = vesk::library::transfer::open (file.string(), vesk::library::transfer::OpenMode::defaultPath, [] (const std::string&) {});
        good = opened.ok();
    }
    good = good && writeLibraryInput (folder / "Halcyra.cablibrary", bytesOf (file));

    // Once more with a DI sample whose samples run over several overflow pages.
    const auto sampled = work / "Sampled.cablibrary";
    {
        auto opened = vesk::library::transfer::open (sampled.string(), vesk::library::transfer::OpenMode::defaultPath, [] (const std::string&) {});
        std::vector<float> samples (20000);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<float> (0.5 * std::sin (0.01 * static_cast<double> (i)));
        good = good && opened.ok()
            && vesk::library::insertDiSample (opened.value().store->library, "Riff", 1, samples, 48000, std::nullopt).ok();
    }
    good = good && writeLibraryInput (folder / "Halcyra with a DI sample.cablibrary", bytesOf (sampled));

    const auto copy = work / "Copy.cablibrary";
    const auto journal = work / "Copy.cablibrary-journal";
    try
    {
        fs::copy_file (file, copy, fs::copy_options::overwrite_existing);
        auto db = korvell::sql::sqlite::openFile (copy, korvell::sql::sqlite::OpenMode::readWrite);
        db.exec ("PRAGMA cache_size = 1; BEGIN IMMEDIATE; PRAGMA user_version = 99");
        good = good && fs::file_size (journal) > 0
            && writeLibraryInput (folder / "Halcyra with journal.cablibrary",
                                  bytesOf (copy) + std::string (vesk::fuzzing::kJournalSeparator) + bytesOf (journal));
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "fuzz_seeds: the journal case: %s\n", e.what());
        good = false;
    }
    fs::remove_all (work);
    return good;
}

// Journals of the rollback target's store: each write of SmallLibrary.h taken while it runs on a
// cache of two pages, its pages in the file, on a copy of the store.
bool journals (const fs::path& folder)
{
    const auto work = fs::temp_directory_path() / ("halcyra-fuzz-journals-" + std::to_string (::getpid()));
    fs::create_directories (work);
    bool good = true;
    int n = 0;
    try
    {
        for (const auto& write : vesk::fuzzing::smallLibraryWrites())
        {
            const auto copy = work / "store.db";
            vesk::fuzzing::makeSmallLibrary (copy);
            auto db = korvell::sql::sqlite::openFile (copy, korvell::sql::sqlite::OpenMode::readWrite);
            db.exec ("PRAGMA cache_size = 2; BEGIN IMMEDIATE");
            db.exec (write);
            const auto journal = bytesOf (copy.string() + "-journal");
            db.exec ("ROLLBACK");
            good = good && ! journal.empty();
            std::ofstream (folder / ("write-" + std::to_string (++n) + ".journal"), std::ios::binary) << journal;
        }
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "fuzz_seeds: the journals: %s\n", e.what());
        good = false;
    }
    fs::remove_all (work);
    return good;
}

bool audio (const fs::path& folder)
{
    const juce::File out (folder.string());
    std::vector<float> left (512), right (512);
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        left[i] = 0.7f * static_cast<float> (std::exp (-0.02 * static_cast<double> (i)) * std::sin (0.3 * static_cast<double> (i)));
        right[i] = -0.5f * left[i];
    }
    bool good = true;
    using vesk::irimport::testing::writeChannels;
    good = good && writeChannels (out.getChildFile ("mono.wav"), Format::wav, 48000.0, { left }).existsAsFile();
    good = good && writeChannels (out.getChildFile ("stereo float.wav"), Format::wav, 44100.0, { left, right }, true).existsAsFile();
    good = good && writeChannels (out.getChildFile ("stereo.aiff"), Format::aiff, 96000.0, { left, right }).existsAsFile();
    good = good && writeChannels (out.getChildFile ("mono.flac"), Format::flac, 48000.0, { left }).existsAsFile();
    good = good && writeChannels (out.getChildFile ("stereo.flac"), Format::flac, 44100.0, { left, right }).existsAsFile();
    const auto damaged = vesk::irimport::testing::damagedFiles (out);
    for (const auto& name : { "whole.wav", "whole.aiff", "whole.flac" })
        out.getChildFile (name).deleteFile(); // big beside the seeds above
    return good && ! damaged.empty();
}
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    // The seeds steer every fuzz run: the same bytes on every run of one commit. The clock is
    // held (HeldClock.cpp), and so are the journals' nonces.
    korvell::sql::sqlite::seedRandomness (1);
    const fs::path root (argv[1]);
    for (const auto* kind : { "pack", "zip", "library", "journal", "audio" })
        fs::create_directories (root / kind);
    if (! packs (root / "pack") || ! zips (root / "pack", root / "zip") || ! library (root / "library") || ! journals (root / "journal") || ! audio (root / "audio"))
    {
        std::fprintf (stderr, "fuzz_seeds: a seed could not be written\n");
        return 1;
    }
    return 0;
}
