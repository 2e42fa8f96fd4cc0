#pragma once

#include <string>
#include <string_view>

namespace vesk::card
{
// What the window title, the product header, the brand mark, the about panel and the update
// checker say about the product.
struct ProductCard
{
    std::string_view maker;
    std::string_view displayName;
    std::string_view slug;
    std::string_view productPage;
    std::string_view updateProductId;
    std::string_view codeName;
    std::string_view formerNames; // ';'-separated, oldest first; empty: none
    unsigned accentArgb;
};

inline constexpr ProductCard kCard {
    "Korvell Audio",
    "Halcyra",
    "halcyra",
    "https://korvell.audio/halcyra",
    "halcyra",
    "Lumenfold",
    "",
    0xff7c5cff,
};

// The maker's name, a space and the display name, with every ASCII apostrophe made a typographic
// one (U+2019) so the title reads as set text.
std::string windowTitle (const ProductCard& card);
}
