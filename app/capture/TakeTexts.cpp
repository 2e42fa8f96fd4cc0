/*
 * Builds a take's display texts, the chooser's on top of the plain label.
 */
#include "app/capture/TakeTexts.h"

#include <juce_core/juce_core.h>

namespace vesk::ui
{
std::string takeLabel (const library::Take& take)
{
    auto label = "Take " + std::to_string (take.number);
    // A name comes first, so a named import shows no "IR mix".
    if (take.name)
        return label + " - " + *take.name;
    if (take.source == "file_import")
        return label + " - IR mix";
    return label;
}

std::string takeChoiceText (const library::Take& take)
{
    // Formatted in the computer's local time.
    return takeLabel (take) + "   " + juce::Time (take.capturedAt).formatted ("%Y-%m-%d %H:%M").toStdString();
}
}
