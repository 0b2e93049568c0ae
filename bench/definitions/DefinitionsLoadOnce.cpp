// definitions_load_once: writes a signed system folder of a chosen size, or loads one once
// in normal mode, so that a process's peak memory and CPU time show one load alone.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

#include "DefinitionsXml.h"
#include "io/file/FileHelper.h"
#include "io/file/IFStreamImpl.h"

namespace {

int usage() {
  std::cerr << "usage: definitions_load_once write DIR ENTRIES | load DIR\n";
  return 2;
}

void write(const std::string& dir, std::int64_t entries) {
  using io::file::FileHelper;
  const std::string xml = bench_support::definitionsXml(entries);
  const bench_support::SignedFiles files = bench_support::signedFiles(xml);
  FileHelper::saveFile(dir + "/definitions.xml", xml, std::ios::binary);
  FileHelper::saveFile(dir + "/definitions.xml.ves", files.definitions, std::ios::binary);
  FileHelper::saveFile(dir + "/definitions-sig.xml", files.signature, std::ios::binary);
  FileHelper::saveFile(dir + "/permanent-definitions.xml.ves", files.permanentDefinitions, std::ios::binary);
  FileHelper::saveFile(dir + "/publickey.dat", files.publicKey, std::ios::binary);
}

// As the application does at start-up: the key read whole, the three files as streams.
void load(const std::string& dir) {
  bench_support::NormalEngine harness(io::file::FileHelper::loadFile(dir + "/publickey.dat"));
  io::file::IFStreamImpl definitions(dir + "/definitions.xml.ves", std::ios::binary);
  io::file::IFStreamImpl signature(dir + "/definitions-sig.xml", std::ios::binary);
  io::file::IFStreamImpl permanent(dir + "/permanent-definitions.xml.ves", std::ios::binary);
  const auto start = std::chrono::steady_clock::now();
  harness.engine.loadDefinitions(definitions, signature, permanent);
  const auto model = harness.engine.getDefinitions();
  std::cout << "loaded " << model->domainDefinitions.size() + model->rangeDefinitions.size() +
                                model->hostDefinitions.size()
            << " entries in "
            << std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count()
            << " ms\n";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  try {
    if (command == "write" && argc == 4) {
      write(argv[2], std::atoll(argv[3]));
    } else if (command == "load" && argc == 3) {
      load(argv[2]);
    } else {
      return usage();
    }
  } catch (const exceptions::Exception& e) {
    std::cerr << e.getMessage() << "\n";
    return 1;
  }
  return 0;
}
