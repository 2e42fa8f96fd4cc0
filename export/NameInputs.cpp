/*
 * Resolves the cabinet form's list positions into a library rig, and derives the cab and mix names
 * that files and lists show. A position without an entry leaves its rig field unstated instead of
 * failing. The preview runs the export planner itself on a small selection, so its names follow
 * the plan's own rules.
 */
#include "export/NameInputs.h"

#include "kit/appkit/Fill.h"
#include "model/Tr.h"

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
    // A count outside 1 to 9, like a tweeter value other than 0 or 1 below, leaves the field as a
    // new Rig has it.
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
    // The positions are looked up in form.lists, so formNow must hold positions in those same
    // lists.
    return form.metaOf (rigFromForm (form.lists, formNow)).cabModel;
}

std::string currentMixName (const std::vector<std::string>& mixNames, int currentIndex, bool packMode)
{
    // An index of -1, or one past the end as with an empty list, takes the fallback.
    if (currentIndex >= 0 && static_cast<std::size_t> (currentIndex) < mixNames.size())
        return mixNames[static_cast<std::size_t> (currentIndex)];
    return packMode ? "Main (mine)" : "Main";
}

std::string mixDisplayName (const std::vector<MixListEntry>& mixes, int index)
{
    if (index < 0 || static_cast<std::size_t> (index) >= mixes.size())
        return "Main";
    const auto& mix = mixes[static_cast<std::size_t> (index)];
    if (! mix.fromPack)
        return mix.name;
    // The name is filled in after translation, so the text looked up is the same for every mix.
    return korvell::appkit::i18n::fill (tr ("{name} (the author's, locked)"), { { "name", juce::String::fromUTF8 (mix.name.c_str()) } })
        .toStdString();
}

std::string namesPreview (const NameParts& parts, const std::string& mixName)
{
    const auto micCount = static_cast<int> (parts.mics.pieces.size());
    if (micCount == 0)
        return {};

    // One rate and one length, so every name the plan makes shows once.
    Selection selection;
    selection.length2048 = true;
    selection.rate48k = true;
    selection.perMic = true;
    selection.mix = true;

    std::vector<std::string> lines;
    int micFiles = 0;
    for (const auto& deliverable : plan (selection, parts, micCount))
    {
        // A negative index marks a mix file; only the others count towards the two names shown.
        const bool isMix = deliverable.micIndex < 0;
        if (! isMix && ++micFiles > 2)
        {
            // Added once, at the third microphone file. The loop goes on after it, so that mix
            // files planned later are still listed: five microphones and then a mix give two
            // names, the ellipsis and the mix.
            if (micFiles == 3)
                lines.push_back ("\xe2\x80\xa6");
            continue;
        }
        const auto path = isMix ? withSuffix (deliverable, mixName) : deliverable.path;
        // Without a slash, npos + 1 wraps to 0 and the whole path is kept.
        lines.push_back (path.substr (path.find_last_of ('/') + 1));
    }

    auto text = tr ("Files will be named:").toStdString();
    for (const auto& line : lines)
        text += "\n" + line;
    return text;
}
}
