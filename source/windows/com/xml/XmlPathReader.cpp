// Selecting elements by descendant paths while libxml2 parses, through its SAX2 handlers.
#include "windows/com/xml/XmlPathReader.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <stdexcept>

#include "util/Utf8.h"
#include "windows/com/xml/ElementReading.h"
#include "windows/com/xml/LibXmlParse.h"
#include "windows/com/xml/XmlResultCheck.h"

namespace windows::com::xml {

// The state of one read. Selected elements wait in start order until they and every
// selected element that started before them have ended, so that the visitor sees them in
// document order even when they nest.
struct PathReading {
  struct Pending {
    std::vector<std::size_t> paths;
    XmlSelectedElement element;
    bool ended = false;
  };

  const XmlPathReader& reader;
  const XmlPathReader::Visitor& visit;
  std::vector<int> open;                // name index of each open element; -1 for other names
  std::vector<std::ptrdiff_t> openPending;  // its pending number, or -1 when not selected
  std::deque<Pending> pending;
  std::size_t firstPending = 0;         // the number of pending.front()
  std::vector<std::size_t> collecting;  // numbers of the open selected elements
  std::vector<Pending> spare;           // delivered, kept for their buffers
  std::exception_ptr failure;

  int nameIndex(const xmlChar* localName, const xmlChar* namespaceUri) const {
    // An unprefixed name in a path selects elements in no namespace only.
    if (namespaceUri != nullptr) return -1;
    const auto found = reader._names.find(std::string_view(reinterpret_cast<const char*>(localName)));
    return found == reader._names.end() ? -1 : found->second;
  }

  bool selects(const std::vector<int>& path) const {
    if (path.size() > open.size()) return false;
    return std::equal(path.begin(), path.end(), open.end() - static_cast<std::ptrdiff_t>(path.size()));
  }

  Pending& startPending() {
    if (spare.empty()) {
      pending.emplace_back();
    } else {
      pending.push_back(std::move(spare.back()));
      spare.pop_back();
    }
    Pending& added = pending.back();
    added.paths.clear();
    added.element._text.clear();
    added.ended = false;
    return added;
  }

  void start(const xmlChar* localName, const xmlChar* namespaceUri, int attributeCount, const xmlChar** attributes) {
    const int name = nameIndex(localName, namespaceUri);
    open.push_back(name);
    std::ptrdiff_t number = -1;
    if (name >= 0) {
      for (std::size_t path : reader._pathsEndingIn[static_cast<std::size_t>(name)]) {
        if (!selects(reader._paths[path])) continue;
        if (number < 0) {
          startPending();
          number = static_cast<std::ptrdiff_t>(firstPending + pending.size() - 1);
          keepAttributes(pending.back().element, attributeCount, attributes);
          collecting.push_back(static_cast<std::size_t>(number));
        }
        pending.back().paths.push_back(path);
      }
    }
    openPending.push_back(number);
  }

  // Each attribute is five pointers: local name, prefix, namespace, value, value end.
  static void keepAttributes(XmlSelectedElement& element, int count, const xmlChar** attributes) {
    element._attributes.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      const xmlChar** attribute = attributes + 5 * i;
      XmlSelectedElement::Attribute& kept = element._attributes[static_cast<std::size_t>(i)];
      kept.name.clear();
      if (attribute[1] != nullptr) kept.name.append(reinterpret_cast<const char*>(attribute[1])).append(":");
      kept.name.append(reinterpret_cast<const char*>(attribute[0]));
      kept.value.assign(reinterpret_cast<const char*>(attribute[3]),
                        static_cast<std::size_t>(attribute[4] - attribute[3]));
    }
  }

  void text(const xmlChar* characters, int length) {
    for (std::size_t number : collecting) {
      pending[number - firstPending].element._text.append(reinterpret_cast<const char*>(characters),
                                                           static_cast<std::size_t>(length));
    }
  }

  void end() {
    const std::ptrdiff_t number = openPending.back();
    openPending.pop_back();
    open.pop_back();
    if (number < 0) return;
    collecting.pop_back();
    pending[static_cast<std::size_t>(number) - firstPending].ended = true;
    while (!pending.empty() && pending.front().ended) {
      Pending& done = pending.front();
      std::string& content = done.element._text;
      content = trimmedText(content);
      for (std::size_t path : done.paths) visit(path, done.element);
      spare.push_back(std::move(done));
      pending.pop_front();
      ++firstPending;
    }
  }

  // Runs a step of the reading from a handler: nothing after a failure, and no exception
  // into the parser, which is C.
  template <typename Step>
  static void guarded(void* context, Step step) {
    auto& reading = *static_cast<PathReading*>(handlerData(context));
    if (reading.failure) return;
    try {
      step(reading);
    } catch (...) {
      reading.failure = std::current_exception();
      stopParsing(context);
    }
  }

  static void onStart(void* context, const xmlChar* localName, const xmlChar*, const xmlChar* namespaceUri, int,
                      const xmlChar**, int attributeCount, int, const xmlChar** attributes) {
    guarded(context, [&](PathReading& reading) { reading.start(localName, namespaceUri, attributeCount, attributes); });
  }

  static void onEnd(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    guarded(context, [](PathReading& reading) { reading.end(); });
  }

  static void onText(void* context, const xmlChar* characters, int length) {
    guarded(context, [&](PathReading& reading) { reading.text(characters, length); });
  }
};

XmlPathReader::XmlPathReader(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    if (!path.starts_with("//") || path.size() == 2) throw std::invalid_argument("not a descendant path: " + path);
    std::vector<int> steps;
    std::size_t begin = 2;
    for (;;) {
      const std::size_t end = std::min(path.find('/', begin), path.size());
      const std::string name = path.substr(begin, end - begin);
      if (name.empty() || name.find_first_of(":*[]()@.|= ") != std::string::npos) {
        throw std::invalid_argument("not a descendant path of plain names: " + path);
      }
      const auto [entry, added] = _names.emplace(name, static_cast<int>(_names.size()));
      if (added) _pathsEndingIn.emplace_back();
      steps.push_back(entry->second);
      if (end == path.size()) break;
      begin = end + 1;
    }
    _pathsEndingIn[static_cast<std::size_t>(steps.back())].push_back(_paths.size());
    _paths.push_back(std::move(steps));
  }
}

void XmlPathReader::read(std::string_view xml, const Visitor& visit) const {
  // Narrow text as loadFromString reads it: bytes that are not UTF-8 become U+FFFD.
  std::string repaired;
  if (!util::isValidUtf8(xml)) {
    repaired = util::withInvalidUtf8Replaced(xml);
    xml = repaired;
  }
  PathReading reading{*this, visit, {}, {}, {}, 0, {}, {}, nullptr};
  ParseHandlers handlers{};
  handlers.sax.startElementNs = PathReading::onStart;
  handlers.sax.endElementNs = PathReading::onEnd;
  handlers.sax.characters = PathReading::onText;
  handlers.sax.ignorableWhitespace = PathReading::onText;
  handlers.sax.cdataBlock = PathReading::onText;
  handlers.data = &reading;
  ParseOutcome outcome = parseDocument(xml, true, &handlers);
  if (reading.failure) std::rethrow_exception(reading.failure);
  if (!outcome.wellFormed) {
    checkResult(E_FAIL, "Error when loading the XML document from the memory.\n\n" + parseErrorOf(std::move(outcome.error)).toString());
  }
}

}  // namespace windows::com::xml
