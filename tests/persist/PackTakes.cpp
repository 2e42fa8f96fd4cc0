/*
 * Makes captured takes for tests and damages their stored audio at page level. writeCapturedTake
 * inserts the row that capturedRow builds and reads the new ids back through the library. The two
 * damaging functions work on the closed file instead: they take 64 bytes from the stored samples,
 * search the raw file for them, turn the hits into page numbers and rewrite the four-byte
 * next-page field at the start of a page.
 */
#include "tests/persist/PackTakes.h"

#include "kit/sql/OpenStore.h"
#include "kit/sql/Statement.h"
#include "persist/CapturedTake.h"
#include "persist/ChannelQueries.h"
#include "persist/TakeReads.h"
#include "tests/persist/QueryLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace vesk::library::testing
{
CapturedTake capturedRow (std::vector<std::vector<float>>& irs, int mics, int rate, int frames)
{
    static const char* slots[] { "grille_a", "grille_b", "grille_c", "grille_d" };
    irs.clear();
    CapturedTake row;
    row.capturedAt = 1700000000000;
    row.appVersion = "v0.4.0";
    row.interfaceName = "Test Interface";
    row.rig = completeRig();
    row.sweep = { 20.0, 20000.0, 2.0, 1.0 };
    row.sampleRate = rate;
    for (int m = 0; m < mics; ++m)
    {
        auto& ir = irs.emplace_back (static_cast<std::size_t> (frames));
        // Starts at 0.5 and falls to about 0.18 after 400 samples. The factor m + 1 gives each
        // microphone its own tone, so mixed-up channels show.
        for (std::size_t i = 0; i < ir.size(); ++i)
            ir[i] = static_cast<float> (0.5 * std::exp (-static_cast<double> (i) / 400.0) * std::cos (0.07 * (m + 1) * static_cast<double> (i)));
    }
    for (int m = 0; m < mics; ++m)
    {
        CapturedChannel channel;
        // Slot names start over after four: a fifth microphone gets grille_a again, with input 5.
        channel.slot = slots[m % 4];
        channel.input = m + 1;
        channel.placement.micModel = Id<MicModelTag> { m + 1 };
        channel.placement.radiusMm = 20.0 * (m + 1);
        channel.placement.aimDeg = 0.0;
        channel.placement.angleDeg = 90.0;
        channel.placement.distanceMm = 20.0;
        channel.placement.distanceUnit = "cm";
        channel.measurement = { -6.0, 40.0, 45.0, 256, 12, 0, frames };
        // The recording and the IR share the same samples, which is why a search for one piece of
        // them can hit both copies in the file.
        channel.raw = irs[static_cast<std::size_t> (m)];
        channel.ir = irs[static_cast<std::size_t> (m)];
        row.channels.push_back (channel);
    }
    return row;
}

WrittenTake writeCapturedTake (Library& library, Id<SessionTag> session, int mics, int rate, int frames)
{
    // Declared out here so that the audio outlives the insert that reads it.
    std::vector<std::vector<float>> irs;
    const auto made = insertCapturedTake (library, capturedRow (irs, mics, rate, frames), session);
    EXPECT_TRUE (made.ok()) << (made.ok() ? std::string() : made.failure().message);
    // The function returns a value, so it can't use ASSERT; on failure the test is marked failed
    // and the caller gets number 0 and no channels.
    if (! made.ok())
        return {};

    WrittenTake take { made.value().id, made.value().number, {}, {} };
    const auto read = library.guard ("test read", [&]
    {
        for (const auto& c : readChannels (library, take.id))
            take.channels.push_back (c.id);
        take.mainMix = readMixes (library, take.id).front().id;
    });
    EXPECT_TRUE (read.ok());
    return take;
}

namespace
{
// Page n starts at byte (n - 1) * kPage, so this must equal the page size of the library file.
constexpr std::size_t kPage = 16384;

// 64 bytes from the middle of the first saved IR's samples, and the whole file's bytes.
std::string middleOfFirstSamples (const std::string& path, std::string& bytes)
{
    std::string probe;
    {
        // The block ends the statement and the connection before the file is read as plain bytes.
        auto db = korvell::sql::sqlite::openFile (path, korvell::sql::sqlite::OpenMode::readOnly);
        korvell::sql::sqlite::Statement s (db, "SELECT samples FROM audio_data ORDER BY audio_id LIMIT 1");
        EXPECT_TRUE (s.step());
        const auto blob = s.getBlob ("samples");
        EXPECT_GT (blob.size(), 4 * kPage) << "the samples must span several overflow pages";
        // The expectation above does not stop the function. A blob of 65536 bytes or less leaves
        // the probe empty, and the callers then fail on finding no page.
        if (blob.size() > 4 * kPage)
            probe.assign (reinterpret_cast<const char*> (blob.data()) + blob.size() / 2, 64);
    }
    std::ifstream in (path, std::ios::binary);
    bytes.assign (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
    return probe;
}

// The number of each page that holds the probe (an overflow page begins with the number of the next).
std::vector<std::uint32_t> pagesHolding (const std::string& bytes, const std::string& probe)
{
    std::vector<std::uint32_t> pages;
    // Pages count from 1: a hit at byte 40000 gives 40000 / 16384 = 2, so page 3. An empty probe
    // is ruled out first because find would match it at every position.
    for (auto at = bytes.find (probe); ! probe.empty() && at != std::string::npos; at = bytes.find (probe, at + 1))
        pages.push_back (static_cast<std::uint32_t> (at / kPage + 1));
    return pages;
}

// Reads the field highest byte first, as SQLite stores it; 0 marks the last page of a chain.
// Unsigned bytes keep values above 127 from turning negative.
std::uint32_t nextOf (const std::string& bytes, std::uint32_t page)
{
    const auto* p = reinterpret_cast<const unsigned char*> (bytes.data()) + (page - 1) * kPage;
    return (std::uint32_t { p[0] } << 24) | (std::uint32_t { p[1] } << 16) | (std::uint32_t { p[2] } << 8) | p[3];
}

void setNext (std::fstream& file, std::uint32_t page, std::uint32_t next)
{
    const char field[4] { static_cast<char> (next >> 24), static_cast<char> (next >> 16), static_cast<char> (next >> 8), static_cast<char> (next) };
    file.seekp (static_cast<std::streamoff> ((page - 1) * kPage));
    file.write (field, 4);
}
}

void breakSamplePages (const std::string& path)
{
    std::string bytes;
    // pagesHolding takes bytes by reference, so it sees what middleOfFirstSamples puts there while
    // the arguments are evaluated.
    const auto pages = pagesHolding (bytes, middleOfFirstSamples (path, bytes));
    // Opening for both reading and writing keeps the existing contents; writing alone would empty
    // the file.
    std::fstream file (path, std::ios::binary | std::ios::in | std::ios::out);
    for (const auto page : pages)
        setNext (file, page, 0x7ffffff0);
    ASSERT_FALSE (pages.empty());
}

void bendSampleChain (const std::string& path, Bend bend)
{
    std::string bytes;
    const auto pages = pagesHolding (bytes, middleOfFirstSamples (path, bytes));
    ASSERT_FALSE (pages.empty());
    // Also the highest page number in the file, so count + 3 lies past its end.
    const auto count = static_cast<std::uint32_t> (bytes.size() / kPage);
    std::fstream file (path, std::ios::binary | std::ios::in | std::ios::out);
    for (const auto middle : pages)
    {
        // Links are read from the bytes loaded at the start, so changes already written for one
        // chain don't affect the walk along another.
        const auto next = nextOf (bytes, middle);
        ASSERT_TRUE (next > 0 && next <= count) << "the middle of the samples is not their last page";
        auto last = next;
        // Follows the chain to the page whose next field is 0. The step limit stops a chain that
        // already loops.
        for (std::uint32_t steps = 0; nextOf (bytes, last) != 0; ++steps)
        {
            ASSERT_LT (steps, count) << "the chain ends";
            last = nextOf (bytes, last);
        }
        ASSERT_NE (last, next) << "the chain goes on past the page after the middle";
        // In a chain 7, 8, 9, 10 with the probe on 8, loopInTheMiddle writes 8 into page 9 and
        // lastPointsBack writes 8 into page 10. The check above keeps those two pages apart.
        switch (bend)
        {
            case Bend::loopInTheMiddle: setNext (file, next, middle); break;
            case Bend::lastPointsBack: setNext (file, last, middle); break;
            case Bend::lastPastTheEnd: setNext (file, last, count + 3); break;
        }
    }
}
}
