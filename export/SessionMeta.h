#pragma once

#include <string>

namespace vesk
{
// A rig in words; an empty text means not stated. The author and the unit belong to the caller.
struct SessionMeta
{
    std::string instrument;
    std::string enclosure;
    std::string cabModel;
    std::string speaker;
    std::string speakerCount; // "1" to "9"
    std::string speakerSize;  // inches: "6.5", "12"
    std::string tweeter;      // "tweeter" or "no tweeter"
    std::string back;
    std::string amp;
    std::string ampType;
    std::string room;
    std::string author;
    std::string unit; // "in" or "cm"

    bool operator== (const SessionMeta&) const = default;
};
}
