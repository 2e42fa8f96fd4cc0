/*
 * Sorts a path by the ending of its last component, using the text alone and never the disk.
 */
#include "app/shell/PackName.h"

namespace vesk::packopen
{
namespace
{
bool endsWithNoCase (std::string_view name, std::string_view ending)
{
    // A name equal to the ending fails too: "dir/.zip" leaves ".zip", which gives 2.
    if (name.size() <= ending.size())
        return false;
    const auto tail = name.substr (name.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i)
    {
        char c = tail[i];
        // Folds only the name's ASCII capitals, so the ending must be passed in lower case.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char> (c - 'A' + 'a');
        if (c != ending[i])
            return false;
    }
    return true;
}
}

int isPackName (const char* path, std::size_t length)
{
    const std::string_view text (path, path == nullptr ? 0 : length);
    const auto slash = text.find_last_of ("/\\");
    const auto name = slash == std::string_view::npos ? text : text.substr (slash + 1);
    if (endsWithNoCase (name, ".cabpack"))
        return 0;
    if (endsWithNoCase (name, ".zip"))
        return 1;
    return 2;
}
}
