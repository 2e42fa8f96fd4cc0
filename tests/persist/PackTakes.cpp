#include "tests/persist/PackTakes.h"

#include "persist/CapturedTake.h"
#include "persist/ChannelQueries.h"
#include "persist/TakeReads.h"
#include "tests/persist/QueryLibrary.h"

#include <cmath>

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
}
