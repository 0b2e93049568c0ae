// Splits a command line text into its arguments, as the program's start-up needs it.
#pragma once

#include <string>
#include <vector>

namespace util::parser {

class CommandLineConverter {
 public:
  // Arguments separate at blanks (runs of blanks count as one); a double-quoted part may
  // hold blanks; every double quote is removed from the arguments. Throws
  // CommandLineConverterException when a double quote has no closing one.
  static std::vector<std::string> convert(const std::string& commandLine);
};

}  // namespace util::parser
