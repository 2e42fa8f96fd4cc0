#pragma once

#include <juce_graphics/juce_graphics.h>

// The main UI colours every page and panel draws with; made once before main runs.
namespace captureui
{
inline const juce::Colour kBg { 0xff0f0f15u };       // Capture and Session page background
inline const juce::Colour kPanel { 0xff17171fu };    // panels and cards
inline const juce::Colour kEdge { 0xff26262fu };     // borders, dividers, a step's number disc
inline const juce::Colour kText { 0xffeef0f6u };     // main text
inline const juce::Colour kDim { 0xff9a9aa8u };      // secondary and inactive text
inline const juce::Colour kChip { 0xff1f1f27u };     // chips, small editors, a hovered step
inline const juce::Colour kChipEdge { 0xff3a3a45u }; // outline of chips, editors and steps
inline const juce::Colour kChipText { 0xffc9c9d6u }; // text inside chips
inline const juce::Colour kGreen { 0xff81c784u };    // good state, ready line, meters
inline const juce::Colour kAmber { 0xffffb27au };    // warnings in status lines
inline const juce::Colour kFooter { 0xff16161du };   // the Capture page's footer
inline const juce::Colour kInk { 0xff0b0b11u };      // text drawn on the violet accent
}
