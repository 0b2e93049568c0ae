// A queue of tasks that one thread runs in posting order.
#include "TaskQueue.h"

namespace tarvel {

void TaskQueue::post(std::function<void()> task) {
  {
    std::lock_guard lock(_mutex);
    if (_closed) return;
    _tasks.push_back(std::move(task));
  }
  _posted.notify_one();
}

void TaskQueue::run() {
  // Its destructor runs on every way out of run, a throwing task included, so later posts are
  // dropped and queued tasks are cleared.
  struct Closer {
    TaskQueue& queue;
    ~Closer() {
      std::lock_guard lock(queue._mutex);
      queue._closed = true;
      queue._tasks.clear();
    }
  } closer{*this};
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(_mutex);
      _posted.wait(lock, [this] { return _quit || !_tasks.empty(); });
      // Quit wins over queued tasks: those left are dropped by the closer.
      if (_quit) return;
      task = std::move(_tasks.front());
      _tasks.pop_front();
    }
    // Run without the lock, so a task may post further tasks.
    task();
  }
}

void TaskQueue::quit() {
  {
    std::lock_guard lock(_mutex);
    _quit = true;
  }
  _posted.notify_one();
}

}  // namespace tarvel
