// A thread that calls back once a deadline has passed: the commit of grouped writes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace platform::registry {

class CommitTimer {
 public:
  using Clock = std::chrono::steady_clock;

  // due runs on the timer's thread, without any lock of the timer held.
  explicit CommitTimer(std::function<void()> due);
  ~CommitTimer();
  CommitTimer(const CommitTimer&) = delete;
  CommitTimer& operator=(const CommitTimer&) = delete;

  // Calls back at when, or at an earlier deadline already set. Starts the thread on first
  // use. Any thread; never blocks on the callback.
  void arm(Clock::time_point when);
  // Ends the thread after a callback in progress; later arm calls do nothing. Must not be
  // called while holding a lock the callback takes.
  void stop();

 private:
  void run();

  std::function<void()> _due;
  std::mutex _mutex;
  std::condition_variable _changed;
  std::optional<Clock::time_point> _deadline;
  bool _stopped = false;
  std::thread _thread;
};

}  // namespace platform::registry
