// An ordered list of listeners, without duplicates, that are told of every change.
#pragma once

#include <mutex>
#include <vector>

#include "cpp/com/dravix/products/vestrel/EngineListener.h"

namespace com::dravix::products::vestrel {

class Observable {
 public:
  virtual ~Observable() = default;
  // Appends listener (not owned) unless it is in the list already.
  virtual void addListener(EngineListener* listener);
  // Removes listener if it is in the list.
  virtual void removeListener(EngineListener* listener);
  // Calls engineChanged(*this) on each listener in list order, on the calling thread. A
  // listener that throws ends the round and its exception passes on.
  virtual void notifyListeners();

 private:
  // The list is changed on the user-interface thread while the worker notifies; each
  // round walks a copy taken under the lock, so a listener may remove itself.
  std::mutex _listenersMutex;
  std::vector<EngineListener*> _listeners;
};

}  // namespace com::dravix::products::vestrel
