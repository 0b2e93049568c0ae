// Private to the XML layer: one parse of a document held in memory, under the layer's
// rules, into a tree or through handlers of the caller's.
#pragma once

#include <libxml/parser.h>

#include <memory>
#include <string>
#include <string_view>

#include "windows/com/xml/XmlParseError.h"

namespace windows::com::xml {

// SAX2 handlers that replace the tree builder. Their context argument leads to data
// through handlerData; the error, entity and document type handlers are the layer's own.
struct ParseHandlers {
  xmlSAXHandler sax;
  void* data;
};

struct ParseOutcome {
  bool wellFormed = false;
  xmlDocPtr doc = nullptr;                   // the tree, when one was built; owned by the caller
  std::shared_ptr<ParseErrorDetails> error;  // the first error when not well-formed, if known
};

// Parses bytes. Narrow text is read as UTF-8 whatever its declaration says; otherwise the
// declaration and the byte order mark decide. Nothing outside the text is ever read, and
// a document type declaration is refused (it could declare entities that multiply the
// text without bound). handlers null: a tree is built.
ParseOutcome parseDocument(std::string_view bytes, bool narrowText, const ParseHandlers* handlers);

// text as one line of the parse error report: line breaks become blanks, and long text is
// cut.
std::string reportLine(std::string text);

// The report of a failed parse: its details, or the fixed text when there are none.
XmlParseError parseErrorOf(std::shared_ptr<const ParseErrorDetails> details);

// The data of the handlers that the parse at context runs.
void* handlerData(void* context);

// Ends the parse at context from inside a handler; parseDocument then returns at once.
void stopParsing(void* context);

}  // namespace windows::com::xml
