#include "export/NameInputs.h"

namespace vesk
{
namespace
{
std::optional<std::string> codeAt (const std::vector<library::LookupEntry>& list, int index)
{
    const auto* entry = entryAt (list, index);
    return entry != nullptr ? std::optional (entry->code) : std::nullopt;
}

std::optional<std::int64_t> idAt (const std::vector<library::CatalogEntry>& list, int index)
{
    const auto* entry = entryAt (list, index);
    return entry != nullptr ? std::optional (entry->id) : std::nullopt;
}
}

library::Rig rigFromForm (const RigLists& lists, const RigForm& form)
{
    library::Rig rig;
    rig.instrument = codeAt (lists.instruments, form.instrument);
    rig.enclosure = codeAt (lists.enclosures, form.enclosure);
    rig.cabBack = codeAt (lists.cabBacks, form.cabBack);
    rig.ampType = codeAt (lists.ampTypes, form.ampType);
    rig.roomKind = codeAt (lists.roomKinds, form.roomKind);
    rig.cabModel = idAt (lists.cabModels, form.cabModel);
    rig.speakerModel = idAt (lists.speakerModels, form.speakerModel);
    rig.ampModel = idAt (lists.ampModels, form.ampModel);
    if (const auto* size = entryAt (lists.speakerSizes, form.speakerSize))
        rig.speakerSizeIn = size->inches;
    if (form.speakerCount >= 1 && form.speakerCount <= 9)
        rig.speakerCount = form.speakerCount;
    if (form.tweeter == 0 || form.tweeter == 1)
        rig.hasTweeter = form.tweeter == 1;
    return rig;
}
}

namespace vesk::exportplan
{
std::string cabNameForFiles (const CabFormRig& form, const std::optional<library::Rig>& takeRig, const RigForm& formNow)
{
    if (takeRig)
        if (auto word = form.metaOf (*takeRig).cabModel; ! word.empty())
            return word;
    return form.metaOf (rigFromForm (form.lists, formNow)).cabModel;
}

std::string currentMixName (const std::vector<std::string>& mixNames, int currentIndex, bool packMode)
{
    if (currentIndex >= 0 && static_cast<std::size_t> (currentIndex) < mixNames.size())
        return mixNames[static_cast<std::size_t> (currentIndex)];
    return packMode ? "Main (mine)" : "Main";
}
}
