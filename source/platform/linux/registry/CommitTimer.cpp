// The deadline thread.
#include "platform/linux/registry/CommitTimer.h"

namespace platform::registry {

CommitTimer::CommitTimer(std::function<void()> due) : _due(std::move(due)) {}

CommitTimer::~CommitTimer() { stop(); }

void CommitTimer::arm(Clock::time_point when) {
  std::lock_guard<std::mutex> lock(_mutex);
  if (_stopped) return;
  // The thread is created lazily, under the mutex, on the first arm.
  if (!_thread.joinable()) _thread = std::thread([this] { run(); });
  // Only an earlier deadline replaces the current one; a later one is dropped, because the earlier
  // callback will also cover it.
  if (!_deadline || when < *_deadline) {
    _deadline = when;
    _changed.notify_one();
  }
}

void CommitTimer::stop() {
  {
    std::lock_guard<std::mutex> lock(_mutex);
    _stopped = true;
    _changed.notify_one();
  }
  // The join happens after the mutex is released, so a callback in progress can finish.
  if (_thread.joinable()) _thread.join();
}

void CommitTimer::run() {
  std::unique_lock<std::mutex> lock(_mutex);
  while (!_stopped) {
    if (!_deadline) {
      _changed.wait(lock);
      continue;
    }
    // wait_until can wake early or spuriously; the loop checks the clock again.
    if (Clock::now() < *_deadline) {
      _changed.wait_until(lock, *_deadline);
      continue;
    }
    // The deadline is cleared before unlocking, so an arm made during the callback schedules a
    // further call.
    _deadline.reset();
    lock.unlock();
    _due();
    lock.lock();
  }
}

}  // namespace platform::registry
