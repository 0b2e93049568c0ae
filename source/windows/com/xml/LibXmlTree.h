// Private to the XML layer: the libxml2 trees behind XmlDocument, XmlNodeList and XmlElement.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <vector>

namespace windows::com::xml {

// Owner of a libxml2 object: the pointer type and its release function are the policy.
template <typename T, void (*Release)(T*)>
struct LibXmlRelease {
  void operator()(T* object) const { Release(object); }
};
template <typename T, void (*Release)(T*)>
using LibXmlPtr = std::unique_ptr<T, LibXmlRelease<T, Release>>;

// One parsed (or empty) tree. Documents, node lists and elements share it, so that a node
// stays valid as long as anything refers to it, as reference-counted DOM nodes do. Nodes
// taken out of the tree are kept until the tree goes, because elements may still name them.
class DocumentTree {
 public:
  // Takes doc over; null makes an empty document.
  explicit DocumentTree(xmlDocPtr doc);
  ~DocumentTree();
  DocumentTree(const DocumentTree&) = delete;
  DocumentTree& operator=(const DocumentTree&) = delete;

  xmlDocPtr doc() const { return _doc; }
  // node (out of the tree now) is released with the tree unless it is back in by then.
  void keepDetached(xmlNodePtr node);

 private:
  xmlDocPtr _doc;
  std::vector<xmlNodePtr> _detached;
};

// The node an XmlElement stands for.
struct ElementNode {
  std::shared_ptr<DocumentTree> tree;
  xmlNodePtr node;
};

// The nodes an XmlNodeList holds, in document order.
struct NodeSet {
  std::shared_ptr<DocumentTree> tree;
  std::vector<xmlNodePtr> nodes;
};

// The nodes of expression evaluated from context (a node of tree, or its document node).
// False when the expression cannot be evaluated or does not give a node set; nodes that
// are not tree nodes (namespace nodes) are left out.
bool selectNodes(const std::shared_ptr<DocumentTree>& tree, xmlNodePtr context,
                 const std::string& expression, NodeSet& result);

// Every element below root (not root itself) named tagName, or every element for "*",
// in document order.
NodeSet elementsByTagName(const std::shared_ptr<DocumentTree>& tree, xmlNodePtr root,
                          const std::string& tagName);

// The name as written in the document: prefix, colon and local name.
std::string qualifiedName(const xmlNode* node);

// XML text as the layer hands it out.
inline std::string toString(const xmlChar* text) {
  return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text));
}
inline const xmlChar* toXmlChar(const std::string& text) {
  return reinterpret_cast<const xmlChar*>(text.c_str());
}

}  // namespace windows::com::xml
