// Listener list of the engine, the update procedure and the downloads.
#include "cpp/com/dravix/products/vestrel/Observable.h"

#include <algorithm>

namespace com::dravix::products::vestrel {

void Observable::addListener(EngineListener* listener) {
  std::lock_guard<std::mutex> lock(_listenersMutex);
  // The search makes adding a listener twice harmless: it is still called once per round.
  if (std::find(_listeners.begin(), _listeners.end(), listener) == _listeners.end()) {
    _listeners.push_back(listener);
  }
}

void Observable::removeListener(EngineListener* listener) {
  std::lock_guard<std::mutex> lock(_listenersMutex);
  // Removing a listener that is not in the list leaves the list unchanged.
  _listeners.erase(std::remove(_listeners.begin(), _listeners.end(), listener), _listeners.end());
}

void Observable::notifyListeners() {
  std::vector<EngineListener*> listeners;
  {
    std::lock_guard<std::mutex> lock(_listenersMutex);
    // The lock is released before any call, so engineChanged may add or remove listeners without
    // waiting on this mutex; a listener removed during a round is still called in that round.
    listeners = _listeners;
  }
  for (EngineListener* listener : listeners) listener->engineChanged(*this);
}

}  // namespace com::dravix::products::vestrel
