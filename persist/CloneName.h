#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vesk::library
{
// The text that pre-fills the clone prompt. An unnamed captured take gives unnamedTemplate with
// "{n}" filled; a named take, or an IR mix (unnamed: irMixWord), gives namedTemplate with "{n}"
// and "{name}" filled. The result holds at most 200 characters (the schema's bound on a take
// name): a longer one has its name shortened at a character boundary.
std::string defaultCloneName (const std::optional<std::string>& name, bool irMix, std::int32_t number,
                              std::string_view namedTemplate, std::string_view unnamedTemplate,
                              std::string_view irMixWord);
}
