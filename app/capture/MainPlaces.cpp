/*
 * Typed numbers and slider drags both go through setPlaceValue, which bounds them and stores them
 * in places, the record from which the cards are redrawn. The scan switch, step and end fields
 * write to the place's scan and then to the library through saveScan, while a slider drag saves
 * its scan when it ends. readSessionSetup works the other way and rebuilds places from the
 * session's newest capture and stored scans. Library failures are reported, and what the page
 * holds stays as it was.
 */
#include "app/shell/CaptureComponent.h"

#include "app/capture/CaptureTexts.h"
#include "app/capture/ChannelEdit.h"
#include "app/capture/MicPlaces.h"
#include "app/capture/PlaceCardLook.h"
#include "kit/appkit/Fill.h"
#include "kit/appkit/Utf8Text.h"
#include "model/Tr.h"
#include "model/TypedNumber.h"
#include "persist/ChannelQueries.h"
#include "persist/RigQueries.h"
#include "persist/ScanQueries.h"

#include <cmath>

// The microphone places: rebuilt from the session, held to the speaker, the value rows typed and
// dragged, and the radius scans switched, edited and saved.

namespace
{
// Places 0 to 3 have a scan row; saveScan turns away the other two.
constexpr int kGrillePlaces = 4;
}

// The callbacks take place and row numbers by value, because the loop variables are gone when they
// run. The scan fields' focus callbacks hold a reference to their row, so scanRows must keep its
// elements where they are.
void CaptureComponent::wirePlaceEditing()
{
    auto& tab = captureTab;
    for (int i = 0; i < 6; ++i)
    {
        auto& card = tab.cards[static_cast<std::size_t> (i)];
        card.switchOnButton.setButtonText (vesk::tr ("Switch this mic place on"));
        card.switchOnButton.onClick = [this, i] { switchPlaceOn (i); };
        for (int r = 0; r < static_cast<int> (card.rows.size()); ++r)
        {
            auto& row = card.rows[static_cast<std::size_t> (r)];
            row.slider.onDragStart = [this, i, r]
            {
                selectPlace (i);
                // Puts the stored value back in the field, so half-typed text does not stay beside
                // a moving slider.
                showStoredValue (i, r);
            };
            row.slider.onValueChange = [this, i, r]
            {
                setPlaceValue (i, r, captureTab.cards[static_cast<std::size_t> (i)].rows[static_cast<std::size_t> (r)].slider.getValue());
            };
            // The scan's new start reaches the library once a drag, not at every step of it.
            row.slider.onDragEnd = [this, i, r]
            {
                if (r == vesk::capture::radiusRow && i < kGrillePlaces && places[static_cast<std::size_t> (i)].scan.on)
                    saveScan (i);
            };
            // Return and a lost focus commit alike, so leaving a field keeps a typed number;
            // Escape goes back to the stored one.
            row.editor.onReturnKey = [this, i, r] { commitValueRow (i, r); };
            row.editor.onFocusLost = [this, i, r] { commitValueRow (i, r); };
            row.editor.onEscapeKey = [this, i, r] { revertValueRow (i, r); };
        }
    }
    for (int i = 0; i < kGrillePlaces; ++i)
    {
        auto& row = tab.scanRows[static_cast<std::size_t> (i)];
        // The button flips itself before onClick, so onScanSwitched reads the new state.
        row.scanSwitch.setClickingTogglesState (true);
        row.scanSwitch.onClick = [this, i] { onScanSwitched (i); };
        row.stepEditor.onEdit = [this, i] { onScanStepEdited (i); };
        row.endEditor.onEdit = [this, i] { onScanEndEdited (i); };
        // Leaving a field shows what the scan holds, which every keystroke has already stored,
        // and says so when that is not what was typed.
        row.stepEditor.onFocusLost = [&row, this]
        {
            // Read before refreshPlaceRows rewrites the field. The note needs both texts: this one
            // as typed, and the field's text afterwards as what was kept.
            const auto typed = row.stepEditor.getText().trim();
            const auto kept = vesk::capture::scanStepFrom (typed.toStdString()) ? vesk::typed::Kept::asTyped : vesk::typed::Kept::notTaken;
            refreshPlaceRows();
            if (typed.isNotEmpty())
                noteTyped (vesk::tr ("Scan step"), typed, kept, row.stepEditor.getText() + " mm");
        };
        row.endEditor.onFocusLost = [&row, this]
        {
            const auto typed = row.endEditor.getText().trim();
            const auto number = vesk::typed::readPlain (typed.toStdString());
            // The entry is judged against 0 up to the cone's radius, with half a grid step handed
            // in as the tolerance.
            const auto kept = number ? vesk::typed::keptOf (number, 0, speakerConeMm(), vesk::capture::kGridMm / 2) : vesk::typed::Kept::notTaken;
            refreshPlaceRows();
            // After the refresh an empty field means the scan has no end of its own, which the
            // note words as "the edge".
            const auto value = row.endEditor.getText().isEmpty() ? vesk::tr ("the edge") : row.endEditor.getText() + " mm";
            if (typed.isNotEmpty())
                noteTyped (vesk::tr ("Scan end"), typed, kept, value);
        };
    }

    auto& picture = tab.picture;
    picture.onPress = [this] (juce::Point<float> p) { placementPressed (p); };
    picture.onDrag = [this] (juce::Point<float> p) { placementDragged (p); };
    picture.onRelease = [this] (juce::Point<float> p) { placementReleased (p); };
    picture.onMove = [this] (juce::Point<float> p) { placementHover (p); };
    picture.onExit = [this] { clearHover(); };
    picture.cursorFor = [this] (juce::Point<float> p) { return placementCursor (p); };
}

bool CaptureComponent::inchesShown() const
{
    return distanceUnit.getText() == "in";
}

double CaptureComponent::speakerConeMm() const
{
    return vesk::coneRadiusMm (formSpeakerInches());
}

// All the library reads come before the first change to places, so a failed read reports itself
// and leaves the page's setup whole.
void CaptureComponent::readSessionSetup()
{
    if (! hasLibrary() || ! currentSession)
        return;
    auto& library = libraryHold.store()->library;
    const auto session = currentSession->id;
    // Returns nothing, which lets each failing read report and leave in one statement.
    const auto failed = [this] (const vesk::library::Failure& failure)
    {
        reportFailure (vesk::tr ("The session's setup could not be read"), failure);
    };

    auto takesRead = library.guard ("The takes could not be read", [&library, session] { return vesk::library::readTakes (library, session); });
    if (! takesRead)
        return failed (takesRead.failure());

    // Imported takes say nothing of where microphones stood: the newest capture decides.
    std::optional<std::vector<vesk::library::Channel>> channels;
    const auto& sessionTakes = takesRead.value();
    // Walked from the back, so the last take marked "capture" wins: with a capture followed by two
    // imports, both imports are passed over. If there is none, channels stays unset, which differs
    // from a capture with an empty channel list.
    for (auto take = sessionTakes.rbegin(); take != sessionTakes.rend(); ++take)
    {
        if (take->source != "capture")
            continue;
        const auto id = take->id;
        auto read = library.guard ("The take's channels could not be read", [&library, id] { return vesk::library::readChannels (library, id); });
        if (! read)
            return failed (read.failure());
        channels = std::move (read.value());
        break;
    }

    auto scans = library.guard ("The session's scans could not be read", [&library, session] { return vesk::library::readScans (library, session); });
    if (! scans)
        return failed (scans.failure());

    vesk::ModelNames names;
    for (const auto& model : micModels)
        names[model.id] = model.name;
    // The present places go in as well as what was read, and the result replaces them.
    places = vesk::setupFromSession (places, channels, names, scans.value());
    if (! vesk::anyPlaceOn (places, backIsOpen()))
        places[0].on = true;
    // A stored radius may lie beyond the cone of the speaker now in the form, so the places are
    // clamped before they are shown.
    vesk::clampPlacesToCone (places, formSpeakerInches());

    // Selection, hover and drag are indexes into the old setup; -1 means none. The cards keep
    // their own selected flag, which is cleared in the loop below to match.
    selectedPlace = -1;
    hoverPlace = -1;
    dragPlace = -1;
    dragMoved = false;
    for (std::size_t i = 0; i < places.size(); ++i)
    {
        auto& card = captureTab.cards[i];
        card.selected = false;
        fillModelBox (card.modelBox, korvell::appkit::fromUtf8 (places[i].model));
    }
    refreshPlaceRows();
}

// Keeps at least one place on and the radii within the cone after the speaker changes. The
// returned flags tell the caller which places were moved.
std::array<bool, 6> CaptureComponent::fitPlacesToSpeaker()
{
    if (! vesk::anyPlaceOn (places, backIsOpen()))
        places[0].on = true;
    const auto fit = vesk::clampPlacesToCone (places, formSpeakerInches());
    // The old capture's mark goes only if a microphone was moved; switching place 0 on does not
    // clear it by itself.
    if (std::find (fit.moved.begin(), fit.moved.end(), true) != fit.moved.end())
        afterCaptureReset();
    refreshPlaceRows();
    return fit.moved;
}

juce::String CaptureComponent::valueRowText (int place, int row) const
{
    return korvell::appkit::fromUtf8 (vesk::capture::valueRowText (places[static_cast<std::size_t> (place)], place, row, inchesShown(), speakerConeMm()));
}

// Keeps shownText and the editor's text the same, so the row can tell later typing from what was
// put there. The editor is set without a change message.
void CaptureComponent::showStoredValue (int place, int row)
{
    auto& valueRow = captureTab.cards[static_cast<std::size_t> (place)].rows[static_cast<std::size_t> (row)];
    const auto text = valueRowText (place, row);
    valueRow.shownText = text.toStdString();
    if (valueRow.editor.getText() != text)
        valueRow.editor.setText (text, false);
}

// Stores one bounded value and, for a running scan, moves its start along. It does not write to
// the library: the end of a drag and commitValueRow do that, so the many steps of a drag cost no
// writes.
void CaptureComponent::setPlaceValue (int place, int row, double value)
{
    // The value comes in the unit shown and leaves in the unit stored, millimetres or degrees, so
    // it can go straight into the slot. No result means nothing is changed.
    const auto bounded = vesk::capture::boundedRowValue (place, row, value, inchesShown(), speakerConeMm());
    if (! bounded)
        return;
    auto& slot = places[static_cast<std::size_t> (place)];
    // A reference to the chosen field, so the assignment below writes into the place itself; a row
    // that is neither radius nor distance is the aim.
    double& stored = row == vesk::capture::radiusRow ? slot.radiusMm : row == vesk::capture::distanceRow ? slot.distanceMm : slot.aimDeg;
    // A change smaller than a millionth counts as none: 12.0000004 against a stored 12 returns
    // here. Otherwise a slider step that is bounded to the same value would clear the finished
    // capture's mark.
    if (std::abs (*bounded - stored) < 1e-6)
        return;
    stored = *bounded;
    // A scan goes on from where its microphone now stands.
    if (row == vesk::capture::radiusRow && slot.scan.on)
        slot.scan.startMm = *bounded;
    afterCaptureReset();
    refreshPlaceRows();
}

void CaptureComponent::commitValueRow (int place, int row)
{
    auto& valueRow = captureTab.cards[static_cast<std::size_t> (place)].rows[static_cast<std::size_t> (row)];
    // Taken before the stored value overwrites the field, as the note at the end quotes it.
    const auto typed = valueRow.editor.getText().trim();
    std::optional<vesk::typed::Kept> kept;
    // An untouched or empty field writes nothing, so moving through the fields leaves the values
    // alone and brings up no note.
    if (valueRow.isEdited() && typed.isNotEmpty())
    {
        const auto number = vesk::typed::readPlain (typed.toStdString());
        if (number)
        {
            const auto& slot = places[static_cast<std::size_t> (place)];
            // A copy of the radius, whereas slot is a reference: after setPlaceValue,
            // slot.radiusMm is the new value and the two can be compared.
            const double old = slot.radiusMm;
            setPlaceValue (place, row, *number);
            // Typing has no end of drag to save the scan, so it is saved here, and only if the
            // radius really moved.
            if (row == vesk::capture::radiusRow && slot.scan.on && std::abs (slot.radiusMm - old) >= 1e-6)
                saveScan (place);
        }
        // The slider's range is the row's, in the unit shown.
        kept = number ? vesk::typed::keptOf (number, valueRow.slider.getMinimum(), valueRow.slider.getMaximum(), valueRow.slider.getInterval() / 2)
                      : vesk::typed::Kept::notTaken;
    }
    // What cannot be read, or lies beyond the bounds, gives way to the value the place keeps.
    showStoredValue (place, row);
    // Made after the store is settled, so the note gives the value the place now has and not the
    // number typed.
    if (kept)
        noteTyped (valueRow.label.getText(), typed, *kept, (valueRowText (place, row) + " " + valueRow.unit.getText()).trim());
}

// An empty note means there is nothing to tell, and the status on the page is then left standing.
void CaptureComponent::noteTyped (const juce::String& field, const juce::String& typed, vesk::typed::Kept kept, const juce::String& value)
{
    if (const auto note = vesk::typed::note (field, typed, kept, value); note.isNotEmpty())
        setCaptureStatus (note, true);
}

void CaptureComponent::revertValueRow (int place, int row)
{
    // The text has to go back before the focus is given away: losing focus runs commitValueRow,
    // which would otherwise store the entry being abandoned.
    showStoredValue (place, row);
    captureTab.cards[static_cast<std::size_t> (place)].rows[static_cast<std::size_t> (row)].editor.giveAwayKeyboardFocus();
}

// Switching on takes the step and end from the fields, falling back to the scan's own values when
// they cannot be read. Switching off clears just the flag, so step and end are there for the next
// time.
void CaptureComponent::onScanSwitched (int place)
{
    auto& row = captureTab.scanRows[static_cast<std::size_t> (place)];
    auto& slot = places[static_cast<std::size_t> (place)];
    if (row.scanSwitch.getToggleState())
    {
        const double step = vesk::capture::scanStepFrom (row.stepEditor.getText().toStdString()).value_or (slot.scan.stepMm);
        const double end = vesk::capture::parseMillimetres (row.endEditor.getText().toStdString(), slot.scan.endMm, speakerConeMm());
        // The series starts where the microphone stands now.
        slot.radiusMm = vesk::capture::storedRadius (slot.radiusMm);
        // In order: on, step, end, start. The start uses the radius as rounded on the line above,
        // so microphone and scan begin at the same spot.
        slot.scan = { true, vesk::capture::onGrid (step), end, slot.radiusMm };
    }
    else
        slot.scan.on = false;
    afterCaptureReset();
    refreshPlaceRows();
    // Called for both states: saveScan writes a scan that is on and deletes one that is off.
    saveScan (place);
}

void CaptureComponent::onScanStepEdited (int place)
{
    const auto step = vesk::capture::scanStepFrom (captureTab.scanRows[static_cast<std::size_t> (place)].stepEditor.getText().toStdString());
    // This runs while the user types, so text that is not yet a step leaves the last good one in
    // place.
    if (! step)
        return;
    places[static_cast<std::size_t> (place)].scan.stepMm = *step;
    afterCaptureReset();
    refreshPlaceRows();
    saveScan (place);
}

void CaptureComponent::onScanEndEdited (int place)
{
    // An end beyond the cone is cut to it at once; the entry stays in the field until it is left.
    const auto text = captureTab.scanRows[static_cast<std::size_t> (place)].endEditor.getText().toStdString();
    // The -2 is a fallback no real end can equal: an entry that cannot be read comes back as -2
    // and is dropped by the test below. The limit is -1.5 and not 0 because a negative end stands
    // for "no end" and has to pass.
    const double end = vesk::capture::parseMillimetres (text, -2, speakerConeMm());
    if (end < -1.5)
        return;
    places[static_cast<std::size_t> (place)].scan.endMm = end;
    afterCaptureReset();
    refreshPlaceRows();
    saveScan (place);
}

// Makes the library agree with the place's scan, keyed by session and slot id. It reads places, so
// callers change the slot first. Without a library or an open session, or for a place with no scan
// row, it does nothing.
void CaptureComponent::saveScan (int place)
{
    if (! hasLibrary() || place < 0 || place >= kGrillePlaces || ! currentSession)
        return;
    auto& library = libraryHold.store()->library;
    const auto session = currentSession->id;
    const auto& slot = places[static_cast<std::size_t> (place)];
    const std::string code (vesk::kSlotIds[static_cast<std::size_t> (place)]);

    // Both branches leave their failure here, so there is one report below whichever was tried.
    std::optional<vesk::library::Failure> failure;
    if (slot.scan.on)
    {
        vesk::library::Scan scan;
        scan.place = code;
        scan.stepMm = slot.scan.stepMm;
        // A negative end is left unset in the record, so a scan to the edge is stored without an
        // end and not with a negative number.
        if (slot.scan.endMm >= 0)
            scan.endMm = slot.scan.endMm;
        scan.startMm = slot.scan.startMm;
        // The current position is the microphone's radius now, rounded as stored radii are, and is
        // kept apart from the start.
        scan.currentMm = vesk::capture::storedRadius (slot.radiusMm);
        if (auto written = library.guard ("The scan was not saved", [&library, session, &scan] { vesk::library::writeScan (library, session, scan); }); ! written)
            failure = written.failure();
    }
    else if (auto stopped = library.guard ("The scan was not stopped", [&library, session, &code] { vesk::library::deleteScan (library, session, code); }); ! stopped)
        failure = stopped.failure();
    // The scan on the page stays as set, so the next save tries again.
    if (failure)
        reportFailure (vesk::tr ("The scan was not saved"), *failure);
}

CaptureComponent::PlaceWarnings CaptureComponent::placeWarnings (int place) const
{
    const auto& slot = places[static_cast<std::size_t> (place)];
    // Place 5 counts only while the cabinet's back is open, and a pack session or a place switched
    // off gives no warnings.
    const bool shown = ! packSession && slot.on && (place != 5 || backIsOpen());
    const int input = placeInput[static_cast<std::size_t> (place)];
    // The second flag is for an input beyond the device: with 2 usable inputs, input 2 ("In 3")
    // warns and input 1 does not. A place without an input (-1) does not warn here, nor does any
    // place while no usable inputs are known.
    return { shown && isBlank (slot.model), shown && usableInputs > 0 && input >= usableInputs };
}

// Goes through all six cards without stopping at the first warning, since a card whose fault is
// gone must be told so to lose its tint. The result says whether any card still warns.
bool CaptureComponent::tintPlaceWarnings()
{
    bool warning = false;
    for (int i = 0; i < 6; ++i)
    {
        auto& card = captureTab.cards[static_cast<std::size_t> (i)];
        const auto lacks = placeWarnings (i);
        tintPlaceCard (card, pulse, card.modelBox, lacks.noModel);
        tintPlaceCard (card, pulse, card.inputBox, lacks.noInput);
        warning = warning || lacks.noModel || lacks.noInput;
    }
    return warning;
}
