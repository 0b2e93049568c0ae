// Integer rules of the XML layer: the C library's atoi, and its strict use for attributes.
#pragma once

#include <string>

namespace windows::com::xml {

// The value of text read as atoi reads it: leading white space, one optional sign, then
// decimal digits up to the first other character; no digits give 0. Values beyond the
// 32-bit range give its nearest end instead of overflowing.
int atoiValue(const std::string& text);

// atoiValue of text, refusing texts that give 0 without starting with the digit 0.
// Throws exceptions::NumberFormatException.
int parseInteger(const std::string& text);

}  // namespace windows::com::xml
