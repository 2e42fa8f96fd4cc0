/*
 * Substitutes named placeholders in one pass from left to right, appending to a separate output so
 * that inserted values are not read again.
 */
#include "kit/appkit/Fill.h"

#include <string>

namespace korvell::appkit::i18n
{
juce::String fill (const juce::String& templateText, const Placeholder* pairs, std::size_t count)
{
    // Scanning bytes is sound because in UTF-8 a brace byte cannot occur inside a longer
    // character.
    const std::string utf8 = templateText.toStdString();
    const std::string_view text (utf8);

    std::string out;
    out.reserve (text.size());

    std::size_t i = 0;
    while (i < text.size())
    {
        if (text[i] == '{' && count > 0)
        {
            const auto close = text.find ('}', i);
            if (close != std::string_view::npos)
            {
                const auto name = text.substr (i + 1, close - i - 1);
                const Placeholder* match = nullptr;
                for (std::size_t k = 0; k < count; ++k)
                    if (pairs[k].name == name)
                        match = pairs + k;

                if (match != nullptr)
                {
                    out += match->value.toStdString();
                    i = close + 1;
                    continue;
                }
            }
        }

        // An unmatched brace is copied alone and the scan resumes right after it, so in "{a{name}"
        // the inner "{name}" is still found and replaced.
        out += text[i];
        ++i;
    }

    return juce::String::fromUTF8 (out.data(), static_cast<int> (out.size()));
}

juce::String fill (const juce::String& templateText, std::initializer_list<Placeholder> pairs)
{
    return fill (templateText, pairs.begin(), pairs.size());
}
}
