// Our stand-in for the framework's HTML dialog: a modal dialog whose whole content is HTML.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/win32.h"
#include "HtmlHost.h"

namespace tarvel {

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

constexpr unsigned WM_CLOSE = 0x0010;
constexpr unsigned WM_USER = 0x0400;
// Results of the dialog's modal run.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
// Virtual keys the dialog itself acts on.
constexpr int VK_RETURN = 13;
constexpr int VK_ESCAPE = 27;
constexpr int VK_F5 = 116;
constexpr int VK_BROWSER_REFRESH = 168;

// A derived dialog binds its click handlers by element id and its message handlers by
// message number, then runs DoModal. The document is the HTML shell given to the
// constructor; the page is changed through the host (host()).
//
// Threads: everything runs on the thread that calls DoModal, except PostMessage.
class HtmlDialog : private HtmlHostEvents {
 public:
  // A click handler's result: whether the element's default action goes on.
  static constexpr HRESULT CONTINUE = S_OK;
  static constexpr HRESULT CANCEL = S_FALSE;

  // host: the back end that shows the document (owned).
  HtmlDialog(std::unique_ptr<HtmlHost> host, std::string shellDocument);
  ~HtmlDialog() override;
  HtmlDialog(const HtmlDialog&) = delete;
  HtmlDialog& operator=(const HtmlDialog&) = delete;

  // Shows the document, calls OnInitDialog and handles clicks, keys and posted messages
  // until EndDialog. Returns EndDialog's result. Throws HtmlHostException when the back
  // end cannot show the document.
  int DoModal();
  // Ends the modal run with result once the current handler returns.
  void EndDialog(int result);
  // Queues message for the dialog's thread; any thread. Messages posted after the modal
  // run has ended are dropped.
  void PostMessage(unsigned message, WPARAM wParam, LPARAM lParam);

 protected:
  // The click handlers' table: handler runs for clicks on id, result says whether the
  // element's default action goes on (CONTINUE for check boxes, CANCEL for links).
  // Bind before DoModal.
  void bindClick(const std::string& id, HRESULT result, std::function<void()> handler);
  // Message handlers by number; bind before DoModal.
  void bindMessage(unsigned message, std::function<LRESULT(WPARAM, LPARAM)> handler);

  HtmlHost& host() { return *_host; }
  const HtmlHost& host() const { return *_host; }

  // Called once the document is shown, before the first event. Returns TRUE.
  virtual BOOL OnInitDialog() { return TRUE; }
  // Enter. Does nothing.
  virtual void OnOK() {}
  // Escape, the close box and WM_CLOSE: ends the dialog with IDCANCEL.
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  // System-menu commands.
  virtual void OnSysCommand(unsigned, LPARAM) {}

 private:
  void onHostClick(const std::string& id) override;
  void onHostKeyDown(int virtualKey) override;
  void onHostClose() override;
  void onHostSysCommand(unsigned commandId) override;

  std::unique_ptr<HtmlHost> _host;
  std::string _shellDocument;
  std::map<std::string, std::pair<HRESULT, std::function<void()>>> _clickHandlers;
  std::map<unsigned, std::function<LRESULT(WPARAM, LPARAM)>> _messageHandlers;
  int _result = IDCANCEL;
};

}  // namespace tarvel
