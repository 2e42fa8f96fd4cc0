#include "persist/PackRead.h"

#include "persist/PackContents.h"
#include "persist/PackFolders.h"
#include "persist/PackSource.h"
#include "persist/PackVerify.h"

#include "app/migrations/PackMigrations.h"
#include "kit/sql/Migrate.h"
#include "kit/sql/OpenStore.h"
#include "kit/sql/Statement.h"
#include "kit/sql/StoreProfile.h"
#include "model/PackRules.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include <pthread.h>

namespace vesk::pack::detail
{
namespace
{
using korvell::sql::sqlite::Db;

constexpr std::size_t kReaderStackBytes = 67108864;

// Once verified, a copy may hold texts and blobs up to 4 MiB and the store kit's statements.
constexpr int kWorkLength = 4194304;
constexpr int kWorkSqlLength = 65536;

// The work phase calls the handler every 1000 instructions, where the open and schema phases call it every 4.
constexpr int kWorkInterval = 1000;

constexpr const char* kContext = "The pack could not be opened";

// A pristine store depends only on the migrations of the format step, so each step's is built
// once per process, in the private folder of the first read that needs it, and kept as its image.
// Building one took most of a read's time.
std::shared_ptr<const PristineImage> pristineImage (const std::filesystem::path& folder, std::span<const korvell::sql::Migration> chain)
{
    static std::mutex guard;
    static std::map<std::size_t, std::shared_ptr<const PristineImage>> images;
    const std::lock_guard lock (guard);
    if (const auto found = images.find (chain.size()); found != images.end())
        return found->second;
    const auto file = join (folder, "pristine-" + std::to_string (chain.size()) + ".db");
    std::shared_ptr<const PristineImage> image;
    {
        auto db = korvell::sql::sqlite::openStore (file, korvell::sql::sqlite::kPackProfile, korvell::sql::sqlite::OpenMode::create);
        korvell::sql::migrate (db, korvell::sql::sqlite::kPackProfile, chain);
        image = std::make_shared<const PristineImage> (imageOf (db));
    }
    images.emplace (chain.size(), image);
    return image;
}

// The steps in order. Everything they open is a local of this frame, declared so that unwinding
// frees the records, closes the copy and the stores, removes the folder and closes the source last.
Verified readSteps (const std::filesystem::path& path, const std::filesystem::path& folder, const ReadLimits& limits)
{
    const auto chain = packmigrations::migrations();
    const auto known = chain.size();

    auto source = openSource (path);
    const auto formatStep = checkHeader (std::span<const std::uint8_t, 100> (source.header), known);
    if (source.size > limits.maxBytes)
        refuse (RefusalKind::tooLarge, "the file is larger than a pack can be", std::to_string (source.size) + " bytes");

    auto privateFolder = makePrivateFolder (folder, true, limits.log);
    const auto copyPath = join (privateFolder.path, "pack.cabpack");
    copyIn (source, copyPath, limits.maxBytes, limits.cancel);

    const auto pristine = pristineImage (privateFolder.path, chain);
    const auto n = pristine->objects;

    Budget budget { 0, Budget::noDeadline, limits.cancel };
    const auto t0 = steadyNanos();
    auto copy = openHardened (copyPath, budget, limits.openMillis, ((n + 16) * limits.openTicksPerObject) / 4);
    budget.ticks = ((n + 16) * limits.schemaTicksPerObject) / 4;

    std::vector<korvell::sql::MigrationRecord> records;
    checkRunnerTable (copy, *pristine);
    records = checkMigrationRecords (copy, static_cast<std::int64_t> (known) + 1);
    checkRecordedStep (chain, records, formatStep);
    const auto reference = static_cast<std::size_t> (formatStep) < known
                             ? pristineImage (privateFolder.path, chain.first (static_cast<std::size_t> (formatStep)))
                             : pristine;
    checkSchema (copy, *reference);

    budget.ticks = limits.workTicks;
    copy.setLimit (Db::Limit::length, kWorkLength);
    copy.setLimit (Db::Limit::sqlLength, kWorkSqlLength);
    copy.setProgressHandler (kWorkInterval, spend, &budget);
    checkIntegrity (copy);
    budget.deadline = Budget::noDeadline;

    checkCounts (copy);
    Verified verified;
    verified.seal = checkListsAndSeal (copy, *reference);
    checkConnection (copy);
    korvell::sql::migrate (copy, korvell::sql::sqlite::kPackProfile, chain);
    checkRules (copy);
    const auto t1 = steadyNanos();

    verified.contents = readContents (copy);
    verified.elapsedMicros = (t1 - t0) / 1000;
    verified.formatStep = formatStep;
    if (auto broken = checkContents (verified.contents, limits.maxBytes); ! broken.empty())
        refuse (RefusalKind::damaged, "the pack holds what a pack cannot hold", std::move (broken));
    if (limits.cancel != nullptr && limits.cancel->load())
        refuse (RefusalKind::cancelled, "it was cancelled");
    return verified;
}

Refusal cannotStart()
{
    try
    {
        return { RefusalKind::ioFailed, std::string (kContext) + ": the reader could not start", "no thread with a 64 MiB stack", 0 };
    }
    catch (...)
    {
        Refusal none;
        none.kind = RefusalKind::ioFailed;
        none.message = "out of memory"; // short enough to stay in the string's own storage
        return none;
    }
}
}

void* readerEntry (void* job)
{
    try
    {
        auto& run = *static_cast<ReaderJob*> (job);
        if (run)
            run();
    }
    catch (...)
    {
    }
    return nullptr;
}

bool runOnBigStack (ReaderJob job)
{
    pthread_attr_t attributes;
    if (::pthread_attr_init (&attributes) != 0)
        return false;
    pthread_t thread {};
    const bool made = ::pthread_attr_setstacksize (&attributes, kReaderStackBytes) == 0
                   && ::pthread_create (&thread, &attributes, readerEntry, &job) == 0;
    ::pthread_attr_destroy (&attributes);
    return made && ::pthread_join (thread, nullptr) == 0;
}

ReadResult readChecked (const std::filesystem::path& path, const std::filesystem::path& folder, const ReadLimits& limits)
{
    try
    {
        return readSteps (path, folder, limits);
    }
    catch (...)
    {
        // Unwinding has already closed the stores and removed the private folder.
        if (limits.cancel != nullptr && limits.cancel->load())
        {
            try
            {
                return Refusal { RefusalKind::cancelled, std::string (kContext) + ": it was cancelled", {}, 0 };
            }
            catch (...)
            {
            }
        }
        return refusalText (kContext, true);
    }
}
}

namespace vesk::pack
{
ReadResult read (const std::filesystem::path& path, const std::filesystem::path& folder, const ReadLimits& limits)
{
    try
    {
        std::optional<ReadResult> slot;
        detail::ReaderJob job = [&slot, &path, &folder, &limits] { slot.emplace (detail::readChecked (path, folder, limits)); };
        if (detail::runOnBigStack (std::move (job)) && slot)
            return std::move (*slot);
        return detail::cannotStart();
    }
    catch (...)
    {
        Refusal none;
        none.kind = RefusalKind::ioFailed;
        none.message = "out of memory";
        return none;
    }
}
}
