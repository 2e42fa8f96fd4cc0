#pragma once

#include "app/capture/PlaceCard.h"

#include <juce_gui_basics/juce_gui_basics.h>

// How a place card takes its place's colour and how a box of it asks for attention. Message thread.

// The card's strip, title and response line in the colour, and its value rows' sliders: the thumb
// in the colour, the track in it at alpha 0.45.
void setPlaceColour (PlaceCard& card, juce::Colour colour);

// Tints one of the card's boxes toward the card's colour by the attention level (0 to 1) while
// flagged, else gives it back its plain look; a colour already shown is not set again.
void tintPlaceCard (const PlaceCard& card, double level, juce::ComboBox& box, bool flagged);
