// Assertion reports on standard output and in "assertion.txt".
#include "exceptions/Assertion.h"

#include <ctime>
#include <fstream>
#include <iostream>
#include <mutex>

namespace exceptions {
namespace {

std::mutex& reportMutex() {
  static std::mutex mutex;
  return mutex;
}

// The local time in asctime layout without its final line feed. Call under reportMutex:
// localtime and asctime share static buffers.
std::string localTimeNow() {
  std::time_t now = std::time(nullptr);
  const std::tm* local = std::localtime(&now);
  if (local == nullptr) return "";
  std::string text = std::asctime(local);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

std::string assertionReport(const std::string& expression, const std::string& file, int line,
                            const std::string& occurred) {
  const std::string rule(40, '-');
  return rule + "\n" + "Assertion failed. Message: " + expression + "\n" + "File: " + file + "\n" +
         "Line: " + std::to_string(line) + "\n" + "Occurred: " + occurred + "\n" + "\n" +
         "Please contact " + "the developers" + " and include this message.\n" +
         "Thank you for helping us improve the software.\n" + rule + "\n";
}

void reportAssertion(const std::string& expression, const std::string& file, int line) noexcept {
  try {
    std::lock_guard<std::mutex> lock(reportMutex());
    const std::string report = assertionReport(expression, file, line, localTimeNow());
    std::cout << report << std::flush;
    // A failure to write the file is not reported: there is nowhere left to report it.
    std::ofstream out("assertion.txt", std::ios::binary | std::ios::app);
    out << report;
  } catch (...) {
  }
}

}  // namespace exceptions
