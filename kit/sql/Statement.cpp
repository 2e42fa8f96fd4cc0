/*
 * Wraps one prepared SQLite statement from compiling to finalizing and reports misuse and SQLite
 * failures as StoreError. The constructor settles the shape: one statement, one style of
 * parameter, distinct column names. Binds go through parameterIndex() and bound(), which sets the
 * parameter's mark in bound_. step() refuses to run while a mark is missing and records in
 * rowReady_ whether a row can be read; the getters reach that row through columnIndex(). reset()
 * clears marks and row for another round.
 */
#include "kit/sql/Statement.h"

#include "kit/sql/SqliteText.h"
#include "kit/sql/StoreError.h"

#include <sqlite3.h>

#include <utility>

namespace korvell::sql::sqlite
{

using detail::inQuotes;
using detail::sqliteText;

namespace
{
std::string_view typeWord (int type) noexcept
{
    switch (type)
    {
        case SQLITE_INTEGER: return "an integer";
        case SQLITE_FLOAT: return "a real";
        case SQLITE_TEXT: return "text";
        case SQLITE_BLOB: return "a blob";
        default: return "NULL";
    }
}

// What may follow the one statement: blanks and empty statements, nothing that SQLite would run.
bool onlyBlanksAndSemicolons (const char* from, const char* end) noexcept
{
    // A comment after the semicolon counts as more: "SELECT 1; -- x" is refused at the '-', while
    // "SELECT 1; ;" passes.
    for (; from < end; ++from)
        if (*from != ' ' && *from != '\t' && *from != '\n' && *from != '\r' && *from != ';')
            return false;
    return true;
}

[[noreturn]] void refuse (StoreError::Kind kind, const std::string& message)
{
    throw StoreError (kind, 0, message);
}
} // namespace

std::string Param::label() const
{
    return byName() ? std::string (name_) : "?#" + std::to_string (position_);
}

// Compiles the text, then refuses shapes that later lookups could not resolve clearly. The
// connection is borrowed from the Db and not closed here; the statement is owned.
Statement::Statement (Db& db, std::string_view sqlText) : connection_ (db.handle())
{
    const char* tail = nullptr;
    // SQLite compiles the first statement only and points tail just past it. The length is passed
    // because a string_view need not end in a zero byte.
    const int rc = sqlite3_prepare_v2 (connection_, sqlText.data(), int (sqlText.size()), &statement_, &tail);
    if (rc != SQLITE_OK)
    {
        // Read before the finalize, since the message belongs to the connection and a later call
        // on it may replace it.
        const auto why = sqliteText (connection_, rc);
        sqlite3_finalize (statement_);
        statement_ = nullptr;
        throw StoreError (StoreError::Kind::prepare, rc, "cannot prepare " + inQuotes (sqlText) + ": " + why);
    }
    // From here the destructor does not run if we throw, so every refusal finalizes first.
    auto fail = [this] (StoreError::Kind kind, const std::string& message) {
        sqlite3_finalize (std::exchange (statement_, nullptr));
        refuse (kind, message);
    };
    // Empty text or a lone comment compiles without error to a null statement, so there is nothing
    // to finalize.
    if (statement_ == nullptr)
        refuse (StoreError::Kind::prepare, "no statement in " + inQuotes (sqlText));
    if (tail == nullptr || ! onlyBlanksAndSemicolons (tail, sqlText.data() + sqlText.size()))
        fail (StoreError::Kind::prepare, "more than one statement in " + inQuotes (sqlText) + " (a script goes through Db::exec)");

    // SQLite numbers parameters from 1 and gives a repeated name one index, so ":a, :b, :a" counts
    // 2. A bare ? has no name; ?1, @a and $a come back as names without a colon and are refused.
    const int count = sqlite3_bind_parameter_count (statement_);
    bool positional = false;
    for (int i = 1; i <= count; ++i)
    {
        const char* name = sqlite3_bind_parameter_name (statement_, i);
        if (name == nullptr)
            positional = true;
        else if (name[0] != ':')
            fail (StoreError::Kind::parameter,
                  "parameter " + std::string (name) + " in " + sql() + ": a parameter is :name, or a bare ? used once");
        else
            bindsByName_ = true;
    }
    if (positional && bindsByName_)
        fail (StoreError::Kind::parameter, "parameters by name and by position in one statement: " + sql());
    // Slot 0 stays unused so that bound_ is indexed by SQLite's own numbers: two parameters make
    // three slots.
    bound_.assign (std::size_t (count) + 1, false);

    // Names are compared without regard to ASCII case, which is stricter than columnIndex(): "id"
    // and "ID" together are refused here, though an exact lookup could tell them apart.
    const int columns = sqlite3_column_count (statement_);
    for (int i = 0; i < columns; ++i)
        for (int j = i + 1; j < columns; ++j)
        {
            const char* first = sqlite3_column_name (statement_, i);
            const char* second = sqlite3_column_name (statement_, j);
            if (first != nullptr && second != nullptr && sqlite3_stricmp (first, second) == 0)
                fail (StoreError::Kind::column,
                      "the result names two columns " + inQuotes (first) + " (give each its own AS name): " + sql());
        }
}

// The moved-from object gives up the handle and its row, so only one destructor finalizes the
// statement; the new object carries on at the same row with the same bindings.
Statement::Statement (Statement&& other) noexcept
    : connection_ (other.connection_),
      statement_ (std::exchange (other.statement_, nullptr)),
      bound_ (std::move (other.bound_)),
      bindsByName_ (other.bindsByName_),
      rowReady_ (std::exchange (other.rowReady_, false)),
      allBoundChecked_ (other.allBoundChecked_)
{
}

Statement& Statement::operator= (Statement&& other) noexcept
{
    // Without this test a self-assignment would finalize the statement and then keep the dead
    // handle.
    if (this != &other)
    {
        sqlite3_finalize (statement_);
        connection_ = other.connection_;
        statement_ = std::exchange (other.statement_, nullptr);
        bound_ = std::move (other.bound_);
        bindsByName_ = other.bindsByName_;
        rowReady_ = std::exchange (other.rowReady_, false);
        allBoundChecked_ = other.allBoundChecked_;
    }
    return *this;
}

Statement::~Statement()
{
    sqlite3_finalize (statement_);
}

std::string Statement::sql() const
{
    const char* text = statement_ != nullptr ? sqlite3_sql (statement_) : nullptr;
    return text != nullptr ? std::string (text) : std::string();
}

std::string Statement::parameterLabel (int index) const
{
    const char* name = sqlite3_bind_parameter_name (statement_, index);
    return name != nullptr ? std::string (name) : "?#" + std::to_string (index);
}

int Statement::parameterIndex (const Param& param) const
{
    const int count = int (bound_.size()) - 1;
    // A statement without parameters has no style, so it skips this test and ends in the "no
    // parameter" refusal below.
    if (count > 0 && param.byName() != bindsByName_)
        refuse (StoreError::Kind::parameter, "parameter " + param.label() + ": this statement binds "
                                                 + (bindsByName_ ? "by name" : "by position") + " (" + sql() + ")");
    int index = param.position();
    if (param.byName())
    {
        const std::string name (param.name());
        // An unknown name gives index 0, which the range test below catches.
        index = sqlite3_bind_parameter_index (statement_, name.c_str());
    }
    if (index < 1 || index > count)
        refuse (StoreError::Kind::parameter, "no parameter " + param.label() + " in " + sql());
    return index;
}

// The bind overloads pass the SQLite call as an argument, so it runs first, and its own
// parameterIndex() refuses a wrong parameter before any value is bound. The mark is set only on
// SQLITE_OK. Binding after a step() without a reset() gives SQLITE_MISUSE and so throws.
void Statement::bound (const Param& param, int resultCode)
{
    const int index = parameterIndex (param);
    if (resultCode != SQLITE_OK)
        throw StoreError (StoreError::Kind::bind, resultCode,
                          "cannot bind parameter " + param.label() + " of " + sql() + ": " + sqliteText (connection_, resultCode));
    bound_[std::size_t (index)] = true;
}

Statement& Statement::bind (const Param& param, std::int64_t value)
{
    bound (param, sqlite3_bind_int64 (statement_, parameterIndex (param), value));
    return *this;
}

Statement& Statement::bind (const Param& param, double value)
{
    bound (param, sqlite3_bind_double (statement_, parameterIndex (param), value));
    return *this;
}

Statement& Statement::bind (const Param& param, std::string_view text)
{
    // A null pointer would bind NULL, and an empty text is a value.
    const char* data = text.data() != nullptr ? text.data() : "";
    bound (param, sqlite3_bind_text64 (statement_, parameterIndex (param), data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

Statement& Statement::bindBytes (const Param& param, const void* data, std::size_t size)
{
    // A null data pointer would bind NULL, so an empty blob goes in as a zeroblob of length 0.
    const int index = parameterIndex (param);
    // Copied at the bind, so a buffer the caller frees before the step never reaches SQLite.
    const int rc = size == 0 ? sqlite3_bind_zeroblob (statement_, index, 0)
                             : sqlite3_bind_blob64 (statement_, index, data, size, SQLITE_TRANSIENT);
    bound (param, rc);
    return *this;
}

Statement& Statement::bind (const Param& param, std::span<const std::uint8_t> blob)
{
    return bindBytes (param, blob.data(), blob.size());
}

Statement& Statement::bind (const Param& param, std::span<const std::byte> blob)
{
    return bindBytes (param, blob.data(), blob.size());
}

Statement& Statement::bindUncopied (const Param& param, std::span<const std::byte> blob)
{
    const int index = parameterIndex (param);
    const int rc = blob.empty() ? sqlite3_bind_zeroblob (statement_, index, 0)
                                : sqlite3_bind_blob64 (statement_, index, blob.data(), blob.size(), SQLITE_STATIC);
    bound (param, rc);
    return *this;
}

// NULL has to be bound on purpose: SQLite would read a forgotten parameter as NULL, but step()
// refuses it for its missing mark.
Statement& Statement::bind (const Param& param, std::nullptr_t)
{
    bound (param, sqlite3_bind_null (statement_, parameterIndex (param)));
    return *this;
}

bool Statement::step()
{
    if (! allBoundChecked_)
    {
        for (std::size_t i = 1; i < bound_.size(); ++i)
            if (! bound_[i])
                refuse (StoreError::Kind::parameter, "parameter " + parameterLabel (int (i)) + " is not bound in " + sql());
        allBoundChecked_ = true;
    }
    const int rc = sqlite3_step (statement_);
    // Set before the throw below, so after the end or a failure the getters refuse to read.
    rowReady_ = rc == SQLITE_ROW;
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw StoreError (StoreError::Kind::step, rc, "statement failed (" + sql() + "): " + sqliteText (connection_, rc));
}

void Statement::stepDone()
{
    if (step())
        refuse (StoreError::Kind::unexpectedRow, "a row where none was expected (" + sql() + ")");
}

void Statement::reset()
{
    sqlite3_reset (statement_);
    // sqlite3_reset keeps the bindings, so values and marks are cleared together here; a mark left
    // set would let step() run with NULL in that place.
    sqlite3_clear_bindings (statement_);
    bound_.assign (bound_.size(), false);
    rowReady_ = false;
    allBoundChecked_ = false;
}

int Statement::columnIndex (std::string_view column) const
{
    if (! rowReady_)
        refuse (StoreError::Kind::noRow, "column " + inQuotes (column) + " read with no row ready (" + sql() + ")");
    int found = -1;
    const int columns = sqlite3_column_count (statement_);
    for (int i = 0; i < columns; ++i)
    {
        const char* name = sqlite3_column_name (statement_, i);
        if (name == nullptr || std::string_view (name) != column)
            continue;
        // The constructor's check does not settle this for good: SQLite may recompile the
        // statement after a schema change, and SELECT * can then return other columns.
        if (found >= 0)
            refuse (StoreError::Kind::column, "the result names two columns " + inQuotes (column) + ": " + sql());
        found = i;
    }
    if (found < 0)
        refuse (StoreError::Kind::column, "no column " + inQuotes (column) + " in the result of " + sql());
    return found;
}

// Looks at the stored type before a value is read, because SQLite's own getters convert silently:
// text "12abc" would come back from sqlite3_column_int64 as 12, where here it is refused. Getters
// that accept one type pass it twice.
int Statement::typedColumn (std::string_view column, int acceptedType, int alsoAccepted, std::string_view wanted) const
{
    const int index = columnIndex (column);
    const int type = sqlite3_column_type (statement_, index);
    if (type == SQLITE_NULL)
        refuse (StoreError::Kind::columnType, "column " + inQuotes (column) + " is NULL, read as " + std::string (wanted)
                                                  + " (ask isNull() first): " + sql());
    if (type != acceptedType && type != alsoAccepted)
        refuse (StoreError::Kind::columnType, "column " + inQuotes (column) + " holds " + std::string (typeWord (type))
                                                  + ", read as " + std::string (wanted) + ": " + sql());
    return index;
}

bool Statement::isNull (std::string_view column) const
{
    return sqlite3_column_type (statement_, columnIndex (column)) == SQLITE_NULL;
}

std::int64_t Statement::getInt64 (std::string_view column) const
{
    return sqlite3_column_int64 (statement_, typedColumn (column, SQLITE_INTEGER, SQLITE_INTEGER, "an integer"));
}

double Statement::getDouble (std::string_view column) const
{
    // An integer such as 3 is taken as 3.0; beyond 2^53 the conversion may round.
    return sqlite3_column_double (statement_, typedColumn (column, SQLITE_FLOAT, SQLITE_INTEGER, "a real"));
}

std::string Statement::getText (std::string_view column) const
{
    const int index = typedColumn (column, SQLITE_TEXT, SQLITE_TEXT, "text");
    // Text first, then its size: the first call may convert the value to UTF-8, and the size must
    // count the converted bytes.
    const auto* text = sqlite3_column_text (statement_, index);
    const int size = sqlite3_column_bytes (statement_, index);
    if (text == nullptr)
        return {};
    return std::string (reinterpret_cast<const char*> (text), std::size_t (size));
}

std::span<const std::uint8_t> Statement::getBlob (std::string_view column) const
{
    const int index = typedColumn (column, SQLITE_BLOB, SQLITE_BLOB, "a blob");
    const auto* data = static_cast<const std::uint8_t*> (sqlite3_column_blob (statement_, index));
    const int size = sqlite3_column_bytes (statement_, index);
    if (data == nullptr || size == 0)
        return {};
    return { data, std::size_t (size) };
}

} // namespace korvell::sql::sqlite
