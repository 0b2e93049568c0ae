// The host of the dialog's HTML document: one contract, a back end per way of showing it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tarvel {

// What the page tells the dialog; called on the dialog's thread only.
class HtmlHostEvents {
 public:
  virtual ~HtmlHostEvents() = default;
  // A click on an element with a bound id (HtmlHost::open). The check box mirror already
  // holds the states the page had when it was clicked.
  virtual void onHostClick(const std::string& id) = 0;
  // A key went down in the page; F5 and the browser-refresh key never reach here.
  virtual void onHostKeyDown(int virtualKey) = 0;
  // The window's close box, or the page is gone for good, or the process was told to end.
  virtual void onHostClose() = 0;
  // A system-menu command (the About item).
  virtual void onHostSysCommand(unsigned commandId) = 0;
};

// A window rectangle in screen pixels.
struct WindowRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// Public operations are the same for every back end and keep the document model that
// makes them synchronous: which ids the page holds and the states of its check boxes.
// Page scripts run asynchronously, so the page reports every check box change and sends
// all states with every click; a handler then reads exact states without asking the page.
//
// Threads: everything runs on the dialog's thread (the one that calls run) except post,
// which any thread may call. A back end overrides only the protected *_impl hooks and
// reports what the page did through the protected page* operations, on the dialog's
// thread (it posts them there itself).
class HtmlHost {
 public:
  virtual ~HtmlHost() = default;
  HtmlHost(const HtmlHost&) = delete;
  HtmlHost& operator=(const HtmlHost&) = delete;

  // Receiver of the page's events (not owned); set before open.
  void setEvents(HtmlHostEvents* events) { _events = events; }

  // Shows shellDocument. clickResults holds every id whose clicks go to onHostClick, with
  // whether the element's default action goes on (true: "continue", so a check box
  // toggles) or not ("cancel": a link is not followed). Throws HtmlHostException when
  // the back end cannot show anything.
  void open(const std::string& shellDocument, const std::map<std::string, bool>& clickResults);
  // Handles posted tasks and page events on the calling thread until quit.
  void run();
  // Makes run return once the current task is done.
  void quit();
  // Runs task on the dialog's thread, in posting order. Any thread; tasks posted after
  // run has returned are dropped.
  void post(std::function<void()> task);

  // Replaces the inner HTML of the element id. The check boxes and ids that the last
  // call for the same element put in are replaced by those of html.
  void setInnerHtml(const std::string& id, const std::string& html);
  // Whether the page holds an element with this id.
  bool hasElement(const std::string& id) const;
  // Sets the CSS text of the shell's style element. False when there is none.
  bool setStyleText(const std::string& css);
  // The checked state of the check box id; nothing when the page holds no such box.
  std::optional<bool> getChecked(const std::string& id) const;
  // Sets the check box id; false (and nothing changes) when the page holds no such box.
  bool setChecked(const std::string& id, bool checked);

  // The window, where the back end has one; elsewhere these do nothing.
  void setTitle(const std::string& title);
  void setIcons(const std::string& iconFile);
  // Adds a separator and the item text with commandId to the system menu; false where
  // the back end has no system menu.
  bool addSystemMenuItem(const std::string& text, unsigned commandId);
  // The window's rectangle and whether it is minimised or maximised; false when there is
  // no window.
  bool getWindowRect(WindowRect& rect, bool& minimisedOrMaximised) const;
  void moveWindow(const WindowRect& rect);
  // The screen size in pixels; false when there is no screen.
  bool getScreenSize(int& width, int& height) const;
  // Shows a small modal box: caption, lines of text and an OK button.
  void showAboutBox(const std::string& caption, const std::vector<std::string>& lines);

 protected:
  HtmlHost() = default;

  // Page reports, on the dialog's thread. pageSequence is the number of the last push the
  // page had applied (the pushSequence it was given): states sent from a page that had
  // not yet applied every push are out of date and left out of the mirror.
  void pageClicked(const std::string& id, const std::map<std::string, bool>& states,
                   std::uint64_t pageSequence);
  void pageCheckboxChanged(const std::string& id, bool checked);
  void pageKeyDown(int virtualKey);
  void pageClosed();
  void pageSysCommand(unsigned commandId);

  // The number of the last change pushed to the page (each set* that changed it counts).
  std::uint64_t pushSequence() const { return _pushSequence; }
  // The document as the page should show it now, for a page that (re)connects.
  const std::string& shellDocument() const { return _shell; }
  const std::map<std::string, std::string>& innerHtml() const { return _innerHtml; }
  const std::string& styleText() const { return _styleText; }
  const std::map<std::string, bool>& checkboxStates() const { return _checkboxes; }
  const std::map<std::string, bool>& clickResults() const { return _clickResults; }

  // Back-end hooks. The set* hooks get the push's sequence number.
  virtual void open_impl() = 0;
  virtual void run_impl() = 0;
  virtual void quit_impl() = 0;
  virtual void post_impl(std::function<void()> task) = 0;
  virtual void setInnerHtml_impl(const std::string& id, const std::string& html,
                                 std::uint64_t sequence) = 0;
  virtual void setStyleText_impl(const std::string& css, std::uint64_t sequence) = 0;
  virtual void setChecked_impl(const std::string& id, bool checked, std::uint64_t sequence) = 0;
  virtual void setTitle_impl(const std::string&) {}
  virtual void setIcons_impl(const std::string&) {}
  virtual bool getWindowRect_impl(WindowRect&, bool&) const { return false; }
  virtual void moveWindow_impl(const WindowRect&) {}
  virtual bool getScreenSize_impl(int&, int&) const { return false; }
  virtual bool addSystemMenuItem_impl(const std::string&, unsigned) { return false; }
  virtual void showAboutBox_impl(const std::string&, const std::vector<std::string>&) {}

 private:
  HtmlHostEvents* _events = nullptr;
  std::string _shell;
  bool _hasStyleElement = false;
  std::map<std::string, bool> _clickResults;
  std::map<std::string, std::string> _innerHtml;
  // Per element set through setInnerHtml: the ids and check boxes its content put in.
  std::map<std::string, std::set<std::string>> _idsByContainer;
  std::map<std::string, std::set<std::string>> _checkboxesByContainer;
  std::set<std::string> _ids;
  std::map<std::string, bool> _checkboxes;
  std::string _styleText;
  std::uint64_t _pushSequence = 0;
};

}  // namespace tarvel
