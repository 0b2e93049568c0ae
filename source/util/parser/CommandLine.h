// The program's command line: its text and the arguments made from it.
#pragma once

#include <string>
#include <vector>

namespace util::parser {

class CommandLine {
 public:
  // Splits text (CommandLineConverter). Throws CommandLineConverterException.
  explicit CommandLine(std::string text);
  // The text a Windows program would be given for argv: the arguments joined by blanks,
  // those holding a blank (or nothing) in double quotes.
  static std::string join(int argc, const char* const* argv);

  const std::string& getText() const { return _text; }
  // Argument 0 is the program path as written.
  int getArgumentCount() const { return static_cast<int>(_arguments.size()); }
  const std::string& getArgument(int index) const { return _arguments.at(static_cast<std::size_t>(index)); }
  // Plain definitions: exactly two arguments, the second "debug".
  bool isPlainMode() const { return _arguments.size() == 2 && _arguments[1] == "debug"; }

 private:
  std::string _text;
  std::vector<std::string> _arguments;
};

}  // namespace util::parser
