// The nodes an XPath selection or a tag-name search found, in document order.
#pragma once

#include <memory>

#include "windows/com/xml/XmlElement.h"
#include "windows/com/xml/XmlObject.h"

namespace windows::com::xml {

struct NodeSet;

// Copies share the list. Valid as long as it lives, even after its document is gone.
class XmlNodeList : public XmlObject {
 public:
  explicit XmlNodeList(std::shared_ptr<const NodeSet> nodes);

  int getLength() const;
  // The node at index (from 0) as an element. Throws XMLException "Error when getting the
  // node from the nodelist." (with the system text) for an index out of range.
  XmlElement getItem(int index) const;

 private:
  std::shared_ptr<const NodeSet> _nodes;
};

}  // namespace windows::com::xml
