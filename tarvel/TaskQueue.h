// A queue of tasks that one thread runs in posting order, fed from any thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace tarvel {

class TaskQueue {
 public:
  // Any thread. Dropped once run has returned.
  void post(std::function<void()> task);
  // Runs tasks on the calling thread until quit; returns at once if quit came first.
  // A task that throws ends run and its exception passes on.
  void run();
  // Any thread: run returns after the task it is running.
  void quit();

 private:
  std::mutex _mutex;
  std::condition_variable _posted;
  std::deque<std::function<void()>> _tasks;
  bool _quit = false;
  bool _closed = false;
};

}  // namespace tarvel
