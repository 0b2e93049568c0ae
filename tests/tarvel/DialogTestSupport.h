// An in-memory page and engine for the dialog's tests.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "HtmlElementScan.h"
#include "HtmlHost.h"
#include "MessageReporter.h"
#include "cpp/com/dravix/products/vestrel/VestrelEngine.h"

namespace tarvel::test {

// The page as a browser would hold it: the body's HTML and the boxes' states, changed
// only by the host's pushes and the "user" (toggle, click). Posted tasks run when the
// test drains the queue, as the dialog's loop would run them.
class InMemoryHost : public HtmlHost {
 public:
  // The user ticks or unticks a box in the page.
  void toggle(const std::string& id) {
    pageBoxes.at(id) = !pageBoxes.at(id);
    pageCheckboxChanged(id, pageBoxes.at(id));
    drain();
  }
  // The user clicks an element; a box toggles first when its click goes on.
  void click(const std::string& id) {
    auto result = clickResults().find(id);
    if (pageBoxes.count(id) != 0 && result != clickResults().end() && result->second)
      pageBoxes[id] = !pageBoxes[id];
    pageClicked(id, pageBoxes, pushSequence());
    drain();
  }
  void key(int virtualKey) {
    pageKeyDown(virtualKey);
    drain();
  }
  void sysCommand(unsigned command) {
    pageSysCommand(command);
    drain();
  }
  void drain() {
    while (!tasks.empty() && !quitCalled) {
      auto task = std::move(tasks.front());
      tasks.pop_front();
      task();
    }
  }
  bool pageChecked(const std::string& id) const { return pageBoxes.at(id); }

  std::string body;
  std::string css;
  std::map<std::string, bool> pageBoxes;
  int renders = 0;
  bool quitCalled = false;
  // A window, where a test gives it a screen.
  int screenWidth = 0;
  int screenHeight = 0;
  WindowRect window{10, 20, 610, 420};
  bool minimisedOrMaximised = false;
  std::vector<WindowRect> moves;
  std::vector<std::string> aboutBoxes;

 protected:
  void open_impl() override {}
  void run_impl() override { drain(); }
  void quit_impl() override { quitCalled = true; }
  void post_impl(std::function<void()> task) override { tasks.push_back(std::move(task)); }
  void setInnerHtml_impl(const std::string&, const std::string& html, std::uint64_t) override {
    body = html;
    pageBoxes = scanHtmlElements(html).checkboxes;
    ++renders;
  }
  void setStyleText_impl(const std::string& text, std::uint64_t) override { css = text; }
  void setChecked_impl(const std::string& id, bool checked, std::uint64_t) override { pageBoxes[id] = checked; }
  bool getScreenSize_impl(int& width, int& height) const override {
    width = screenWidth;
    height = screenHeight;
    return screenWidth != 0;
  }
  bool getWindowRect_impl(WindowRect& rect, bool& minimised) const override {
    rect = window;
    minimised = minimisedOrMaximised;
    return screenWidth != 0;
  }
  void moveWindow_impl(const WindowRect& rect) override { moves.push_back(rect); }
  void showAboutBox_impl(const std::string& caption, const std::vector<std::string>&) override {
    aboutBoxes.push_back(caption);
  }

 private:
  std::deque<std::function<void()>> tasks;
};

class RecordingBoxes : public MessageBoxes {
 public:
  std::vector<std::string> titles;
  std::vector<std::string> texts;

 protected:
  void show_impl(const std::string& title, const std::string& text, Icon) override {
    titles.push_back(title);
    texts.push_back(text);
  }
};

// An engine whose state the test sets; it records the runs asked of it.
class ScriptedEngine : public com::dravix::products::vestrel::VestrelEngine {
 public:
  using EngineState = com::dravix::products::vestrel::EngineState;
  // Enters state and tells the listeners, as a run would.
  void enter(EngineState next) {
    state = next;
    ++counter;
    notifyListeners();
  }

  void loadDefinitions(io::IStream&, io::IStream&, io::IStream&) override {}
  void startScan() override { calls.push_back("startScan"); }
  void startFix() override { calls.push_back("startFix"); }
  void startUpdate() override { calls.push_back("startUpdate"); }
  void finish() override {
    calls.push_back("finish");
    suggestions = {};
  }
  void cancelUpdate() override { calls.push_back("cancelUpdate"); }
  EngineState getState() const override { return state; }
  std::uint32_t getChangeCounter() const override { return counter; }
  std::string getErrorMessage() const override { return ""; }
  com::dravix::products::vestrel::Suggestions& getSuggestions() override { return suggestions; }
  std::int32_t getProgress() const override { return 0; }
  std::string getLogFilePath() const override { return ""; }
  std::vector<std::string>& getFixProblems() override { return problems; }
  std::vector<std::string>& getScanProblems() override { return problems; }
  std::string getProductName() const override { return "Tarvel Test"; }
  std::string getProductVersion() const override { return "2.5"; }
  std::string getProductUrl() const override { return "https://tarvel.example/"; }
  std::string getTroubleshootUrl() const override { return "https://tarvel.example/help"; }
  std::string getManualUpdateUrl() const override { return "https://tarvel.example/manual"; }
  std::string getPublisher() const override { return "Dravix"; }
  std::string getAuthor() const override { return "Tarvel Team"; }
  std::int32_t getDefinitionVersion() const override { return 3; }
  std::string getIntroduction() const override { return "Intro."; }
  std::string getScanFinishedMessage() const override { return "Done."; }

  EngineState state = com::dravix::products::vestrel::ENGINE_READY;
  std::uint32_t counter = 1;
  com::dravix::products::vestrel::Suggestions suggestions;
  std::vector<std::string> problems;
  std::vector<std::string> calls;
};

}  // namespace tarvel::test
