// Splits a command line text into its arguments.
#include "util/parser/CommandLineConverter.h"

#include <algorithm>

#include "util/parser/CommandLineConverterException.h"

namespace util::parser {

std::vector<std::string> CommandLineConverter::convert(const std::string& commandLine) {
  // The appended blank ends the last argument, so the loop only cuts at blanks and stops once no
  // blank follows searchFrom.
  const std::string text = commandLine + " ";
  std::vector<std::string> arguments;
  std::size_t argumentStart = 0;
  std::size_t searchFrom = 0;
  for (;;) {
    const std::size_t blank = text.find(' ', searchFrom);
    const std::size_t quote = text.find('"', searchFrom);
    if (blank == std::string::npos) break;
    // A quote before the next blank sends the search past its closing quote while argumentStart
    // stays, so quoted blanks stay inside: a "b c" d gives a, b c and d.
    if (quote != std::string::npos && quote < blank) {
      const std::size_t closing = text.find('"', quote + 1);
      if (closing == std::string::npos)
        throw CommandLineConverterException("Unmatched \" found when parsing command line: " + commandLine);
      searchFrom = closing + 1;
      continue;
    }
    // Consecutive blanks give an empty span, which is skipped.
    if (blank > argumentStart) arguments.push_back(text.substr(argumentStart, blank - argumentStart));
    argumentStart = searchFrom = blank + 1;
  }
  for (auto& argument : arguments) argument.erase(std::remove(argument.begin(), argument.end(), '"'), argument.end());
  return arguments;
}

}  // namespace util::parser
