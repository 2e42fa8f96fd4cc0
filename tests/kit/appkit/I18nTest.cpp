/*
 * Runs tables of inputs and expected results through the kit's placeholder filling,
 * display-language normalising, text lookup and plural rules. Lookup depends on the shared value
 * i18n::detail::chosen(), which a scoped object sets for one block and clears when the block ends.
 * The translation tables are walked side by side with kKitTexts by index, so a language passes
 * only if it lists the same texts in the same order. Adding or moving a kit text therefore means
 * changing the translated tables with it.
 */
#include "kit/appkit/Fill.h"
#include "kit/appkit/KitTexts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace i18n = korvell::appkit::i18n;

namespace
{
// Holds the language in use for one scope. The destructor puts back the empty value, not the
// previous one, so these objects are used one after another and not nested.
struct ChosenLanguage
{
    explicit ChosenLanguage (const char* code) { i18n::detail::chosen() = code; }
    ~ChosenLanguage() { i18n::detail::chosen() = {}; }
};
}

TEST (Fill, ReplacesOnlyPlaceholdersThatAPairNames)
{
    struct Case
    {
        const char* templateText;
        std::vector<std::pair<const char*, const char*>> pairs;
        const char* expected;
    };
    // The brace rows fix how a placeholder is found: in "{{n}}" the inner pair is replaced and the
    // outer braces stay, giving "{3}", and in "{a{n}" the search starts afresh at the second
    // brace, giving "{a3". A name must match exactly, spaces and case included. With two pairs of
    // one name the later wins, and a value that looks like a placeholder is not filled again.
    const Case cases[] = {
        { "", { { "n", "1" } }, "" },
        { "take {n}", {}, "take {n}" },
        { "Sweep {seconds} s, tail {tail} s", { { "seconds", "5" }, { "tail", "1" } }, "Sweep 5 s, tail 1 s" },
        { "{n} of {n}", { { "n", "2" } }, "2 of 2" },
        { "keep {missing}", { { "n", "2" } }, "keep {missing}" },
        { "open { brace", { { "n", "2" } }, "open { brace" },
        { "close } brace", { { "n", "2" } }, "close } brace" },
        { "{{n}}", { { "n", "3" } }, "{3}" },
        { "{a{n}", { { "n", "3" } }, "{a3" },
        { "{}", { { "n", "3" } }, "{}" },
        { "{}", { { "", "empty" } }, "empty" },
        { "{ n} {N}", { { "n", "3" } }, "{ n} {N}" },
        { "{n}", { { "n", "first" }, { "n", "second" } }, "second" },
        { "{n}", { { "n", "{n}" } }, "{n}" },
        { "Прослушать {file} — 音", { { "file", "riff.wav" } }, "Прослушать riff.wav — 音" },
    };

    for (const auto& c : cases)
    {
        std::vector<i18n::Placeholder> pairs;
        // Values and templates go through fromUTF8 because one row holds non-ASCII text, which
        // juce::String's plain char constructor is not meant for.
        for (const auto& [name, value] : c.pairs)
            pairs.push_back ({ name, juce::String::fromUTF8 (value) });
        EXPECT_EQ (i18n::fill (juce::String::fromUTF8 (c.templateText), pairs.data(), pairs.size()).toStdString(),
                   c.expected)
            << c.templateText;
    }
}

TEST (KitTexts, NormalisesDisplayLanguages)
{
    // Spaces are trimmed, the region is dropped and the case is lowered, so " de_AT " gives "de".
    // What then names no known language falls back to "en": "deu" is not shortened to "de".
    const std::pair<const char*, const char*> cases[] = {
        { "en-US", "en" }, { " de_AT ", "de" }, { "pt-BR", "pt" }, { "UK", "uk" }, { "ro", "ro" },
        { "zh-Hans", "en" }, { "deu", "en" }, { "", "en" }, { "-", "en" },
    };
    for (const auto& [display, code] : cases)
        EXPECT_EQ (i18n::detail::normalise (display).toStdString(), code) << display;
}

TEST (KitTexts, EveryLanguageTranslatesEveryKitTextKeepingItsPlaceholders)
{
    ASSERT_EQ (i18n::kLanguages.size(), 12u);
    EXPECT_STREQ (i18n::kLanguages[0].code, "en");
    // English texts are themselves the lookup keys, so English has no pairs and the loop below
    // starts at row 1.
    EXPECT_EQ (i18n::kLanguages[0].pairCount, 0u);

    const auto placeholders = [] (const char* text)
    {
        // A multiset keeps repeats but ignores order: a translation may move its placeholders, but
        // may not drop or double one.
        std::multiset<std::string> names;
        const std::string s (text);
        for (auto open = s.find ('{'); open != std::string::npos; open = s.find ('{', open + 1))
            if (const auto close = s.find ('}', open); close != std::string::npos)
                names.insert (s.substr (open, close - open + 1));
        return names;
    };

    for (std::size_t row = 1; row < i18n::kLanguages.size(); ++row)
    {
        const auto& language = i18n::kLanguages[row];
        // This has to be an ASSERT, since the loop uses pairCount to index kKitTexts and a larger
        // count would read past its end.
        ASSERT_EQ (language.pairCount, i18n::kKitTextCount) << language.code;
        for (std::size_t i = 0; i < language.pairCount; ++i)
        {
            EXPECT_STREQ (language.pairs[i].english, i18n::kKitTexts[i]) << language.code;
            // "OK" is the word most of these languages use themselves.
            if (std::string_view (language.pairs[i].english) != "OK")
            {
                EXPECT_STRNE (language.pairs[i].translation, language.pairs[i].english) << language.code << " " << i;
            }
            EXPECT_EQ (placeholders (language.pairs[i].translation), placeholders (language.pairs[i].english))
                << language.code << " " << i;
        }
    }
}

TEST (KitTexts, LooksUpTheLanguageInUse)
{
    {
        ChosenLanguage en ("en");
        EXPECT_EQ (i18n::tr ("Check for updates").toStdString(), "Check for updates");
        EXPECT_EQ (i18n::tr ("Close").toStdString(), "Close");
    }
    {
        ChosenLanguage de ("de");
        EXPECT_EQ (i18n::tr ("Check for updates").toStdString(), "Nach Updates suchen");
        // The key must match to the last character; one trailing space makes it an unknown text,
        // which comes back unchanged.
        EXPECT_EQ (i18n::tr ("Check for updates ").toStdString(), "Check for updates ");
        EXPECT_EQ (i18n::tr ("Not a kit text").toStdString(), "Not a kit text");
        EXPECT_EQ (i18n::tr (nullptr).toStdString(), "");
        EXPECT_EQ (i18n::tr ("Cancel").toStdString(), "Abbrechen");

        const auto offer = i18n::fill (i18n::tr ("Update available: v{version}, download"), { { "version", "0.4.1" } });
        EXPECT_EQ (offer.toStdString(), "Update verfügbar: v0.4.1, herunterladen");
    }
    // find compares the code as it stands, unlike normalise, which lowers the case first. The
    // pointer check also fixes French at index 6 of the table.
    EXPECT_EQ (i18n::find ("fr", 2), &i18n::kLanguages[6]);
    EXPECT_EQ (i18n::find ("FR", 2), nullptr);
    EXPECT_EQ (i18n::find ("fra", 3), nullptr);
}

TEST (KitTexts, PluralCategoriesFollowEachLanguagesRule)
{
    struct Case
    {
        const char* code;
        std::int64_t n;
        int category;
    };
    constexpr int one = 0, few = 1, many = 2, other = 3;
    // Rows sit on the edges of each rule. Romanian looks at the last two digits: 101 and 119 leave
    // 1 and 19, so few, while 120 leaves 20, so other. Russian 21 is one but 11 and 111 are many.
    // "FR" is not known as French, so 0 gives other where "fr" gives one. The smallest int64 has
    // no positive counterpart, so a rule that simply negates it would overflow; it ends in 8,
    // hence many.
    const Case cases[] = {
        { "fr", 0, one }, { "fr", 1, one }, { "fr", 2, other }, { "fr", 1000000, many }, { "fr", 2000000, many },
        { "fr", 1500000, other }, { "pt", 1, one },
        { "es", 0, other }, { "es", 1, one }, { "es", 1000000, many }, { "it", 1, one },
        { "ro", 0, few }, { "ro", 1, one }, { "ro", 2, few }, { "ro", 19, few }, { "ro", 20, other },
        { "ro", 100, other }, { "ro", 101, few }, { "ro", 119, few }, { "ro", 120, other },
        { "cs", 0, other }, { "cs", 1, one }, { "cs", 4, few }, { "cs", 5, other },
        { "pl", 0, many }, { "pl", 1, one }, { "pl", 2, few }, { "pl", 5, many }, { "pl", 12, many },
        { "pl", 22, few }, { "pl", 112, many }, { "pl", 121, many },
        { "ru", 1, one }, { "ru", 11, many }, { "ru", 21, one }, { "ru", 111, many }, { "ru", 2, few },
        { "ru", 12, many }, { "ru", 22, few }, { "ru", 0, many },
        { "uk", 1, one }, { "uk", 11, many }, { "uk", 21, one }, { "uk", 22, few }, { "uk", 0, many },
        { "en", 1, one }, { "en", 0, other }, { "en", 2, other }, { "en", -1, one }, { "en", -2, other },
        { "de", 1, one }, { "tr", 2, other }, { "FR", 0, other }, { "FR", 1, one },
        { "ru", std::numeric_limits<std::int64_t>::min(), many },
    };
    for (const auto& c : cases)
        EXPECT_EQ (i18n::pluralCategory (c.code, std::strlen (c.code), c.n), c.category) << c.code << " " << c.n;
}
