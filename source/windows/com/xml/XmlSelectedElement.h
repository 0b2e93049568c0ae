// An element that XmlPathReader selected: its text and its attributes.
#pragma once

#include <string>
#include <vector>

namespace windows::com::xml {

struct PathReading;

// Read as XmlElement reads the element of a tree, with the same failures (XMLException).
class XmlSelectedElement {
 public:
  struct Attribute {
    std::string name;  // as written: prefix, colon and local name
    std::string value;
  };

  // The texts of the element and its descendants in document order, without leading or
  // trailing white space.
  const std::string& getText() const { return _text; }
  // The attribute's value; a missing attribute fails: "Error when getting the attribute '"
  // + name + "' from an element." with the system text of the last error.
  std::string getAttribute(const std::string& name) const;
  // "TRUE", "true", "1" or "FALSE", "false", "0"; any other value fails with the
  // "not a boolean" message (no system text).
  bool getBoolAttribute(const std::string& name) const;
  bool hasAttribute(const std::string& name) const;

 private:
  // The reader fills the element, and reuses it for later ones.
  friend struct PathReading;

  const Attribute* find(const std::string& name) const;

  std::string _text;
  std::vector<Attribute> _attributes;
};

}  // namespace windows::com::xml
