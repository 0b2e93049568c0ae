// The three small faces of a worker thread: starting it, waiting for it, asking who runs.
#pragma once

namespace platform::thread {

class Startable {
 public:
  virtual ~Startable() = default;
  // Starts the thread; failures are reported as assertions, never thrown.
  virtual void start() = 0;
};

class Joinable {
 public:
  virtual ~Joinable() = default;
  // Waits without time limit for the thread to end; returns at once once it has.
  virtual void join() = 0;
};

class CurrentThreadCheck {
 public:
  virtual ~CurrentThreadCheck() = default;
  // Whether the calling thread is this thread.
  virtual bool isCurrentThread() const = 0;
};

}  // namespace platform::thread
