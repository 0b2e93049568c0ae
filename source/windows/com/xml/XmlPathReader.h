// One pass over a document held in memory that hands over the elements a few fixed paths
// select, without building the document's tree.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "windows/com/xml/XMLException.h"
#include "windows/com/xml/XmlSelectedElement.h"

namespace windows::com::xml {

// For large documents read once for a few values: memory follows the selected elements,
// not the document. Needs no ComInitializer; a reader is not changed by reading, so
// several threads may read with one reader at once.
class XmlPathReader {
 public:
  // Called for each selected element with the index of the path that selected it. The
  // element is valid during the call only.
  using Visitor = std::function<void(std::size_t path, const XmlSelectedElement& element)>;

  // Each path is "//" and names without prefixes joined by "/" ("//a/b/c"), selecting what
  // XmlDocument::selectNodes selects with it: every element c in no namespace whose parent
  // is such a b, whose parent is such an a, wherever a stands. Throws
  // std::invalid_argument for any other form.
  explicit XmlPathReader(const std::vector<std::string>& paths);

  // Parses xml as XmlDocument::loadFromString does, failing as it does (XMLException
  // "Error when loading the XML document from the memory." and the parse error report),
  // and calls visit for every selected element in document order; an element that several
  // paths select comes once for each, in the order of the paths. An exception that visit
  // throws ends the reading and passes out. On failure, visit may have seen elements
  // before the fault.
  void read(std::string_view xml, const Visitor& visit) const;

 private:
  friend struct PathReading;

  // Looked up by the parser's names without copying them.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
  };

  // Each distinct name in the paths has an index; a path is the indices of its names.
  std::unordered_map<std::string, int, NameHash, std::equal_to<>> _names;
  std::vector<std::vector<int>> _paths;
  // For each name index, the paths ending in it.
  std::vector<std::vector<std::size_t>> _pathsEndingIn;
};

}  // namespace windows::com::xml
