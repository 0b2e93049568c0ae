// Loading plain definitions of growing size, and reading product information meanwhile.
#include <benchmark/benchmark.h>

#include <string>

#include "../../tests/support/PlainEngine.h"

namespace {

using testing_support::PlainEngine;

const char* const PERMANENT = "<vestrel-definition/>";

// Definitions with entries spread evenly over the three plugins.
std::string definitions(std::int64_t entries) {
  std::string xml =
      "<?xml version=\"1.0\"?>\n<vestrel-definition><derivate-product-info><name>Bench</name>"
      "<author>a</author><version>1</version><publisher>p</publisher><product-url>u</product-url>"
      "<contact-url>c</contact-url><update-counter>1</update-counter><vestrel-update-url>x</vestrel-update-url>"
      "<manual-update-url>m</manual-update-url><troubleshoot-url>t</troubleshoot-url><messages>"
      "<introduction>i</introduction><scan-finished>s</scan-finished></messages></derivate-product-info>\n"
      "<modifications>\n";
  const char* plugins[][2] = {{"restricted-domains-plugin", "domain add=\"true\" recommend=\"true\""},
                              {"restricted-ranges-plugin", "range add=\"true\""},
                              {"hosts-block-plugin", "host block=\"true\" info=\"Known malware host\""}};
  for (int plugin = 0; plugin < 3; ++plugin) {
    xml += std::string("<") + plugins[plugin][0] + ">\n";
    for (std::int64_t i = plugin; i < entries; i += 3) {
      const std::string element = std::string(plugins[plugin][1]);
      const std::string tag = element.substr(0, element.find(' '));
      xml += "  <" + element + ">host" + std::to_string(i) + ".malware.example</" + tag + ">\n";
    }
    xml += std::string("</") + plugins[plugin][0] + ">\n";
  }
  return xml + "</modifications></vestrel-definition>\n";
}

void BM_LoadPlainDefinitions(benchmark::State& state) {
  PlainEngine harness;
  const std::string xml = definitions(state.range(0));
  for (auto _ : state) harness.load(xml, PERMANENT);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(xml.size()));
}
BENCHMARK(BM_LoadPlainDefinitions)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

void BM_ReadProductName(benchmark::State& state) {
  static PlainEngine* harness = nullptr;
  if (state.thread_index() == 0) {
    harness = new PlainEngine;
    harness->load(definitions(3), PERMANENT);
  }
  for (auto _ : state) benchmark::DoNotOptimize(harness->engine.getProductName());
  if (state.thread_index() == 0) {
    delete harness;
    harness = nullptr;
  }
}
BENCHMARK(BM_ReadProductName)->Threads(1)->Threads(2);

}  // namespace
