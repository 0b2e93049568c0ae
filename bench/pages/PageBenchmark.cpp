// Rendering the scan result page for large scans, in the short and the details view.
#include <benchmark/benchmark.h>

#include "PageGenerator.h"
#include "PageSamples.h"
#include "cpp/com/dravix/products/vestrel/EngineState.h"

namespace {

// About `count` suggestions: two registry records and one HOSTS record per extra domain.
void BM_ScanFinishedPage(benchmark::State& state) {
  // The size comes from the first argument and the view from the second; count / 3 truncates, so
  // 1000 asks for 333 sample domains.
  const auto count = static_cast<std::size_t>(state.range(0));
  const bool details = state.range(1) != 0;
  tarvel::test::PageInputs in;
  in.state = com::dravix::products::vestrel::ENGINE_SCAN_FINISHED;
  in.suggestions = tarvel::test::sampleSuggestions(count / 3);
  in.registryDetails = in.hostsDetails = details;
  tarvel::PageGenerator generator;
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Only the size of the last rendered page is kept; after the loop it feeds the bytes rate and
    // the page_MB counter.
    const std::string& page = tarvel::test::render(generator, in);
    bytes = page.size();
    benchmark::DoNotOptimize(page.data());
  }
  // Suggestions are counted from the two lists the samples produced rather than taken from count.
  const std::size_t suggestions =
      in.suggestions.registryModifications.size() + in.suggestions.hostsModifications.size();
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * suggestions));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["suggestions"] = static_cast<double>(suggestions);
  state.counters["page_MB"] = static_cast<double>(bytes) / 1e6;
  // The iteration-invariant rate divides suggestions times iterations by the elapsed time, and the
  // inversion turns that into time per suggestion.
  state.counters["ns_per_suggestion"] = benchmark::Counter(
      static_cast<double>(suggestions), benchmark::Counter::kIsIterationInvariantRate |
                                            benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScanFinishedPage)
    ->ArgNames({"suggestions", "details"})
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
