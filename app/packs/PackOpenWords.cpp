/*
 * Turns the outcome of opening a pack into words for the user and lines for the log. whyText
 * answers from the stage where it can; a refused pack, or a stage value it does not know, goes on
 * to the refusal's kind.
 */
#include "app/packs/PackOpenWords.h"

#include "kit/appkit/Fill.h"
#include "model/Tr.h"

namespace vesk::packopen
{
namespace
{
// Indexed by the number of pack::RefusalKind, so each sentence must stand at its enumerator's
// place, with internal last.
constexpr const char* kRefusalWords[] = {
    "it breaks one of a pack's rules",
    "the file could not be read, or the app's temporary folder could not be written",
    "it is larger than a pack can be",
    "it is not a Halcyra pack",
    "it is a Halcyra library, not a pack: open it with Open another library in the gear's menu",
    "a newer version of the app made it: update the app to open it",
    "it was made with a pack format this version does not know (format step {n})",
    "it is not a pack as the app writes one: its settings or its layout were changed",
    "the file is damaged or incomplete",
    "its contents do not match its seal: it was damaged or changed after it was made",
    "the opening was cancelled",
    "an error in the program",
};
}

juce::String whyText (int stage, const pack::Refusal& refusal)
{
    switch (static_cast<Stage> (stage))
    {
        case Stage::opened: return {};
        case Stage::libraryInUse: return tr ("it is the library in use, not a pack");
        case Stage::zipUnreadable: return tr ("the zip could not be read");
        case Stage::noPackInZip: return tr ("the zip holds no pack (a .cabpack file)");
        case Stage::severalPacksInZip: return tr ("the zip holds more than one pack: unzip it and open them one by one");
        case Stage::refused: break;
    }
    const auto kind = static_cast<std::int32_t> (refusal.kind);
    const auto last = static_cast<std::int32_t> (pack::RefusalKind::internal);
    // A kind outside the table, such as -1 or one past internal, gets internal's words instead of
    // reading out of bounds.
    const auto words = tr (kRefusalWords[kind >= 0 && kind <= last ? kind : last]);
    // Only this kind's sentence holds {n}: a formatStep of 7 ends it with "(format step 7)".
    if (refusal.kind == pack::RefusalKind::unknownFormat)
        return korvell::appkit::i18n::fill (words, { { "n", juce::String (refusal.formatStep) } });
    return words;
}

std::string notOpenedLine (const Outcome& outcome)
{
    return "pack: " + outcome.fileName + " not opened: " + outcome.refusal.detail;
}

std::string notTakenLine (const Outcome& outcome, const library::Failure& failure)
{
    return "pack: " + outcome.fileName + " not taken: " + failure.message + " [" + failure.detail + "]";
}
}
