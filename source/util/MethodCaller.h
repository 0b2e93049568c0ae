// A scope guard that calls one member function of one object when it goes out of scope.
#pragma once

#include "exceptions/Assertion.h"

namespace util {

// The call runs once, in the destructor. It must not fail: an exception it throws is
// reported as the assertion "false" and goes no further, so cleanup never replaces the
// exception that is unwinding the scope.
template <class T>
class MethodCaller {
 public:
  MethodCaller(T* object, void (T::*method)()) : _object(object), _method(method) {}
  ~MethodCaller() {
    try {
      (_object->*_method)();
    } catch (...) {
      exceptions::reportAssertion("false", __FILE__, __LINE__);
    }
  }
  MethodCaller(const MethodCaller&) = delete;
  MethodCaller& operator=(const MethodCaller&) = delete;

 private:
  T* _object;
  void (T::*_method)();
};

}  // namespace util
