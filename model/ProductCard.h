#pragma once

#include "kit/appkit/Card.h"

#include <array>
#include <span>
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
    std::span<const std::string_view> formerNames; // earlier names, in the order they are tried
    unsigned accentArgb;
};

// The names the product was published under before; their data folders are carried over.
inline constexpr std::array<std::string_view, 2> kFormerly { "Tindrel", "Lumenfold" };

inline constexpr ProductCard kCard {
    "Marrowfen",
    "Halcyra",
    "halcyra",
    "https://korvell.audio/halcyra",
    "halcyra",
    "Lumenfold",
    kFormerly,
    0xff7c5cff,
};

// The maker's name, a space and the display name, with every ASCII apostrophe made a typographic
// one (U+2019) so the title reads as set text.
std::string windowTitle (const ProductCard& card);

// What the kit's widgets, update checker and carry read of the card.
korvell::appkit::Card kitCard (const ProductCard& card);
}
