// Node lists over shared libxml2 trees.
#include "windows/com/xml/XmlNodeList.h"

#include <utility>

#include "windows/com/xml/LibXmlTree.h"
#include "windows/com/xml/XmlResultCheck.h"

namespace windows::com::xml {

XmlNodeList::XmlNodeList(std::shared_ptr<const NodeSet> nodes) : _nodes(std::move(nodes)) {}

// The count of the shared node set, narrowed to int.
int XmlNodeList::getLength() const { return static_cast<int>(_nodes->nodes.size()); }

XmlElement XmlNodeList::getItem(int index) const {
  // A negative index or one at or past the length throws; checkResult rejects S_FALSE like any
  // result other than S_OK.
  if (index < 0 || static_cast<std::size_t>(index) >= _nodes->nodes.size()) {
    checkResult(S_FALSE, "Error when getting the node from the nodelist.");
  }
  // The new element shares the list's tree, so it stays valid after the list is gone.
  return XmlElement(std::make_shared<const ElementNode>(
      ElementNode{_nodes->tree, _nodes->nodes[static_cast<std::size_t>(index)]}));
}

}  // namespace windows::com::xml
