/*
 * Checks how a selection of rates, lengths and stems becomes an ordered list of deliverables, each
 * with a path, a microphone index, a rate and a sample count. parts() supplies the names and
 * paths() cuts a plan down to its paths, so one list comparison covers both spelling and order.
 * Further tests take the naming steps by themselves: code, cabinet name, mix suffix and microphone
 * pieces. The long-name test joins the steps, feeding what micNames returns into plan.
 */
#include "export/ExportPlan.h"

#include <gtest/gtest.h>

namespace vesk::exportplan
{
namespace
{
// Every piece gets the same facts: aim and angle -1, which yield no token, and the given take.
// Pieces that collide can therefore be told apart only by take or by number, and take 0 leaves
// just the number.
NameParts parts (std::vector<std::string> pieces, int take = 0)
{
    NameParts p;
    p.author = "Blue Room Tapes";
    p.cabName = "Open Back 2x12";
    p.mics.pieces = std::move (pieces);
    // The count has to come from p, since the parameter was moved from just above.
    p.mics.facts.assign (p.mics.pieces.size(), MicFacts { -1, -1, take });
    return p;
}

// Keeps the plan's order, so comparing the result also checks the sequence.
std::vector<std::string> paths (const std::vector<Deliverable>& plan)
{
    std::vector<std::string> out;
    for (const auto& d : plan)
        out.push_back (d.path);
    return out;
}

TEST (ExportPlan, RunsRateThenStemThenLength)
{
    Selection s;
    s.length2048 = s.length200ms = true;
    s.rate44k1 = s.rate96k = true;
    s.perMic = s.mix = true;
    // The namespace is needed here: the variable plan is already in scope inside its own
    // initializer and hides the function.
    const auto plan = exportplan::plan (s, parts ({ "Dyn57-A-Cap", "R121-Room" }), 2);

    const std::vector<std::string> expected = {
        "44.1kHz/2048/BRT-OpenBack2x12-Dyn57-A-Cap.wav", "44.1kHz/200ms/BRT-OpenBack2x12-Dyn57-A-Cap.wav",
        "44.1kHz/2048/BRT-OpenBack2x12-R121-Room.wav",   "44.1kHz/200ms/BRT-OpenBack2x12-R121-Room.wav",
        "44.1kHz/2048/BRT-OpenBack2x12-MIX.wav",         "44.1kHz/200ms/BRT-OpenBack2x12-MIX.wav",
        "96kHz/2048/BRT-OpenBack2x12-Dyn57-A-Cap.wav",   "96kHz/200ms/BRT-OpenBack2x12-Dyn57-A-Cap.wav",
        "96kHz/2048/BRT-OpenBack2x12-R121-Room.wav",     "96kHz/200ms/BRT-OpenBack2x12-R121-Room.wav",
        "96kHz/2048/BRT-OpenBack2x12-MIX.wav",           "96kHz/200ms/BRT-OpenBack2x12-MIX.wav",
    };
    EXPECT_EQ (paths (plan), expected);
    // One rate holds six files: two microphones and the mix, each in two lengths. -1 stands for
    // the mix, which belongs to no single microphone.
    const std::int32_t mics[] = { 0, 0, 1, 1, -1, -1 };
    // A length in samples is the same at both rates, while 200 ms follows the rate: 0.2 x 44100 =
    // 8820 and 0.2 x 96000 = 19200.
    const std::int32_t samples[2][2] = { { 2048, 8820 }, { 2048, 19200 } }; // by rate, then length
    for (std::size_t i = 0; i < plan.size(); ++i)
    {
        EXPECT_EQ (plan[i].micIndex, mics[i % 6]);
        EXPECT_EQ (plan[i].kind, DeliverableKind::ir);
        EXPECT_EQ (plan[i].rateHz, i < 6 ? 44100.0 : 96000.0);
        // For i = 9 the second row and second column apply, 19200, which is R121-Room at 96 kHz
        // and 200 ms.
        EXPECT_EQ (plan[i].lengthSamples, samples[i < 6 ? 0 : 1][i % 2]) << i;
        EXPECT_TRUE (plan[i].rawSource.empty());
    }
}

TEST (ExportPlan, GivesSecondsLengthsInSamplesAtEachRate)
{
    Selection s;
    s.length1024 = s.length2048 = s.length4096 = s.length200ms = s.length500ms = true;
    s.rate44k1 = s.rate48k = s.rate96k = true;
    s.perMic = true;
    std::vector<std::int32_t> samples;
    for (const auto& d : plan (s, parts ({ "Dyn57" }), 1))
        samples.push_back (d.lengthSamples);
    // Five lengths for each of three rates. The first three never change; 500 ms gives 22050,
    // 24000 and 48000 samples.
    const std::vector<std::int32_t> expected = { 1024, 2048, 4096, 8820,  22050, 1024, 2048, 4096,
                                                 9600, 24000, 1024, 2048, 4096, 19200, 48000 };
    EXPECT_EQ (samples, expected);
}

// The mix is selected in both plans, but a single microphone yields no mix file, so its piece may
// be called Mix. With two, Mix and MIX count as one name whatever their case, and the microphone
// takes its take token. Dyn57 has the same take yet stays bare because it collides with nothing.
TEST (ExportPlan, OneMicrophonePlansNoMixFileAndReservesNothing)
{
    Selection s;
    s.length1024 = s.rate48k = s.perMic = s.mix = true;
    EXPECT_EQ (paths (plan (s, parts ({ "Mix" }), 1)), std::vector<std::string> { "48kHz/1024/BRT-OpenBack2x12-Mix.wav" });

    // With two the name MIX is the mix's own.
    EXPECT_EQ (paths (plan (s, parts ({ "Mix", "Dyn57" }, 4), 2)),
               (std::vector<std::string> { "48kHz/1024/BRT-OpenBack2x12-Mix-t04.wav", "48kHz/1024/BRT-OpenBack2x12-Dyn57.wav",
                                           "48kHz/1024/BRT-OpenBack2x12-MIX.wav" }));
}

TEST (ExportPlan, PlansRawRecordingsAfterTheIrsWithOrWithoutPerMic)
{
    Selection s;
    s.length2048 = s.rate48k = s.mix = s.raw = true;
    const auto plan = exportplan::plan (s, parts ({ "A", "B", "C" }), 3);
    // One mix and three recordings. The assertion stops the test here, because the loop below
    // indexes up to plan[3].
    ASSERT_EQ (plan.size(), 4u);
    EXPECT_EQ (plan[0].path, "48kHz/2048/BRT-OpenBack2x12-MIX.wav");
    EXPECT_EQ (plan[0].micIndex, -1);
    for (int i = 0; i < 3; ++i)
    {
        const auto& raw = plan[static_cast<std::size_t> (i) + 1];
        // For i = 1 the piece is B, while the source file counts from one: raw_mic2.wav.
        EXPECT_EQ (raw.path, "raw/BRT-OpenBack2x12-" + std::string (1, static_cast<char> ('A' + i)) + "-raw.wav");
        EXPECT_EQ (raw.kind, DeliverableKind::raw);
        EXPECT_EQ (raw.micIndex, i);
        EXPECT_EQ (raw.rawSource, "raw_mic" + std::to_string (i + 1) + ".wav");
        // A raw entry has no target rate or length; both fields are zero, so they say nothing
        // about the recording itself.
        EXPECT_EQ (raw.rateHz, 0.0);
        EXPECT_EQ (raw.lengthSamples, 0);
    }

    Selection onlyRaw;
    onlyRaw.raw = onlyRaw.perMic = onlyRaw.length1024 = true; // no rate: no IRs
    const auto single = exportplan::plan (onlyRaw, parts ({ "Dyn57" }), 1);
    ASSERT_EQ (single.size(), 1u);
    // With a single microphone the source name has no number.
    EXPECT_EQ (single[0].rawSource, "raw.wav");
    EXPECT_TRUE (exportplan::plan (Selection {}, parts ({ "Dyn57" }), 1).empty());
}

// Without a typed code, the code is made of the initials of the author's words. A typed code
// replaces them, keeps its letter case and is reduced to letters and digits.
TEST (ExportCode, ComesFromTheTypedCodeOrTheAuthorsInitials)
{
    // Spaces, hyphens and underscores all start a new word.
    EXPECT_EQ (initials ("north-east studio_two"), "NEST");
    EXPECT_EQ (initials ("Blue Room Tapes"), "BRT");
    // A word gives an initial only if it begins with an ASCII letter or digit, so the accented
    // first word and the one led by an exclamation mark add nothing.
    EXPECT_EQ (initials ("\xC3\x89lise 9 volts !x"), "9V");
    // Ten words, but the code stops at eight characters.
    EXPECT_EQ (initials ("a b c d e f g h i j"), "ABCDEFGH");
    EXPECT_EQ (initials (""), "");

    auto p = parts ({ "Dyn57" });
    EXPECT_EQ (codeOf (p), "BRT");
    EXPECT_EQ (micFileStem (p, 0), "BRT-OpenBack2x12-Dyn57");
    p.typedCode = "ab_c-12345678";
    // Dropping the underscore and hyphen leaves eleven characters, of which the first eight
    // remain.
    EXPECT_EQ (codeOf (p), "abc12345");
    p.typedCode = "";
    EXPECT_EQ (filePrefix (p), "OpenBack2x12");
    EXPECT_EQ (mixFileStem (p), "OpenBack2x12-MIX");
}

TEST (CabName, TheSessionsOwnNameWinsOverTheModelsWord)
{
    auto p = parts ({ "Dyn57" });
    EXPECT_EQ (cabStem (p), "OpenBack2x12");
    p.fileCabName = "My-Cab_1 !";
    // Hyphens survive in a cabinet name; underscores, spaces and punctuation go.
    EXPECT_EQ (cabStem (p), "My-Cab1");
    p.fileCabName = "!!";
    p.cabName = "";
    // The session's name cleans down to nothing and the model offers no name either, so the fixed
    // word is the last resort.
    EXPECT_EQ (cabStem (p), "Cab");

    // A typed name that only repeats what the model's name would give is returned as empty,
    // meaning no name of its own. A name that differs from it, as on the next line, is kept in its
    // cleaned form.
    EXPECT_EQ (cleanCabName ("  OpenBack2x12 \t", "Open Back 2x12"), "");
    EXPECT_EQ (cleanCabName ("Open Back", "Open Back 2x12"), "OpenBack");
    EXPECT_EQ (cleanCabName ("   ", "Open Back 2x12"), "");
    // The cap is 32 characters, applied here to 40.
    EXPECT_EQ (cleanCabName (std::string (40, 'z') + "!", ""), std::string (32, 'z'));
}

TEST (MixSuffix, GoesBeforeTheExactWavExtension)
{
    EXPECT_EQ (insertBeforeWav ("48kHz/2048/X-MIX.wav", "-Main"), "48kHz/2048/X-MIX-Main.wav");
    // The match is case-sensitive: with .WAV the suffix lands at the very end.
    EXPECT_EQ (insertBeforeWav ("48kHz/2048/X-MIX.WAV", "-Main"), "48kHz/2048/X-MIX.WAV-Main");
    Deliverable d;
    d.path = "48kHz/2048/X-MIX.wav";
    // A name of blanks falls back to the word mix, so the file still gets a suffix.
    EXPECT_EQ (withSuffix (d, "   "), "48kHz/2048/X-MIX-mix.wav");
    EXPECT_EQ (withSuffix (d, "Main"), "48kHz/2048/X-MIX-Main.wav");

    // The longest legal mix name (200 characters of two bytes) still makes a file name a file
    // system takes.
    std::string longName;
    for (int i = 0; i < 200; ++i)
        longName += "\xC3\xA9";
    const auto path = withSuffix (d, longName);
    // Measures the last path component in bytes: for 48kHz/2048/X-MIX.wav it is 20 - 10 - 1 = 9.
    EXPECT_LE (path.size() - path.rfind ('/') - 1, 255u);
}

TEST (MicNames, GivesOnePieceAndTheFactsPerChannel)
{
    library::Channel a, b;
    a.slot = "grille_a";
    a.placement.micModel = library::Id<library::MicModelTag> { 7 };
    a.placement.radiusMm = 10;
    a.placement.aimDeg = 15;
    b.sourceFileName = "Far.wav";
    // Channel a has a known model, whose first word is dropped. Channel b has none, so its file
    // name without the extension becomes the piece.
    const auto names = micNames ({ a, b },
                                 [] (const std::optional<library::Id<library::MicModelTag>>& id)
                                 { return id && id->value == 7 ? std::string ("Studio Dyn 57") : std::string {}; },
                                 true, 3, 12);
    EXPECT_EQ (names.pieces, (std::vector<std::string> { "Dyn57-A-Cap", "Far" }));
    ASSERT_EQ (names.facts.size(), 2u);
    EXPECT_EQ (names.facts[0].aimDeg, 15);
    // -1 means the placement does not state the value; only the aim was set on a.
    EXPECT_EQ (names.facts[0].angleDeg, -1);
    EXPECT_EQ (names.facts[1].aimDeg, -1);
    EXPECT_EQ (names.facts[1].takeNumber, 3);

    // With an empty lookup the model has no name, and the piece falls back to the channel's
    // number, counted from one.
    EXPECT_EQ (micNames ({ a }, {}, false, 1, 12).pieces, std::vector<std::string> { "mic1-A-Cap" });
}
TEST (LongNames, TwoThatAgreeInTheirFirst64BytesStillGiveTwoPaths)
{
    const std::string head (70, 'q');
    // Two imported IRs whose models differ only after the cut.
    library::Channel a, b;
    a.placement.micModel = library::Id<library::MicModelTag> { 1 };
    b.placement.micModel = library::Id<library::MicModelTag> { 2 };
    const auto names = micNames ({ a, b },
                                 [&head] (const std::optional<library::Id<library::MicModelTag>>& id)
                                 { return "Maker " + head + (id && id->value == 1 ? "One" : "Two"); },
                                 false, 0, 12);
    // Confirms the premise: micNames leaves equal pieces equal, and it is the plan that parts
    // them.
    ASSERT_EQ (names.pieces[0], names.pieces[1]) << "both were cut to the same 64 bytes";
    auto p = parts (names.pieces);
    Selection one;
    one.rate48k = one.length2048 = one.perMic = true;
    const auto files = paths (plan (one, p, 2));
    ASSERT_EQ (files.size(), 2u);
    EXPECT_NE (files[0], files[1]);
    for (const auto& f : files)
        EXPECT_LE (f.size() - f.rfind ('/') - 1, 255u) << f;

    // Two mixes of one take, likewise: the second takes a number after the cut.
    const auto suffixes = mixSlugs ({ head + "One", head + "Two" });
    EXPECT_EQ (suffixes, (std::vector<std::string> { std::string (64, 'q'), std::string (64, 'q') + "-2" }));
}
}
}
