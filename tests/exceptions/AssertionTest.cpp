// Assertion reports: layout, the macro's captured text, and appending to "assertion.txt".
#include <gtest/gtest.h>

#include <regex>

#include "exceptions/Assertion.h"
#include "support/TempDirectory.h"

namespace {

using testing_support::readFile;
using testing_support::TempDirectory;

TEST(Assertion, ReportLayoutIsExact) {
  EXPECT_EQ(
      "----------------------------------------\n"
      "Assertion failed. Message: _state == CREATED\n"
      "File: source/platform/thread/ThreadImpl.cpp\n"
      "Line: 42\n"
      "Occurred: Sat Dec 12 12:49:39 2026\n"
      "\n"
      "Please contact the developers and include this message.\n"
      "Thank you for helping us improve the software.\n"
      "----------------------------------------\n",
      exceptions::assertionReport("_state == CREATED", "source/platform/thread/ThreadImpl.cpp", 42,
                                  "Sat Dec 12 12:49:39 2026"));
}

TEST(Assertion, TwoFailuresAppendTwoReportsToAnExistingFile) {
  TempDirectory dir;
  testing_support::writeFile("assertion.txt", "earlier report\n");
  int state = 1;
  testing::internal::CaptureStdout();
  VESTREL_ASSERT(state == 0);
  const int firstLine = __LINE__ - 1;
  VESTREL_ASSERT(false);
  const int secondLine = __LINE__ - 1;
  VESTREL_ASSERT(state == 1);  // holds: no report
  const std::string printed = testing::internal::GetCapturedStdout();

  const std::string file = readFile("assertion.txt");
  ASSERT_EQ(0u, file.find("earlier report\n"));
  EXPECT_EQ(file.substr(15), printed);

  // asctime layout: day of week, month, day padded to two, time, year.
  const std::string time = R"([A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\d \d\d:\d\d:\d\d \d{4})";
  const std::string report = R"(-{40}\nAssertion failed\. Message: (.*)\nFile: (.*)\nLine: (\d+)\nOccurred: )" +
                             time + R"(\n\nPlease contact the developers and include this message\.\n)"
                             R"(Thank you for helping us improve the software\.\n-{40}\n)";
  const std::regex two("^" + report + report + "$");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(printed, match, two)) << printed;
  EXPECT_EQ("state == 0", match[1]);
  EXPECT_EQ("tests/exceptions/AssertionTest.cpp", match[2]);
  EXPECT_EQ(std::to_string(firstLine), match[3]);
  EXPECT_EQ("false", match[4]);
  EXPECT_EQ(std::to_string(secondLine), match[6]);
}

}  // namespace
