/*
 * Writes the licence text line by line and pairs each take's pictures with a file path, using one
 * set of captions for the whole pack.
 */
#include "report/PackTexts.h"

#include "kit/appkit/Fill.h"
#include "kit/appkit/Utf8Text.h"
#include "model/Tr.h"
#include "report/ReportPieces.h"

namespace vesk::report
{
using korvell::appkit::fromUtf8;
using korvell::appkit::i18n::fill;

juce::String licenceText (const std::string& madeWithVersion, const CardText& card)
{
    juce::StringArray lines;
    lines.add (fill (tr ("{title}, by {author}"), { { "title", fromUtf8 (card.title) }, { "author", fromUtf8 (card.author) } }));
    lines.add ({});
    lines.add (tr ("Licence"));
    lines.add (fromUtf8 (card.licence));
    // The pairs point into card, so no text is copied here; an absent text drops its blank line
    // and heading too.
    for (const auto& [heading, text] : { std::pair { "Credits", &card.credits }, std::pair { "Notes", &card.notes } })
        if (*text)
        {
            lines.add ({});
            lines.add (tr (heading));
            lines.add (fromUtf8 (**text));
        }
    lines.add ({});
    lines.add (fill (tr ("Made with {app} {version}."), { { "app", "Halcyra" }, { "version", fromUtf8 (madeWithVersion) } }));
    // Joining puts line feeds between the lines only, so the last one is added by hand.
    return lines.joinIntoString ("\n") + "\n";
}

std::vector<PlacementFile> placementFiles (const PackModel& model, const Look& look)
{
    const auto captions = detail::captions (model);
    std::vector<PlacementFile> files;
    for (const auto& take : model.takes)
        files.emplace_back ("placement/" + detail::pictureName (take.number), detail::takePictures (take, look, captions));
    return files;
}

namespace detail
{
std::string pictureName (int takeNumber)
{
    auto digits = std::to_string (takeNumber);
    // Pads 7 to "07" and leaves 12 and 123 alone, so names sort in take order up to 99.
    if (digits.size() < 2)
        digits.insert (0, 2 - digits.size(), '0');
    return "take-" + digits + ".svg";
}
}
}
