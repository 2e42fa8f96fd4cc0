/*
 * Turns a list of chosen files into impulse responses that share one rate and one onset, and words
 * the status lines about the result. newMixStart or addStart gives planImport its starting state;
 * planImport then takes each file through reading, resampling, alignment and the microphone guess,
 * and puts it either in irs or in skipped. The target rate and the reference onset carry over from
 * file to file, so the order of the files matters when the start leaves them open.
 */
#include "audio/IrImport.h"

#include "audio/IrAlign.h"
#include "audio/IrFileRead.h"
#include "audio/MicGuess.h"
#include "kit/appkit/Fill.h"
#include "kit/convolution/Resample.h"
#include "model/Tr.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <utility>

namespace vesk::irimport
{
namespace
{
std::string skippedEntry (const std::string& fileName, const std::string& reason)
{
    return reason.empty() ? fileName : fileName + " (" + reason + ")";
}
}

ImportStart newMixStart()
{
    return {};
}

ImportStart addStart (std::size_t channelsHeld, const std::vector<std::vector<float>>& loadedIrs, double loadedRate)
{
    ImportStart start;
    // The count is made signed before the subtraction, so a mix already holding more than kMostIrs
    // gives a room of 0 and not a huge unsigned number.
    start.room = std::max<std::int64_t> (0, kMostIrs - static_cast<std::int64_t> (channelsHeld));
    if (! loadedIrs.empty())
    {
        start.referenceOnset = irOnset (std::span<const float> (loadedIrs.front()));
        start.targetRate = loadedRate;
    }
    return start;
}

std::optional<std::int64_t> micModelFor (const std::string& fileStem, const std::vector<CatalogueModel>& catalogue)
{
    std::vector<std::string> names;
    names.reserve (catalogue.size());
    for (const auto& model : catalogue)
        names.push_back (model.name);
    const auto guess = guessMicModel (fileStem, names);
    if (guess.empty())
        return std::nullopt;
    // The guess is a name, so its id has to be looked up again. A name held by two models is never
    // guessed, as both would match alike, so the first equal name is the only one.
    for (const auto& model : catalogue)
        if (model.name == guess)
            return model.id;
    return std::nullopt;
}

ImportPlan planImport (juce::AudioFormatManager& formats, const std::vector<juce::File>& files, ImportStart start,
                       const std::vector<CatalogueModel>& catalogue)
{
    ImportPlan plan;
    plan.targetRate = start.targetRate;
    auto reference = start.referenceOnset;

    for (const auto& file : files)
    {
        const auto fileName = file.getFileName().toStdString();
        // Only accepted files use up room: with room for one and an unreadable first file, the
        // second is still tried.
        if (static_cast<std::int64_t> (plan.irs.size()) >= start.room)
        {
            plan.skipped.push_back (skippedEntry (fileName, "the mix is full"));
            continue;
        }

        auto read = readIrFile (formats, file, kIrSeconds, plan.targetRate);
        if (! read.file)
        {
            plan.skipped.push_back (skippedEntry (fileName, read.reason));
            continue;
        }

        // The first accepted file settles the rate for all after it. This has to come before the
        // resampling, which then takes that file to its own rate.
        if (! (plan.targetRate > 0.0))
            plan.targetRate = read.file->sampleRate;
        // Rates less than 1 Hz apart are taken sample for sample, as the resampler does.
        auto atRate = korvell::convolution::resample (read.file->samples, read.file->sampleRate, plan.targetRate);
        // Without a reference the target is -1, for which alignOnset only cuts, so the first file
        // keeps its own onset.
        auto aligned = alignOnset (std::move (atRate), reference.value_or (-1), plan.targetRate, kIrSeconds);
        // Measured after the resampling and the cut, so the reference counts samples at the rate
        // the later files are shifted in. A silent first file sets it to 0.
        if (! reference)
            reference = irOnset (std::span<const double> (aligned));

        PlannedIr ir;
        ir.fileName = fileName;
        ir.micModel = micModelFor (file.getFileNameWithoutExtension().toStdString(), catalogue);
        ir.samples.assign (aligned.begin(), aligned.end());
        plan.irs.push_back (std::move (ir));
    }
    return plan;
}

ImportMode importModeFor (bool irMixInView) noexcept
{
    return irMixInView ? ImportMode::addToMix : ImportMode::newMix;
}

std::string chooserTitle (ImportMode mode)
{
    return (mode == ImportMode::addToMix ? tr ("Add IR files to this IR mix") : tr ("IR files for a new IR mix")).toStdString();
}

std::string fullMixStatus()
{
    return tr ("This IR mix holds eight IRs: start a new IR mix for more.").toStdString();
}

std::string emptyMixStatus (bool irImportOn)
{
    return (irImportOn ? tr ("The IR mix is empty: add IR files with + IRs.")
                       : tr ("IR files from elsewhere are off: switch them on in Setup."))
        .toStdString();
}

std::string importStatus (ImportMode mode, std::size_t added, const std::vector<std::string>& skipped)
{
    juce::String status;
    if (added == 0)
        status = tr ("No IR was added.");
    else
        status = korvell::appkit::i18n::fill (mode == ImportMode::addToMix
                                                  ? tr ("{n} IRs added, onset-aligned to the mix's first.")
                                                  : tr ("A new IR mix with {n} IRs, onset-aligned to its first."),
                                              { { "n", juce::String (static_cast<juce::int64> (added)) } });

    if (! skipped.empty())
    {
        juce::StringArray entries;
        // The entries hold UTF-8, which is decoded explicitly so that file names with accents or
        // other scripts come through intact.
        for (const auto& entry : skipped)
            entries.add (juce::String::fromUTF8 (entry.c_str()));
        status << "  " << tr ("Skipped:") << " " << entries.joinIntoString (", ") << ".";
    }
    return status.toStdString();
}
}
