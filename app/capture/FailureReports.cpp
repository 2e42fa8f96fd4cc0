/*
 * Builds failure sentences and hands each back at once, or gathers them while a batch is open. A
 * batch is a single flag, not a counter, so nested callers must pass close() the answer their own
 * open() gave.
 */
#include "app/capture/FailureReports.h"

#include <utility>

namespace vesk::capture
{
std::optional<juce::String> FailureReports::report (const juce::String& action, const library::Failure& failure, const juce::String& limit)
{
    auto sentence = library::failureSentence (action, failure);
    if (limit.isNotEmpty())
        sentence = sentence.dropLastCharacters (1) + " (" + limit + ").";
    if (! kept)
        kept = failure;
    if (! isOpen)
        return sentence;
    text += (text.isEmpty() ? "" : "\n") + sentence;
    return std::nullopt;
}

bool FailureReports::open() noexcept
{
    return std::exchange (isOpen, true);
}

std::optional<juce::String> FailureReports::close (bool wasOpen)
{
    if (wasOpen)
        return std::nullopt;
    return flush();
}

std::optional<juce::String> FailureReports::flush()
{
    // The flag falls even when nothing was collected, so the next report is shown at once.
    isOpen = false;
    auto taken = std::exchange (text, {});
    if (taken.isEmpty())
        return std::nullopt;
    return taken;
}
}
