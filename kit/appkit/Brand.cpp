#include "kit/appkit/Brand.h"

#include "kit/appkit/Utf8Text.h"

#include "WordmarkFont.h"

namespace korvell::appkit::brand
{
namespace detail
{
juce::Typeface::Ptr typefaceFromBase64 (std::string_view base64)
{
    const auto text = fromUtf8 (base64).trim();
    juce::MemoryOutputStream font;
    if (text.isEmpty() || ! juce::Base64::convertFromBase64 (font, text))
        return nullptr;
    if (font.getDataSize() == 0)
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor (font.getData(), font.getDataSize());
}
}

juce::Typeface::Ptr makeWordmarkTypeface()
{
    return detail::typefaceFromBase64 (fonts::kWordmark_ttf_b64);
}

juce::Typeface::Ptr wordmarkTypeface()
{
    static const juce::Typeface::Ptr shared = makeWordmarkTypeface();
    return shared;
}
}
