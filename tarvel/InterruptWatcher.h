// Turns Ctrl+C and a termination request into a call on a thread of its own.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace tarvel {

class InterruptWatcher {
 public:
  // Catches SIGINT and SIGTERM from now on; onInterrupt runs once, on the watcher's
  // thread, after the first of them.
  explicit InterruptWatcher(std::function<void()> onInterrupt);
  // Stops watching; later signals end the process as they normally do.
  ~InterruptWatcher();
  InterruptWatcher(const InterruptWatcher&) = delete;
  InterruptWatcher& operator=(const InterruptWatcher&) = delete;

 private:
  std::function<void()> _onInterrupt;
  std::atomic<bool> _stop{false};
  std::thread _thread;
};

}  // namespace tarvel
