/*
 * Connects the spectrum view to the strips and keeps its live curve going. A handle dragged in the
 * view goes through setStripFilters into the selected strip, or the Master when none is selected,
 * and on to the sound; the library is written only when the edit ends. Clicks on a curve or a
 * legend entry both end in selectStrip. The live curve advances one tap block at a time and is
 * cleared as soon as its conditions no longer hold.
 */
#include "app/shell/CaptureComponent.h"

#include "audio/LiveSpectrum.h"
#include "model/Tr.h"

// The Mix page's spectrum view at work: the view menu, the live analyser of what the outputs
// play, the filter handles linked to the strip they edit and the choice of that strip.

namespace
{
constexpr int kAnalyserItem = 1, kLegendItem = 2;
}

void CaptureComponent::wireAnalyser()
{
    auto& view = reviewTab.spectrum;
    view.onFiltersChanged = [this] (double hpfHz, int hpfSlope, double lpfHz, int lpfSlope) { setStripFilters (hpfHz, hpfSlope, lpfHz, lpfSlope); };
    view.onFilterEditDone = [this] { filterEditDone(); };
    view.onCurveClicked = [this] (int index) { selectCurve (index); };
    view.onLegendClicked = [this] (int index) { selectStrip (index); };
    view.onMenuClicked = [this] (juce::Rectangle<int> area) { showViewMenu (area); };
}

juce::PopupMenu CaptureComponent::viewMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (kAnalyserItem, vesk::tr ("Live spectrum analyser"), true, liveAnalyserOn);
    menu.addItem (kLegendItem, vesk::tr ("Channel legend"), true, channelLegendOn);
    return menu;
}

void CaptureComponent::showViewMenu (juce::Rectangle<int> screenArea)
{
    // The menu answers later, when this component may already be gone.
    juce::WeakReference<CaptureComponent> weak (this);
    viewMenu().showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (screenArea), [weak] (int result)
    {
        if (auto* self = weak.get())
            self->viewMenuChosen (result);
    });
}

void CaptureComponent::viewMenuChosen (int result)
{
    // A menu closed without a choice answers 0, which matches neither item.
    if (result == kAnalyserItem)
    {
        liveAnalyserOn = ! liveAnalyserOn;
        refreshLiveSpectrum();
    }
    else if (result == kLegendItem)
    {
        channelLegendOn = ! channelLegendOn;
        refreshLegend();
    }
}

void CaptureComponent::refreshLiveSpectrum()
{
    auto& view = reviewTab.spectrum;
    // Repaints only if there was a curve to clear, so repeated calls on another page cost nothing.
    if (pages.shownIndex() != mixPage || ! liveAnalyserOn || channelIrs.empty() || ! playsThroughMix())
    {
        if (! view.liveCurve.empty())
        {
            view.liveCurve.clear();
            view.repaint();
        }
        return;
    }
    // Without a new block the last curve stays as it is.
    if (! engine.takeTapBlock (spectrumBlock.data()))
        return;
    if (vesk::livespectrum::step (view.liveCurve, vesk::livespectrum::measure (spectrumBlock, engine.deviceRate)))
        view.repaint();
}

// Runs for each step of a drag, so it updates the overlay directly and leaves the response curves
// to filterEditDone.
void CaptureComponent::setStripFilters (double highPassHz, int highPassSlope, double lowPassHz, int lowPassSlope)
{
    auto* target = selectedStrip != nullptr ? selectedStrip : reviewTab.masterStrip.get();
    if (target == nullptr)
        return;
    target->highPassHz = highPassHz;
    target->highPassSlope = highPassSlope;
    target->lowPassHz = lowPassHz;
    target->lowPassSlope = lowPassSlope;
    if (! applyingMix)
        mixUnsaved = true;

    auto& overlay = reviewTab.spectrum.overlay;
    overlay.active = true;
    overlay.hpfOn = target->highPass.getToggleState();
    overlay.hpfHz = highPassHz;
    overlay.hpfSlope = highPassSlope;
    overlay.lpfOn = target->lowPass.getToggleState();
    overlay.lpfHz = lowPassHz;
    overlay.lpfSlope = lowPassSlope;
    overlay.colour = target->colour;
    overlay.repaint();

    if (playsThroughMix())
        sendMixLive();
}

void CaptureComponent::filterEditDone()
{
    syncFilterOverlay();
    saveMix (true);
}

void CaptureComponent::selectCurve (int index)
{
    // The mix's curve carries no channel and so selects the Master.
    const auto& curves = reviewTab.spectrum.curves;
    if (index >= 0 && index < static_cast<int> (curves.size()))
        selectStrip (curves[static_cast<std::size_t> (index)].channel);
}

// An index outside the strips means the Master: with four strips, both -1 and 4 select it, and 4
// is where the legend puts its MIX entry after four channels.
void CaptureComponent::selectStrip (int index)
{
    const auto& strips = reviewTab.strips;
    if (index >= 0 && index < static_cast<int> (strips.size()))
        selectStrip (strips[static_cast<std::size_t> (index)].get());
    else if (reviewTab.masterStrip != nullptr)
        selectStrip (reviewTab.masterStrip.get());
}
