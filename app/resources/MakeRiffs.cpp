// Makes the three factory DI riffs: clean electric guitar phrases played on a plucked-string model
// (a Karplus-Strong loop tuned by a first-order allpass, excited by picked noise with the pick
// position's comb, heard through a magnetic pickup's comb and resonance with a slight body
// resonance). The phrases are the project's own, so the files carry no one else's recording.
// The output is the same on every run: the noise comes from a fixed seed.
//
// Usage: halcyra_make_riffs FOLDER  (writes quibs.flac, space.flac and eleven.flac there)

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr double kPi = 3.14159265358979323846;
// A DI sits well below full scale: the riffs peak at -6 dBFS.
constexpr float kPeak = 0.5f;

double midiHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

struct Noise
{
    std::uint32_t state;
    float next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float> (state >> 8) * 0x1p-23f - 1.0f;
    }
};

// One note on one string: where it starts and ends, how hard it is picked and how it is damped.
struct Note
{
    double start = 0.0;    // seconds
    double length = 0.0;   // seconds until the fretting hand lets go
    int midi = 40;
    float velocity = 0.8f; // 0..1
    bool palmMuted = false;
    double vibratoCents = 0.0;
};

struct Tone
{
    double pickPosition = 0.13;   // of the string's length, from the bridge
    double pickupPosition = 0.12; // likewise
    double pickHardness = 0.75;   // 1 is a bare noise burst, lower rounds the attack
    double ringSeconds = 3.0;     // T60 of an open low note
    double pickupHz = 4500.0;
    double pickupQ = 1.3;
    std::uint32_t seed = 1;
};

// A two-pole section (RBJ cookbook forms).
struct Biquad
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    static Biquad lowPass (double hz, double q)
    {
        const double w = 2 * kPi * hz / kRate, alpha = std::sin (w) / (2 * q), c = std::cos (w), a0 = 1 + alpha;
        return { (1 - c) / 2 / a0, (1 - c) / a0, (1 - c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0 };
    }
    static Biquad highPass (double hz, double q)
    {
        const double w = 2 * kPi * hz / kRate, alpha = std::sin (w) / (2 * q), c = std::cos (w), a0 = 1 + alpha;
        return { (1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0 };
    }
    static Biquad bandPass (double hz, double q)
    {
        const double w = 2 * kPi * hz / kRate, alpha = std::sin (w) / (2 * q), c = std::cos (w), a0 = 1 + alpha;
        return { alpha / a0, 0, -alpha / a0, -2 * c / a0, (1 - alpha) / a0 };
    }
    double process (double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

// Plays one note into out (added), from its start until it has died away.
void pluck (const Note& note, const Tone& tone, Noise& noise, std::vector<double>& out)
{
    const double f0 = midiHz (note.midi);
    const double period = kRate / f0;
    const auto length = static_cast<std::size_t> (std::ceil (period)) + 4;
    std::vector<double> line (2048, 0.0);
    const std::size_t mask = line.size() - 1;

    // Higher notes die sooner; a palm-muted one within a quarter of a second.
    const double ring = note.palmMuted ? 0.22 : tone.ringSeconds * std::pow (82.4 / f0, 0.35);
    const double sustainGain = std::pow (10.0, -3.0 / (ring * f0));
    const double releaseGain = std::pow (10.0, -3.0 / (0.07 * f0));
    // The palm darkens the loop: a one-pole low-pass inside it.
    const double loopSmooth = note.palmMuted ? 0.45 : 1.0;

    // The picked excitation: noise rounded by the pick, minus itself one pick position later.
    std::vector<double> excitation (length, 0.0);
    double smoothed = 0.0;
    for (auto& e : excitation)
    {
        smoothed += tone.pickHardness * (noise.next() - smoothed);
        e = smoothed;
    }
    const auto pickGap = std::max<std::size_t> (1, static_cast<std::size_t> (std::lround (tone.pickPosition * period)));
    for (std::size_t i = excitation.size(); i-- > pickGap;)
        excitation[i] -= excitation[i - pickGap];
    const double level = 0.25 + 0.75 * note.velocity;
    for (auto& e : excitation)
        e *= level;

    const auto pickupGap = std::max<std::size_t> (1, static_cast<std::size_t> (std::lround (tone.pickupPosition * period)));
    const auto begin = static_cast<std::size_t> (note.start * kRate);
    const auto releaseAt = begin + static_cast<std::size_t> (note.length * kRate);
    double gain = sustainGain, apIn = 0.0, apOut = 0.0, dark = 0.0, peak = 1.0;
    std::size_t write = 0;
    for (std::size_t n = begin; n < out.size(); ++n)
    {
        const std::size_t t = n - begin;
        // Loop delay: the averaging filter's half sample, whole samples, and the allpass's fraction.
        double p = period;
        if (note.vibratoCents > 0.0 && t > static_cast<std::size_t> (0.35 * kRate))
            p /= std::pow (2.0, note.vibratoCents / 1200.0 * std::sin (2 * kPi * 5.5 * static_cast<double> (t) / kRate));
        const double d = p - 0.5 - (note.palmMuted ? (1.0 - loopSmooth) / loopSmooth : 0.0);
        const auto whole = static_cast<std::size_t> (std::floor (d - 0.1));
        const double fraction = d - static_cast<double> (whole);
        const double c = (1.0 - fraction) / (1.0 + fraction);

        const double a = line[(write - whole) & mask], b = line[(write - whole - 1) & mask];
        double v = gain * 0.5 * (a + b);
        dark += loopSmooth * (v - dark);
        v = dark;
        const double ap = c * v + apIn - c * apOut;
        apIn = v, apOut = ap;
        const double fresh = ap + (t < excitation.size() ? excitation[t] : 0.0);
        line[write & mask] = fresh;
        out[n] += fresh - line[(write - pickupGap) & mask];
        ++write;

        // The fretting hand lifts: the string is damped within a few tens of milliseconds.
        if (n >= releaseAt)
            gain += 0.01 * (releaseGain - gain);
        peak = std::max (peak * 0.9999, std::abs (fresh));
        if (n > releaseAt + static_cast<std::size_t> (0.05 * kRate) && peak < 1e-5)
            break;
    }
}

// A chord strummed down from the lowest string, a few milliseconds between strings.
void strum (std::vector<Note>& notes, double at, double length, std::initializer_list<int> chord, float velocity,
            bool palmMuted, double spread = 0.008)
{
    int k = 0;
    for (const int midi : chord)
        notes.push_back ({ at + spread * k++, length, midi, velocity, palmMuted, 0.0 });
}

std::vector<float> render (const std::vector<Note>& notes, const Tone& tone, double seconds)
{
    std::vector<double> mix (static_cast<std::size_t> (seconds * kRate), 0.0);
    Noise noise { tone.seed };
    for (const auto& note : notes)
        pluck (note, tone, noise, mix);

    // The pickup's loaded resonance, the cable's low cut, and a touch of the body's resonances.
    auto pickup = Biquad::lowPass (tone.pickupHz, tone.pickupQ);
    auto lowCut = Biquad::highPass (70.0, 0.707);
    auto bodyLow = Biquad::bandPass (105.0, 2.0), bodyMid = Biquad::bandPass (230.0, 2.5);
    double peak = 0.0;
    for (auto& x : mix)
    {
        const double body = 0.12 * bodyLow.process (x) + 0.08 * bodyMid.process (x);
        x = lowCut.process (pickup.process (x + body));
        peak = std::max (peak, std::abs (x));
    }

    // A short fade at the end, so the last note never stops on a click.
    const auto fade = static_cast<std::size_t> (0.08 * kRate);
    std::vector<float> out (mix.size());
    for (std::size_t i = 0; i < mix.size(); ++i)
    {
        const double tail = i + fade > mix.size() ? static_cast<double> (mix.size() - i) / static_cast<double> (fade) : 1.0;
        out[i] = static_cast<float> (mix[i] / peak * kPeak * tail);
    }
    return out;
}

// A hard-picked rock phrase in E: palm-muted chugs between open power chords.
std::vector<float> quibs()
{
    std::vector<Note> n;
    const double e = 0.25; // an eighth at 120 bpm
    const auto e5 = { 40, 47, 52 }, g5 = { 43, 50, 55 }, a5 = { 45, 52, 57 }, d5 = { 50, 57, 62 };
    double t = 0.05;
    for (int bar = 0; bar < 2; ++bar)
    {
        strum (n, t, e * 1.6, e5, 0.95f, false), t += 2 * e;
        strum (n, t, e * 0.8, { 40, 47 }, 0.7f, true), t += e;
        strum (n, t, e * 0.8, { 40, 47 }, 0.7f, true), t += e;
        strum (n, t, e * 1.7, bar == 0 ? g5 : d5, 0.9f, false), t += 2 * e;
        strum (n, t, e * 0.8, { 40, 47 }, 0.7f, true), t += e;
        strum (n, t, e * 1.7, a5, 0.9f, false), t += e;
    }
    strum (n, t + e, e * 5.0, e5, 1.0f, false, 0.012);
    Tone tone;
    tone.pickHardness = 0.85, tone.pickPosition = 0.1, tone.pickupPosition = 0.09, tone.pickupHz = 4800, tone.seed = 0x51b5;
    return render (n, tone, t + e + 1.9);
}

// A slow clean arpeggio of E minor with the ninth, left ringing, and the chord at the end.
std::vector<float> space()
{
    std::vector<Note> n;
    const int chord[] = { 40, 47, 54, 55, 59, 66 };
    const int order[] = { 0, 1, 2, 4, 3, 5, 4, 2 };
    double t = 0.05;
    for (int pass = 0; pass < 2; ++pass)
        for (const int i : order)
        {
            n.push_back ({ t, 2.6, chord[i] + (pass == 1 && i == 5 ? 1 : 0), 0.55f, false, 0.0 });
            t += 0.3;
        }
    strum (n, t + 0.1, 2.4, { 40, 47, 52, 55, 59, 66 }, 0.5f, false, 0.03);
    Tone tone;
    tone.pickHardness = 0.45, tone.pickPosition = 0.2, tone.pickupPosition = 0.26, tone.pickupHz = 3600, tone.pickupQ = 1.0;
    tone.ringSeconds = 4.0, tone.seed = 0x5ace;
    return render (n, tone, t + 2.8);
}

// A single-note line in A minor pentatonic with a double stop and a long last note with vibrato.
std::vector<float> eleven()
{
    std::vector<Note> n;
    const int line[] = { 57, 60, 62, 64, 67, 64, 62, 60, 62, 57, 55, 57 };
    const double step = 0.2;
    double t = 0.05;
    for (std::size_t i = 0; i < std::size (line); ++i)
    {
        const bool last = i + 1 == std::size (line);
        n.push_back ({ t, last ? 1.6 : step * 0.95, line[i], i % 4 == 0 ? 0.85f : 0.65f, false, last ? 18.0 : 0.0 });
        if (i == 4)
            n.push_back ({ t + 0.004, step * 0.95, 72, 0.6f, false, 0.0 });
        t += i == 7 ? step * 2 : step;
    }
    Tone tone;
    tone.pickHardness = 0.65, tone.pickPosition = 0.15, tone.pickupPosition = 0.17, tone.pickupHz = 4200, tone.seed = 0x11e7;
    return render (n, tone, t + 1.4);
}

bool writeFlac (const juce::File& target, const std::vector<float>& samples)
{
    // Written beside the target and moved into place, so a stopped build leaves no half file.
    juce::TemporaryFile temporary (target);
    {
        juce::FlacAudioFormat flac;
        auto stream = temporary.getFile().createOutputStream();
        if (stream == nullptr)
            return false;
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (stream.get(), kRate, 1, 24, juce::StringPairArray(), 5));
        if (writer == nullptr)
            return false;
        stream.release(); // the writer owns the stream now
        const float* channels[] = { samples.data() };
        if (! writer->writeFromFloatArrays (channels, 1, static_cast<int> (samples.size())))
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: halcyra_make_riffs FOLDER\n");
        return 2;
    }
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));
    if (! folder.createDirectory())
        return 1;
    const bool ok = writeFlac (folder.getChildFile ("quibs.flac"), quibs()) && writeFlac (folder.getChildFile ("space.flac"), space())
                    && writeFlac (folder.getChildFile ("eleven.flac"), eleven());
    if (! ok)
        std::fprintf (stderr, "halcyra_make_riffs: a riff could not be written into %s\n", argv[1]);
    return ok ? 0 : 1;
}
