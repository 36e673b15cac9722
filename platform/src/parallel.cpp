#include "platform/parallel.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace vok {

namespace {

// The helper threads, started at the first use and kept for the program's
// run: a trainer's start runs several passes one after another, and new
// threads for each would each need a stack and a heap of their own again.
// One job at a time; a job started from within a job runs on its thread.
class Helpers {
 public:
  static Helpers& get() {
    static Helpers helpers;
    return helpers;
  }

  void run(std::size_t tasks, const std::function<void(std::size_t)>& task,
           const std::function<void()>& alongside) {
    bool idle = false;
    if (threads_.empty() || ::getpid() != pid_ || !busy_.compare_exchange_strong(idle, true)) {
      // No helpers (one core, a forked child without the threads), or
      // another thread's job runs: all here.
      if (alongside) {
        alongside();
      }
      for (std::size_t i = 0; i < tasks; ++i) {
        task(i);
      }
      return;
    }
    {
      std::lock_guard lock(m_);
      task_ = &task;
      tasks_ = tasks;
      next_ = 0;
      left_ = tasks;
      failure_ = nullptr;
      ++job_;
    }
    start_.notify_all();
    if (alongside) {
      try {
        alongside();
      } catch (...) {
        std::lock_guard lock(m_);
        if (!failure_) {
          failure_ = std::current_exception();
        }
      }
    }
    take(job_);
    std::exception_ptr failure;
    {
      std::unique_lock lock(m_);
      done_.wait(lock, [this] { return left_ == 0; });
      task_ = nullptr;
      failure = failure_;
    }
    busy_ = false;
    if (failure) {
      std::rethrow_exception(failure);
    }
  }

  Helpers(const Helpers&) = delete;
  Helpers& operator=(const Helpers&) = delete;

 private:
  Helpers() : pid_(::getpid()) {
    const unsigned n = helperThreads();
    for (unsigned i = 0; i < n; ++i) {
      threads_.emplace_back([this] { serve(); });
    }
  }
  ~Helpers() {
    {
      std::lock_guard lock(m_);
      stop_ = true;
    }
    start_.notify_all();
    for (std::thread& t : threads_) {
      t.join();
    }
  }

  void serve() {
    uint64_t seen = 0;
    std::unique_lock lock(m_);
    while (true) {
      start_.wait(lock, [&] { return stop_ || job_ != seen; });
      if (stop_) {
        return;
      }
      seen = job_;
      lock.unlock();
      take(seen);
      lock.lock();
    }
  }

  // Takes the job's tasks one after another until none is left.
  void take(uint64_t job) {
    while (true) {
      std::size_t i = 0;
      const std::function<void(std::size_t)>* task = nullptr;
      {
        std::lock_guard lock(m_);
        if (job_ != job || task_ == nullptr || next_ >= tasks_) {
          return;
        }
        i = next_++;
        task = task_;
      }
      inJob() = true;
      try {
        (*task)(i);
      } catch (...) {
        std::lock_guard lock(m_);
        if (!failure_) {
          failure_ = std::current_exception();
        }
      }
      inJob() = false;
      std::lock_guard lock(m_);
      if (--left_ == 0) {
        done_.notify_all();
      }
    }
  }

 public:
  static bool& inJob() {
    thread_local bool in = false;
    return in;
  }

 private:
  const pid_t pid_;
  std::vector<std::thread> threads_;
  std::mutex m_;
  std::condition_variable start_;
  std::condition_variable done_;
  bool stop_ = false;
  uint64_t job_ = 0;
  const std::function<void(std::size_t)>* task_ = nullptr;
  std::size_t tasks_ = 0;
  std::size_t next_ = 0;
  std::size_t left_ = 0;
  std::exception_ptr failure_;
  std::atomic<bool> busy_ = false;
};

}  // namespace

unsigned helperThreads() {
  constexpr unsigned kMost = 8;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 1 ? std::min(cores - 1, kMost) : 0;
}

void startHelpers() { (void)Helpers::get(); }

void runTasks(std::size_t tasks, const std::function<void(std::size_t task)>& task,
              const std::function<void()>& alongside) {
  if (Helpers::inJob()) {
    if (alongside) {
      alongside();
    }
    for (std::size_t i = 0; i < tasks; ++i) {
      task(i);
    }
    return;
  }
  Helpers::get().run(tasks, task, alongside);
}

void forEachRange(std::size_t n, std::size_t least,
                  const std::function<void(std::size_t begin, std::size_t end)>& each) {
  const std::size_t most = least == 0 ? n : n / least;
  const std::size_t ranges = std::clamp<std::size_t>(most, 1, std::size_t{helperThreads()} + 1);
  if (ranges == 1) {
    each(0, n);
    return;
  }
  runTasks(ranges, [&](std::size_t r) { each(n * r / ranges, n * (r + 1) / ranges); }, {});
}

}  // namespace vok
