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
}
