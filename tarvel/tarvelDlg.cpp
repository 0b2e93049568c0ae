// The program's main dialog: shows the engine's state as HTML pages and dispatches clicks.
#include "tarvelDlg.h"

#include <vector>

#include "PageGenerator.h"
#include "cpp/com/dravix/products/vestrel/Framework.h"
#include "exceptions/Exception.h"
#include "platform/errorresources/SystemErrors.h"
#include "platform/win32.h"
#include "util/tinyconfig/TinyConfig.h"
#include "util/tinyconfig/TinyConfigException.h"

namespace tarvel {

using namespace com::dravix::products::vestrel;

const char* const CtarvelDlg::SHELL_DOCUMENT =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n"
    "<html id=\"CtarvelDlgRootHtml\" xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\" lang=\"en\">\n"
    "<head id=\"CtarvelDlgHead\">\n"
    "<title></title>\n"
    "<style id=\"CtarvelDlgStyle\" type=\"text/css\"></style>\n"
    "</head>\n"
    "<body id=\"CtarvelDlg\"></body>\n"
    "</html>\n";

namespace {

constexpr const char* BODY_ID = "CtarvelDlg";
constexpr const char* SELECT_ALL_REGISTRY = "SELECT_ALL_REGISTRY_CHECK";
constexpr const char* SELECT_ALL_HOSTS = "SELECT_ALL_HOSTS_CHECK";
// The reports name the dialog's source file as the framework's builds did.
constexpr const char* SOURCE_FILE_TEXT = ".\\tarvelDlg.cpp";

}  // namespace

// Both branches swallow what they catch, so a handler that throws still returns normally. The
// method text and the int only go into the report's location lines.
template <typename Action>
void CtarvelDlg::guarded(const std::string& method, int line, Action action) {
  try {
    action();
  } catch (const exceptions::Exception& e) {
    // An exception of the framework's type is reported with its message; anything else falls to
    // the second report form, which adds the system error text instead.
    reportUnexpected(&e, method, line);
  } catch (...) {
    reportUnexpected(nullptr, method, line);
  }
}

// The two image URLs are built once from the program folder, which is expected to end with a
// separator.
CtarvelDlg::CtarvelDlg(VestrelEngine& engine, const std::string& programFolder, PageGenerator& pageGenerator,
                       util::tinyconfig::TinyConfig& settings, std::unique_ptr<HtmlHost> host, MessageBoxes& boxes)
    : HtmlDialog(std::move(host), SHELL_DOCUMENT),
      _engine(engine),
      _pageGenerator(pageGenerator),
      _bannerImageUrl("file:///" + programFolder + "\\system\\banner.gif"),
      _newWindowIconUrl("file:///" + programFolder + "\\system\\" + "newwindow.gif"),
      _settings(settings),
      _reporter("Vestrel", boxes) {
  // Engine notifications arrive as this posted message, so all rendering runs on the dialog's
  // thread whatever thread the engine notified from.
  bindMessage(WM_ENGINE_CHANGED, [this](WPARAM w, LPARAM l) { return OnUpdate(w, l); });

  bindClick("ButtonOK", CONTINUE, [this] { OnOK(); });
  bindClick("ButtonCancel", CONTINUE, [this] { OnCancel(); });
  bindClick("ACCEPT_SELECTED_ITEMS", CONTINUE, [this] { saveCheckboxes(); });
  bindClick("DUMP_HTML_CODE", CANCEL, [] {});
  // Binds an id and its "_EMPH" twin to one handler, e.g. "SCAN" and "SCAN_EMPH", so either
  // element on the page starts the same action.
  auto both = [this](const std::string& id, HRESULT result, const std::function<void()>& handler) {
    bindClick(id, result, handler);
    bindClick(id + "_EMPH", result, handler);
  };
  both("SCAN", CANCEL, [this] { OnScan(); });
  both("UPDATE", CANCEL, [this] { _engine.startUpdate(); });
  both("HOME_TAB", CANCEL, [this] { selectTab(0); });
  both("UPDATES_TAB", CANCEL, [this] { selectTab(1); });
  both("DONE", CANCEL, [this] { OnDone(); });
  both("SETTINGS_TAB", CANCEL, [this] { selectTab(2); });
  both("ABOUT_TAB", CANCEL, [this] { selectTab(3); });
  both(SELECT_ALL_REGISTRY, CONTINUE, [this] { OnSelectAllItems(SELECT_ALL_REGISTRY, "registry", true); });
  both(SELECT_ALL_HOSTS, CONTINUE, [this] { OnSelectAllItems(SELECT_ALL_HOSTS, "hosts", false); });
  both("FIX_SELECTED_ITEMS", CANCEL, [this] { OnFixSelectedItems(); });
  both("CANCEL_UPDATE", CANCEL, [this] { _engine.cancelUpdate(); });
  // The two view switches flip the member passed by reference and re-render.
  bindClick("SWITCH_REGISTRY_VIEW", CANCEL, [this] { OnSwitchView(_registryDetails); });
  bindClick("SWITCH_HOSTS_VIEW", CANCEL, [this] { OnSwitchView(_hostsDetails); });
}

CtarvelDlg::~CtarvelDlg() {
  // Only a dialog that OnInitDialog registered removes itself; removal is guarded because a
  // destructor must not let an exception out.
  if (!_listening) return;
  guarded("~CtarvelDlg()", 124, [this] { _engine.removeListener(this); });
}

void CtarvelDlg::engineChanged(Observable&) {
  // Resetting to 0 forces the next exchange to re-render for any nonzero counter: with 5 rendered,
  // 0 < 5 passes again. This is why tab and view changes call it too.
  _lastRenderedCounter = 0;
  PostMessage(WM_ENGINE_CHANGED, 0, 0);
}

LRESULT CtarvelDlg::OnUpdate(WPARAM, LPARAM) {
  exchangeTowardsPage();
  return 1;
}

void CtarvelDlg::exchangeTowardsPage() {
  guarded("DoDataExchange(CDataExchange* pDX)", 353, [this] {
    const std::uint32_t counter = _engine.getChangeCounter();
    // A counter of 0 always re-renders, so a page is drawn even before the engine has counted any
    // change.
    if (_lastRenderedCounter < counter || counter == 0) {
      host().setInnerHtml(BODY_ID, getHtml());
      _lastRenderedCounter = counter;
    }
    // Retried on every exchange until setStyleText reports success, then never again.
    if (!_styleInstalled && host().setStyleText(_pageGenerator.getStyleSheet())) _styleInstalled = true;
    // The new body comes without the user's ticks, so the stored values are pushed back after
    // every render.
    exchangeCheckboxes(false);
  });
}

bool CtarvelDlg::runActive() const {
  const EngineState state = _engine.getState();
  return state == ENGINE_SCANNING || state == ENGINE_FIXING || state == ENGINE_UPDATING;
}

void CtarvelDlg::exchangeCheckboxes(bool saving) {
  // value is shared by every exchange call: when saving, a box that getChecked does not report is
  // stored with the value read last, 1 if none was read yet. When loading, operator[] makes an
  // unknown id 0, i.e. unchecked.
  std::int32_t value = 1;
  auto exchange = [&](const std::string& id) {
    if (saving) {
      if (auto checked = host().getChecked(id)) value = *checked ? 1 : 0;
      _checkboxValues[id] = value;
    } else {
      value = _checkboxValues[id];
      host().setChecked(id, value == 1);
    }
  };
  exchange(SELECT_ALL_REGISTRY);
  exchange(SELECT_ALL_HOSTS);

  // While a run is active the suggestions are the worker's: no rows to exchange.
  static Suggestions none;
  // The static empty set makes the row loops below run zero times while a run is active.
  Suggestions& suggestions = runActive() ? none : _engine.getSuggestions();
  // Recommendations become the defaults once per finished scan (OnScan clears the flag). If the
  // first pass after the scan ends is a save, the flag is set anyway and the recommended values
  // are never written.
  if (_engine.getState() == ENGINE_SCAN_FINISHED && !_defaultsLoaded) {
    if (!saving) {
      for (std::size_t i = 0; i < suggestions.hostsModifications.size(); ++i)
        _checkboxValues["hosts" + std::to_string(i)] = suggestions.hostsModifications[i].recommend ? 1 : 0;
      for (std::size_t i = 0; i < suggestions.registryModifications.size(); ++i)
        _checkboxValues["registry" + std::to_string(i)] = suggestions.registryModifications[i].recommend ? 1 : 0;
    }
    _defaultsLoaded = true;
  }
  // Row ids are the prefix plus the suggestion's index, e.g. "registry0", "registry1", matching
  // what OnFixSelectedItems reads back.
  for (std::size_t i = 0; i < suggestions.registryModifications.size(); ++i) exchange("registry" + std::to_string(i));
  for (std::size_t i = 0; i < suggestions.hostsModifications.size(); ++i) exchange("hosts" + std::to_string(i));
}

void CtarvelDlg::saveCheckboxes() {
  guarded("DoDataExchange(CDataExchange* pDX)", 353, [this] { exchangeCheckboxes(true); });
}

std::string CtarvelDlg::getHtml() {
  std::string page;
  // If rendering throws, the report is shown and page stays empty.
  guarded("getHtml()", 819, [&] {
    const EngineState state = _engine.getState();
    // Results belong to the worker while it runs; the running pages do not show them.
    const bool active = runActive();
    static const Suggestions noSuggestions;
    static const std::vector<std::string> noProblems;
    // Taken outside the ternaries; while active, empty statics are passed in its place, as are
    // empty strings for the error message and log path.
    Suggestions& suggestions = _engine.getSuggestions();
    page = _pageGenerator.renderPage(
        _currentTab, state, _engine.getProductName(), active ? noSuggestions : suggestions, _engine.getProductUrl(),
        _bannerImageUrl, _newWindowIconUrl, static_cast<std::uint32_t>(_engine.getProgress()),
        active ? std::string() : _engine.getErrorMessage(), _engine.getProductVersion(), getFrameworkVersion(),
        _engine.getPublisher(), _engine.getAuthor(), static_cast<std::uint32_t>(_engine.getDefinitionVersion()),
        _engine.getIntroduction(), _engine.getScanFinishedMessage(), active ? std::string() : _engine.getLogFilePath(),
        _engine.getManualUpdateUrl(), _engine.getTroubleshootUrl(), _registryDetails, _hostsDetails,
        active ? noProblems : _engine.getFixProblems(), active ? noProblems : _engine.getScanProblems());
  });
  return page;
}

void CtarvelDlg::selectTab(std::int32_t tab) {
  const EngineState state = _engine.getState();
  // Any other state ignores the click, so the tabs cannot move away from a running scan, fix or
  // update.
  if (state != ENGINE_READY && state != ENGINE_UPDATE_FINISHED_UPDATED) return;
  _currentTab = tab;
  // Nothing in the engine changed; this only forces a re-render with the new tab.
  engineChanged(_engine);
}

void CtarvelDlg::OnScan() {
  // Switches to Home only where selectTab allows it; clearing the flag lets the coming scan's
  // recommendations become the defaults.
  selectTab(0);
  _defaultsLoaded = false;
  _engine.startScan();
}

void CtarvelDlg::OnDone() {
  // Clearing the values means the next scan starts from its recommendations, not from the last
  // choices.
  _checkboxValues.clear();
  _engine.finish();
}

void CtarvelDlg::OnSwitchView(bool& details) {
  // The boxes are saved before the flip, so the re-rendered view keeps the user's ticks.
  saveCheckboxes();
  details = !details;
  engineChanged(_engine);
}

void CtarvelDlg::OnSelectAllItems(const std::string& selectAllId, const std::string& prefix, bool registry) {
  const char* method = registry ? "OnSelectAllRegistryItems(IHTMLElement *pElement)"
                                : "OnSelectAllHostsItems(IHTMLElement *pElement)";
  guarded(method, registry ? 565 : 613, [&] {
    // Saving first puts the select-all box's new state into the map; every row of that list then
    // takes it, e.g. unticked with 3 registry rows sets registry0 to registry2 to 0.
    exchangeCheckboxes(true);
    if (!runActive()) {
      const Suggestions& suggestions = _engine.getSuggestions();
      const std::size_t count =
          registry ? suggestions.registryModifications.size() : suggestions.hostsModifications.size();
      const std::int32_t all = _checkboxValues[selectAllId];
      for (std::size_t i = 0; i < count; ++i) _checkboxValues[prefix + std::to_string(i)] = all;
    }
    // Pushes the changed values back onto the page; while a run is active only the two select-all
    // boxes are exchanged.
    exchangeTowardsPage();
  });
}

void CtarvelDlg::OnFixSelectedItems() {
  guarded("OnFixSelectedItems(IHTMLElement *pElement)", 647, [this] {
    // A click that crossed the page's change to another state must not touch records
    // that a running worker owns, nor start a second run.
    if (_engine.getState() != ENGINE_SCAN_FINISHED) return;
    // Every shown row is saved first, so each index read below has an entry in the map.
    exchangeCheckboxes(true);
    Suggestions& suggestions = _engine.getSuggestions();
    for (std::size_t i = 0; i < suggestions.registryModifications.size(); ++i)
      suggestions.registryModifications[i].selected = _checkboxValues["registry" + std::to_string(i)] == 1;
    for (std::size_t i = 0; i < suggestions.hostsModifications.size(); ++i)
      suggestions.hostsModifications[i].selected = _checkboxValues["hosts" + std::to_string(i)] == 1;
    // The engine fixes the rows whose selected flag was just set from the map.
    _engine.startFix();
  });
}

BOOL CtarvelDlg::OnInitDialog() {
  guarded("OnInitDialog()", 436, [this] {
    // The listener is added after the window is placed; _listening is set only once addListener
    // returned, so a throw leaves the destructor nothing to remove.
    HtmlDialog::OnInitDialog();
    host().addSystemMenuItem("&About tarvel...", IDM_ABOUTBOX);
    host().setIcons(".\\system\\icon.ico");
    host().setTitle(_engine.getProductName());
    restoreWindowRect();
    _engine.addListener(this);
    _listening = true;
    // Renders the first page, as no engine change has been posted yet.
    engineChanged(_engine);
  });
  return TRUE;
}

void CtarvelDlg::OnCancel() {
  // The rectangle is saved before EndDialog, while the window still exists to be measured.
  saveWindowRect();
  EndDialog(IDCANCEL);
}

void CtarvelDlg::OnSysCommand(unsigned nID, LPARAM) {
  // Windows uses the low four bits of nID internally, so they are masked off before comparing;
  // other system commands are ignored here.
  if ((nID & 0xFFF0) != IDM_ABOUTBOX) return;
  guarded("OnSysCommand(UINT nID, LPARAM lParam)", 460, [this] {
    host().showAboutBox("About tarvel", {"tarvel Version 1.0", "Built on the Vestrel Framework v" +
                                                                   getFrameworkVersion()});
    // Re-renders after the About box closes.
    engineChanged(_engine);
  });
}

namespace {
std::string settingName(int width, int height, const char* suffix) {
  // Keys the rectangle by screen size, e.g. 1920 by 1080 with "x1" gives "1920.1080.x1", so each
  // screen size keeps its own rectangle.
  return std::to_string(width) + "." + std::to_string(height) + "." + suffix;
}
}  // namespace

void CtarvelDlg::saveWindowRect() {
  int width = 0;
  int height = 0;
  WindowRect rect;
  bool minimisedOrMaximised = false;
  if (!host().getScreenSize(width, height) || !host().getWindowRect(rect, minimisedOrMaximised)) return;
  // A minimised or maximised window is not saved, so a restore never brings back those bounds.
  if (minimisedOrMaximised) return;
  try {
    _settings.setInt(settingName(width, height, "x1"), rect.left);
    _settings.setInt(settingName(width, height, "y1"), rect.top);
    _settings.setInt(settingName(width, height, "x2"), rect.right);
    _settings.setInt(settingName(width, height, "y2"), rect.bottom);
  } catch (const util::tinyconfig::TinyConfigException& e) {
    // The dialog is closing; a rectangle not kept is no reason to keep it open.
    _reporter.showError(e.getMessage());
  }
}

void CtarvelDlg::restoreWindowRect() {
  int width = 0;
  int height = 0;
  if (!host().getScreenSize(width, height)) return;
  try {
    WindowRect rect;
    // A failing getInt skips moveWindow, so the window moves only when all four values were read.
    rect.left = _settings.getInt(settingName(width, height, "x1"));
    rect.top = _settings.getInt(settingName(width, height, "y1"));
    rect.right = _settings.getInt(settingName(width, height, "x2"));
    rect.bottom = _settings.getInt(settingName(width, height, "y2"));
    host().moveWindow(rect);
  } catch (const util::tinyconfig::TinyConfigException&) {
    // First start: nothing stored for this screen size, so the window keeps its own.
  }
}

void CtarvelDlg::reportUnexpected(const exceptions::Exception* e, const std::string& method, int line) {
  // Read before anything else can change it.
  const std::string systemText = platform::errorresources::SystemErrors::map(static_cast<int>(GetLastError()));
  std::string product;
  // The engine's getters may throw here too; the fallback keeps the report going without a product
  // line.
  try {
    product = _engine.getProductName() + " v" + _engine.getProductVersion() + "\n";
  } catch (...) {
    product = " v\n";
  }
  const std::string framework = "Vestrel Framework  v" + getFrameworkVersion() + "\n";
  const std::string where = std::string(SOURCE_FILE_TEXT) + ":" + std::to_string(line);
  std::string message;
  // With an exception the report carries its message; without one it ends with the system error
  // text read at the start.
  if (e != nullptr) {
    message = "An unexpected Exception occured. Please contact " + getBugReportAddress() +
              " and include this message.\n" + product + framework + e->getMessage() + "\nMethod: " + method + "\n" +
              where;
  } else {
    message = "An unexpected ... exception occured. Please contact " + getBugReportAddress() +
              " and include this message.\n" + product + framework + "Method: " + method + "\n" + where + "\n" +
              systemText;
  }
  _reporter.showError(message);
}

}  // namespace tarvel
