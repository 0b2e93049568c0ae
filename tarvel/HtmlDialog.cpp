// Our stand-in for the framework's HTML dialog.
#include "HtmlDialog.h"

namespace tarvel {

// The dialog registers itself as the host's event receiver; a WM_CLOSE sent through PostMessage
// goes through OnCancel unless a derived class binds WM_CLOSE again, which replaces this handler.
HtmlDialog::HtmlDialog(std::unique_ptr<HtmlHost> host, std::string shellDocument)
    : _host(std::move(host)), _shellDocument(std::move(shellDocument)) {
  _host->setEvents(this);
  bindMessage(WM_CLOSE, [this](WPARAM, LPARAM) {
    OnCancel();
    return LRESULT{0};
  });
}

HtmlDialog::~HtmlDialog() { _host->setEvents(nullptr); }

void HtmlDialog::bindClick(const std::string& id, HRESULT result, std::function<void()> handler) {
  // Binding an id a second time replaces its result and handler.
  _clickHandlers[id] = {result, std::move(handler)};
}

void HtmlDialog::bindMessage(unsigned message, std::function<LRESULT(WPARAM, LPARAM)> handler) {
  _messageHandlers[message] = std::move(handler);
}

int HtmlDialog::DoModal() {
  std::map<std::string, bool> clickResults;
  // The host receives only whether each id continues; for example, a check box bound with CONTINUE
  // maps to true.
  for (const auto& [id, binding] : _clickHandlers) clickResults[id] = binding.first == CONTINUE;
  // A run that ends without EndDialog, such as through quit alone, returns IDCANCEL.
  _result = IDCANCEL;
  _host->open(_shellDocument, clickResults);
  // The first page comes from OnInitDialog through posted messages, which need the loop.
  _host->post([this] { OnInitDialog(); });
  _host->run();
  return _result;
}

void HtmlDialog::EndDialog(int result) {
  _result = result;
  _host->quit();
}

void HtmlDialog::PostMessage(unsigned message, WPARAM wParam, LPARAM lParam) {
  // The handler is looked up when the task runs on the dialog's thread; unbound messages do
  // nothing and the handler's result is discarded.
  _host->post([this, message, wParam, lParam] {
    auto handler = _messageHandlers.find(message);
    if (handler != _messageHandlers.end()) handler->second(wParam, lParam);
  });
}

void HtmlDialog::onHostClick(const std::string& id) {
  auto handler = _clickHandlers.find(id);
  if (handler != _clickHandlers.end()) handler->second.second();
}

void HtmlDialog::onHostKeyDown(int virtualKey) {
  // Escape and Enter are the only keys acted on; all others are ignored.
  if (virtualKey == VK_ESCAPE) OnCancel();
  if (virtualKey == VK_RETURN) OnOK();
}

void HtmlDialog::onHostClose() { OnCancel(); }

void HtmlDialog::onHostSysCommand(unsigned commandId) { OnSysCommand(commandId, 0); }

}  // namespace tarvel
