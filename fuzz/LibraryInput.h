#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How an input of the library target holds a library file. A library's 16 KiB pages are mostly
// free space, zeros between a page's header and its cells: a new library is 1.8 MB, of which
// some 100 KB is not a run of zeros. Each run of zeros is written as one zero byte and the run's
// length less one as a varint (seven bits a byte, low bits first, a set high bit for more). The
// fuzzer then copies, hashes, mutates and rereads a twentieth of the bytes, and its mutations
// land on pages' contents rather than on their free space.
namespace vesk::fuzzing
{
// Between a library file's bytes and its journal's, in the decoded input.
inline constexpr std::string_view kJournalSeparator = "\n--halcyra-fuzz-journal--\n";

// A decoded input stops here: 512 library pages.
inline constexpr std::size_t kMostLibraryInputBytes = std::size_t { 8 } << 20;

std::string encodeLibraryInput (std::string_view bytes);

// Any bytes decode: a zero at the end, or a varint cut short, counts as far as it goes. Reuses
// out's memory.
void decodeLibraryInput (const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out);
}
