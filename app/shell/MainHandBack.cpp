/*
 * Takes the finished recordings of a sweep from the audio engine, has them judged, and either puts
 * the verdict in the status or packs them into one shared PendingCapture for saving. Control runs
 * from handleAsyncUpdate through handBack to showLevels and offerSave, and ends in
 * saveTakeToSession, which may first ask whether to replace the last take. Level warnings wait in
 * pendingLevelLine for the next status message. While that question stands, offeredCapture holds
 * its capture, and an answer counts only if it still does.
 */
#include "app/shell/CaptureComponent.h"

#include "app/capture/CaptureVerdicts.h"
#include "app/capture/TakeTexts.h"
#include "app/shell/CaptureRoad.h"
#include "app/shell/HandBack.h"
#include "app/widgets/CaptureUi.h"
#include "kit/appkit/Fill.h"
#include "kit/appkit/Utf8Text.h"
#include "persist/ChannelQueries.h"
#include "model/Tr.h"

#include <cmath>

// One capture's hand-back: the finished recordings with their verdicts.

namespace
{
// A question whose buttons answer to the lower-cased first letter of their text (a letter goes to
// the first button that has it) and whose first button answers to Return; Escape gives 0.
std::unique_ptr<juce::AlertWindow> keyedQuestion (const juce::String& title, const juce::String& message,
                                                  std::initializer_list<std::pair<juce::String, int>> buttons,
                                                  juce::Component* associated)
{
    auto box = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::QuestionIcon, associated);
    juce::String taken;
    bool first = true;
    for (const auto& [text, result] : buttons)
    {
        juce::KeyPress letter;
        // With the English words, Keep both, Replace and Discard get k, r and d. A translation
        // that starts two of them with the same letter leaves the later one without a letter, and
        // an empty text, whose first character reads as 0, gets none either.
        if (const auto c = juce::CharacterFunctions::toLowerCase (text[0]); c != 0 && ! taken.containsChar (c))
        {
            taken += juce::String::charToString (c);
            letter = juce::KeyPress (static_cast<int> (c));
        }
        box->addButton (text, result, letter, first ? juce::KeyPress (juce::KeyPress::returnKey) : juce::KeyPress());
        first = false;
    }
    return box;
}
}

bool CaptureComponent::captureBusy() const
{
    // The last term covers a hand-back that has been triggered but not yet delivered, so a capture
    // does not look finished in the gap between the sweep's end and handBack.
    return captureRunning || engine.sweepRunning.load() || engine.sweepDone.load() || isUpdatePending();
}

void CaptureComponent::handleAsyncUpdate()
{
    handBack();
    askQuitAgain();
}

void CaptureComponent::handBack()
{
    captureRunning = false;
    // The cards describe this capture from now on, not the take saved before it.
    forgetCaptureResponses();
    refreshLevelMeters();

    std::vector<std::vector<double>> recordings;
    std::vector<int> inputs;
    // Bounds the indexing below: a negative count gives no recordings, one above the limit gives
    // kMaxRecordings. The samples are copied out, so the verdict and the save do not depend on the
    // engine's buffers.
    const int count = std::clamp (engine.recordCount, 0, vesk::AudioEngine::kMaxRecordings);
    for (int k = 0; k < count; ++k)
    {
        const auto& buffer = engine.recordBuffers[static_cast<std::size_t> (k)];
        recordings.emplace_back (buffer.begin(), buffer.end());
        inputs.push_back (engine.recordInputs[static_cast<std::size_t> (k)]);
    }

    auto verdict = vesk::handback::judge (recordings, inputs, captureRun.sweep, engine.deviceRate);
    using Kind = vesk::handback::Verdict::Kind;
    if (verdict.kind == Kind::mismatch)
    {
        // No level reports are shown for a mismatch, so the notes of an earlier capture are
        // cleared here instead of being overwritten by showLevels.
        clearPlaceNotes();
        setCaptureStatus (verdict.text, true);
        return;
    }

    // Comes before the branch because the passed case moves the result away, and because
    // setCaptureStatus shows the level line that showLevels prepares.
    showLevels (verdict.result.reports);
    if (verdict.kind == Kind::passed)
        offerSave (std::move (recordings), std::move (verdict.result), captureRun, verdict.text);
    else
        setCaptureStatus (verdict.text, true);
}

void CaptureComponent::showLevels (const std::vector<qz::GateReport>& reports)
{
    levelReports = reports;
    clearPlaceNotes();
    const auto levels = vesk::capture::captureLevels (reports, captureRun.placements);
    // The levels are matched to the window's cards by index, so captureLevels must not return more
    // cards than captureTab has.
    for (std::size_t place = 0; place < levels.cards.size(); ++place)
    {
        const auto& note = levels.cards[place];
        auto& card = captureTab.cards[place];
        placeNotes[place] = korvell::appkit::fromUtf8 (note.text);
        card.placeNote.setText (placeNotes[place], juce::dontSendNotification);
        card.placeNote.setColour (juce::Label::textColourId, note.tone == vesk::capture::StatusLine::clipRed ? kClipRed
                                                             : note.tone == vesk::capture::StatusLine::amber ? captureui::kAmber
                                                                                                             : captureui::kDim);
        // The card is laid out again only when its note appears or disappears; a changed text on a
        // visible note leaves the layout alone.
        if (card.placeNote.isVisible() != ! note.text.empty())
        {
            card.placeNote.setVisible (! note.text.empty());
            card.resized();
        }
    }
    // The next status message shows the warnings above itself.
    pendingLevelLine = korvell::appkit::fromUtf8 (levels.warnings);
}

void CaptureComponent::offerSave (std::vector<std::vector<double>> recordings, vesk::CaptureResult result,
                                  const CaptureRun& run, const juce::String& summary)
{
    auto capture = std::make_shared<PendingCapture>();
    capture->recordings = std::move (recordings);
    // The inputs are read from the engine again, in the order of the recordings, so this must run
    // before another sweep changes them.
    for (int k = 0; k < static_cast<int> (capture->recordings.size()); ++k)
        capture->inputs.push_back (engine.recordInputs[static_cast<std::size_t> (k)]);
    capture->result = std::move (result);
    capture->run = run;
    capture->summary = summary;
    for (const auto& recording : capture->recordings)
        capture->raw.emplace_back (recording.begin(), recording.end());
    for (const auto& ir : capture->result.irs)
        capture->irs.emplace_back (ir.begin(), ir.end());
    // Rounded, not cut: a reported 47999.9 becomes 48000.
    capture->sampleRate = static_cast<std::int32_t> (std::lround (engine.deviceRate));

    // The cards show what this capture measured while its save or its question waits.
    showCaptureResponses (*capture);
    saveTakeToSession (std::move (capture));
}

bool CaptureComponent::sameMicsSamePlaces (const std::vector<vesk::library::CapturedChannel>& fresh,
                                           const std::vector<vesk::library::Channel>& stored)
{
    // Channels are compared pair by pair in list order and with exact equality: slots 1, 2 against
    // 2, 1 differ at the first pair, and so does an aim changed by one degree. Two empty lists do
    // not count as a match.
    if (fresh.empty() || fresh.size() != stored.size())
        return false;
    for (std::size_t k = 0; k < fresh.size(); ++k)
    {
        const auto& a = fresh[k];
        const auto& b = stored[k];
        if (b.slot != a.slot || b.input != a.input || b.placement.micModel != a.placement.micModel
            || b.placement.radiusMm != a.placement.radiusMm || b.placement.angleDeg != a.placement.angleDeg
            || b.placement.aimDeg != a.placement.aimDeg || b.placement.distanceMm != a.placement.distanceMm)
            return false;
    }
    return true;
}

void CaptureComponent::saveTakeToSession (std::shared_ptr<PendingCapture> capture)
{
    // The same microphones in the same places as the last captured take is most often a retake of it.
    if (hasLibrary() && ! takes.empty() && takes.back().source == "capture")
    {
        const auto last = takes.back();
        auto& library = libraryHold.store()->library;
        auto stored = library.guard ("The take's channels could not be read",
                                     [&library, &last] { return vesk::library::readChannels (library, last.id); });
        // A failed read only costs the question: after the report, the capture goes on to be saved
        // as a take of its own.
        if (! stored)
            reportFailure (vesk::tr ("The last take could not be read"), stored.failure());
        else if (sameMicsSamePlaces (newTakeRow (*capture).channels, stored.value()))
        {
            const auto label = korvell::appkit::fromUtf8 (vesk::ui::takeLabel (last));
            // Set before the question shows, since refuseWhileCapturing treats it as an unsaved
            // capture and the answer below is compared with it.
            offeredCapture = capture;
            // The capture is over: the status says what it brought while the question waits; the
            // level warnings stay for the status the answer brings.
            const auto warnings = pendingLevelLine;
            setCaptureStatus (vesk::tr ("Captured - replace {take}, keep both or discard?").replace ("{take}", label) + "\n" + capture->summary,
                              false);
            pendingLevelLine = warnings;
            // Keep both is 0, which is also what Escape gives, so dismissing the box loses neither
            // take.
            auto box = keyedQuestion (
                vesk::tr ("Replace {take}?").replace ("{take}", label),
                vesk::tr ("The same mics in the same places as {take}. Replace it with this capture, discard the new "
                          "capture, or keep both takes?").replace ("{take}", label),
                { { vesk::tr ("Keep both"), 0 }, { vesk::tr ("Replace"), 1 }, { vesk::tr ("Discard"), 2 } }, this);
            replaceBox.show (std::move (box), [this, capture, id = last.id, label] (int answer)
            {
                // A newer capture or question took this one's place: its answer changes nothing.
                if (offeredCapture != capture)
                    return;
                offeredCapture.reset();
                if (answer == 2)
                {
                    showCaptureDiscarded (vesk::tr ("Capture discarded - {take} kept unchanged.").replace ("{take}", label));
                    return;
                }
                // Only Replace names a take to overwrite; Keep both reaches the save with
                // replaceTake untouched.
                if (answer == 1)
                    capture->replaceTake = id;
                savePendingCapture (capture);
            }, this);
            // The answer does the saving; going on would save the capture at once, before the user
            // has chosen.
            return;
        }
    }
    // A save that fails for a busy library or a full disk keeps the capture for Retry saving.
    savePendingCapture (std::move (capture));
}
