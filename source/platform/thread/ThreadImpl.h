// One operating-system thread that runs a Runnable once.
#pragma once

#include <thread>

#include "cpp/com/dravix/products/vestrel/Runnable.h"
#include "platform/thread/Thread.h"

namespace platform::thread {

class ThreadImpl : public Startable, public Joinable, public CurrentThreadCheck {
 public:
  enum State { CREATED = 0, STARTED = 1, JOINED = 2, DESTROYED = 3 };

  // runnable is not owned and must outlive the thread's run.
  explicit ThreadImpl(com::dravix::products::vestrel::Runnable* runnable);
  // Expects the thread joined (or never started). A thread still running is reported and
  // waited for rather than left running over a runnable that may be about to go.
  ~ThreadImpl() override;
  ThreadImpl(const ThreadImpl&) = delete;
  ThreadImpl& operator=(const ThreadImpl&) = delete;

  // Only from CREATED; the thread calls the runnable's run.
  void start() override;
  // From STARTED or JOINED, on another thread than this one.
  void join() override;
  bool isCurrentThread() const override;

  State getState() const { return _state; }

  // The thread's body: runs p, reports what escapes it. 0, or -1 after an exception.
  static int threadEntry(com::dravix::products::vestrel::Runnable* p) noexcept;

 private:
  com::dravix::products::vestrel::Runnable* _runnable;
  std::thread _thread;
  std::thread::id _id;
  State _state = CREATED;
};

}  // namespace platform::thread
