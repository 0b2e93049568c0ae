// The one place that decides how the dialog and its message boxes are shown.
#include "BackEndChoice.h"

#include <cstdio>
#include <cstdlib>

#include "GtkMessageBoxes.h"
#include "HtmlHostException.h"
#include "LoopbackHost.h"
#include "WindowHost.h"
#include "platform/NativePath.h"

namespace tarvel {

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

bool haveDisplay() { return !environment("DISPLAY").empty() || !environment("WAYLAND_DISPLAY").empty(); }

void announce(const std::string& url) {
  // One line, flushed before the page can be asked for, so that scripts can wait for it.
  std::string line = url + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

// Starts the browser in the background; the address holds only [0-9a-f:/.], so it needs
// no quoting beyond the single quotes.
void openBrowser(const std::string& url) {
  std::string browser = environment("BROWSER");
  browser = browser.substr(0, browser.find(':'));
  if (browser.empty()) browser = "xdg-open";
  const std::string command = browser + " '" + url + "' </dev/null >/dev/null 2>&1 &";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "Could not start a browser; open the address above yourself.\n");
  }
}

}  // namespace

BackEnd chooseBackEnd() {
  const std::string wanted = environment("VESTREL_UI");
  if (wanted == "browser") return BackEnd::BROWSER;
  if (wanted == "window") {
    if (!WindowHost::displayAvailable())
      throw HtmlHostException("VESTREL_UI asks for the window interface, but the display could not be opened.");
    return BackEnd::WINDOW;
  }
  if (!wanted.empty())
    throw HtmlHostException("VESTREL_UI must be \"browser\" or \"window\", not \"" + wanted + "\".");
  return haveDisplay() && WindowHost::displayAvailable() ? BackEnd::WINDOW : BackEnd::BROWSER;
}

std::unique_ptr<MessageBoxes> createMessageBoxes(BackEnd backEnd) {
  if (backEnd == BackEnd::WINDOW) return std::make_unique<GtkMessageBoxes>();
  return std::make_unique<StandardErrorMessageBoxes>();
}

std::unique_ptr<HtmlHost> createHtmlHost(BackEnd backEnd) {
  if (backEnd == BackEnd::WINDOW) {
    WindowOptions options;
    options.tracePath = environment("VESTREL_WINDOW_TRACE");
    return std::make_unique<WindowHost>(options);
  }
  LoopbackOptions options;
  options.announce = announce;
  // Start-up has made the program's folder the current one.
  options.fileRoot = platform::nativePath("system");
  if (haveDisplay()) options.openBrowser = openBrowser;
  return std::make_unique<LoopbackHost>(options);
}

}  // namespace tarvel
