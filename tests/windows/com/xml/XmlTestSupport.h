// Shared by the XML layer's tests: a document on a thread with COM, and the message of
// the XMLException an action throws.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/win32.h"
#include "windows/com/ComInitializer.h"
#include "windows/com/xml/XmlDocument.h"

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

// Starts each test with the last error cleared, so that messages end in its text.
class XmlFixture : public testing::Test {
 protected:
  void SetUp() override { SetLastError(ERROR_SUCCESS); }

  windows::com::ComInitializer com;
  windows::com::xml::XmlDocument document;
};

// The text the result check appends for the last error code in effect.
inline const char* const SUCCESS_TEXT = "\n\nSystem error message: The operation completed successfully.\r\n";

}  // namespace xml_test
