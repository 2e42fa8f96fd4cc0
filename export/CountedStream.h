#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

namespace vesk::packexport
{
// Passes bytes on to a stream it does not own, turning the bytes offered into a fraction of an
// expected total and refusing to go on once the progress function says stop. The framework's zip
// writer ignores the result of its writes, so the stream also remembers whether any write was
// refused or failed. Caller's thread.
class CountedStream : public juce::OutputStream
{
public:
    using ProgressFn = std::function<bool (double fraction)>; // false: stop

    CountedStream (juce::OutputStream& target, std::int64_t total, ProgressFn progress);
    ~CountedStream() override = default;

    void flush() override;
    bool setPosition (juce::int64 position) override;
    juce::int64 getPosition() override;
    // Counts the bytes first, also when they are then refused.
    bool write (const void* data, size_t bytes) override;

    std::int64_t bytesOffered() const noexcept { return written; }
    // True once a write was refused by the progress function or failed in the target.
    bool anyWriteFailed() const noexcept { return failedOnce; }

private:
    juce::OutputStream& target;
    std::int64_t total;
    std::int64_t written = 0;
    ProgressFn progress;
    bool failedOnce = false;
};
}
