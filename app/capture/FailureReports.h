#pragma once

#include "persist/Failure.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace vesk::capture
{
// The failure sentences of one flow: shown at once, or collected line by line while a batch is
// open and shown when the outermost batch ends; the first failure reported is kept for flows that
// need to know whether any step failed. No window; message thread.
class FailureReports
{
public:
    // The sentence to show now, or nothing while a batch collects it. A limit ("a take name has at
    // most 200 characters") goes in parentheses before the sentence's full stop.
    std::optional<juce::String> report (const juce::String& action, const library::Failure& failure, const juce::String& limit = {});

    // Opens a batch; returns whether one was open already.
    bool open() noexcept;
    // Ends a batch opened when `wasOpen` was the answer of open(); the text to show, when the
    // outermost batch collected anything.
    std::optional<juce::String> close (bool wasOpen);
    // Closes every batch and hands over what they collected, when anything.
    std::optional<juce::String> flush();

    bool batchOpen() const noexcept { return isOpen; }
    // The first failure since it was last emptied; flows take it with std::exchange.
    std::optional<library::Failure> kept;

private:
    bool isOpen = false;
    juce::String text;
};
}
