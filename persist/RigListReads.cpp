/*
 * Reads the lists behind the cabinet form, each with one query on the library's connection and one
 * record per row, in an order the SQL fixes. Values are fetched by column name, so an alias and
 * its getter must change together.
 */
#include "persist/RigListReads.h"

#include "kit/sql/Statement.h"
#include "persist/Library.h"
#include "persist/RowReads.h"
#include "persist/ValueBinders.h"

#include <string>

namespace vesk::library
{
namespace
{
using korvell::sql::sqlite::Statement;

// The two halves enclose a table name, which cannot be a bound parameter; the spaces at the joins
// are needed.
constexpr std::string_view kCodeListHead = "SELECT code, label, sort FROM ";
constexpr std::string_view kCodeListTail = " ORDER BY sort, id";

constexpr std::string_view kReadSpeakerSizes = "SELECT inches, label, sort FROM speaker_size ORDER BY sort, id";

// The LEFT JOINs keep a model whose instrument, enclosure or back is NULL; inner joins would drop
// the whole model from the list.
constexpr std::string_view kReadCabStock =
    "SELECT m.id AS id, i.code AS instrument, e.code AS enclosure, m.speaker_count AS speaker_count, "
    "m.speaker_size_in AS speaker_size_in, m.speaker_model_id AS speaker_model_id, b.code AS cab_back, "
    "m.has_tweeter AS has_tweeter "
    "FROM cab_model m "
    "LEFT JOIN instrument i ON i.id = m.instrument_id "
    "LEFT JOIN enclosure e ON e.id = m.enclosure_id "
    "LEFT JOIN cab_back b ON b.id = m.cab_back_id "
    "ORDER BY m.id";
}

std::vector<LookupEntry> readCodeList (Library& library, Lookup lookup)
{
    // The table name comes from the closed list of lookups, never from text.
    const auto sql = std::string (kCodeListHead) + std::string (lookupTable (lookup)) + std::string (kCodeListTail);
    Statement statement (library.db, sql);
    std::vector<LookupEntry> entries;
    while (statement.step())
        entries.push_back ({ statement.getText ("code"), statement.getText ("label"), detail::readInt (statement, "sort") });
    return entries;
}

std::vector<SpeakerSize> readSpeakerSizes (Library& library)
{
    Statement statement (library.db, kReadSpeakerSizes);
    std::vector<SpeakerSize> sizes;
    while (statement.step())
        sizes.push_back ({ statement.getDouble ("inches"), statement.getText ("label"), detail::readInt (statement, "sort") });
    return sizes;
}

std::vector<CabStock> readCabStock (Library& library)
{
    Statement statement (library.db, kReadCabStock);
    std::vector<CabStock> stocks;
    while (statement.step())
    {
        CabStock stock;
        stock.id = statement.getInt64 ("id");
        stock.instrument = detail::optionalText (statement, "instrument");
        stock.enclosure = detail::optionalText (statement, "enclosure");
        // NULL is tested first so that an unstated count stays absent and is not read as a number.
        if (! statement.isNull ("speaker_count"))
            stock.speakerCount = detail::readInt (statement, "speaker_count");
        stock.speakerSizeIn = detail::optionalReal (statement, "speaker_size_in");
        stock.speakerModelId = detail::optionalInt64 (statement, "speaker_model_id");
        stock.back = detail::optionalText (statement, "cab_back");
        // The condition asks whether the column is stated, not what it holds: 0 gives false, 1
        // gives true and NULL leaves the field absent.
        if (const auto tweeter = detail::optionalInt64 (statement, "has_tweeter"))
            stock.hasTweeter = *tweeter != 0;
        stocks.push_back (std::move (stock));
    }
    return stocks;
}
}
