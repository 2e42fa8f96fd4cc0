#include "tests/app/mix/MixEvents.h"
#include "tests/app/shell/MainFixture.h"
#include "tests/support/RealMouse.h"

#include "app/capture/PlacementPointer.h"
#include "app/widgets/CaptureUi.h"
#include "persist/ScanQueries.h"
#include "persist/TakeInserters.h"

#include <gtest/gtest.h>

#include <numbers>

namespace
{
using Probe = CaptureComponentProbe;
using mixtest::event;
using mixtest::leftButton;

// The main component at its full size, with a complete 12-inch rig so the pictures stand still.
class PlacesPage : public MainComponent
{
protected:
    void SetUp() override
    {
        MainComponent::SetUp();
        if (HasFatalFailure())
            return;
        main->setSize (1280, 880);
        Probe::setNavFacts (*main, true, false);
        Probe::refreshPlaces (*main);
    }

    CaptureTab& tab() { return Probe::captureTab (*main); }
    auto& places() { return Probe::places (*main); }
    SvgView& picture() { return tab().picture; }

    // A grille place's front mark in the picture view's pixels.
    juce::Point<float> markOf (int place)
    {
        const auto& g = tab().geometry;
        const double k = vesk::capture::pictureScale (picture().getWidth(), g.width);
        vesk::placement::SceneSlot slot;
        slot.radiusMm = places()[static_cast<std::size_t> (place)].radiusMm;
        slot.angleDeg = places()[static_cast<std::size_t> (place)].angleDeg;
        const auto p = vesk::placement::detail::frontViewPoint (slot, 12, g.shift);
        return { static_cast<float> ((p.x - g.left) * k), static_cast<float> ((p.y - g.top) * k) };
    }

    // The view point of a picture point.
    juce::Point<float> viewOf (double x, double y)
    {
        const auto& g = tab().geometry;
        const double k = vesk::capture::pictureScale (picture().getWidth(), g.width);
        return { static_cast<float> ((x - g.left) * k), static_cast<float> ((y - g.top) * k) };
    }

    void press (juce::Point<float> at) { picture().mouseDown (event (picture(), { at, {}, leftButton() })); }
    void drag (juce::Point<float> from, juce::Point<float> to) { picture().mouseDrag (event (picture(), { to, from, leftButton(), 1, true })); }
    void release (juce::Point<float> at, juce::Point<float> from) { picture().mouseUp (event (picture(), { at, from, {} })); }
    void click (juce::Point<float> at)
    {
        press (at);
        release (at, at);
    }
    void dragFromTo (juce::Point<float> from, juce::Point<float> to)
    {
        press (from);
        drag (from, (from + to) / 2.0f);
        drag (from, to);
        release (to, from);
    }

    std::vector<vesk::library::Scan> storedScans()
    {
        auto& library = Probe::library (*main);
        const auto session = Probe::currentSession (*main)->id;
        auto read = library.guard ("read", [&] { return vesk::library::readScans (library, session); });
        EXPECT_TRUE (read.ok());
        return read.ok() ? read.value() : std::vector<vesk::library::Scan> {};
    }

    // The editor hands Return and Escape on through a posted message: a marker posted after it
    // runs once it has been handled.
    static void settle()
    {
        auto done = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([done] { *done = true; });
        ASSERT_TRUE (testwait::until ([done] { return *done; }));
    }

    void type (juce::TextEditor& editor, const juce::String& text, int key)
    {
        editor.setText (text, true);
        editor.keyPressed (juce::KeyPress (key));
        settle();
    }
};

TEST_F (PlacesPage, ClicksSelectAStackOneByOneAndEmptySpaceLetsGo)
{
    places()[3] = places()[0]; // D on A's spot
    places()[3].on = true;
    Probe::refreshPlaces (*main);
    ASSERT_GT (picture().getWidth(), 0);
    const auto spot = markOf (0);

    std::vector<int> picked;
    for (int i = 0; i < 4; ++i)
    {
        click (spot);
        picked.push_back (Probe::selected (*main));
    }
    EXPECT_EQ (picked, (std::vector<int> { 3, 0, 3, 0 })) << "D on top, then the one beneath, then round again";
    EXPECT_TRUE (tab().cards[0].selected);
    EXPECT_EQ (Probe::hovered (*main), 0) << "the release hovers what it ends on";

    // A movement of less than 3 pixels is still a click.
    press (spot);
    drag (spot, spot + juce::Point<float> (2.0f, 0.0f));
    release (spot + juce::Point<float> (2.0f, 0.0f), spot);
    EXPECT_EQ (Probe::selected (*main), 3);
    EXPECT_EQ (places()[3].radiusMm, places()[0].radiusMm);

    click ({ 2.0f, 2.0f });
    EXPECT_EQ (Probe::selected (*main), -1);
    EXPECT_FALSE (tab().cards[3].selected);
    picture().mouseExit (event (picture(), { { 2.0f, 2.0f } }));
    EXPECT_EQ (Probe::hovered (*main), -1);
}

TEST_F (PlacesPage, DraggingAFrontMarkMovesTheMicAndSavesItsScanOnceOnRelease)
{
    const auto& g = tab().geometry;
    const double centreX = 116 + g.shift;
    Probe::markCaptured (*main);

    dragFromTo (markOf (0), viewOf (centreX, 150));
    EXPECT_EQ (places()[0].radiusMm, 0);
    EXPECT_EQ (places()[0].angleDeg, 0);
    EXPECT_FALSE (Probe::captured (*main)) << "a moved mic is no longer the one captured";
    EXPECT_EQ (tab().cards[0].radiusRow().editor.getText(), "0");

    // Beyond the edge: the cone's 141 mm in millimetres, 5.5 in when the unit is inches.
    dragFromTo (markOf (0), viewOf (centreX + 200, 150));
    EXPECT_EQ (places()[0].radiusMm, 141);
    EXPECT_EQ (places()[0].angleDeg, 90);
    Probe::distanceUnit (*main).setText ("in", juce::dontSendNotification);
    dragFromTo (markOf (0), viewOf (centreX, 150 + 200));
    EXPECT_NEAR (places()[0].radiusMm, 139.7, 1e-9);
    EXPECT_EQ (places()[0].angleDeg, 180);
    Probe::distanceUnit (*main).setText ("cm", juce::dontSendNotification);

    // A scanning mic starts its series where it is dropped; the library hears of it on release.
    places()[0].scan = { true, 5, -1, 139.7 };
    Probe::refreshPlaces (*main);
    const auto from = markOf (0), to = viewOf (centreX, 150 + 0.7 * 60);
    press (from);
    drag (from, to);
    EXPECT_TRUE (storedScans().empty()) << "nothing is saved while the drag goes on";
    release (to, from);
    EXPECT_EQ (storedScans(), (std::vector<vesk::library::Scan> { { "grille_a", 5, std::nullopt, 60, 60 } }));
}

TEST_F (PlacesPage, ABodyHeldAnywhereMovesByThePointersWayAndTheHandleTurnsIt)
{
    places()[0].angleDeg = 0; // upper half, on-axis: the body runs straight left of its tip
    places()[0].radiusMm = 60;
    places()[0].distanceMm = 20;
    Probe::refreshPlaces (*main);
    vesk::placement::SceneSlot slot;
    slot.radiusMm = 60;
    slot.distanceMm = 20;
    const auto tip = vesk::placement::detail::grilleFront (slot, 12);
    const auto& g = tab().geometry;
    const double k = vesk::capture::pictureScale (picture().getWidth(), g.width);

    // Held 30 units behind its tip, it keeps that grip: 50 mm further away is 35 units left.
    const auto held = viewOf (tip.x + 158 - 30, tip.y);
    dragFromTo (held, held - juce::Point<float> (static_cast<float> (35 * k), 0.0f));
    EXPECT_EQ (places()[0].distanceMm, 70);
    EXPECT_EQ (places()[0].radiusMm, 60);

    // The handle, dragged up over the tip, turns the mic toward the cap.
    slot.distanceMm = 70;
    const auto handle = vesk::placement::sidePoint (12, slot);
    const auto at = viewOf (handle.x + 158, handle.y);
    const auto tipView = viewOf (tip.x + 158 - 0.7 * 50, tip.y);
    const auto up = tipView + (at - tipView).rotatedAboutOrigin (static_cast<float> (30 * std::numbers::pi / 180));
    dragFromTo (at, up);
    EXPECT_EQ (places()[0].aimDeg, 30);
    EXPECT_EQ (places()[0].distanceMm, 70);
}

TEST_F (PlacesPage, OnlyGrilleMicsOutsideAPackAreDragged)
{
    const auto before = places()[0];
    Probe::setPackSession (*main, true);
    Probe::refreshPlaces (*main);
    const auto& g = tab().geometry;
    dragFromTo (markOf (0), viewOf (116 + g.shift, 150));
    EXPECT_EQ (places()[0].radiusMm, before.radiusMm) << "a pack's placement is shown, not changed";
    EXPECT_EQ (Probe::selected (*main), 0) << "but picking still works";

    Probe::setPackSession (*main, false);
    places()[4].on = true;
    Probe::refreshPlaces (*main);
    // The room mic's body, just behind its tip, pointing away from the speaker.
    const auto room = viewOf (g.roomX + 158 - 20, g.roomY);
    using Look = vesk::capture::PointerLook;
    EXPECT_EQ (Probe::lookAt (*main, room), Look::pointingHand);
    dragFromTo (room, room - juce::Point<float> (80.0f, 0.0f));
    EXPECT_EQ (places()[4].distanceMm, 1000);
    EXPECT_EQ (Probe::selected (*main), 4);
    EXPECT_EQ (Probe::lookAt (*main, markOf (0)), Look::draggingHand);
    EXPECT_EQ (Probe::lookAt (*main, { 2.0f, 2.0f }), Look::normal);
}

TEST_F (PlacesPage, ValueRowsKeepTheirBoundsAndShowWhatThePlaceKeeps)
{
    auto& radius = tab().cards[0].radiusRow().editor;
    type (radius, "150", juce::KeyPress::returnKey);
    EXPECT_EQ (places()[0].radiusMm, 141);
    EXPECT_EQ (radius.getText(), "141");
    EXPECT_EQ (Probe::status (*main), "Radius: 150 is more than it allows - set to 141 mm.");
    for (const char* bad : { "1e9", "12 3", "1.2.3", "-5", "12,5", "0000000000005" })
    {
        type (radius, bad, juce::KeyPress::returnKey);
        EXPECT_EQ (places()[0].radiusMm, 141) << bad;
        EXPECT_EQ (radius.getText(), "141") << bad;
        EXPECT_EQ (Probe::status (*main), "Radius: \"" + juce::String (bad) + "\" is not taken - it holds 141 mm.");
    }
    type (radius, "000000000005", juce::KeyPress::returnKey);
    EXPECT_EQ (places()[0].radiusMm, 5) << "leading zeros read as a user means them";

    // Escape shows the stored value again; a text typed but not committed survives other refreshes.
    auto& angle = tab().cards[0].angleRow().editor;
    type (angle, "45", juce::KeyPress::escapeKey);
    EXPECT_EQ (angle.getText(), "0");
    EXPECT_EQ (places()[0].aimDeg, 0);
    angle.setText ("12", true);
    type (radius, "30", juce::KeyPress::returnKey);
    EXPECT_EQ (angle.getText(), "12");
    angle.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    settle();
    EXPECT_EQ (places()[0].aimDeg, 12);

    // Inches: 2.25 in is 22.5 tenths, stored as 23 tenths.
    Probe::distanceUnit (*main).setText ("in", juce::dontSendNotification);
    Probe::refreshPlaces (*main);
    auto& distance = tab().cards[0].distanceRow();
    EXPECT_EQ (distance.slider.getMaximum(), 11.8);
    type (distance.editor, "2.25", juce::KeyPress::returnKey);
    EXPECT_NEAR (places()[0].distanceMm, 58.42, 1e-9);
    EXPECT_EQ (distance.editor.getText(), "2.3");

    // A slider drag of a scanning radius saves the scan once, at its end.
    places()[0].scan = { true, 5, -1, 5 };
    auto& slider = tab().cards[0].radiusRow().slider;
    slider.onDragStart();
    slider.setValue (2.0, juce::sendNotificationSync);
    EXPECT_NEAR (places()[0].radiusMm, 50.8, 1e-9);
    EXPECT_NEAR (places()[0].scan.startMm, 50.8, 1e-9);
    EXPECT_TRUE (storedScans().empty());
    slider.onDragEnd();
    ASSERT_EQ (storedScans().size(), 1u);
    EXPECT_NEAR (storedScans().front().currentMm, 50.8, 1e-9);
}

TEST_F (PlacesPage, TheScanRowSwitchesEditsAndStopsTheLibrarysScan)
{
    Probe::setRadiusScan (*main, true);
    auto& row = tab().scanRows[0];
    ASSERT_TRUE (row.scanSwitch.isVisible());
    places()[0].radiusMm = 42.004;

    // A refresh still queued would put the stored step back into the editor before the click.
    testwait::throughQueue();
    row.stepEditor.setText ("2.345", false);
    row.endEditor.setText ({}, false);
    row.scanSwitch.triggerClick();
    ASSERT_TRUE (testwait::until ([&] { return places()[0].scan.on; }));
    EXPECT_EQ (storedScans(), (std::vector<vesk::library::Scan> { { "grille_a", 2.35, std::nullopt, 42, 42 } }));
    EXPECT_TRUE (row.stepEditor.isVisible());
    EXPECT_EQ (row.caption.getText(), "1 of 43");

    // Each keystroke that leaves a step of 1 to 50 mm saves it.
    std::vector<double> saved;
    for (const char* typed : { "1", "10", "100" })
    {
        row.stepEditor.setText (typed, true);
        settle();
        saved.push_back (storedScans().front().stepMm);
    }
    EXPECT_EQ (saved, (std::vector<double> { 1, 10, 10 }));
    row.endEditor.setText ("80", true);
    settle();
    EXPECT_EQ (storedScans().front().endMm, std::optional<double> (80));
    // An end beyond the cone is cut to the cone at once.
    row.endEditor.setText ("300", true);
    settle();
    EXPECT_EQ (storedScans().front().endMm, std::optional<double> (141)) << "cut to the cone";
    row.endEditor.setText ("abc", true);
    settle();
    EXPECT_EQ (places()[0].scan.endMm, 141);

    row.scanSwitch.triggerClick();
    ASSERT_TRUE (testwait::until ([&] { return ! places()[0].scan.on; }));
    EXPECT_TRUE (storedScans().empty());
    EXPECT_EQ (places()[0].scan.stepMm, 10) << "switching on again offers the same step";

    // With a step outside 1..50 mm in the field, switching on keeps the stored one.
    row.stepEditor.setText ("0.5", false);
    row.scanSwitch.triggerClick();
    ASSERT_TRUE (testwait::until ([&] { return places()[0].scan.on; }));
    EXPECT_EQ (storedScans().front().stepMm, 10);
}

TEST_F (PlacesPage, ASessionOpensWithThePlacesOfItsNewestCaptureAndItsScans)
{
    auto& library = Probe::library (*main);
    const auto session = Probe::currentSession (*main)->id;
    vesk::library::ChannelPlacement b;
    b.micModel = vesk::library::Id<vesk::library::MicModelTag> { 1 };
    b.radiusMm = 80;
    b.angleDeg = 200;
    b.aimDeg = 15;
    b.distanceMm = 30;
    b.distanceUnit = "cm";
    vesk::library::ChannelPlacement room;
    room.distanceMm = 1500;
    room.distanceUnit = "cm";
    auto wrote = library.guard ("setup", [&]
    {
        const auto old = vesk::library::insertTake (library, session, 1, std::nullopt, "capture", 1700000000000, "v1", std::string ("If"), std::nullopt);
        vesk::library::insertTakeChannel (library, old, 1, std::string ("grille_d"), 1, std::nullopt, b);
        const auto take = vesk::library::insertTake (library, session, 2, std::nullopt, "capture", 1700000000001, "v1", std::string ("If"), std::nullopt);
        vesk::library::insertTakeChannel (library, take, 1, std::string ("grille_b"), 1, std::nullopt, b);
        vesk::library::insertTakeChannel (library, take, 2, std::string ("room"), 2, std::nullopt, room);
        vesk::library::insertTake (library, session, 3, std::string ("Imported"), "file_import", 1700000000002, "v1", std::nullopt, std::nullopt);
        vesk::library::writeScan (library, session, { "grille_b", 5, std::nullopt, 60, 70 });
    });
    ASSERT_TRUE (wrote.ok()) << wrote.failure().message;

    click (markOf (0));
    ASSERT_EQ (Probe::selected (*main), 0);
    main->readSessionSetup();
    const auto& p = places();
    EXPECT_EQ ((std::array<bool, 6> { p[0].on, p[1].on, p[2].on, p[3].on, p[4].on, p[5].on }),
               (std::array<bool, 6> { false, true, false, false, true, false }))
        << "the newest capture decides, an imported take after it does not";
    EXPECT_FALSE (p[1].model.empty());
    EXPECT_EQ (tab().cards[1].modelBox.getText().toStdString(), p[1].model);
    EXPECT_EQ (p[1].radiusMm, 70) << "the scan's current stop";
    EXPECT_TRUE (p[1].scan.on);
    EXPECT_EQ (p[1].aimDeg, 15);
    EXPECT_EQ (p[4].distanceMm, 1500);
    EXPECT_EQ (Probe::selected (*main), -1);
    EXPECT_TRUE (tab().cards[1].isVisible());
    EXPECT_FALSE (tab().cards[0].isVisible());

    // A session that is gone: the places stay and the page says why.
    Probe::currentSession (*main)->id = { session.value + 50 };
    const auto kept = places();
    main->readSessionSetup();
    EXPECT_EQ (places()[1].radiusMm, kept[1].radiusMm);
    EXPECT_EQ (places()[0].on, kept[0].on);
    EXPECT_EQ (Probe::status (*main),
               "The session's setup could not be read: " + vesk::library::failureReason (vesk::library::FailureKind::gone) + ".");
}

TEST_F (PlacesPage, AFailedScanSaveSaysSoAndKeepsTheScanOnThePage)
{
    places()[0].scan = { true, 0.5, -1, 0 }; // a step the library refuses
    main->saveScan (0);
    EXPECT_EQ (Probe::status (*main).toStdString().rfind ("The scan was not saved: ", 0), 0u) << Probe::status (*main);
    EXPECT_TRUE (places()[0].scan.on);
    EXPECT_TRUE (storedScans().empty());

}

TEST_F (PlacesPage, AChangeOfSpeakerHoldsThePlacesToItsConeAndDropsCaptureAgain)
{
    places()[0].scan = { true, 5, -1, 20 };
    places()[0].radiusMm = 140;
    Probe::markCaptured (*main);
    Probe::setSpeakerInches (*main, 10);
    const auto moved = main->fitPlacesToSpeaker();
    EXPECT_EQ (moved, (std::array<bool, 6> { true, false, false, false, false, false }));
    EXPECT_DOUBLE_EQ (places()[0].radiusMm, 117.5);
    EXPECT_DOUBLE_EQ (places()[0].scan.startMm, 117.5) << "117.5 - 20 is no multiple of 5";
    EXPECT_FALSE (Probe::captured (*main));
    EXPECT_EQ (tab().cards[0].radiusRow().editor.getText(), "117");
    EXPECT_EQ (tab().cards[0].radiusRow().slider.getMaximum(), 117.0);

    // With nothing on (a rear mic behind a closed back does not count), Mic A comes on.
    for (auto& place : places())
        place.on = false;
    places()[5].on = true;
    main->fitPlacesToSpeaker();
    EXPECT_TRUE (places()[0].on);
}

TEST_F (PlacesPage, TheCardsOwnSwitchMeterAndResponseAndTheirWarnings)
{
    auto& card = tab().cards[1];
    card.switchOnButton.triggerClick();
    ASSERT_TRUE (testwait::until ([&card] { return card.isVisible(); }));
    EXPECT_TRUE (places()[1].on);
    EXPECT_FALSE (card.switchOnButton.isVisible()) << "offered only while the place is off";

    // After a capture the response shows while the noise is off, the meter while it plays.
    card.response.points = { -10.0f, -12.0f, -9.0f };
    Probe::refreshMeters (*main);
    EXPECT_TRUE (card.response.isVisible());
    EXPECT_FALSE (card.meter.isVisible());
    Probe::engine (*main).testNoise.store (true);
    Probe::refreshMeters (*main);
    EXPECT_FALSE (card.response.isVisible());
    EXPECT_TRUE (card.meter.isVisible());
    Probe::engine (*main).testNoise.store (false);

    // An input beyond the device's is named so, and the box pulses with the model box.
    Probe::inputs (*main)[1] = 5;
    Probe::giveInputs (*main, 4);
    EXPECT_EQ (card.inputBox.getSelectedId(), 0);
    EXPECT_EQ (card.inputBox.getTextWhenNothingSelected(), "In 6: not on this device");
    Probe::pulseTo (*main, 1.0);
    EXPECT_NE (card.inputBox.findColour (juce::ComboBox::backgroundColourId), captureui::kChip);
    EXPECT_NE (card.modelBox.findColour (juce::ComboBox::outlineColourId), captureui::kChipEdge);
    Probe::pulseTo (*main, 0.0);
    EXPECT_EQ (card.inputBox.findColour (juce::ComboBox::backgroundColourId), captureui::kChip);

    // Inputs held by another switched-on place carry its letter.
    Probe::inputs (*main)[0] = 2;
    Probe::refreshPlaces (*main);
    EXPECT_EQ (card.inputBox.getItemText (3), juce::String (juce::CharPointer_UTF8 ("In 3 \xc2\xb7 A")));
}

// A press anywhere on a card selects its place: on the card itself and on each of its children,
// which also go on to do their own work.
TEST_F (PlacesPage, APressAnywhereOnACardSelectsItsPlace)
{
    main->addToDesktop (0);
    main->setVisible (true);
    ASSERT_TRUE (testwait::until ([this] { return main->isShowing(); }));
    places()[1].on = true; // so A shows its cross
    Probe::refreshPlaces (*main);
    auto& card = tab().cards[0];
    ASSERT_TRUE (card.closeButton.isVisible());

    struct Case
    {
        const char* what;
        juce::Component* child;
    };
    const Case cases[] {
        { "the card itself", &card },         { "the title", &card.title },
        { "the input box", &card.inputBox },  { "the model box", &card.modelBox },
        { "the meter", &card.meter },         { "the level readout", &card.levelText },
        { "a value row's label", &card.radiusRow().label },  { "a value row's editor", &card.distanceRow().editor },
        { "a value row's slider", &card.angleRow().slider }, { "the cross", &card.closeButton },
    };
    for (const auto& c : cases)
    {
        main->setSize (1280, 880); // the cross below switches A off; the list is laid out again
        places()[0].on = true;
        Probe::refreshPlaces (*main);
        ASSERT_TRUE (c.child->isShowing()) << c.what;
        // B is selected first, so the press has something to change.
        ASSERT_TRUE (realmouse::click (tab().cards[1], { 8, 8 }));
        ASSERT_EQ (Probe::selected (*main), 1);
        // A spot of the child that is not covered by one of its own children's siblings.
        const auto spot = c.child == &card ? juce::Point<int> (8, card.getHeight() - 4) : c.child->getLocalBounds().getCentre();
        ASSERT_TRUE (realmouse::press (*c.child, spot)) << c.what;
        EXPECT_EQ (Probe::selected (*main), 0) << c.what;
        realmouse::release (*c.child, spot);
        juce::PopupMenu::dismissAllActiveMenus();
    }
    EXPECT_FALSE (places()[0].on) << "the cross still switches the place off on release";
    EXPECT_EQ (Probe::selected (*main), -1) << "and the place it switched off is no longer selected";
}
}

