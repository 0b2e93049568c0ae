// Told of every change of an observed object (the engine, the update procedure, a download).
#pragma once

namespace com::dravix::products::vestrel {

class Observable;

class EngineListener {
 public:
  virtual ~EngineListener() = default;
  // Called on the thread that made the change, often the worker: do no more than hand
  // the news to the listener's own thread.
  virtual void engineChanged(Observable& source) = 0;
};

}  // namespace com::dravix::products::vestrel
