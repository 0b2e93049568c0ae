// Parsing with libxml2: options, the refusal of document type declarations, and the first
// error of a parse kept for the parse error report.
#include "windows/com/xml/LibXmlParse.h"

#include <libxml/SAX2.h>

#include <climits>
#include <string>

#include "platform/win32.h"
#include "util/QuotedInput.h"
#include "windows/com/xml/LibXmlTree.h"

namespace windows::com::xml {
namespace {

// Parse error codes are the parser's error numbers above this failure code.
constexpr std::uint32_t PARSE_ERROR_BASE = 0xC00CE000u;

// What one parse keeps. Reached from the parser context (and the contexts the parser makes
// for entity contents, which inherit the pointer), never from global state, so parses on
// several threads do not meet.
struct ParseState {
  std::string_view input;
  std::shared_ptr<ParseErrorDetails> first;
  void* handlerData = nullptr;
};

ParseState& stateOf(void* context) {
  return *static_cast<ParseState*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

std::optional<std::string> sourceLine(std::string_view input, int line) {
  if (line <= 0) return std::nullopt;
  std::size_t begin = 0;
  for (int current = 1; current < line; ++current) {
    begin = input.find('\n', begin);
    if (begin == std::string::npos) return std::nullopt;
    ++begin;
  }
  std::size_t end = input.find('\n', begin);
  if (end == std::string::npos) end = input.size();
  if (end > begin && input[end - 1] == '\r') --end;
  return util::quotedInput(input.substr(begin, end - begin));
}

std::shared_ptr<ParseErrorDetails> details(std::uint32_t code, int line, int column, std::string reason,
                                           std::string_view input) {
  auto result = std::make_shared<ParseErrorDetails>();
  result->errorCode = code;
  result->line = static_cast<std::uint32_t>(line < 0 ? 0 : line);
  result->linePosition = static_cast<std::uint32_t>(column < 0 ? 0 : column);
  result->reason = reportLine(std::move(reason));
  result->sourceText = sourceLine(input, line);
  return result;
}

std::shared_ptr<ParseErrorDetails> detailsOf(const xmlError& error, std::string_view input) {
  auto result = details(PARSE_ERROR_BASE + static_cast<std::uint32_t>(error.code), error.line, error.int2,
                        error.message != nullptr ? error.message : "", input);
  if (error.message == nullptr) result->reason.reset();
  return result;
}

void collectParseError(void* context, xmlErrorPtr error) {
  if (context == nullptr || error == nullptr || error->level < XML_ERR_ERROR) return;
  ParseState& state = stateOf(context);
  if (!state.first) state.first = detailsOf(*error, state.input);
}

// None of the program's documents has one; refused before its internal subset is read.
void refuseDocumentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* parser = static_cast<xmlParserCtxtPtr>(context);
  ParseState& state = stateOf(context);
  if (!state.first) {
    state.first = details(PARSE_ERROR_BASE + XML_ERR_USER_STOP, xmlSAX2GetLineNumber(context),
                          xmlSAX2GetColumnNumber(context), "A document type declaration is not allowed.",
                          state.input);
  }
  parser->wellFormed = 0;
  xmlStopParser(parser);
}

}  // namespace

std::string reportLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return util::quotedInput(text);
}

ParseOutcome parseDocument(std::string_view bytes, bool narrowText, const ParseHandlers* handlers) {
  ParseState state;
  state.input = bytes;
  ParseOutcome outcome;
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    outcome.error = std::make_shared<ParseErrorDetails>();
    outcome.error->errorCode = static_cast<std::uint32_t>(E_OUTOFMEMORY);
    outcome.error->reason = "The document is larger than the parser can take.";
    return outcome;
  }
  LibXmlPtr<xmlParserCtxt, xmlFreeParserCtxt> context{xmlNewParserCtxt()};
  if (!context) return outcome;
  if (handlers != nullptr) {
    *context->sax = handlers->sax;
    context->sax->initialized = XML_SAX2_MAGIC;
    state.handlerData = handlers->data;
  }
  context->_private = &state;
  context->sax->serror = collectParseError;
  context->sax->internalSubset = refuseDocumentType;
  // Nothing outside the text is ever read: no external subset, no external entity.
  context->sax->externalSubset = nullptr;
  context->sax->resolveEntity = nullptr;
  // Without a document type there are no entities but the predefined ones; handlers get
  // attribute values with those replaced. Short texts are kept inside their nodes.
  int options = XML_PARSE_NONET | XML_PARSE_COMPACT;
  if (handlers != nullptr) options |= XML_PARSE_NOENT;
  if (narrowText) options |= XML_PARSE_IGNORE_ENC;
  xmlDocPtr doc = xmlCtxtReadMemory(context.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                    narrowText ? "UTF-8" : nullptr, options);
  const bool wellFormed = context->wellFormed && context->nsWellFormed && context->errNo != XML_ERR_USER_STOP;
  if (wellFormed && (doc != nullptr || handlers != nullptr)) {
    outcome.wellFormed = true;
    outcome.doc = doc;
    return outcome;
  }
  xmlFreeDoc(doc);
  if (!state.first && context->lastError.code != XML_ERR_OK) state.first = detailsOf(context->lastError, bytes);
  outcome.error = std::move(state.first);
  return outcome;
}

XmlParseError parseErrorOf(std::shared_ptr<const ParseErrorDetails> details) {
  if (!details) return XmlParseError("Could not get parse error object.");
  return XmlParseError(std::move(details));
}

void* handlerData(void* context) { return stateOf(context).handlerData; }

void stopParsing(void* context) { xmlStopParser(static_cast<xmlParserCtxtPtr>(context)); }

}  // namespace windows::com::xml
