// Reports of broken internal expectations: recorded, never thrown, and execution goes on.
#pragma once

#include <string>

namespace exceptions {

// Writes the assertion report to standard output and appends it to "assertion.txt" in
// the current directory. Never throws; any thread may call it.
void reportAssertion(const std::string& expression, const std::string& file, int line) noexcept;

// The report's text for a given local time in asctime layout (without its line feed).
std::string assertionReport(const std::string& expression, const std::string& file, int line,
                            const std::string& occurred);

}  // namespace exceptions

// Reports expression's text, file and line when expression does not hold, and goes on.
#define VESTREL_ASSERT(expression)                                         \
  do {                                                                     \
    if (!(expression)) ::exceptions::reportAssertion(#expression, __FILE__, __LINE__); \
  } while (false)
