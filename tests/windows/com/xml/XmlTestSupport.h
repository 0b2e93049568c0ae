// Shared by the XML layer's tests: the message of the XMLException an action throws.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "windows/com/xml/XMLException.h"

namespace xml_test {

template <typename Action>
std::string xmlError(Action action) {
  try {
    action();
  } catch (const windows::com::xml::XMLException& e) {
    return e.getMessage();
  }
  ADD_FAILURE() << "no XMLException";
  return "";
}

// The text the result check appends for the last error code in effect.
inline const char* const SUCCESS_TEXT = "\n\nSystem error message: The operation completed successfully.\r\n";

}  // namespace xml_test
