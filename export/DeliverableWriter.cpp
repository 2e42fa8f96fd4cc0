/*
 * Writes the planned files of one take one after another and tallies the outcome. Each file passes
 * through writeOne: get the samples, claim the name, make the folder, write, count. The claims,
 * the raw recordings and the last resampled IR are shared between the files of one call. A return
 * inside writeOne ends that file only, so the loop still asks carryOn before going on.
 */
#include "export/DeliverableWriter.h"

#include "export/NameKey.h"
#include "export/WavWriter.h"
#include "kit/convolution/Resample.h"
#include "persist/FileId.h"

#include <filesystem>
#include <optional>
#include <system_error>

namespace vesk::packexport
{
namespace detail
{
namespace
{
// Device and inode tell whether two different paths reach the same file; empty when no identity
// can be had.
std::optional<std::pair<std::int64_t, std::uint64_t>> identityOf (const juce::File& file)
{
    const auto id = library::transfer::fileIdentity (file.getFullPathName().toStdString());
    if (! id)
        return std::nullopt;
    return std::pair { id->device, id->inode };
}

// Must run after the write, since writing may put a new file, with a new inode, in the path's
// place.
void noteWritten (Claims& claims, const juce::File& file)
{
    if (const auto identity = identityOf (file))
        claims.written.insert (*identity);
}
}

bool claimFile (Claims& claims, const exportplan::Deliverable& deliverable, const juce::File& file,
                DeliverableTally& tally)
{
    // A file left by an earlier export also has an identity, but it is not among those written in
    // this call, so it may be replaced.
    const auto identity = identityOf (file);
    // The key is inserted before the verdict and stays even if the claim is refused or the write
    // later fails; a second deliverable with that key is refused either way.
    const bool newKey = claims.keys.insert (namekey::key (deliverable.path)).second;
    if (newKey && (! identity || ! claims.written.contains (*identity)))
        return true;

    ++tally.failed;
    tally.failedFiles.push_back (deliverable.path);
    tally.refusedFiles.push_back (deliverable.path);
    return false;
}
}

DeliverableTally writeDeliverable (const juce::File& folder, const std::vector<exportplan::Deliverable>& deliverables,
                                   const IrSource& irSource, const RawSource& rawSource, double sourceRate,
                                   Sync sync, const CarryOn& carryOn)
{
    DeliverableTally tally;
    detail::Claims claims;

    // Filled by the first raw deliverable and kept, failure included, so the recordings are read
    // at most once and not at all for a plan without raw files.
    std::optional<library::Result<library::TakeAudio>> raw;
    std::vector<double> cached;
    std::optional<std::pair<std::int32_t, std::int64_t>> cachedKey;

    const auto writeOne = [&] (const exportplan::Deliverable& deliverable)
    {
        const auto file = folder.getChildFile (juce::String::fromUTF8 (deliverable.path.c_str()));
        Written written;
        // The folder's own error is the reason: the file's would only say that the folder is missing.
        const auto makeFolder = [&file]
        {
            std::error_code error;
            std::filesystem::create_directories (std::filesystem::path (file.getParentDirectory().getFullPathName().toStdString()), error);
            return Written { ! error, error.value() };
        };

        if (deliverable.kind == exportplan::DeliverableKind::raw)
        {
            if (! rawSource)
                return;
            if (! raw)
            {
                raw.emplace (rawSource());
                if (! raw->ok())
                    tally.recordingsFailure = raw->failure();
            }
            if (! raw->ok())
            {
                ++tally.failed;
                return;
            }
            const auto& audio = raw->value();
            if (deliverable.micIndex < 0 || static_cast<std::size_t> (deliverable.micIndex) >= audio.channels.size())
            {
                ++tally.failed;
                tally.failedFiles.push_back (deliverable.path);
                return;
            }
            if (! detail::claimFile (claims, deliverable, file, tally))
                return;
            const auto& channel = audio.channels[static_cast<std::size_t> (deliverable.micIndex)].samples;
            written = makeFolder();
            if (written)
                written = writeRawWav (file.getFullPathName().toStdString(), std::vector<double> (channel.begin(), channel.end()),
                                       static_cast<double> (audio.sampleRate), sync);
        }
        else
        {
            // The reference holds until the next irSource call, which comes with the next file at
            // the earliest.
            const auto& samples = irSource (deliverable.micIndex);
            // Returns before claiming, so a passed-over file does not take its name from a later
            // one.
            if (samples.empty())
                return;
            if (! detail::claimFile (claims, deliverable, file, tally))
                return;

            // plan puts the lengths of one microphone and rate next to each other, so remembering
            // one result is enough: two microphones at two rates and three lengths make 12 files
            // but 4 resamplings.
            const std::pair key { deliverable.micIndex, static_cast<std::int64_t> (deliverable.rateHz) };
            if (cachedKey != key)
            {
                cached = korvell::convolution::resample (samples, sourceRate, deliverable.rateHz);
                cachedKey = key;
            }
            written = makeFolder();
            if (written)
                written = writeTrimmedIr (file, cached, deliverable.lengthSamples, deliverable.rateHz, sync);
        }

        if (written)
        {
            ++tally.written;
            detail::noteWritten (claims, file);
        }
        else
        {
            ++tally.failed;
            // Set only while the list is empty, so the number belongs to the path that becomes its
            // front.
            if (tally.failedFiles.empty())
                tally.firstFileError = written.error;
            tally.failedFiles.push_back (deliverable.path);
        }
    };

    for (const auto& deliverable : deliverables)
    {
        writeOne (deliverable);
        if (carryOn && ! carryOn())
            break;
    }
    return tally;
}
}
