// The reading rules of element text and attributes, in one place for both kinds of element.
#include "windows/com/xml/ElementReading.h"

#include "platform/win32.h"
#include "util/QuotedInput.h"
#include "windows/com/xml/XMLException.h"
#include "windows/com/xml/XmlResultCheck.h"

namespace windows::com::xml {
namespace {

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::string trimmedText(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isXmlSpace(text[begin])) ++begin;
  while (end > begin && isXmlSpace(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

bool booleanAttribute(const std::string& name, const std::string& value) {
  if (value == "TRUE" || value == "true" || value == "1") return true;
  if (value == "FALSE" || value == "false" || value == "0") return false;
  throw XMLException("Error when getting the attribute. '" + name + "' not a boolean. The attribute is set to: '" +
                     util::quotedInput(value) + "'.");
}

void missingAttribute(const std::string& name) {
  checkResult(S_FALSE, "Error when getting the attribute '" + name + "' from an element.");
  throw XMLException("");  // not reached: the check throws for S_FALSE
}

}  // namespace windows::com::xml
