#pragma once

#include "kit/blend/Align.h"
#include "kit/blend/BlendParams.h"
#include "kit/blend/Curves.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the Mix page hears and draws of the current mix: the mixed IR at the take's rate, the same
// IR at the device rate for the live convolver with the gain that matches its loudness to the dry
// clip, DI clips brought to the device rate, and the auto-align against a reference channel with
// its report line. Message thread (any thread but the audio thread); everything here allocates.
namespace vesk::mixrender
{
// The master a mixer without a Master strip plays with: 0 dB, both filters off at their defaults.
inline constexpr korvell::blend::MasterParams kFlatMaster {};

// The mix at the take's rate; empty without IRs or when strips and IRs differ in number.
std::vector<float> currentMix (const std::vector<std::vector<float>>& irs, const std::vector<korvell::blend::StripParams>& strips,
                               const std::optional<korvell::blend::MasterParams>& master, double takeRate, bool applyMaster);

// The live convolver's IR at the device rate: the mix with its master, or the first channel alone
// while the strips do not match the IRs in number; empty without IRs. Rates less than 1 Hz apart,
// or a device rate that is not above 0, leave it at the take's rate.
std::vector<float> liveMixIr (const std::vector<std::vector<float>>& irs, const std::vector<korvell::blend::StripParams>& strips,
                              const std::optional<korvell::blend::MasterParams>& master, double takeRate, double deviceRate);

// The gain that gives the first two seconds of the clip (at the device rate) through ir the energy
// of the dry clip; without a usable clip (256 samples or fewer, or silence either side) the gain
// that normalises the IR's own energy, and 1 for a silent IR.
float bypassMatchGain (const std::vector<float>& ir, const std::vector<float>& clipAtDeviceRate, double deviceRate);

// The same gain for one clip and many IRs, as a strip's drag asks for it block after block: the
// clip's first two seconds and their autocorrelation are kept, so an IR costs two transforms of
// twice its own length instead of a convolution with the clip. The energy through the IR is
// sum over lags of the IR's autocorrelation times the clip's, which is exact.
class BypassMatch
{
public:
    void setClip (const std::vector<float>& clipAtDeviceRate, double deviceRate);
    float gain (const std::vector<float>& ir);

private:
    std::vector<double> head;
    double headEnergy = 0.0;
    // The head's autocorrelation at lags 0 .. size - 1, grown when a longer IR needs more.
    std::vector<double> clipLags;
};

// The clip index a DI box id picks among count clips (user clips first, from 1): below 1 the first,
// above count the last; -1 without clips.
int pickedClip (int selectedId, int count);

// A clip's samples at the device rate: a copy when the rates are less than 1 Hz apart, else
// max(1, length x device rate / clip rate) samples by five-point Lagrange interpolation.
std::vector<float> clipAtDeviceRate (const std::vector<float>& samples, double clipRate, double deviceRate);

// One curve of the Mix page's plot: a channel's response (channel 0-based) or the mix's (-1), in
// dB against the fixed reference, drawn at the alpha and thickness given.
struct ResponseCurve
{
    std::vector<double> points;
    int channel = -1;
    float alpha = 1.0f;
    float thickness = 1.0f;
    bool filled = false;
};

// What the plot draws of a mix: its curves in drawing order and the summing curve (not shifted).
struct MixResponse
{
    std::vector<ResponseCurve> curves;
    std::vector<double> bands;
};

// The heard channels' curves at half alpha except the selected channel (0-based, -1 for the
// Master or none), then the mix (bold while no channel is selected), then the selected channel on
// top when heard. reference is the level the curves are shown against: NaN sets it 6 dB above the
// mix's peak and keeps it there. Empty when the mix gives no curve.
std::optional<MixResponse> mixResponse (const std::vector<std::vector<float>>& irs, const std::vector<korvell::blend::StripParams>& strips,
                                        const korvell::blend::MasterParams& master, double rate,
                                        const korvell::blend::CurveOptions& options, int selected, double& reference);

// The reference of an auto-align and one result per channel (none for the reference).
struct AlignPlan
{
    int reference = -1;
    // The reference is the selected strip, else the loudest channel.
    bool selected = false;
    std::vector<std::optional<korvell::blend::Alignment>> results;
};

// Against the selected channel (0-based, -1 for none) or else the channel of the largest energy,
// the first of equals; no reference with fewer than 2 IRs.
AlignPlan planAutoAlign (const std::vector<std::vector<float>>& irs, int selectedChannel, double rate);

// The one-line report: "Auto-aligned to {channel} (selected):" or "(loudest):", then for every
// other channel two spaces and "{channel} +0.35ms", "{channel} -1.20ms inv" or "{channel} no match".
std::string autoAlignReport (const AlignPlan& plan, const std::vector<std::string>& channelNames);
}
