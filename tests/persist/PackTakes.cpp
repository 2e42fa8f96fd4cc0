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
        for (std::size_t i = 0; i < ir.size(); ++i)
            ir[i] = static_cast<float> (0.5 * std::exp (-static_cast<double> (i) / 400.0) * std::cos (0.07 * (m + 1) * static_cast<double> (i)));
    }
    for (int m = 0; m < mics; ++m)
    {
        CapturedChannel channel;
        channel.slot = slots[m % 4];
        channel.input = m + 1;
        channel.placement.micModel = Id<MicModelTag> { m + 1 };
        channel.placement.radiusMm = 20.0 * (m + 1);
        channel.placement.aimDeg = 0.0;
        channel.placement.angleDeg = 90.0;
        channel.placement.distanceMm = 20.0;
        channel.placement.distanceUnit = "cm";
        channel.measurement = { -6.0, 40.0, 45.0, 256, 12, 0, frames };
        channel.raw = irs[static_cast<std::size_t> (m)];
        channel.ir = irs[static_cast<std::size_t> (m)];
        row.channels.push_back (channel);
    }
    return row;
}

WrittenTake writeCapturedTake (Library& library, Id<SessionTag> session, int mics, int rate, int frames)
{
    std::vector<std::vector<float>> irs;
    const auto made = insertCapturedTake (library, capturedRow (irs, mics, rate, frames), session);
    EXPECT_TRUE (made.ok()) << (made.ok() ? std::string() : made.failure().message);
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

void breakSamplePages (const std::string& path)
{
    constexpr std::size_t kPage = 16384;
    std::string probe;
    {
        auto db = korvell::sql::sqlite::openFile (path, korvell::sql::sqlite::OpenMode::readOnly);
        korvell::sql::sqlite::Statement s (db, "SELECT samples FROM audio_data ORDER BY audio_id LIMIT 1");
        ASSERT_TRUE (s.step());
        const auto blob = s.getBlob ("samples");
        ASSERT_GT (blob.size(), 4 * kPage) << "the samples must span several overflow pages";
        probe.assign (reinterpret_cast<const char*> (blob.data()) + blob.size() / 2, 64);
    }
    std::string bytes;
    {
        std::ifstream in (path, std::ios::binary);
        bytes.assign (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
    }
    std::fstream file (path, std::ios::binary | std::ios::in | std::ios::out);
    int broken = 0;
    for (auto at = bytes.find (probe); at != std::string::npos; at = bytes.find (probe, at + 1), ++broken)
    {
        file.seekp (static_cast<std::streamoff> (at / kPage * kPage));
        file.write ("\x7f\xff\xff\xf0", 4); // an overflow page starts with the number of the next
    }
    ASSERT_GT (broken, 0);
}
}
