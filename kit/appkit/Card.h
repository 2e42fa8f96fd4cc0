#pragma once

#include <span>
#include <string_view>

namespace korvell::appkit
{
// What the kit needs of a product card; the application fills it from its own card. All texts
// are UTF-8 and must outlive the users of the record (the application's are constants).
struct Card
{
    std::string_view maker;
    std::string_view displayName;
    std::string_view productPage;
    std::span<const std::string_view> formerNames; // tried in this order
    std::string_view codeName;                     // the name the maker's services know it by
};
}
