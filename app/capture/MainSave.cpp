/*
 * Turns a finished capture into a library row, saves it as a new take or over an existing one, and
 * reports the outcome. After a successful save the take list is reloaded first, then the levels,
 * curves and next positions are shown, because the reload clears what the page held. A failed save
 * either keeps the capture in keptCapture for another try or drops it together with its curves.
 * The card functions at the end index placeResponses, placeNotes and the cards by the same place
 * number.
 */
#include "app/shell/CaptureComponent.h"

#include "app/capture/CaptureVerdicts.h"
#include "app/capture/TakeTexts.h"
#include "kit/appkit/Fill.h"
#include "kit/appkit/Utf8Text.h"
#include "kit/blend/Curves.h"
#include "model/Tr.h"
#include "persist/Failure.h"

#include <algorithm>
#include <cmath>

// Saving a finished capture as a take: the row handed to the library, the save and its report.

namespace
{
constexpr std::size_t kMostInterfaceChars = 200;

// The first `most` characters of a UTF-8 text, never cut inside a character.
std::string firstChars (const std::string& text, std::size_t most)
{
    std::size_t chars = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted. For the three bytes of
    // "aé" and a limit of 1, "a" raises the count to 1 and the first byte of "é" then finds the
    // limit reached, so "a" is returned; with a limit of 2 the loop ends and the whole text comes
    // back.
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char> (text[i]) & 0xC0) != 0x80 && chars++ == most)
            return text.substr (0, i);
    return text;
}

vesk::library::ChannelPlacement placementOf (const vesk::MicPlacement& mic,
                                             std::optional<vesk::library::Id<vesk::library::MicModelTag>> model)
{
    // Radius, angle and aim are set for grille microphones only; for the others they stay unset,
    // which placesFromChannels reads as keeping the default.
    vesk::library::ChannelPlacement placement;
    placement.micModel = model;
    if (mic.kind == "grille")
    {
        placement.radiusMm = std::max (mic.radiusMm, 0.0);
        // An angle outside 0 to below 360 becomes 0 and is not wrapped: 360 and -10 both give 0.
        // NaN fails the comparisons and gives 0 as well.
        placement.angleDeg = mic.angleDeg >= 0.0 && mic.angleDeg < 360.0 ? mic.angleDeg : 0.0;
        placement.aimDeg = std::clamp (mic.aimDeg, 0.0, 90.0);
    }
    placement.distanceMm = static_cast<double> (std::max (mic.distanceMm, 0));
    // A unit other than "in" is stored as "cm"; the distance itself is in millimetres either way.
    placement.distanceUnit = mic.unitText == "in" ? "in" : "cm";
    return placement;
}
}

vesk::library::CapturedTake CaptureComponent::newTakeRow (const PendingCapture& capture)
{
    vesk::library::CapturedTake row;
    row.capturedAt = capture.run.startedAtMs;
    row.appVersion = kTakeAppVersion;
    row.interfaceName = firstChars (capture.run.interfaceName, kMostInterfaceChars);
    row.rig = capture.run.rig;
    row.sweep = { capture.run.sweep.f1, capture.run.sweep.f2, capture.run.sweep.sweepSeconds, capture.run.sweep.tailSeconds };
    row.sampleRate = capture.sampleRate;

    const auto& result = capture.result;
    // The lists run in parallel, one entry per microphone. The shortest sets the count, so each
    // index below is valid in all of them: with four placements but three responses, three
    // channels are stored.
    const auto count = std::min ({ capture.run.placements.size(), capture.run.models.size(), result.reports.size(),
                                   result.irs.size(), result.delays.size(), result.latencies.size(), capture.raw.size(),
                                   capture.irs.size() });
    for (std::size_t i = 0; i < count; ++i)
    {
        const auto& mic = capture.run.placements[i];
        const auto& report = result.reports[i];
        vesk::library::CapturedChannel channel;
        channel.slot = mic.slot;
        channel.input = mic.input;
        channel.placement = placementOf (mic, capture.run.models[i]);
        channel.measurement.gatePeakDbfs = report.peakDbfs;
        channel.measurement.gateSnr = report.detectionRatio;
        // An infinite or NaN ratio is left unset, so the library gets either a real number or
        // none.
        if (std::isfinite (report.snrDb))
            channel.measurement.snrDb = report.snrDb;
        channel.measurement.latencySamples = static_cast<std::int64_t> (result.latencies[i]);
        channel.measurement.delaySamples = static_cast<std::int64_t> (result.delays[i]);
        channel.measurement.clipRun = report.clipRun;
        channel.measurement.irLen = static_cast<std::int64_t> (capture.irs[i].size());
        // Copied, not moved: the capture may have to be kept for another try, and its responses
        // are still drawn after the save.
        channel.raw = capture.raw[i];
        channel.ir = capture.irs[i];
        row.channels.push_back (std::move (channel));
    }
    return row;
}

// The pointer is taken by value, so the capture outlives keptCapture.reset() even when it is the
// kept one being saved again. The result is true only if the library took the row.
bool CaptureComponent::savePendingCapture (std::shared_ptr<PendingCapture> capture)
{
    if (capture == nullptr)
        return false;
    if (! hasLibrary() || ! currentSession)
    {
        // Without a session even a capture kept from an earlier failure is dropped, and the
        // message says that it was not saved.
        keptCapture.reset();
        dropCaptureResponses();
        setCaptureStatus (vesk::tr ("The take was not saved: no session is open."), true);
        return false;
    }

    auto& library = libraryHold.store()->library;
    const auto row = newTakeRow (*capture);
    // A capture that names a take to replace is written over that take; the other kind is inserted
    // into the current session.
    const bool replacing = capture->replaceTake.has_value();
    const auto saved = replacing ? vesk::library::recaptureTake (library, row, *capture->replaceTake)
                                 : vesk::library::insertCapturedTake (library, row, currentSession->id);
    if (! saved)
    {
        const auto kind = saved.failure().kind;
        // A disk error or a busy library may pass, so the same capture can be tried again. For
        // other failures it is dropped.
        const bool keep = kind == vesk::library::FailureKind::io || kind == vesk::library::FailureKind::busy;
        if (keep)
            keptCapture = std::move (capture);
        else
        {
            // Nothing of it is kept: the cards no longer show what it measured.
            keptCapture.reset();
            dropCaptureResponses();
        }
        const auto action = vesk::tr ((replacing ? vesk::library::kReplaceTakeAction : vesk::library::kSaveTakeAction).data());
        const auto advice = kind == vesk::library::FailureKind::io
                                ? "The capture is kept: free some disk space, then Retry saving - or Discard it."
                                : kind == vesk::library::FailureKind::busy ? "The capture is kept: Retry saving, or Discard it."
                                                                           : "Nothing was kept - capture again.";
        setCaptureStatus (vesk::library::failureSentence (action, saved.failure()) + "\n" + vesk::tr (advice), true);
        return false;
    }

    keptCapture.reset();
    // The saved id is passed on to bring this take into view. A replaced take may sit in the
    // middle of the list, where the default choice of the last entry would miss it.
    loadTakeList (saved.value().id, true);
    // If the list could not be read, takes is empty and takeIndex is -1, so no take is opened
    // although the save succeeded.
    if (takeIndex >= 0 && takes[static_cast<std::size_t> (takeIndex)].id == saved.value().id)
    {
        loadTake (takeIndex);
        fillTakeSelector();
    }
    // Refreshing the lists forgets what the page shows of the last capture; this capture's level
    // notes and warnings stay above the line that reports its save.
    showLevels (capture->result.reports);
    showCaptureResponses (*capture);
    // Set before showNextPosition, which takes the mark back when it moves a microphone. In the
    // reverse order the mark would stay on for positions that were not captured.
    capturedMark = true;
    const auto hint = showNextPosition (*capture);
    // The label is empty when the reload gave no takes; the report of the save still appears.
    const auto label = takeIndex >= 0 ? vesk::ui::takeLabel (takes[static_cast<std::size_t> (takeIndex)]) : std::string {};
    const auto line = vesk::tr (replacing ? "{take} replaced in {session} ({n} mics, one sweep)"
                                          : "{take} saved to {session} ({n} mics, one sweep)")
                          .replace ("{take}", korvell::appkit::fromUtf8 (label))
                          .replace ("{session}", korvell::appkit::fromUtf8 (currentSession->name))
                          .replace ("{n}", juce::String (static_cast<int> (row.channels.size())));
    setCaptureStatus (line + hint + "\n" + capture->summary, false);
    showMixStatus (vesk::tr ("Ready - audition the last capture through a DI riff below."));
    refreshExportReadiness();
    return true;
}

void CaptureComponent::forgetCaptureResponses()
{
    for (std::size_t place = 0; place < placeResponses.size(); ++place)
    {
        // The stored curve and the points drawn on the card are separate copies, so both are
        // emptied.
        placeResponses[place].clear();
        auto& card = captureTab.cards[place];
        card.response.points.clear();
        card.response.repaint();
        card.responseNote.setText ({}, juce::dontSendNotification);
    }
}

void CaptureComponent::showCaptureResponses (const PendingCapture& capture)
{
    // All cards are cleared first, so a place that took no part in this capture does not keep an
    // older curve.
    forgetCaptureResponses();

    korvell::blend::CurveOptions options;
    options.normalise = true;
    const auto& placements = capture.run.placements;
    for (std::size_t i = 0; i < std::min (placements.size(), capture.irs.size()); ++i)
    {
        // A placement that matches no card is skipped; its channel is still in the saved take.
        const int place = vesk::capture::placeOf (placements[i]);
        if (place < 0)
            continue;
        const auto p = static_cast<std::size_t> (place);
        placeResponses[p] = korvell::blend::logResponse (capture.irs[i], capture.sampleRate, options);
        auto& card = captureTab.cards[p];
        card.response.points = placeResponses[p];
        card.response.repaint();
        const double snr = i < capture.result.reports.size() ? capture.result.reports[i].snrDb : 0.0;
        card.responseNote.setText (korvell::appkit::i18n::fill (vesk::tr ("SNR {db} dB"), { { "db", juce::String (snr, 1) } }),
                                   juce::dontSendNotification);
    }
    // The cards show the curves instead of the meters while the noise is off.
    refreshLevelMeters();
}

// Clears the curves and then refreshes the meters. showCaptureResponses calls
// forgetCaptureResponses instead, since it refreshes the meters itself once the new curves are in.
void CaptureComponent::dropCaptureResponses()
{
    forgetCaptureResponses();
    refreshLevelMeters();
}

void CaptureComponent::showCaptureDiscarded (const juce::String& status)
{
    dropCaptureResponses();
    setCaptureStatus (status, false);
}

juce::String CaptureComponent::showNextPosition (const PendingCapture& capture)
{
    const auto next = vesk::capture::nextPositions (places, capture.run.placements, formSpeakerInches());
    // Each move gives a place its next radius, which is saved with the scan at once. With no moves
    // the places stay as they are and only the hint is returned.
    for (const auto& [place, radius] : next.moves)
    {
        places[static_cast<std::size_t> (place)].radiusMm = radius;
        saveScan (place);
    }
    // After a move the form no longer describes the capture just made, so the mark is withdrawn.
    if (! next.moves.empty())
        capturedMark = false;
    refreshPlaceRows();
    return korvell::appkit::fromUtf8 (next.hint);
}

void CaptureComponent::clearPlaceNotes()
{
    for (std::size_t place = 0; place < captureTab.cards.size(); ++place)
    {
        auto& card = captureTab.cards[place];
        placeNotes[place] = {};
        card.placeNote.setText ({}, juce::dontSendNotification);
        // Hiding a note changes the card's layout, so only cards that showed one are laid out
        // again.
        if (card.placeNote.isVisible())
        {
            card.placeNote.setVisible (false);
            card.resized();
        }
    }
    levelLine = {};
    pendingLevelLine = {};
}

void CaptureComponent::discardUnsaved()
{
    if (keptCapture == nullptr)
        return;
    auto box = vesk::ui::makeAlert (vesk::tr ("Discard the capture"), vesk::tr ("Discard the capture that was not saved? Its audio is lost."),
                                    { { vesk::tr ("Discard"), 1 }, { vesk::tr ("Cancel"), 0 } }, this);
    discardBox.show (std::move (box), [this] (int answer)
    {
        // The box answers later, and by then the kept capture may have been saved or dropped, so
        // its presence is tested a second time.
        if (answer != 1 || keptCapture == nullptr)
            return;
        keptCapture.reset();
        captureTab.resized();
        showCaptureDiscarded (vesk::tr ("The capture was discarded: nothing was saved."));
    }, this);
}
