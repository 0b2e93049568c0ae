// The listener list: order, no duplicates, removal, and a listener leaving mid-round.
#include <gtest/gtest.h>

#include <string>

#include "cpp/com/dravix/products/vestrel/Observable.h"

namespace {

using com::dravix::products::vestrel::EngineListener;
using com::dravix::products::vestrel::Observable;

// Appends its one-letter name to a shared log on each notification, and can remove itself from the
// source from inside the callback.
class NamedListener : public EngineListener {
 public:
  NamedListener(std::string& log, char name) : _log(log), _name(name) {}
  void engineChanged(Observable& source) override {
    _log += _name;
    if (removeItself) source.removeListener(this);
  }
  bool removeItself = false;

 private:
  std::string& _log;
  char _name;
};

TEST(Observable, CallsEachListenerOnceInTheOrderAdded) {
  std::string log;
  NamedListener a(log, 'a');
  NamedListener b(log, 'b');
  NamedListener c(log, 'c');
  Observable observable;
  observable.addListener(&b);
  observable.addListener(&a);
  // `b` is added twice; "bac" shows the second add is ignored and `b` keeps its first place.
  observable.addListener(&b);
  observable.addListener(&c);
  observable.notifyListeners();
  EXPECT_EQ("bac", log);

  log.clear();
  NamedListener stranger(log, 's');
  // Removing a listener that was never added changes nothing.
  observable.removeListener(&stranger);
  observable.removeListener(&a);
  observable.notifyListeners();
  EXPECT_EQ("bc", log);
}

TEST(Observable, AListenerMayRemoveItselfDuringARound) {
  std::string log;
  NamedListener a(log, 'a');
  NamedListener b(log, 'b');
  a.removeItself = true;
  Observable observable;
  observable.addListener(&a);
  observable.addListener(&b);
  // `a` leaves during the first round and `b` is still called in it; the second round calls only
  // `b`, giving "abb".
  observable.notifyListeners();
  observable.notifyListeners();
  EXPECT_EQ("abb", log);
}

}  // namespace
