#pragma once

#include <string>

namespace vesk
{
// A pack's one-line name from its title: safe for a file name, without control bytes, at most
// 120 bytes cut at a character's start, without leading or trailing dots and spaces; "pack" when
// nothing is left. Names the zip's top folder and the pack file inside it. Any thread.
std::string oneLine (const std::string& title);
}
