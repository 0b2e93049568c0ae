// The exact class and message of what an action throws, for the registry tests.
#pragma once

#include <string>
#include <typeinfo>

#include "exceptions/Exception.h"

namespace registry_test {

struct Thrown {
  std::string type;  // typeid name of the exception's dynamic class; empty when none
  std::string message;
};

template <class Action>
Thrown thrown(Action action) {
  try {
    action();
  } catch (const exceptions::Exception& e) {
    return {typeid(e).name(), e.getMessage()};
  }
  return {"", "no exception"};
}

template <class Exception>
std::string typeOf() {
  return typeid(Exception).name();
}

}  // namespace registry_test
