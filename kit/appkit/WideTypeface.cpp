/*
 * Draws text from a primary font file through FreeType and takes characters that font lacks from
 * the fonts fontconfig lists. A factory opens and checks the primary and sorts the fallbacks
 * before the typeface is constructed. The framework then asks for one character at a time, whose
 * outline becomes a path stored with its advance and kerning. A singleton keeps one such typeface
 * per style and supplies the look and feel that hands them out.
 */
#include "kit/appkit/WideTypeface.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <map>
#include <string>

namespace korvell::appkit
{
// Owns the FreeType library, the faces opened from it and the sorted fallback list. The factories
// fill it step by step, so a return halfway through frees just what has been opened so far.
struct WideTypeface::Faces
{
    FT_Library library = nullptr;
    FT_Face primary = nullptr;
    float scale = 1.0f; // font units of the primary face to the framework's units (ascent + descent = 1)
    FcFontSet* fallbacks = nullptr;
    juce::MemoryBlock bytes; // the primary's font file, for one read from memory
    std::map<std::string, FT_Face> loaded; // "file#index", null when it would not open

    // Faces go before the library: FT_Done_FreeType also closes the faces still open in it, so
    // closing one afterwards would free it twice.
    ~Faces()
    {
        for (auto& [name, face] : loaded)
            if (face != nullptr)
                FT_Done_Face (face);
        if (primary != nullptr)
            FT_Done_Face (primary);
        if (fallbacks != nullptr)
            FcFontSetDestroy (fallbacks);
        if (library != nullptr)
            FT_Done_FreeType (library);
    }

    // The fonts to look in after the primary, best first, as fontconfig sorts them for its family
    // and style; a family fontconfig does not know gets its default order.
    void sortFallbacks()
    {
        FcPattern* pattern = FcPatternCreate();
        if (pattern == nullptr)
            return;
        // The order of the two families matters: the primary's own is preferred and sans-serif
        // comes after it.
        FcPatternAddString (pattern, FC_FAMILY, reinterpret_cast<const FcChar8*> (primary->family_name != nullptr ? primary->family_name : "sans-serif"));
        FcPatternAddString (pattern, FC_FAMILY, reinterpret_cast<const FcChar8*> ("sans-serif"));
        FcPatternAddInteger (pattern, FC_WEIGHT, (primary->style_flags & FT_STYLE_FLAG_BOLD) != 0 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger (pattern, FC_SLANT, (primary->style_flags & FT_STYLE_FLAG_ITALIC) != 0 ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        // fontconfig expects both substitutions before a sort: the first applies the configured
        // rules and aliases, the second fills in properties the pattern leaves unset.
        FcConfigSubstitute (nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute (pattern);
        FcResult result = FcResultNoMatch;
        // Trimming is on, so fonts that add no characters to those before them are left out and
        // the walk in glyphFor stays shorter.
        fallbacks = FcFontSort (nullptr, pattern, FcTrue, nullptr, &result);
        FcPatternDestroy (pattern);
    }

    // Opens each face once and remembers the outcome, failures included, so a file that will not
    // open is not tried again for every character. The index is part of the key because one
    // collection file can hold several faces. The map keeps ownership of what is returned.
    FT_Face load (const char* file, int index)
    {
        const auto key = std::string (file) + "#" + std::to_string (index);
        if (auto found = loaded.find (key); found != loaded.end())
            return found->second;
        FT_Face face = nullptr;
        // The flags are read only once opening has succeeded. A font with bitmaps alone opens as
        // well but has no outlines to draw, so it is closed again and remembered as null.
        if (FT_New_Face (library, file, index, &face) != 0 || (face->face_flags & FT_FACE_FLAG_SCALABLE) == 0)
        {
            if (face != nullptr)
                FT_Done_Face (face);
            face = nullptr;
        }
        loaded.emplace (key, face);
        return face;
    }

    // The face that draws c and its glyph there; the primary's empty box when no font has c.
    std::pair<FT_Face, FT_UInt> glyphFor (juce::juce_wchar c)
    {
        // FreeType answers 0 for a character the font's character map lacks, so any other index
        // means the primary can draw it and no fallback is consulted.
        if (const auto glyph = FT_Get_Char_Index (primary, static_cast<FT_ULong> (c)); glyph != 0)
            return { primary, glyph };
        if (fallbacks != nullptr)
            for (int i = 0; i < fallbacks->nfont; ++i)
            {
                auto* font = fallbacks->fonts[i];
                FcCharSet* charset = nullptr;
                // The character set recorded in the pattern is asked first, so fonts without c are
                // passed over without opening their files.
                if (FcPatternGetCharSet (font, FC_CHARSET, 0, &charset) != FcResultMatch || ! FcCharSetHasChar (charset, static_cast<FcChar32> (c)))
                    continue;
                // Colour emoji fonts hold pictures, not outlines: the framework cannot draw them.
                FcBool outline = FcTrue;
                if (FcPatternGetBool (font, FC_OUTLINE, 0, &outline) == FcResultMatch && ! outline)
                    continue;
                FcChar8* file = nullptr;
                int index = 0;
                if (FcPatternGetString (font, FC_FILE, 0, &file) != FcResultMatch)
                    continue;
                // The result may be ignored: index stays 0, the first face of the file, when the
                // pattern names none.
                FcPatternGetInteger (font, FC_INDEX, 0, &index);
                // The opened face has the last word. If its own character map lacks c although the
                // pattern listed it, the search moves on to the next font.
                if (auto* face = load (reinterpret_cast<const char*> (file), index))
                    if (const auto glyph = FT_Get_Char_Index (face, static_cast<FT_ULong> (c)); glyph != 0)
                        return { face, glyph };
            }
        return { primary, 0 };
    }
};

namespace
{
// Collects FreeType's outline callbacks into a path. They are plain function pointers, so the
// object travels through the user argument; each returns 0 because any other value aborts the
// decomposition.
struct Outline
{
    juce::Path path;
    float scale;

    juce::Point<float> at (const FT_Vector* v) const
    {
        // FreeType's y axis points up and the framework's points down, hence the minus. At a scale
        // of 0.001 the point (500, 700) becomes (0.5, -0.7).
        return { scale * static_cast<float> (v->x), -scale * static_cast<float> (v->y) };
    }

    static Outline& of (void* user) { return *static_cast<Outline*> (user); }

    static int moveTo (const FT_Vector* to, void* user)
    {
        auto& o = of (user);
        // FreeType announces only where a contour starts, so each start closes the contour before
        // it. The last one has no successor and is closed in loadGlyphIfPossible.
        if (! o.path.isEmpty())
            o.path.closeSubPath();
        o.path.startNewSubPath (o.at (to));
        return 0;
    }
    static int lineTo (const FT_Vector* to, void* user)
    {
        auto& o = of (user);
        o.path.lineTo (o.at (to));
        return 0;
    }
    static int conicTo (const FT_Vector* control, const FT_Vector* to, void* user)
    {
        auto& o = of (user);
        o.path.quadraticTo (o.at (control), o.at (to));
        return 0;
    }
    static int cubicTo (const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
    {
        auto& o = of (user);
        o.path.cubicTo (o.at (c1), o.at (c2), o.at (to));
        return 0;
    }
};
}

// Needs a primary that has passed the checks in made, since the height is used as a divisor here.
WideTypeface::WideTypeface (std::unique_ptr<Faces> f) : faces (std::move (f))
{
    const auto* face = faces->primary;
    // The descender is normally negative, so the difference is the full height: 800 and -200 give
    // 1000 units, a scale of 0.001 and an ascent of 0.8.
    const auto units = static_cast<float> (face->ascender - face->descender);
    faces->scale = 1.0f / units;
    setCharacteristics (juce::String::fromUTF8 (face->family_name != nullptr ? face->family_name : ""),
                        juce::String::fromUTF8 (face->style_name != nullptr ? face->style_name : ""),
                        static_cast<float> (face->ascender) / units, L' ');
}

WideTypeface::~WideTypeface() = default;

juce::Typeface::Ptr WideTypeface::fromFile (const juce::File& file, int faceIndex)
{
    auto faces = std::make_unique<Faces>();
    if (FT_Init_FreeType (&faces->library) != 0)
        return nullptr;
    const auto opened = FT_New_Face (faces->library, file.getFullPathName().toRawUTF8(), faceIndex, &faces->primary);
    return made (std::move (faces), opened);
}

juce::Typeface::Ptr WideTypeface::fromMemory (const void* data, std::size_t bytes)
{
    auto faces = std::make_unique<Faces>();
    if (FT_Init_FreeType (&faces->library) != 0)
        return nullptr;
    // The face is opened on this copy because FreeType goes on reading the buffer while the face
    // is open. Moving the pointer to faces later does not move the bytes.
    faces->bytes = juce::MemoryBlock (data, bytes);
    const auto opened = FT_New_Memory_Face (faces->library, static_cast<const FT_Byte*> (faces->bytes.getData()),
                                            static_cast<FT_Long> (faces->bytes.getSize()), 0, &faces->primary);
    return made (std::move (faces), opened);
}

juce::Typeface::Ptr WideTypeface::made (std::unique_ptr<Faces> faces, int opened)
{
    if (opened != 0)
    {
        // A failed open leaves no face to close, so the pointer is cleared before the destructor
        // looks at it.
        faces->primary = nullptr;
        return nullptr;
    }
    // Without outlines nothing could be drawn, and a height of zero or less would spoil the
    // constructor's division.
    if ((faces->primary->face_flags & FT_FACE_FLAG_SCALABLE) == 0 || faces->primary->ascender - faces->primary->descender <= 0)
        return nullptr;
    faces->sortFallbacks();
    return juce::Typeface::Ptr (new WideTypeface (std::move (faces)));
}

// Runs the same search as drawing does, so it can open fallback files and add to the map; that is
// why a mere question takes the lock.
bool WideTypeface::covers (juce::juce_wchar c)
{
    const juce::ScopedLock held (lock);
    return faces->glyphFor (c).second != 0;
}

// The framework calls this for a character it holds no glyph for yet. What addGlyph stores serves
// later requests, so the font search is not repeated for it.
bool WideTypeface::loadGlyphIfPossible (juce::juce_wchar c)
{
    const juce::ScopedLock held (lock);
    const auto [face, glyph] = faces->glyphFor (c);
    // Outlines are loaded in unhinted font units, so one path serves all sizes and the scale
    // applied below is the only one.
    if (FT_Load_Glyph (face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING) != 0
        || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;

    // Another font is set at the primary's em, so that both sit on one baseline at one size.
    const auto scale = faces->scale * static_cast<float> (faces->primary->units_per_EM) / static_cast<float> (face->units_per_EM);
    // With a primary of 1000 units per em at scale 0.001 and a fallback of 2048, the scale is
    // 0.001 * 1000 / 2048, about 0.000488. A full em then measures 1.0 in either font.
    Outline outline { {}, scale };
    // Shift and delta stay zero, so the callbacks receive the coordinates unchanged.
    FT_Outline_Funcs funcs {};
    funcs.move_to = &Outline::moveTo;
    funcs.line_to = &Outline::lineTo;
    funcs.conic_to = &Outline::conicTo;
    funcs.cubic_to = &Outline::cubicTo;
    if (FT_Outline_Decompose (&face->glyph->outline, &funcs, &outline) != 0)
        return false;
    // A space has no contours: its path stays empty, yet the glyph is added for its advance.
    if (! outline.path.isEmpty())
        outline.path.closeSubPath();
    addGlyph (c, outline.path, static_cast<float> (face->glyph->metrics.horiAdvance) * scale);
    // Glyph 0 is the box shared by all missing characters, so it gets no pairs.
    if (face == faces->primary && glyph != 0)
        addPrimaryKerning (c, glyph);
    return true;
}

void WideTypeface::addPrimaryKerning (juce::juce_wchar c, unsigned glyph)
{
    // As the framework's own FreeType face does: every pair of the font's kerning table that
    // starts with this glyph, against each character of the font. A character the primary has is
    // always drawn from it, so the pair holds wherever the two meet; pairs across fonts are not
    // kerned.
    auto* primary = faces->primary;
    if ((primary->face_flags & FT_FACE_FLAG_KERNING) == 0)
        return;
    FT_UInt right = 0;
    // FreeType reports the end of the character map by setting right to 0, which ends the loop.
    for (auto code = FT_Get_First_Char (primary, &right); right != 0; code = FT_Get_Next_Char (primary, code, &right))
    {
        FT_Vector kerning {};
        // Unscaled kerning comes in the primary's font units, so the primary's scale converts it:
        // -50 units at 0.001 is -0.05. Pairs of zero would change nothing and are not stored.
        if (FT_Get_Kerning (primary, glyph, right, FT_KERNING_UNSCALED, &kerning) == 0 && kerning.x != 0)
            addKerningPair (c, static_cast<juce::juce_wchar> (code), static_cast<float> (kerning.x) * faces->scale);
    }
}

namespace
{
// The framework keeps typefaces until it shuts down; these go with it, before its leak checks.
class WideFonts : public juce::DeletedAtShutdown
{
public:
    // The look is a member and dies with this object, so the framework must stop pointing to it
    // first. A default look set by someone else in the meantime is left in place.
    ~WideFonts() override
    {
        if (&juce::LookAndFeel::getDefaultLookAndFeel() == &look)
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
        clearSingletonInstance();
    }

    // A null result is cached too, so a style for which no typeface could be made is not searched
    // for again.
    juce::Typeface::Ptr sansSerif (const juce::Font& font)
    {
        const auto style = font.getTypefaceStyle();
        if (auto found = styles.find (style); found != styles.end())
            return found->second;
        auto made = makeSansSerif (font);
        styles.emplace (style, made);
        return made;
    }

    class Look : public juce::LookAndFeel_V4
    {
    public:
        // Fonts of another family, and styles for which no wide typeface could be made, take the
        // framework's usual route.
        juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override
        {
            if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
                if (auto wide = WideFonts::getInstance()->sansSerif (font))
                    return wide;
            return juce::LookAndFeel_V4::getTypefaceForFont (font);
        }
    };

    Look look;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (WideFonts)

private:
    std::map<juce::String, juce::Typeface::Ptr> styles;

    // The file of the family the framework picks for sans-serif text, in this style.
    static juce::Typeface::Ptr makeSansSerif (const juce::Font& font)
    {
        // Asks the framework's own resolver directly. Going through the default look and feel
        // would lead back into sansSerif for the same font.
        const auto plain = juce::Font::getDefaultTypefaceForFont (font);
        if (plain == nullptr)
            return nullptr;
        FcPattern* pattern = FcPatternCreate();
        if (pattern == nullptr)
            return nullptr;
        FcPatternAddString (pattern, FC_FAMILY, reinterpret_cast<const FcChar8*> (plain->getName().toRawUTF8()));
        FcPatternAddInteger (pattern, FC_WEIGHT, font.isBold() ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger (pattern, FC_SLANT, font.isItalic() ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcConfigSubstitute (nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute (pattern);
        FcResult result = FcResultNoMatch;
        // fontconfig returns the nearest font rather than insisting on an exact one, so the file
        // may belong to another family or style.
        FcPattern* match = FcFontMatch (nullptr, pattern, &result);
        FcPatternDestroy (pattern);
        if (match == nullptr)
            return nullptr;
        juce::Typeface::Ptr made;
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString (match, FC_FILE, 0, &file) == FcResultMatch)
        {
            FcPatternGetInteger (match, FC_INDEX, 0, &index);
            // The path points into match, so the typeface is made before match is destroyed.
            made = WideTypeface::fromFile (juce::File (juce::String::fromUTF8 (reinterpret_cast<const char*> (file))), index);
        }
        FcPatternDestroy (match);
        return made;
    }
};

JUCE_IMPLEMENT_SINGLETON (WideFonts)
}

juce::Typeface::Ptr wideSansSerif (const juce::Font& font)
{
    return WideFonts::getInstance()->sansSerif (font);
}

void useWideFonts()
{
    // The desktop and the typeface cache are made first so that they go after the wide fonts at
    // shutdown, when the fonts' going hands the default look back to them.
    (void) juce::Desktop::getInstance();
    juce::Typeface::clearTypefaceCache();
    auto* fonts = WideFonts::getInstance();
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &fonts->look)
        return;
    juce::LookAndFeel::setDefaultLookAndFeel (&fonts->look);
    // Typefaces cached under the previous look would otherwise stay in use for text already drawn
    // with them.
    juce::Typeface::clearTypefaceCache();
}
}
