/*
 * Translates between typed values and string keys in a JUCE property set. A removed key means "not
 * set", which the readers keep apart from a stored 0 or report as no entry, so the writers remove
 * keys instead of storing blanks.
 */
#include "model/Settings.h"

namespace vesk::settings
{
namespace
{
juce::String placeKey (std::string_view placeId)
{
    // The length is passed along because a string_view need not end in NUL.
    return juce::String (kInputPrefix) + juce::String::fromUTF8 (placeId.data(), static_cast<int> (placeId.size()));
}

juce::String recentKey (int index)
{
    return juce::String (kLibraryRecentPrefix) + juce::String (index);
}
}

PlaceInput readPlaceInput (const juce::PropertySet& file, std::string_view placeId)
{
    const auto key = placeKey (placeId);
    if (! file.containsKey (key))
        return {};
    return { true, file.getIntValue (key) };
}

// No input removes the key, so readPlaceInput returns its default. A negative input is stored as 0
// and reads back as present.
void writePlaceInput (juce::PropertySet& file, std::string_view placeId, std::optional<int> input)
{
    const auto key = placeKey (placeId);
    if (input.has_value())
        file.setValue (key, *input > 0 ? *input : 0);
    else
        file.removeValue (key);
}

std::vector<std::string> readRecent (const juce::PropertySet& file)
{
    std::vector<std::string> paths;
    for (int i = 1; i <= kRecentCount; ++i)
    {
        const auto key = recentKey (i);
        // A missing or empty key is no entry, and does not end the list.
        if (const auto value = file.getValue (key); value.isNotEmpty())
            paths.push_back (value.toStdString());
    }
    return paths;
}

// Keys past the end of the list are removed so that older entries do not linger; paths beyond
// kRecentCount are not stored.
void writeRecent (juce::PropertySet& file, const std::vector<std::string>& paths)
{
    for (int i = 1; i <= kRecentCount; ++i)
    {
        const auto index = static_cast<std::size_t> (i - 1);
        if (index < paths.size())
            file.setValue (recentKey (i), juce::String::fromUTF8 (paths[index].c_str()));
        else
            file.removeValue (recentKey (i));
    }
}

bool featureOn (const juce::PropertySet& file, const char* key)
{
    return file.getBoolValue (key, false);
}
}
