// XML documents over libxml2, parsed from memory with nothing fetched from outside.
#include "windows/com/xml/XmlDocument.h"

#include <libxml/xmlsave.h>

#include <utility>

#include "io/file/FileHelper.h"
#include "util/QuotedInput.h"
#include "util/Utf8.h"
#include "windows/com/xml/LibXmlParse.h"
#include "windows/com/xml/LibXmlTree.h"
#include "windows/com/xml/XmlResultCheck.h"

namespace windows::com::xml {
namespace {

// What the DOM reports for a file it cannot read.
constexpr std::uint32_t OBJECT_NOT_FOUND = 0x800C0006u;
// The only node type createNode accepts.
constexpr int NODE_ELEMENT = 1;

// Gives an empty string when the buffer or the save context cannot be made. The output is UTF-8,
// whatever the document declares.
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

// Starts as an empty document with empty error details. When platform::comInitialized reports
// false, checkResult is given CO_E_NOTINITIALIZED, so a ComInitializer should live on the thread
// first.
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
    // The tree and error details are replaced before checkResult, so the report and later
    // getParseError calls show the unreadable file, not an earlier document.
    auto details = std::make_shared<ParseErrorDetails>();
    details->errorCode = OBJECT_NOT_FOUND;
    details->reason = reportLine(e.getMessage());
    _tree = std::make_shared<DocumentTree>(nullptr);
    _parseError = std::move(details);
    checkResult(E_FAIL, failure + "\n\n" + getParseError().toString());
  }
  // File bytes are not forced narrow: the declaration or byte order mark picks the encoding, and
  // invalid UTF-8 is not repaired.
  load(bytes, false, failure);
}

void XmlDocument::loadFromString(const std::string& xml) {
  // A string is narrow text: it is read as UTF-8 whatever it declares, with invalid sequences
  // replaced first.
  load(xml, true, "Error when loading the XML document from the memory.");
}

void XmlDocument::load(const std::string& bytes, bool forceNarrowEncoding,
                       const std::string& failureMessage) {
  // Narrow text is read as the system's narrow encoding reads it: a byte that is not
  // UTF-8 stands for a character that cannot be represented, not for a broken document.
  std::string repaired;
  std::string_view text = bytes;
  // Text is repaired only when needed, so valid text is parsed without a copy. repaired must
  // outlive the parse because text may view it.
  if (forceNarrowEncoding && !util::isValidUtf8(bytes)) {
    repaired = util::withInvalidUtf8Replaced(bytes);
    text = repaired;
  }
  ParseOutcome outcome = parseDocument(text, forceNarrowEncoding, nullptr);
  // The new tree takes ownership of outcome.doc, and the error details are reset to empty.
  if (outcome.wellFormed) {
    _tree = std::make_shared<DocumentTree>(outcome.doc);
    _parseError = std::make_shared<const ParseErrorDetails>();
    return;
  }
  // A failed load drops the previous tree for an empty one. outcome.error may be null;
  // getParseError then gives the fixed text.
  _tree = std::make_shared<DocumentTree>(nullptr);
  _parseError = std::move(outcome.error);
  checkResult(E_FAIL, failureMessage + "\n\n" + getParseError().toString());
}

// getXml leaves out the XML declaration; save writes it.
std::string XmlDocument::getXml() const { return serialize(_tree->doc(), XML_SAVE_NO_DECL); }

void XmlDocument::save(const std::string& fileName) const {
  try {
    io::file::FileHelper::saveFile(fileName, serialize(_tree->doc(), 0), std::ios_base::openmode());
  } catch (const io::file::CouldNotSaveFileException&) {
    // Only the file name is reported; the save exception's message is not passed on.
    checkResult(E_FAIL, "Error when saving the XML document to the file " + fileName);
  }
}

XmlNodeList XmlDocument::getElementsByTagName(const std::string& tagName) const {
  // The walk starts at the document node, so the root element itself can match. "*" matches every
  // element.
  if (tagName.empty()) checkResult(E_INVALIDARG, "Error when getting XML elements by tag name.");
  return XmlNodeList(std::make_shared<const NodeSet>(
      elementsByTagName(_tree, reinterpret_cast<xmlNodePtr>(_tree->doc()), tagName)));
}

XmlNodeList XmlDocument::selectNodes(const std::string& xpath) const {
  NodeSet result;
  // Evaluated from the document node. An invalid expression, or one giving no node set (such as
  // "count(/a)"), fails.
  if (!windows::com::xml::selectNodes(_tree, nullptr, xpath, result)) {
    checkResult(E_FAIL, "Error when selecting nodes with the expression " + util::quotedInput(xpath) + ".");
  }
  // The list shares _tree, so its nodes stay valid after this document reloads or is destroyed.
  return XmlNodeList(std::make_shared<const NodeSet>(std::move(result)));
}

XmlElement XmlDocument::createNode(int type, const std::string& name, const std::string& namespaceUri) {
  const std::string failure =
      "Could not create the XML node '" + name + "' in the namespace URI '" + namespaceUri + "'.";
  // xmlValidateQName gives 0 only for a valid qualified name.
  if (type != NODE_ELEMENT || xmlValidateQName(toXmlChar(name), 0) != 0) {
    checkResult(E_INVALIDARG, failure);
  }
  std::string prefix;
  std::string localName = name;
  const std::size_t colon = name.find(':');
  // The name is split at its first colon only when a URI is given. "p:item" with a URI gives
  // prefix p and local name item; without one, the whole name, colon included, is the local name.
  if (!namespaceUri.empty() && colon != std::string::npos) {
    prefix = name.substr(0, colon);
    localName = name.substr(colon + 1);
  }
  // The node has no parent yet. keepDetached makes the tree release it with the tree unless it has
  // been inserted by then.
  xmlNodePtr node = xmlNewDocNode(_tree->doc(), nullptr, toXmlChar(localName), nullptr);
  if (node == nullptr) checkResult(E_OUTOFMEMORY, failure);
  _tree->keepDetached(node);
  if (!namespaceUri.empty()) {
    // The namespace is declared on the node itself (as the default namespace when there is no
    // prefix) and then set as the node's own.
    xmlNsPtr ns = xmlNewNs(node, toXmlChar(namespaceUri), prefix.empty() ? nullptr : toXmlChar(prefix));
    if (ns == nullptr) checkResult(E_FAIL, failure);
    xmlSetNs(node, ns);
  }
  return XmlElement(std::make_shared<const ElementNode>(ElementNode{_tree, node}));
}

XmlParseError XmlDocument::getParseError() const {
  return parseErrorOf(_parseError);
}

}  // namespace windows::com::xml
