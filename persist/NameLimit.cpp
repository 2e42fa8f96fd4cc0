/*
 * Returns the translated reason why a name is too long, or an empty string when it fits.
 */
#include "persist/NameLimit.h"

#include "model/Tr.h"

namespace vesk::library
{
juce::String nameLimitReason (const juce::String& trimmedName, NameOf what)
{
    // Exactly 200 characters still fit; 201 give a reason.
    if (trimmedName.length() <= kNameChars)
        return {};
    const char* text = "a session name has at most {n} characters";
    switch (what)
    {
        case NameOf::session: break;
        case NameOf::take: text = "a take name has at most {n} characters"; break;
        case NameOf::mix: text = "a mix name has at most {n} characters"; break;
        case NameOf::model: text = "a model name has at most {n} characters"; break;
        case NameOf::sample: text = "a sample name has at most {n} characters"; break;
        case NameOf::author: text = "an author's name has at most {n} characters"; break;
    }
    // The number goes in after the translation, so the text to translate keeps its "{n}" whatever
    // the limit is.
    return vesk::tr (text).replace ("{n}", juce::String (kNameChars));
}
}
