#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

// Writes a snapshot of the component as NAME.png into the folder HALCYRA_SNAPSHOTS names, for a
// person to look at; without the variable nothing is written.
inline void keepSnapshot (juce::Component& component, const char* name)
{
    const auto* where = std::getenv ("HALCYRA_SNAPSHOTS");
    if (where == nullptr)
        return;
    const auto image = component.createComponentSnapshot (component.getLocalBounds());
    auto file = juce::File (where).getChildFile (juce::String (name) + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}
