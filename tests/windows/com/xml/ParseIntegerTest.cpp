// Integer rules: atoi's reading, and the strict form used for attributes.
#include <gtest/gtest.h>

#include "exceptions/GeneralExceptions.h"
#include "windows/com/xml/ParseInteger.h"

namespace {

using windows::com::xml::atoiValue;
using windows::com::xml::parseInteger;

// Checks each text against two readers. atoiValue reads as atoi does: it skips leading whitespace,
// takes an optional sign, stops at the first non-digit and clamps to the int range. parseInteger
// returns the same value but throws NumberFormatException on empty text and on a zero result
// unless the text begins with the digit 0. So "0x1F" and "00" pass as 0, while "-0", " 0", "+" and
// letters fail. Nonzero results pass even with trailing characters, as "12abc" gives 12.
struct Case {
  const char* text;
  int value;
  const char* error;  // parseInteger's message, or null when it accepts the text
};

const Case cases[] = {
    {"0", 0, nullptr},
    {"00", 0, nullptr},
    {"0x1F", 0, nullptr},
    {"007", 7, nullptr},
    {"12abc", 12, nullptr},
    {"-42", -42, nullptr},
    {"+5", 5, nullptr},
    {" \t\n12", 12, nullptr},
    {"2147483647", 2147483647, nullptr},
    {"-2147483648", -2147483647 - 1, nullptr},
    {"99999999999999999999", 2147483647, nullptr},  // saturates instead of overflowing
    {"-99999999999999999999", -2147483647 - 1, nullptr},
    {"", 0, "The empty string cannot be parsed into an integer"},
    {"a", 0, "Error parsing the string [a] to an integer"},
    {"abc", 0, "Error parsing the string [abc] to an integer"},
    {"-0", 0, "Error parsing the string [-0] to an integer"},
    {" 0", 0, "Error parsing the string [ 0] to an integer"},
    {"+", 0, "Error parsing the string [+] to an integer"},
};

TEST(ParseInteger, ReadsAsAtoiAndRefusesZeroFromNonZeroText) {
  for (const Case& row : cases) {
    SCOPED_TRACE(std::string("text [") + row.text + "]");
    EXPECT_EQ(row.value, atoiValue(row.text));
    if (row.error == nullptr) {
      EXPECT_EQ(row.value, parseInteger(row.text));
    } else {
      try {
        parseInteger(row.text);
        ADD_FAILURE() << "accepted";
      } catch (const exceptions::NumberFormatException& e) {
        EXPECT_EQ(row.error, e.getMessage());
      }
    }
  }
}

}  // namespace
