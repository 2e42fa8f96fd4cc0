#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Text in any script. The framework draws a string with one font and puts that font's empty box
// where it has no glyph, so a name in Cyrillic, CJK or with an emoji came out as boxes or not at
// all. A wide typeface draws what its own font has, and every other character from the first
// outline font on the system that has it, in the order the system's font configuration gives for
// that font. Message thread.
namespace korvell::appkit
{
class WideTypeface final : public juce::CustomTypeface
{
public:
    // The font file, or a font file's bytes (copied), that the text is set in; null when it is no font.
    static juce::Typeface::Ptr fromFile (const juce::File& file, int faceIndex);
    static juce::Typeface::Ptr fromMemory (const void* data, std::size_t bytes);

    ~WideTypeface() override;

    // True when some font on the system draws c; false means the box is drawn.
    bool covers (juce::juce_wchar c);

    struct Faces;

protected:
    bool loadGlyphIfPossible (juce::juce_wchar c) override;

private:
    explicit WideTypeface (std::unique_ptr<Faces> faces);
    // The primary font's kerning pairs that begin with c, its glyph there.
    void addPrimaryKerning (juce::juce_wchar c, unsigned glyph);
    // The typeface over faces whose primary opened with this FreeType error (0: opened).
    static juce::Typeface::Ptr made (std::unique_ptr<Faces> faces, int opened);

    std::unique_ptr<Faces> faces;
    juce::CriticalSection lock;
};

// The typeface of the default sans-serif family in the font's style, made wide; cached per style.
juce::Typeface::Ptr wideSansSerif (const juce::Font& font);

// Makes every text the windows show use wide typefaces: a default look and feel that hands them out
// for the default sans-serif family. Safe to call again; lives until the framework shuts down.
void useWideFonts();
}
