// The dialog shown as a web page in the user's browser, served on the loopback interface.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "HtmlHost.h"
#include "TaskQueue.h"

namespace tarvel {

struct LoopbackOptions {
  // How long the page may be gone (closed, reloading) before the dialog is closed.
  std::chrono::milliseconds closeGrace{5000};
  // Called once with the page's address when the server listens, before anything else
  // can block (start-up prints it).
  std::function<void(const std::string& url)> announce;
  // Opens the user's browser on the address (nothing: leave it to the user).
  std::function<void(const std::string& url)> openBrowser;
  // The folder whose files the page may show through file:/// addresses (the program's
  // system folder); empty: none.
  std::string fileRoot;
};

// An HTTP server bound to 127.0.0.1 on a free port serves the shell document with a page
// script at an address holding a random secret. It refuses every request whose Host or
// Origin is not its own or whose path does not begin with the secret. Page changes reach
// the page as Server-Sent Events; the page posts clicks, check box changes and keys back.
// Files of options.fileRoot that the page names with file:/// addresses are served from
// there, and nothing else of the file system is reachable.
class LoopbackHost : public HtmlHost {
 public:
  explicit LoopbackHost(LoopbackOptions options);
  // Stops the server and ends every page connection.
  ~LoopbackHost() override;

  // The page's address, "http://127.0.0.1:PORT/SECRET/"; empty before open.
  std::string url() const;

 protected:
  void open_impl() override;
  void run_impl() override;
  void quit_impl() override;
  void post_impl(std::function<void()> task) override;
  void setInnerHtml_impl(const std::string& id, const std::string& html, std::uint64_t sequence) override;
  void setStyleText_impl(const std::string& css, std::uint64_t sequence) override;
  void setChecked_impl(const std::string& id, bool checked, std::uint64_t sequence) override;
  void setTitle_impl(const std::string& title) override;
  void showAboutBox_impl(const std::string& caption, const std::vector<std::string>& lines) override;

 private:
  struct Server;
  LoopbackOptions _options;
  TaskQueue _queue;
  std::unique_ptr<Server> _server;
};

}  // namespace tarvel
