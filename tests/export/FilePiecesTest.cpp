/*
 * Checks the pieces that file names are built from: a microphone's piece from model, place and
 * zone, the tokens that part colliding pieces, and the slugs of mix names. Two names count as
 * equal when namekey::key gives the same key, which ignores letter case and the way accents are
 * composed. Tables of cases drive the tests, and the collision test also collects the resulting
 * keys in a set, so uniqueness is checked apart from the expected spelling.
 */
#include "export/FilePieces.h"
#include "export/NameKey.h"

#include <gtest/gtest.h>

#include <set>

namespace vesk::exportplan
{
namespace
{
using Pieces = std::vector<std::string>;

// The defaults state no angle and no take, so by itself the aim is the only fact that can split a
// group.
MicFacts aim (double degrees, double angle = -1, int take = 0)
{
    return { degrees, angle, take };
}

// Tokens are tried in the order aim, angle, take, and a number settles what is left. A token is
// added only where it separates pieces from each other or from a reserved name.
TEST (UniqueMicPieces, TellsCollidingPiecesApartByTheirFactsThenByNumber)
{
    const MicFacts none;
    struct Case
    {
        const char* what;
        Pieces pieces;
        // May be empty: the letter-case row passes none for its two pieces, and only the number is
        // left to part them.
        std::vector<MicFacts> facts;
        Pieces reserved, expected;
    };
    // In the first row the aims 10, 0 and 10 give off10, nothing and off10. The outer two still
    // agree in angle and take, so the third gets -2. In the second row off20 is already alone
    // after the aim and gets no angle. When the final pass meets a name that another piece holds
    // from the start, that piece keeps it and the newcomer is numbered.
    const Case cases[] = {
        { "the aim splits, equal facts are numbered", { "Dyn57", "Dyn57", "Dyn57" },
          { aim (10, -1, 4), aim (0, -1, 4), aim (10, -1, 4) }, {}, { "Dyn57-off10", "Dyn57", "Dyn57-off10-2" } },
        { "the angle settles what the aim did not", { "Dyn57", "Dyn57", "Dyn57" },
          { aim (10, 0), aim (10, 90), aim (20, 0) }, {}, { "Dyn57-off10-@0", "Dyn57-off10-@90", "Dyn57-off20" } },
        { "a token all share is not appended", { "Dyn57", "Dyn57" }, { aim (10), aim (10) }, {}, { "Dyn57", "Dyn57-2" } },
        { "letter case does not tell apart", { "Dyn57", "dyn57" }, {}, {}, { "Dyn57", "dyn57-2" } },
        { "the take token sets pieces apart from a reserved name", { "Mix", "Mix" }, { aim (-1, -1, 4), aim (-1, -1, 4) },
          { "MIX" }, { "Mix-t04", "Mix-t04-2" } },
        { "a reserved name without take keeps a piece numbered", { "mix" }, { none }, { "MIX" }, { "mix-2" } },
        { "the final pass avoids a name another piece has", { "Dyn57", "Dyn57", "Dyn57-off10" },
          { aim (10), aim (0), none }, {}, { "Dyn57-off10-2", "Dyn57", "Dyn57-off10" } },
        { "composed and decomposed accents collide", { "R\xC3\xB6hre", "Ro\xCC\x88hre" }, {}, {},
          { "R\xC3\xB6hre", "Ro\xCC\x88hre-2" } },
        { "pieces that differ come back unchanged", { "Dyn57-A-Cap", "Dyn57-B-Cap", "R121-Room" }, {}, { "MIX" },
          { "Dyn57-A-Cap", "Dyn57-B-Cap", "R121-Room" } },
    };
    for (const auto& c : cases)
    {
        const auto out = uniqueMicPieces (c.pieces, c.facts, c.reserved);
        EXPECT_EQ (out, c.expected) << c.what;
        // Starts with the reserved names; insert reports false for a key already present, so a
        // clash in anything but spelling fails too.
        std::set<std::string> keys;
        for (const auto& r : c.reserved)
            keys.insert (namekey::key (r));
        for (const auto& piece : out)
            EXPECT_TRUE (keys.insert (namekey::key (piece)).second) << c.what << ": " << piece;
    }
}

TEST (CollisionTokens, SpellAimAngleAndTake)
{
    struct Case
    {
        MicFacts facts;
        std::string aim, angle, take;
    };
    // An aim that rounds to 0 gives no token, while an angle of 0 still gives @0. Below zero the
    // angle is unstated. The take is padded to two digits, and zero or less gives nothing.
    const Case cases[] = {
        { { -1, -1, 0 }, "", "", "" },
        { { 0.04, 0, 3 }, "", "@0", "t03" },
        { { 12.34, 89.96, 12 }, "off12.3", "@90", "t12" },
        { { 45.25, 400, -2 }, "off45.3", "@400", "" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (aimToken (c.facts), c.aim);
        EXPECT_EQ (angleToken (c.facts), c.angle);
        EXPECT_EQ (takeToken (c.facts), c.take);
    }

    // One decimal at most, with a trailing zero dropped: 89.96 rounds to 90.0 and reads 90. Values
    // are held to 0 through 3600. 45.25 is exact in binary, so it pins a half as rounding up;
    // rounding ties to even would give 45.2.
    const std::pair<double, const char*> numbers[] = { { 12.34, "12.3" }, { 89.96, "90" }, { 45.25, "45.3" }, { 0.04, "0" },
                                                        { -5, "0" },      { 9999, "3600" }, { 0.05, "0.1" } };
    for (const auto& [value, text] : numbers)
        EXPECT_EQ (numberText (value), text) << value;
}

library::Channel grille (const char* slot, std::optional<double> radiusMm)
{
    library::Channel channel;
    channel.slot = slot;
    channel.input = 1;
    channel.placement.radiusMm = radiusMm;
    return channel;
}

// Leaves the slot at its default, so the piece has no place or zone. The model's name comes first,
// then the file name, then the channel's number.
library::Channel imported (std::optional<std::string> file)
{
    library::Channel channel;
    channel.sourceFileName = std::move (file);
    return channel;
}

TEST (MicPiece, NamesTheModelThePlaceAndTheZone)
{
    struct Case
    {
        const char* what;
        library::Channel channel;
        std::string model;
        // Counts from zero; the fallback name counts from one, so index 2 becomes mic3.
        int index;
        double speakerIn;
        std::string piece;
    };
    // The first word of a model name is dropped when others follow, so Ribbon alone stays whole. A
    // radius of 40 mm is at the cap edge on a 12-inch speaker, but on a 6-inch one it scales to 40
    // x 12 / 6 = 80 and falls on the cone. Only the final .wav is taken off a file name, which
    // keeps the .2 in RoomTake.2.
    const Case cases[] = {
        { "grille mic in the cap", grille ("grille_a", 10), "Studio Dyn 57", 0, 12, "Dyn57-A-Cap" },
        { "grille mic at the cone edge", grille ("grille_c", 120), "Studio Dyn 57", 2, 12, "Dyn57-C-ConeEdge" },
        { "no model, cap edge", grille ("grille_b", 40), "", 2, 12, "mic3-B-CapEdge" },
        { "the radius is judged on a 12-inch speaker", grille ("grille_d", 40), "Ribbon", 0, 6, "Ribbon-D-Cone" },
        { "no radius counts as the centre", grille ("grille_a", std::nullopt), "Dyn57", 0, 12, "Dyn57-A-Cap" },
        { "room mic", grille ("room", std::nullopt), "Big Tube 87", 4, 12, "Tube87-Room" },
        { "rear mic", grille ("rear", std::nullopt), "", 5, 12, "mic6-Rear" },
        { "forbidden characters go", grille ("grille_a", 10), "Co: Mic/5*7?", 0, 12, "Mic57-A-Cap" },
        { "imported IR with a model", imported ("Room Take.wav"), "Brand Ribbon 1", 0, 12, "Ribbon1" },
        { "imported IR by its file", imported ("Room Take.2.wav"), "", 0, 12, "RoomTake.2" },
        { "imported IR without a name", imported (".wav"), "", 1, 12, "mic2" },
        { "imported IR without a file", imported (std::nullopt), "", 3, 12, "mic4" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (micPiece (c.channel, c.model, false, c.index, c.speakerIn), c.piece) << c.what;

    // Letter case and extra blanks do not matter, and the word Center is left out of the piece.
    const std::pair<const char*, const char*> zones[] = { { "Center Cap", "Cap" }, { "Cap Edge", "CapEdge" },
                                                          { "Center Cone", "Cone" }, { "Cone Edge", "ConeEdge" },
                                                          { "  cone  edge ", "ConeEdge" } };
    for (const auto& [zone, piece] : zones)
        EXPECT_EQ (zonePiece (zone), piece);
}

TEST (CompactNameAndSlug, FitNamesIntoFileNames)
{
    // The two-byte letter fills bytes 32 and 33, across the 32-byte cap. It is dropped whole, and
    // the letters after it do not move up to fill the gap.
    const std::string twoByteAt32 = std::string (31, 'x') + "\xC3\xA9" + "yz";
    EXPECT_EQ (compactName (twoByteAt32), std::string (31, 'x'));
    EXPECT_EQ (compactName (" Open Back 2x12 "), "OpenBack2x12");
    // When nothing usable remains, each function has its own fallback word: Cab here, mix for a
    // slug.
    EXPECT_EQ (compactName (" / :*  |"), "Cab");
    EXPECT_EQ (slug ("  "), "mix");
    EXPECT_EQ (slug ("Main"), "Main");
    EXPECT_EQ (slug ("Bright <edge> mix"), "Brightedgemix");
}

TEST (CompactNameAndSlug, CapLongNamesOnACharacterBoundary)
{
    // A legal mix or model name of 200 characters must not make a file-name component longer than
    // a file system allows.
    std::string longName;
    for (int i = 0; i < 100; ++i)
        longName += "\xC3\xA9 ";
    const auto cut = slug (longName);
    EXPECT_LE (cut.size(), kPieceBytes);
    // Without the spaces the name has 200 bytes. The cut at 64 falls between two-byte characters,
    // leaving 32 of them.
    EXPECT_EQ (cut.size(), 64u);
    EXPECT_EQ (namekey::detail::decodeUtf8 (cut).size(), 32u) << "every character whole";

    // The first word goes before the cut, so all 64 bytes come from the rest.
    const auto piece = modelPiece ("Maker " + std::string (199, 'q'));
    EXPECT_EQ (piece, std::string (kPieceBytes, 'q'));
    library::Channel channel = grille ("grille_a", 10);
    // The cap applies to the model part; place and zone come on top. Here -A-Cap adds six bytes,
    // for 70 in all.
    EXPECT_LE (micPiece (channel, "Maker " + std::string (199, 'q'), false, 0, 12).size(), kPieceBytes + 16);
}
TEST (MixSlugs, TellApartOnlyWhatTheCutMadeEqual)
{
    const std::string head (64, 'w');
    struct Case
    {
        Pieces names, slugs;
    };
    // In the last row the first and third names give the same 65-byte slug once the trailing space
    // is gone. They were equal before the cut, so neither gets a number.
    const Case cases[] = {
        { { "Main", "Bright <edge> mix" }, { "Main", "Brightedgemix" } },
        // Whole slugs that meet stay met: the plan reports the doubled path.
        { { "Warm", "warm" }, { "Warm", "warm" } },
        { { "My Mix", "MyMix" }, { "MyMix", "MyMix" } },
        // Cut to the same 64 bytes: numbered after the cut, however many.
        { { head + "a", head + "b", head + "c" }, { head, head + "-2", head + "-3" } },
        { { head + "a", "Main", head + "a " }, { head, "Main", head } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (mixSlugs (c.names), c.slugs) << c.names[0];
}
}
}
