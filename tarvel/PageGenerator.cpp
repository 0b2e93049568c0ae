// The pages of the main dialog, built by appending into one reused buffer.
#include "PageGenerator.h"

#include <charconv>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "cpp/com/dravix/products/vestrel/EngineState.h"

namespace tarvel {

namespace vestrel = com::dravix::products::vestrel;

namespace {

// Where the About page's framework link leads; the framework maker's site.
constexpr std::string_view frameworkWebSite = "https://vestrel.dravix.example/";
// Only the host appears in the About link's title text; the full address goes into the href.
constexpr std::string_view frameworkWebSiteHost = "vestrel.dravix.example";

// Page texts carry this placeholder wherever a new-window icon belongs. insertNewWindowIcons swaps
// each one for the image tag as the last step of renderPage, so it must never be escaped or split
// before that step.
constexpr std::string_view newWindowIconMarker = "VESTREL_INSERT_NEW_WINDOW_ICON";

// Writes the number in decimal with no separators or padding, for example 1234 as "1234".
void appendNumber(std::string& page, std::uint64_t number) {
  // The largest 64-bit value has 20 digits, so 24 bytes always hold it and to_chars cannot run out
  // of room here.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  page.append(digits, end);
}

// Texts from the machine or the network: a HOSTS line or a server's answer must not
// become markup in a window that can apply changes. Safe in text and in quoted attributes.
void appendEscaped(std::string& page, std::string_view text) {
  // Start of the current run of characters that need no entity. Each run is appended in one piece
  // rather than one character at a time.
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* entity;
    switch (text[i]) {
      case '&': entity = "&amp;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      case '"': entity = "&quot;"; break;
      case '\'': entity = "&#39;"; break;
      default: continue;
    }
    // Flushes the plain run before the special character. For "a<b" this appends "a", then "&lt;",
    // and the final append below adds "b".
    page.append(text.substr(plain, i - plain));
    page.append(entity);
    plain = i + 1;
  }
  // Appends whatever follows the last special character. For empty text, or text with nothing to
  // escape, this is the whole input.
  page.append(text.substr(plain));
}

// The class and href attributes of one tab of the menu.
void appendTabAttributes(std::string& page, std::int32_t tab, std::int32_t currentTab,
                         std::int32_t state) {
  // A null classWord means a tab that can be clicked. Only that case gets an href.
  const char* classWord = nullptr;
  // Any state inclusively between scanning and fix error locks the menu on Home and disables the
  // other three tabs, whatever currentTab says. The update range below does the same for Updates.
  if (state >= vestrel::ENGINE_SCANNING && state <= vestrel::ENGINE_FIX_ERROR) {
    classWord = tab == HOME_TAB ? "selected" : "disabled";
  } else if (state >= vestrel::ENGINE_UPDATING && state <= vestrel::ENGINE_UPDATE_CANCELLED) {
    classWord = tab == UPDATES_TAB ? "selected" : "disabled";
  } else if (tab == currentTab) {
    classWord = "selected";
  }
  // Outside the busy ranges, every tab except the current one is a plain link back to "/".
  if (classWord == nullptr) {
    page.append(R"(class="notselected"  href="/")");
    return;
  }
  // Selected and disabled tabs get only a class and no href, so they are not links. The trailing
  // space separates the attribute from the title that renderPage appends next.
  page.append(R"(class=")");
  page.append(classWord);
  page.append(R"(" )");
}

// Problems are system messages: escaped, numbered from 0.
void appendProblemList(std::string& page, const std::vector<std::string>& problems) {
  // The index k is also the displayed number, so two problems come out as "0. first<br />1.
  // second<br />".
  for (std::size_t k = 0; k < problems.size(); ++k) {
    appendNumber(page, k);
    page.append(". ");
    appendEscaped(page, problems[k]);
    page.append("<br />");
  }
}

// Only string and DWORD data are written. Any other type leaves the Data cell empty.
void appendFormattedData(std::string& page, const vestrel::RegistryData& data) {
  switch (data.type) {
    case vestrel::RegistryData::STRING_DATA: appendEscaped(page, data.text); break;
    case vestrel::RegistryData::DWORD_DATA: appendNumber(page, data.number); break;
    default: break;
  }
}

void appendHostsTable(std::string& page,
                      const std::vector<vestrel::HostsModification>& modifications,
                      bool details) {
  page.append(
      "<h2>Suggested HOSTS file modifications</h2>\n"
      "<p>"
      R"(<table cellspacing="0" class="resulttable" summary="Suggested HOSTS file modifications">)"
      "\n"
      R"(<thead><tr><th><input id="SELECT_ALL_HOSTS_CHECK" accesskey="o" title="Select or deselect all suggested HOSTS modifications" name="choice" value="0" type="checkbox" /></th>)");
  // The long form adds three columns (Action, from, to) before Description. Every row below must
  // add the same three cells when details is true, or the columns shift.
  if (details) page.append("<th>Action</th><th>from</th><th>to</th>");
  page.append(R"(<th>Description</th><th class="switch-view">)");
  // The arrow points the way the view will change: &laquo; collapses the long form and &raquo;
  // expands the short one.
  page.append(
      details
          ? R"(<a id="SWITCH_HOSTS_VIEW" title="View less details about the suggested HOSTS file changes" href="">&laquo;</a>)"
          : R"(<a id="SWITCH_HOSTS_VIEW" title="View more details about the suggested HOSTS file changes" href="">&raquo;</a>)");
  page.append("</th></tr></thead>\n<tbody>\n");

  // One row per modification. There is no grouping here, unlike the registry table.
  for (std::size_t h = 0; h < modifications.size(); ++h) {
    const vestrel::HostsModification& modification = modifications[h];
    // Rows alternate starting with "odd" for index 0.
    page.append(h % 2 == 1 ? R"(<tr class="even">)" : R"(<tr class="odd">)");
    // Checkbox ids are "hosts" plus the vector index (hosts0, hosts1, ...). The index is the only
    // link between a ticked box and its modification.
    page.append(R"(<td><input id="hosts)");
    appendNumber(page, h);
    page.append(R"(" name="choice" )");
    // Recommended modifications start ticked; the others start empty.
    if (modification.recommend) page.append("checked ");
    page.append("type=\"checkbox\" /></td>\n");
    if (details) {
      page.append("<td>");
      page.append(modification.kind == vestrel::HostsModification::ADD_ENTRY
                      ? "add redirection"
                      : "remove redirection");
      page.append("</td>\n<td>");
      appendEscaped(page, modification.entry.host);
      page.append("</td>\n<td>");
      appendEscaped(page, modification.entry.address);
      page.append("</td>\n");
    }
    page.append("<td>");
    // The description is appended without escaping, unlike the host and address above.
    page.append(modification.description);
    page.append("</td>\n</tr>");
  }
  page.append("</tbody>\n</table></p>");
}

void appendAboutPage(std::string& page, const std::string& productName,
                     const std::string& productVersion, const std::string& frameworkVersion,
                     const std::string& publisher, const std::string& author,
                     std::uint32_t definitionVersion) {
  // Product name, version, publisher and author are appended without escaping. Only the definition
  // version is formatted here, as a decimal number.
  page.append("<h1>About ");
  page.append(productName);
  page.append("</h1>\n<p>This documents contains version information about ");
  page.append(productName);
  page.append(
      " and an accessability statement.</p>"
      "<h2>Credits and version information</h2>\n"
      "<p>");
  page.append(productName);
  page.append(" v");
  page.append(productVersion);
  page.append("<br />Publisher: ");
  page.append(publisher);
  page.append("<br />Author: ");
  page.append(author);
  page.append("<br />Definition version: ");
  appendNumber(page, definitionVersion);
  page.append("<br /></p><p><small>");
  page.append(productName);
  page.append(
      "  is built using the "
      R"(<a target="_blank" class="new-window" accesskey="v" href=")");
  page.append(frameworkWebSite);
  page.append(R"(" title="Read more about the Vestrel Framework at )");
  page.append(frameworkWebSiteHost);
  // The marker inside the link text becomes the icon image when insertNewWindowIcons runs at the
  // end of renderPage.
  page.append(
      R"( - This link will open a new browser window"><em>V</em>estrel framework VESTREL_INSERT_NEW_WINDOW_ICON</a> v)");
  page.append(frameworkVersion);
  page.append(
      "</small></p>"
      "<h2>Accessibility statement</h2>\n"
      "<p>");
  page.append(productName);
  page.append(
      " is built upon the  Microsoft Internet Explorer browser engine. An advantage is that you "
      "will recognize many of the features and navigation aids from the web, such as jumping "
      "between links with the TAB key, clicking links with Enter, CTRL + F to search, CTRL + A "
      "to select all text, CTRL + C to copy, checking checkboxes with space, etc.</p>"
      "<h3>Access keys</h3>\n"
      "<p>");
  page.append(productName);
  page.append(
      " supports jumping to links defined by an access key. Press ALT + the access keys to "
      "jump to a specific link and Enter to click. Access keys can also be used to "
      "check/uncheck some checkboxes in the program. The access key is when possible "
      "underlined. The following are the access keys for the tab menu:</p>"
      "<dl><dt>Access key h</dt><dd>Select the Home tab</dd><dt>Access key u</dt><dd>Select "
      "the Updates tab</dd><dt>Access key e</dt><dd>Select the Settings tab</dd><dt>Access key "
      "a</dt><dd>Select the About tab</dd></dl>"
      "<h3>Links</h3>\n"
      "<ol>"
      "<li>Many links in the program have a title attribute that describes the link more in "
      "detail. Hold the mouse pointer above the link to show the title.</li>"
      "<li>Some links will open a new browser window. These links can be identified with by "
      "the 'new window' icon VESTREL_INSERT_NEW_WINDOW_ICON located on the right side of the "
      "link, or by reading the link's title attribute.</li>"
      "<li>In most cases, the link text will give enough detail to make sense out of its "
      "context. Some screen readers (such as JAWS) allows the user to extract the links and "
      "browse them  separately from the page. If the not, please examine the link's title "
      "attribute.</li>"
      "</ol>"
      "<h3>Images</h3>\n"
      "<ol>"
      "<li>All images used in the program includes the ALT attribute, which contains an "
      "alternate description of the image. Decorative images are described as such.</li>"
      "</ol>"
      "<h3>Visual design</h3>\n"
      "<p>The program uses cascading style sheets for the visual layout. Fonts are declared "
      "with relative sizes and can be resized by holding CTRL and using the mouse wheel.</p>"
      "<h3>Miscellaneous</h3>\n"
      "<p>Sometimes JAWS does not notice that the content of screen was updated. Press "
      "INSERT+ESC to refresh JAWS.<br /><br /></p>");
}

// Replaces every marker by the icon's image tag, in place and in one pass from the end,
// so the buffer keeps its capacity and the cost stays linear in the page.
void insertNewWindowIcons(std::string& page, const std::string& iconUrl) {
  // Collects every marker position first, so the page can be grown once to its final size.
  std::vector<std::size_t> markers;
  // Each search restarts just past the previous marker, so matches never overlap.
  for (std::size_t at = page.find(newWindowIconMarker); at != std::string::npos;
       at = page.find(newWindowIconMarker, at + newWindowIconMarker.size())) {
    markers.push_back(at);
  }
  // A page without markers is left untouched and the icon tag is never built.
  if (markers.empty()) return;

  // The URL is escaped because it sits inside the quoted src attribute.
  std::string icon =
      R"(<img border="0" width="13" height="12" alt="This icon identifies that a link will open up a new browser window." src=")";
  appendEscaped(icon, iconUrl);
  icon.append(R"(" />)");

  std::size_t source = page.size();
  // Each marker grows the page by the icon's length minus the marker's length. The icon tag alone
  // is far longer than the marker, so this difference is never negative.
  page.resize(page.size() + markers.size() * (icon.size() - newWindowIconMarker.size()));
  std::size_t target = page.size();
  // Working from the last marker to the first, each step moves the text after a marker to its
  // final place and then writes the icon in front of it. Example: "aMb", with M the marker of
  // length 30 and an icon of length I. source is 32 and target is I+2. "b" moves to index I+1, the
  // icon is copied to index 1, and "a" never moves.
  for (auto marker = markers.rbegin(); marker != markers.rend(); ++marker) {
    const std::size_t tailStart = *marker + newWindowIconMarker.size();
    const std::size_t tail = source - tailStart;
    target -= tail;
    // memmove is required because the moved tail can overlap its own old position.
    std::memmove(page.data() + target, page.data() + tailStart, tail);
    // When the first marker has been handled, target equals its position, so the text before it is
    // already where it belongs.
    target -= icon.size();
    std::memcpy(page.data() + target, icon.data(), icon.size());
    source = *marker;
  }
}

}  // namespace

// Maps each registry action to its Action-column label. An action missing from this map gets an
// empty cell.
PageGenerator::PageGenerator()
    : _actionLabels{{vestrel::RegistryModification::ADD_SUBKEY, "Add subkey"},
                    {vestrel::RegistryModification::ADD_VALUE, "Add value"},
                    {vestrel::RegistryModification::REMOVE_SUBKEY, "Remove subkey"},
                    {vestrel::RegistryModification::REMOVE_VALUE, "Remove value"}},
      _keyNames(false) {
  // One buffer is reused for every render, so reserving ahead saves the repeated growth steps a
  // large result table would otherwise cause.
  _page.reserve(500000);
}

PageGenerator::~PageGenerator() = default;

const std::string& PageGenerator::renderPage(
    std::int32_t currentTab, std::int32_t state, const std::string& productName,
    const vestrel::Suggestions& suggestions, const std::string& productUrl,
    const std::string& bannerImageUrl, const std::string& newWindowIconUrl,
    std::uint32_t progress, const std::string& errorMessage,
    const std::string& productVersion, const std::string& frameworkVersion,
    const std::string& publisher, const std::string& author, std::uint32_t definitionVersion,
    const std::string& introduction, const std::string& scanFinishedMessage,
    const std::string& logFilePath, const std::string& manualUpdateUrl,
    const std::string& troubleshootUrl, bool registryDetails, bool hostsDetails,
    const std::vector<std::string>& fixProblems, const std::vector<std::string>& scanProblems) {
  // The page is built in the member buffer and returned by reference. Callers must copy it before
  // calling renderPage again.
  std::string& page = _page;
  page.clear();

  // Banner first, then the four tabs, the state's content and the closing tags. The icon markers
  // are replaced only after all of these are appended.
  page.append(
      R"(<div id="bodywrapper"><div id="bannerdiv" style="background:#fff;"><a id="bannerlink" accesskey="w" target="_blank" href=")");
  page.append(productUrl);
  page.append(R"(" title="Find more information at )");
  page.append(productName);
  page.append(
      R"(' web page. This will open a new browser window."><img id="bannerimage" width="515" height="54" alt="The program's logotype." src=")");
  appendEscaped(page, bannerImageUrl);
  page.append(R"(" /></a></div><div id="menu"><ul>)"
              "\n"
              R"(<li id="one"><a id="HOME_TAB"  accesskey="h" )");
  // Each tab's attributes depend on the state as well as on currentTab, so a busy engine greys out
  // the other tabs.
  appendTabAttributes(page, HOME_TAB, currentTab, state);
  page.append(R"( title="Main page for )");
  page.append(productName);
  page.append(
      R"( where you can scan and fix problems"><em id="HOME_TAB_EMPH">H</em>OME</a></li>)"
      "\n"
      R"(<li id="two"><a id="UPDATES_TAB"  accesskey="u" )");
  appendTabAttributes(page, UPDATES_TAB, currentTab, state);
  page.append(
      R"( title="Download updates"            ><em id="UPDATES_TAB_EMPH">U</em>PDATES</a></li>)"
      "\n"
      R"(<li id="tree"><a id="SETTINGS_TAB"  accesskey="e" )");
  appendTabAttributes(page, SETTINGS_TAB, currentTab, state);
  page.append(R"( title="Configure )");
  page.append(productName);
  page.append(
      R"("            >S<em id="SETTINGS_TAB_EMPH">E</em>TTINGS</a></li>)"
      "\n"
      R"(<li id="four"><a id="ABOUT_TAB" accesskey="a" )");
  appendTabAttributes(page, ABOUT_TAB, currentTab, state);
  page.append(R"( title="Information about )");
  page.append(productName);
  page.append(
      R"( and the Vestrel Framework"><em id="ABOUT_TAB_EMPH">A</em>BOUT</a></li>)"
      "\n</ul></div>\n"
      R"(<div id="content">)");

  // The content depends on the state alone. currentTab matters only in the ready state.
  switch (state) {
    case vestrel::ENGINE_READY:
      // An unknown tab value leaves the content area empty but keeps banner and menu.
      switch (currentTab) {
        case HOME_TAB:
          page.append("<h1>Welcome to ");
          page.append(productName);
          page.append("</h1>\n<p>");
          page.append(introduction);
          page.append(
              "<br /><br />"
              R"(<a id="SCAN" accesskey="s" title="Start the scanning process" href=""><em id="SCAN_EMPH">S</em>tart scan</a></p><br /><br />)");
          break;
        case UPDATES_TAB:
          page.append(
              "<h1>Updates</h1>\n"
              R"(<p><a id="UPDATE" accesskey="s" href="/"><em id="UPDATE_EMPH">S</em>earch for updates</a></p>)");
          break;
        case SETTINGS_TAB:
          page.append("<h1>Settings</h1>\n<p>Not implemented yet.</p>");
          break;
        case ABOUT_TAB:
          appendAboutPage(page, productName, productVersion, frameworkVersion, publisher, author,
                          definitionVersion);
          break;
        default: break;
      }
      break;

    case vestrel::ENGINE_SCANNING:
      page.append("<h1>Scanning</h1>\n<p>Please be patient. Scanning..</p>");
      break;

    // The tables and the apply and cancel links appear only when at least one kind of suggestion
    // exists. The scan problem list below is added in either case.
    case vestrel::ENGINE_SCAN_FINISHED:
      page.append("<h1>Scan Finished</h1>\n");
      if (suggestions.registryModifications.empty() && suggestions.hostsModifications.empty()) {
        page.append(
            R"(<p>No changes suggested. <a id="DONE" accesskey="f" title="Finish scan" href="/"><em id="DONE_EMPH">F</em>inish &raquo;</a></p>)");
      } else {
        page.append(scanFinishedMessage);
        if (!suggestions.registryModifications.empty()) {
          // Writes into _page directly, which is the same buffer as page.
          appendRegistryTable(suggestions.registryModifications, registryDetails);
        }
        if (!suggestions.hostsModifications.empty()) {
          // Each table is built only when it has rows, so an empty list produces no empty table.
          appendHostsTable(page, suggestions.hostsModifications, hostsDetails);
        }
        page.append(
            R"(<p><a id="FIX_SELECTED_ITEMS" accesskey="a" title="Apply the selected modifications" href=""><em id="FIX_SELECTED_ITEMS_EMPH">A</em>pply selected modification</a> | <a id="DONE" accesskey="c" title="Cancel without applying any of the suggested modifications" href=""><em  id="DONE_EMPH">C</em>ancel</a><br /><br /><br /></p>)");
      }
      // Shown after the suggestions, or after the "No changes" message when there are none.
      if (!scanProblems.empty()) {
        page.append("<h2>Problem encountered during scanning phase</h2>\n<p>");
        page.append(productName);
        page.append(
            " encountered a few problems during the scanning phase, listed below:<br /><br />");
        appendProblemList(page, scanProblems);
        page.append("</p>");
      }
      break;

    case vestrel::ENGINE_SCAN_ERROR:
      page.append("<h1>Scan error</h1>\n<p>An error occurred during scanning:");
      appendEscaped(page, errorMessage);
      page.append(
          R"(<br /><br /><a id="DONE" accesskey="f" title="Finish scanning phase" href="/"><em id="DONE_EMPH">F</em>inish &raquo;</a></p>)");
      break;

    case vestrel::ENGINE_FIXING:
      page.append("<h1>Applying modifications</h1>\n<p>Please be patient, ");
      page.append(productName);
      page.append(" is applying the selected modifications.</p>");
      break;

    case vestrel::ENGINE_FIX_FINISHED:
      page.append("<h1>Modifications done</h1>\n<p>Modification phase completed ");
      // The wording and the extra section below both depend only on whether fixProblems is empty.
      page.append(fixProblems.empty() ? "successfully" : "with a few problems");
      page.append(". A log has been saved in '");
      appendEscaped(page, logFilePath);
      page.append(
          R"(' with detailed information about the modifications.</p><p><a id="DONE" accesskey="f" title="Finish modifications phase" href="/"><em id="DONE_EMPH">F</em>inish &raquo;</a></p>)");
      if (!fixProblems.empty()) {
        page.append("<h2>Encountered problems</h2>\n<p>");
        page.append(productName);
        page.append(" encountered problems during the modification phase. Please visit ");
        page.append(productName);
        page.append(
            R"('s web page for <a title="Find more information and work-arounds for the encountered problem" target="new" href=")");
        page.append(troubleshootUrl);
        // This marker is replaced by the icon at the end of renderPage, like the others.
        page.append(
            R"(">troubleshooting and additional information VESTREL_INSERT_NEW_WINDOW_ICON</a>. The following displays the error message for each of the encountered problems. These error messages are also saved in the log file mentioned above.</p>)"
            "\n<p>");
        appendProblemList(page, fixProblems);
        page.append("</p>\n");
      }
      break;

    case vestrel::ENGINE_FIX_ERROR:
      page.append(
          "<h1>Modification error</h1>\n<p>An error occured during the modifications phase: ");
      appendEscaped(page, errorMessage);
      page.append(
          R"(<br /><br /><a accesskey="f" id="DONE" title="Finish the modification phase" href="/"><em id="DONE_EMPH">F</em>inish &raquo;</a></p>)");
      break;

    case vestrel::ENGINE_UPDATING:
      page.append(
          "<h1>Updating</h1>\n<p>Updating, please be patient... <br /><br />Progress: ");
      // The number is printed as given, followed by "%". It is not clamped to 100.
      appendNumber(page, progress);
      page.append(
          "%"
          R"(<br /><br /><a id="CANCEL_UPDATE" accesskey="c" title="Cancel the current update download." href="/"><em id="CANCEL_UPDATE_EMPH">C</em>ancel update</a></p>)");
      break;

    case vestrel::ENGINE_UPDATE_FINISHED_UPDATED:
      page.append(
          "<h1>Update finished</h1>\n"
          R"(<p>The update finished successfully. The latest definitions has been downloaded and saved to disk.</p><p><a id="SCAN" accesskey="s" title="Scan with the updated definitions" href="/"><em id="SCAN_EMPH">S</em>can</a> | <a id="DONE" accesskey="l" title="Scan later" href="/">Scan <em id="DONE_EMPH">l</em>ater</a></p>)");
      break;

    case vestrel::ENGINE_UPDATE_NOT_NECESSARY:
      page.append(
          "<h1>Update not necessary</h1>\n"
          R"(<p>You already have the latest definitions. <a id="DONE" accesskey="f" title="Finish update process" href="/"><em id="DONE_EMPH">F</em>inish &raquo;</a></p>)");
      break;

    case vestrel::ENGINE_UPDATE_ERROR:
      page.append("<h1>Update error</h1>\n<p>");
      appendEscaped(page, errorMessage);
      page.append(
          R"(<br /><br /><a class="new-window" target="_new" accesskey="m" title="Get more information on how to update )");
      page.append(productName);
      page.append(R"( manually. This will open a new browser window." href=")");
      page.append(manualUpdateUrl);
      page.append(
          R"(">Update <em>m</em>anually VESTREL_INSERT_NEW_WINDOW_ICON</a> | <a id="DONE" accesskey="f" title="Finish the unsuccessful update" href="/"><em id="DONE_EMPH">F</em>inish &raquo;</a></p>)");
      break;

    case vestrel::ENGINE_UPDATE_CANCELLED:
      page.append(
          "<h1>Update aborted</h1>\n"
          "<p>The update was cancelled. No updates were downloaded.</p>"
          R"(<p><a id="DONE" accesskey="f" title="Finish the cancelled update" href="/"><em id="DONE_EMPH">F</em>inish &raquo;</a></p>)");
      break;

    // An unknown state produces an empty content div between the menu and the footer.
    default: break;
  }

  // The footer closes the content and bodywrapper divs opened above.
  page.append("</div><!--end of content-->\n</div><!--end of bodywrapper-->\n");
  // Must come last, because markers come from the About page, fix problems and update error
  // sections. Any occurrence of the marker text anywhere in the page is replaced.
  insertNewWindowIcons(page, newWindowIconUrl);
  return page;
}

// Groups rows by each record's group value. In the long form a group's first row carries one
// checkbox whose cell spans the group; the short form shows one row per group.
void PageGenerator::appendRegistryTable(
    const std::vector<vestrel::RegistryModification>& modifications, bool details) {
  std::string& page = _page;

  // The sizes count the whole list. Records of one group follow one another, so the map
  // is touched once per run of equal groups, not once per record.
  std::unordered_map<std::string_view, std::size_t> groupSizes;
  // The keys view strings held by the modifications vector, which stays unchanged for the whole
  // call.
  groupSizes.reserve(modifications.size());
  // r runs one past the end, so the last run is flushed when r reaches the size. Example: groups
  // A, A, B add 2 to A at r=2 and 1 to B at r=3. An empty list skips the loop, since 1 <= 0 fails.
  for (std::size_t runStart = 0, r = 1; r <= modifications.size(); ++r) {
    if (r == modifications.size() || modifications[r].group != modifications[runStart].group) {
      groupSizes[modifications[runStart].group] += r - runStart;
      runStart = r;
    }
  }

  page.append(
      "<h2>Suggested registry modifications</h2>\n"
      "<p>"
      R"(<table cellspacing="0" class="resulttable" summary="Suggested registry modifications">)"
      "\n"
      R"(<thead><tr><th><input id="SELECT_ALL_REGISTRY_CHECK" accesskey="r" title="Select or deselect all suggested registry modifications" name="choice" value="0" type="checkbox" /></th>)");
  if (details) page.append("<th>Action</th><th>Key</th><th>Value</th><th>Data</th>");
  page.append(R"(<th>Description</th><th class="switch-view">)");
  page.append(
      details
          ? R"(<a id="SWITCH_REGISTRY_VIEW" title="View less details about the suggested registry changes" href="">&laquo;</a>)"
          : R"(<a id="SWITCH_REGISTRY_VIEW" title="View more details about the suggested registry changes" href="">&raquo;</a>)");
  page.append("</th></tr></thead>\n<tbody>\n");

  // Empty at the start, so the first group always gets "odd".
  std::string_view rowClass;
  std::size_t position = 0;
  std::size_t groupSize = 0;
  HKEY root = nullptr;
  std::string rootName;
  std::string fullKeyName;
  for (std::size_t r = 0; r < modifications.size(); ++r) {
    const vestrel::RegistryModification& modification = modifications[r];
    // The size is looked up again only when the group changes, not for each record.
    if (r == 0 || modification.group != modifications[r - 1].group) {
      groupSize = groupSizes[modification.group];
    }
    // position counts records within the current group. It is 0 only at a group's first record,
    // and only then does the row colour flip, so a whole group shares one colour.
    const bool firstOfGroup = position == 0;
    if (firstOfGroup) {
      rowClass = rowClass == R"(class="odd")" ? R"(class="even")" : R"(class="odd")";
    }
    // The checkbox is ticked from the recommend flag of the group's first record only, since the
    // box is written only for that record.
    const std::string_view checkMark = modification.recommend ? "checked " : "";

    if (details) {
      page.append("<tr ");
      page.append(rowClass);
      page.append(">");
      if (firstOfGroup) {
        // The rowspan makes this one checkbox cell cover every row of the group. Example: a group
        // of 3 gets rowspan="3", and its next two rows start directly with the Action cell.
        page.append(R"(<td rowspan=")");
        appendNumber(page, groupSize);
        page.append(R"("><input )");
        page.append(checkMark);
        page.append(R"( id="registry)");
        // The id uses the index of the group's first record, so ids can skip numbers. For groups
        // A, A, B the ids are registry0 and registry2.
        appendNumber(page, r);
        page.append("\" name=\"choice\" type=\"checkbox\" /></td>\n");
      }
      page.append("<td>");
      const auto label = _actionLabels.find(modification.action);
      // An unlabelled action leaves the cell empty instead of failing.
      if (label != _actionLabels.end()) page.append(label->second);
      page.append("</td>\n");

      // The root's name is the same for nearly every record; ask once per change.
      if (modification.root != root || rootName.empty()) {
        root = modification.root;
        // The name is looked up once per change of root. rootName starts empty, which forces the
        // first lookup because the null root alone might match. Per the header, a root that is not
        // a predefined key makes this throw.
        rootName = _keyNames.toString(root) + '\\';
      }
      // Reuses one string for each record's full name instead of building a new one.
      fullKeyName.assign(rootName).append(modification.key);
      page.append(R"(<td><span class="helpsection" title=")");
      appendEscaped(page, fullKeyName);
      page.append(R"(">)");
      // The title carries the full name and the visible text carries the shortened one, so
      // hovering shows what was cut.
      appendEscaped(page, shortenKeyName(fullKeyName));
      page.append("</span></td>\n<td>");
      // A non-breaking space stands in for an empty value name, so the cell is never empty.
      if (modification.valueName.empty()) {
        page.append("&nbsp;");
      } else {
        appendEscaped(page, modification.valueName);
      }
      page.append("</td>\n<td>");
      // Only an added value has data to show. Every other action gets a blank cell.
      if (modification.action == vestrel::RegistryModification::ADD_VALUE) {
        appendFormattedData(page, modification.data);
      } else {
        page.append("&nbsp;");
      }
      page.append("</td>\n<td>");
      page.append(modification.description);
      page.append("</td>\n</tr>");
    } else if (firstOfGroup) {
      page.append("<tr ");
      page.append(rowClass);
      page.append("><td><input ");
      page.append(checkMark);
      page.append(R"( id="registry)");
      appendNumber(page, r);
      page.append("\" name=\"choice\" type=\"checkbox\" /></td>\n<td>");
      page.append(modification.description);
      page.append("</td>\n</tr>");
    }

    // Wraps back to 0 after the group's last record, so the next record starts a new group.
    // Example: with groupSize 2, position goes 1 then 2, and 2 resets it to 0.
    if (++position == groupSize) position = 0;
  }
  page.append("</tbody>\n</table></p>");
}

// A fresh copy of the same constant text on each call, independent of any render.
std::string PageGenerator::getStyleSheet() const {
  return R"(body {
  background: white;
  margin: 0;
  padding: 0;
  border: 0;
  text-align: left;
  height: 100%;
  font-family: "Lucida Grande", "Lucida Sans Unicode", Verdana, Tahoma, Arial, sans-serif;
  color: #333;
}
#bodywrapper { font-size: small; }
#menu { margin: 0; padding: 0; }
#menu ul {
  border: 0;
  margin: 0;
  padding: 0;
  list-style-type: none;
  text-align: center;
  clear: left;
}
#menu ul li { display: block; float: left; text-align: center; padding: 0; margin: 0; }
#menu ul li a {
  height: 2em;
  border-top: 1px solid #ccc;
  border-left: 1px solid #ccc;
  border-bottom: 0px solid #e2e2e2;
  border-right: none;
  padding: 0;
  margin: 0 0 10px 0;
  text-decoration: none;
  display: block;
  text-align: center;
  font-weight: normal;
  letter-spacing: 1px;
  line-height: 2em;
  font-size: 75%;
  background: #e2e2e2;
}
#menu ul li a.selected { background: #ffffff; color: #000; }
#menu ul li a.notselected { color: #333; }
#menu ul li a.disabled { color: #888; }
#menu ul li#one a { border-left: none; }
/* Four equal tabs: 24.81% for engines without the child selector, 25% for the others. */
#menu ul { width: 100% !important; }
#menu ul li a { width: 100% !important; }
/* The engine these pages were drawn for counted borders inside a width; without that the
   tabs' left borders make the menu a pixel wider than the window. */
#menu ul li a { box-sizing: border-box; }
#menu ul li { width: 24.81% !important; }
#menu ul > li { width: 25% !important; }
#menu ul li a em { font-style: normal; font-weight: normal; text-decoration: underline; }
#menu ul li a:hover { background: #f0f0f0; color: #000; text-decoration: underline; }
#menu a:active { background: #777777; color: #f0f0f0; }
#bannerimage { border: 0; padding: 0; margin: 0; vertical-align: bottom; }
#content { background: white; padding-left: 1em; padding-right: 1em; }
.resulttable { border: 0px solid #909090; }
.resulttable thead tr th {
  background-color: #cccccc;
  padding-left: 5px;
  padding-right: 5px;
  border-left: 1px solid #c0c0c0;
}
.resulttable thead tr th.switch-view { background-color: #fff; }
.resulttable tbody tr td {
  border-left: 1px solid #d0d0d0;
  padding-left: 5px;
  padding-right: 5px;
  border-bottom: 1px solid #d0d0d0;
}
.resulttable tbody tr.even td { background-color: #eeeeee; }
.resulttable tbody tr.odd td { background-color: #ffffff; }
h1, h2, h3, h4, h5, h6 { margin-top: 25px; margin-bottom: 2px; }
h1 { font-size: 150%; }
h2 { font-size: 125%; }
h3 { font-size: 110%; }
p { margin-top: 0; margin-bottom: 1em; }
a { color: #f90; font-weight: bold; text-decoration: none; }
a em { font-style: normal; text-decoration: underline; }
a.new-window:after { content: " q"; font-size: 200%; }
/* The engine these pages were drawn for never generated :after content; the icon image
   already marks new-window links, and a bare "q" would stand beside it. */
a.new-window:after { content: none; }
a:hover { color: #c60; text-decoration: underline; }
a:active { color: #c60; }
.helpsection { border-bottom: thin dotted; border-color: gray; cursor: help; }
)";
}

std::string PageGenerator::shortenKeyName(const std::string& fullKeyName) {
  // Each long root name is matched together with its trailing backslash, so only a whole root
  // segment is shortened.
  static constexpr std::string_view roots[][2] = {
      {"HKEY_CLASSES_ROOT\\", "HKCR\\"},     {"HKEY_CURRENT_CONFIG\\", "HKCC\\"},
      {"HKEY_CURRENT_USER\\", "HKCU\\"},     {"HKEY_LOCAL_MACHINE\\", "HKLM\\"},
      {"HKEY_USERS\\", "HKUS\\"},            {"HKEY_PERFORMANCE_DATA\\", "HKPD\\"},
      {"HKEY_DYN_DATA\\", "HKDD\\"},
  };
  std::string name = fullKeyName;
  // Every occurrence is replaced, not only a leading one. Example: "HKEY_LOCAL_MACHINE\SOFTWARE"
  // becomes "HKLM\SOFTWARE".
  for (const auto& [longName, shortName] : roots) {
    // The search resumes right after the inserted short name, and a short name never contains a
    // long one, so nothing is scanned twice.
    for (std::size_t at = name.find(longName); at != std::string::npos;
         at = name.find(longName, at + shortName.size())) {
      name.replace(at, longName.size(), shortName);
    }
  }

  // Counted in characters, not bytes, so that a cut never splits a UTF-8 sequence.
  constexpr std::size_t head = 9;
  constexpr std::size_t tail = 32;
  // UTF-8 continuation bytes have the form 10xxxxxx. Any other byte starts a character.
  const auto isCharacterStart = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
  std::size_t headEnd = 0;
  std::size_t characters = 0;
  // Stops at the start of the tenth character, so headEnd is the byte count of the first nine. A
  // name of nine or fewer characters leaves headEnd at its size.
  for (; headEnd < name.size(); ++headEnd) {
    if (isCharacterStart(name[headEnd]) && characters++ == head) break;
  }
  std::size_t tailStart = name.size();
  characters = 0;
  // Walks back from the end until 32 character starts are counted, never passing headEnd. The head
  // and the tail therefore never overlap.
  while (tailStart > headEnd && characters < tail) {
    --tailStart;
    if (isCharacterStart(name[tailStart])) ++characters;
  }
  // Short names keep everything: there is nothing between the head and the tail to cut.
  if (tailStart <= headEnd) return name;
  // Example: a 50-character ASCII name keeps bytes 0 to 8 and 18 to 49, and gives 9 + 4 + 32 = 45
  // characters. A 42-character name loses one middle character for the four-character " .. ".
  return name.substr(0, headEnd) + " .. " + name.substr(tailStart);
}

}  // namespace tarvel
