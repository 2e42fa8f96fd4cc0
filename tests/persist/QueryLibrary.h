#pragma once

#include "TestFolders.h"

#include "persist/Library.h"
#include "persist/Records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vesk::library::testing
{
// A freshly made and migrated library in a private data folder, with small writers for the rows
// the queries under test read (sessions, rigs, takes, channels) and raw reads to check the file.
class QueryLibrary : public TempFolders
{
protected:
    void SetUp() override;
    void TearDown() override;

    Library& lib() { return *library; }

    // Runs SQL straight on the connection, outside any operation.
    void exec (std::string_view sql);
    // The column "v" of the first row of a query: its integer, or -1 when there is no row or NULL.
    std::int64_t number (std::string_view sql);
    // The column "v" of the first row as text; "NULL" when NULL, "none" without a row.
    std::string text (std::string_view sql);

    Id<SessionTag> addSession (std::string_view name = "Cab", std::string_view unit = "cm");
    Id<RigTag> addRig (Id<SessionTag> session, const Rig& rig);
    void pointSessionAt (Id<SessionTag> session, std::optional<Id<RigTag>> rig);

    // A capture take with an interface, or a file import without one.
    Id<TakeTag> addCapture (Id<SessionTag> session, std::int32_t number, std::optional<Id<RigTag>> rig = {});
    Id<TakeTag> addImport (Id<SessionTag> session, std::int32_t number);

    // A grille channel on the given slot (radius 40 mm, aim 0, angle 90, model 1), captured on
    // input = ordinal; an imported channel with a file name only.
    Id<ChannelTag> addGrille (Id<TakeTag> take, std::int32_t ordinal, const std::string& slot);
    Id<ChannelTag> addImported (Id<TakeTag> take, std::int32_t ordinal);

    std::optional<Library> library;
};

// guitar, cabinet, closed back, 4 x 12", no tweeter, cab model 1, tube.
Rig completeRig();

// The failure of a Result that must have failed; fails the test when it holds a value.
template <typename R>
Failure failed (const R& result)
{
    EXPECT_FALSE (result.ok());
    return result.ok() ? Failure {} : result.failure();
}
}
