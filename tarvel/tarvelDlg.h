// The program's main dialog: shows the engine's state as HTML pages and dispatches clicks.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "HtmlDialog.h"
#include "MessageReporter.h"
#include "cpp/com/dravix/products/vestrel/EngineListener.h"
#include "cpp/com/dravix/products/vestrel/VestrelEngine.h"

namespace util::tinyconfig {
class TinyConfig;
}

namespace exceptions {
class Exception;
}

namespace tarvel {

class PageGenerator;

// The engine, the page generator and the settings store are not owned and outlive the
// dialog. Listens to the engine from OnInitDialog until destruction.
//
// Threads: engineChanged on any thread (it only posts a message); everything else on
// the dialog's thread.
class CtarvelDlg : public HtmlDialog, public com::dravix::products::vestrel::EngineListener {
 public:
  // The engine's change message, WM_USER + 4.
  static constexpr unsigned WM_ENGINE_CHANGED = WM_USER + 4;
  // The About item of the system menu.
  static constexpr unsigned IDM_ABOUTBOX = 16;
  // The shell document whose body and style element the pages fill.
  static const char* const SHELL_DOCUMENT;

  // programFolder ends with a path separator. host shows the document; boxes show the
  // dialog's error reports (not owned).
  CtarvelDlg(com::dravix::products::vestrel::VestrelEngine& engine, const std::string& programFolder,
             PageGenerator& pageGenerator, util::tinyconfig::TinyConfig& settings, std::unique_ptr<HtmlHost> host,
             MessageBoxes& boxes);
  // Leaves the engine's listeners, which waits for a running run.
  ~CtarvelDlg() override;

  // Any thread: asks for the page of the engine's current state.
  void engineChanged(com::dravix::products::vestrel::Observable& source) override;

  // The page for the current state; empty (after a report) when rendering fails.
  std::string getHtml();
  // Selects tab (0 Home, 1 Updates, 2 Settings, 3 About) where the engine is ready or has
  // just updated; elsewhere nothing happens.
  void selectTab(std::int32_t tab);

  // What the tests look at.
  std::int32_t getCurrentTab() const { return _currentTab; }
  const std::map<std::string, std::int32_t>& getCheckboxValues() const { return _checkboxValues; }
  bool getRegistryDetails() const { return _registryDetails; }
  bool getHostsDetails() const { return _hostsDetails; }

 protected:
  BOOL OnInitDialog() override;
  void OnCancel() override;
  void OnSysCommand(unsigned nID, LPARAM lParam) override;

 private:
  LRESULT OnUpdate(WPARAM wParam, LPARAM lParam);
  // Exchange towards the page: the page when the engine has moved, the style sheet once,
  // then the check boxes.
  void exchangeTowardsPage();
  // The check box exchange; saving reads the page into checkboxValues.
  void exchangeCheckboxes(bool saving);
  void saveCheckboxes();
  void OnSelectAllItems(const std::string& selectAllId, const std::string& prefix, bool registry);
  void OnFixSelectedItems();
  void OnScan();
  void OnDone();
  void OnSwitchView(bool& details);
  void saveWindowRect();
  void restoreWindowRect();
  // Whether a worker run is going on: its results are the worker's until it ends.
  bool runActive() const;

  // Shows the unexpected-exception report: form A for e, form B without one.
  void reportUnexpected(const exceptions::Exception* e, const std::string& method, int line);
  // Runs action, reporting what it throws with method and line.
  template <typename Action>
  void guarded(const std::string& method, int line, Action action);

  com::dravix::products::vestrel::VestrelEngine& _engine;
  std::int32_t _currentTab = 0;
  PageGenerator& _pageGenerator;
  std::string _bannerImageUrl;
  std::string _newWindowIconUrl;
  bool _styleInstalled = false;
  util::tinyconfig::TinyConfig& _settings;
  bool _defaultsLoaded = false;
  bool _registryDetails = false;
  bool _hostsDetails = false;
  // Written by the worker's notification and by the dialog's thread.
  std::atomic<std::uint32_t> _lastRenderedCounter{0};
  std::map<std::string, std::int32_t> _checkboxValues;
  MessageReporter _reporter;
  bool _listening = false;
};

}  // namespace tarvel
