// One element of an XML document, with its text and attributes.
#pragma once

#include <memory>
#include <string>

#include "windows/com/xml/XMLException.h"
#include "windows/com/xml/XmlObject.h"

namespace windows::com::xml {

class XmlNodeList;
struct ElementNode;

// Copies share the element. Valid as long as it lives, even after its document is gone.
// Every operation throws XMLException (with the system text of the last error appended
// unless said otherwise); use it on the thread that made its document.
class XmlElement : public XmlObject {
 public:
  explicit XmlElement(std::shared_ptr<const ElementNode> node);

  // The attribute's value; a missing attribute fails: "Error when getting the attribute '"
  // + name + "' from an element."
  std::string getAttribute(const std::string& name) const;
  // getAttribute read by parseInteger (which throws exceptions::NumberFormatException).
  int getIntAttribute(const std::string& name) const;
  // "TRUE", "true", "1" or "FALSE", "false", "0"; any other value fails with the
  // "not a boolean" message (no system text).
  bool getBoolAttribute(const std::string& name) const;
  bool hasAttribute(const std::string& name) const;
  void setAttribute(const std::string& name, const std::string& value);

  XmlNodeList getElementsByTagName(const std::string& tagName) const;
  // XPath relative to this element; no match gives an empty list.
  XmlNodeList selectNodes(const std::string& xpath) const;

  // The texts of the element and its descendants in document order, without leading or
  // trailing white space. Fails without the system text.
  std::string getText() const;
  // Replaces the element's content by text, taken literally.
  void setText(const std::string& text);

  XmlElement getParent() const;
  void appendChild(const XmlElement& child);
  void removeChild(const XmlElement& child);

 private:
  // Whether the attribute is there; false as well when this is no element.
  bool findAttribute(const std::string& name, std::string* value, bool& isElement) const;

  std::shared_ptr<const ElementNode> _node;
};

}  // namespace windows::com::xml
