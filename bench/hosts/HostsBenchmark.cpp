// Loading and parsing HOSTS files up to the size of the largest public blocklists, beside a
// bare search of the same lines with the same regular expression (the floor), and a
// hosts-block scan of 200 000 host definitions against the largest.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <boost/regex.hpp>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/HostsLocation.h"
#include "cpp/com/dravix/products/vestrel/HostsBlockScan.h"
#include "io/file/FileOperations.h"
#include "platform/win32.h"
#include "windows/file/HostsFile.h"
#include "windows/registry/RegistryFactoryImpl.h"

namespace {

using com::dravix::products::vestrel::HostDefinition;
using com::dravix::products::vestrel::HostDefinitions;
using com::dravix::products::vestrel::HostsModification;
using windows::file::HostsFile;

constexpr int largest = 2000000;
constexpr int scannedDefinitions = 200000;

const char* const words[] = {"ads",   "track", "metrics", "cdn",    "pixel", "beacon",
                             "stats", "click", "promo",   "banner", "api",   "media"};
const char* const domains[] = {"example.com", "example.net", "example.org", "example.co.uk"};

std::string hostName(int i) {
  char name[96];
  std::snprintf(name, sizeof name, "%s%d.%s%d.%s", words[i % 12], i, words[(i / 12) % 12], i % 97,
                domains[i % 4]);
  return name;
}

// A blocklist-style file: a comment header, then mostly "0.0.0.0 host" lines, with a
// comment every 97 lines, an empty line every 211, an IPv6 line every 503 and a host
// repeated every 1009, in CRLF as Windows keeps it.
std::string hostsContent(int lines) {
  std::string content = "# Blocklist for the benchmark\r\n#\r\n127.0.0.1 localhost\r\n::1 localhost\r\n";
  for (int i = 4; i < lines; ++i) {
    if (i % 97 == 0) {
      content += "# section " + std::to_string(i) + "\r\n";
    } else if (i % 211 == 0) {
      content += "\r\n";
    } else if (i % 503 == 0) {
      content += ":: " + hostName(i) + "\r\n";
    } else if (i % 1009 == 0) {
      content += "0.0.0.0 " + hostName(i / 2) + "\r\n";
    } else {
      content += "0.0.0.0 " + hostName(i) + "\r\n";
    }
  }
  return content;
}

// A store and one HOSTS folder per size, made once and removed at exit.
class Environment {
 public:
  Environment() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vestrel-hosts-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    _path = pattern;
    if (platform::registry::openStore((_path / "registry.db").string()) != ERROR_SUCCESS) std::abort();
  }
  ~Environment() {
    platform::registry::closeStore();
    std::error_code ignored;
    std::filesystem::remove_all(_path, ignored);
  }

  // Points the store at the folder of a file of lines lines, writing it the first time.
  void useFileOf(int lines) {
    const std::filesystem::path folder = _path / std::to_string(lines);
    if (!std::filesystem::exists(folder / "HOSTS")) {
      std::filesystem::create_directory(folder);
      io::file::FileHelper::saveFile((folder / "HOSTS").string(), hostsContent(lines),
                                     std::ios_base::openmode());
    }
    testing_support::setHostsDirectory(folder.string());
  }

  windows::registry::RegistryFactoryImpl factory;
  io::file::FileLoaderImpl loader;
  io::file::FileExistsCheckerImpl exists;

 private:
  std::filesystem::path _path;
};

Environment& environment() {
  static Environment instance;
  return instance;
}

void sizes(benchmark::internal::Benchmark* b) {
  for (int lines : {250000, 500000, 1000000, largest}) b->Arg(lines);
  b->Unit(benchmark::kMillisecond)->Iterations(3);
}

// The floor: the same expression searched in the same lines that the parse searches
// (neither empty nor comments), already split, with nothing kept.
void BM_BareRegexSearch(benchmark::State& state) {
  std::string content = hostsContent(static_cast<int>(state.range(0)));
  HostsFile::normaliseLineBreaks(content);
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < content.size();) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    const std::string_view line(content.data() + start, end - start);
    const std::size_t first = line.find_first_not_of(" \t");
    if (first != std::string_view::npos && line[first] != '#') lines.push_back(line);
    start = end + 1;
  }
  const boost::regex pattern(R"(\s*([^ \t]+?)\s+([^ \t#]+)\s*)");
  boost::cmatch match;
  for (auto _ : state) {
    std::size_t found = 0;
    for (std::string_view line : lines) {
      found += boost::regex_search(line.data(), line.data() + line.size(), match, pattern);
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * content.size()));
}
BENCHMARK(BM_BareRegexSearch)->Apply(sizes);

// The whole load: locating, reading, line breaks, entries, host map and duplicates.
void BM_HostsFileLoad(benchmark::State& state) {
  Environment& env = environment();
  env.useFileOf(static_cast<int>(state.range(0)));
  HostsFile hosts;
  for (auto _ : state) {
    hosts.load(env.loader, env.exists, env.factory);
    benchmark::DoNotOptimize(hosts.getHostMap().size());
  }
  state.counters["duplicates"] = static_cast<double>(hosts.getDuplicates().size());
  state.counters["MB"] = static_cast<double>(hosts.getContent().size()) / 1e6;
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * hosts.getContent().size()));
}
BENCHMARK(BM_HostsFileLoad)->Apply(sizes);

// The load and the entries the fix copies, made at the first getEntries.
void BM_HostsFileLoadAndEntries(benchmark::State& state) {
  Environment& env = environment();
  env.useFileOf(static_cast<int>(state.range(0)));
  HostsFile hosts;
  for (auto _ : state) {
    hosts.load(env.loader, env.exists, env.factory);
    benchmark::DoNotOptimize(hosts.getEntries().data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HostsFileLoadAndEntries)->Apply(sizes);

// 200 000 definitions against the largest file, load included: half name hosts of the
// file (mapped to 0.0.0.0, so each is replaced, or removed for the one in eight that is
// unblocked), half are new.
void BM_HostsBlockScan(benchmark::State& state) {
  Environment& env = environment();
  env.useFileOf(largest);
  HostDefinitions definitions;
  for (int i = 0; i < scannedDefinitions; ++i) {
    const std::string name = i % 2 == 0 ? hostName(i * 9 + 5) : "new-" + hostName(i);
    definitions[name] = HostDefinition{name, i % 8 != 0, "Blocks " + name, true};
  }
  HostsFile hosts;
  std::vector<HostsModification> suggestions;
  std::vector<std::string> problems;
  for (auto _ : state) {
    suggestions.clear();
    com::dravix::products::vestrel::_scanHostsBlock(definitions, hosts, env.loader, env.exists, env.factory,
                                                     suggestions, problems);
    benchmark::DoNotOptimize(suggestions.data());
  }
  if (!problems.empty()) state.SkipWithError(problems.front().c_str());
  state.counters["suggestions"] = static_cast<double>(suggestions.size());
}
BENCHMARK(BM_HostsBlockScan)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
