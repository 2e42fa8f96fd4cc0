// Hands every input to the pack opening as a picked ".zip", the way "Open pack..." does: the end
// record and directory checks, the entry names, the one pack inside, its extraction and its read.
// A crash, a sanitizer report, a private folder left behind or an accepted pack that breaks the
// content rules stops the run.
#include "export/PackOpen.h"
#include "fuzz/FuzzWork.h"

#include "model/PackRules.h"

using vesk::fuzzing::fail;

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    constexpr const char* self = "pack_zip_fuzz";
    const auto file = vesk::fuzzing::writeInput ("Picked Pack.zip", data, size);
    const auto base = vesk::fuzzing::workFolder() / "tmp";

    vesk::pack::ReadLimits limits;
    bool logged = false;
    limits.log = [&logged] (const std::string&) { logged = true; };
    const auto outcome = vesk::packopen::open (file, base, limits);

    if (logged)
        fail (self, "a private folder could not be removed");
    if (! vesk::fuzzing::emptyOrMissing (base))
        fail (self, "a private folder was left behind");
    if (outcome.pack.has_value() != (outcome.stage == static_cast<int> (vesk::packopen::Stage::opened)))
        fail (self, "a pack without the opened stage, or the opened stage without a pack");
    if (outcome.pack && ! vesk::pack::checkContents (outcome.pack->contents, limits.maxBytes).empty())
        fail (self, "a pack that breaks the content rules was accepted");
    return 0;
}
