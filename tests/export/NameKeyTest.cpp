/*
 * Checks the key that decides whether two file names count as the same. key folds letter case,
 * decomposes accented characters and sorts combining marks by class, so spellings that read alike
 * meet while different letters stay apart. Bytes that are not valid UTF-8 pass through unchanged.
 * The last test guards the tables of replacements and classes.
 */
#include "export/NameKey.h"
#include "export/NameKeyTables.h"

#include <gtest/gtest.h>

#include <string>

namespace vesk::namekey
{
namespace
{
TEST (NameKey, NamesThatReadAlikeShareOneKey)
{
    struct Case
    {
        const char* what;
        std::string a, b;
    };
    // Some literals are split in two because a hex escape takes in every hex digit that follows; a
    // joined e or B would become part of the byte. The acute has class 230 and the dot below 220,
    // so in either order the dot is sorted first.
    const Case cases[] = {
        { "sharp s and capitals", "Stra\xC3\x9F" "e", "STRASSE" },
        { "sharp s and SS", "\xC3\x9F", "SS" },
        { "capital sharp s and ss", "\xE1\xBA\x9E", "ss" },
        { "composed and decomposed A diaeresis", "\xC3\x84", "a\xCC\x88" },
        { "small composed and capital decomposed", "\xC3\xA4", "A\xCC\x88" },
        { "omega and the ohm sign", "\xCE\xA9", "\xE2\x84\xA6" },
        { "small omega and the ohm sign", "\xCF\x89", "\xE2\x84\xA6" },
        { "final sigma and capital sigma", "\xCF\x82", "\xCE\xA3" },
        { "marks of different classes in either order", "a\xCC\x81\xCC\xA3", "a\xCC\xA3\xCC\x81" },
        { "a Hangul syllable and its jamo", "\xED\x95\x9C", "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB" },
        { "Kelvin sign and k", "\xE2\x84\xAA", "K" },
        { "alpha with ypogegrammeni, composed and decomposed", "\xE1\xBE\xB3", "\xCE\xB1\xCD\x85" },
        // The ypogegrammeni sorts after the acute before it becomes an iota.
        { "ypogegrammeni before an acute", "\xCE\xB1\xCD\x85\xCC\x81", "\xCE\xAC\xCD\x85" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (key (c.a), key (c.b)) << c.what;
}

TEST (NameKey, NamesThatDifferKeepDifferentKeys)
{
    struct Case
    {
        const char* what;
        std::string a, b;
    };
    // The grapheme joiner has class 0, and marks are not sorted across such a character, so the
    // two orders remain different names.
    const Case cases[] = {
        { "a grapheme joiner between the marks keeps their order", "a\xCC\x81\xCD\x8F\xCC\xA3", "a\xCC\xA3\xCD\x8F\xCC\x81" },
        { "fullwidth letters are not folded", "\xEF\xBC\xA1", "\xEF\xBD\x81" },
        { "two different Cyrillic letters", "\xD0\x99", "\xD0\x98" },
        { "a dotless i is not i", "\xC4\xB1", "i" },
    };
    for (const auto& c : cases)
        EXPECT_NE (key (c.a), key (c.b)) << c.what;
}

TEST (NameKey, GivesTheFoldedDecomposedBytes)
{
    struct Case
    {
        std::string in, key;
    };
    // A bad byte is kept, not dropped or replaced, so names that differ only there keep different
    // keys. The letters on either side of it are folded as usual.
    const Case cases[] = {
        { "", "" },
        { "Dyn57-A-CapEdge", "dyn57-a-capedge" },
        { "\xC4\xB0", "i\xCC\x87" },                       // I with dot above keeps its dot
        { "\xC2\xB5", "\xCE\xBC" },                        // micro sign is mu
        { "\xD0\x99", "\xD0\xB8\xCC\x86" },                // Cyrillic short I
        { "\xE1\xBE\x82", "\xCE\xB1\xCC\x93\xCC\x80\xCE\xB9" }, // alpha, psili, varia, iota last
        { "\xE2\x84\xB2", "\xE2\x85\x8E" },                // turned capital F
        { "A\xFF" "B", "a\xFF" "b" },                      // a lone 0xFF byte stands for itself
        { "\x80" "A", "\x80" "a" },                        // a stray continuation byte
        { "A\xC3", "a\xC3" },                              // a sequence cut off by the end
        { "\xC0\x80" "A", "\xC0\x80" "a" },                // an overlong NUL
        { "\xED\xA0\x80", "\xED\xA0\x80" },                // a surrogate
        { "\xF4\x90\x80\x80", "\xF4\x90\x80\x80" },        // above U+10FFFF
        { "\xF0\x9F\x8E\xB8", "\xF0\x9F\x8E\xB8" },        // a character above U+FFFF stays
        { "\xC3\x84\xFF\xC3\x96", "a\xCC\x88\xFF" "o\xCC\x88" }, // folded around a bad byte
    };
    for (const auto& c : cases)
        EXPECT_EQ (key (c.in), c.key) << c.in;
}

TEST (NameKeyTables, AreSortedAndHoldTheExpectedRowsAndClasses)
{
    // A row holds a code point followed by one to four replacement code points, with zeros filling
    // the rest.
    ASSERT_EQ (kKeys.size(), 1112u);
    int places[5] = {};
    for (std::size_t i = 0; i < kKeys.size(); ++i)
    {
        if (i > 0)
        {
            // Strictly rising order also rules out two rows for one code point.
            EXPECT_LT (kKeys[i - 1][0], kKeys[i][0]);
        }
        int used = 0;
        // The bound is tested first, so the index never goes past the fourth replacement.
        while (used < 4 && kKeys[i][static_cast<std::size_t> (used) + 1] != 0)
            ++used;
        ++places[used];
        // The ypogegrammeni must stay out of the table. Its class of 240 has to sort it behind the
        // other marks first; replaced by an iota, a class 0 letter, too early, it would block that
        // sorting.
        EXPECT_NE (kKeys[i][0], 0x0345);
    }
    EXPECT_EQ (places[1], 307);
    EXPECT_EQ (places[2], 553);
    EXPECT_EQ (places[3], 216);
    // 307 + 553 + 216 + 36 makes 1112, the full row count, so no row is without a replacement.
    EXPECT_EQ (places[4], 36);

    struct Class
    {
        std::uint32_t codePoint;
        int value;
    };
    // Neighbours such as 0x0314 and 0x0315 pin the exact point where one class ends and the next
    // begins.
    const Class classes[] = { { 0x0300, 230 }, { 0x0314, 230 }, { 0x0315, 232 }, { 0x0316, 220 }, { 0x031B, 216 },
                              { 0x0321, 202 }, { 0x0334, 1 },   { 0x0345, 240 }, { 0x034F, 0 },   { 0x035C, 233 },
                              { 0x035D, 234 }, { 0x0483, 230 }, { 0x0487, 230 }, { 0x0488, 0 },   { 0x0591, 0 },
                              { 'a', 0 } };
    for (const auto& c : classes)
        EXPECT_EQ (combiningClass (c.codePoint), c.value) << std::hex << c.codePoint;
}
}
}
