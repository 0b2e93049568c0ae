// Elements of libxml2 trees: text, attributes and the few edits the layer offers.
#include "windows/com/xml/XmlElement.h"

#include <utility>

#include "util/QuotedInput.h"
#include "windows/com/xml/ElementReading.h"
#include "windows/com/xml/LibXmlTree.h"
#include "windows/com/xml/ParseInteger.h"
#include "windows/com/xml/XmlNodeList.h"
#include "windows/com/xml/XmlResultCheck.h"

namespace windows::com::xml {
namespace {

// Builds the attribute's name as written, so a lookup matches the prefixed form: an attribute lang
// in a namespace with prefix xml is found as "xml:lang" and not as "lang"; an attribute with no
// namespace, or a namespace without a prefix, gives the bare local name.
std::string attributeName(const xmlAttr* attribute) {
  std::string name = toString(attribute->name);
  if (attribute->ns != nullptr && attribute->ns->prefix != nullptr) {
    return toString(attribute->ns->prefix) + ":" + name;
  }
  return name;
}

// Climbs from node through its parents and reports whether candidate is on that chain; appendChild
// uses it to refuse to put an element under itself or one of its own descendants, which would make
// a cycle in the tree.
bool isAncestorOrSelf(const xmlNode* candidate, const xmlNode* node) {
  for (; node != nullptr; node = node->parent) {
    if (node == candidate) return true;
  }
  return false;
}

// Looks only at the document's direct children; a document may hold one root element, so
// appendChild adds to a document only while this is false.
bool hasRootElement(const xmlNode* document) {
  for (const xmlNode* child = document->children; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) return true;
  }
  return false;
}

}  // namespace

XmlElement::XmlElement(std::shared_ptr<const ElementNode> node) : _node(std::move(node)) {}

// isElement is set before any lookup, so callers can tell a missing attribute on an element from a
// node that is no element. The scan returns at the first matching name, and a null value skips
// building the text.
bool XmlElement::findAttribute(const std::string& name, std::string* value, bool& isElement) const {
  const xmlNode* node = _node->node;
  isElement = node->type == XML_ELEMENT_NODE;
  if (!isElement) return false;
  for (const xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
    if (attributeName(attribute) != name) continue;
    if (value != nullptr) {
      // The returned string is allocated by libxml2, so it is copied into value and freed at once.
      xmlChar* text = xmlNodeListGetString(node->doc, attribute->children, 1);
      *value = toString(text);
      xmlFree(text);
    }
    return true;
  }
  return false;
}

std::string XmlElement::getAttribute(const std::string& name) const {
  std::string value;
  bool isElement = false;
  const bool found = findAttribute(name, &value, isElement);
  if (!found) {
    // Both results throw, because checkResult accepts S_OK only; the message is the same for a
    // missing attribute and for a node that is no element.
    checkResult(isElement ? S_FALSE : E_FAIL,
                "Error when getting the attribute '" + name + "' from an element.");
  }
  return value;
}

int XmlElement::getIntAttribute(const std::string& name) const {
  return parseInteger(getAttribute(name));
}

bool XmlElement::getBoolAttribute(const std::string& name) const {
  return booleanAttribute(name, getAttribute(name));
}

// Unlike getAttribute, a missing attribute on an element gives false; only a node that is no
// element throws.
bool XmlElement::hasAttribute(const std::string& name) const {
  bool isElement = false;
  const bool found = findAttribute(name, nullptr, isElement);
  if (!isElement) checkResult(E_INVALIDARG, "Error when checking if the attribute " + name + " exists.");
  return found;
}

void XmlElement::setAttribute(const std::string& name, const std::string& value) {
  xmlNodePtr node = _node->node;
  // The checks short-circuit in order: a node that is no element, a name xmlValidateQName rejects
  // (non-zero), or a null result from xmlSetProp (which replaces an existing attribute of that
  // name) all end in the same failure.
  const bool done = node->type == XML_ELEMENT_NODE && xmlValidateQName(toXmlChar(name), 0) == 0 &&
                    xmlSetProp(node, toXmlChar(name), toXmlChar(value)) != nullptr;
  if (!done) {
    checkResult(E_FAIL, "Error when setting attribute " + util::quotedInput(name) + " with value " +
                            util::quotedInput(value) + ".");
  }
}

XmlNodeList XmlElement::getElementsByTagName(const std::string& tagName) const {
  xmlNodePtr node = _node->node;
  // Only elements and documents have a subtree the walk may climb back out of.
  const bool walkable = node->type == XML_ELEMENT_NODE || node->type == XML_DOCUMENT_NODE;
  // An empty tag name is refused here as well as a node without a subtree.
  if (tagName.empty() || !walkable) {
    checkResult(E_INVALIDARG, "Error when getting XML elements by tag name from another element.");
  }
  return XmlNodeList(
      std::make_shared<const NodeSet>(elementsByTagName(_node->tree, node, tagName)));
}

XmlNodeList XmlElement::selectNodes(const std::string& xpath) const {
  NodeSet result;
  // The expression is evaluated with this node as context; false means it could not be evaluated
  // or gave no node set, while no match leaves result empty and succeeds.
  if (!windows::com::xml::selectNodes(_node->tree, _node->node, xpath, result)) {
    checkResult(E_FAIL, "Error when selecting nodes with the expression " + util::quotedInput(xpath) + ".");
  }
  return XmlNodeList(std::make_shared<const NodeSet>(std::move(result)));
}

std::string XmlElement::getText() const {
  xmlChar* content = xmlNodeGetContent(_node->node);
  // Only a node that is no element and has no content throws, and this exception does not pass
  // through checkResult, so it carries no system text.
  if (content == nullptr && _node->node->type != XML_ELEMENT_NODE) {
    throw XMLException("Could not get the text from a node in the XML document, using 'get_text'");
  }
  const std::string text = toString(content);
  xmlFree(content);
  return trimmedText(text);
}

void XmlElement::setText(const std::string& text) {
  xmlNodePtr node = _node->node;
  if (node->type != XML_ELEMENT_NODE) {
    checkResult(E_FAIL, "Error when setting the text of an element. Text: " + util::quotedInput(text));
  }
  // Each old child is unlinked and handed to keepDetached rather than freed here, so XmlElement
  // copies that still hold those nodes keep pointing at live memory.
  while (node->children != nullptr) {
    xmlNodePtr child = node->children;
    xmlUnlinkNode(child);
    _node->tree->keepDetached(child);
  }
  // Empty text leaves the element with no children at all rather than an empty text node.
  if (text.empty()) return;
  xmlNodePtr textNode =
      xmlNewDocTextLen(node->doc, toXmlChar(text), static_cast<int>(text.size()));
  if (textNode == nullptr || xmlAddChild(node, textNode) == nullptr) {
    checkResult(E_OUTOFMEMORY, "Error when setting the text of an element. Text: " + util::quotedInput(text));
  }
}

// The root element's parent is the document node, which is returned as an element; only a node
// without a parent (a document, or a detached node) throws.
XmlElement XmlElement::getParent() const {
  xmlNodePtr parent = _node->node->parent;
  if (parent == nullptr) checkResult(S_FALSE, "Error when getting the parent node.");
  return XmlElement(std::make_shared<const ElementNode>(ElementNode{_node->tree, parent}));
}

void XmlElement::appendChild(const XmlElement& child) {
  xmlNodePtr node = _node->node;
  xmlNodePtr newChild = child._node->node;
  // Elements only: libxml2 would merge a text node into its neighbour and free it.
  const bool allowed =
      child._node->tree == _node->tree && newChild->type == XML_ELEMENT_NODE &&
      (node->type == XML_ELEMENT_NODE || (node->type == XML_DOCUMENT_NODE && !hasRootElement(node))) &&
      !isAncestorOrSelf(newChild, node);
  if (!allowed) checkResult(E_FAIL, "Error when appending a child node.");
  // An element that already sits elsewhere in the same tree is unlinked first, so appending moves
  // it.
  if (newChild->parent != nullptr) xmlUnlinkNode(newChild);
  xmlAddChild(node, newChild);
}

// Only a direct child from the same tree may be removed; it stays in the tree's keeping, so it can
// later be appended again.
void XmlElement::removeChild(const XmlElement& child) {
  xmlNodePtr oldChild = child._node->node;
  if (child._node->tree != _node->tree || oldChild->parent != _node->node) {
    checkResult(E_FAIL, "Error when removing a child node.");
  }
  xmlUnlinkNode(oldChild);
  _node->tree->keepDetached(oldChild);
}

}  // namespace windows::com::xml
