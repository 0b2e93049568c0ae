// Turns Ctrl+C and a termination request into a call on a thread of its own.
#include "InterruptWatcher.h"

#include <chrono>
#include <csignal>

namespace tarvel {

namespace {
// A signal handler may only set a lock-free atomic; the watcher thread does the rest.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onSignal(int) { interrupted = true; }
}  // namespace

InterruptWatcher::InterruptWatcher(std::function<void()> onInterrupt) : _onInterrupt(std::move(onInterrupt)) {
  interrupted = false;
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  _thread = std::thread([this] {
    while (!_stop) {
      if (interrupted.exchange(false)) {
        // A second Ctrl+C ends the process even when the clean ending hangs.
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        _onInterrupt();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
}

InterruptWatcher::~InterruptWatcher() {
  _stop = true;
  _thread.join();
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

}  // namespace tarvel
