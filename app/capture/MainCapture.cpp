/*
 * Connects the Capture page's controls to the component and redraws the page from its state. The
 * place arrays, the form and the engine's flags are the source; handlers change them and then call
 * a refresh. refreshPlaceRows rebuilds cards and scan rows and goes on to the pictures and
 * refreshCapturePage, which works out the first problem, the ready line, the buttons and the
 * status. The level meters take a shorter path and refresh the page only when a level class or the
 * noise state changes.
 */
#include "app/shell/CaptureComponent.h"

#include "app/capture/CaptureTexts.h"
#include "app/capture/MicPlaces.h"
#include "app/capture/PlaceCardLook.h"
#include "app/shell/Navigation.h"
#include "app/shell/RateState.h"
#include "app/widgets/CaptureUi.h"
#include "export/MicPlacement.h"
#include "export/NameInputs.h"
#include "kit/appkit/Brand.h"
#include "kit/appkit/Fill.h"
#include "kit/appkit/MicGlyphs.h"
#include "kit/appkit/Utf8Text.h"
#include "model/Tr.h"
#include "persist/RigField.h"
#include "report/PlacementPicture.h"

#include <cmath>

// The Capture page's wiring and its refresh: the ready line, the Capture button, the page steps,
// the status line with its advice, the device line, the place cards and the failure batches.

namespace
{
constexpr int kRearPlace = 5;

// The seconds serve both as the text and as the combo box's item id, so the selected id is the
// sweep length itself. The tail is text for display only.
struct SweepChoice
{
    int seconds;
    const char* tail;
};
constexpr std::array<SweepChoice, 4> kSweepChoices { { { 5, "1.0" }, { 10, "1.6" }, { 15, "2.2" }, { 20, "2.7" } } };

constexpr std::array<const char*, 4> kReadyItems { "Device (Setup)", "Rig described", "Mics configured", "Levels set" };
// These are the short names on the toolbar switches; kPlaceLetters holds the letters used on
// cards, scan rows and pictures. Both are indexed by place, so their order must match the place
// arrays.
constexpr std::array<const char*, 6> kSwitchTexts { "A", "B", "C", "D", "Room", "Rear" };
constexpr std::array<const char*, 6> kPlaceLetters { "A", "B", "C", "D", "E", "F" };

juce::Colour toneColour (vesk::capture::StatusLine::Tone tone)
{
    switch (tone)
    {
        case vesk::capture::StatusLine::amber: return captureui::kAmber;
        case vesk::capture::StatusLine::clipRed: return CaptureComponent::kClipRed;
        case vesk::capture::StatusLine::dim: break;
    }
    return captureui::kDim;
}

std::string colourHex (juce::Colour colour)
{
    // Passing false leaves the alpha out, which gives "#" and six hex digits.
    return "#" + colour.toDisplayString (false).toStdString();
}

// "A · Grille" to "D · Grille", "E · Room", "F · Rear · open back".
juce::String placeTitle (int place)
{
    const juce::String dot (juce::CharPointer_UTF8 (" \xc2\xb7 "));
    const auto letter = juce::String (kPlaceLetters[static_cast<std::size_t> (place)]);
    if (place < 4)
        return letter + dot + vesk::tr ("Grille");
    if (place == 4)
        return letter + dot + vesk::tr ("Room");
    return letter + dot + vesk::tr ("Rear") + dot + vesk::tr ("open back");
}

// The zone of a grille radius in its short word: "Cap", "Cap Edge", "Cone", "Cone Edge".
std::string zoneShortWord (double radiusMm, double speakerInches)
{
    // "Center " is seven characters long, so "Center Cap" becomes "Cap"; a zone without that
    // prefix passes unchanged.
    const auto zone = vesk::zoneOf (radiusMm, speakerInches);
    return zone.starts_with ("Center ") ? zone.substr (7) : zone;
}

// The drawing of a place's model: its catalogue entry, else its kind's generic one; none while the
// name is blank.
const korvell::appkit::micglyphs::Glyph* placeGlyphOf (const std::string& model)
{
    const int kind = vesk::placement::micKind (model);
    if (kind > 2)
        return nullptr;
    if (const auto* entry = korvell::appkit::micglyphs::find (model))
        return entry;
    // The check above leaves kinds up to 2, which index the generic drawings directly.
    return &korvell::appkit::micglyphs::fallbacks[static_cast<std::size_t> (kind)];
}

// The whole degrees, halves away from zero, and "°".
std::string degreesText (double degrees)
{
    // NaN and infinity are shown as 0, since llround has no defined result for them.
    return std::to_string (static_cast<long long> (std::llround (std::isfinite (degrees) ? degrees : 0.0))) + "\xc2\xb0";
}

// Where a radius scan stands: "{index} of {total}", from the start to the end or the cone's edge.
std::string scanPosition (const vesk::MicSlot& place, double cone)
{
    const auto& scan = place.scan;
    // A negative or non-finite end stands for the cone's edge, and a stated end beyond the cone is
    // cut to it.
    const double end = std::isfinite (scan.endMm) && scan.endMm >= 0 ? std::min (cone, scan.endMm) : cone;
    const double start = std::clamp (scan.startMm, 0.0, cone);
    // The 1e-9 keeps a step that falls exactly on the end from being lost to rounding. From 0 to
    // 20 mm in steps of 5 the total is 4 + 1 = 5, and a mic at 10 mm has k = 2 and reads "3 of 5".
    // The step must not be 0; refreshPlaceRows asks only from 1 mm up.
    const long total = static_cast<long> (std::floor ((std::abs (end - start) + 1e-9) / scan.stepMm)) + 1;
    const long k = std::lround (std::abs (place.radiusMm - scan.startMm) / scan.stepMm);
    // A radius moved beyond the scan's end would count past the total, so the index is held to it.
    const long index = k < 0 ? 1 : std::min (k + 1, total);
    return korvell::appkit::i18n::fill (vesk::tr ("{index} of {total}"), { { "index", juce::String (index) }, { "total", juce::String (total) } })
        .toStdString();
}

void setEnabledLook (juce::Button& button, bool enabled, const juce::String& tooltip)
{
    // Only the opacity and the tooltip change. The button stays enabled in JUCE's sense, so a
    // click still runs its handler; the tooltip says what is lacking.
    constexpr float kDisabledAlpha = 0.45f;
    button.setAlpha (enabled ? 1.0f : kDisabledAlpha);
    button.setTooltip (enabled ? juce::String() : tooltip);
}
}

// Opens a batch for the lifetime of this object and remembers whether one was open already. In
// nested scopes only the outermost guard has wasOpen false, so the failures of the whole flow
// appear as one text.
CaptureComponent::FailureBatch::FailureBatch (CaptureComponent& c) : owner (c), wasOpen (c.failures.open())
{
}

CaptureComponent::FailureBatch::~FailureBatch()
{
    // Runs on every way out of the scope, early returns included. An inner guard gets nothing back
    // here and leaves the collected text to the outer one.
    if (const auto text = owner.failures.close (wasOpen))
        owner.showStatus (*text);
}

void CaptureComponent::wireCapturePage()
{
    auto& tab = captureTab;
    for (const auto& choice : kSweepChoices)
        tab.sweepLength.addItem (korvell::appkit::i18n::fill (vesk::tr ("Sweep {seconds} s, tail {tail} s"),
                                                              { { "seconds", juce::String (choice.seconds) }, { "tail", choice.tail } }),
                                 choice.seconds);
    // The selection is set without a notification, so filling the box does not look like a choice
    // by the user.
    tab.sweepLength.setSelectedId (kSweepChoices.front().seconds, juce::dontSendNotification);
    tab.sweepLength.setTooltip (vesk::tr ("Sweep length. Longer = cleaner IR (+3 dB SNR per doubling) and more room for the "
                                          "amp's harmonics; keep one length per session."));

    tab.captureButton.setButtonText (vesk::tr ("Capture"));
    tab.captureButton.onClick = [this] { tryCapture(); };
    tab.noiseButton.setClickingTogglesState (true);
    tab.noiseButton.onClick = [this] { onNoiseToggled(); };
    refreshNoiseButton();

    for (std::size_t i = 0; i < kReadyItems.size(); ++i)
        tab.ready.labels[i] = vesk::tr (kReadyItems[i]).toStdString();
    tab.ready.onClick = [this] (int item)
    {
        // The items follow kReadyItems. The last two, microphones and levels, both lead to the
        // place of the first problem, read at the moment of the click.
        if (item == 0)
            openSetupWindow();
        else if (item == 1)
            pages.show (sessionPage);
        else
            selectPlace (firstProblem.place);
    };

    tab.retrySave.setButtonText (vesk::tr ("Retry saving"));
    tab.retrySave.onClick = [this]
    {
        // The kept capture may be gone by the time of the click, so it is looked at then and not
        // when the handler is set.
        if (keptCapture != nullptr)
            savePendingCapture (keptCapture);
    };
    tab.discard.setButtonText (vesk::tr ("Discard"));
    tab.discard.onClick = [this] { discardUnsaved(); };

    tab.prevNext.setPages (vesk::tr ("Session"), vesk::tr ("Mix"));
    tab.prevNext.prev.onClick = [this] { pages.show (sessionPage); };
    // Previous and next always switch; a step the session has not reached is only dimmed.
    tab.prevNext.next.onClick = [this] { pages.show (mixPage); };

    // Escape clears the selection, because -1 is not a usable place.
    tab.onEscape = [this] { selectPlace (-1); };

    // The loop variable is captured by value, so each handler keeps its own place number after the
    // loop has moved on.
    for (int i = 0; i < 6; ++i)
    {
        auto& button = tab.toolbar.switches[static_cast<std::size_t> (i)];
        button.setButtonText (vesk::tr (kSwitchTexts[static_cast<std::size_t> (i)]));
        button.setTooltip (vesk::tr ("Switch this mic place on"));
        button.onClick = [this, i] { switchPlaceOn (i); };

        auto& card = tab.cards[static_cast<std::size_t> (i)];
        card.onClick = [this, i] { selectPlace (i); };
        card.closeButton.setTooltip (vesk::tr ("Switch this mic place off"));
        card.closeButton.onClick = [this, i] { switchPlaceOff (i); };
        card.inputBox.setTooltip (vesk::tr ("The input this mic is plugged into"));
        card.inputBox.setTextWhenNothingSelected (vesk::tr ("No input"));
        card.modelBox.setTextWhenNothingSelected (vesk::tr ("Choose a model"));
        card.inputBox.onChange = [this, i] { onInputChosen (i); };
        card.modelBox.onChange = [this, i] { onModelChosen (i); };
    }
    for (std::size_t i = 0; i < tab.scanRows.size(); ++i)
    {
        auto& row = tab.scanRows[i];
        row.scanSwitch.setButtonText (vesk::tr ("Scan"));
        row.scanSwitch.setTooltip (vesk::tr ("Scan: after each saved take the mic moves one step along its radius"));
        row.stepLabel.setText (vesk::tr ("step"), juce::dontSendNotification);
        row.toLabel.setText (vesk::tr ("to"), juce::dontSendNotification);
        row.endEditor.setTextToShowWhenEmpty (vesk::tr ("edge"), captureui::kDim);
    }

    reviewTab.onEditChannel = [this] (int index) { showChannelEditor (index); };
    reviewTab.onDeleteChannel = [this] (int index) { confirmDeleteChannel (index); };

    wirePlaceEditing();
    loadMicModels();
    // Comes last, so the first refresh already finds the switches, cards and rows with their texts
    // set.
    refreshPlaceRows();
}

void CaptureComponent::selectPlace (int place)
{
    // The range is tested before the place is used as an index. The rear place counts only while
    // the back is open.
    const bool usable = place >= 0 && place < 6 && (place != kRearPlace || backIsOpen());
    // A place that is off or unusable becomes -1, so asking for it clears the selection instead of
    // keeping the old one.
    const int target = usable && places[static_cast<std::size_t> (place)].on ? place : -1;
    // Nothing below runs for an unchanged selection, so clicking the selected card again neither
    // scrolls nor redraws.
    if (target == selectedPlace)
        return;
    selectedPlace = target;
    for (std::size_t i = 0; i < captureTab.cards.size(); ++i)
    {
        auto& card = captureTab.cards[i];
        const bool selected = static_cast<int> (i) == selectedPlace;
        if (card.selected != selected)
        {
            card.selected = selected;
            card.repaint();
        }
    }
    if (selectedPlace >= 0)
    {
        const auto& card = captureTab.cards[static_cast<std::size_t> (selectedPlace)];
        const auto visible = captureTab.cardList.getViewArea();
        // The list scrolls only when part of the card is out of view, and then puts its top edge
        // at the top of the view.
        if (card.getY() < visible.getY() || card.getBottom() > visible.getBottom())
            captureTab.cardList.setViewPosition (0, card.getY());
    }
    refreshPlacementPictures();
}

void CaptureComponent::switchPlaceOn (int place)
{
    // The place must be 0 to 5: it is used as an index without a test. The switches pass their own
    // loop number.
    const auto i = static_cast<std::size_t> (place);
    places[i].on = true;
    // A level measured before the place was switched off says nothing about the mic now, so the
    // place starts again without one.
    levelStates[i] = vesk::capture::kNoLevel;
    afterCaptureReset();
    refreshPlaceRows();
}

void CaptureComponent::switchPlaceOff (int place)
{
    const bool backOpen = backIsOpen();
    // The back's state is read once and captured by value, so the check of this place and the
    // count below use the same answer.
    const auto usable = [backOpen] (int p) { return p >= 0 && p < 6 && (p != kRearPlace || backOpen); };
    if (! usable (place) || ! places[static_cast<std::size_t> (place)].on)
        return;
    // Only usable places count. With A on and the rear mic on behind a closed back the count is 1,
    // so A cannot be switched off.
    int onCount = 0;
    for (int p = 0; p < 6; ++p)
        onCount += usable (p) && places[static_cast<std::size_t> (p)].on ? 1 : 0;
    // The last place that is on stays on.
    if (onCount <= 1)
        return;
    places[static_cast<std::size_t> (place)].on = false;
    // Selection and hover must not go on pointing at a place that is no longer shown;
    // refreshPlaceRows below redraws the pictures with both cleared.
    if (selectedPlace == place)
        selectedPlace = -1;
    if (hoverPlace == place)
        hoverPlace = -1;
    afterCaptureReset();
    refreshPlaceRows();
}

// Copies the state of the places into all cards, switches and scan rows, shown or not. The steps
// after the loop depend on it: visibility uses the two arrays filled here, and the layout follows
// the visibility.
void CaptureComponent::refreshPlaceRows()
{
    auto& tab = captureTab;
    const bool backOpen = backIsOpen();
    const double speakerInches = formSpeakerInches();
    const double cone = vesk::coneRadiusMm (speakerInches);
    int onCount = 0;
    // Counted ahead of the main loop because each card's close button depends on the total.
    for (int i = 0; i < 6; ++i)
        onCount += places[static_cast<std::size_t> (i)].on && (i != kRearPlace || backOpen) ? 1 : 0;

    std::array<bool, 6> cardShown {}, switchShown {};
    for (int i = 0; i < 6; ++i)
    {
        const auto index = static_cast<std::size_t> (i);
        const auto& place = places[index];
        // A closed back hides the rear card without touching its on flag, so the place returns as
        // it was when the back is opened.
        const bool blocked = i == kRearPlace && ! backOpen;
        cardShown[index] = ! blocked && place.on;
        // In a pack session no switches are offered. Otherwise the rear switch stays visible
        // behind a closed back, but disabled and with a tooltip that gives the reason.
        switchShown[index] = (blocked || ! place.on) && ! packSession;
        const auto colour = korvell::appkit::brand::slotColours[index];

        auto& card = tab.cards[index];
        card.isGrille = i < 4;
        setPlaceColour (card, colour);
        card.title.setText (placeTitle (i), juce::dontSendNotification);
        inputLabel (i);
        if (const bool selected = i == selectedPlace; card.selected != selected)
        {
            card.selected = selected;
            card.repaint();
        }

        // Hidden on the last place that is on, in step with switchPlaceOff, which would refuse
        // that click.
        card.closeButton.setVisible (cardShown[index] && onCount > 1);
        card.switchOnButton.setVisible (! place.on && ! packSession);
        card.setGlyph (micGlyphSvg (placeGlyphOf (place.model), colourHex (colour)), isBlank (place.model) ? 0.35f : 1.0f);
        // A box never filled shows the empty text of a place without a model, yet offers nothing.
        if (card.modelBox.getNumItems() == 0 || card.modelBox.getText().toStdString() != place.model)
            fillModelBox (card.modelBox, korvell::appkit::fromUtf8 (place.model));
        placementEditorLabels (i);
        card.resized();

        auto& button = tab.toolbar.switches[index];
        // The other five places can be switched on whatever the back is, so only the rear switch
        // changes its state and tooltip.
        if (i == kRearPlace)
        {
            button.setEnabled (backOpen);
            button.setTooltip (backOpen ? vesk::tr ("Switch this mic place on") : vesk::tr ("Needs an open back (set it on the Session page)"));
        }

        if (i < 4)
        {
            auto& row = tab.scanRows[index];
            const auto& scan = place.scan;
            row.colour = colour;
            row.title = std::string (kPlaceLetters[index]) + " \xc2\xb7 " + zoneShortWord (place.radiusMm, speakerInches);
            row.summary = "r " + mmText (place.radiusMm) + " mm \xc2\xb7 "
                          + (place.aimDeg > 0 ? fillText (vesk::tr ("turned {angle} to the cap").toStdString(), { { "angle", degreesText (place.aimDeg) } })
                                              : vesk::tr ("on-axis").toStdString());
            // Set without a notification: this shows the stored state, and must not run the
            // switch's handler as if the user had clicked.
            row.scanSwitch.setToggleState (scan.on, juce::dontSendNotification);
            // A field being typed in keeps its text until it is left.
            if (! row.stepEditor.hasKeyboardFocus (true))
                row.stepEditor.setText (korvell::appkit::fromUtf8 (mmText (scan.stepMm)), false);
            // A negative end leaves the field empty, and the editor then shows its placeholder
            // "edge".
            if (! row.endEditor.hasKeyboardFocus (true))
                row.endEditor.setText (scan.endMm >= 0 ? korvell::appkit::fromUtf8 (mmText (scan.endMm)) : juce::String(), false);
            // The test for a step of at least 1 mm also protects scanPosition, which divides by
            // the step.
            row.caption.setText (scan.on && scan.stepMm >= 1 ? korvell::appkit::fromUtf8 (scanPosition (place, cone)) : juce::String(),
                                 juce::dontSendNotification);
            row.expanded = scan.on;
            for (auto* child : std::initializer_list<juce::Component*> { &row.stepLabel, &row.stepUnit, &row.toLabel, &row.endUnit,
                                                                         &row.caption, &row.stepEditor, &row.endEditor })
                child->setVisible (scan.on);
            // A scan that is on keeps its switch even when radius scanning is off in general, so
            // it can still be switched off.
            row.scanSwitch.setVisible (radiusScanOn || scan.on);
            // Called directly because JUCE calls resized only when a component's size changes,
            // while here the texts and the expanded state may have changed at the same size.
            row.resized();
            row.repaint();
        }
    }
    tintPlaceWarnings();
    applyPlaceVisibility (cardShown, switchShown);
    refreshPlacementPictures();
    refreshCapturePage();
}

void CaptureComponent::applyPlaceVisibility (const std::array<bool, 6>& cardShown, const std::array<bool, 6>& switchShown)
{
    auto& tab = captureTab;
    for (std::size_t i = 0; i < 6; ++i)
    {
        // Visibility is set for all six places before any layout runs, because the layouts below
        // depend on what is visible.
        tab.cards[i].setVisible (cardShown[i]);
        tab.toolbar.switches[i].setVisible (switchShown[i]);
        // A scan row needs its card shown as well, so a place that is off has no row even if its
        // scan flag is still set.
        if (i < 4)
            tab.scanRows[i].setVisible (cardShown[i] && (radiusScanOn || places[i].scan.on));
    }
    tab.resized();
    // The header sizes the switches' row by the switches shown.
    layoutHeaderStrip();
    tab.toolbar.resized();
}

// Fills the value rows of one card: distance for every place, radius and angle for the four grille
// places. Stored values are in millimetres; the unit, range and step follow the unit shown.
void CaptureComponent::placementEditorLabels (int place)
{
    const auto index = static_cast<std::size_t> (place);
    auto& card = captureTab.cards[index];
    const auto& slot = places[index];
    const bool inches = inchesShown();
    const bool grille = place < 4;
    const double cone = speakerConeMm();
    const juce::String lengthUnit (inches ? "in" : "mm");
    const double lengthStep = inches ? 0.1 : 1.0;
    // Inches are rounded to a tenth and millimetres to whole numbers: 63 mm shows as 2.5 in, from
    // 2.48. Negative and non-finite values show as 0.
    const auto shown = [inches] (double mm)
    {
        const double d = std::isfinite (mm) && mm > 0 ? mm : 0.0;
        return inches ? std::round (d / 25.4 * 10) / 10 : std::round (d);
    };

    // Range and value first; the editor's text only while nobody is typing in it.
    const auto setValueRow = [this, &card, place] (int r, const juce::String& label, const juce::String& tooltip, const juce::String& unit,
                                                   double maximum, double step, double value)
    {
        auto& row = card.rows[static_cast<std::size_t> (r)];
        row.label.setText (label, juce::dontSendNotification);
        row.unit.setText (unit, juce::dontSendNotification);
        row.slider.setTooltip (tooltip);
        row.editor.setTooltip (tooltip);
        // The range is touched only when it really changed, with a tolerance because limits
        // converted to inches are seldom exact.
        if (std::abs (row.slider.getMaximum() - maximum) >= 1e-6 || std::abs (row.slider.getInterval() - step) >= 1e-6)
            row.slider.setRange (0.0, maximum, step);
        // A slider clamps the value to its current range, so the range has to be set first: at a
        // maximum of 10, a value of 50 would be cut to 10 before the maximum rose to 100.
        row.slider.setValue (value, juce::dontSendNotification);
        if (row.isEdited())
            return;
        showStoredValue (place, r);
    };

    static constexpr std::array<const char*, 3> kDistanceTips { "From the mic's tip to the grille cloth", "From the mic to the cab",
                                                                "From the mic to the cab's back" };
    // The tips are indexed by type of place: 0 for the grille, 1 for the room at place 4, 2 for
    // the rear.
    setValueRow (vesk::capture::distanceRow, vesk::tr ("Distance"), vesk::tr (kDistanceTips[grille ? 0 : (place == 4 ? 1 : 2)]), lengthUnit,
                 vesk::capture::largestShown (vesk::capture::distanceLimitMm (place), inches), lengthStep, shown (slot.distanceMm));
    // Room and rear have only a distance; their radius and angle rows are left untouched.
    if (! grille)
        return;
    setValueRow (vesk::capture::radiusRow, vesk::tr ("Radius"), vesk::tr ("From the speaker's centre"), lengthUnit,
                 vesk::capture::largestShown (cone, inches), lengthStep, shown (slot.radiusMm));
    setValueRow (vesk::capture::angleRow, vesk::tr ("Angle"), vesk::tr ("Turned toward the cap, 0 to 60 degrees"),
                 juce::String (juce::CharPointer_UTF8 ("\xc2\xb0")), 60.0, 1.0, slot.aimDeg);
}

// Gathers everything the placement picture depends on into one value. It changes nothing in the
// component, so it can be called at any time on the thread that owns these members.
vesk::placement::Scene CaptureComponent::placementScene() const
{
    vesk::placement::Scene scene;
    const bool backOpen = backIsOpen();
    scene.speakerInches = formSpeakerInches();
    scene.closedBack = backOpen ? 0 : 1;
    scene.violet = colourHex (korvell::appkit::brand::violet);
    scene.lilac = colourHex (korvell::appkit::brand::lilac);
    scene.orange = colourHex (korvell::appkit::brand::orange);
    scene.pulse = pulse;
    const bool noiseOn = engine.testNoise.load();
    for (std::size_t i = 0; i < 6; ++i)
    {
        const auto& place = places[i];
        auto& slot = scene.slots[i];
        // Uses the same rule as the cards, so picture and list show the same places.
        slot.present = place.on && (static_cast<int> (i) != kRearPlace || backOpen);
        slot.colour = colourHex (korvell::appkit::brand::slotColours[i]);
        slot.kind = vesk::placement::micKind (place.model);
        slot.glyph = placeGlyphOf (place.model);
        // 0 means no drawing, 1 a glyph without a side address and 2 one with it. The null test
        // comes first because it guards the access to the glyph.
        slot.address = slot.glyph == nullptr ? 0 : (slot.glyph->sideAddress != 0 ? 2 : 1);
        slot.radiusMm = place.radiusMm;
        slot.aimDeg = place.aimDeg;
        slot.angleDeg = place.angleDeg;
        slot.distanceMm = place.distanceMm;
        slot.scan = { place.scan.on, place.scan.stepMm, place.scan.endMm };
        const auto lacks = placeWarnings (static_cast<int> (i));
        // Draws attention to a place that lacks a model or an input, whether or not it is switched
        // on.
        slot.attention = lacks.noModel || lacks.noInput;
        const int state = levelStates[i];
        // Level marks appear only while the test noise plays. A state outside 0 to 3 is drawn as
        // 0.
        slot.mark = noiseOn && state >= 0 && state <= 3 ? state : 0;
    }
    return scene;
}

vesk::placement::Labels CaptureComponent::placementLabels() const
{
    vesk::placement::Labels labels;
    labels.frontTitle = vesk::tr ("The speaker from the front").toStdString();
    labels.sideTitle = vesk::tr ("The speaker from the side").toStdString();
    const bool inches = distanceUnit.getText() == "in";
    for (std::size_t i = 0; i < 6; ++i)
    {
        const auto& place = places[i];
        auto& slot = labels.slots[i];
        slot.letter = kPlaceLetters[i];
        // The labels carry finished text, so the unit and the rounding are settled here and not in
        // the drawing code.
        slot.distance = distanceWithUnit (inches, place.distanceMm);
        slot.aim = degreesText (place.aimDeg);
    }
    return labels;
}

void CaptureComponent::refreshPlacementPictures()
{
    const auto scene = placementScene();
    auto& stored = captureTab.geometry;
    // Starts from the frame of the last drawing, because geometryOf takes the previous geometry as
    // well as the scene.
    vesk::placement::Geometry geometry { stored.left, stored.top, stored.width, stored.height, stored.shift, stored.valid != 0, stored.roomX, stored.roomY };
    // While a microphone is being dragged the frame stays put, so the picture does not rescale
    // under the pointer.
    if (dragPlace < 0 || ! dragMoved)
    {
        const auto next = vesk::placement::geometryOf (scene, geometry);
        const auto same = [] (double a, double b) { return std::abs (a - b) < 1e-6; };
        const bool frameSame = same (next.viewX, geometry.viewX) && same (next.viewY, geometry.viewY) && same (next.viewWidth, geometry.viewWidth)
                               && same (next.viewHeight, geometry.viewHeight);
        // Only a changed frame or front shift needs a new layout. A moved room spot is stored but
        // does not cause one.
        const bool relayout = ! frameSame || ! same (next.frontShift, geometry.frontShift);
        geometry = next;
        stored = { geometry.viewX, geometry.viewY, geometry.viewWidth, geometry.viewHeight, geometry.frontShift,
                   geometry.hasRoomSpot ? 1.0 : 0.0, geometry.roomX, geometry.roomY };
        if (relayout)
            captureTab.resized();
    }
    // The picture itself is drawn on every call. During a drag it uses the stored frame, so the
    // mic moves while the view keeps its scale.
    const auto svg = vesk::placement::svg (scene, placementLabels(), { selectedPlace, hoverPlace }, geometry);
    captureTab.picture.setSvg (svg, static_cast<float> (geometry.viewWidth), static_cast<float> (geometry.viewHeight));
}

// Brings the live meters up to date and decides per card between meter and response curve. Costly
// refreshes of picture and page wait until something they show has changed.
void CaptureComponent::refreshLevelMeters()
{
    const bool noiseOn = engine.testNoise.load();
    // Starting or stopping the noise counts as a change by itself, since the level marks in the
    // picture come and go with it.
    bool changed = noiseOn != noiseShown;
    noiseShown = noiseOn;
    const bool backOpen = backIsOpen();
    const bool sweeping = captureBusy();
    for (std::size_t i = 0; i < 6; ++i)
    {
        auto& card = captureTab.cards[i];
        const bool hasInput = placeInput[i] >= 0;
        const auto& meter = meters[i];
        constexpr float kMeterStepDb = 0.05f; // smaller moves are not worth a repaint
        // The comparison is with the level last drawn, not last measured, so slow drift still gets
        // through: three moves of 0.02 dB add up to 0.06 and cause a repaint.
        if (std::abs (meter.levelDb - card.meter.level) >= kMeterStepDb || card.meter.active != hasInput)
        {
            card.meter.level = meter.levelDb;
            card.meter.active = hasInput;
            card.meter.repaint();
        }
        const auto readout = vesk::capture::levelReadout (hasInput, meter.heldDb);
        card.levelText.setText (korvell::appkit::fromUtf8 (readout.text), juce::dontSendNotification);
        card.levelText.setColour (juce::Label::textColourId, readout.green ? captureui::kGreen : captureui::kDim);

        // A running sweep is measured live: the last capture's curve waits until it is analysed.
        const bool showCurve = ! noiseOn && ! sweeping && ! card.response.points.empty();
        card.response.setVisible (showCurve);
        card.responseNote.setVisible (showCurve);
        card.meter.setVisible (! showCurve);
        card.levelText.setVisible (! showCurve);

        // Classes change only while the noise plays, so the last one stays after it stops and
        // refreshCapturePage can still judge the levels by it.
        if (! hasInput || ! noiseOn || (i == kRearPlace && ! backOpen) || ! places[i].on)
            continue;
        // The class comes from the held level, and an unchanged class does not set the flag, so
        // steady noise does not redraw the page.
        if (const int state = vesk::capture::levelClass (meter.heldDb); levelStates[i] != state)
        {
            levelStates[i] = state;
            changed = true;
        }
    }
    if (changed)
    {
        // The picture comes from levelStates, so both refreshes wait until the loop has updated
        // all places.
        refreshPlacementPictures();
        refreshCapturePage();
    }
}

vesk::library::Rig CaptureComponent::formRig() const
{
    const auto& form = sessionTab.cabForm;
    return vesk::rigFromForm (form.lists, form.rigForm());
}

bool CaptureComponent::rigComplete() const
{
    // Complete means that missingRigFields finds nothing in the form as it stands now; no result
    // is cached.
    return vesk::missingRigFields (formRig()).empty();
}

bool CaptureComponent::backIsOpen() const
{
    return sessionTab.cabForm.backIsOpen();
}

double CaptureComponent::formSpeakerInches() const
{
    const auto& form = sessionTab.cabForm;
    const int size = form.rigForm().speakerSize;
    // With no size chosen, or an index outside the list, 12 inches stands in, so the geometry
    // always has a speaker to work with.
    if (size < 0 || size >= static_cast<int> (form.lists.speakerSizes.size()))
        return 12.0;
    return form.lists.speakerSizes[static_cast<std::size_t> (size)].inches;
}

int CaptureComponent::usableInput (int place) const
{
    const int input = placeInput[static_cast<std::size_t> (place)];
    // An input the open device lacks counts as none: with 2 usable inputs, a stored 2 gives -1.
    // The stored choice itself is not changed, so it counts again when a device with more inputs
    // is opened.
    return input >= 0 && input < std::max (usableInputs, 0) ? input : -1;
}

juce::String CaptureComponent::rateAdvice() const
{
    const auto note = vesk::openDeviceRateNote (deviceRule);
    return korvell::appkit::fromUtf8 (vesk::capture::rateAdvice (vesk::rateState (deviceRule), vesk::openDeviceRate (deviceRule), note.askedRateHz));
}

void CaptureComponent::refreshDeviceLine()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    // The pointer is tested before isOpen is called on it. A device that is open but breaks the
    // device rule, or has no usable input, is shown as still to be chosen.
    if (usableInputs > 0 && deviceRule.matches() && device != nullptr && device->isOpen())
    {
        const auto text = korvell::appkit::i18n::fill (vesk::tr ("{device} \xc2\xb7 {rate} kHz"),
                                                       { { "device", korvell::appkit::fromUtf8 (vesk::capture::deviceLineName (device->getName().toStdString())) },
                                                         { "rate", korvell::appkit::fromUtf8 (khzText (device->getCurrentSampleRate())) } });
        header.setDevice (text, false);
    }
    else
        header.setDevice (vesk::tr ("Choose audio device"), true);
}

void CaptureComponent::setCaptureStatus (const juce::String& text, bool warning)
{
    captureStatus = text;
    captureWarning = warning;
    // The pending level line belongs to this one message: it is taken over and emptied, so the
    // next status starts without it unless a new one was set.
    levelLine = std::exchange (pendingLevelLine, {});
    refreshCapturePage();
}

// Works out what stands in the way of a capture and shows it on the ready line, the buttons and
// the status line. firstProblem must be set first: the flags, the status facts and later clicks on
// the ready line all read it.
void CaptureComponent::refreshCapturePage()
{
    auto& tab = captureTab;
    const bool backOpen = backIsOpen();
    // The problem check is given usable inputs, not stored ones, so an input missing from the open
    // device counts as no input.
    std::array<int, 6> usable {};
    for (int i = 0; i < 6; ++i)
        usable[static_cast<std::size_t> (i)] = usableInput (i);
    firstProblem = vesk::capture::firstPlaceProblem (places, backOpen, usable, levelStates);

    refreshDeviceLine();
    // A new sweep measures again: the last take's peaks do not stand beside its live meters.
    if (captureRunning)
        clearPlaceNotes();
    const bool rigDone = rigComplete();
    const bool deviceReady = usableInputs > 0 && deviceRule.matches();
    using Kind = vesk::capture::PlaceProblem::Kind;
    const int kind = firstProblem.kind;
    // The order is that of kReadyItems. A missing model, a missing input or a shared one clears
    // both the third and the fourth flag; any other problem, such as a level, clears only the
    // fourth.
    const std::array<bool, 4> ok { deviceReady, rigDone, kind != Kind::noModel && kind != Kind::noInput && kind != Kind::sharedInput,
                                   kind == Kind::none };
    const std::string readyText = packSession ? vesk::tr ("Capture unavailable \xe2\x80\x94 start your own session").toStdString()
                                              : std::string();
    // The ready line is repainted only when a flag or the message differs, as this function runs
    // often during noise and capture.
    if (ok != tab.ready.ok || readyText != tab.ready.message)
    {
        tab.ready.ok = ok;
        tab.ready.message = readyText;
        tab.ready.repaint();
    }

    // A capture in progress has several stages, held in separate flags; any one of them keeps the
    // button off, as does a pack session.
    tab.captureButton.setEnabled (ok[0] && ok[1] && ok[2] && ok[3] && ! captureRunning && ! engine.sweepRunning.load()
                                  && ! isUpdatePending() && ! packSession);
    // The sweep owns the outputs until its recording is analysed: the noise waits, dimmed.
    tab.noiseButton.setEnabled (! packSession && ! captureBusy());
    refreshNavChain();

    bool scanning = false;
    // Only the grille places can scan, and a scan on a place that is off does not count.
    for (std::size_t i = 0; i < 4; ++i)
        scanning = scanning || (places[i].on && places[i].scan.on);
    // While a scan is on, the base text stays "Capture" even after a take, since the next take is
    // at a new position.
    const auto base = vesk::tr (! scanning && capturedMark ? "Capture again" : "Capture").toStdString();
    const auto piece = vesk::tr ("{model} @ {radius} mm ({index} of {total})").toStdString();
    const auto caption = korvell::appkit::fromUtf8 (
        vesk::capture::captureButtonText (places, base, piece, vesk::tr ("mic").toStdString(), formSpeakerInches()));
    // The button's width depends on its caption, so the tab is laid out again, but only when the
    // text really changed.
    if (caption != tab.captureButton.getButtonText())
    {
        tab.captureButton.setButtonText (caption);
        tab.resized();
    }

    // Collects plain facts and leaves the choice between them to statusLine, so the order of
    // importance is settled in one place and not here.
    vesk::capture::StatusFacts facts;
    facts.packSession = packSession;
    facts.deviceHasInputs = usableInputs > 0;
    facts.deviceMatches = deviceRule.matches();
    facts.rigComplete = rigDone;
    facts.problem = firstProblem;
    facts.noisePlaying = engine.testNoise.load();
    facts.rateAdvice = rateAdvice().toStdString();
    facts.message = captureStatus.toStdString();
    facts.amber = captureWarning;
    facts.levelLine = levelLine.toStdString();
    const auto line = vesk::capture::statusLine (facts);
    tab.setStatus (korvell::appkit::fromUtf8 (line.text), toneColour (line.tone));

    const bool kept = keptCapture != nullptr;
    // Both buttons follow the kept capture together, so the state of one is enough to tell whether
    // a layout is needed.
    if (tab.retrySave.isVisible() != kept)
    {
        tab.retrySave.setVisible (kept);
        tab.discard.setVisible (kept);
        tab.resized();
    }
}

int CaptureComponent::navState() const
{
    // A pack session passes the rig step whatever the form holds; the second step needs at least
    // one take.
    return vesk::nav::state (packSession || rigComplete(), ! takes.empty());
}

void CaptureComponent::refreshNavChain()
{
    const int state = navState();
    const bool rigBit = (state & vesk::nav::kRigBit) != 0, takesBit = (state & vesk::nav::kTakesBit) != 0;
    // A shown page outside 0 to 3 is treated as the first, so the chain gets a valid index even
    // before a page is shown.
    const auto wanted = vesk::nav::steps (state, pages.shownIndex() < 0 || pages.shownIndex() > 3 ? 0 : pages.shownIndex());
    if (wanted != navChain.steps)
    {
        navChain.steps = wanted;
        navChain.repaint();
    }

    const auto describeFirst = vesk::tr ("Describe the cabinet on the Session page first");
    const auto captureFirst = vesk::tr ("Capture a take first");
    // These steps are dimmed but still work: forward to Capture asks for the rig, forward from
    // Capture and from the review page asks for a take.
    setEnabledLook (sessionTab.footer.next, rigBit, describeFirst);
    sessionTab.footer.setCaption (rigBit ? juce::String() : vesk::tr ("Fill in the fields in red to go on to Capture."));
    setEnabledLook (captureTab.prevNext.next, takesBit, captureFirst);
    setEnabledLook (reviewTab.pager.next, takesBit, captureFirst);
    // The way back from the review page leads to Capture, so it is dimmed by the rig and not by
    // the takes.
    setEnabledLook (reviewTab.pager.prev, rigBit, describeFirst);
}
