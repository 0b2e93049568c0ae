// The user interface reads product information while update runs reload it: never a
// torn read (ThreadSanitizer checks this build) and never a mix of two loads.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"

namespace engine_test {
namespace {

class ReloadIsolationTest : public EngineFixture {};

TEST_F(ReloadIsolationTest, ReadersSeeTheOldModelOrTheNewOneWhole) {
  const std::string domains = "<restricted-domains-plugin><domain add='1'>a.example</domain></restricted-domains-plugin>";
  // Starts from model A, version 1, with one restricted domain that every reload keeps.
  loadPlain(definitionsXml(productInfo("A", 1), domains), definitionsXml(""));
  update.behaviour = [] { return VestrelUpdate::UPDATED; };
  int reads = 0;
  for (int run = 0; run < 20; ++run) {
    // Tags alternate B, A, B...; version run + 2 keeps every load distinct even when the tag
    // repeats.
    const std::string tag = run % 2 == 0 ? "B" : "A";
    loader.files[".\\system\\definitions.xml.ves"] = definitionsXml(productInfo(tag, run + 2), domains);
    loader.files[".\\system\\definitions-sig.xml"] = "";
    loader.files[".\\system\\permanent-definitions.xml.ves"] = definitionsXml("");
    engine->finish();
    // The run reloads only once this thread has begun reading.
    Gate reading;
    // The update blocks until the reader has finished its first read, so every run has at least
    // one read before the reload.
    update.behaviour = [&] {
      reading.wait();
      return VestrelUpdate::UPDATED;
    };
    engine->startUpdate();
    bool first = true;
    for (;;) {
      // State is read before the model, so the read in the round that sees a finished state
      // happens after the reload.
      const EngineState state = engine->getState();
      const std::string name = engine->getProductName();
      const std::shared_ptr<const Definitions> model = engine->getDefinitions();
      // productName is "Name X", and substr(5) gives "X"; the version and the message must carry
      // the same X, so a model mixing two loads fails.
      const std::string nameTag = model->productInformation.productName.substr(5);
      EXPECT_TRUE(name == "Name A" || name == "Name B") << name;
      EXPECT_EQ("Version " + nameTag, model->productInformation.version);
      EXPECT_EQ("Finished " + nameTag, model->productInformation.scanFinishedMessage);
      EXPECT_EQ(1u, model->domainDefinitions.size());
      ++reads;
      // The state read before the gate opened cannot be finished, so each run loops at least
      // twice.
      if (first) reading.open();
      first = false;
      if (state == ENGINE_UPDATE_FINISHED_UPDATED || state == ENGINE_UPDATE_ERROR) break;
    }
    ASSERT_EQ(ENGINE_UPDATE_FINISHED_UPDATED, engine->getState()) << engine->getErrorMessage();
    EXPECT_EQ("Name " + tag, engine->getProductName());
    EXPECT_EQ(run + 2, engine->getDefinitionVersion());
  }
  // At least two reads in each of 20 runs gives at least 40.
  EXPECT_GE(reads, 40);
}

}  // namespace
}  // namespace engine_test
