// The back-end-neutral half of the HTML host: the document model and the page's reports.
#include "HtmlHost.h"

#include "HtmlElementScan.h"

namespace tarvel {

namespace {
constexpr const char* STYLE_ELEMENT_ID = "CtarvelDlgStyle";
constexpr int KEY_F5 = 116;
constexpr int KEY_BROWSER_REFRESH = 168;
}  // namespace

void HtmlHost::open(const std::string& shellDocument, const std::map<std::string, bool>& clickResults) {
  _shell = shellDocument;
  _clickResults = clickResults;
  HtmlElements shell = scanHtmlElements(shellDocument);
  _ids = shell.ids;
  _checkboxes = shell.checkboxes;
  _hasStyleElement = shell.styleIds.count(STYLE_ELEMENT_ID) != 0;
  open_impl();
}

void HtmlHost::run() { run_impl(); }

void HtmlHost::quit() { quit_impl(); }

void HtmlHost::post(std::function<void()> task) { post_impl(std::move(task)); }

void HtmlHost::setInnerHtml(const std::string& id, const std::string& html) {
  for (const auto& old : _idsByContainer[id]) _ids.erase(old);
  for (const auto& old : _checkboxesByContainer[id]) _checkboxes.erase(old);
  HtmlElements content = scanHtmlElements(html);
  _ids.insert(content.ids.begin(), content.ids.end());
  _idsByContainer[id] = content.ids;
  auto& boxes = _checkboxesByContainer[id];
  boxes.clear();
  for (const auto& [boxId, checked] : content.checkboxes) {
    _checkboxes[boxId] = checked;
    boxes.insert(boxId);
  }
  _innerHtml[id] = html;
  setInnerHtml_impl(id, html, ++_pushSequence);
}

bool HtmlHost::hasElement(const std::string& id) const { return _ids.count(id) != 0; }

bool HtmlHost::setStyleText(const std::string& css) {
  if (!_hasStyleElement) return false;
  _styleText = css;
  setStyleText_impl(css, ++_pushSequence);
  return true;
}

std::optional<bool> HtmlHost::getChecked(const std::string& id) const {
  auto box = _checkboxes.find(id);
  if (box == _checkboxes.end()) return std::nullopt;
  return box->second;
}

bool HtmlHost::setChecked(const std::string& id, bool checked) {
  auto box = _checkboxes.find(id);
  if (box == _checkboxes.end()) return false;
  // The page applies pushes in order, so an unchanged box needs none.
  if (box->second == checked) return true;
  box->second = checked;
  setChecked_impl(id, checked, ++_pushSequence);
  return true;
}

void HtmlHost::setTitle(const std::string& title) { setTitle_impl(title); }

void HtmlHost::setIcons(const std::string& iconFile) { setIcons_impl(iconFile); }

bool HtmlHost::addSystemMenuItem(const std::string& text, unsigned commandId) {
  return addSystemMenuItem_impl(text, commandId);
}

bool HtmlHost::getWindowRect(WindowRect& rect, bool& minimisedOrMaximised) const {
  return getWindowRect_impl(rect, minimisedOrMaximised);
}

void HtmlHost::moveWindow(const WindowRect& rect) { moveWindow_impl(rect); }

bool HtmlHost::getScreenSize(int& width, int& height) const { return getScreenSize_impl(width, height); }

void HtmlHost::showAboutBox(const std::string& caption, const std::vector<std::string>& lines) {
  showAboutBox_impl(caption, lines);
}

void HtmlHost::pageClicked(const std::string& id, const std::map<std::string, bool>& states,
                           std::uint64_t pageSequence) {
  // A page behind the host's pushes shows something the dialog has already replaced.
  if (pageSequence == _pushSequence) {
    for (const auto& [boxId, checked] : states) {
      auto box = _checkboxes.find(boxId);
      if (box != _checkboxes.end()) box->second = checked;
    }
  }
  // Clicks on an element the page no longer holds, or on an unbound id, go nowhere.
  if (_events != nullptr && hasElement(id) && _clickResults.count(id) != 0) _events->onHostClick(id);
}

void HtmlHost::pageCheckboxChanged(const std::string& id, bool checked) {
  // The user's own toggle counts even when a push crossed it: it happened on a box that
  // the page still holds.
  auto box = _checkboxes.find(id);
  if (box != _checkboxes.end()) box->second = checked;
}

void HtmlHost::pageKeyDown(int virtualKey) {
  if (virtualKey == KEY_F5 || virtualKey == KEY_BROWSER_REFRESH) return;
  if (_events != nullptr) _events->onHostKeyDown(virtualKey);
}

void HtmlHost::pageClosed() {
  if (_events != nullptr) _events->onHostClose();
}

void HtmlHost::pageSysCommand(unsigned commandId) {
  if (_events != nullptr) _events->onHostSysCommand(commandId);
}

}  // namespace tarvel
