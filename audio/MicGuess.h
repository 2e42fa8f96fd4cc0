#pragma once

#include <string>
#include <string_view>
#include <vector>

// Which catalogue microphone an IR file's name speaks of. Any thread; allocates.
namespace vesk::irimport
{
// The runs of ASCII letters (lower-cased) and digits; every other byte, UTF-8 included, ends a word.
std::vector<std::string> nameWords (std::string_view text);

// The catalogue name whose last word is a word of the file name, when exactly one is; else, with
// none such, the one whose last word's digits (three or more, and not the whole word) are a word
// of the file name, when exactly one is; else the empty text. fileStem is the name without its
// extension.
std::string guessMicModel (std::string_view fileStem, const std::vector<std::string>& modelNames);
}
