#include "app/shell/CaptureRoad.h"

#include "model/Tr.h"

#include <algorithm>

namespace vesk::captureroad
{
namespace
{
constexpr std::size_t kRearPlace = 5;
}

std::optional<Refusal> refusal (const Facts& facts)
{
    if (facts.packSession)
        return Refusal { vesk::tr ("This session was opened from a pack: it holds the author's IRs. To capture, start a session of your own."),
                         false };
    if (facts.busy)
        return Refusal { vesk::tr ("A capture is still running."), false };
    if (! facts.hasLibrary)
        return Refusal { vesk::tr ("No session is open: create or open one in the header first."), true };
    if (! facts.deviceRunning)
        return Refusal { vesk::tr ("No audio device is running."), true };
    if (facts.unsaved)
        return Refusal { vesk::tr ("The last capture is not saved yet: Retry saving it, or Discard it."), false };
    return std::nullopt;
}

std::vector<int> armedPlaces (const std::array<MicSlot, 6>& places, const std::array<int, 6>& inputs, std::size_t maxRecordings)
{
    std::vector<int> armed, armedInputs;
    for (std::size_t place = 0; place < kRearPlace && armedInputs.size() < maxRecordings; ++place)
    {
        const int input = inputs[place];
        if (places[place].on && input >= 0 && std::find (armedInputs.begin(), armedInputs.end(), input) == armedInputs.end())
        {
            armedInputs.push_back (input);
            armed.push_back (static_cast<int> (place));
        }
    }
    if (armed.empty())
    {
        int first = 0;
        for (std::size_t place = 0; place < kRearPlace; ++place)
            if (places[place].on)
            {
                first = static_cast<int> (place);
                break;
            }
        armed.push_back (first);
    }
    return armed;
}

std::vector<int> recordedInputs (const std::vector<int>& armed, const std::array<int, 6>& inputs)
{
    std::vector<int> recorded;
    for (const int place : armed)
        recorded.push_back (std::max (0, inputs[static_cast<std::size_t> (place)]));
    return recorded;
}
}
