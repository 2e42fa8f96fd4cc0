/*
 * Hands the product's card to the kit's carry, with a function that turns a folder name into its
 * place under applicationData.
 */
#include "model/Carry.h"

#include "model/ProductCard.h"

namespace vesk::appdata
{
korvell::appkit::migration::Outcome carryFormerName (const juce::File& applicationData)
{
    const auto places = [applicationData] (const juce::String& name)
    {
        return korvell::appkit::migration::Places { applicationData.getChildFile (name), "settings.xml", {}, std::nullopt };
    };
    return korvell::appkit::migration::carry (card::kitCard (card::kCard), places);
}
}
