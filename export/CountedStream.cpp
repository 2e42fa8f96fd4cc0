/*
 * Wraps an output stream so that a long write can report its progress and be stopped: write
 * counts, asks the progress function and then forwards, while the other calls pass straight
 * through.
 */
#include "export/CountedStream.h"

#include <algorithm>

namespace vesk::packexport
{
// The total is at least 1, so an expected size of 0 cannot divide by zero.
CountedStream::CountedStream (juce::OutputStream& targetStream, std::int64_t expected, ProgressFn progressFn)
    : target (targetStream), total (std::max<std::int64_t> (expected, 1)), progress (std::move (progressFn))
{
}

void CountedStream::flush()
{
    target.flush();
}

bool CountedStream::setPosition (juce::int64 position)
{
    return target.setPosition (position);
}

juce::int64 CountedStream::getPosition()
{
    return target.getPosition();
}

bool CountedStream::write (const void* data, size_t bytes)
{
    written += static_cast<std::int64_t> (bytes);
    if (progress)
    {
        const double fraction = std::min (1.0, static_cast<double> (written) / static_cast<double> (total));
        if (! progress (fraction))
        {
            // The refused bytes never reach the target.
            failedOnce = true;
            return false;
        }
    }
    const bool ok = target.write (data, bytes);
    failedOnce = failedOnce || ! ok;
    return ok;
}
}
