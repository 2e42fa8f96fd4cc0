#include "kit/appkit/Brand.h"

#include "kit/appkit/Utf8Text.h"
#include "kit/appkit/WideTypeface.h"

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
    return WideTypeface::fromMemory (font.getData(), font.getDataSize());
}
}

juce::Typeface::Ptr makeWordmarkTypeface()
{
    return detail::typefaceFromBase64 (fonts::kWordmark_ttf_b64);
}

namespace
{
// The typeface fills its glyph cache as text is drawn, so it must go when the framework shuts down,
// before the framework's leak checks run, rather than with the process's statics.
class SharedWordmark : public juce::DeletedAtShutdown
{
public:
    ~SharedWordmark() override { clearSingletonInstance(); }

    const juce::Typeface::Ptr typeface = makeWordmarkTypeface();

    JUCE_DECLARE_SINGLETON (SharedWordmark, false)
};

JUCE_IMPLEMENT_SINGLETON (SharedWordmark)
}

juce::Typeface::Ptr wordmarkTypeface()
{
    return SharedWordmark::getInstance()->typeface;
}
}
