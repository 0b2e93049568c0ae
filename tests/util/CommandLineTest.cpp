// Splitting the program's command line, and plain mode.
#include <gtest/gtest.h>

#include "util/parser/CommandLine.h"
#include "util/parser/CommandLineConverter.h"
#include "util/parser/CommandLineConverterException.h"

namespace {

using util::parser::CommandLine;
using util::parser::CommandLineConverter;
using util::parser::CommandLineConverterException;

// Checks that the converter splits a command line at runs of blanks, with quotes grouping blanks
// into one argument even in mid-word and being dropped, so a bare "" yields an empty argument. It
// also checks that an unmatched quote throws with the whole line in the message. CommandLine joins
// argv back into one text and parses it again: plain mode holds only when exactly one argument
// follows the program path and it is exactly "debug", in that case and with no blank. Argument 0
// survives the round trip even when the path contains a blank.
TEST(CommandLineConverterTest, SplitsAtBlanksKeepsQuotedBlanksAndDropsQuotes) {
  struct Case {
    const char* text;
    std::vector<std::string> arguments;
  } cases[] = {
      {"tarvel", {"tarvel"}},
      {"tarvel debug", {"tarvel", "debug"}},
      {"  tarvel    debug  ", {"tarvel", "debug"}},
      {"\"C:\\Program Files\\tarvel.exe\" debug", {"C:\\Program Files\\tarvel.exe", "debug"}},
      {"a\"b c\"d e", {"ab cd", "e"}},
      {"x \"\" y", {"x", "", "y"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.arguments, CommandLineConverter::convert(c.text));
  }
}

TEST(CommandLineConverterTest, AnUnmatchedQuoteNamesTheWholeLine) {
  // Each text leaves one quote open, whether in the first, the middle or the last argument.
  for (const char* text : {"tarvel \"debug", "\"tarvel", "a \"b\" \"c"}) {
    SCOPED_TRACE(text);
    try {
      CommandLineConverter::convert(text);
      FAIL() << "accepted";
    } catch (const CommandLineConverterException& e) {
      EXPECT_EQ(std::string("Unmatched \" found when parsing command line: ") + text, e.getMessage());
    }
  }
}

TEST(CommandLineTest, PlainModeOnlyForTheSingleArgumentDebug) {
  struct Case {
    std::vector<const char*> argv;
    bool plain;
  } cases[] = {
      {{"/opt/tarvel/tarvel", "debug"}, true},
      {{"/opt/my tarvel/tarvel", "debug"}, true},
      {{"/opt/tarvel/tarvel"}, false},
      {{"/opt/tarvel/tarvel", "Debug"}, false},
      {{"/opt/tarvel/tarvel", "debug", "debug"}, false},
      {{"/opt/tarvel/tarvel", "debug "}, false},
  };
  for (const auto& c : cases) {
    // join must quote a path with a blank, or argument 0 would split in two.
    const std::string text = CommandLine::join(static_cast<int>(c.argv.size()), c.argv.data());
    SCOPED_TRACE(text);
    CommandLine line(text);
    EXPECT_EQ(c.plain, line.isPlainMode());
    EXPECT_EQ(c.argv[0], line.getArgument(0));
  }
}

}  // namespace
