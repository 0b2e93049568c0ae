// Reading selected elements in one pass: the same elements, texts, attributes and failures
// as loading the document and selecting with the same paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "windows/com/xml/XmlPathReader.h"
#include "XmlTestSupport.h"

namespace {

using windows::com::xml::XmlElement;
using windows::com::xml::XmlNodeList;
using windows::com::xml::XmlPathReader;
using windows::com::xml::XmlSelectedElement;
using xml_test::xmlError;

// What a selection gave for one element: path, text and the attributes asked about.
struct Seen {
  // Index into the list of paths given to the selection.
  std::size_t path;
  std::string text;
  // The string built by attributesOf, such as "a=1;b-;p:c-;missing-;" for <t a='1'>.
  std::string attributes;

  // Defaulted comparison lets EXPECT_EQ compare whole vectors of Seen.
  bool operator==(const Seen&) const = default;
};

// Googletest finds this printer through argument-dependent lookup, so mismatches show the fields.
void PrintTo(const Seen& seen, std::ostream* out) {
  *out << "{" << seen.path << ", '" << seen.text << "', " << seen.attributes << "}";
}

// One prefixed name and one name that never occurs, so attribute checks cover namespaces and
// absence.
const char* const ASKED[] = {"a", "b", "p:c", "missing"};

// Needs only hasAttribute and getAttribute, so it serves both XmlElement and XmlSelectedElement.
template <typename Element>
std::string attributesOf(const Element& element) {
  std::string result;
  for (const char* name : ASKED) {
    result += std::string(name) + (element.hasAttribute(name) ? "=" + element.getAttribute(name) : "-") + ";";
  }
  return result;
}

class XmlPathReaderTest : public xml_test::XmlFixture {
 protected:
  // The elements selectNodes gives for each path in turn, ordered as the reader hands them
  // over: by document order, then by path.
  std::vector<Seen> selected(const std::string& xml, const std::vector<std::string>& paths) {
    // Loads into the fixture's document, replacing anything loaded before.
    document.loadFromString(xml);
    // Each element marked with its place in document order (an attribute never asked for).
    const XmlNodeList all = document.selectNodes("//*");
    // The attribute changes no text, and ASKED never includes it, so Seen is unaffected.
    for (int i = 0; i < all.getLength(); ++i) all.getItem(i).setAttribute("order", std::to_string(i));
    // The key is (document position, path index). An element matched by several paths appears once
    // per path.
    std::vector<std::pair<std::pair<int, std::size_t>, Seen>> found;
    for (std::size_t path = 0; path < paths.size(); ++path) {
      const XmlNodeList nodes = document.selectNodes(paths[path]);
      for (int i = 0; i < nodes.getLength(); ++i) {
        const XmlElement element = nodes.getItem(i);
        // getIntAttribute reads back the position that was just written.
        found.push_back({{element.getIntAttribute("order"), path}, Seen{path, element.getText(), attributesOf(element)}});
      }
    }
    // Sorting on the key alone is enough: within one path selectNodes lists a node at most once,
    // so no two keys are equal.
    std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<Seen> result;
    for (auto& item : found) result.push_back(item.second);
    return result;
  }

  // Records the visits in the order the reader calls back, using the same fields as selected.
  static std::vector<Seen> read(const std::string& xml, const std::vector<std::string>& paths) {
    std::vector<Seen> result;
    // The visitor gets the index of the matching path together with the element.
    XmlPathReader(paths).read(xml, [&](std::size_t path, const XmlSelectedElement& element) {
      result.push_back({path, element.getText(), attributesOf(element)});
    });
    return result;
  }
};

TEST_F(XmlPathReaderTest, SelectsWhatSelectNodesSelectsInDocumentOrder) {
  // The paths overlap. For example, a t directly under s under r matches the first three paths,
  // and each match is reported separately.
  const std::vector<std::string> paths = {"//r/s/t", "//s/t", "//t", "//u/t", "//s"};
  const std::pair<const char*, std::string> cases[] = {
      {"depths", "<r><s><t a='1'>one</t></s><x><r><s><t b='2'>two</t></s></r></x><t>three</t></r>"},
      {"nested selections", "<r><s><t a='out'> x <s><t a='in'>y</t></s> z </t></s></r>"},
      {"namespaces", "<r xmlns:p='urn:p'><s><t p:c='q'>plain</t><p:t>prefixed</p:t>"
                     "<t xmlns='urn:d'>default</t><t xmlns=''>reset</t></s></r>"},
      {"mixed content", "<r><s><t>a<!--c--><?pi x?><![CDATA[<b>]]>&amp;&#x263A;<u/>\t</t></s></r>"},
      {"attribute values", "<r><s><t a='&amp;&lt;&#65;&apos;' b=' x\ty\nz '>v</t></s></r>"},
      {"nothing selected", "<other><r/></other>"},
  };
  for (const auto& [name, xml] : cases) {
    SCOPED_TRACE(name);
    // The reference is selectNodes on a loaded document; read must produce exactly the same
    // sequence.
    EXPECT_EQ(selected(xml, paths), read(xml, paths));
  }
}

TEST_F(XmlPathReaderTest, FailsAsLoadingTheDocumentFails) {
  std::string deep;
  // 300 nested elements, none of them closed.
  for (int i = 0; i < 300; ++i) deep += "<d>";
  const std::string cases[] = {
      "<a>\n  <b></a>\n</b>", "", "just text", "<a/><b/>", std::string("<a>x\0y</a>", 10), "<p:a/>",
      "<a>&#0;</a>", "<a>&undeclared;</a>", "<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>", deep,
  };
  for (const std::string& xml : cases) {
    SCOPED_TRACE(xml.substr(0, 40));
    // xmlError records a failure if no exception is thrown, so each case must fail both when
    // loading and when reading.
    const std::string expected = xmlError([&] { document.loadFromString(xml); });
    EXPECT_EQ(expected, xmlError([&] { read(xml, {"//a"}); }));
  }
}

TEST_F(XmlPathReaderTest, AttributesFailAsTheElementsOfATreeFail) {
  const std::string xml = "<a flag='yes'/>";
  document.loadFromString(xml);
  const XmlElement tree = document.selectNodes("//a").getItem(0);
  // The callback runs for the single a. Each attribute call must throw in both the tree and the
  // reader, with identical messages.
  XmlPathReader({"//a"}).read(xml, [&](std::size_t, const XmlSelectedElement& element) {
    EXPECT_EQ(xmlError([&] { tree.getAttribute("missing"); }), xmlError([&] { element.getAttribute("missing"); }));
    EXPECT_EQ(xmlError([&] { tree.getBoolAttribute("flag"); }), xmlError([&] { element.getBoolAttribute("flag"); }));
  });
}

TEST_F(XmlPathReaderTest, AnExceptionOfTheVisitorEndsTheReading) {
  int visits = 0;
  // Three elements match, but the exception thrown on the first visit leaves read, so no further
  // visits happen.
  EXPECT_THROW(XmlPathReader({"//a"}).read("<r><a/><a/><a/></r>",
                                           [&](std::size_t, const XmlSelectedElement&) {
                                             ++visits;
                                             throw std::runtime_error("stop");
                                           }),
               std::runtime_error);
  EXPECT_EQ(1, visits);
}

TEST(XmlPathReaderPaths, OnlyDescendantPathsOfPlainNames) {
  // Accepted paths look like "//r/s/t". Each form listed here must be refused by the constructor
  // itself, before any reading.
  for (const char* path : {"", "//", "/a", "a/b", "//a//b", "//a/", "//p:a", "//a[1]", "//*", "//a/@b", "//a/.."}) {
    SCOPED_TRACE(path);
    EXPECT_THROW(XmlPathReader({path}), std::invalid_argument);
  }
}

}  // namespace
