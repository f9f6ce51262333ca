// A pool of worker threads for large conversions, started only when a conversion first asks for
// help and grown to what the largest one asked for. The calling thread always works too, so a
// process that may run on one CPU never starts a thread.
#pragma once

#include <cstdint>

namespace vtf {

// The CPUs this process may run on (its affinity mask), at least 1.
unsigned usableCpus();

// Runs band(i, worker, context) for every i in [0, bands) on the calling thread (worker 0) and up
// to threads - 1 pool threads (workers 1 and up), each taking the next band when it is free, and
// returns when all are done. band must not throw. While another thread's call holds the pool,
// this one runs every band itself.
using Band = void (*)(unsigned index, unsigned worker, void* context);
void runBands(unsigned bands, unsigned threads, Band band, void* context);

// Threads the pool has started so far.
unsigned poolThreads();

}  // namespace vtf
