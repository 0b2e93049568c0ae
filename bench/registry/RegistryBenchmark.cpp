// The registry store with 100 000 keys: creating, writing, opening by name, reading and
// enumerating them, through the registry functions and through the object layer.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "windows/registry/RegistryFactoryImpl.h"

namespace {

// Every populated store holds exactly this many domain keys; the enumeration benchmarks abort when
// their count differs, and the item rates multiply by it.
constexpr int keyCount = 100000;
const char* const domainsPath =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ZoneMap\\Domains";

// Zero-padded to six digits, so 42 gives example000042.com; every index below keyCount fits in six
// digits and the name stays well within the buffer.
std::string domainName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "example%06d.com", i);
  return name;
}

// Built once on first use and shared, so every benchmark creates, opens and reads the same names
// in the same order.
const std::vector<std::string>& domainNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (int i = 0; i < keyCount; ++i) all.push_back(domainName(i));
    return all;
  }();
  return names;
}

// A directory for the stores, removed at exit.
class StoreDirectory {
 public:
  StoreDirectory() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vestrel-bench-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place and creates the directory; without it there is
    // nowhere to put stores, so the run aborts.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    _path = pattern;
  }
  // The open store is closed first, since it may be one of the files inside the directory about to
  // be removed.
  ~StoreDirectory() {
    platform::registry::closeStore();
    std::error_code ignored;
    std::filesystem::remove_all(_path, ignored);
  }
  // Each call yields a new name, store0.db, store1.db and so on, so each timed round starts from a
  // store no earlier round touched.
  std::string fresh() { return (_path / ("store" + std::to_string(_count++) + ".db")).string(); }

 private:
  std::filesystem::path _path;
  int _count = 0;
};

StoreDirectory& directory() {
  static StoreDirectory instance;
  return instance;
}

// Opens the Domains key below HKEY_CURRENT_USER of whichever store is open now; any failure aborts
// the run.
HKEY openDomains(REGSAM access) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, domainsPath, 0, access, &key) != ERROR_SUCCESS) std::abort();
  return key;
}

void check(LSTATUS result) {
  if (result != ERROR_SUCCESS) std::abort();
}

// 100 000 domains, each with the DWORD value "*", in a store opened for the benchmark.
const std::string& populatedStore() {
  // The lambda runs only on the first call, so the 100 000 keys are written once and later calls
  // just return the file path.
  static const std::string path = [] {
    const std::string store = directory().fresh();
    check(platform::registry::openStore(store));
    HKEY domains = openDomains(KEY_ALL_ACCESS);
    const DWORD zone = 4;
    for (const std::string& name : domainNames()) {
      HKEY key = nullptr;
      check(RegCreateKeyExA(domains, name.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                            nullptr));
      // The data size 4 is the size of the DWORD zone that the reading benchmarks later query
      // back.
      check(RegSetValueExA(key, "*", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zone), 4));
      RegCloseKey(key);
    }
    RegCloseKey(domains);
    // Flushed so the file holds every key before other benchmarks reopen it through
    // usePopulatedStore.
    check(platform::registry::flush());
    return store;
  }();
  return path;
}

// Reopens the populated store on every call; the first call also builds it.
void usePopulatedStore() { check(platform::registry::openStore(populatedStore())); }

void CreateKeys(benchmark::State& state) {
  const auto& names = domainNames();
  for (auto _ : state) {
    // Opening a fresh store and the Domains key is left out of the timing; creation of the keys
    // and the final flush are timed.
    state.PauseTiming();
    check(platform::registry::openStore(directory().fresh()));
    HKEY domains = openDomains(KEY_ALL_ACCESS);
    state.ResumeTiming();
    for (const std::string& name : names) {
      HKEY key = nullptr;
      check(
          RegCreateKeyExA(domains, name.c_str(), 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr));
      RegCloseKey(key);
    }
    check(platform::registry::flush());
    RegCloseKey(domains);
  }
  state.SetItemsProcessed(state.iterations() * keyCount);
}
BENCHMARK(CreateKeys)->Unit(benchmark::kMillisecond)->Iterations(3);

void SetValues(benchmark::State& state) {
  const auto& names = domainNames();
  for (auto _ : state) {
    state.PauseTiming();
    check(platform::registry::openStore(directory().fresh()));
    HKEY domains = openDomains(KEY_ALL_ACCESS);
    state.ResumeTiming();
    const DWORD zone = 2;
    for (const std::string& name : names) {
      // Values, not subkeys: each name becomes a DWORD value directly on Domains, so this measures
      // value writes apart from key creation.
      check(RegSetValueExA(domains, name.c_str(), 0, REG_DWORD,
                           reinterpret_cast<const BYTE*>(&zone), 4));
    }
    check(platform::registry::flush());
    RegCloseKey(domains);
  }
  state.SetItemsProcessed(state.iterations() * keyCount);
}
BENCHMARK(SetValues)->Unit(benchmark::kMillisecond)->Iterations(3);

// What a fix of 100 000 domains does through the object layer: per domain, create the key
// below Domains, open it by its full path and write its DWORD.
void FixThroughObjectLayer(benchmark::State& state) {
  const windows::registry::RegistryFactoryImpl factory;
  const auto& names = domainNames();
  for (auto _ : state) {
    state.PauseTiming();
    check(platform::registry::openStore(directory().fresh()));
    state.ResumeTiming();
    for (const std::string& name : names) {
      {
        // The surrounding braces end the parent key and its writer before the new key is opened,
        // so every domain pays for opening Domains again, then for opening its new key by full
        // path.
        auto parent = factory.openKey(HKEY_CURRENT_USER, domainsPath, KEY_CREATE_SUB_KEY);
        factory.createWriter(*parent)->createSubkey(name, 0);
      }
      auto key =
          factory.openKey(HKEY_CURRENT_USER, std::string(domainsPath) + "\\" + name, KEY_SET_VALUE);
      factory.createWriter(*key)->writeDword("*", 4, REG_DWORD);
    }
    check(platform::registry::flush());
  }
  state.SetItemsProcessed(state.iterations() * keyCount);
}
BENCHMARK(FixThroughObjectLayer)->Unit(benchmark::kMillisecond)->Iterations(1);

void OpenByName(benchmark::State& state) {
  usePopulatedStore();
  HKEY domains = openDomains(KEY_READ);
  const auto& names = domainNames();
  std::size_t i = 0;
  for (auto _ : state) {
    HKEY key = nullptr;
    check(RegOpenKeyExA(domains, names[i].c_str(), 0, KEY_READ, &key));
    RegCloseKey(key);
    // 7919 shares no factor with 100 000 (2^5 times 5^5), so the step visits every index before
    // repeating: 0, 7919, 15838 and on.
    i = (i + 7919) % names.size();  // wander over the whole key
  }
  RegCloseKey(domains);
}
BENCHMARK(OpenByName)->Unit(benchmark::kMicrosecond);

// Each name once in a store just opened, so that no lookup is remembered from before.
void OpenEachNameOnce(benchmark::State& state) {
  const auto& names = domainNames();
  for (auto _ : state) {
    state.PauseTiming();
    usePopulatedStore();
    HKEY domains = openDomains(KEY_READ);
    state.ResumeTiming();
    for (const std::string& name : names) {
      HKEY key = nullptr;
      check(RegOpenKeyExA(domains, name.c_str(), 0, KEY_READ, &key));
      RegCloseKey(key);
    }
    RegCloseKey(domains);
  }
  state.SetItemsProcessed(state.iterations() * keyCount);
}
BENCHMARK(OpenEachNameOnce)->Unit(benchmark::kMillisecond)->Iterations(3);

void OpenByFullPath(benchmark::State& state) {
  usePopulatedStore();
  // The full paths are joined before the loop, so the timing covers only the open from
  // HKEY_CURRENT_USER and the close.
  std::vector<std::string> paths;
  for (const std::string& name : domainNames())
    paths.push_back(std::string(domainsPath) + "\\" + name);
  std::size_t i = 0;
  for (auto _ : state) {
    HKEY key = nullptr;
    check(RegOpenKeyExA(HKEY_CURRENT_USER, paths[i].c_str(), 0, KEY_READ, &key));
    RegCloseKey(key);
    i = (i + 7919) % paths.size();
  }
}
BENCHMARK(OpenByFullPath)->Unit(benchmark::kMicrosecond);

void ReadValues(benchmark::State& state) {
  usePopulatedStore();
  HKEY domains = openDomains(KEY_READ);
  const auto& names = domainNames();
  for (auto _ : state) {
    for (const std::string& name : names) {
      HKEY key = nullptr;
      check(RegOpenKeyExA(domains, name.c_str(), 0, KEY_QUERY_VALUE, &key));
      DWORD zone = 0;
      // size goes in as the buffer's capacity and comes back as the bytes written; it is reset for
      // every key.
      DWORD size = sizeof zone;
      check(RegQueryValueExA(key, "*", nullptr, nullptr, reinterpret_cast<LPBYTE>(&zone), &size));
      benchmark::DoNotOptimize(zone);
      RegCloseKey(key);
    }
  }
  RegCloseKey(domains);
  state.SetItemsProcessed(state.iterations() * keyCount);
}
BENCHMARK(ReadValues)->Unit(benchmark::kMillisecond);

// A whole enumeration on a new handle, index 0 upwards, as a scan does it.
void EnumerateSubkeys(benchmark::State& state) {
  usePopulatedStore();
  for (auto _ : state) {
    HKEY domains = openDomains(KEY_READ);
    char name[262];
    DWORD index = 0;
    while (RegEnumKeyA(domains, index, name, 261) == ERROR_SUCCESS) ++index;
    // Enumeration stops at the first index that fails, so index ends equal to the number of
    // subkeys; anything other than keyCount aborts.
    if (index != keyCount) std::abort();
    RegCloseKey(domains);
  }
  state.SetItemsProcessed(state.iterations() * keyCount);
}
BENCHMARK(EnumerateSubkeys)->Unit(benchmark::kMillisecond);

void EnumerateSubkeysThroughObjectLayer(benchmark::State& state) {
  usePopulatedStore();
  const windows::registry::RegistryFactoryImpl factory;
  for (auto _ : state) {
    auto domains = factory.openKey(HKEY_CURRENT_USER, domainsPath, KEY_READ);
    const std::vector<std::string> names = factory.createReader(*domains)->enumerateSubkeys();
    if (names.size() != keyCount) std::abort();
  }
  state.SetItemsProcessed(state.iterations() * keyCount);
}
BENCHMARK(EnumerateSubkeysThroughObjectLayer)->Unit(benchmark::kMillisecond);

// What the domain scan reads: the subkeys, then per subkey its existence test and DWORD.
void ScanThroughObjectLayer(benchmark::State& state) {
  usePopulatedStore();
  const windows::registry::RegistryFactoryImpl factory;
  for (auto _ : state) {
    auto domains = factory.openKey(HKEY_CURRENT_USER, domainsPath, KEY_READ);
    for (const std::string& name : factory.createReader(*domains)->enumerateSubkeys()) {
      // Each subkey is opened again by its full path from HKEY_CURRENT_USER, not relative to the
      // open Domains key.
      auto key =
          factory.openKey(HKEY_CURRENT_USER, std::string(domainsPath) + "\\" + name, KEY_READ);
      auto reader = factory.createReader(*key);
      // Two reads per key: the existence test first, and the DWORD only when the value is there;
      // every populated key has it.
      if (reader->valueExists("*")) benchmark::DoNotOptimize(reader->readDword("*"));
    }
  }
  state.SetItemsProcessed(state.iterations() * keyCount);
}
BENCHMARK(ScanThroughObjectLayer)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
