/*
 * Checks the texts and colours by which channels and takes are shown. Captured channels are named
 * from their slot, model, radius and distance, imported ones from their model or source file name.
 * A short label, a long name and a colour are derived separately from the same channel, and
 * characters unfit for file names are removed from the long name of an imported channel.
 */
#include "app/capture/ChannelNames.h"

#include "app/capture/TakeTexts.h"
#include "export/FilePieces.h"
#include "kit/appkit/Brand.h"

#include <gtest/gtest.h>

using vesk::library::Channel;

namespace
{
// Builds a captured channel for any slot, the room included. The unit is set only together with a
// distance, so a channel without a distance has no unit either. The radius is always set, and
// tests that need it unstated reset it afterwards.
Channel grille (const char* slot, double radius, std::optional<double> distanceMm, const char* unit, int input)
{
    Channel c;
    c.ordinal = 1;
    c.slot = slot;
    c.input = input;
    c.placement.radiusMm = radius;
    c.placement.distanceMm = distanceMm;
    if (distanceMm)
        c.placement.distanceUnit = unit;
    return c;
}
}

TEST (ChannelNames, LabelsLongNamesAndColours)
{
    // The index passed to the name functions counts from 0 and shows as mic1, while the channel's
    // input already counts from 1 and shows unchanged as in3. The distance 50.8 mm / 25.4 gives
    // the 2in.
    const auto sm57 = grille ("grille_a", 35, 50.8, "in", 3);
    EXPECT_EQ (vesk::channelLongName (sm57, "SM57", false, 0, 12), "SM57 - Cap Edge r35 2in");
    const auto placement = vesk::MicPlacement::fromChannel (sm57, "SM57", false, 12);
    EXPECT_EQ (vesk::channelLabel (placement, 0), "mic1 SM57 (in3)");
    EXPECT_EQ (vesk::channelColour (sm57, placement), korvell::appkit::brand::slotColours[0].getARGB());

    // A model not in the list: "?" in the label, "mic{n}" in the long name.
    const auto unknown = grille ("grille_c", 35, std::nullopt, "", 2);
    EXPECT_EQ (vesk::channelLabel (vesk::MicPlacement::fromChannel (unknown, "", true, 12), 1), "mic2 ? (in2)");
    EXPECT_EQ (vesk::channelLongName (unknown, "", true, 1, 12), "mic2 - Cap Edge r35");
    // The colour follows the slot, not the position in the list: grille_c takes entry 2 although
    // this channel is labelled mic2.
    EXPECT_EQ (vesk::channelColour (unknown, vesk::MicPlacement::fromChannel (unknown, "", true, 12)),
               korvell::appkit::brand::slotColours[2].getARGB());

    // A room mic stands at no radius; its distance keeps the unit it was stated in.
    auto room = grille ("room", -1, 1200, "cm", 4);
    room.placement.radiusMm.reset();
    EXPECT_EQ (vesk::channelLongName (room, "U87", true, 2, 12), "U87 - room 120cm");

    // An unstated grille radius is the centre.
    auto centre = grille ("grille_b", 0, std::nullopt, "", 1);
    centre.placement.radiusMm.reset();
    EXPECT_EQ (vesk::channelLongName (centre, "SM7B", false, 0, 12), "SM7B - Center Cap r0");
}

TEST (ChannelNames, TheZoneScalesWithTheSpeakerSize)
{
    const auto at35 = grille ("grille_a", 35, std::nullopt, "", 1);
    const auto at30 = grille ("grille_a", 30, std::nullopt, "", 1);
    EXPECT_EQ (vesk::channelLongName (at35, "SM57", false, 0, 12), "SM57 - Cap Edge r35");
    // The same 35 mm lies relatively further out on a 6-inch speaker than on a 12-inch one, so the
    // zone name changes while r35 stays.
    EXPECT_EQ (vesk::channelLongName (at35, "SM57", false, 0, 6), "SM57 - Center Cone r35");
    // A size of 0 gives the same zone here as 12 inches.
    EXPECT_EQ (vesk::channelLongName (at35, "SM57", false, 0, 0), "SM57 - Cap Edge r35");
    EXPECT_EQ (vesk::channelLongName (at30, "SM57", false, 0, 12), "SM57 - Cap Edge r30");
}

TEST (ChannelNames, ImportedIrsAreNamedByModelOrFile)
{
    // An imported channel has a source file name and no slot. The extension is dropped for
    // display, and the number after IR is the ordinal.
    Channel ir;
    ir.ordinal = 1;
    ir.sourceFileName = "Cab A.wav";
    EXPECT_EQ (vesk::importedLabel (ir, "", 0), "mic1 Cab A (IR 1)");
    EXPECT_EQ (vesk::channelLongName (ir, "", false, 0, 12), "Cab A");
    EXPECT_EQ (vesk::importedLabel (ir, "R121", 0), "mic1 R121 (IR 1)");

    ir.ordinal = 4;
    // The slash is removed as a character and does not cut the name down to what follows it.
    ir.sourceFileName = "Room/B: \"Live\"";
    EXPECT_EQ (vesk::channelLongName (ir, "", false, 3, 12), "RoomB Live");
    EXPECT_EQ (vesk::channelColour (ir, {}), korvell::appkit::brand::slotColours[3].getARGB());
    // Colours go by ordinal and repeat: ordinal 4 takes entry 3, ordinal 10 takes entry 1.
    ir.ordinal = 10;
    EXPECT_EQ (vesk::channelColour (ir, {}), korvell::appkit::brand::slotColours[1].getARGB());
}

TEST (ChannelNames, SafeFileText)
{
    const struct
    {
        // Spaces inside a text stay, those at its ends go, so the third case ends up empty once
        // its slash is removed.
        const char* in;
        const char* out;
    } cases[] { { "Room/B: \"Live\"", "RoomB Live" }, { "  a*b?c<d>e|f\\g  ", "abcdefg" }, { "\t / \n", "" }, { "SM57", "SM57" } };
    for (const auto& c : cases)
        EXPECT_EQ (vesk::exportplan::safeFileText (c.in), c.out) << c.in;
}

TEST (ChannelNames, TakeLabels)
{
    vesk::library::Take take;
    take.number = 3;
    take.source = "capture";
    EXPECT_EQ (vesk::ui::takeLabel (take), "Take 3");
    take.source = "file_import";
    EXPECT_EQ (vesk::ui::takeLabel (take), "Take 3 - IR mix");
    // A name of its own replaces the IR mix text, although the source is still a file import.
    take.name = "Bright";
    EXPECT_EQ (vesk::ui::takeLabel (take), "Take 3 - Bright");
}
