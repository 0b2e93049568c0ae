// The report of why loading an XML document failed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "windows/com/xml/XmlObject.h"

namespace windows::com::xml {

// What the parser says about the first error of a load.
struct ParseErrorDetails {
  std::uint32_t errorCode = 0;  // a failure code: the top bit is set
  std::uint32_t line = 0;
  std::uint32_t linePosition = 0;
  std::optional<std::string> reason;
  std::optional<std::string> sourceText;  // the faulty line
};

class XmlParseError : public XmlObject {
 public:
  explicit XmlParseError(std::shared_ptr<const ParseErrorDetails> details);
  // A fixed report, for when no details could be had.
  explicit XmlParseError(std::string text);

  // Five labelled lines: "Error Code: ", "Line: ", "Row: ", "Description: ", "Error line: ",
  // numbers as unsigned decimals, "N/A" for a missing text. Or the fixed report.
  std::string toString() const;

 private:
  std::shared_ptr<const ParseErrorDetails> _details;
  std::string _text;
};

}  // namespace windows::com::xml
