// The fix run's two heavy steps: applying many registry modifications to a fresh store,
// and removing many lines from a large HOSTS file (the edit alone, and the edit with the save).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cpp/com/dravix/products/vestrel/FixRun.h"
#include "io/file/FileHelper.h"
#include "platform/win32.h"
#include "windows/registry/RegistryFactoryImpl.h"

namespace {

using namespace com::dravix::products::vestrel;
using windows::file::HostsEntry;

const char* const domainsPath =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ZoneMap\\Domains";

// A directory for the stores and files, removed at exit.
class BenchDirectory {
 public:
  BenchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vestrel-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    _path = pattern;
  }
  ~BenchDirectory() {
    platform::registry::closeStore();
    std::error_code ignored;
    std::filesystem::remove_all(_path, ignored);
  }
  std::string fresh(const std::string& name) { return (_path / (name + std::to_string(_count++))).string(); }

 private:
  std::filesystem::path _path;
  int _count = 0;
};

BenchDirectory& directory() {
  static BenchDirectory instance;
  return instance;
}

// What the domain scan suggests for new domains: a key and its zone value, one group each.
std::vector<RegistryModification> domainAdditions(int count) {
  std::vector<RegistryModification> all;
  for (int i = 0; i < count / 2; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "\\example%06d.com", i);
    RegistryModification key;
    key.key = domainsPath + std::string(name);
    key.group = "domaingroup" + std::to_string(i);
    key.selected = true;
    RegistryModification value = key;
    value.action = RegistryModification::ADD_VALUE;
    value.valueName = "*";
    value.data.type = RegistryData::DWORD_DATA;
    value.data.number = 4;
    all.push_back(key);
    all.push_back(value);
  }
  return all;
}

void BM_FixRegistryModifications(benchmark::State& state) {
  std::vector<RegistryModification> modifications = domainAdditions(static_cast<int>(state.range(0)));
  const windows::registry::RegistryFactoryImpl factory;
  for (auto _ : state) {
    state.PauseTiming();
    if (platform::registry::openStore(directory().fresh("store") + ".db") != ERROR_SUCCESS) std::abort();
    std::vector<std::string> changes;
    std::vector<std::string> problems;
    state.ResumeTiming();
    applyGroupRule(modifications);
    applyRegistryModifications(modifications, factory, changes, problems);
    platform::registry::flush();
    if (changes.size() != modifications.size() || !problems.empty()) state.SkipWithError("not applied");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FixRegistryModifications)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

HostsEntry hostLine(int i) {
  const std::string host = "host" + std::to_string(i) + ".example";
  return {HostsEntry::HOST_LINE, host, "0.0.0.0", "0.0.0.0 " + host};
}

// Lines of a large HOSTS file and a removal of every twentieth one, spread over the file.
struct HostsInput {
  explicit HostsInput(int lines) {
    for (int i = 0; i < lines; ++i) entries.push_back(hostLine(i));
    for (int i = 0; i < lines; i += 20) {
      HostsModification removal;
      removal.kind = HostsModification::REMOVE_ENTRY;
      removal.entry = entries[static_cast<std::size_t>(i)];
      removal.selected = true;
      removals.push_back(removal);
    }
  }
  std::vector<HostsEntry> entries;
  std::vector<HostsModification> removals;
};

void BM_HostsRemovals(benchmark::State& state) {
  const HostsInput input(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::vector<std::string> lines;
    const std::vector<HostsEntry> edited = editHostsEntries(input.entries, input.removals, lines);
    if (lines.size() != input.removals.size()) state.SkipWithError("not removed");
    benchmark::DoNotOptimize(edited.data());
  }
  state.counters["removals"] = static_cast<double>(input.removals.size());
}
BENCHMARK(BM_HostsRemovals)->Arg(500000)->Arg(1000000)->Arg(2000000)->Unit(benchmark::kMillisecond);

// The copy of the lines that every edit starts from, for comparison.
void BM_HostsCopyOnly(benchmark::State& state) {
  const HostsInput input(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::vector<HostsEntry> copy = input.entries;
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_HostsCopyOnly)->Arg(2000000)->Unit(benchmark::kMillisecond);

// The same edit followed by the HOSTS save: the text as the HOSTS file writes it, replaced
// whole through the file helper.
void BM_HostsRemovalsAndSave(benchmark::State& state) {
  const HostsInput input(static_cast<int>(state.range(0)));
  const std::string path = directory().fresh("hosts");
  for (auto _ : state) {
    std::vector<std::string> lines;
    const std::vector<HostsEntry> edited = editHostsEntries(input.entries, input.removals, lines);
    std::string text;
    for (const HostsEntry& entry : edited) text += entry.text + "\r\n";
    io::file::FileHelper::saveFile(path, text, {});
  }
  state.counters["removals"] = static_cast<double>(input.removals.size());
}
BENCHMARK(BM_HostsRemovalsAndSave)->Arg(500000)->Arg(1000000)->Arg(2000000)->Unit(benchmark::kMillisecond);

}  // namespace
