// The body of a worker thread.
#pragma once

namespace com::dravix::products::vestrel {

class Runnable {
 public:
  virtual ~Runnable() = default;
  // Runs on the worker thread; whatever it throws is reported by the thread's entry.
  virtual void run() = 0;
};

}  // namespace com::dravix::products::vestrel
