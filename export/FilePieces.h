#pragma once

#include "export/MicPlacement.h"
#include "persist/Records.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::exportplan
{
// The facts that may tell two equally named microphones of one take apart.
struct MicFacts
{
    double aimDeg = -1;   // degrees off axis; -1 when not stated
    double angleDeg = -1; // clockwise from 12 o'clock seen from the front; -1 when not stated
    std::int32_t takeNumber = 0; // 0 or less: none
};

// A piece of a file name never exceeds this many bytes, so that a whole file name stays well
// within the 255 bytes a file system allows whatever was typed as a model or mix name.
inline constexpr std::size_t kPieceBytes = 64;

// The name piece of one microphone; index counts from 0 in the take.
std::string micPiece (const library::Channel& channel, const std::string& modelName, bool inchesWhenNoUnit, int index,
                      double speakerSizeIn);

// The model without its first word (as a rule the maker), its words run together.
std::string modelPiece (const std::string& modelName);

// "A" to "D" for the grille places, "Room", "Rear", or nothing.
std::string placeLetter (const MicPlacement& placement);

// "Center Cap" Cap, "Cap Edge" CapEdge, "Center Cone" Cone, "Cone Edge" ConeEdge.
std::string zonePiece (const std::string& zone);

// One piece per input, in order, such that no two of them and none of them and a reserved name
// share a name key. Only colliding pieces change: first by the tokens that tell them apart, then
// by a number.
std::vector<std::string> uniqueMicPieces (const std::vector<std::string>& pieces, const std::vector<MicFacts>& facts,
                                          const std::vector<std::string>& reserved);

std::string aimToken (const MicFacts& facts);
std::string angleToken (const MicFacts& facts);
std::string takeToken (const MicFacts& facts);

// At most one decimal, a whole number bare; clamped to 0 to 3600.
std::string numberText (double value);

// A name fit for the cab part of file names, at most 32 bytes; "Cab" when nothing is left.
std::string compactName (const std::string& name);

// A name fit for the mix suffix of a file name; "mix" when nothing is left.
std::string slug (const std::string& name);

// The mix suffixes of one take's mixes, in order: each its slug, except that names whose slugs
// meet only because both were cut get the collision tokens after the cut, so each keeps a file
// of its own. Names whose whole slugs meet still meet, for the plan to report.
std::vector<std::string> mixSlugs (const std::vector<std::string>& mixNames);

// Trimmed of bytes up to 0x20 at both ends.
std::string trimBlanks (std::string_view text);

// Trimmed of bytes up to 0x20, the characters / \ : * ? " < > | removed, trimmed again.
std::string safeFileText (const std::string& text);

// The longest head of at most maxBytes bytes that does not split a UTF-8 character.
std::string cutToBytes (const std::string& text, std::size_t maxBytes);
}
