// End-to-end driver for bench/run.sh: seeds a machine, then loads, scans, fixes, renders
// and updates through the real engine, printing one JSON line per stage with its time and
// the process's peak memory so far.
#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "PageGenerator.h"
#include "compression/ZlibUncompressionStream.h"
#include "cpp/com/dravix/products/vestrel/VestrelEngineImpl.h"
#include "cpp/com/dravix/products/vestrel/VestrelUpdateImpl.h"
#include "encryption/pki/MsCheckSignature.h"
#include "encryption/pki/XmlSignature.h"
#include "exceptions/Exception.h"
#include "io/file/FileOperations.h"
#include "io/file/IFStreamImpl.h"
#include "platform/win32.h"
#include "windows/com/ComInitializer.h"
#include "windows/file/CurrentDirectory.h"
#include "windows/file/DirectoryCreator.h"
#include "windows/internet/InternetSessionFactoryImpl.h"
#include "windows/registry/RegistryFactoryImpl.h"

namespace {

using namespace com::dravix::products::vestrel;
using Clock = std::chrono::steady_clock;

// Returns ru_maxrss for the whole process, a high-water mark that never falls, so each stage's
// figure also covers the peaks of every stage before it in the same process.
long peakKilobytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// User and system time of every thread so far: on a shared machine it says more than the
// wall clock.
double cpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  // Turns a timeval into seconds; for example, tv_sec 2 and tv_usec 500000 give 2.5.
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  // RUSAGE_SELF counts every thread, so time the engine's worker spends during a stage is
  // included, and cpu can exceed the wall seconds.
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Wall-clock and CPU seconds of one stage, as measured by timed.
struct Timing {
  double seconds = 0;
  double cpu = 0;
};

Timing timed(const std::function<void()>& work) {
  // The CPU reading comes before the wall-clock start and after its end, so both spans enclose the
  // work.
  const double cpuStart = cpuSeconds();
  const Clock::time_point start = Clock::now();
  work();
  return {std::chrono::duration<double>(Clock::now() - start).count(), cpuSeconds() - cpuStart};
}

void report(const std::string& stage, const Timing& timing, const std::string& extra = "") {
  // Prints one JSON object per line, with peak memory read at report time, after the stage. extra
  // gets a leading comma only when it is non-empty; for example, "\"page_bytes\": 42" ends the
  // line as ..., "peak_kb": N, "page_bytes": 42}.
  std::printf("{\"stage\": \"%s\", \"seconds\": %.4f, \"cpu_seconds\": %.4f, \"peak_kb\": %ld%s%s}\n",
              stage.c_str(), timing.seconds, timing.cpu, peakKilobytes(), extra.empty() ? "" : ", ", extra.c_str());
  // Flushing pushes each line out as soon as its stage ends, rather than when the process exits.
  std::fflush(stdout);
}

// Waits for the engine to reach one of the states that end a run, other than the state
// the run started from (the worker may not have left it yet).
class StateWaiter : public EngineListener {
 public:
  // Notifies without taking the mutex. A wake-up that lands between getState and wait is then
  // missed, but the 5 ms timeout in waitFor bounds the delay.
  void engineChanged(Observable&) override { _changed.notify_all(); }
  // There is no overall timeout: it returns only once the state is in ends and differs from
  // before. For example, a fix started right after a scan begins in ENGINE_SCAN_FINISHED, which is
  // in ends, so it keeps waiting until the fix moves the engine on.
  EngineState waitFor(VestrelEngine& engine, EngineState before, const std::set<EngineState>& ends) {
    std::unique_lock lock(_mutex);
    EngineState state = engine.getState();
    while (state == before || ends.count(state) == 0) {
      _changed.wait_for(lock, std::chrono::milliseconds(5));
      state = engine.getState();
    }
    return state;
  }

 private:
  std::mutex _mutex;
  std::condition_variable _changed;
};

// The engine with every collaborator the program gives it, in plain or normal mode.
struct Program {
  // In normal mode the key path is relative, so the current directory must already be the
  // program's folder. In plain mode publicKey stays empty.
  explicit Program(bool plainMode) {
    if (!plainMode) {
      io::file::IFStreamImpl keyStream(".\\system\\publickey.dat", std::ios::binary);
      publicKey = keyStream.read(0);
    }
    engine = std::make_unique<VestrelEngineImpl>(
        &registryFactory, &updateProcedure, &internetSessionFactory, &fileLoader, &fileSaver, &fileExistsChecker,
        plainMode, &publicKey, &directoryCreator, std::make_unique<compression::ZlibUncompressionStream>(),
        std::make_unique<encryption::pki::XmlSignature>(), std::make_unique<encryption::pki::MsCheckSignature>());
    // Attached so that waitFor is woken on every state change. The destructor detaches it while
    // both objects still exist.
    engine->addListener(&waiter);
  }
  ~Program() { engine->removeListener(&waiter); }

  // The three files are opened as binary streams and read by loadDefinitions, which throws on
  // failure.
  void load(const std::string& definitions, const std::string& signature, const std::string& permanent) {
    io::file::IFStreamImpl definitionsStream(definitions, std::ios::binary);
    io::file::IFStreamImpl signatureStream(signature, std::ios::binary);
    io::file::IFStreamImpl permanentStream(permanent, std::ios::binary);
    engine->loadDefinitions(definitionsStream, signatureStream, permanentStream);
  }
  // start is the engine method that begins the run, such as startScan. The state is recorded
  // before the call so that waitFor ignores it. Any end other than success throws; for example, an
  // update that ends in ENGINE_UPDATE_NOT_NECESSARY fails update().
  void run(void (VestrelEngine::*start)(), EngineState success) {
    const EngineState before = engine->getState();
    (engine.get()->*start)();
    const EngineState end = waiter.waitFor(
        *engine, before, {ENGINE_SCAN_FINISHED, ENGINE_SCAN_ERROR, ENGINE_FIX_FINISHED, ENGINE_FIX_ERROR,
                  ENGINE_UPDATE_FINISHED_UPDATED, ENGINE_UPDATE_NOT_NECESSARY, ENGINE_UPDATE_ERROR,
                  ENGINE_UPDATE_CANCELLED});
    if (end != success) {
      throw std::runtime_error("run ended in state " + std::to_string(end) + ": " + engine->getErrorMessage());
    }
  }
  // Marks every registry and hosts suggestion from the last scan, so the next fix applies all of
  // them. Returns how many there are.
  std::size_t selectAll() {
    Suggestions& suggestions = engine->getSuggestions();
    for (auto& m : suggestions.registryModifications) m.selected = true;
    for (auto& m : suggestions.hostsModifications) m.selected = true;
    return suggestions.registryModifications.size() + suggestions.hostsModifications.size();
  }

  // Constructed first and destroyed last, so COM outlives the engine and every collaborator.
  windows::com::ComInitializer com;
  windows::registry::RegistryFactoryImpl registryFactory;
  VestrelUpdateImpl updateProcedure;
  windows::internet::InternetSessionFactoryImpl internetSessionFactory;
  io::file::FileLoaderImpl fileLoader;
  io::file::FileSaverImpl fileSaver;
  io::file::FileExistsCheckerImpl fileExistsChecker;
  windows::file::DirectoryCreatorImpl directoryCreator;
  std::string publicKey;
  StateWaiter waiter;
  // Declared last, so the engine is built after everything it points to and destroyed before any
  // of them.
  std::unique_ptr<VestrelEngineImpl> engine;
};

// Points the Tcpip DataBasePath value at directory, so the HOSTS file is looked for there.
void setHostsDirectory(const std::string& directory) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters", 0, nullptr,
                      REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    throw std::runtime_error("cannot create the Tcpip parameters key");
  }
  const LSTATUS result = RegSetValueExA(key, "DataBasePath", 0, REG_SZ,
                                        reinterpret_cast<const BYTE*>(directory.c_str()),
                                        static_cast<DWORD>(directory.size() + 1));
  // The key is closed before the result is checked, so a failed write does not leave it open.
  RegCloseKey(key);
  if (result != ERROR_SUCCESS) throw std::runtime_error("cannot set DataBasePath");
}

// seed FOLDER HOSTS_LINES: the machine of FOLDER/machine gets what FOLDER/seed.xml
// defines, through a scan and a fix, then unrelated HOSTS lines up to HOSTS_LINES.
void seed(const std::string& folder, long hostsLines) {
  const std::string machine = folder + "/machine";
  setHostsDirectory(machine);
  { std::ofstream(machine + "/hosts", std::ios::binary) << "127.0.0.1 localhost\r\n"; }
  Program program(true);
  // In plain mode seed.xml also fills the signature argument, and empty.xml stands as the
  // permanent definitions.
  program.load(folder + "/seed.xml", folder + "/seed.xml", folder + "/empty.xml");
  program.run(&VestrelEngine::startScan, ENGINE_SCAN_FINISHED);
  // Counts the ADD_SUBKEY suggestions before the fix; they are reported as zone_map_keys.
  std::size_t keys = 0;
  for (const auto& m : program.engine->getSuggestions().registryModifications) {
    keys += m.action == RegistryModification::ADD_SUBKEY ? 1 : 0;
  }
  const std::size_t selected = program.selectAll();
  // Only the fix is timed, not the scan.
  const Timing timing = timed([&] { program.run(&VestrelEngine::startFix, ENGINE_FIX_FINISHED); });
  if (!program.engine->getFixProblems().empty()) throw std::runtime_error(program.engine->getFixProblems().front());
  // Counts one line per hosts modification plus the localhost line. For example, 300 modifications
  // and HOSTS_LINES 1000 start at 301 and append 699 filler lines. If HOSTS_LINES is 301 or less,
  // nothing is appended and the count is reported as is.
  long lines = static_cast<long>(program.engine->getSuggestions().hostsModifications.size()) + 1;
  std::ofstream hosts(machine + "/hosts", std::ios::binary | std::ios::app);
  for (long i = 0; lines < hostsLines; ++i, ++lines) hosts << "0.0.0.0 filler" << i << ".bench.invalid\r\n";
  report("seed", timing,
         "\"modifications\": " + std::to_string(selected) + ", \"zone_map_keys\": " + std::to_string(keys) +
             ", \"hosts_lines\": " + std::to_string(lines));
}

// run FOLDER: from FOLDER (the program's folder, with system/), loads the definitions in
// normal mode, scans, renders the result page, selects everything and fixes.
void run(const std::string& folder) {
  // Set before Program is built, because its constructor and load use paths relative to this
  // folder.
  windows::file::CurrentDirectory::set(folder);
  Program program(false);
  report("load", timed([&] {
           program.load(".\\system\\definitions.xml.ves", ".\\system\\definitions-sig.xml",
                        ".\\system\\permanent-definitions.xml.ves");
         }));
  // Each figure is taken before the report line is built: argument order is unspecified.
  const Timing scanSeconds = timed([&] { program.run(&VestrelEngine::startScan, ENGINE_SCAN_FINISHED); });
  report("scan", scanSeconds,
         "\"suggestions\": " + std::to_string(program.selectAll()) +
             ", \"problems\": " + std::to_string(program.engine->getScanProblems().size()));
  tarvel::PageGenerator pages;
  std::size_t pageSize = 0;
  VestrelEngine& engine = *program.engine;
  const std::vector<std::string> none;
  // Only the render is timed; the getters' values are gathered inside the lambda, so their cost is
  // counted too.
  const Timing pageSeconds = timed([&] {
    pageSize = pages
                   .renderPage(tarvel::HOME_TAB, engine.getState(), engine.getProductName(), engine.getSuggestions(),
                               engine.getProductUrl(), "banner.gif", "newwindow.gif", 100, "",
                               engine.getProductVersion(), "1.0", engine.getPublisher(), engine.getAuthor(),
                               static_cast<std::uint32_t>(engine.getDefinitionVersion()), engine.getIntroduction(),
                               engine.getScanFinishedMessage(), "", engine.getManualUpdateUrl(),
                               engine.getTroubleshootUrl(), true, true, none, engine.getScanProblems())
                   .size();
  });
  report("page", pageSeconds, "\"page_bytes\": " + std::to_string(pageSize));
  // Applies every suggestion, since selectAll already ran while the scan report was being built.
  const Timing fixSeconds = timed([&] { program.run(&VestrelEngine::startFix, ENGINE_FIX_FINISHED); });
  report("fix", fixSeconds, "\"problems\": " + std::to_string(program.engine->getFixProblems().size()));
}

// update FOLDER: from FOLDER, loads the installed definitions and updates them from the
// address they name.
void update(const std::string& folder) {
  windows::file::CurrentDirectory::set(folder);
  Program program(false);
  program.load(".\\system\\definitions.xml.ves", ".\\system\\definitions-sig.xml",
               ".\\system\\permanent-definitions.xml.ves");
  // Only ENGINE_UPDATE_FINISHED_UPDATED counts as success here.
  const Timing timing = timed([&] { program.run(&VestrelEngine::startUpdate, ENGINE_UPDATE_FINISHED_UPDATED); });
  report("update", timing,
         "\"definition_version\": " + std::to_string(program.engine->getDefinitionVersion()));
}

}  // namespace

int main(int argc, char** argv) {
  // Requires at least two arguments; "run" alone leaves command empty and falls through to the
  // usage message.
  const std::string command = argc > 2 ? argv[1] : "";
  try {
    if (command == "seed" && argc == 4) {
      seed(argv[2], std::atol(argv[3]));
    } else if (command == "run" && argc == 3) {
      run(argv[2]);
    } else if (command == "update" && argc == 3) {
      update(argv[2]);
    } else {
      std::fprintf(stderr, "usage: e2e_driver seed FOLDER HOSTS_LINES | run FOLDER | update FOLDER\n");
      return 2;
    }
  } catch (const exceptions::Exception& e) {
    std::fprintf(stderr, "e2e_driver: %s\n", e.getMessage().c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "e2e_driver: %s\n", e.what());
    return 1;
  }
  return 0;
}
