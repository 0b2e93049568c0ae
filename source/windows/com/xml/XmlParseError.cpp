// Formats the parser's error report.
#include "windows/com/xml/XmlParseError.h"

#include <utility>

namespace windows::com::xml {

XmlParseError::XmlParseError(std::shared_ptr<const ParseErrorDetails> details)
    : _details(std::move(details)) {}

XmlParseError::XmlParseError(std::string text) : _text(std::move(text)) {}

std::string XmlParseError::toString() const {
  if (!_text.empty() || !_details) return _text;
  const ParseErrorDetails& details = *_details;
  return "Error Code: " + std::to_string(details.errorCode) + "\n" +
         "Line: " + std::to_string(details.line) + "\n" +
         "Row: " + std::to_string(details.linePosition) + "\n" +
         "Description: " + details.reason.value_or("N/A") + "\n" +
         "Error line: " + details.sourceText.value_or("N/A") + "\n";
}

}  // namespace windows::com::xml
