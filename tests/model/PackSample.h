#pragma once

#include "model/PackModel.h"

namespace vesk::testing
{
// The smallest model that keeps every content rule: one take of one grille microphone holding one
// sample at 8 kHz, no mixes, every text at its minimum.
inline PackModel smallestPack()
{
    PackModel model;
    model.card.uid = { 1, 2, 3 };
    model.card.revision = 1;
    model.card.title = "T";
    model.card.author = "A";
    model.card.unit = "cm";
    model.card.licence = "L";
    model.card.madeWithVersion = "v";
    model.card.madeAt = 1;

    PackTake take;
    take.number = 1;
    take.capturedAt = 1;
    take.appVersion = "v";
    take.interface = "i";
    take.rig = { "guitar", "cabinet", "C", std::nullopt, std::nullopt, "tube", "closed", std::nullopt, 1, 12.0, false };
    take.f1Hz = 20;
    take.f2Hz = 20000;
    take.sweepSeconds = 5;
    take.tailSeconds = 1;
    take.sampleRate = 8000;

    PackChannel channel;
    channel.ordinal = 1;
    channel.slot = "grille_a";
    channel.micModel = "M";
    channel.radiusMm = 0;
    channel.angleDeg = 0;
    channel.aimDeg = 0;
    channel.unit = "cm";
    channel.inputChannel = 1;
    channel.ir = { 0.0f };
    take.channels.push_back (channel);
    model.takes.push_back (take);
    return model;
}

// A model with two takes of two microphones, a mix with strips, a shared rig and a second one.
inline PackModel fullPack()
{
    auto m = smallestPack();
    m.card.credits = "Thanks";
    auto& take = m.takes[0];
    take.name = "Edge";
    take.rig.speakerModel = "Creamback";
    take.rig.roomKind = "studio";
    take.channels[0].ir = { 0.5f, -0.25f, 0.0f, 1.0f };
    take.channels[0].snrDb = 61.5;
    auto room = take.channels[0];
    room.ordinal = 3;
    room.slot = "room";
    room.micModel = "Ribbon";
    room.radiusMm.reset(), room.angleDeg.reset(), room.aimDeg.reset();
    room.distanceMm = 1000;
    room.ir = { 0.125f, 0.0f };
    take.channels.push_back (room);
    PackMix mix;
    mix.name = "Main";
    mix.master.gainDb = -3;
    mix.strips = { { 1, {} }, { 3, { -6.0, 90.0, 0.5, true, false, { true, 100.0, 12 }, { false, 8000.0, 12 } } } };
    take.mixes.push_back (mix);

    const auto first = take; // take refers into the vector, which the pushes move
    m.takes.push_back (first);
    m.takes[1].number = 4;
    m.takes[1].mixes.clear();
    m.takes.push_back (first);
    m.takes[2].number = 7;
    m.takes[2].rig.hasTweeter = true;
    return m;
}
}
