#pragma once

#include "model/PackModel.h"
#include "persist/PackFolders.h"
#include "persist/PackRefusal.h"
#include "persist/PackSeal.h"

#include "kit/sql/Db.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vesk::pack
{
// What writing a pack came to: the seal stored in it, or why nothing was written.
using Written = std::variant<Seal, Refusal>;

// Writes the model once into a new ".cabpack" at the target: checked by the content rules, made in
// a private folder beside the target, filled in one transaction, stamped with its format step and
// sealed, and moved into place only when complete and within the byte limit. An existing target
// (even a dangling link) is never replaced. A cancel, when given, is seen before each take and
// before the seal and ends the write with nothing left (kind cancelled). Never throws; a refusal's
// message begins "The pack was not written". Any thread; the call shares nothing.
Written write (const std::filesystem::path& target, const PackModel& model, std::uint64_t byteLimit, detail::FolderLog log,
               const std::atomic<bool>* cancel = nullptr);
}

namespace vesk::pack::detail
{
// The state of one write: the connection, the ids of the lookup codes and catalogue names met so
// far (keyed by table, 0x1F, code or name) and the rigs already written with their row ids.
struct RowWriter
{
    korvell::sql::sqlite::Db& db;
    std::map<std::string, std::int64_t> ids;
    std::vector<std::pair<PackRig, std::int64_t>> rigs;
};

void insertCard (RowWriter& writer, const PackCard& card);
void insertTake (RowWriter& writer, const PackTake& take);
std::int64_t insertRig (RowWriter& writer, const PackRig& rig);

// The id of the lookup row with the code; a code the list lacks is refused as "unknown {what} '{code}'".
std::int64_t codeId (RowWriter& writer, std::string_view table, const std::string& code, std::string_view what);

// The id of the catalogue row with the name, inserted the first time the name is met.
std::int64_t nameId (RowWriter& writer, std::string_view table, const std::string& name);
}
