// Private to the XML layer: how an element's text and attributes are read, shared by the
// elements of a tree and those a path reader hands over.
#pragma once

#include <string>
#include <string_view>

namespace windows::com::xml {

// text without leading or trailing XML white space, as the DOM gives an element's text.
std::string trimmedText(std::string_view text);

// value of the attribute name read as a boolean: "TRUE", "true", "1" or "FALSE", "false",
// "0". Throws XMLException "... not a boolean ..." (without the system text) otherwise.
bool booleanAttribute(const std::string& name, const std::string& value);

// Throws the XMLException of an attribute that the element does not have.
[[noreturn]] void missingAttribute(const std::string& name);

}  // namespace windows::com::xml
