#include "kit/appkit/Brand.h"
#include "kit/appkit/WideTypeface.h"

#include <gtest/gtest.h>

namespace
{
using korvell::appkit::WideTypeface;

// A name in four scripts and an emoji, as a user might give a session.
const juce::String kName = juce::CharPointer_UTF8 ("\xd0\x90\xd0\xbc\xd0\xbf\xd0\xb5\xd1\x80 \xf0\x9f\x8e\xb8 \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xce\xa9mega");

// A character of a private-use plane no font here has: what the box looks like.
constexpr juce::juce_wchar kNoFontHasIt = 0x10FFFD;

juce::Image drawn (const juce::Typeface::Ptr& typeface, juce::juce_wchar c)
{
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (typeface).withHeight (24.0f));
    g.drawSingleLineText (juce::String::charToString (c), 4, 30);
    return image;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

bool anyInk (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return true;
    return false;
}

class WideText : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI framework;
};

// Every character of the name is drawn from some font, never as the box, in the page fonts
// (plain and bold) and the header's wordmark.
TEST_F (WideText, EveryScriptOfANameDrawsWithRealGlyphs)
{
    korvell::appkit::useWideFonts();
    struct Case
    {
        const char* what;
        juce::Typeface::Ptr typeface;
    };
    const Case cases[] = { { "plain", juce::Font (14.0f).getTypefacePtr() },
                           { "bold", juce::Font (14.0f, juce::Font::bold).getTypefacePtr() },
                           { "wordmark", korvell::appkit::brand::wordmarkTypeface() } };
    for (const auto& c : cases)
    {
        auto* wide = dynamic_cast<WideTypeface*> (c.typeface.get());
        ASSERT_NE (wide, nullptr) << c.what;
        const auto box = drawn (c.typeface, kNoFontHasIt);
        EXPECT_FALSE (wide->covers (kNoFontHasIt));
        for (auto p = kName.getCharPointer(); ! p.isEmpty();)
        {
            const auto ch = p.getAndAdvance();
            if (ch == ' ')
                continue;
            EXPECT_TRUE (wide->covers (ch)) << c.what << " U+" << juce::String::toHexString (static_cast<int> (ch));
            const auto glyph = drawn (c.typeface, ch);
            EXPECT_TRUE (anyInk (glyph)) << c.what << " U+" << juce::String::toHexString (static_cast<int> (ch));
            EXPECT_FALSE (samePixels (glyph, box)) << c.what << " U+" << juce::String::toHexString (static_cast<int> (ch));
        }
        // Each character takes room: nothing of the name is dropped from its measured width.
        const juce::Font font (c.typeface);
        EXPECT_GT (font.getStringWidthFloat (kName), font.getStringWidthFloat ("mega") * 3.0f) << c.what;
    }
}

// Text the primary font has is drawn exactly as that font draws it.
TEST_F (WideText, LatinTextKeepsItsOwnFont)
{
    korvell::appkit::useWideFonts();
    const auto wide = juce::Font (14.0f).getTypefacePtr();
    const auto plain = juce::Font::getDefaultTypefaceForFont (juce::Font (14.0f));
    ASSERT_NE (plain, nullptr);
    EXPECT_EQ (wide->getName(), plain->getName());
    for (const auto ch : { juce::juce_wchar ('A'), juce::juce_wchar ('g'), juce::juce_wchar (0x3a9) })
        EXPECT_TRUE (samePixels (drawn (wide, ch), drawn (plain, ch))) << static_cast<int> (ch);
}

// Kerned Latin text takes the width the framework's own face gives it and draws the same pixels:
// a pair the primary font kerns ("AV", "To", "LT") is kerned here too.
TEST_F (WideText, KernedTextKeepsTheFrameworksWidth)
{
    korvell::appkit::useWideFonts();
    struct Case
    {
        const char* what;
        juce::Typeface::Ptr wide, framework;
    };
    const Case cases[] = {
        { "plain", juce::Font (14.0f).getTypefacePtr(), juce::Font::getDefaultTypefaceForFont (juce::Font (14.0f)) },
        { "bold", juce::Font (14.0f, juce::Font::bold).getTypefacePtr(), juce::Font::getDefaultTypefaceForFont (juce::Font (14.0f, juce::Font::bold)) },
    };
    const juce::String texts[] { "AVAVAVAV", "To Ty LT", "WAVE Yo, P. F. Vy" };
    for (const auto& c : cases)
    {
        ASSERT_NE (dynamic_cast<WideTypeface*> (c.wide.get()), nullptr) << c.what;
        ASSERT_NE (c.framework, nullptr) << c.what;
        ASSERT_EQ (dynamic_cast<WideTypeface*> (c.framework.get()), nullptr) << c.what;
        const auto wide = juce::Font (c.wide).withHeight (40.0f);
        const auto framework = juce::Font (c.framework).withHeight (40.0f);
        // The pairs are there to keep: unkerned, "AVAVAVAV" is several pixels wider.
        EXPECT_LT (framework.getStringWidthFloat ("AVAVAVAV") + 4.0f, framework.getStringWidthFloat ("A") * 4 + framework.getStringWidthFloat ("V") * 4)
            << c.what;
        for (const auto& text : texts)
        {
            EXPECT_NEAR (wide.getStringWidthFloat (text), framework.getStringWidthFloat (text), 1.0e-3f) << c.what << " " << text;
            const auto draw = [&text] (const juce::Font& font)
            {
                juce::Image image (juce::Image::ARGB, 480, 60, true);
                juce::Graphics g (image);
                g.setColour (juce::Colours::white);
                g.setFont (font);
                g.drawSingleLineText (text, 4, 44);
                return image;
            };
            EXPECT_TRUE (samePixels (draw (wide), draw (framework))) << c.what << " " << text;
        }
    }
}
}
