// Whole-tree walks of the zone map (vestrel-reg query /s and export) at 10 000, 100 000
// and 200 000 domains, each beside its floor: one plain SQLite join of the same rows
// (and, for export, that join's text converted to UTF-16LE with iconv). Also enumerating
// one key by index while creating keys in another, whose cost per key must not grow.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "RegTool.h"
#include "platform/win32.h"

namespace {

const char* const zoneMap =
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ZoneMap";
const char* const domainsPath =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ZoneMap\\Domains";

void check(LSTATUS result) {
  if (result != ERROR_SUCCESS) std::abort();
}

// Output that is thrown away, through a buffer as a file's would be.
class NullBuffer : public std::streambuf {
 public:
  NullBuffer() { setp(_buffer, _buffer + sizeof _buffer); }

 protected:
  int overflow(int c) override {
    setp(_buffer, _buffer + sizeof _buffer);
    return c;
  }

 private:
  char _buffer[1 << 16];
};

class Directory {
 public:
  Directory() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vestrel-walk-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    _path = pattern;
  }
  ~Directory() {
    platform::registry::closeStore();
    std::error_code ignored;
    std::filesystem::remove_all(_path, ignored);
  }
  std::string file(const std::string& name) const { return (_path / name).string(); }

 private:
  std::filesystem::path _path;
};

Directory& directory() {
  static Directory instance;
  return instance;
}

HKEY create(HKEY parent, const std::string& name) {
  HKEY key = nullptr;
  check(RegCreateKeyExA(parent, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr));
  return key;
}

void setDword(HKEY key, const char* name, DWORD value) {
  check(RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4));
}

// A store of count domains, each with "*", every tenth with a "www" subkey of two values.
const std::string& zoneMapStore(int count) {
  static std::map<int, std::string> stores;
  std::string& path = stores[count];
  if (!path.empty()) return path;
  path = directory().file("zonemap" + std::to_string(count) + ".db");
  check(platform::registry::openStore(path));
  HKEY domains = nullptr;
  check(RegOpenKeyExA(HKEY_CURRENT_USER, domainsPath, 0, KEY_ALL_ACCESS, &domains));
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "example%06d.com", i);
    HKEY domain = create(domains, name);
    setDword(domain, "*", 4);
    if (i % 10 == 0) {
      HKEY www = create(domain, "www");
      setDword(www, "http", 2);
      setDword(www, "https", 2);
      RegCloseKey(www);
    }
    RegCloseKey(domain);
  }
  RegCloseKey(domains);
  check(platform::registry::closeStore());
  return path;
}

// The floor: every key with its values in one join, each row's columns written as text.
void joinRows(const std::string& store, std::string* text, std::ostream* out) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) std::abort();
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db,
                         "SELECT k.name, v.name, v.type, hex(v.data) FROM keys k"
                         " LEFT JOIN vals v ON v.key = k.id ORDER BY k.parent, k.folded, v.seq",
                         -1, &statement, nullptr) != SQLITE_OK) {
    std::abort();
  }
  std::string row;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    row.clear();
    for (int column = 0; column < 4; ++column) {
      if (column) row += '|';
      if (const auto* value = sqlite3_column_text(statement, column)) {
        row += reinterpret_cast<const char*>(value);
      }
    }
    row += "\r\n";
    if (text) *text += row;
    if (out) out->write(row.data(), static_cast<std::streamsize>(row.size()));
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
}

void toUtf16File(const std::string& text, const std::string& path) {
  iconv_t converter = iconv_open("UTF-16LE", "UTF-8");
  std::string out(text.size() * 2, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* to = out.data();
  std::size_t outLeft = out.size();
  if (iconv(converter, &in, &inLeft, &to, &outLeft) == static_cast<std::size_t>(-1)) std::abort();
  iconv_close(converter);
  std::ofstream file(path, std::ios::binary);
  file.write(out.data(), static_cast<std::streamsize>(out.size() - outLeft));
}

double processSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The median of five runs in the whole process's CPU time, which a busy machine disturbs
// less than the clock on the wall.
template <class Run>
double medianSeconds(Run run) {
  std::vector<double> times;
  for (int i = 0; i < 5; ++i) {
    const double start = processSeconds();
    run();
    times.push_back(processSeconds() - start);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

int runTool(const std::vector<std::string>& args, std::ostream& out) {
  std::istringstream in;
  std::ostringstream err;
  return vestrel_reg::RegTool(in, out, err).run(args);
}

void QueryRecursive(benchmark::State& state) {
  const std::string& store = zoneMapStore(static_cast<int>(state.range(0)));
  NullBuffer buffer;
  std::ostream out(&buffer);
  const auto query = [&] {
    // A fresh store connection each time, as for a new vestrel-reg process.
    check(platform::registry::openStore(store));
    if (runTool({"query", zoneMap, "/s"}, out) != 0) std::abort();
  };
  for (auto _ : state) query();
  const double floor = medianSeconds([&] { joinRows(store, nullptr, &out); });
  const double tool = medianSeconds(query);
  state.counters["cpu_ms"] = tool * 1000;
  state.counters["floor_cpu_ms"] = floor * 1000;
  state.counters["ratio"] = tool / floor;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(QueryRecursive)->Arg(10000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

void Export(benchmark::State& state) {
  const std::string& store = zoneMapStore(static_cast<int>(state.range(0)));
  const std::string file = directory().file("export.reg");
  NullBuffer buffer;
  std::ostream out(&buffer);
  const auto exportTree = [&] {
    check(platform::registry::openStore(store));
    if (runTool({"export", zoneMap, file, "/y"}, out) != 0) std::abort();
  };
  for (auto _ : state) exportTree();
  const double floor = medianSeconds([&] {
    std::string text;
    joinRows(store, &text, nullptr);
    toUtf16File(text, file + ".floor");
  });
  const double tool = medianSeconds(exportTree);
  state.counters["cpu_ms"] = tool * 1000;
  state.counters["floor_cpu_ms"] = floor * 1000;
  state.counters["ratio"] = tool / floor;
  state.counters["file_MiB"] = static_cast<double>(std::filesystem::file_size(file)) / (1 << 20);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Export)->Arg(10000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

// One key enumerated index by index while a key is created elsewhere for each: the time
// per key stays the same as the count grows.
void EnumerateWhileWriting(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    static int round = 0;
    check(platform::registry::openStore(directory().file("enum" + std::to_string(round++) + ".db")));
    HKEY listed = create(HKEY_CURRENT_USER, "Listed");
    HKEY written = create(HKEY_CURRENT_USER, "Written");
    for (int i = 0; i < count; ++i) RegCloseKey(create(listed, "k" + std::to_string(i)));
    check(platform::registry::flush());
    state.ResumeTiming();
    char name[32];
    DWORD index = 0;
    for (; RegEnumKeyA(listed, index, name, sizeof name) == ERROR_SUCCESS; ++index) {
      RegCloseKey(create(written, name));
    }
    if (index != static_cast<DWORD>(count)) std::abort();
    check(platform::registry::flush());
    RegCloseKey(written);
    RegCloseKey(listed);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(EnumerateWhileWriting)->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);

}  // namespace
