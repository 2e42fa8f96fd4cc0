/*
 * Turns the brand's colours into the text form used in reports and chooses caption units from a
 * pack's distance unit.
 */
#include "report/Look.h"

#include "kit/appkit/Brand.h"

#include <cstdio>

namespace vesk::report
{
std::string colourText (std::uint32_t argb)
{
    // Holds "#", six digits and the terminating zero exactly; the mask keeps the number to six
    // digits, so 0xFF1A2B3C becomes "#1A2B3C".
    char text[8];
    std::snprintf (text, sizeof text, "#%06X", static_cast<unsigned> (argb & 0xffffffu));
    return text;
}

Look brandLook()
{
    namespace brand = korvell::appkit::brand;
    Look look;
    for (std::size_t i = 0; i < look.slotColours.size(); ++i)
        look.slotColours[i] = colourText (brand::slotColours[i].getARGB());
    look.violet = colourText (brand::violet.getARGB());
    look.lilac = colourText (brand::lilac.getARGB());
    look.orange = colourText (brand::orange.getARGB());
    return look;
}

namespace detail
{
Captions captions (std::string_view distanceUnitCode)
{
    Captions out;
    out.inches = distanceUnitCode == "in";
    return out;
}

Captions captions (const PackModel& model)
{
    return captions (model.card.unit);
}
}
}
