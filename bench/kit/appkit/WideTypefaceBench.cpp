#include "kit/appkit/WideTypeface.h"

#include <benchmark/benchmark.h>

// wideTypeface/first layout: a typeface made fresh from the default sans-serif font file lays out
// the printable ASCII once, so every glyph and its kerning pairs load; ours against the
// framework's own FreeType face of the same file. The steady state measures a string whose glyphs
// are loaded.
namespace
{
juce::File sansSerifFile()
{
    // The file the framework's face reads, found the way the wide fonts find it.
    juce::ChildProcess which;
    if (which.start ("fc-match -f %{file} sans-serif"))
        return juce::File (which.readAllProcessOutput().trim());
    return {};
}

const juce::String& printable()
{
    static const juce::String text = []
    {
        juce::String s;
        for (juce::juce_wchar c = 32; c < 127; ++c)
            s += juce::String::charToString (c);
        return s;
    }();
    return text;
}

template <typename Make>
void firstLayout (benchmark::State& state, Make make)
{
    juce::ScopedJuceInitialiser_GUI framework;
    const auto file = sansSerifFile();
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
    {
        state.SkipWithError ("no sans-serif font file");
        return;
    }
    for (auto _ : state)
    {
        auto typeface = make (file, bytes);
        benchmark::DoNotOptimize (juce::Font (typeface).withHeight (14.0f).getStringWidthFloat (printable()));
    }
}

void oursFirst (benchmark::State& state)
{
    firstLayout (state, [] (const juce::File& file, const juce::MemoryBlock&) { return korvell::appkit::WideTypeface::fromFile (file, 0); });
}

void frameworksFirst (benchmark::State& state)
{
    firstLayout (state, [] (const juce::File&, const juce::MemoryBlock& bytes)
    {
        return juce::Typeface::createSystemTypefaceFor (bytes.getData(), bytes.getSize());
    });
}

void oursSteady (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI framework;
    const auto typeface = korvell::appkit::WideTypeface::fromFile (sansSerifFile(), 0);
    if (typeface == nullptr)
    {
        state.SkipWithError ("no sans-serif font file");
        return;
    }
    const auto font = juce::Font (typeface).withHeight (14.0f);
    const juce::String text ("AVAVAVAV To Ty LT: Take 12 - Bright (copy of 3)");
    font.getStringWidthFloat (text);
    for (auto _ : state)
        benchmark::DoNotOptimize (font.getStringWidthFloat (text));
}
}

BENCHMARK (oursFirst)->Name ("wideTypeface/first layout of ASCII, ours")->Unit (benchmark::kMillisecond);
BENCHMARK (frameworksFirst)->Name ("wideTypeface/first layout of ASCII, framework's face")->Unit (benchmark::kMillisecond);
BENCHMARK (oursSteady)->Name ("wideTypeface/a kerned line, glyphs loaded")->Unit (benchmark::kMicrosecond);
