// Building and changing documents, tag-name searches, and files.
#include <gtest/gtest.h>

#include "platform/win32.h"
#include "support/TempDirectory.h"
#include "windows/com/ComInitializer.h"
#include "windows/com/xml/XmlDocument.h"
#include "XmlTestSupport.h"

namespace {

using windows::com::xml::XmlDocument;
using windows::com::xml::XmlElement;
using xml_test::SUCCESS_TEXT;
using xml_test::xmlError;

class XmlEditTest : public xml_test::XmlFixture {
 protected:
  testing_support::TempDirectory dir;
};

// A new document with nothing appended serializes to the empty string.
TEST_F(XmlEditTest, BuildsADocumentAndWritesItOut) {
  EXPECT_EQ("", document.getXml());
  // With an empty namespace URI, the element is created without a prefix or namespace declaration.
  XmlElement root = document.createNode(1, "defs", "");
  // The prefix comes from the qualified name. The expected output below shows that serialization
  // declares xmlns:x on this element itself.
  XmlElement entry = document.createNode(1, "x:entry", "urn:example");
  // Raw markup characters are passed in unescaped; escaping happens only when the document is
  // written out.
  entry.setAttribute("name", "a & <b>");
  entry.setText("text & <more>");
  root.appendChild(entry);
  // Selecting "/" yields the document node. Appending the detached root there makes it the
  // document element, which is why getXml was empty until now.
  document.selectNodes("/").getItem(0).appendChild(root);
  // The namespace declaration comes before the name attribute. Ampersand, less-than and
  // greater-than are escaped in both the attribute and the text, and a trailing newline ends the
  // output.
  EXPECT_EQ("<defs><x:entry xmlns:x=\"urn:example\" name=\"a &amp; &lt;b&gt;\">"
            "text &amp; &lt;more&gt;</x:entry></defs>\n",
            document.getXml());
  document.save(".\\saved.xml");
  XmlDocument reread;
  // The file is saved as saved.xml and read back as SAVED.xml, so the test relies on the file name
  // matching without regard to case.
  reread.loadFromFile(".\\SAVED.xml");
  // The search matches the prefixed qualified name "x:entry".
  XmlElement loaded = reread.getElementsByTagName("x:entry").getItem(0);
  // Reading back undoes the escaping, so the values round-trip exactly.
  EXPECT_EQ("a & <b>", loaded.getAttribute("name"));
  EXPECT_EQ("text & <more>", loaded.getText());
}

TEST_F(XmlEditTest, FilesHonourTheirDeclaredEncoding) {
  // The bytes are written unchanged, and the declaration names ISO-8859-1 as the encoding.
  testing_support::writeFile("latin.xml", "<?xml version='1.0' encoding='ISO-8859-1'?><a>caf\xe9</a>");
  document.loadFromFile("latin.xml");
  // getText returns UTF-8, so the single Latin-1 byte comes back as a two-byte sequence.
  EXPECT_EQ("caf\xc3\xa9", document.selectNodes("/a").getItem(0).getText());
}

TEST_F(XmlEditTest, FileFailuresNameTheFile) {
  const std::string missing = xmlError([&] { document.loadFromFile("missing.xml"); });
  // Comparing find's result with 0 checks only the start of the message; the description that
  // follows is left unchecked.
  EXPECT_EQ(0u, missing.find("Error when loading the XML document missing.xml\n\n"
                             "Error Code: 2148270086\nLine: 0\nRow: 0\nDescription: "))
      << missing;
  // An unclosed element fails to parse. Only the file name and the "Error Code" label are compared
  // here.
  testing_support::writeFile("broken.xml", "<a>");
  EXPECT_EQ(0u, xmlError([&] { document.loadFromFile("broken.xml"); })
                    .find("Error when loading the XML document broken.xml\n\nError Code: "));
  // A save failure quotes the path exactly as given and appends the system message, including its
  // trailing CRLF.
  EXPECT_EQ("Error when saving the XML document to the file no-such-dir/out.xml\n\n"
            "System error message: The system cannot find the path specified.\r\n",
            xmlError([&] { document.save("no-such-dir/out.xml"); }));
}

TEST_F(XmlEditTest, SetTextReplacesTheContentAndKeepsOldChildrenUsable) {
  document.loadFromString("<r><a>one<b>two</b></a></r>");
  XmlElement a = document.selectNodes("//a").getItem(0);
  XmlElement b = document.selectNodes("//b").getItem(0);
  // Replacing the text removes the child element b as well as the old text.
  a.setText("new");
  EXPECT_EQ("new", a.getText());
  // The handle to the removed child still works and keeps that child's own text.
  EXPECT_EQ("two", b.getText());
  // b no longer has a parent, so getParent throws. The message ends in the success text because
  // the fixture cleared the last error.
  EXPECT_EQ(std::string("Error when getting the parent node.") + SUCCESS_TEXT, xmlError([&] { b.getParent(); }));
  a.setText("");
  // Empty text leaves a with no children, so it is written as a self-closing tag.
  EXPECT_EQ("<r><a/></r>\n", document.getXml());
}

TEST_F(XmlEditTest, MovesAndRemovesChildren) {
  document.loadFromString("<r><a><x/></a><b/></r>");
  XmlElement a = document.selectNodes("//a").getItem(0);
  XmlElement b = document.selectNodes("//b").getItem(0);
  XmlElement x = document.selectNodes("//x").getItem(0);
  // Appending moves the node: x leaves a rather than being copied.
  b.appendChild(x);
  EXPECT_EQ("<r><a/><b><x/></b></r>\n", document.getXml());
  document.selectNodes("/r").getItem(0).removeChild(a);
  EXPECT_EQ("<r><b><x/></b></r>\n", document.getXml());
  a.appendChild(b);  // into the removed piece: both live on outside the tree
  EXPECT_EQ("<r/>\n", document.getXml());
  // A detached subtree can still be searched: x is found below a by way of b.
  EXPECT_EQ(1, a.getElementsByTagName("x").getLength());
}

TEST_F(XmlEditTest, RefusesEditsThatWouldBreakTheTree) {
  document.loadFromString("<r><a><x/></a><b/></r>");
  XmlElement r = document.selectNodes("/r").getItem(0);
  XmlElement a = document.selectNodes("//a").getItem(0);
  XmlElement x = document.selectNodes("//x").getItem(0);
  // The root element's parent is the document node itself.
  XmlElement documentNode = r.getParent();
  XmlDocument other;
  other.loadFromString("<o/>");
  XmlElement foreign = other.selectNodes("/o").getItem(0);
  const std::string append = std::string("Error when appending a child node.") + SUCCESS_TEXT;
  EXPECT_EQ(append, xmlError([&] { x.appendChild(a); })) << "a node into its own subtree";
  EXPECT_EQ(append, xmlError([&] { a.appendChild(a); }));
  EXPECT_EQ(append, xmlError([&] { a.appendChild(foreign); })) << "a node of another document";
  // The document already has r as its element, so a second top-level element is refused.
  EXPECT_EQ(append, xmlError([&] { documentNode.appendChild(document.createNode(1, "second", "")); }));
  // x is a grandchild of r, not a child, so r cannot remove it.
  EXPECT_EQ(std::string("Error when removing a child node.") + SUCCESS_TEXT, xmlError([&] { r.removeChild(x); }));
  // The name starts with a digit and is refused. The message quotes both the name and the value.
  EXPECT_EQ(std::string("Error when setting attribute 1bad with value v.") + SUCCESS_TEXT,
            xmlError([&] { a.setAttribute("1bad", "v"); }));
  // createNode refuses this type. An empty namespace is shown in the message as ''.
  EXPECT_EQ(std::string("Could not create the XML node 'n' in the namespace URI ''.") + SUCCESS_TEXT,
            xmlError([&] { document.createNode(3, "n", ""); }));
  EXPECT_EQ(std::string("Could not create the XML node 'a b' in the namespace URI 'urn:u'.") + SUCCESS_TEXT,
            xmlError([&] { document.createNode(1, "a b", "urn:u"); }));
  // None of the refused edits changed the document.
  EXPECT_EQ("<r><a><x/></a><b/></r>\n", document.getXml());
}

TEST_F(XmlEditTest, FindsElementsByTagNameBelowTheStartInDocumentOrder) {
  document.loadFromString("<r><i n='1'><i n='2'/></i><j><i n='3'/></j></r>");
  auto names = [](const windows::com::xml::XmlNodeList& list) {
    std::string joined;
    // Concatenates the n attributes in list order, so "123" means document order.
    for (int i = 0; i < list.getLength(); ++i) joined += list.getItem(i).getAttribute("n");
    return joined;
  };
  // The nested n=2 comes before n=3, so matches are listed depth-first in document order.
  EXPECT_EQ("123", names(document.getElementsByTagName("i")));
  // Searching from the outer i finds only its descendant; the starting element itself is excluded.
  EXPECT_EQ("2", names(document.selectNodes("/r/i").getItem(0).getElementsByTagName("i")));
  // Five elements: r, j and the three i.
  EXPECT_EQ(5, document.getElementsByTagName("*").getLength());
  EXPECT_EQ(0, document.getElementsByTagName("none").getLength());
  // An empty tag name is refused, with a different message from the document and from an element.
  EXPECT_EQ(std::string("Error when getting XML elements by tag name.") + SUCCESS_TEXT,
            xmlError([&] { document.getElementsByTagName(""); }));
  EXPECT_EQ(std::string("Error when getting XML elements by tag name from another element.") + SUCCESS_TEXT,
            xmlError([&] { document.selectNodes("/r").getItem(0).getElementsByTagName(""); }));
}

}  // namespace
