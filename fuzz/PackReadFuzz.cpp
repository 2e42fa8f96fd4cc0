// Hands every input to the pack reader as a picked file. A crash, a sanitizer report, a private
// folder left behind or a pack that passes while breaking the content rules stops the run.
#include "fuzz/FuzzWork.h"
#include "persist/PackRead.h"

#include "model/PackRules.h"

namespace fs = std::filesystem;
using vesk::fuzzing::fail;

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    constexpr const char* self = "pack_read_fuzz";
    const auto file = vesk::fuzzing::writeInput ("input.cabpack", data, size);
    const auto temp = vesk::fuzzing::workFolder() / "tmp";

    vesk::pack::ReadLimits limits;
    bool logged = false;
    limits.log = [&logged] (const std::string&) { logged = true; };
    const auto result = vesk::pack::read (file, temp, limits);

    if (logged)
        fail (self, "a private folder could not be removed");
    if (! vesk::fuzzing::emptyOrMissing (temp))
        fail (self, "a private folder was left behind");
    if (const auto* verified = std::get_if<vesk::pack::Verified> (&result))
        if (! vesk::pack::checkContents (verified->contents, limits.maxBytes).empty())
            fail (self, "a pack that breaks the content rules was accepted");
    if (const auto* refusal = std::get_if<vesk::pack::Refusal> (&result))
        if (! refusal->message.starts_with ("The pack could not be opened: ") && refusal->message != "out of memory")
            fail (self, "a refusal without the reader's context");
    return 0;
}
