// Reading XML held in memory: parse errors, XPath selection, text, attributes, safety.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "exceptions/GeneralExceptions.h"
#include "platform/win32.h"
#include "support/TempDirectory.h"
#include "windows/com/ComInitializer.h"
#include "windows/com/xml/XmlDocument.h"
#include "XmlTestSupport.h"

namespace {

using windows::com::xml::XmlDocument;
using windows::com::xml::XmlElement;
using windows::com::xml::XmlNodeList;
using xml_test::SUCCESS_TEXT;
using xml_test::xmlError;

// Tests an XML document wrapper over a COM DOM, using the document the fixture supplies. It loads
// text from memory or a file, selects nodes by XPath from the document or an element, and reads
// text and attributes. Every failure message must be a fixed prefix plus the system error text in
// effect, which is SUCCESS_TEXT when no error is set. A failed parse gives a five-line report from
// getParseError and leaves the document empty, while elements from an earlier load stay usable.
// Any document type declaration is refused, bytes that are not UTF-8 become replacement
// characters, long input is cut in messages, and lists and elements outlive reloads and the
// document itself.
class XmlDocumentTest : public xml_test::XmlFixture {
 protected:
  // Records a failure when the count is not exactly one but still asks for item 0, so with no
  // match getItem throws as an out-of-range index does.
  XmlElement first(const std::string& xpath) {
    XmlNodeList nodes = document.selectNodes(xpath);
    EXPECT_EQ(1, nodes.getLength()) << xpath;
    return nodes.getItem(0);
  }
};

TEST(XmlDocumentWithoutCom, CannotBeCreated) {
  std::string message;
  // A new thread has no COM initialised, so constructing a document there fails.
  std::thread([&] { message = xmlError([] { XmlDocument document; }); }).join();
  EXPECT_EQ(std::string("Error when creating the DOM_DOCUMENT_INSTANCE.") + SUCCESS_TEXT, message);
}

// An element's selectNodes is relative to it: "item" finds only that group's children, and no
// match gives an empty list rather than an error.
TEST_F(XmlDocumentTest, SelectsByXPathOnTheDocumentAndRelativeToAnElement) {
  document.loadFromString(
      "<root><group name='a'><item>1</item><item>2</item></group><group name='b'/></root>");
  EXPECT_EQ(0, document.selectNodes("//nothing/here").getLength());
  XmlNodeList groups = document.selectNodes("//root/group");
  ASSERT_EQ(2, groups.getLength());
  EXPECT_EQ("b", groups.getItem(1).getAttribute("name"));
  XmlNodeList items = groups.getItem(0).selectNodes("item");
  ASSERT_EQ(2, items.getLength());
  EXPECT_EQ("2", items.getItem(1).getText());
  EXPECT_EQ(0, groups.getItem(1).selectNodes("item").getLength());
}

TEST_F(XmlDocumentTest, RefusesWhatIsNotANodeSetAndItemsOutOfRange) {
  document.loadFromString("<root><a/></root>");
  // count() yields a number, not a node set, so it is refused like the malformed "//[".
  EXPECT_EQ(std::string("Error when selecting nodes with the expression count(//a).") + SUCCESS_TEXT,
            xmlError([&] { document.selectNodes("count(//a)"); }));
  EXPECT_EQ(std::string("Error when selecting nodes with the expression //[.") + SUCCESS_TEXT,
            xmlError([&] { document.selectNodes("//["); }));
  XmlNodeList nodes = document.selectNodes("//a");
  // Both -1 and 1 lie outside a one-node list.
  for (int index : {-1, 1}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(std::string("Error when getting the node from the nodelist.") + SUCCESS_TEXT,
              xmlError([&] { nodes.getItem(index); }));
  }
}

// One malformed input, with the line and faulty source the report must name when those are
// checked.
struct BadXml {
  const char* name;
  std::string text;
  unsigned line;       // 0: not checked
  const char* source;  // the faulty line, or null when not checked
};

TEST_F(XmlDocumentTest, ParseErrorsGiveTheFiveLabelledLinesAndLeaveTheDocumentEmpty) {
  const BadXml cases[] = {
      {"tags not nested", "<a>\n  <b></a>\n</b>", 2, "  <b></a>"},
      {"empty text", "", 0, nullptr},
      {"no element", "just text", 1, "just text"},
      {"unclosed", "<a><b>", 0, nullptr},
      {"two roots", "<a/><b/>", 1, "<a/><b/>"},
      {"NUL byte", std::string("<a>x\0y</a>", 10), 0, nullptr},
      {"undeclared prefix", "<p:a/>", 0, nullptr},
      {"bad character reference", "<a>&#0;</a>", 0, nullptr},
  };
  // The five labelled lines of the parse report, then a blank line and the system message ending
  // in \r\n.
  const std::regex report(
      "Error when loading the XML document from the memory\\.\n\n"
      "Error Code: (\\d+)\nLine: (\\d+)\nRow: (\\d+)\nDescription: ([^\n]+)\nError line: ([^\n]*)\n"
      "\n\nSystem error message: The operation completed successfully\\.\r\n");
  for (const BadXml& row : cases) {
    SCOPED_TRACE(row.name);
    // A good document is loaded first so the test can show what a failed load keeps and what it
    // drops.
    document.loadFromString("<previous><kept/></previous>");
    XmlElement kept = document.selectNodes("//kept").getItem(0);
    const std::string message = xmlError([&] { document.loadFromString(row.text); });
    std::smatch match;
    ASSERT_TRUE(std::regex_match(message, match, report)) << message;
    // A code above 2147483647 has the top bit of a 32-bit HRESULT set, which marks a failure.
    EXPECT_GT(std::stoull(match[1]), 2147483647ull) << "a failure code";
    if (row.line != 0) {
      EXPECT_EQ(std::to_string(row.line), match[2]);
    }
    if (row.source != nullptr) {
      EXPECT_EQ(row.source, match[5]);
    }
    // The parse error object still holds the failed load's details after the throw, since the
    // message is rebuilt from it.
    EXPECT_EQ("Error when loading the XML document from the memory.\n\n" +
                  document.getParseError().toString() + SUCCESS_TEXT,
              message);
    EXPECT_EQ(0, document.selectNodes("//*").getLength()) << "a failed load leaves the document empty";
    // An element from the earlier load still reaches its sibling through its parent, though the
    // document itself is empty.
    EXPECT_EQ(1, kept.getParent().selectNodes("kept").getLength()) << "elements of the earlier load stay";
  }
}

// After a successful load the report shows code 0 and N/A fields; an XmlParseError built from a
// message returns that message unchanged.
TEST_F(XmlDocumentTest, ParseErrorReportAfterASuccessfulLoadHasCodeZero) {
  document.loadFromString("<a/>");
  EXPECT_EQ("Error Code: 0\nLine: 0\nRow: 0\nDescription: N/A\nError line: N/A\n",
            document.getParseError().toString());
  EXPECT_EQ("Could not get parse error object.",
            windows::com::xml::XmlParseError("Could not get parse error object.").toString());
}

// Text is trimmed of outer blanks, newlines and tabs but keeps inner ones; descendants join in
// document order, CDATA comes out literal, and character references decode to UTF-8.
TEST_F(XmlDocumentTest, TextIsTrimmedAndJoinsDescendantsInDocumentOrder) {
  document.loadFromString(
      "<r>\n"
      "  <url>\n      http://example.test/a\n    </url>\n"
      "  <mixed> one <b>two</b> <![CDATA[<three>]]> &amp; &#x263A; </mixed>\n"
      "  <empty/>\n"
      "  <tabbed>\thttp://x\t</tabbed>\n"
      "</r>");
  EXPECT_EQ("http://example.test/a", first("//url").getText());
  EXPECT_EQ("http://x", first("//tabbed").getText());
  EXPECT_EQ("one two <three> & \xe2\x98\xba", first("//mixed").getText());
  EXPECT_EQ("", first("//empty").getText());
}

// Memory is read as UTF-8 whatever the declaration says, so the same two-byte sequence comes back
// unchanged in text and attribute.
TEST_F(XmlDocumentTest, ReadsMemoryAsUtf8WhateverTheDeclarationSays) {
  const char* declarations[] = {"", "<?xml version='1.0'?>", "<?xml version='1.0' encoding='ISO-8859-1'?>",
                                "<?xml version='1.0' encoding='UTF-16'?>",
                                "<?xml version='1.0' encoding='windows-1252'?>"};
  for (const char* declaration : declarations) {
    SCOPED_TRACE(declaration);
    document.loadFromString(std::string(declaration) + "<a v='\xc3\xa9'>caf\xc3\xa9</a>");
    EXPECT_EQ("caf\xc3\xa9", first("/a").getText());
    EXPECT_EQ("\xc3\xa9", first("/a").getAttribute("v"));
  }
}

TEST_F(XmlDocumentTest, CharactersOutsideTheCodePageAreReplaced) {
  GTEST_SKIP() << "The narrow code page is UTF-8 here; it represents every character.";
}

// Narrow text that is not UTF-8 (a file saved as Latin-1, say) loads: each invalid
// sequence becomes one U+FFFD, as a conversion that replaces what it cannot read does.
TEST_F(XmlDocumentTest, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  const std::string R = "\xEF\xBF\xBD";
  const std::pair<std::string, std::string> cases[] = {
      {"caf\xE9", "caf" + R},                     // Latin-1
      {"\xFF\xFE", R + R},                        // two stray bytes
      {"\xC0\xAF", R + R},                        // overlong: never a lead byte
      {"\xE2\x82x", R + "x"},                     // cut short: one replacement
      {"\xED\xA0\x80", R + R + R},                 // a surrogate
      {"\xF4\x90\x80\x80", R + R + R + R},          // past U+10FFFF
      {"\xF0\x9F\x98\x80\xE9", "\xF0\x9F\x98\x80" + R},  // valid, then not
  };
  for (const auto& [bytes, text] : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    // The same bytes go into an attribute and into text, so both paths must replace them alike.
    document.loadFromString("<a v='" + bytes + "'>" + bytes + "</a>");
    EXPECT_EQ(text, first("/a").getText());
    EXPECT_EQ(text, first("/a").getAttribute("v"));
  }
}

// A document type declaration could declare entities that multiply a small text into
// gigabytes, or fetch files; none of the program's documents needs one.
TEST_F(XmlDocumentTest, RefusesEveryDocumentTypeDeclaration) {
  testing_support::TempDirectory dir;
  testing_support::writeFile("secret.txt", "SECRET");
  const std::string secretUrl = "file://" + dir.file("secret.txt");
  // l0 is 'lol' and each level l1 to l9 is ten references to the level below, so l9 would expand
  // to 10^9 copies, 3,000,000,000 bytes.
  std::string laughs = "<!DOCTYPE a [<!ENTITY l0 'lol'>";
  for (int level = 1; level <= 9; ++level) {
    laughs += "<!ENTITY l" + std::to_string(level) + " '";
    for (int i = 0; i < 10; ++i) laughs += "&l" + std::to_string(level - 1) + ";";
    laughs += "'>";
  }
  // A bare declaration, an internal entity, the exponential entity in text and in an attribute, an
  // external entity, an external subset and a parameter entity.
  const std::string cases[] = {
      "<!DOCTYPE a>\n<a/>",
      "<?xml version='1.0'?>\n<!DOCTYPE a [<!ENTITY e 'inner'>]>\n<a v='&e;'>&e;</a>",
      laughs + "]>\n<a>&l9;</a>",
      laughs + "]>\n<a v='&l9;'/>",
      "<!DOCTYPE a [<!ENTITY x SYSTEM '" + secretUrl + "'>]>\n<a>[&x;]</a>",
      "<!DOCTYPE a SYSTEM '" + secretUrl + "'>\n<a/>",
      "<!DOCTYPE a [<!ENTITY % p SYSTEM '" + secretUrl + "'> %p;]>\n<a/>",
  };
  // The description must match exactly; the line and the quoted error line are captured for
  // checking.
  const std::regex report(
      "Error when loading the XML document from the memory\\.\n\n"
      "Error Code: \\d+\nLine: (\\d+)\nRow: \\d+\n"
      "Description: A document type declaration is not allowed\\.\nError line: ([^\n]*)\n"
      "\n\nSystem error message: The operation completed successfully\\.\r\n");
  for (const std::string& xml : cases) {
    SCOPED_TRACE(xml.substr(0, 60));
    const std::string message = xmlError([&] { document.loadFromString(xml); });
    std::smatch match;
    ASSERT_TRUE(std::regex_match(message, match, report)) << message;
    const std::string line = xml.starts_with("<?xml") ? "2" : "1";
    EXPECT_EQ(line, match[1]);
    EXPECT_EQ(0u, match[2].str().find("<!DOCTYPE a"));
    // Each refused load also leaves the document empty.
    EXPECT_EQ(0, document.selectNodes("//*").getLength());
  }
  // Loading from a file is refused the same way.
  testing_support::writeFile("doctype.xml", cases[1]);
  EXPECT_NE(std::string::npos, xmlError([&] { document.loadFromFile(dir.file("doctype.xml")); })
                                   .find("\nDescription: A document type declaration is not allowed.\n"));
}

// An update descriptor comes from the network unsigned: its entities are refused too.
TEST_F(XmlDocumentTest, RefusesADescriptorWithEntities) {
  // The entity would supply the download URL, so refusing every DOCTYPE blocks this form as well.
  const std::string descriptor =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE vestrel-update [<!ENTITY u \"http://mirror.example/definitions.xml.ves\">]>\n"
      "<vestrel-update><derivate-product-info><update-counter>2</update-counter><items>"
      "<item type=\"vestrel-definition\" size=\"10\"><url>&u;</url></item>"
      "</items></derivate-product-info></vestrel-update>\n";
  EXPECT_NE(std::string::npos, xmlError([&] { document.loadFromString(descriptor); })
                                   .find("\nDescription: A document type declaration is not allowed.\n"));
}

// A message quotes a few KB of any input at most, and says that it cut it.
TEST_F(XmlDocumentTest, MessagesQuoteLongInputCut) {
  // A 300000-byte attribute value must produce a message under 5000 bytes that ends with the full
  // size.
  const std::string huge(300000, 'x');
  document.loadFromString("<a flag='" + huge + "'/>");
  const std::string notBoolean = xmlError([&] { first("/a").getBoolAttribute("flag"); });
  EXPECT_LT(notBoolean.size(), 5000u);
  EXPECT_NE(std::string::npos, notBoolean.find("x [... cut: 300000 bytes in all]'."));

  // 100000 unclosed nested elements make the load fail; the quoted error line ends in the cut
  // marker, then the newline.
  std::string deep = "<r>";
  for (int i = 0; i < 100000; ++i) deep += "<d>";
  const std::string tooDeep = xmlError([&] { document.loadFromString(deep); });
  EXPECT_LT(tooDeep.size(), 5000u);
  EXPECT_NE(std::string::npos, tooDeep.find("bytes in all]\n")) << "the error line is cut";
}

// Booleans are exactly TRUE, true, 1 or FALSE, false, 0; True, yes and an empty value are refused
// with the value quoted.
TEST_F(XmlDocumentTest, AttributesAsTextIntegerAndBoolean) {
  document.loadFromString(
      "<a t='TRUE' t2='true' t3='1' f='FALSE' f2='false' f3='0' cap='True' yes='yes' blank=''"
      " n='007' letter='x' x:q='qualified' xmlns:x='urn:x'/>");
  XmlElement a = first("/a");
  for (const char* name : {"t", "t2", "t3"}) EXPECT_TRUE(a.getBoolAttribute(name)) << name;
  for (const char* name : {"f", "f2", "f3"}) EXPECT_FALSE(a.getBoolAttribute(name)) << name;
  for (const char* name : {"cap", "yes", "blank"}) {
    SCOPED_TRACE(name);
    const std::string value = a.getAttribute(name);
    EXPECT_EQ("Error when getting the attribute. '" + std::string(name) +
                  "' not a boolean. The attribute is set to: '" + value + "'.",
              xmlError([&] { a.getBoolAttribute(name); }));
  }
  // "007" gives 7, while a letter or an empty value throws NumberFormatException, matching what
  // parseInteger does with such text.
  EXPECT_EQ(7, a.getIntAttribute("n"));
  // A prefixed name is read with its prefix as written.
  EXPECT_EQ("qualified", a.getAttribute("x:q"));
  EXPECT_TRUE(a.hasAttribute("blank"));
  EXPECT_FALSE(a.hasAttribute("missing"));
  EXPECT_THROW(a.getIntAttribute("letter"), exceptions::NumberFormatException);
  EXPECT_THROW(a.getIntAttribute("blank"), exceptions::NumberFormatException);
  // The unary + turns each capture-free lambda into a plain function pointer, so the braced list
  // has a single element type.
  for (auto read : {+[](const XmlElement& e) { e.getAttribute("missing"); },
                    +[](const XmlElement& e) { e.getBoolAttribute("missing"); },
                    +[](const XmlElement& e) { e.getIntAttribute("missing"); }}) {
    EXPECT_EQ(std::string("Error when getting the attribute 'missing' from an element.") + SUCCESS_TEXT,
              xmlError([&] { read(a); }));
  }
}

TEST_F(XmlDocumentTest, TheCheckAppendsWhateverLastErrorIsInEffect) {
  document.loadFromString("<a/>");
  // The message appends whatever last error is set, even one the call did not cause.
  SetLastError(ERROR_ACCESS_DENIED);
  EXPECT_EQ("Error when getting the attribute 'v' from an element.\n\n"
            "System error message: Access is denied.\r\n",
            xmlError([&] { first("/a").getAttribute("v"); }));
}

TEST_F(XmlDocumentTest, AttributeQuestionsOnTheDocumentNodeFail) {
  document.loadFromString("<a/>");
  // The parent of the root element is the document node, where attribute questions and getParent
  // both fail.
  XmlElement documentNode = first("/a").getParent();
  EXPECT_EQ(std::string("Error when checking if the attribute v exists.") + SUCCESS_TEXT,
            xmlError([&] { documentNode.hasAttribute("v"); }));
  EXPECT_EQ(std::string("Error when getting the parent node.") + SUCCESS_TEXT,
            xmlError([&] { documentNode.getParent(); }));
}

// An element and a list taken from the first load stay readable after a reload and after the
// document is destroyed.
TEST_F(XmlDocumentTest, ListsAndElementsOutliveTheirDocumentAndReloads) {
  auto owned = std::make_unique<XmlDocument>();
  owned->loadFromString("<r><e v='1'>one</e></r>");
  XmlNodeList list = owned->selectNodes("//e");
  XmlElement element = list.getItem(0);
  owned->loadFromString("<other/>");
  EXPECT_EQ(0, owned->selectNodes("//e").getLength());
  owned.reset();
  EXPECT_EQ("one", element.getText());
  EXPECT_EQ("1", list.getItem(0).getAttribute("v"));
  // The element's parent still finds it.
  EXPECT_EQ(1, element.getParent().selectNodes("e").getLength());
}

}  // namespace
