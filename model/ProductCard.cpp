/*
 * Builds the title and the kit's card from the product card. Copying byte by byte keeps UTF-8
 * intact, because an apostrophe's byte never occurs inside a multi-byte character.
 */
#include "model/ProductCard.h"

namespace vesk::card
{
namespace
{
void appendTypographic (std::string& out, std::string_view text)
{
    for (char c : text)
    {
        if (c == '\'')
            out += "\xE2\x80\x99";
        else
            out += c;
    }
}
}

std::string windowTitle (const ProductCard& card)
{
    std::string title;
    appendTypographic (title, card.maker);
    title += ' ';
    appendTypographic (title, card.displayName);
    return title;
}

korvell::appkit::Card kitCard (const ProductCard& card)
{
    return { card.maker, card.displayName, card.productPage, card.formerNames, card.codeName };
}
}
