/*
 * Runs a job cut into numbered bands on the calling thread and a set of reusable helper threads. A
 * call publishes the job under a mutex and raises a generation number, which wakes the helpers;
 * everyone then draws band numbers from one atomic counter. The caller returns once the last
 * invited helper has checked out.
 */
#include "parallel.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace vtf {
namespace {

class Pool {
 public:
  ~Pool() {
    {
      // Setting the flag under the lock keeps a thread that is about to sleep from missing the
      // wake-up.
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  void run(unsigned bands, unsigned threads, Band band, void* context) {
    std::unique_lock owner(owner_, std::try_to_lock);
    const unsigned helpers = owner.owns_lock() ? grow(std::min(threads, bands) - 1) : 0;
    if (!helpers) {
      for (unsigned i = 0; i < bands; ++i) band(i, 0, context);
      return;
    }
    {
      std::lock_guard lock(mutex_);
      band_ = band;
      context_ = context;
      bands_ = bands;
      next_ = 0;
      invited_ = helpers;
      working_ = helpers;
      ++generation_;
    }
    wake_.notify_all();
    work(0);
    std::unique_lock lock(mutex_);
    // Helpers read the job fields without the lock, so these and `context` must stay unchanged
    // until all have finished.
    done_.wait(lock, [&] { return working_ == 0; });
  }

  unsigned size() {
    std::lock_guard lock(mutex_);
    return unsigned(threads_.size());
  }

 private:
  // Starts threads until `wanted` are there or none can be had; returns how many there are.
  unsigned grow(unsigned wanted) {
    std::lock_guard lock(mutex_);
    while (threads_.size() < wanted) {
      try {
        threads_.emplace_back([this, index = unsigned(threads_.size()), seen = generation_] { serve(index, seen); });
      } catch (...) {
        break;
      }
    }
    return std::min<unsigned>(wanted, unsigned(threads_.size()));
  }

  void work(unsigned worker) {
    // Each fetch_add yields a different number, so no band runs twice; the mutex has already
    // published the job, so relaxed order is enough.
    for (unsigned i; (i = next_.fetch_add(1, std::memory_order_relaxed)) < bands_;) band_(i, worker, context_);
  }

  // `seen` is the generation when the thread was made, so the call that made it is never missed.
  void serve(unsigned index, uint64_t seen) {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
      // With 2 helpers invited out of 5 threads, indexes 0 and 1 work as workers 1 and 2; the rest
      // sleep again and are not counted in working_.
      if (index >= invited_) continue;
      lock.unlock();
      work(index + 1);
      lock.lock();
      if (--working_ == 0) done_.notify_one();
    }
  }

  std::mutex owner_;  // held by the call that uses the pool
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> threads_;
  uint64_t generation_ = 0;
  bool stop_ = false;
  Band band_ = nullptr;
  void* context_ = nullptr;
  unsigned bands_ = 0, invited_ = 0, working_ = 0;
  std::atomic<unsigned> next_{0};
};

Pool& pool() {
  static Pool p;
  return p;
}

}  // namespace

unsigned usableCpus() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

void runBands(unsigned bands, unsigned threads, Band band, void* context) {
  if (bands == 0) return;
  // Also catches threads == 0, which would wrap in the `- 1` inside run.
  if (threads <= 1 || bands == 1) {
    for (unsigned i = 0; i < bands; ++i) band(i, 0, context);
    return;
  }
  pool().run(bands, threads, band, context);
}

unsigned poolThreads() { return pool().size(); }

}  // namespace vtf
