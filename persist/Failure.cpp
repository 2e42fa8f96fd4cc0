/*
 * Turns failures into text and builds the values that carry them. The user's sentence comes from
 * the kind alone, while the message and detail of a Failure hold the more exact reason. Operations
 * raise trouble through refuse, and the two functions at the end turn SQLite's constraint codes
 * and messages into a reason that can stand in such a message.
 */
#include "persist/Failure.h"

#include "kit/sql/ResultCode.h"
#include "model/Tr.h"

namespace vesk::library
{
namespace
{
// The first extended constraint code.
constexpr int kConstraintCheck = korvell::sql::sqlite::resultcode::constraintCheck;

constexpr const char* kForeignKeyReason = "it names something that is not in the library, or that is still in use";
constexpr const char* kRuleReason = "one of the library's rules does not allow it";

bool isTableName (std::string_view text)
{
    // The loop below would accept an empty text, so a message that starts with ": " needs this
    // test.
    if (text.empty())
        return false;
    for (const char c : text)
        if (! ((c >= 'a' && c <= 'z') || c == '_'))
            return false;
    return true;
}
}

juce::String failureReason (FailureKind kind)
{
    switch (kind)
    {
        case FailureKind::busy:       return vesk::tr ("another window or program is writing the library - try again");
        case FailureKind::gone:       return vesk::tr ("it is no longer in the library");
        case FailureKind::invalid:    return vesk::tr ("the library cannot keep it as given");
        case FailureKind::rule:       return vesk::tr ("one of the library's rules does not allow it");
        case FailureKind::nameTaken:  return vesk::tr ("the name is taken");
        case FailureKind::inUse:      return vesk::tr ("a take or a rig still uses it");
        case FailureKind::damaged:    return vesk::tr ("what the library holds is damaged");
        case FailureKind::io:         return vesk::tr ("the library file could not be read or written (the disk is full, or the app may not write there)");
        case FailureKind::mismatch:   return vesk::tr ("the file does not match this version of the app");
        case FailureKind::locked:     return vesk::tr ("it is open in another Halcyra window, or in another program");
        case FailureKind::permission: return vesk::tr ("the app may not read it there (the permissions of the file or its folder)");
        case FailureKind::exporting:  return vesk::tr ("the library is being exported - try again when it is done");
        case FailureKind::wrongThread:
        case FailureKind::internal:
        default:                      break;
    }
    return vesk::tr ("an error in the program");
}

juce::String failureSentence (const juce::String& action, const Failure& failure)
{
    // Leaves failure.message out, so a more exact reason stored there does not show in this
    // sentence.
    return action + ": " + failureReason (failure.kind) + ".";
}

Failure failureOf (FailureKind kind, std::string_view action, std::string_view reason, std::string detail)
{
    // The SQLite code, sub-code, migration step and place code keep their defaults; callers that
    // know them set them on the result.
    Failure f;
    f.kind = kind;
    f.message.reserve (action.size() + 2 + reason.size());
    f.message.append (action).append (": ").append (reason);
    f.detail = std::move (detail);
    return f;
}

Failure withAction (std::string_view action, Failure failure)
{
    // Wraps from the outside: "A: reason" under action "B" becomes "B: A: reason", and the kind,
    // detail and codes stay as they were.
    failure.message = std::string (action) + ": " + failure.message;
    return failure;
}
}

namespace vesk::library::detail
{
void refuse (FailureKind kind, std::string message)
{
    // Carries only kind and message. Code that has a detail or a code to report must fill a
    // Refusal and throw it itself.
    Refusal r;
    r.kind = kind;
    r.message = std::move (message);
    throw r;
}

std::string constraintReason (int code, std::string_view sqliteText)
{
    // The extended constraint codes are 19 + (k << 8); rotating the difference from the first of
    // them leaves k in 0 to 7 for exactly those codes and a large number for anything else.
    const auto offset = static_cast<std::uint32_t> (code - kConstraintCheck);
    // SQLite's foreign key code 787 is 275 + 512, so k is 2; its unique code 2067 gives 7. The
    // plain code 19 gives a difference of -256, which rotates to 16777215 and reaches the default.
    // A difference that is no multiple of 256 has its low byte moved to the top and is just as
    // large.
    const std::uint32_t k = (offset >> 8) | (offset << 24);

    switch (k)
    {
        case 0: return "a value is outside what the library accepts";
        case 2: return kForeignKeyReason;
        case 4: return "a value the library needs is missing";
        case 5:
        case 7: return "the library already holds it";
        case 6:
        {
            // A trigger's message counts as a reason when it starts with a table name, so "take:
            // the name is empty" gives "the name is empty". SQLite's own "FOREIGN KEY constraint
            // failed", which a RESTRICT key reports under the trigger code, has no such start and
            // gets the foreign key reason.
            const auto colon = sqliteText.find (": ");
            if (colon != std::string_view::npos && isTableName (sqliteText.substr (0, colon)))
                return std::string (sqliteText.substr (colon + 2));
            return kForeignKeyReason;
        }
        default: return kRuleReason;
    }
}

std::string sqliteMessage (std::string_view storeErrorText)
{
    // The 3 added below skips the marker itself: "step (1811): take: no" gives "take: no".
    const auto at = storeErrorText.rfind ("): ");
    if (at == std::string_view::npos)
        return std::string (storeErrorText);
    return std::string (storeErrorText.substr (at + 3));
}
}
