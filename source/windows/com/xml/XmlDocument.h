// An XML document: loading, XPath selection, and the few edits the layer offers.
#pragma once

#include <memory>
#include <string>

#include "windows/com/xml/XMLException.h"
#include "windows/com/xml/XmlElement.h"
#include "windows/com/xml/XmlNodeList.h"
#include "windows/com/xml/XmlObject.h"
#include "windows/com/xml/XmlParseError.h"

namespace windows::com::xml {

class DocumentTree;

// An empty document until loaded. A ComInitializer must live on the calling thread; the
// document and everything it hands out are used on that thread only. Nothing outside the
// text is ever fetched, nothing is validated, and a document with a document type
// declaration is refused (reason: "A document type declaration is not allowed.").
// Every operation throws XMLException, with the system text of the last error appended.
class XmlDocument : public XmlObject {
 public:
  // Fails with "Error when creating the DOM_DOCUMENT_INSTANCE." when COM is not
  // initialised on this thread.
  XmlDocument();
  ~XmlDocument() override;
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

  // Parses the file (Windows-style names work), honouring its encoding declaration.
  // Fails with "Error when loading the XML document " + fileName, a blank line and the
  // parse error report; the document is then empty.
  void loadFromFile(const std::string& fileName);
  // Parses xml as the system's narrow text (UTF-8), whatever its declaration says; each
  // byte sequence that is not UTF-8 is read as U+FFFD.
  // Fails with "Error when loading the XML document from the memory.", a blank line and
  // the parse error report; the document is then empty.
  void loadFromString(const std::string& xml);
  // The document as XML text; empty for an empty document. Never fails.
  std::string getXml() const;
  void save(const std::string& fileName) const;

  XmlNodeList getElementsByTagName(const std::string& tagName) const;
  // No match gives an empty list; an expression that is not XPath, or that gives no node
  // set, fails.
  XmlNodeList selectNodes(const std::string& xpath) const;
  // A new element (type 1, the only kind the layer makes), outside the tree until
  // appended; a non-empty namespaceUri binds the name's prefix (or the default) to it.
  XmlElement createNode(int type, const std::string& name, const std::string& namespaceUri);

  // The report of the last load: its error, or code 0 after a successful one.
  XmlParseError getParseError() const;

 private:
  void load(const std::string& bytes, bool forceNarrowEncoding, const std::string& failureMessage);

  std::shared_ptr<DocumentTree> _tree;
  std::shared_ptr<const ParseErrorDetails> _parseError;
};

}  // namespace windows::com::xml
