#include "kit/appkit/QuibMark.h"

#include <map>

namespace korvell::appkit::brand
{
namespace detail
{
// A speaker seen from the front, its ring drawn round into a Q: the outer ring and the tail in
// white, the surround in mid grey, the cone in dark grey, the dust cap in white. Only these three
// greys are used, so tinting recolours all of it.
const char* const kQuibMarkSvg = R"SVG(<svg xmlns="http://www.w3.org/2000/svg" id="marrowfen-logo" viewBox="0 0 850 865" width="850" height="865">
<style>.w{fill:#ffffff}.g{fill:#999999}.d{fill:#444444}</style>
<path class="w" fill-rule="evenodd" d="M425 25a390 390 0 1 0 0.01 0ZM425 97a318 318 0 1 1 -0.01 0Z"/>
<path class="g" fill-rule="evenodd" d="M425 145a270 270 0 1 0 0.01 0ZM425 210a205 205 0 1 1 -0.01 0Z"/>
<path class="d" d="M425 255a160 160 0 1 0 0.01 0Z"/>
<path class="w" d="M425 353a62 62 0 1 0 0.01 0Z"/>
<path class="w" d="M588 615L668 548L836 758Q852 786 828 812L806 836Q780 862 752 840Z"/>
<path class="g" d="M258 232Q318 176 398 166L404 196Q330 208 280 254Z"/>
</svg>)SVG";
}

const juce::Drawable* quibMark()
{
    static const std::unique_ptr<juce::Drawable> logo = []
    {
        const auto xml = juce::parseXML (detail::kQuibMarkSvg);
        return xml != nullptr ? juce::Drawable::createFromSVG (*xml) : nullptr;
    }();
    return logo.get();
}

const juce::Drawable* quibMarkIn (juce::Colour colour)
{
    const auto* logo = quibMark();
    if (logo == nullptr || colour == juce::Colours::white)
        return logo;

    static std::map<juce::uint32, std::unique_ptr<juce::Drawable>> tinted;
    auto& slot = tinted[colour.getARGB()];
    if (slot == nullptr)
    {
        const auto scaled = [colour] (float factor)
        {
            return juce::Colour::fromFloatRGBA (colour.getFloatRed() * factor, colour.getFloatGreen() * factor,
                                                colour.getFloatBlue() * factor, colour.getFloatAlpha());
        };
        // Through stand-ins first, so a tint that equals one of the greys cannot be tinted twice.
        const juce::Colour greys[] = { juce::Colour (0xffffffffu), juce::Colour (0xff999999u), juce::Colour (0xff444444u) };
        const juce::Colour standIns[] = { juce::Colour (0x01010203u), juce::Colour (0x01010204u), juce::Colour (0x01010205u) };
        const juce::Colour finals[] = { colour, scaled (0.8f), scaled (0.45f) };
        slot = logo->createCopy();
        for (int i = 0; i < 3; ++i)
            slot->replaceColour (greys[i], standIns[i]);
        for (int i = 0; i < 3; ++i)
            slot->replaceColour (standIns[i], finals[i]);
    }
    return slot.get();
}
}
