// The program's command line.
#include "util/parser/CommandLine.h"

#include "util/parser/CommandLineConverter.h"

namespace util::parser {

// _text is declared before _arguments, so it is initialised first and the converter splits the
// moved-in text, not the emptied parameter.
CommandLine::CommandLine(std::string text)
    : _text(std::move(text)), _arguments(CommandLineConverter::convert(_text)) {}

std::string CommandLine::join(int argc, const char* const* argv) {
  std::string text;
  for (int i = 0; i < argc; ++i) {
    std::string argument = argv[i];
    // An empty argument becomes "" so that it still counts as one argument when split again.
    if (argument.empty() || argument.find(' ') != std::string::npos) argument = "\"" + argument + "\"";
    text += (i == 0 ? "" : " ") + argument;
  }
  return text;
}

}  // namespace util::parser
