// Text and attributes of an element that a path reader selected.
#include "windows/com/xml/XmlSelectedElement.h"

#include "windows/com/xml/ElementReading.h"

namespace windows::com::xml {

// Compares the full written name, prefix included, and returns the first match or null.
const XmlSelectedElement::Attribute* XmlSelectedElement::find(const std::string& name) const {
  for (const Attribute& attribute : _attributes) {
    if (attribute.name == name) return &attribute;
  }
  return nullptr;
}

std::string XmlSelectedElement::getAttribute(const std::string& name) const {
  const Attribute* attribute = find(name);
  // A missing name goes to missingAttribute, which per the header fails as
  // XmlElement::getAttribute does.
  if (attribute == nullptr) missingAttribute(name);
  return attribute->value;
}

bool XmlSelectedElement::getBoolAttribute(const std::string& name) const {
  return booleanAttribute(name, getAttribute(name));
}

// Never throws, unlike XmlElement::hasAttribute on a node that is no element.
bool XmlSelectedElement::hasAttribute(const std::string& name) const { return find(name) != nullptr; }

}  // namespace windows::com::xml
