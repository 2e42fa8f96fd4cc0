#include "tests/audio/IrFiles.h"

#include "audio/IrImport.h"

#include <benchmark/benchmark.h>

#include <vector>

// import/8 files of 10 s stereo 24-bit WAV: planning an import of eight long files into an IR mix
// (read the first 2 s of the first channel, bring it to the mix's rate, cut, align, guess the
// microphone), at the files' own rate and converted from 44.1 kHz to 48 kHz.
namespace
{
void planEightLongFiles (benchmark::State& state, double mixRate)
{
    juce::TemporaryFile folder;
    folder.getFile().createDirectory();
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    std::vector<juce::File> files;
    for (int i = 0; i < 8; ++i)
        files.push_back (vesk::irimport::testing::writeIr (folder.getFile().getChildFile ("ir r121 " + juce::String (i) + ".wav"),
                                                           vesk::irimport::testing::Format::wav, 44100.0,
                                                           vesk::irimport::testing::clickAt (441000, 200 + 10 * static_cast<std::size_t> (i)), 2));
    vesk::irimport::ImportStart start;
    start.targetRate = mixRate;
    const std::vector<vesk::irimport::CatalogueModel> catalogue { { 1, "Ribbon R121" }, { 2, "Dyna 57" } };

    for (auto _ : state)
        benchmark::DoNotOptimize (vesk::irimport::planImport (formats, files, start, catalogue));
    folder.getFile().deleteRecursively();
}
}

BENCHMARK_CAPTURE (planEightLongFiles, same rate, 44100.0)
    ->Name ("import/8 files of 10 s stereo 24-bit WAV, kept at 44.1 kHz")
    ->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (planEightLongFiles, converted, 48000.0)
    ->Name ("import/8 files of 10 s stereo 24-bit WAV, 44.1 to 48 kHz")
    ->Unit (benchmark::kMillisecond);
