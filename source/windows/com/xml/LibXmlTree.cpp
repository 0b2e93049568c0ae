// Shared libxml2 trees, XPath selection and tag-name walks for the XML layer.
#include "windows/com/xml/LibXmlTree.h"

#include <libxml/xpath.h>

#include <set>

namespace windows::com::xml {
namespace {

// Keeps XPath errors off the process's error output; the caller reports the failure.
void ignoreXPathError(void* /*userData*/, xmlErrorPtr /*error*/) {}

}  // namespace

DocumentTree::DocumentTree(xmlDocPtr doc) : _doc(doc != nullptr ? doc : xmlNewDoc(BAD_CAST "1.0")) {}

DocumentTree::~DocumentTree() {
  // Only the tops of detached pieces are released; a piece put back into the tree, or
  // into another detached piece, goes with what holds it. Collected before any release
  // so that no released node is looked at.
  std::set<xmlNodePtr> tops;
  for (xmlNodePtr node : _detached) {
    if (node->parent == nullptr) tops.insert(node);
  }
  for (xmlNodePtr node : tops) xmlFreeNode(node);
  xmlFreeDoc(_doc);
}

void DocumentTree::keepDetached(xmlNodePtr node) { _detached.push_back(node); }

bool selectNodes(const std::shared_ptr<DocumentTree>& tree, xmlNodePtr context,
                 const std::string& expression, NodeSet& result) {
  LibXmlPtr<xmlXPathContext, xmlXPathFreeContext> xpath(xmlXPathNewContext(tree->doc()));
  if (!xpath) return false;
  xpath->error = ignoreXPathError;
  xpath->node = context != nullptr ? context : reinterpret_cast<xmlNodePtr>(tree->doc());
  LibXmlPtr<xmlXPathObject, xmlXPathFreeObject> found(
      xmlXPathEvalExpression(toXmlChar(expression), xpath.get()));
  if (!found || found->type != XPATH_NODESET) return false;
  result.tree = tree;
  result.nodes.clear();
  if (found->nodesetval != nullptr) {
    for (int i = 0; i < found->nodesetval->nodeNr; ++i) {
      xmlNodePtr node = found->nodesetval->nodeTab[i];
      // Namespace nodes are copies that die with the result.
      if (node->type != XML_NAMESPACE_DECL) result.nodes.push_back(node);
    }
  }
  return true;
}

NodeSet elementsByTagName(const std::shared_ptr<DocumentTree>& tree, xmlNodePtr root,
                          const std::string& tagName) {
  NodeSet result{tree, {}};
  const bool any = tagName == "*";
  // Depth first, in document order, without recursion.
  xmlNodePtr node = root->children;
  while (node != nullptr && node != root) {
    if (node->type == XML_ELEMENT_NODE) {
      if (any || qualifiedName(node) == tagName) result.nodes.push_back(node);
      if (node->children != nullptr) {
        node = node->children;
        continue;
      }
    }
    while (node != root && node->next == nullptr) node = node->parent;
    if (node != root) node = node->next;
  }
  return result;
}

std::string qualifiedName(const xmlNode* node) {
  std::string name = toString(node->name);
  if (node->ns != nullptr && node->ns->prefix != nullptr) {
    return toString(node->ns->prefix) + ":" + name;
  }
  return name;
}

}  // namespace windows::com::xml
