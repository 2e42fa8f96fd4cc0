#pragma once

#include <cstddef>
#include <functional>

namespace vesk::workers
{
// Runs job (0) .. job (count - 1), each once, on worker threads (at most one per core, one per job
// and mostThreads, when that is not 0) while the calling thread waits; finished (i) runs on the calling thread as job i ends, in
// the order the jobs end. Jobs must not share anything they write. When a job throws, the jobs
// not yet started are skipped and the exception of the lowest index is rethrown once every
// started job has ended. A thread that cannot be started leaves its share to the others, or to
// the calling thread when none started. Any thread but the audio thread; allocates.
void runEach (std::size_t count, const std::function<void (std::size_t)>& job,
              const std::function<void (std::size_t)>& finished = {}, std::size_t mostThreads = 0);
}
