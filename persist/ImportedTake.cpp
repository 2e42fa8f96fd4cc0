/*
 * Writes impulse responses as channels of a take, either into a take that exists or into a new one
 * with its main mix. Both ways run inside the library's guard and one transaction, check the limit
 * of eight before the first insert, and share insertIr, which writes a channel row and then the
 * audio that refers to it. A refusal leaves by exception, so the commit is reached only when every
 * row has been written.
 */
#include "persist/ImportedTake.h"

#include "kit/sql/Statement.h"
#include "kit/sql/Transaction.h"
#include "persist/Failure.h"
#include "persist/Library.h"
#include "persist/MixSave.h"
#include "persist/RigQueries.h"
#include "persist/RowReads.h"
#include "persist/TakeInserters.h"
#include "persist/TakeOps.h"
#include "persist/ValueBinders.h"

namespace vesk::library
{
namespace
{
using korvell::sql::sqlite::Statement;
using korvell::sql::sqlite::Transaction;

constexpr std::string_view kFileImport = "file_import";
constexpr std::string_view kIrRole = "ir";

// Count and last ordinal are asked separately because ordinals may have gaps: channels 1, 2 and 5
// give n = 3 and last = 5. With no channels MAX is null, and COALESCE makes it 0.
constexpr std::string_view kChannelCount =
    "SELECT COUNT(*) AS n, COALESCE(MAX(ordinal), 0) AS last FROM take_channel WHERE take_id = :take";

// One row is enough, since all IRs of an imported take share one rate.
constexpr std::string_view kStoredRate =
    "SELECT a.sample_rate AS sample_rate FROM audio a JOIN take_channel c ON c.id = a.channel_id "
    "WHERE c.take_id = :take LIMIT 1";

constexpr std::string_view kMixesOfTake = "SELECT id FROM mix WHERE take_id = :take ORDER BY id";

Id<ChannelTag> insertIr (Library& library, Id<TakeTag> take, std::int32_t ordinal, const ImportedIr& ir,
                         std::int32_t sampleRate)
{
    // An imported channel has neither of the two optional values passed as nullopt here; its file
    // name and placement are all that is known of its origin.
    const auto channel = insertTakeChannel (library, take, ordinal, std::nullopt, std::nullopt, ir.fileName,
                                            ir.placement);
    insertChannelAudio (library, channel, kIrRole, sampleRate, ir.samples);
    return channel;
}
}

void checkIrCount (std::int64_t held, std::int64_t adding)
{
    const auto sum = held + adding;
    // Holding 6 and adding 2 gives 8 and passes; adding 3 gives 9 and is refused.
    if (sum > kMostImportedIrs)
        detail::refuse (FailureKind::invalid, "an imported take holds at most " + std::to_string (kMostImportedIrs)
                                                  + " IRs; it would hold " + std::to_string (sum));
}

Result<std::vector<Id<ChannelTag>>> addIrsToTake (Library& library, const std::vector<ImportedIr>& irs,
                                                  Id<TakeTag> take, std::int32_t sampleRate)
{
    return library.guard (kAddIrsAction, [&]
    {
        if (irs.empty())
            detail::refuse (FailureKind::invalid, "no IR file was given");

        Transaction transaction (library.db);
        // Checked inside the transaction, so the source, the count and the rate belong to the same
        // state of the library that the inserts extend.
        if (readTakeHead (library, take).source != kFileImport)
            detail::refuse (FailureKind::invalid,
                            "a captured take keeps what it recorded; IR files go into an imported take");

        std::int64_t held = 0;
        std::int32_t last = 0;
        {
            Statement count (library.db, kChannelCount);
            count.bind (":take", take.value);
            // An aggregate without GROUP BY yields exactly one row, even for a take without
            // channels, so the result of the step needs no test.
            count.step();
            held = count.getInt64 ("n");
            last = detail::readInt (count, "last");
        }
        checkIrCount (held, static_cast<std::int64_t> (irs.size()));

        {
            Statement rate (library.db, kStoredRate);
            rate.bind (":take", take.value);
            // An empty IR mix has no stored rate, so its first files may come at any rate and set
            // it for those added later.
            if (rate.step())
            {
                const auto stored = rate.getInt64 ("sample_rate");
                if (stored != sampleRate)
                    detail::refuse (FailureKind::invalid, "the take's IRs are at " + std::to_string (stored)
                                                              + " Hz: the files are brought to that rate first");
            }
        }

        // The ids are collected before anything is inserted, so that no query is still reading
        // while rows are written. The same list then serves every IR.
        std::vector<Id<MixTag>> mixes;
        {
            Statement list (library.db, kMixesOfTake);
            list.bind (":take", take.value);
            while (list.step())
                mixes.push_back (detail::readId<MixTag> (list, "id"));
        }

        std::vector<Id<ChannelTag>> channels;
        for (const auto& ir : irs)
        {
            // The ordinal is raised before use: with last = 5, the first new channel gets 6. The
            // channel must exist before the strips that name it.
            const auto channel = insertIr (library, take, ++last, ir, sampleRate);
            for (const auto mix : mixes)
                insertMixStrip (library, mix, take, StripEntry { channel, {} });
            channels.push_back (channel);
        }
        transaction.commit();
        return channels;
    });
}

Result<NewTake> insertImportedTake (Library& library, const ImportedTake& imported, Id<SessionTag> session)
{
    return library.guard (kImportIrsAction, [&]
    {
        // Nothing is held yet, so this tests the number of files alone. Zero files pass, unlike
        // when adding to a take.
        checkIrCount (0, static_cast<std::int64_t> (imported.irs.size()));

        Transaction transaction (library.db);
        // The number is read in the transaction that also inserts the take, so the two are settled
        // together.
        const auto number = nextTakeNumber (library, session);
        const auto rig = rigForNewTake (library, session, imported.rig);
        const auto name = imported.name ? detail::takeNameOrNull (*imported.name) : std::nullopt;
        const auto take = insertTake (library, session, number, name, kFileImport, imported.capturedAt,
                                      imported.appVersion, std::nullopt, rig);

        std::vector<Id<ChannelTag>> channels;
        std::int32_t ordinal = 0;
        for (const auto& ir : imported.irs)
            channels.push_back (insertIr (library, take, ++ordinal, ir, imported.sampleRate));
        // The main mix comes after all the channels because it is given their ids.
        insertMainMix (library, take, channels);
        transaction.commit();
        return NewTake { take, number };
    });
}
}
