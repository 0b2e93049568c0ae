// Fuzz target: the path reader against the tree. For arbitrary bytes both must fail with
// the same message or select the same elements, with the same texts and attributes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "windows/com/ComInitializer.h"
#include "windows/com/xml/XmlDocument.h"
#include "windows/com/xml/XmlPathReader.h"

namespace {

using windows::com::xml::XMLException;

const std::vector<std::string> PATHS = {"//a/b", "//b", "//a", "//c/a/b"};
const char* const ATTRIBUTES[] = {"x", "y", "p:x"};

template <typename Element>
std::string describe(std::size_t path, const Element& element) {
  std::string result = std::to_string(path) + "[" + element.getText() + "]";
  for (const char* name : ATTRIBUTES) {
    result += element.hasAttribute(name) ? std::string(name) + "=" + element.getAttribute(name) + ";" : "-;";
  }
  return result;
}

}  // namespace

// The "Line:" and "Row:" lines of a parse-error message: where the error is.
static std::string lineAndRow(const std::string& message) {
  const std::size_t line = message.find("\nLine: ");
  const std::size_t description = message.find("\nDescription: ");
  if (line == std::string::npos || description == std::string::npos) return message;
  return message.substr(line, description - line);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static windows::com::ComInitializer com;
  static const windows::com::xml::XmlPathReader reader(PATHS);
  const std::string input(reinterpret_cast<const char*>(data), size);

  std::vector<std::string> fromTree;
  std::string treeError;
  try {
    windows::com::xml::XmlDocument document;
    document.loadFromString(input);
    for (std::size_t path = 0; path < PATHS.size(); ++path) {
      const auto nodes = document.selectNodes(PATHS[path]);
      for (int i = 0; i < nodes.getLength(); ++i) fromTree.push_back(describe(path, nodes.getItem(i)));
    }
  } catch (const XMLException& e) {
    treeError = e.getMessage();
  }

  std::vector<std::vector<std::string>> byPath(PATHS.size());
  std::string readerError;
  try {
    reader.read(input, [&](std::size_t path, const windows::com::xml::XmlSelectedElement& element) {
      byPath[path].push_back(describe(path, element));
    });
  } catch (const XMLException& e) {
    readerError = e.getMessage();
  }
  std::vector<std::string> fromReader;
  for (const auto& seen : byPath) fromReader.insert(fromReader.end(), seen.begin(), seen.end());

  // Both refuse the same documents. Their messages agree but for libxml2's own wording of
  // a few reasons: its event parser quotes an attribute's entity as written where its tree
  // parser quotes it as a character reference ("&" and "&#38;" in "... is not a valid URI").
  if (treeError.empty() != readerError.empty()) std::abort();
  if (lineAndRow(treeError) != lineAndRow(readerError)) std::abort();
  if (treeError.empty() && fromTree != fromReader) std::abort();
  return 0;
}
