// Tests of the page generator: whole fragments of the pages, escaping, key shortening.
#include "PageGenerator.h"

#include <gtest/gtest.h>

#include <string>

#include "PageSamples.h"
#include "cpp/com/dravix/products/vestrel/EngineState.h"

namespace tarvel::test {
namespace {

namespace vestrel = com::dravix::products::vestrel;

// A long key and its shortened form: HKEY_CURRENT_USER becomes HKCU, and the 82 characters that
// result are cut to the first 9, " .. " and the last 32, which gives 45.
const std::string rangeKey =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet "
    "Settings\\ZoneMap\\Ranges\\Range8";
const std::string rangeShort = "HKCU\\Soft .. t Settings\\ZoneMap\\Ranges\\Range8";
// Description the range records are expected to carry; it repeats on every row of the detailed
// view.
const std::string rangeDescription = "Adds the 192.0.2.7 range to the restricted zone";

// The apply and cancel links that every non-empty scan result ends with, after the tables.
const std::string applyParagraph =
    R"(<p><a id="FIX_SELECTED_ITEMS" accesskey="a" title="Apply the selected modifications" href=""><em id="FIX_SELECTED_ITEMS_EMPH">A</em>pply selected modification</a> | <a id="DONE" accesskey="c" title="Cancel without applying any of the suggested modifications" href=""><em  id="DONE_EMPH">C</em>ancel</a><br /><br /><br /></p>)";

// In the detailed view the head lists Action, Key, Value, Data and Description, and its switch
// link, titled for fewer details, shows &laquo;.
const std::string registryHeadDetails =
    "<h2>Suggested registry modifications</h2>\n"
    R"(<p><table cellspacing="0" class="resulttable" summary="Suggested registry modifications">)"
    "\n"
    R"(<thead><tr><th><input id="SELECT_ALL_REGISTRY_CHECK" accesskey="r" title="Select or deselect all suggested registry modifications" name="choice" value="0" type="checkbox" /></th><th>Action</th><th>Key</th><th>Value</th><th>Data</th><th>Description</th><th class="switch-view"><a id="SWITCH_REGISTRY_VIEW" title="View less details about the suggested registry changes" href="">&laquo;</a></th></tr></thead>)"
    "\n<tbody>\n";
// The short head keeps only Description, and its switch link, titled for more details, shows
// &raquo;.
const std::string registryHeadShort =
    "<h2>Suggested registry modifications</h2>\n"
    R"(<p><table cellspacing="0" class="resulttable" summary="Suggested registry modifications">)"
    "\n"
    R"(<thead><tr><th><input id="SELECT_ALL_REGISTRY_CHECK" accesskey="r" title="Select or deselect all suggested registry modifications" name="choice" value="0" type="checkbox" /></th><th>Description</th><th class="switch-view"><a id="SWITCH_REGISTRY_VIEW" title="View more details about the suggested registry changes" href="">&raquo;</a></th></tr></thead>)"
    "\n<tbody>\n";
// Hosts columns in the detailed view are Action, from, to and Description; select-all has
// accesskey o, the registry one r.
const std::string hostsHeadDetails =
    "<h2>Suggested HOSTS file modifications</h2>\n"
    R"(<p><table cellspacing="0" class="resulttable" summary="Suggested HOSTS file modifications">)"
    "\n"
    R"(<thead><tr><th><input id="SELECT_ALL_HOSTS_CHECK" accesskey="o" title="Select or deselect all suggested HOSTS modifications" name="choice" value="0" type="checkbox" /></th><th>Action</th><th>from</th><th>to</th><th>Description</th><th class="switch-view"><a id="SWITCH_HOSTS_VIEW" title="View less details about the suggested HOSTS file changes" href="">&laquo;</a></th></tr></thead>)"
    "\n<tbody>\n";
const std::string hostsHeadShort =
    "<h2>Suggested HOSTS file modifications</h2>\n"
    R"(<p><table cellspacing="0" class="resulttable" summary="Suggested HOSTS file modifications">)"
    "\n"
    R"(<thead><tr><th><input id="SELECT_ALL_HOSTS_CHECK" accesskey="o" title="Select or deselect all suggested HOSTS modifications" name="choice" value="0" type="checkbox" /></th><th>Description</th><th class="switch-view"><a id="SWITCH_HOSTS_VIEW" title="View more details about the suggested HOSTS file changes" href="">&raquo;</a></th></tr></thead>)"
    "\n<tbody>\n";
// Closes both tables alike; the p opened in the head ends here.
const std::string tableTail = "</tbody>\n</table></p>";

// The icon with the default relative src, as every page is expected to show it unless
// newWindowIconUrl is set.
const std::string newWindowIcon =
    R"(<img border="0" width="13" height="12" alt="This icon identifies that a link will open up a new browser window." src="newwindow.gif" />)";

// page gives the whole rendered frame, and content gives only what contentOf takes from the
// content div. Tests change fields of in; its defaults render the ready home page, as the first
// test shows.
class PageGeneratorTest : public ::testing::Test {
 protected:
  std::string content() { return contentOf(render(generator, in)); }
  std::string page() { return render(generator, in); }

  PageGenerator generator;
  PageInputs in;
};

TEST_F(PageGeneratorTest, WelcomePageIsTheWholeFrameAroundTheIntroduction) {
  in.introduction = "Keeps <b>unwanted</b> sites away.";
  // Home is selected and carries no href; the other three tabs are notselected and link to /. The
  // spacing inside the tags, including the padded titles, is compared exactly.
  EXPECT_EQ(
      page(),
      R"(<div id="bodywrapper"><div id="bannerdiv" style="background:#fff;"><a id="bannerlink" accesskey="w" target="_blank" href="https://tarvel.example/" title="Find more information at Tarvel' web page. This will open a new browser window."><img id="bannerimage" width="515" height="54" alt="The program's logotype." src="banner.gif" /></a></div><div id="menu"><ul>)"
      "\n"
      R"(<li id="one"><a id="HOME_TAB"  accesskey="h" class="selected"  title="Main page for Tarvel where you can scan and fix problems"><em id="HOME_TAB_EMPH">H</em>OME</a></li>)"
      "\n"
      R"(<li id="two"><a id="UPDATES_TAB"  accesskey="u" class="notselected"  href="/" title="Download updates"            ><em id="UPDATES_TAB_EMPH">U</em>PDATES</a></li>)"
      "\n"
      R"(<li id="tree"><a id="SETTINGS_TAB"  accesskey="e" class="notselected"  href="/" title="Configure Tarvel"            >S<em id="SETTINGS_TAB_EMPH">E</em>TTINGS</a></li>)"
      "\n"
      R"(<li id="four"><a id="ABOUT_TAB" accesskey="a" class="notselected"  href="/" title="Information about Tarvel and the Vestrel Framework"><em id="ABOUT_TAB_EMPH">A</em>BOUT</a></li>)"
      "\n</ul></div>\n"
      R"(<div id="content"><h1>Welcome to Tarvel</h1>)"
      "\n"
      R"(<p>Keeps <b>unwanted</b> sites away.<br /><br /><a id="SCAN" accesskey="s" title="Start the scanning process" href=""><em id="SCAN_EMPH">S</em>tart scan</a></p><br /><br /></div><!--end of content-->)"
      "\n</div><!--end of bodywrapper-->\n");
}

// Cuts from the menu div up to the content div, so the result ends with the newline after the
// menu's closing tag.
std::string menuOf(const std::string& page) {
  const std::size_t from = page.find("<div id=\"menu\">");
  const std::size_t to = page.find("<div id=\"content\">");
  return page.substr(from, to - from);
}

// After a finished update, Updates is selected whatever currentTab says, and the other tabs are
// disabled with no href, so they cannot be followed.
TEST_F(PageGeneratorTest, UpdateFinishedShowsUpdatesSelectedAndTheOtherTabsDisabled) {
  in.state = vestrel::ENGINE_UPDATE_FINISHED_UPDATED;
  for (std::int32_t tab : {HOME_TAB, SETTINGS_TAB, ABOUT_TAB}) {
    SCOPED_TRACE(tab);
    in.currentTab = tab;
    const std::string shown = page();
    EXPECT_EQ(
        menuOf(shown),
        R"(<div id="menu"><ul>)"
        "\n"
        R"(<li id="one"><a id="HOME_TAB"  accesskey="h" class="disabled"  title="Main page for Tarvel where you can scan and fix problems"><em id="HOME_TAB_EMPH">H</em>OME</a></li>)"
        "\n"
        R"(<li id="two"><a id="UPDATES_TAB"  accesskey="u" class="selected"  title="Download updates"            ><em id="UPDATES_TAB_EMPH">U</em>PDATES</a></li>)"
        "\n"
        R"(<li id="tree"><a id="SETTINGS_TAB"  accesskey="e" class="disabled"  title="Configure Tarvel"            >S<em id="SETTINGS_TAB_EMPH">E</em>TTINGS</a></li>)"
        "\n"
        R"(<li id="four"><a id="ABOUT_TAB" accesskey="a" class="disabled"  title="Information about Tarvel and the Vestrel Framework"><em id="ABOUT_TAB_EMPH">A</em>BOUT</a></li>)"
        "\n</ul></div>\n");
    EXPECT_EQ(
        contentOf(shown),
        "<h1>Update finished</h1>\n"
        R"(<p>The update finished successfully. The latest definitions has been downloaded and saved to disk.</p><p><a id="SCAN" accesskey="s" title="Scan with the updated definitions" href="/"><em id="SCAN_EMPH">S</em>can</a> | <a id="DONE" accesskey="l" title="Scan later" href="/">Scan <em id="DONE_EMPH">l</em>ater</a></p>)");
  }
}

// In the ready state currentTab chooses the selected tab; About is selected without href, and the
// others link to /.
TEST_F(PageGeneratorTest, ReadyStateOnTheAboutTabLinksTheOtherTabs) {
  in.currentTab = ABOUT_TAB;
  EXPECT_EQ(
      menuOf(page()),
      R"(<div id="menu"><ul>)"
      "\n"
      R"(<li id="one"><a id="HOME_TAB"  accesskey="h" class="notselected"  href="/" title="Main page for Tarvel where you can scan and fix problems"><em id="HOME_TAB_EMPH">H</em>OME</a></li>)"
      "\n"
      R"(<li id="two"><a id="UPDATES_TAB"  accesskey="u" class="notselected"  href="/" title="Download updates"            ><em id="UPDATES_TAB_EMPH">U</em>PDATES</a></li>)"
      "\n"
      R"(<li id="tree"><a id="SETTINGS_TAB"  accesskey="e" class="notselected"  href="/" title="Configure Tarvel"            >S<em id="SETTINGS_TAB_EMPH">E</em>TTINGS</a></li>)"
      "\n"
      R"(<li id="four"><a id="ABOUT_TAB" accesskey="a" class="selected"  title="Information about Tarvel and the Vestrel Framework"><em id="ABOUT_TAB_EMPH">A</em>BOUT</a></li>)"
      "\n</ul></div>\n");
}

// Each case gives the expected class fragment of Home and of Updates. Scan and fix states keep
// Home selected, update states keep Updates selected, ready follows currentTab, and unknown state
// 12 on the home tab leaves Updates as a normal link.
TEST_F(PageGeneratorTest, TabClassesFollowThePhaseOfTheState) {
  struct Case {
    std::int32_t state;
    std::int32_t tab;
    const char* home;
    const char* updates;
  };
  const Case cases[] = {
      {vestrel::ENGINE_SCANNING, ABOUT_TAB, R"(class="selected" )", R"(class="disabled" )"},
      {vestrel::ENGINE_FIX_ERROR, UPDATES_TAB, R"(class="selected" )", R"(class="disabled" )"},
      {vestrel::ENGINE_UPDATING, HOME_TAB, R"(class="disabled" )", R"(class="selected" )"},
      {vestrel::ENGINE_UPDATE_CANCELLED, HOME_TAB, R"(class="disabled" )", R"(class="selected" )"},
      {vestrel::ENGINE_READY, UPDATES_TAB, R"(class="notselected"  href="/")", R"(class="selected" )"},
      {12, HOME_TAB, R"(class="selected" )", R"(class="notselected"  href="/")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    in.state = c.state;
    in.currentTab = c.tab;
    const std::string menu = menuOf(page());
    // A fragment is matched between the accesskey and the start of the title. The selected and
    // disabled fragments end in a space because the tag then has two spaces and no href, while
    // notselected is followed by its href.
    EXPECT_NE(menu.find(std::string(R"(accesskey="h" )") + c.home + R"( title="Main page)"),
              std::string::npos)
        << menu;
    EXPECT_NE(menu.find(std::string(R"(accesskey="u" )") + c.updates + R"( title="Download)"),
              std::string::npos)
        << menu;
  }
}

TEST_F(PageGeneratorTest, UnknownStatesAndTabsGiveAnEmptyContentArea) {
  // Unknown states 12 and -1, and tabs 4 and -1 with state 0, each leave the content div empty
  // while the frame is still written.
  for (auto [state, tab] : {std::pair{12, 0}, std::pair{-1, 0}, std::pair{0, 4}, std::pair{0, -1}}) {
    SCOPED_TRACE(std::to_string(state) + "/" + std::to_string(tab));
    in.state = state;
    in.currentTab = tab;
    const std::string shown = page();
    EXPECT_EQ(contentOf(shown), "");
    const std::string end =
        "<div id=\"content\"></div><!--end of content-->\n</div><!--end of bodywrapper-->\n";
    // The page must still close with an empty content div and both end markers, so the frame is
    // whole even when nothing fits.
    EXPECT_EQ(shown.substr(shown.size() - end.size()), end);
  }
}

TEST_F(PageGeneratorTest, EmptyScanResultShowsOnlyTheFinishLink) {
  in.state = vestrel::ENGINE_SCAN_FINISHED;
  EXPECT_EQ(
      content(),
      "<h1>Scan Finished</h1>\n"
      R"(<p>No changes suggested. <a id="DONE" accesskey="f" title="Finish scan" href="/"><em id="DONE_EMPH">F</em>inish &raquo;</a></p>)");

  // Problems are escaped and numbered from 0, each followed by a line break, under their own
  // heading after the finish link.
  in.scanProblems = {"Registry key <missing>", "Second & last"};
  EXPECT_EQ(
      content(),
      "<h1>Scan Finished</h1>\n"
      R"(<p>No changes suggested. <a id="DONE" accesskey="f" title="Finish scan" href="/"><em id="DONE_EMPH">F</em>inish &raquo;</a></p>)"
      "<h2>Problem encountered during scanning phase</h2>\n"
      "<p>Tarvel encountered a few problems during the scanning phase, listed below:<br /><br />"
      "0. Registry key &lt;missing&gt;<br />1. Second &amp; last<br /></p>");
}

TEST_F(PageGeneratorTest, OnlyHostsSuggestionsShowTheMessageTheHostsTableAndApply) {
  in.state = vestrel::ENGINE_SCAN_FINISHED;
  // Rows alternate odd and even from odd at index 0, and ids run hosts0, hosts1 and so on. checked
  // appears only for recommended lines, and blockHost without a flag is recommended. removeLine
  // shows its host under from and its address under to.
  in.suggestions.hostsModifications = {removeLine("localhost", "127.0.0.1", "Duplicate entry"),
                                       blockHost("ads.example.com", false),
                                       blockHost("tracker.example.net")};
  in.hostsDetails = true;
  EXPECT_EQ(content(),
            "<h1>Scan Finished</h1>\n<p>Tick what you want.</p>" + hostsHeadDetails +
                R"(<tr class="odd"><td><input id="hosts0" name="choice" checked type="checkbox" /></td>)"
                "\n<td>remove redirection</td>\n<td>localhost</td>\n<td>127.0.0.1</td>\n"
                "<td>Duplicate entry</td>\n</tr>"
                R"(<tr class="even"><td><input id="hosts1" name="choice" type="checkbox" /></td>)"
                "\n<td>add redirection</td>\n<td>ads.example.com</td>\n<td>127.0.0.1</td>\n"
                "<td>Blocks ads.example.com</td>\n</tr>"
                R"(<tr class="odd"><td><input id="hosts2" name="choice" checked type="checkbox" /></td>)"
                "\n<td>add redirection</td>\n<td>tracker.example.net</td>\n<td>127.0.0.1</td>\n"
                "<td>Blocks tracker.example.net</td>\n</tr>" +
                tableTail + applyParagraph);

  // The short view of the same lines keeps the checkbox and the description only; ids, classes and
  // checks stay the same.
  in.hostsDetails = false;
  EXPECT_EQ(content(),
            "<h1>Scan Finished</h1>\n<p>Tick what you want.</p>" + hostsHeadShort +
                R"(<tr class="odd"><td><input id="hosts0" name="choice" checked type="checkbox" /></td>)"
                "\n<td>Duplicate entry</td>\n</tr>"
                R"(<tr class="even"><td><input id="hosts1" name="choice" type="checkbox" /></td>)"
                "\n<td>Blocks ads.example.com</td>\n</tr>"
                R"(<tr class="odd"><td><input id="hosts2" name="choice" checked type="checkbox" /></td>)"
                "\n<td>Blocks tracker.example.net</td>\n</tr>" +
                tableTail + applyParagraph);
}

TEST_F(PageGeneratorTest, RegistryGroupOfThreeSpansItsRowsOrShowsOneRow) {
  in.state = vestrel::ENGINE_SCAN_FINISHED;
  // newRangeRecords gives three records in one group. In the detailed view the checkbox cell spans
  // all three rows with rowspan 3, and the next two rows leave it out. Every row of the group
  // shares the class odd, and the subkey row shows &nbsp; for value and data.
  in.suggestions.registryModifications = newRangeRecords(8, "192.0.2.7", "rangegroup0");
  in.registryDetails = true;
  const std::string keyCell =
      R"(<td><span class="helpsection" title=")" + rangeKey + R"(">)" + rangeShort + "</span></td>\n";
  EXPECT_EQ(content(),
            "<h1>Scan Finished</h1>\n<p>Tick what you want.</p>" + registryHeadDetails +
                R"(<tr class="odd"><td rowspan="3"><input checked  id="registry0" name="choice" type="checkbox" /></td>)"
                "\n<td>Add subkey</td>\n" +
                keyCell + "<td>&nbsp;</td>\n<td>&nbsp;</td>\n<td>" + rangeDescription +
                "</td>\n</tr>"
                R"(<tr class="odd"><td>Add value</td>)"
                "\n" +
                keyCell + "<td>:Range</td>\n<td>192.0.2.7</td>\n<td>" + rangeDescription +
                "</td>\n</tr>"
                R"(<tr class="odd"><td>Add value</td>)"
                "\n" +
                keyCell + "<td>*</td>\n<td>4</td>\n<td>" + rangeDescription + "</td>\n</tr>" +
                tableTail + applyParagraph);

  // The short view folds the whole group into one row with one checkbox and the group's
  // description.
  in.registryDetails = false;
  EXPECT_EQ(content(),
            "<h1>Scan Finished</h1>\n<p>Tick what you want.</p>" + registryHeadShort +
                R"(<tr class="odd"><td><input checked  id="registry0" name="choice" type="checkbox" /></td>)"
                "\n<td>" +
                rangeDescription + "</td>\n</tr>" + tableTail + applyParagraph);
}

// Two groups of two records. A group's checkbox id takes the index of its first record, so the
// second group is registry2, not registry1, and the row class alternates per group, not per row.
// checked follows the records' recommendation: both records of the first group are false, and the
// second group uses the default.
TEST_F(PageGeneratorTest, TwoGroupsOfTwoTakeTheirFirstRecordsIdsAndAlternatePerGroup) {
  in.state = vestrel::ENGINE_SCAN_FINISHED;
  in.suggestions.registryModifications = {
      domainRecord("a.example", RegistryModification::ADD_SUBKEY, "domaingroup0", false),
      domainRecord("a.example", RegistryModification::ADD_VALUE, "domaingroup0", false),
      domainRecord("b.example", RegistryModification::REMOVE_SUBKEY, "domaingroup1"),
      domainRecord("b.example", RegistryModification::REMOVE_VALUE, "domaingroup1")};
  in.registryDetails = true;
  const std::string head =
      "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet "
      "Settings\\ZoneMap\\Domains\\";
  const std::string cellA = R"(<td><span class="helpsection" title=")" + head +
                            R"(a.example">HKCU\Soft .. ttings\ZoneMap\Domains\a.example</span></td>)" "\n";
  const std::string cellB = R"(<td><span class="helpsection" title=")" + head +
                            R"(b.example">HKCU\Soft .. ttings\ZoneMap\Domains\b.example</span></td>)" "\n";
  const std::string addA = "<td>Adds the a.example domain to the restricted zone</td>\n</tr>";
  const std::string removeB = "<td>Removes the b.example domain from the restricted zone</td>\n</tr>";
  EXPECT_EQ(content(),
            "<h1>Scan Finished</h1>\n<p>Tick what you want.</p>" + registryHeadDetails +
                R"(<tr class="odd"><td rowspan="2"><input  id="registry0" name="choice" type="checkbox" /></td>)"
                "\n<td>Add subkey</td>\n" + cellA + "<td>&nbsp;</td>\n<td>&nbsp;</td>\n" + addA +
                R"(<tr class="odd"><td>Add value</td>)" "\n" + cellA +
                "<td>*</td>\n<td>4</td>\n" + addA +
                R"(<tr class="even"><td rowspan="2"><input checked  id="registry2" name="choice" type="checkbox" /></td>)"
                "\n<td>Remove subkey</td>\n" + cellB + "<td>&nbsp;</td>\n<td>&nbsp;</td>\n" + removeB +
                R"(<tr class="even"><td>Remove value</td>)" "\n" + cellB +
                "<td>&nbsp;</td>\n<td>&nbsp;</td>\n" + removeB + tableTail + applyParagraph);

  in.registryDetails = false;
  EXPECT_EQ(content(),
            "<h1>Scan Finished</h1>\n<p>Tick what you want.</p>" + registryHeadShort +
                R"(<tr class="odd"><td><input  id="registry0" name="choice" type="checkbox" /></td>)"
                "\n<td>Adds the a.example domain to the restricted zone</td>\n</tr>"
                R"(<tr class="even"><td><input checked  id="registry2" name="choice" type="checkbox" /></td>)"
                "\n<td>Removes the b.example domain from the restricted zone</td>\n</tr>" +
                tableTail + applyParagraph);
}

// The fixed order of a full scan result: message right after the heading, registry table, hosts
// table, apply links, then scan problems last.
TEST_F(PageGeneratorTest, BothTablesFollowTheScanMessageInOrderWithScanProblemsLast) {
  in.state = vestrel::ENGINE_SCAN_FINISHED;
  in.suggestions = sampleSuggestions();
  in.scanProblems = {"one"};
  const std::string shown = content();
  const std::size_t message = shown.find("<p>Tick what you want.</p>");
  const std::size_t registry = shown.find("<h2>Suggested registry modifications</h2>");
  const std::size_t hosts = shown.find("<h2>Suggested HOSTS file modifications</h2>");
  const std::size_t apply = shown.find(applyParagraph);
  const std::size_t problems = shown.find("<h2>Problem encountered during scanning phase</h2>");
  EXPECT_EQ(message, std::string("<h1>Scan Finished</h1>\n").size());
  EXPECT_LT(message, registry);
  EXPECT_LT(registry, hosts);
  EXPECT_LT(hosts, apply);
  EXPECT_LT(apply, problems);
  EXPECT_NE(problems, std::string::npos);
}

// Four kinds of data. String data is escaped, so x<y shows as x&lt;y. Type 7, which is no known
// type, gives an empty cell. A value removal shows &nbsp; although its number is set. 4294967295
// is printed in full as an unsigned number.
TEST_F(PageGeneratorTest, RegistryDataIsTheTextTheNumberOrNothing) {
  in.state = vestrel::ENGINE_SCAN_FINISHED;
  in.registryDetails = true;
  RegistryModification text = domainRecord("a.example", RegistryModification::ADD_VALUE, "g0");
  text.data.type = vestrel::RegistryData::STRING_DATA;
  text.data.text = "x<y";
  RegistryModification other = domainRecord("b.example", RegistryModification::ADD_VALUE, "g1");
  other.data.type = static_cast<vestrel::RegistryData::Type>(7);
  RegistryModification removal = domainRecord("c.example", RegistryModification::REMOVE_VALUE, "g2");
  removal.valueName = "*";
  removal.data.number = 4;
  RegistryModification large = domainRecord("d.example", RegistryModification::ADD_VALUE, "g3");
  large.data.number = 4294967295u;
  in.suggestions.registryModifications = {text, other, removal, large};
  const std::string shown = content();
  EXPECT_NE(shown.find("<td>*</td>\n<td>x&lt;y</td>\n"), std::string::npos);
  EXPECT_NE(shown.find("<td>*</td>\n<td></td>\n"), std::string::npos);
  EXPECT_NE(shown.find("<td>Remove value</td>\n"), std::string::npos);
  EXPECT_NE(shown.find("<td>*</td>\n<td>&nbsp;</td>\n<td>Removes the c.example"),
            std::string::npos);
  EXPECT_NE(shown.find("<td>*</td>\n<td>4294967295</td>\n"), std::string::npos);
}

// checked sits in a different place in each table: the registry input keeps two spaces before id
// whether checked is present or not, while the hosts input puts it between name and type. The
// exact spacing is pinned for both views.
TEST_F(PageGeneratorTest, CheckedStandsWithItsBlanksInBothTables) {
  in.state = vestrel::ENGINE_SCAN_FINISHED;
  for (bool details : {false, true}) {
    SCOPED_TRACE(details);
    in.registryDetails = in.hostsDetails = details;
    for (bool recommend : {false, true}) {
      in.suggestions.registryModifications = {
          domainRecord("a.example", RegistryModification::ADD_SUBKEY, "g0", recommend)};
      in.suggestions.hostsModifications = {blockHost("a.example", recommend)};
      const std::string shown = content();
      EXPECT_NE(shown.find(recommend ? R"(<input checked  id="registry0" name="choice" type="checkbox" />)"
                                     : R"(<input  id="registry0" name="choice" type="checkbox" />)"),
                std::string::npos)
          << shown;
      EXPECT_NE(shown.find(recommend ? R"(<input id="hosts0" name="choice" checked type="checkbox" />)"
                                     : R"(<input id="hosts0" name="choice" type="checkbox" />)"),
                std::string::npos)
          << shown;
    }
  }
}

TEST_F(PageGeneratorTest, ModificationsDoneWithoutProblems) {
  in.state = vestrel::ENGINE_FIX_FINISHED;
  // The log path is inserted as given inside quotes; nothing in this one needs escaping.
  in.logFilePath = "/home/user/Documents/My Tarvel Logs/log.txt";
  EXPECT_EQ(
      content(),
      "<h1>Modifications done</h1>\n"
      "<p>Modification phase completed successfully. A log has been saved in "
      "'/home/user/Documents/My Tarvel Logs/log.txt' with detailed information about the "
      "modifications.</p>"
      R"(<p><a id="DONE" accesskey="f" title="Finish modifications phase" href="/"><em id="DONE_EMPH">F</em>inish &raquo;</a></p>)");
}

TEST_F(PageGeneratorTest, ModificationsDoneWithProblemsListsThemFromZero) {
  in.state = vestrel::ENGINE_FIX_FINISHED;
  // An apostrophe in the path becomes &#39; and angle brackets become entities. Problems are
  // numbered from 0, and a newline inside a problem stays a plain newline rather than becoming a
  // break.
  in.logFilePath = "/tmp/Tom's <logs>/log.txt";
  in.fixProblems = {"Could not delete the key.\nSystem error message: Access is denied.",
                    "Could not save the file '/etc/hosts'."};
  EXPECT_EQ(
      content(),
      "<h1>Modifications done</h1>\n"
      "<p>Modification phase completed with a few problems. A log has been saved in "
      "'/tmp/Tom&#39;s &lt;logs&gt;/log.txt' with detailed information about the "
      "modifications.</p>"
      R"(<p><a id="DONE" accesskey="f" title="Finish modifications phase" href="/"><em id="DONE_EMPH">F</em>inish &raquo;</a></p>)"
      "<h2>Encountered problems</h2>\n"
      "<p>Tarvel encountered problems during the modification phase. Please visit Tarvel's web "
      "page for "
      R"(<a title="Find more information and work-arounds for the encountered problem" target="new" href="https://tarvel.example/help">troubleshooting and additional information )" +
          newWindowIcon +
          "</a>. The following displays the error message for each of the encountered "
          "problems. These error messages are also saved in the log file mentioned above.</p>\n"
          "<p>0. Could not delete the key.\nSystem error message: Access is denied.<br />"
          "1. Could not save the file &#39;/etc/hosts&#39;.<br /></p>\n");
}

TEST_F(PageGeneratorTest, UpdateErrorQuotesAServersHtmlAnswerAsText) {
  in.state = vestrel::ENGINE_UPDATE_ERROR;
  // The server's answer is escaped completely, including double quotes as &quot; and apostrophes
  // as &#39;, so none of its markup can become an element or reach an id on the page.
  in.errorMessage =
      "Could not read the update descriptor.\nThe server answered: "
      "<html><body><script>document.getElementById('FIX_SELECTED_ITEMS').click()</script>"
      "<a href=\"x\">404 & gone</a></body></html>";
  EXPECT_EQ(
      content(),
      "<h1>Update error</h1>\n"
      "<p>Could not read the update descriptor.\nThe server answered: "
      "&lt;html&gt;&lt;body&gt;&lt;script&gt;document.getElementById(&#39;FIX_SELECTED_ITEMS&#39;)"
      ".click()&lt;/script&gt;&lt;a href=&quot;x&quot;&gt;404 &amp; gone&lt;/a&gt;&lt;/body&gt;"
      "&lt;/html&gt;"
      R"(<br /><br /><a class="new-window" target="_new" accesskey="m" title="Get more information on how to update Tarvel manually. This will open a new browser window." href="https://tarvel.example/manual">Update <em>m</em>anually )" +
          newWindowIcon +
          R"(</a> | <a id="DONE" accesskey="f" title="Finish the unsuccessful update" href="/"><em id="DONE_EMPH">F</em>inish &raquo;</a></p>)");
}

TEST_F(PageGeneratorTest, ErrorPagesOfScanAndFix) {
  // The same message in both error pages. The scan page has no space after its colon, and the fix
  // page's DONE link puts accesskey before id; both texts are compared exactly.
  in.errorMessage = "RegistryException: <denied>";
  in.state = vestrel::ENGINE_SCAN_ERROR;
  EXPECT_EQ(
      content(),
      "<h1>Scan error</h1>\n<p>An error occurred during scanning:RegistryException: "
      "&lt;denied&gt;"
      R"(<br /><br /><a id="DONE" accesskey="f" title="Finish scanning phase" href="/"><em id="DONE_EMPH">F</em>inish &raquo;</a></p>)");
  in.state = vestrel::ENGINE_FIX_ERROR;
  EXPECT_EQ(
      content(),
      "<h1>Modification error</h1>\n<p>An error occured during the modifications phase: "
      "RegistryException: &lt;denied&gt;"
      R"(<br /><br /><a accesskey="f" id="DONE" title="Finish the modification phase" href="/"><em id="DONE_EMPH">F</em>inish &raquo;</a></p>)");
}

TEST_F(PageGeneratorTest, FixedPagesOfTheOtherStates) {
  struct Case {
    std::int32_t state;
    std::int32_t tab;
    std::string content;
  };
  const Case cases[] = {
      {vestrel::ENGINE_READY, UPDATES_TAB,
       "<h1>Updates</h1>\n"
       R"(<p><a id="UPDATE" accesskey="s" href="/"><em id="UPDATE_EMPH">S</em>earch for updates</a></p>)"},
      {vestrel::ENGINE_READY, SETTINGS_TAB, "<h1>Settings</h1>\n<p>Not implemented yet.</p>"},
      {vestrel::ENGINE_SCANNING, HOME_TAB, "<h1>Scanning</h1>\n<p>Please be patient. Scanning..</p>"},
      {vestrel::ENGINE_FIXING, HOME_TAB,
       "<h1>Applying modifications</h1>\n<p>Please be patient, Tarvel is applying the selected "
       "modifications.</p>"},
      {vestrel::ENGINE_UPDATING, UPDATES_TAB,
       "<h1>Updating</h1>\n<p>Updating, please be patient... <br /><br />Progress: 42%"
       R"(<br /><br /><a id="CANCEL_UPDATE" accesskey="c" title="Cancel the current update download." href="/"><em id="CANCEL_UPDATE_EMPH">C</em>ancel update</a></p>)"},
      {vestrel::ENGINE_UPDATE_NOT_NECESSARY, UPDATES_TAB,
       "<h1>Update not necessary</h1>\n"
       R"(<p>You already have the latest definitions. <a id="DONE" accesskey="f" title="Finish update process" href="/"><em id="DONE_EMPH">F</em>inish &raquo;</a></p>)"},
      {vestrel::ENGINE_UPDATE_CANCELLED, UPDATES_TAB,
       "<h1>Update aborted</h1>\n<p>The update was cancelled. No updates were downloaded.</p>"
       R"(<p><a id="DONE" accesskey="f" title="Finish the cancelled update" href="/"><em id="DONE_EMPH">F</em>inish &raquo;</a></p>)"},
  };
  // Progress 42 appears as "Progress: 42%" only on the updating page; the others ignore it.
  in.progress = 42;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    in.state = c.state;
    in.currentTab = c.tab;
    EXPECT_EQ(content(), c.content);
  }
}

// Version, publisher, author and definition version come from the default inputs; the framework
// link carries the icon and its version.
TEST_F(PageGeneratorTest, AboutPageCarriesTheCreditsAndTheFrameworkLink) {
  in.state = vestrel::ENGINE_READY;
  in.currentTab = ABOUT_TAB;
  const std::string shown = content();
  EXPECT_EQ(
      shown.substr(0, shown.find("<h2>Accessibility statement</h2>")),
      "<h1>About Tarvel</h1>\n<p>This documents contains version information about Tarvel and "
      "an accessability statement.</p><h2>Credits and version information</h2>\n"
      "<p>Tarvel v1.2<br />Publisher: Dravix<br />Author: Tarvel Team<br />Definition version: "
      "17<br /></p><p><small>Tarvel  is built using the "
      R"(<a target="_blank" class="new-window" accesskey="v" href="https://vestrel.dravix.example/" title="Read more about the Vestrel Framework at vestrel.dravix.example - This link will open a new browser window"><em>V</em>estrel framework )" +
          newWindowIcon + "</a> v0.038b</small></p>");
  // The accessibility text also contains the marker, and it must come out as the icon here.
  EXPECT_NE(shown.find("identified with by the 'new window' icon " + newWindowIcon +
                       " located on the right side"),
            std::string::npos);
  const std::string last =
      "<h3>Miscellaneous</h3>\n<p>Sometimes JAWS does not notice that the content of screen "
      "was updated. Press INSERT+ESC to refresh JAWS.<br /><br /></p>";
  // Stops the test if the page is shorter than last, because size() minus last.size() would wrap
  // around and substr would throw out_of_range.
  ASSERT_GE(shown.size(), last.size());
  EXPECT_EQ(shown.substr(shown.size() - last.size()), last);
}

TEST_F(PageGeneratorTest, NoMarkerSurvivesInAnyPage) {
  in.suggestions = sampleSuggestions(2);
  in.errorMessage = "error";
  in.logFilePath = "log.txt";
  in.fixProblems = {"a"};
  in.scanProblems = {"b"};
  // States -1 to 12, tabs 0 to 4, both detail views: 14 x 5 x 2 = 140 pages, none of which may
  // still hold the marker text.
  for (std::int32_t state = -1; state <= 12; ++state) {
    for (std::int32_t tab = 0; tab <= 4; ++tab) {
      for (bool details : {false, true}) {
        SCOPED_TRACE(std::to_string(state) + "/" + std::to_string(tab));
        in.state = state;
        in.currentTab = tab;
        in.registryDetails = in.hostsDetails = details;
        EXPECT_EQ(page().find("VESTREL_INSERT_NEW_WINDOW_ICON"), std::string::npos);
      }
    }
  }
}

// The second and third markers touch, so the text reads ...ICONVESTREL_...; each must still become
// one icon. The URL's & becomes &amp; inside src.
TEST_F(PageGeneratorTest, EveryMarkerBecomesTheIconEvenSideBySide) {
  in.introduction = "VESTREL_INSERT_NEW_WINDOW_ICONa VESTREL_INSERT_NEW_WINDOW_ICON"
                    "VESTREL_INSERT_NEW_WINDOW_ICON b";
  in.newWindowIconUrl = "file:///opt/R&D/newwindow.gif";
  const std::string icon = R"(<img border="0" width="13" height="12" alt="This icon identifies that a link will open up a new browser window." src="file:///opt/R&amp;D/newwindow.gif" />)";
  EXPECT_EQ(content(), "<h1>Welcome to Tarvel</h1>\n<p>" + icon + "a " + icon + icon +
                           " b<br /><br />"
                           R"(<a id="SCAN" accesskey="s" title="Start the scanning process" href=""><em id="SCAN_EMPH">S</em>tart scan</a></p><br /><br />)");
}

// Texts from the machine (key, value name, string data, host and address) are escaped, while
// descriptions keep their markup. No <script, no <img and no unescaped quote followed by onclick
// may appear anywhere in the content.
TEST_F(PageGeneratorTest, MachineTextsAreEscapedAndDefinitionTextsKeepTheirMarkup) {
  in.state = vestrel::ENGINE_SCAN_FINISHED;
  in.registryDetails = in.hostsDetails = true;
  RegistryModification record =
      domainRecord("evil\"><script>x</script>", RegistryModification::ADD_VALUE, "g0");
  record.valueName = "<b>v</b>";
  record.data.type = vestrel::RegistryData::STRING_DATA;
  record.data.text = "<img src=x onerror=alert(1)>";
  record.description = "Adds <b>evil</b>";
  HostsModification line = removeLine("<script>alert(1)</script>", "1.2.3.4\" onclick=\"x",
                                      "Removes <i>it</i>");
  in.suggestions.registryModifications = {record};
  in.suggestions.hostsModifications = {line};
  const std::string shown = content();
  EXPECT_EQ(shown.find("<script"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("<img"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("\" onclick"), std::string::npos) << shown;
  EXPECT_NE(shown.find(R"(title="HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Internet Settings\ZoneMap\Domains\evil&quot;&gt;&lt;script&gt;x&lt;/script&gt;">)"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("<td>&lt;b&gt;v&lt;/b&gt;</td>\n<td>&lt;img src=x onerror=alert(1)&gt;</td>\n"
                       "<td>Adds <b>evil</b></td>"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("<td>&lt;script&gt;alert(1)&lt;/script&gt;</td>\n"
                       "<td>1.2.3.4&quot; onclick=&quot;x</td>\n<td>Removes <i>it</i></td>"),
            std::string::npos)
      << shown;
}

// The six root names are abbreviated wherever they appear, even repeated or nested in the path.
// When the result has more than 41 characters, the first 9 and the last 32 are kept around " .. ",
// counted in characters. An empty name stays empty.
TEST(ShortenKeyName, CutsTheMiddleOfLongNamesAndKeepsShortOnes) {
  struct Case {
    std::string full;
    std::string shortened;
  };
  const Case cases[] = {
      {"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet "
       "Settings\\ZoneMap\\Domains\\example.com",
       "HKCU\\Soft .. ings\\ZoneMap\\Domains\\example.com"},
      {"HKEY_CLASSES_ROOT\\a", "HKCR\\a"},
      {"HKEY_CURRENT_CONFIG\\HKEY_USERS\\x", "HKCC\\HKUS\\x"},
      {"HKEY_LOCAL_MACHINE\\k\\HKEY_LOCAL_MACHINE\\k", "HKLM\\k\\HKLM\\k"},
      {"HKEY_PERFORMANCE_DATA\\p", "HKPD\\p"},
      {"HKEY_DYN_DATA\\d", "HKDD\\d"},
      // 41 characters after shortening: nothing to cut, kept whole.
      {"HKEY_CURRENT_USER\\" + std::string(36, 'k'), "HKCU\\" + std::string(36, 'k')},
      // 42: one character goes.
      {"HKEY_CURRENT_USER\\" + std::string(37, 'k'),
       "HKCU\\kkkk .. " + std::string(32, 'k')},
      {"", ""},
      // Characters, not bytes: the cut never splits a UTF-8 sequence.
      {"HKEY_CURRENT_USER\\caf\xC3\xA9s\\" + std::string(40, 'x') + "\\na\xC3\xAFve",
       "HKCU\\caf\xC3\xA9 .. " + std::string(26, 'x') + "\\na\xC3\xAFve"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.full);
    EXPECT_EQ(PageGenerator::shortenKeyName(c.full), c.shortened);
  }
}

// render returns a reference to the generator's own buffer. A smaller page reuses the same string
// without shrinking it, and a fresh generator starts with room for at least 500000 characters.
TEST_F(PageGeneratorTest, TheBufferKeepsItsCapacityAndIsReturnedEachTime) {
  in.state = vestrel::ENGINE_SCAN_FINISHED;
  in.suggestions = sampleSuggestions(3000);
  // large and small are the same string, so the second render overwrites what large shows; the
  // capacity is read before that.
  const std::string& large = render(generator, in);
  const std::size_t capacity = large.capacity();
  EXPECT_GT(large.size(), 500000u);
  in.state = vestrel::ENGINE_SCANNING;
  const std::string& small = render(generator, in);
  EXPECT_EQ(&small, &large);
  EXPECT_EQ(small.capacity(), capacity);

  PageGenerator fresh;
  // A fresh generator gives the small scanning page at least 500000 characters of room, so a
  // buffer of that size is set aside before the first large page is rendered.
  EXPECT_GE(render(fresh, in).capacity(), 500000u);
}

TEST(StyleSheet, HoldsEveryRuleInOrder) {
  const std::string css = PageGenerator().getStyleSheet();
  // The expected rules in the order they must appear; repeated selectors such as "#menu ul {" must
  // appear that many times, in sequence.
  const char* selectors[] = {
      "body {", "#bodywrapper {", "#menu {", "#menu ul {", "#menu ul li {", "#menu ul li a {",
      "#menu ul li a.selected {", "#menu ul li a.notselected {", "#menu ul li a.disabled {",
      "#menu ul li#one a {", "#menu ul {", "#menu ul li a {", "#menu ul li a {", "#menu ul li {", "#menu ul > li {",
      "#menu ul li a em {", "#menu ul li a:hover {", "#menu a:active {", "#bannerimage {",
      "#content {", ".resulttable {", ".resulttable thead tr th {",
      ".resulttable thead tr th.switch-view {", ".resulttable tbody tr td {",
      ".resulttable tbody tr.even td {", ".resulttable tbody tr.odd td {",
      "h1, h2, h3, h4, h5, h6 {", "h1 {", "h2 {", "h3 {", "p {", "a {", "a em {",
      "a.new-window:after {", "a.new-window:after {", "a:hover {", "a:active {", ".helpsection {"};
  // Each rule starts a line, after the rule before it.
  const std::string lines = "\n" + css;
  // A "\n" is put before the sheet so the first rule also starts a line, and each search begins
  // after the previous match, so repeats must come later in the sheet.
  std::size_t at = 0;
  for (const char* selector : selectors) {
    SCOPED_TRACE(selector);
    const std::size_t found = lines.find(std::string("\n") + selector, at);
    ASSERT_NE(found, std::string::npos);
    at = found + 1;
  }
  // The width rule for every item and its override for direct children must sit on adjacent lines,
  // in this order.
  EXPECT_NE(css.find("#menu ul li { width: 24.81% !important; }\n#menu ul > li { width: 25% "
                     "!important; }"),
            std::string::npos);
}

}  // namespace
}  // namespace tarvel::test
