// Loading definitions of growing size, beside the floors of the same work (libxml2's own
// parse, zlib's one-call inflate, OpenSSL's SHA-1 of the same bytes), and reading product
// information meanwhile.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DefinitionsXml.h"

namespace {

using bench_support::definitionsXml;
using bench_support::PERMANENT_XML;
using testing_support::PlainEngine;

constexpr int RUNS = 7;

// CPU time of the calling thread: other processes on the machine do not count.
double threadCpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double milliseconds(const std::function<void()>& work) {
  const double start = threadCpuMilliseconds();
  work();
  return threadCpuMilliseconds() - start;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

double medianMilliseconds(const std::function<void()>& work) {
  std::vector<double> runs;
  for (int i = 0; i < RUNS; ++i) runs.push_back(milliseconds(work));
  return median(runs);
}

// What xmllint --noout does with the bytes: a whole tree, then freed.
void libxml2Parse(const std::string& xml) {
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                                XML_PARSE_COMPACT | XML_PARSE_BIG_LINES);
  benchmark::DoNotOptimize(doc);
  xmlFreeDoc(doc);
}

// zlib's one call into a buffer of the size the container's header names.
void zlibInflate(const std::string& container) {
  uLongf length = 0;
  for (int i = 0; i < 4; ++i) length |= static_cast<uLongf>(static_cast<unsigned char>(container[i])) << (8 * i);
  std::unique_ptr<Bytef[]> output(new Bytef[length]);
  ::uncompress(output.get(), &length, reinterpret_cast<const Bytef*>(container.data() + 4), container.size() - 4);
  benchmark::DoNotOptimize(output.get());
}

void sha1(const std::string& xml) {
  unsigned char hash[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(xml.data(), xml.size(), hash, &size, EVP_sha1(), nullptr);
  benchmark::DoNotOptimize(hash);
}

// Normal mode: inflate, verify, parse, build the model. Counters: the load's median CPU
// time, the floor (the three bare steps' medians summed) and their ratio.
void BM_LoadNormalDefinitions(benchmark::State& state) {
  const std::string xml = definitionsXml(state.range(0));
  const bench_support::SignedFiles files = bench_support::signedFiles(xml);
  bench_support::NormalEngine harness(files.publicKey);
  std::vector<double> loads;
  for (auto _ : state) loads.push_back(milliseconds([&] { harness.load(files); }));
  const double parse = medianMilliseconds([&] { libxml2Parse(xml); });
  const double inflate = medianMilliseconds([&] { zlibInflate(files.definitions); });
  const double hash = medianMilliseconds([&] { sha1(xml); });
  const double load = median(loads);
  state.counters["xml_MB"] = static_cast<double>(xml.size()) / 1e6;
  state.counters["load_ms"] = load;
  state.counters["parse_ms"] = parse;
  state.counters["inflate_ms"] = inflate;
  state.counters["sha1_ms"] = hash;
  state.counters["floor_ms"] = parse + inflate + hash;
  state.counters["ratio"] = load / (parse + inflate + hash);
}
BENCHMARK(BM_LoadNormalDefinitions)->Arg(10000)->Arg(100000)->Arg(200000)->Iterations(RUNS)->Unit(benchmark::kMillisecond);

void BM_LoadPlainDefinitions(benchmark::State& state) {
  PlainEngine harness;
  const std::string xml = definitionsXml(state.range(0));
  for (auto _ : state) harness.load(xml, PERMANENT_XML);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(xml.size()));
}
BENCHMARK(BM_LoadPlainDefinitions)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

// The longest a reader of product information waits while the definitions are reloaded
// beside it (the old model must not be freed under the getters' lock).
void BM_ReadProductNameDuringReload(benchmark::State& state) {
  PlainEngine harness;
  const std::string xml = definitionsXml(state.range(0));
  harness.load(xml, PERMANENT_XML);
  std::atomic<bool> done{false};
  double longest = 0;
  std::thread reader([&] {
    while (!done) {
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(harness.engine.getProductName());
      longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
  });
  for (auto _ : state) harness.load(xml, PERMANENT_XML);
  done = true;
  reader.join();
  state.counters["longest_wait_ms"] = longest;
}
BENCHMARK(BM_ReadProductNameDuringReload)->Arg(200000)->Iterations(RUNS)->Unit(benchmark::kMillisecond);

void BM_ReadProductName(benchmark::State& state) {
  static PlainEngine* harness = nullptr;
  if (state.thread_index() == 0) {
    harness = new PlainEngine;
    harness->load(definitionsXml(3), PERMANENT_XML);
  }
  for (auto _ : state) benchmark::DoNotOptimize(harness->engine.getProductName());
  if (state.thread_index() == 0) {
    delete harness;
    harness = nullptr;
  }
}
BENCHMARK(BM_ReadProductName)->Threads(1)->Threads(2);

}  // namespace
