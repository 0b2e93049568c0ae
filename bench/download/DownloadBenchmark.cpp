// Speed of a download over loopback from vestrel-defs serve, with a listener told after
// every read of 1024 bytes as the update's progress is: the cost of those reads against
// the body's size.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "exceptions/Exception.h"
#include "windows/internet/InternetSessionFactoryImpl.h"

extern char** environ;

namespace {

// A server of one folder holding "body" files of the sizes asked for, for the whole run.
class Server {
 public:
  Server() {
    _folder = std::filesystem::temp_directory_path() / ("download-benchmark-" + std::to_string(::getpid()));
    std::filesystem::create_directories(_folder);
    int ends[2];
    if (::pipe(ends) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    const std::string folder = _folder.string();
    char* argv[] = {const_cast<char*>(VESTREL_DEFS_TOOL), const_cast<char*>("serve"), const_cast<char*>(folder.c_str()),
                    nullptr};
    if (::posix_spawn(&_pid, argv[0], &actions, nullptr, argv, environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    // First line: "Serving FOLDER at URL".
    std::string line;
    char c;
    while (::read(ends[0], &c, 1) == 1 && c != '\n') line += c;
    _base = line.substr(line.find(" at ") + 4);
    // Its request log is not wanted: unread, it would fill the pipe and stop the server.
    ::close(ends[0]);
  }
  ~Server() {
    ::kill(_pid, SIGTERM);
    ::waitpid(_pid, nullptr, 0);
    std::filesystem::remove_all(_folder);
  }

  std::string body(std::size_t size) {
    const std::string name = "body" + std::to_string(size);
    std::ofstream(_folder / name, std::ios::binary) << std::string(size, 'x');
    return _base + name;
  }

 private:
  std::filesystem::path _folder;
  pid_t _pid = 0;
  std::string _base;
};

class Progress : public com::dravix::products::vestrel::EngineListener {
 public:
  void engineChanged(com::dravix::products::vestrel::Observable&) override { ++reads; }
  std::size_t reads = 0;
};

void BM_Download(benchmark::State& state) {
  static Server server;
  const auto size = static_cast<std::size_t>(state.range(0));
  const std::string url = server.body(size);
  windows::internet::InternetSessionFactoryImpl factory;
  for (auto _ : state) {
    auto session = factory.createSession();
    Progress progress;
    session->addListener(&progress);
    try {
      benchmark::DoNotOptimize(session->download(url, 0xFFFFFFFF));
    } catch (const exceptions::Exception& e) {
      state.SkipWithError(e.getMessage().c_str());
      break;
    }
    state.counters["reads"] = static_cast<double>(progress.reads);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_Download)->RangeMultiplier(8)->Range(64 * 1024, 16 * 1024 * 1024)->Unit(benchmark::kMillisecond);

}  // namespace
