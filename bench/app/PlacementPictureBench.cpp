/*
 * Times two pieces of work on a six-microphone placement scene that both benchmarks build with the
 * same function. The refresh changes the pulse, passes the last geometry into the next geometry
 * call, writes the SVG text and parses it into a drawable. The hit test keeps scene and geometry
 * fixed and moves only the pointer, so no drawing enters its time.
 */
#include "app/capture/PlacementPointer.h"
#include "app/capture/SvgView.h"
#include "kit/appkit/MicGlyphs.h"
#include "report/PlacementPicture.h"
#include "report/RoomSpot.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

// What the Capture page redoes while a missing model or input pulses (20 times a second) and at
// every pointer move: six microphones on a 12-inch speaker, the room one placed by the layout.
namespace
{
vesk::placement::Scene sixMics()
{
    vesk::placement::Scene scene;
    scene.closedBack = 0;
    // Indexed by slot, so there must be at least as many names as the scene has slots; the empty
    // one, at index 3, gets the attention flag below.
    const char* models[] = { "Shure SM57", "Sennheiser MD 421", "Royer R-121", "", "Neumann U 87 Ai", "AKG C414" };
    for (std::size_t i = 0; i < scene.slots.size(); ++i)
    {
        auto& slot = scene.slots[i];
        slot.present = true;
        slot.colour = "#9778ff";
        slot.kind = vesk::placement::micKind (models[i]);
        slot.glyph = korvell::appkit::micglyphs::find (models[i]);
        slot.radiusMm = 20.0 + 25.0 * static_cast<double> (i);
        slot.angleDeg = 60.0 * static_cast<double> (i);
        slot.aimDeg = 10;
        slot.distanceMm = i < 4 ? 25 : 1000;
        slot.attention = models[i][0] == '\0';
    }
    return scene;
}

void pictureRefresh (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto scene = sixMics();
    vesk::placement::Labels labels;
    auto geometry = vesk::placement::geometryOf (scene, {});
    int tick = 0;
    for (auto _ : state)
    {
        // Runs 0, 0.05 and so on to 0.95, then starts again, so two rounds in a row never share a
        // value.
        scene.pulse = (tick++ % 20) / 20.0; // a new text every time, as the pulse makes it
        geometry = vesk::placement::geometryOf (scene, geometry);
        const auto svg = vesk::placement::svg (scene, labels, { 0, -1 }, geometry);
        auto drawable = SvgView::parseSvg (svg);
        benchmark::DoNotOptimize (drawable);
    }
}
BENCHMARK (pictureRefresh)->Name ("placement/picture refresh: frame, svg text and parse, six mics")->Unit (benchmark::kMillisecond);

void pointerHitTest (benchmark::State& state)
{
    const auto scene = sixMics();
    const auto geometry = vesk::placement::geometryOf (scene, {});
    float x = 0;
    for (auto _ : state)
    {
        // Goes 7, 14 and so on to 805, the first value past 800, then back to 0.
        x = x > 800 ? 0 : x + 7;
        benchmark::DoNotOptimize (vesk::capture::hitTestMics (scene, 1, geometry.viewX, geometry.viewY, geometry.frontShift,
                                                              vesk::placement::Point { geometry.roomX, geometry.roomY }, { x, 150 }));
    }
}
BENCHMARK (pointerHitTest)->Name ("placement/pointer hit test, six mics")->Unit (benchmark::kMicrosecond);
}
