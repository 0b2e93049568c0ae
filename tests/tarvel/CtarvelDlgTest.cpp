// The main dialog against an in-memory page: check box exchange, select-all, apply,
// "DONE", tabs, reports and the window rectangle.
#include <gtest/gtest.h>

#include <memory>

#include "DialogTestSupport.h"
#include "PageGenerator.h"
#include "PageSamples.h"
#include "cpp/com/dravix/products/vestrel/Framework.h"
#include "support/TempRegistry.h"
#include "tarvelDlg.h"
#include "exceptions/Exception.h"
#include "util/tinyconfig/TinyConfig.h"
#include "util/tinyconfig/TinyConfigException.h"
#include "windows/registry/RegistryFactoryImpl.h"
#include "windows/registry/RegistryWriter.h"

namespace tarvel::test {
namespace {

using namespace com::dravix::products::vestrel;

// Members are built in declaration order, so the temporary registry store is open before
// registryFactory and settings touch it. The dialog, declared last, is destroyed first.
class CtarvelDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // HKCU\Software\dravix.example is created so that the settings prefix used by TinyConfig
    // exists in the fresh store.
    auto software = registryFactory.openKey(HKEY_CURRENT_USER, "Software", KEY_CREATE_SUB_KEY);
    registryFactory.createWriter(*software)->createSubkey("dravix.example", KEY_QUERY_VALUE);
    engine.suggestions = sampleSuggestions();
    // The dialog owns the host; the raw pointer lets the test drive it and stays valid as long as
    // dialog lives.
    auto owned = std::make_unique<InMemoryHost>();
    host = owned.get();
    dialog = std::make_unique<CtarvelDlg>(engine, "/opt/tarvel/", generator, settings, std::move(owned), boxes);
  }

  // Runs the dialog's start: OnInitDialog and the first page.
  void start() { EXPECT_EQ(IDCANCEL, dialog->DoModal()); }

  // A scan click alone changes nothing visible. The engine is then moved through scanning to
  // finished, and posted tasks are drained after each step, as the dialog's loop would run them.
  void scanFinished() {
    host->click("SCAN");
    engine.enter(ENGINE_SCANNING);
    host->drain();
    engine.enter(ENGINE_SCAN_FINISHED);
    host->drain();
  }

  // These are the selected flags the dialog writes into the engine's suggestions when it applies
  // the page.
  std::vector<bool> registrySelection() const {
    std::vector<bool> selected;
    for (const auto& record : engine.suggestions.registryModifications) selected.push_back(record.selected);
    return selected;
  }
  std::vector<bool> hostsSelection() const {
    std::vector<bool> selected;
    for (const auto& record : engine.suggestions.hostsModifications) selected.push_back(record.selected);
    return selected;
  }
  // -1 marks an id with no stored value, which keeps it apart from an unticked 0.
  int value(const std::string& id) const {
    auto found = dialog->getCheckboxValues().find(id);
    return found == dialog->getCheckboxValues().end() ? -1 : found->second;
  }

  testing_support::TempRegistry registry;
  windows::registry::RegistryFactoryImpl registryFactory;
  util::tinyconfig::TinyConfig settings{registryFactory, "HKEY_CURRENT_USER\\Software\\dravix.example\\"};
  ScriptedEngine engine;
  PageGenerator generator;
  RecordingBoxes boxes;
  InMemoryHost* host = nullptr;
  std::unique_ptr<CtarvelDlg> dialog;
};

TEST_F(CtarvelDlgTest, StartRendersTheShellBodyAndStyleThroughTheNotification) {
  start();
  // Starting renders the page but asks the engine for no run and shows no message box.
  EXPECT_TRUE(engine.calls.empty());
  EXPECT_NE(std::string::npos, host->body.find("id=\"SCAN\""));
  EXPECT_EQ(generator.getStyleSheet(), host->css);
  EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(CtarvelDlgTest, ScanResultPreselectsTheRecommendedItemsInThePage) {
  start();
  scanFinished();
  EXPECT_EQ((std::vector<std::string>{"startScan"}), engine.calls);
  const auto& registryRecords = engine.suggestions.registryModifications;
  for (std::size_t i = 0; i < registryRecords.size(); ++i) {
    SCOPED_TRACE("registry" + std::to_string(i));
    EXPECT_EQ(registryRecords[i].recommend ? 1 : 0, value("registry" + std::to_string(i)));
    // Only the first row of a domain group carries a box in the page, so rows without one are
    // checked through the dialog's values only.
    if (host->pageBoxes.count("registry" + std::to_string(i))) {
      EXPECT_EQ(registryRecords[i].recommend, host->pageChecked("registry" + std::to_string(i)));
    }
  }
  for (std::size_t i = 0; i < engine.suggestions.hostsModifications.size(); ++i) {
    SCOPED_TRACE("hosts" + std::to_string(i));
    EXPECT_EQ(engine.suggestions.hostsModifications[i].recommend, host->pageChecked("hosts" + std::to_string(i)));
  }
  // The select-all box starts unticked even though recommended items are preselected.
  EXPECT_FALSE(host->pageChecked("SELECT_ALL_REGISTRY_CHECK"));
}

TEST_F(CtarvelDlgTest, ApplyCopiesThePageIntoTheSelectionAndAGroupFollowsItsBox) {
  start();
  scanFinished();
  // The first domain group has three records and one box, on its first row.
  ASSERT_TRUE(host->pageBoxes.count("registry0"));
  ASSERT_FALSE(host->pageBoxes.count("registry1"));
  // Unticking registry0 drops the whole first domain group; ticking hosts2 adds an item that was
  // not recommended.
  host->toggle("registry0");
  host->toggle("hosts2");
  host->click("FIX_SELECTED_ITEMS");

  EXPECT_EQ("startFix", engine.calls.back());
  std::vector<bool> expectedRegistry;
  for (const auto& record : engine.suggestions.registryModifications)
    expectedRegistry.push_back(record.group == "domaingroup0" ? false : record.recommend);
  EXPECT_EQ(expectedRegistry, registrySelection());
  // hosts0 and hosts1 were recommended, and hosts2 was toggled on, so all three end up selected.
  EXPECT_EQ((std::vector<bool>{true, true, true}), hostsSelection());
}

TEST_F(CtarvelDlgTest, SelectAllSetsEveryIndexAndTheViewSwitchKeepsTheChoices) {
  start();
  scanFinished();
  // Select-all sets every registry index to 1, including the unrecommended group whose box is
  // registry3.
  host->click("SELECT_ALL_REGISTRY_CHECK");
  for (std::size_t i = 0; i < engine.suggestions.registryModifications.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(1, value("registry" + std::to_string(i)));
  }
  EXPECT_TRUE(host->pageChecked("registry3")) << "the unrecommended group's box is ticked in the page";
  // The hosts rows keep their defaults.
  EXPECT_EQ(0, value("hosts2"));

  // The view switch turns on the detailed registry view. Unticking select-all there and switching
  // back leaves every index at 0, so the choices survive both switches.
  host->click("SWITCH_REGISTRY_VIEW");
  EXPECT_TRUE(dialog->getRegistryDetails());
  host->click("SELECT_ALL_REGISTRY_CHECK");  // off again, in the long view
  host->click("SWITCH_REGISTRY_VIEW");
  for (std::size_t i = 0; i < engine.suggestions.registryModifications.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(0, value("registry" + std::to_string(i)));
  }
  host->click("FIX_SELECTED_ITEMS");
  // Applying passes the all-cleared selection to the engine.
  EXPECT_EQ(std::vector<bool>(engine.suggestions.registryModifications.size(), false), registrySelection());
}

TEST_F(CtarvelDlgTest, DoneEmptiesTheChoicesAndTheNextScanPreselectsAgain) {
  start();
  scanFinished();
  host->click("SELECT_ALL_HOSTS_CHECK");
  EXPECT_EQ(1, value("hosts2"));
  // DONE calls finish, which in ScriptedEngine empties the suggestions, and the dialog drops its
  // stored box values.
  host->click("DONE");
  EXPECT_EQ("finish", engine.calls.back());
  EXPECT_TRUE(dialog->getCheckboxValues().empty());
  engine.enter(ENGINE_READY);
  host->drain();

  // A fresh scan preselects by recommendation again: select-all is off, hosts2 is back to 0 and
  // hosts0 to 1.
  engine.suggestions = sampleSuggestions();
  scanFinished();
  EXPECT_FALSE(host->pageChecked("SELECT_ALL_HOSTS_CHECK"));
  EXPECT_EQ(0, value("hosts2"));
  EXPECT_EQ(1, value("hosts0"));
}

TEST_F(CtarvelDlgTest, TabsReactOnlyWhenTheEngineIsReadyOrHasJustUpdated) {
  start();
  struct Case {
    EngineState state;
    bool reacts;
  } cases[] = {{ENGINE_READY, true},           {ENGINE_SCANNING, false},
               {ENGINE_SCAN_FINISHED, false},   {ENGINE_FIXING, false},
               {ENGINE_UPDATING, false},        {ENGINE_UPDATE_FINISHED_UPDATED, true},
               {ENGINE_UPDATE_ERROR, false},    {ENGINE_FIX_FINISHED, false}};
  // The target alternates between tab 1 (UPDATES_TAB) and tab 3 (ABOUT_TAB_EMPH), so each accepted
  // click changes the tab. A refused click leaves the value read just before it.
  std::int32_t tab = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    engine.enter(c.state);
    host->drain();
    const std::int32_t before = dialog->getCurrentTab();
    host->click(tab == 1 ? "UPDATES_TAB" : "ABOUT_TAB_EMPH");
    EXPECT_EQ(c.reacts ? tab : before, dialog->getCurrentTab());
    tab = tab == 1 ? 3 : 1;
  }
}

TEST_F(CtarvelDlgTest, ThePageIsRenderedOnlyWhenTheEngineHasMoved) {
  start();
  scanFinished();
  // Toggling a box or ticking select-all changes the page in place without a new render; only the
  // view switch renders, once.
  const int renders = host->renders;
  host->toggle("hosts0");
  host->click("SELECT_ALL_HOSTS_CHECK");
  EXPECT_EQ(renders, host->renders);
  host->click("SWITCH_HOSTS_VIEW");
  EXPECT_EQ(renders + 1, host->renders);
}

TEST_F(CtarvelDlgTest, EscapeEndsTheDialogAndTheKeysOfReloadAreSwallowed) {
  start();
  // F5, browser refresh and return are swallowed without ending the dialog; only escape reaches
  // quit.
  host->key(VK_F5);
  host->key(VK_BROWSER_REFRESH);
  host->key(VK_RETURN);
  EXPECT_FALSE(host->quitCalled);
  host->key(VK_ESCAPE);
  EXPECT_TRUE(host->quitCalled);
}

TEST_F(CtarvelDlgTest, TheWindowRectangleIsKeptPerScreenSizeAndNotWhenMinimised) {
  host->screenWidth = 1024;
  host->screenHeight = 768;
  start();
  // Nothing is stored on the first start, so the window is not moved and no message box appears.
  EXPECT_TRUE(host->moves.empty()) << "first start: nothing stored";
  EXPECT_TRUE(boxes.texts.empty());

  host->minimisedOrMaximised = true;
  host->key(VK_ESCAPE);
  // A minimised or maximised window at quit leaves no stored rectangle, so the key is absent and
  // getInt throws.
  EXPECT_THROW(settings.getInt("1024.768.x1"), util::tinyconfig::TinyConfigException);

  host->minimisedOrMaximised = false;
  host->key(VK_ESCAPE);
  // The stored corners are InMemoryHost's window {10, 20, 610, 420}, keyed by the screen size as
  // "1024.768.".
  EXPECT_EQ(10, settings.getInt("1024.768.x1"));
  EXPECT_EQ(20, settings.getInt("1024.768.y1"));
  EXPECT_EQ(610, settings.getInt("1024.768.x2"));
  EXPECT_EQ(420, settings.getInt("1024.768.y2"));
}

TEST_F(CtarvelDlgTest, TheAboutCommandShowsTheBoxAndRendersAgain) {
  start();
  const int renders = host->renders;
  // The about command shows one box with the product's caption and renders the page once more.
  host->sysCommand(CtarvelDlg::IDM_ABOUTBOX);
  EXPECT_EQ((std::vector<std::string>{"About tarvel"}), host->aboutBoxes);
  EXPECT_EQ(renders + 1, host->renders);
}

// A generator that fails as told.
class FailingGenerator : public PageGenerator {
 public:
  // Each renderPage call runs fail, which the test sets to throw, so every render fails the way
  // the test chooses.
  std::function<void()> fail;
  const std::string& renderPage(std::int32_t, std::int32_t, const std::string&, const Suggestions&,
                                const std::string&, const std::string&, const std::string&, std::uint32_t,
                                const std::string&, const std::string&, const std::string&, const std::string&,
                                const std::string&, std::uint32_t, const std::string&, const std::string&,
                                const std::string&, const std::string&, const std::string&, bool, bool,
                                const std::vector<std::string>&, const std::vector<std::string>&) override {
    fail();
    return page;
  }
  std::string page;
};

// Each failed render shows one "Vestrel Error" box and leaves the body empty. A BasicException is
// reported with its text, the method and the place. Anything else is reported in the "..." form,
// with the system message for the last error appended.
TEST(CtarvelDlgReportTest, RenderingFailuresAreReportedInFormAOrBAndLeaveAnEmptyBody) {
  testing_support::TempRegistry registry;
  windows::registry::RegistryFactoryImpl registryFactory;
  util::tinyconfig::TinyConfig settings(registryFactory, "HKEY_CURRENT_USER\\Software\\dravix.example\\");
  ScriptedEngine engine;
  FailingGenerator generator;
  RecordingBoxes boxes;
  auto owned = std::make_unique<InMemoryHost>();
  InMemoryHost* host = owned.get();
  CtarvelDlg dialog(engine, "/opt/tarvel/", generator, settings, std::move(owned), boxes);

  generator.fail = [] { throw exceptions::BasicException("Broken page."); };
  dialog.DoModal();
  ASSERT_EQ(1u, boxes.texts.size());
  EXPECT_EQ("Vestrel Error", boxes.titles[0]);
  EXPECT_EQ(
      "An unexpected Exception occured. Please contact " + getBugReportAddress() +
          " and include this message.\nTarvel Test v2.5\nVestrel Framework  v0.038b\nBroken page.\n"
          "Method: getHtml()\n.\\tarvelDlg.cpp:819",
      boxes.texts[0]);
  EXPECT_EQ("", host->body);

  // Throwing an int reaches the catch-all form. The last error set just before supplies the
  // appended system message.
  generator.fail = [] { throw 42; };
  SetLastError(2);
  // Entering READY notifies the dialog, which renders again and so hits the failing generator a
  // second time.
  engine.enter(ENGINE_READY);
  host->drain();
  ASSERT_EQ(2u, boxes.texts.size());
  EXPECT_EQ(
      "An unexpected ... exception occured. Please contact " + getBugReportAddress() +
          " and include this message.\nTarvel Test v2.5\nVestrel Framework  v0.038b\n"
          "Method: getHtml()\n.\\tarvelDlg.cpp:819\nSystem error message: The system cannot find the file specified.\r\n",
      boxes.texts[1]);
}

}  // namespace
}  // namespace tarvel::test
