/*
 * Turns one take into its deliverable files: it reads everything the export needs, plans the file
 * list, then hands that list to the writer with callbacks that supply the samples. Each library
 * read runs through the guard and its failure returns at once, so the order of the reads decides
 * which failure is reported. The callbacks borrow local variables, so the write has to end before
 * the function returns. Impulse responses are held in memory from the start, while raw audio is
 * loaded only when the writer asks for it.
 */
#include "export/TakeExport.h"

#include "export/DeliverableWriter.h"
#include "export/TakeRig.h"
#include "kit/blend/Mixer.h"
#include "persist/ChannelQueries.h"
#include "persist/TakeReads.h"

#include <algorithm>
#include <cmath>

namespace vesk::takeexport
{
namespace
{
constexpr std::string_view kChannelsAction = "The take's channels could not be read";
constexpr std::string_view kAudioAction = "The take's audio could not be loaded";
constexpr std::string_view kMixesAction = "The mixes could not be read";
constexpr std::string_view kRigAction = "The rig could not be read";
constexpr std::string_view kListAction = "The list could not be read";

std::string nameIn (const std::vector<library::CatalogEntry>& catalogue, std::int64_t id)
{
    const auto found = std::find_if (catalogue.begin(), catalogue.end(), [id] (const auto& e) { return e.id == id; });
    return found == catalogue.end() ? std::string {} : found->name;
}

// The mix IR peaks at 0.98 of full scale; silence stays as it is.
void normalise (std::vector<float>& mix)
{
    double peak = 0.0;
    for (const auto s : mix)
        peak = std::max (peak, std::abs (static_cast<double> (s)));
    if (peak <= 0.0)
        return;
    // A peak of 0.5 gives a gain of 1.96, so a quiet mix is raised just as a loud one is lowered.
    // The check for silence keeps this division off zero.
    const double gain = 0.98 / peak;
    for (auto& s : mix)
        s = static_cast<float> (static_cast<double> (s) * gain);
}
}

library::Result<DeliverableTally> write (library::Library& library, const library::Take& take,
                                         std::optional<library::Id<library::MixTag>> mix, const Request& request,
                                         const juce::File& folder)
{
    auto channels = library.guard (kChannelsAction, [&] { return library::readChannels (library, take.id); });
    if (! channels)
        return channels.failure();
    auto audio = library.guard (kAudioAction, [&] { return library::loadTakeAudio (library, take.id, library::AudioRole::ir); });
    if (! audio)
        return audio.failure();
    auto mixes = library.guard (kMixesAction, [&] { return library::readMixes (library, take.id); });
    if (! mixes)
        return mixes.failure();

    std::optional<library::Rig> rig;
    if (take.rig && isCapture (take))
    {
        auto read = library::guardedReadRig (library, *take.rig, kRigAction);
        if (! read)
            return read.failure();
        rig = std::move (read.value());
    }

    auto mics = library.guard (kListAction, [&] { return library::listCatalog (library, library::Catalog::micModel); });
    if (! mics)
        return mics.failure();
    auto cabs = library.guard (kListAction, [&] { return library::listCatalog (library, library::Catalog::cabModel); });
    if (! cabs)
        return cabs.failure();

    // Points into mixes, which has to stay alive and unchanged until the master and strips are
    // copied out below.
    const library::Mix* chosen = nullptr;
    if (mix)
    {
        for (const auto& m : mixes.value())
            if (m.id == *mix)
                chosen = &m;
        if (chosen == nullptr)
        {
            library::Failure failure;
            failure.kind = library::FailureKind::gone;
            failure.message = "The take was not exported";
            failure.detail = "the mix is not the take's";
            library.logFailure (failure);
            return failure;
        }
    }
    else if (! mixes.value().empty())
    {
        // With no mix asked for, the one named exactly Main is taken, else the first in the list.
        // A take without mixes leaves chosen null, and a mix file then uses default strips and
        // master.
        const auto main = std::find_if (mixes.value().begin(), mixes.value().end(), [] (const auto& m) { return m.name == "Main"; });
        chosen = main != mixes.value().end() ? &*main : &mixes.value().front();
    }

    auto irs = audio.value().samples();
    std::size_t longest = 0;
    for (const auto& ir : irs)
        longest = std::max (longest, ir.size());
    // Shorter responses get zeros at their end: lengths 480 and 500 both become 500.
    for (auto& ir : irs)
        ir.resize (longest, 0.0f);
    const double rate = audio.value().sampleRate;

    const auto cabName = rig && rig->cabModel ? nameIn (cabs.value(), *rig->cabModel) : std::string {};
    const auto modelNameOf = [&mics] (const std::optional<library::Id<library::MicModelTag>>& id)
    {
        return id ? nameIn (mics.value(), id->value) : std::string {};
    };
    // Without a rig, or with a rig that states no size, the microphones are named as for a 12 inch
    // speaker.
    const double speakerSizeIn = rig && rig->speakerSizeIn ? *rig->speakerSizeIn : 12.0;

    exportplan::NameParts parts;
    parts.author = request.author;
    parts.typedCode = request.typedCode;
    parts.fileCabName = request.fileCabName;
    parts.cabName = cabName;
    parts.mics = exportplan::micNames (channels.value(), modelNameOf, request.inches, take.number, speakerSizeIn);

    auto files = exportplan::plan (request.selection, parts, static_cast<int> (irs.size()));
    const std::string mixName = chosen != nullptr ? chosen->name : std::string ("Main");
    // A micIndex of -1 marks a mix file; only such a path takes the mix name as its suffix.
    for (auto& file : files)
        if (file.micIndex == -1)
            file.path = exportplan::withSuffix (file, mixName);

    // Strips stand in channel order, whatever order the mix keeps them in, so they are matched by
    // channel id. A channel the mix has no strip for keeps the default parameters.
    std::vector<korvell::blend::StripParams> strips (channels.value().size());
    korvell::blend::MasterParams master;
    if (chosen != nullptr)
    {
        master = chosen->master;
        for (std::size_t i = 0; i < channels.value().size(); ++i)
            for (const auto& strip : chosen->strips)
                if (strip.channel == channels.value()[i].id)
                    strips[i] = strip.params;
    }

    std::optional<std::vector<float>> mixIr;
    // A named local, because the callback returns a reference to it for an index past the last
    // response.
    const std::vector<float> none;
    const packexport::IrSource irSource = [&] (std::int32_t micIndex) -> const std::vector<float>&
    {
        if (micIndex >= 0)
            return static_cast<std::size_t> (micIndex) < irs.size() ? irs[static_cast<std::size_t> (micIndex)] : none;
        // Rendered at the first request and kept, so several mix files share one rendering and an
        // export without a mix file does none.
        if (! mixIr)
        {
            mixIr = korvell::blend::renderMix (irs, strips, master, rate, korvell::blend::ApplyMaster::yes);
            normalise (*mixIr);
        }
        return *mixIr;
    };

    packexport::RawSource rawSource;
    if (request.rawAllowed && isCapture (take))
        rawSource = [&library, &take]
        {
            return library.guard (kAudioAction, [&] { return library::loadTakeAudio (library, take.id, library::AudioRole::raw); });
        };

    return packexport::writeDeliverable (folder, files, irSource, rawSource, rate);
}
}
