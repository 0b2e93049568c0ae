// Writes every page of the dialog (each state and tab, both table views) and the style
// sheet into a folder, with a manifest, for the browser rendering test.
//
//   tarvel_page_dump OUTPUT_FOLDER IMAGE_FOLDER
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "PageGenerator.h"
#include "PageSamples.h"
#include "cpp/com/dravix/products/vestrel/EngineState.h"

namespace vestrel = com::dravix::products::vestrel;
using tarvel::test::PageInputs;

namespace {

// One page to write: name gives both the file name.page and the manifest entry, and inputs is what
// gets rendered.
struct DumpedPage {
  std::string name;
  PageInputs inputs;
  // Texts the reader must see in the content area, as text.
  std::vector<std::string> shownTexts;
  // Element selectors that must match nothing: markup that must not come alive.
  std::vector<std::string> absentSelectors;
};

std::string jsonString(const std::string& text) {
  std::string json = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': json += "\\\""; break;
      case '\\': json += "\\\\"; break;
      case '\n': json += "\\n"; break;
      case '\t': json += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          json += escaped;
        } else {
          json += c;
        }
    }
  }
  return json + "\"";
}

std::string jsonArray(const std::vector<std::string>& texts) {
  std::string json = "[";
  // Separators go only between items: {"x", "y"} gives ["x", "y"], and an empty list gives [].
  for (std::size_t i = 0; i < texts.size(); ++i) json += (i ? ", " : "") + jsonString(texts[i]);
  return json + "]";
}

// Binary mode writes \n line ends unchanged on every platform. The stream state is checked after
// the write, so a file that cannot be opened or written throws, and main turns that into exit code
// 1.
void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("Could not write " + path.string());
}

// Builds every page from one shared base. Each entry changes only its state, its tab and the
// fields set after add, so the pages differ in nothing else.
std::vector<DumpedPage> pages() {
  PageInputs base;
  base.productName = "Tarvel Site Guard";
  base.productVersion = "1.0";
  base.publisher = "Tarvel Project";
  base.author = "The Tarvel developers";
  base.definitionVersion = 1;
  base.introduction =
      "Tarvel Site Guard keeps known malware sites away from this computer. It puts their "
      "domains and address ranges into the browser's Restricted Sites zone and sends their "
      "host names to 127.0.0.1 in the HOSTS file. Click Scan to see what it suggests; "
      "<b>nothing changes until you apply it</b>.";
  base.scanFinishedMessage =
      "<p>The scan is finished. The recommended changes are ticked; untick what you want to "
      "keep as it is, then apply.</p>";
  base.logFilePath = "/home/user/Documents/My Tarvel Site Guard Logs/2026-12-12 16.40.05.txt";
  base.progress = 42;

  std::vector<DumpedPage> list;
  // Copies base, sets state and tab, appends the page and returns a reference to it. The reference
  // holds only until the next add, because push_back may reallocate; every caller below finishes
  // its edits before adding again.
  const auto add = [&](const std::string& name, std::int32_t state, std::int32_t tab) -> DumpedPage& {
    DumpedPage page{name, base, {}, {}};
    page.inputs.state = state;
    page.inputs.currentTab = tab;
    list.push_back(page);
    return list.back();
  };

  add("ready-home", vestrel::ENGINE_READY, tarvel::HOME_TAB);
  add("ready-updates", vestrel::ENGINE_READY, tarvel::UPDATES_TAB);
  add("ready-settings", vestrel::ENGINE_READY, tarvel::SETTINGS_TAB);
  add("ready-about", vestrel::ENGINE_READY, tarvel::ABOUT_TAB);
  // Tab 4 is none of the named tabs; together with state 12 further down, it produces the empty
  // content area.
  add("ready-unknown-tab", vestrel::ENGINE_READY, 4);
  add("scanning", vestrel::ENGINE_SCANNING, tarvel::HOME_TAB);
  add("scan-finished-empty", vestrel::ENGINE_SCAN_FINISHED, tarvel::HOME_TAB);
  add("scan-finished-empty-problems", vestrel::ENGINE_SCAN_FINISHED, tarvel::HOME_TAB)
      .inputs.scanProblems = {"Could not open the registry key "
                              "'HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\"
                              "Internet Settings\\ZoneMap\\Ranges'.\nSystem error message: The "
                              "system cannot find the file specified."};
  // Four pages, one for each pairing of the two table views, named for example
  // scan-finished-registry-details-hosts-short; each gets two sample suggestions and one scan
  // problem.
  for (const bool registryDetails : {false, true}) {
    for (const bool hostsDetails : {false, true}) {
      DumpedPage& page = add(std::string("scan-finished-registry-") +
                                 (registryDetails ? "details" : "short") + "-hosts-" +
                                 (hostsDetails ? "details" : "short"),
                             vestrel::ENGINE_SCAN_FINISHED, tarvel::HOME_TAB);
      page.inputs.suggestions = tarvel::test::sampleSuggestions(2);
      page.inputs.registryDetails = registryDetails;
      page.inputs.hostsDetails = hostsDetails;
      page.inputs.scanProblems = {"RegistryException: the value '*' of 'Range3' is not a DWORD."};
    }
  }
  {
    DumpedPage& page = add("scan-finished-only-hosts", vestrel::ENGINE_SCAN_FINISHED, tarvel::HOME_TAB);
    // Only hosts suggestions are copied, so the registry table stays empty. The added line's host
    // is markup, which the manifest requires to appear as literal text while no script element
    // exists inside #content.
    page.inputs.suggestions.hostsModifications = tarvel::test::sampleSuggestions().hostsModifications;
    page.inputs.suggestions.hostsModifications.push_back(tarvel::test::removeLine(
        "<script>alert(1)</script>", "0.0.0.0", "Blocks a crafted line"));
    page.inputs.hostsDetails = true;
    page.shownTexts = {"<script>alert(1)</script>"};
    page.absentSelectors = {"#content script"};
  }
  add("scan-error", vestrel::ENGINE_SCAN_ERROR, tarvel::HOME_TAB).inputs.errorMessage =
      "RegistryException: Could not open the registry key.\nSystem error message: Access is "
      "denied.";
  add("fixing", vestrel::ENGINE_FIXING, tarvel::HOME_TAB);
  add("fix-finished", vestrel::ENGINE_FIX_FINISHED, tarvel::HOME_TAB);
  add("fix-finished-problems", vestrel::ENGINE_FIX_FINISHED, tarvel::HOME_TAB).inputs.fixProblems = {
      "Could not delete the registry key 'HKEY_CURRENT_USER\\...\\Domains\\example.com'.\nSystem "
      "error message: Access is denied.",
      "Could not save the file '/etc/hosts'.\nSystem error message: Access is denied."};
  add("fix-error", vestrel::ENGINE_FIX_ERROR, tarvel::HOME_TAB).inputs.errorMessage =
      "IOException: Could not create the directory '/home/user/Documents/My Tarvel Site Guard "
      "Logs'.";
  add("updating", vestrel::ENGINE_UPDATING, tarvel::UPDATES_TAB);
  add("update-finished", vestrel::ENGINE_UPDATE_FINISHED_UPDATED, tarvel::ABOUT_TAB);
  add("update-not-necessary", vestrel::ENGINE_UPDATE_NOT_NECESSARY, tarvel::UPDATES_TAB);
  {
    DumpedPage& page = add("update-error", vestrel::ENGINE_UPDATE_ERROR, tarvel::UPDATES_TAB);
    // A server answer made of markup is quoted into the error message. The manifest requires the
    // whole answer to be visible as text, and none of its elements to exist in the content: no
    // script, no second h1, no img without alt, no title.
    const std::string answer =
        "<html><head><title>502</title></head><body><h1>Bad Gateway</h1>"
        "<script>document.getElementById('FIX_SELECTED_ITEMS')</script>"
        "<img src=x onerror=\"alert(1)\"></body></html>";
    page.inputs.errorMessage =
        "The update descriptor is not well-formed XML.\nThe server answered:\n" + answer;
    page.shownTexts = {answer};
    page.absentSelectors = {"#content script", "#content h1 ~ h1", "#content img:not([alt])",
                            "#content title"};
  }
  add("update-cancelled", vestrel::ENGINE_UPDATE_CANCELLED, tarvel::UPDATES_TAB);
  // 12 matches none of the engine states used above, so this page shows how an unknown state
  // renders.
  add("unknown-state", 12, tarvel::HOME_TAB);
  return list;
}

}  // namespace

int main(int argc, char** argv) {
  // Exit codes: 2 for wrong usage, 1 for any std::exception thrown below, 0 when every file is
  // written.
  if (argc != 3) {
    std::cerr << "usage: tarvel_page_dump OUTPUT_FOLDER IMAGE_FOLDER\n";
    return 2;
  }
  try {
    const std::filesystem::path out = argv[1];
    const std::filesystem::path images = argv[2];
    std::filesystem::create_directories(out);
    // The pages refer to these two images by relative name, so they must sit next to the pages; an
    // existing copy is overwritten.
    for (const char* image : {"banner.gif", "newwindow.gif"}) {
      std::filesystem::copy_file(images / image, out / image,
                                 std::filesystem::copy_options::overwrite_existing);
    }

    tarvel::PageGenerator generator;
    // The style sheet is written once for all pages as style.css.
    const std::string styleSheet = generator.getStyleSheet();
    writeFile(out / "style.css", styleSheet);

    std::string manifest = "[\n";
    const std::vector<DumpedPage> list = pages();
    for (std::size_t i = 0; i < list.size(); ++i) {
      const DumpedPage& page = list[i];
      writeFile(out / (page.name + ".page"), tarvel::test::render(generator, page.inputs));
      // Entries are joined with ",\n", and the brackets are added outside the loop, so the file is
      // a JSON array with one object per line.
      manifest += std::string(i ? ",\n" : "") + "  {\"name\": " + jsonString(page.name) +
                  ", \"shownTexts\": " + jsonArray(page.shownTexts) +
                  ", \"absentSelectors\": " + jsonArray(page.absentSelectors) + "}";
    }
    manifest += "\n]\n";
    writeFile(out / "pages.json", manifest);
    std::cout << list.size() << " pages written to " << out.string() << "\n";
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "tarvel_page_dump: " << error.what() << "\n";
    return 1;
  }
}
