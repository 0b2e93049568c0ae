// The dialog shown as a desktop window: a GTK window holding a WebKitGTK view.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HtmlHost.h"

namespace tarvel {

struct WindowOptions {
  // Where the page's state is written after every new content it has applied (one line:
  // the push's number and the ids the page holds); empty for none. Lets scripts that drive
  // the window see what it shows.
  std::string tracePath;
};

// The shell document is loaded into the view with a page script that reports clicks,
// check box changes and keys through a script message handler and applies the host's
// pushes in order. Everything runs on the thread of GLib's default main context (the one
// that called displayAvailable); post may be called from any thread.
//
// The window carries its own title bar (a header bar) so that it has a caption, the
// window menu with the About item, and minimise, maximise and close buttons with or
// without a window manager.
class WindowHost : public HtmlHost {
 public:
  // Whether GTK can open the display; initialises GTK on the first call that succeeds.
  // Call on the thread that will run the window.
  static bool displayAvailable();

  explicit WindowHost(WindowOptions options = {});
  // Destroys the window; tasks still queued are dropped.
  ~WindowHost() override;

 protected:
  void open_impl() override;
  void run_impl() override;
  void quit_impl() override;
  void post_impl(std::function<void()> task) override;
  void setInnerHtml_impl(const std::string& id, const std::string& html, std::uint64_t sequence) override;
  void setStyleText_impl(const std::string& css, std::uint64_t sequence) override;
  void setChecked_impl(const std::string& id, bool checked, std::uint64_t sequence) override;
  void setTitle_impl(const std::string& title) override;
  void setIcons_impl(const std::string& iconFile) override;
  bool getWindowRect_impl(WindowRect& rect, bool& minimisedOrMaximised) const override;
  void moveWindow_impl(const WindowRect& rect) override;
  bool getScreenSize_impl(int& width, int& height) const override;
  bool addSystemMenuItem_impl(const std::string& text, unsigned commandId) override;
  void showAboutBox_impl(const std::string& caption, const std::vector<std::string>& lines) override;

 private:
  struct Window;
  struct Mailbox;
  WindowOptions _options;
  std::unique_ptr<Mailbox> _mailbox;
  std::unique_ptr<Window> _window;
};

}  // namespace tarvel
