#include "persist/CapturedTake.h"

#include "kit/sql/Transaction.h"
#include "persist/Failure.h"
#include "persist/Library.h"
#include "persist/TakeInserters.h"
#include "persist/TakeOps.h"

namespace vesk::library
{
namespace
{
using korvell::sql::sqlite::Transaction;

constexpr std::string_view kCapture = "capture";
constexpr std::string_view kRawRole = "raw";
constexpr std::string_view kIrRole = "ir";
}

void checkTakeChannels (const CapturedTake& row)
{
    if (row.channels.empty())
        detail::refuse (FailureKind::invalid, "a take has at least one channel");
    for (std::size_t i = 0; i < row.channels.size(); ++i)
        for (std::size_t j = i + 1; j < row.channels.size(); ++j)
            if (row.channels[i].slot == row.channels[j].slot)
                detail::refuse (FailureKind::invalid,
                                "two channels stand in the same slot (" + row.channels[i].slot + ")");
}

std::vector<Id<ChannelTag>> insertTakeRows (Library& library, Id<TakeTag> take, const CapturedTake& row)
{
    insertTakeSweep (library, take, row.sweep);
    std::vector<Id<ChannelTag>> channels;
    std::int32_t ordinal = 0;
    for (const auto& c : row.channels)
    {
        const auto channel = insertTakeChannel (library, take, ++ordinal, c.slot, c.input, std::nullopt, c.placement);
        insertChannelMeasurement (library, channel, c.measurement);
        insertChannelAudio (library, channel, kRawRole, row.sampleRate, c.raw);
        insertChannelAudio (library, channel, kIrRole, row.sampleRate, c.ir);
        channels.push_back (channel);
    }
    return channels;
}

Result<NewTake> insertCapturedTake (Library& library, const CapturedTake& row, Id<SessionTag> session)
{
    return library.guard (kSaveTakeAction, [&]
    {
        checkTakeChannels (row);

        Transaction transaction (library.db);
        const auto number = nextTakeNumber (library, session);
        const auto rig = rigForNewTake (library, session, row.rig);
        const auto name = row.name ? detail::takeNameOrNull (*row.name) : std::nullopt;
        const auto take = insertTake (library, session, number, name, kCapture, row.capturedAt, row.appVersion,
                                      row.interfaceName, rig);
        insertMainMix (library, take, insertTakeRows (library, take, row));
        transaction.commit();
        return NewTake { take, number };
    });
}
}
