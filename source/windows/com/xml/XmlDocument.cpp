// XML documents over libxml2, parsed from memory with nothing fetched from outside.
#include "windows/com/xml/XmlDocument.h"

#include <libxml/parser.h>
#include <libxml/xmlsave.h>

#include <climits>
#include <utility>

#include "io/file/FileHelper.h"
#include "windows/com/xml/LibXmlTree.h"
#include "windows/com/xml/XmlResultCheck.h"

namespace windows::com::xml {
namespace {

// Parse error codes are the parser's error numbers above this failure code.
constexpr std::uint32_t PARSE_ERROR_BASE = 0xC00CE000u;
// What the DOM reports for a file it cannot read.
constexpr std::uint32_t OBJECT_NOT_FOUND = 0x800C0006u;
constexpr int NODE_ELEMENT = 1;

// The first error of one parse. Reached from the parser context (and the contexts the
// parser makes for entity contents, which inherit the pointer), never from global state,
// so parses on several threads do not meet.
struct ErrorCollector {
  const std::string* input = nullptr;
  std::shared_ptr<ParseErrorDetails> first;
};

std::optional<std::string> sourceLine(const std::string& input, int line) {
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
  return input.substr(begin, end - begin);
}

// The report keeps one line a label: line breaks inside a reason become blanks.
std::string oneLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

std::shared_ptr<ParseErrorDetails> detailsOf(const xmlError& error, const std::string& input) {
  auto details = std::make_shared<ParseErrorDetails>();
  details->errorCode = PARSE_ERROR_BASE + static_cast<std::uint32_t>(error.code);
  details->line = static_cast<std::uint32_t>(error.line < 0 ? 0 : error.line);
  details->linePosition = static_cast<std::uint32_t>(error.int2 < 0 ? 0 : error.int2);
  if (error.message != nullptr) details->reason = oneLine(error.message);
  details->sourceText = sourceLine(input, error.line);
  return details;
}

void collectParseError(void* userData, xmlErrorPtr error) {
  auto* context = static_cast<xmlParserCtxtPtr>(userData);
  if (context == nullptr || error == nullptr || error->level < XML_ERR_ERROR) return;
  auto* collector = static_cast<ErrorCollector*>(context->_private);
  if (collector != nullptr && !collector->first) collector->first = detailsOf(*error, *collector->input);
}

std::string serialize(xmlDocPtr doc, int options) {
  LibXmlPtr<xmlBuffer, xmlBufferFree> buffer(xmlBufferCreate());
  if (!buffer) return "";
  xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer.get(), "UTF-8", options);
  if (save == nullptr) return "";
  xmlSaveDoc(save, doc);
  xmlSaveClose(save);
  return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                     static_cast<std::size_t>(xmlBufferLength(buffer.get())));
}

}  // namespace

XmlDocument::XmlDocument()
    : _tree(std::make_shared<DocumentTree>(nullptr)),
      _parseError(std::make_shared<const ParseErrorDetails>()) {
  if (!platform::comInitialized()) {
    checkResult(CO_E_NOTINITIALIZED, "Error when creating the DOM_DOCUMENT_INSTANCE.");
  }
}

XmlDocument::~XmlDocument() = default;

void XmlDocument::loadFromFile(const std::string& fileName) {
  const std::string failure = "Error when loading the XML document " + fileName;
  std::string bytes;
  try {
    bytes = io::file::FileHelper::loadFile(fileName);
  } catch (const io::file::CouldNotLoadFileException& e) {
    auto details = std::make_shared<ParseErrorDetails>();
    details->errorCode = OBJECT_NOT_FOUND;
    details->reason = oneLine(e.getMessage());
    _tree = std::make_shared<DocumentTree>(nullptr);
    _parseError = std::move(details);
    checkResult(E_FAIL, failure + "\n\n" + getParseError().toString());
  }
  load(bytes, false, failure);
}

void XmlDocument::loadFromString(const std::string& xml) {
  load(xml, true, "Error when loading the XML document from the memory.");
}

void XmlDocument::load(const std::string& bytes, bool forceNarrowEncoding,
                       const std::string& failureMessage) {
  ErrorCollector collector;
  collector.input = &bytes;
  xmlDocPtr doc = nullptr;
  bool wellFormed = false;
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    collector.first = std::make_shared<ParseErrorDetails>();
    collector.first->errorCode = static_cast<std::uint32_t>(E_OUTOFMEMORY);
    collector.first->reason = "The document is larger than the parser can take.";
  } else if (LibXmlPtr<xmlParserCtxt, xmlFreeParserCtxt> context{xmlNewParserCtxt()}) {
    context->_private = &collector;
    context->sax->serror = collectParseError;
    // Nothing outside the text is ever read: no external subset, no external entity.
    context->sax->externalSubset = nullptr;
    context->sax->resolveEntity = nullptr;
    // No DTD loading and no entity substitution; the parser itself bounds how far
    // entity references may multiply the text.
    int options = XML_PARSE_NONET;
    if (forceNarrowEncoding) options |= XML_PARSE_IGNORE_ENC;
    doc = xmlCtxtReadMemory(context.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr,
                            forceNarrowEncoding ? "UTF-8" : nullptr, options);
    wellFormed = doc != nullptr && context->wellFormed && context->nsWellFormed;
    if (!wellFormed && !collector.first && context->lastError.code != XML_ERR_OK) {
      collector.first = detailsOf(context->lastError, bytes);
    }
  }
  if (wellFormed) {
    _tree = std::make_shared<DocumentTree>(doc);
    _parseError = std::make_shared<const ParseErrorDetails>();
    return;
  }
  xmlFreeDoc(doc);
  _tree = std::make_shared<DocumentTree>(nullptr);
  _parseError = std::move(collector.first);
  checkResult(E_FAIL, failureMessage + "\n\n" + getParseError().toString());
}

std::string XmlDocument::getXml() const { return serialize(_tree->doc(), XML_SAVE_NO_DECL); }

void XmlDocument::save(const std::string& fileName) const {
  try {
    io::file::FileHelper::saveFile(fileName, serialize(_tree->doc(), 0), std::ios_base::openmode());
  } catch (const io::file::CouldNotSaveFileException&) {
    checkResult(E_FAIL, "Error when saving the XML document to the file " + fileName);
  }
}

XmlNodeList XmlDocument::getElementsByTagName(const std::string& tagName) const {
  if (tagName.empty()) checkResult(E_INVALIDARG, "Error when getting XML elements by tag name.");
  return XmlNodeList(std::make_shared<const NodeSet>(
      elementsByTagName(_tree, reinterpret_cast<xmlNodePtr>(_tree->doc()), tagName)));
}

XmlNodeList XmlDocument::selectNodes(const std::string& xpath) const {
  NodeSet result;
  if (!windows::com::xml::selectNodes(_tree, nullptr, xpath, result)) {
    checkResult(E_FAIL, "Error when selecting nodes with the expression " + xpath + ".");
  }
  return XmlNodeList(std::make_shared<const NodeSet>(std::move(result)));
}

XmlElement XmlDocument::createNode(int type, const std::string& name, const std::string& namespaceUri) {
  const std::string failure =
      "Could not create the XML node '" + name + "' in the namespace URI '" + namespaceUri + "'.";
  if (type != NODE_ELEMENT || xmlValidateQName(toXmlChar(name), 0) != 0) {
    checkResult(E_INVALIDARG, failure);
  }
  std::string prefix;
  std::string localName = name;
  const std::size_t colon = name.find(':');
  if (!namespaceUri.empty() && colon != std::string::npos) {
    prefix = name.substr(0, colon);
    localName = name.substr(colon + 1);
  }
  xmlNodePtr node = xmlNewDocNode(_tree->doc(), nullptr, toXmlChar(localName), nullptr);
  if (node == nullptr) checkResult(E_OUTOFMEMORY, failure);
  _tree->keepDetached(node);
  if (!namespaceUri.empty()) {
    xmlNsPtr ns = xmlNewNs(node, toXmlChar(namespaceUri), prefix.empty() ? nullptr : toXmlChar(prefix));
    if (ns == nullptr) checkResult(E_FAIL, failure);
    xmlSetNs(node, ns);
  }
  return XmlElement(std::make_shared<const ElementNode>(ElementNode{_tree, node}));
}

XmlParseError XmlDocument::getParseError() const {
  if (!_parseError) return XmlParseError("Could not get parse error object.");
  return XmlParseError(_parseError);
}

}  // namespace windows::com::xml
