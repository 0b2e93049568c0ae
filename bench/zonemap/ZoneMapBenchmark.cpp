// The zone-map scans at size: n domain definitions against a zone map of n domain keys,
// and n range definitions against n range keys, for n from 10 000 to 100 000, so that the
// growth with n shows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cpp/com/dravix/products/vestrel/RestrictedDomainsScan.h"
#include "cpp/com/dravix/products/vestrel/RestrictedRangesScan.h"
#include "cpp/com/dravix/products/vestrel/ZoneMap.h"
#include "platform/win32.h"
#include "support/TempDirectory.h"
#include "windows/registry/RegistryFactoryImpl.h"

namespace {

using namespace com::dravix::products::vestrel;

std::string numbered(const char* format, int i) {
  char text[64];
  std::snprintf(text, sizeof text, format, i);
  return text;
}

void check(LSTATUS result) {
  if (result != ERROR_SUCCESS) std::abort();
}

HKEY createKey(HKEY parent, const std::string& name) {
  HKEY key = nullptr;
  check(RegCreateKeyExA(parent, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  return key;
}

void setDword(HKEY key, const char* name, DWORD number) {
  check(RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number));
}

void setString(HKEY key, const char* name, const std::string& text) {
  check(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1)));
}

// The stores' directory, removed at exit after the store in use is closed.
struct StoreDirectory {
  ~StoreDirectory() { platform::registry::closeStore(); }
  testing_support::TempDirectory directory;
};

const testing_support::TempDirectory& directory() {
  static StoreDirectory instance;
  return instance.directory;
}

// Opens the store for size n, seeding it with seed the first time.
template <typename Seed>
void useStore(const std::string& name, int n, Seed seed) {
  static std::map<std::string, bool> seeded;
  const std::string path = directory().file(name + std::to_string(n) + ".db");
  check(platform::registry::openStore(path));
  if (seeded[path]) return;
  seed();
  check(platform::registry::flush());
  seeded[path] = true;
}

// Zone map: n domains example%d.test, each with "*" = 4, every fourth with the host www.
// Definitions, in four kinds of equal number: removals of present domains (every fourth
// with its host, so that the removal rule looks into the domain key); present domains
// whose zone is checked; new hosts below present domains; new domains.
DomainDefinitions domainCase(int n) {
  useStore("domains", n, [n] {
    HKEY domains = createKey(HKEY_CURRENT_USER, ZONE_MAP_DOMAINS);
    for (int i = 0; i < n; ++i) {
      HKEY key = createKey(domains, numbered("example%07d.test", i));
      setDword(key, ZONE_VALUE, RESTRICTED_SITES_ZONE);
      if (i % 4 == 0) RegCloseKey(createKey(key, "www"));
      RegCloseKey(key);
    }
    RegCloseKey(domains);
  });
  DomainDefinitions definitions;
  for (int i = 0; i < n; ++i) {
    std::string name;
    bool add = true;
    switch (i % 4) {
      case 0: name = numbered(i % 8 == 0 ? "www.example%07d.test" : "example%07d.test", i), add = false; break;
      case 1: name = numbered("example%07d.test", i); break;
      case 2: name = numbered("ads.example%07d.test", i); break;
      default: name = numbered("new%07d.test", i); break;
    }
    definitions[name] = {name, add, "Benchmark " + name, true};
  }
  return definitions;
}

// Zone map: n ranges Range1..Range<n>, "10.<i>" with "*" = 4 on every second one.
// Definitions: a third removals of present ranges, a third present ranges, a third new.
RangeDefinitions rangeCase(int n) {
  useStore("ranges", n, [n] {
    HKEY ranges = createKey(HKEY_CURRENT_USER, ZONE_MAP_RANGES);
    for (int i = 1; i <= n; ++i) {
      HKEY key = createKey(ranges, "Range" + std::to_string(i));
      setString(key, ":Range", numbered("10.%d", i));
      if (i % 2 == 0) setDword(key, ZONE_VALUE, RESTRICTED_SITES_ZONE);
      RegCloseKey(key);
    }
    RegCloseKey(ranges);
  });
  RangeDefinitions definitions;
  for (int i = 1; i <= n; ++i) {
    const std::string text = numbered(i % 3 == 2 ? "192.%d" : "10.%d", i);
    definitions[text] = {text, i % 3 != 0, "Benchmark " + text, true};
  }
  return definitions;
}

template <typename Scan, typename Definitions>
void runScan(benchmark::State& state, const Definitions& definitions) {
  const windows::registry::RegistryFactoryImpl factory;
  std::size_t records = 0;
  for (auto _ : state) {
    std::vector<RegistryModification> suggestions;
    std::vector<std::string> problems;
    Scan(&factory, suggestions, problems).run(definitions);
    if (!problems.empty()) std::abort();
    records = suggestions.size();
    benchmark::DoNotOptimize(suggestions.data());
  }
  state.counters["records"] = static_cast<double>(records);
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void ScanRestrictedDomains(benchmark::State& state) {
  runScan<RestrictedDomainsScan>(state, domainCase(static_cast<int>(state.range(0))));
}
BENCHMARK(ScanRestrictedDomains)
    ->Arg(10000)->Arg(50000)->Arg(100000)
    ->Unit(benchmark::kMillisecond)->Iterations(3)->Complexity(benchmark::oN);

void ScanRestrictedRanges(benchmark::State& state) {
  runScan<RestrictedRangesScan>(state, rangeCase(static_cast<int>(state.range(0))));
}
BENCHMARK(ScanRestrictedRanges)
    ->Arg(10000)->Arg(20000)->Arg(50000)->Arg(100000)
    ->Unit(benchmark::kMillisecond)->Iterations(3)->Complexity(benchmark::oN);

}  // namespace
