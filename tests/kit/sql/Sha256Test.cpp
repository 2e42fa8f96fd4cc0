/*
 * Checks the Sha256 class first against known digests and then against itself. The same bytes must
 * give the same digest in one call, in pieces of different sizes, after an earlier finish() and
 * with either implementation of the rounds. Which rounds run is a setting shared by the whole
 * class, so tests that force it hold a RoundsScope, which puts the earlier choice back on leaving.
 * The pseudo-random input comes from a fixed seed, so a failure repeats on the next run.
 */
#include "kit/sql/Sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using korvell::sql::hexDigest;
using korvell::sql::Sha256;

namespace
{
std::string hexOf (std::string_view bytes) { return hexDigest (Sha256::of (bytes)); }
} // namespace

// Published digests, including inputs on each side of the padding boundaries (55 bytes is the
// longest input that pads within one block, 56 the shortest that needs a second).
TEST (Sha256, MatchesStandardDigests)
{
    struct Case
    {
        std::string input;
        const char* digest;
    };
    // At 63 bytes the block has room for the 0x80 marker but not for the 8-byte length; at 64 the
    // block is full and the padding takes a whole further one.
    const std::vector<Case> cases {
        { "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
        { "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
        { "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" },
        { std::string (55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318" },
        { std::string (56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a" },
        { std::string (63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34" },
        { std::string (64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb" },
        { std::string (1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (hexOf (c.input), c.digest) << c.input.size() << " bytes";
}

namespace
{
// 1 MiB whose bytes differ from block to block, so a misplaced block changes the digest.
std::vector<std::uint8_t> mebibyte()
{
    std::vector<std::uint8_t> bytes (1 << 20);
    // 7 is odd, so the low byte takes all 256 values before it repeats: the first four 64-byte
    // blocks start with 3, 195, 131 and 67.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = std::uint8_t (i * 7 + 3);
    return bytes;
}
constexpr const char* kMebibyteDigest = "172c15dc2e12b50e523d8e657cbe7fbb11c1053252bbf1e1431077d57d8128fd";
} // namespace

TEST (Sha256, AnyCutOfTheInputGivesTheSameDigest)
{
    const auto bytes = mebibyte();
    // Piece sizes that cross block edges in every way: single bytes, odd sizes, exact blocks.
    for (const std::size_t piece : { std::size_t (1), std::size_t (3), std::size_t (55), std::size_t (63), std::size_t (64),
                                     std::size_t (65), std::size_t (1000), std::size_t (4096), bytes.size() })
    {
        Sha256 hash;
        // The min shortens the last piece, since subspan must not reach past the end: pieces of
        // 1000 end with one of 576 bytes at 1048000.
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            hash.update (std::span<const std::uint8_t> (bytes).subspan (at, std::min (piece, bytes.size() - at)));
        EXPECT_EQ (hexDigest (hash.finish()), kMebibyteDigest) << "pieces of " << piece;
        // Read after finish(), so the count must hold the bytes fed and none of the padding.
        EXPECT_EQ (hash.total, bytes.size());
    }
}

// finish() may not leave its padding in the running state: asked twice it gives the same digest,
// and "ab" followed by "c" still ends as the digest of "abc".
TEST (Sha256, FinishLeavesTheHashToBeFedFurther)
{
    Sha256 hash;
    hash.update (std::string_view ("ab"));
    const auto first = hash.finish();
    EXPECT_EQ (hash.finish(), first);
    // The length 1 keeps the literal's closing NUL out of the hash.
    hash.update (std::as_bytes (std::span ("c", 1)));
    EXPECT_EQ (hexDigest (hash.finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ (hexDigest (hash.finish(), 12), "ba7816bf8f01");
}

namespace
{
// Restores the rounds chosen at start when a test has forced others.
struct RoundsScope
{
    // Taken when the scope is constructed, so the scope has to be declared before the first
    // useRounds() call.
    Sha256::Rounds saved = Sha256::rounds();
    ~RoundsScope() { Sha256::useRounds (saved); }
};
} // namespace

TEST (Sha256, TheCpuRoundsAreChosenWhereTheyExistAndThePortableOnesStayUsable)
{
    RoundsScope scope;
    EXPECT_EQ (scope.saved, Sha256::cpuRoundsAvailable() ? Sha256::Rounds::cpu : Sha256::Rounds::portable);
    Sha256::useRounds (Sha256::Rounds::portable);
    EXPECT_EQ (Sha256::rounds(), Sha256::Rounds::portable);
    EXPECT_EQ (hexOf ("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ (hexOf (std::string (1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST (Sha256, BothRoundsGiveTheSameDigestsOnLongRandomFeedsInUnevenPieces)
{
    RoundsScope scope;
    std::uint64_t seed = 0x9E3779B97F4A7C15ull;
    // An xorshift step: the seed must not be 0, because zero would stay zero for ever.
    const auto next = [&seed] { seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17; return seed; };
    std::vector<std::uint8_t> bytes (3 << 20);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t> (next());

    for (int feed = 0; feed < 4; ++feed)
    {
        // The cuts are drawn once per feed, before the rounds are switched, so both
        // implementations get identical pieces of 1 to 9000 bytes.
        std::vector<std::size_t> pieces;
        for (std::size_t at = 0; at < bytes.size();)
        {
            const auto piece = std::min<std::size_t> (1 + next() % 9000, bytes.size() - at);
            pieces.push_back (piece);
            at += piece;
        }
        korvell::sql::Digest digests[2];
        for (const auto rounds : { Sha256::Rounds::portable, Sha256::Rounds::cpu })
        {
            Sha256::useRounds (rounds);
            Sha256 hash;
            std::size_t at = 0;
            for (const auto piece : pieces)
                hash.update (std::span<const std::uint8_t> (bytes).subspan (at, piece)), at += piece;
            // The comparison serves as the index: portable fills 0, cpu fills 1.
            digests[rounds == Sha256::Rounds::cpu] = hash.finish();
        }
        EXPECT_EQ (hexDigest (digests[0]), hexDigest (digests[1])) << "feed " << feed;
    }
}
