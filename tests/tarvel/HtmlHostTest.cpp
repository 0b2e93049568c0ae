// The host's document model: which ids and boxes the page holds, kept without asking it.
#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "HtmlElementScan.h"

namespace tarvel::test {
namespace {

// Records each click id and key code in arrival order, so one comparison checks the whole
// sequence; close and system commands are accepted and dropped.
class Receiver : public HtmlHostEvents {
 public:
  void onHostClick(const std::string& id) override { clicks.push_back(id); }
  void onHostKeyDown(int key) override { keys.push_back(key); }
  void onHostClose() override {}
  void onHostSysCommand(unsigned) override {}
  std::vector<std::string> clicks;
  std::vector<int> keys;
};

// Page reports with any sequence number, as a page behind the pushes would send them.
class ReportingHost : public InMemoryHost {
 public:
  // Hands a click to the host stamped with a sequence number the caller chooses, so a test can
  // play a page that is behind the pushes or up to date with them.
  void clickFrom(std::uint64_t sequence, const std::string& id, const std::map<std::string, bool>& states) {
    pageClicked(id, states, sequence);
  }
  void changed(const std::string& id, bool checked) { pageCheckboxChanged(id, checked); }
  void keyDown(int key) { pageKeyDown(key); }
  std::uint64_t sequence() const { return pushSequence(); }
};

class HtmlHostTest : public ::testing::Test {
 protected:
  // Events are set before open so that every later report reaches receiver. The new body then
  // holds a quoted checked box a, an upper-case unquoted box b, a box inside a comment, and a link
  // go, and the tests below depend on that markup.
  void SetUp() override {
    host.setEvents(&receiver);
    host.open("<html><head><style id=\"CtarvelDlgStyle\"></style></head><body id=\"CtarvelDlg\"></body></html>",
              {{"a", true}, {"go", false}});
    host.setInnerHtml("CtarvelDlg",
                      "<input type=\"checkbox\" id=\"a\" checked=\"checked\" /><INPUT TYPE=CHECKBOX ID=b>"
                      "<!-- <input type=\"checkbox\" id=\"hidden\"> --><a id='go' href=\"#\">Go</a>");
  }
  ReportingHost host;
  Receiver receiver;
};

TEST_F(HtmlHostTest, TheMirrorHoldsTheBoxesOfThePageWithTheirMarkup) {
  EXPECT_EQ(true, host.getChecked("a"));
  EXPECT_EQ(false, host.getChecked("b"));
  EXPECT_FALSE(host.getChecked("hidden").has_value()) << "inside a comment";
  EXPECT_FALSE(host.getChecked("go").has_value()) << "not a box";
  EXPECT_TRUE(host.hasElement("go"));
  EXPECT_TRUE(host.hasElement("CtarvelDlgStyle"));
  // setChecked reports false for an id the mirror lacks and adds nothing; setStyleText succeeds
  // because the shell opened in SetUp has a style element.
  EXPECT_FALSE(host.setChecked("missing", true));
  EXPECT_TRUE(host.setStyleText("body{}"));
}

TEST_F(HtmlHostTest, ANewBodyReplacesTheBoxesAndIdsOfTheOldOne) {
  host.setInnerHtml("CtarvelDlg", "<input type=\"checkbox\" id=\"c\">");
  EXPECT_FALSE(host.getChecked("a").has_value());
  EXPECT_FALSE(host.hasElement("go"));
  EXPECT_EQ(false, host.getChecked("c"));
  EXPECT_TRUE(host.hasElement("CtarvelDlg")) << "the shell's own ids stay";
}

TEST_F(HtmlHostTest, StatesFromAPageBehindThePushesAreLeftOutButItsClickCounts) {
  // Read before setChecked advances the push sequence, so the click below is stamped one push
  // behind: its states are ignored, but the click is still delivered.
  const std::uint64_t current = host.sequence();
  host.setChecked("b", true);  // a push the page has not applied yet
  host.clickFrom(current, "go", {{"a", false}, {"b", false}});
  EXPECT_EQ(true, host.getChecked("a"));
  EXPECT_EQ(true, host.getChecked("b"));
  EXPECT_EQ((std::vector<std::string>{"go"}), receiver.clicks);

  // With the current number the page's states replace the mirror's, but an id the mirror never
  // held is not added.
  host.clickFrom(host.sequence(), "go", {{"a", false}, {"b", false}, {"unknown", true}});
  EXPECT_EQ(false, host.getChecked("a"));
  EXPECT_EQ(false, host.getChecked("b"));
  EXPECT_FALSE(host.getChecked("unknown").has_value());
}

TEST_F(HtmlHostTest, ClicksOnUnboundIdsOrElementsThePageLostGoNowhere) {
  // Neither click reaches receiver: one is on the box b, the other on go after the new body
  // removed it.
  host.clickFrom(host.sequence(), "b", {});
  host.setInnerHtml("CtarvelDlg", "<p>empty</p>");
  host.clickFrom(host.sequence(), "go", {});
  EXPECT_TRUE(receiver.clicks.empty());
}

TEST_F(HtmlHostTest, ABoxChangeCountsAndReloadKeysNeverArrive) {
  host.changed("b", true);
  EXPECT_EQ(true, host.getChecked("b"));
  host.changed("nothere", true);
  EXPECT_FALSE(host.getChecked("nothere").has_value());
  // Only 27 and 13 reach receiver, in the order sent; 116 and 168 stop at the host.
  for (int key : {116, 168, 27, 13}) host.keyDown(key);
  EXPECT_EQ((std::vector<int>{27, 13}), receiver.keys);
}

TEST(HtmlElementScanTest, ReadsQuotedUnquotedAndBareAttributesAndSkipsScripts) {
  // Bare, single-quoted and double-quoted ids are all read, and a bare checked counts as set.
  // Script text is skipped, so x is not found. A box is recorded only when its type is checkbox,
  // so three, though checked, is only an id. The style element's id is listed again in styleIds.
  HtmlElements found = scanHtmlElements(
      "<div id=one><input checked type='checkbox' id=\"two\"/><script>var s = '<input type=checkbox id=x>';"
      "</script><style id=\"s\">p{}</style><input type=\"text\" id=\"three\" checked></div>");
  EXPECT_EQ((std::set<std::string>{"one", "two", "s", "three"}), found.ids);
  EXPECT_EQ((std::map<std::string, bool>{{"two", true}}), found.checkboxes);
  EXPECT_EQ((std::set<std::string>{"s"}), found.styleIds);
}

}  // namespace
}  // namespace tarvel::test
