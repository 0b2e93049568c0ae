// Installs a new pair of definitions and signature, old pair or new pair at every moment.
#include "cpp/com/dravix/products/vestrel/DefinitionsInstaller.h"

#include <filesystem>
#include <vector>

#include "exceptions/Assertion.h"
#include "io/file/FileErrorMessage.h"
#include "io/file/FileExceptions.h"
#include "io/file/FileHelper.h"
#include "platform/NativePath.h"
#include "platform/win32.h"

namespace com::dravix::products::vestrel {
namespace {

const std::string FOLDER = ".\\system\\";
const std::string DEFINITIONS = FOLDER + "definitions.xml.ves";
const std::string SIGNATURE = FOLDER + "definitions-sig.xml";
// Its presence says: an install is under way and the old pair is the valid one.
const std::string JOURNAL = FOLDER + "definitions-install.journal";
const std::string NEW = ".new";
const std::string OLD = ".old";

bool exists(const std::string& fileName) { return io::file::FileHelper::fileExists(fileName); }

// Renames from to to, replacing it, with both on disk before it returns.
bool move(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

void removeIfPresent(const std::string& fileName) {
  if (exists(fileName) && !DeleteFileA(fileName.c_str())) {
    exceptions::reportAssertion("DeleteFileA(" + fileName + ")", __FILE__, __LINE__);
  }
}

// A save cut short leaves its temporary file, named after the file it was to become.
void removeSaverLeftovers() {
  std::vector<std::string> leftovers;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(platform::nativePath(FOLDER), ec)) {
    const std::string name = entry.path().filename().string();
    for (const std::string& ours : {DEFINITIONS + NEW, SIGNATURE + NEW, JOURNAL}) {
      const std::string prefix = ours.substr(FOLDER.size());
      if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) leftovers.push_back(name);
    }
  }
  for (const std::string& name : leftovers) removeIfPresent(FOLDER + name);
}

[[noreturn]] void failMove(const std::string& from, const std::string& to) {
  const std::string message =
      io::file::fileErrorMessage("Could not move the file " + from + " to " + to + ".", to);
  DefinitionsInstaller::recover();
  throw io::file::CouldNotSaveFileException(message);
}

}  // namespace

void DefinitionsInstaller::install(const io::file::FileSaver& fileSaver, const std::string& definitions,
                                   const std::string& signature) {
  recover();
  try {
    fileSaver.saveFile(DEFINITIONS + NEW, definitions, {});
    fileSaver.saveFile(SIGNATURE + NEW, signature, {});
    fileSaver.saveFile(JOURNAL, "", {});
  } catch (...) {
    recover();
    throw;
  }
  for (const std::string& file : {DEFINITIONS, SIGNATURE}) {
    // A missing old file has nothing to keep.
    if (exists(file) && !move(file, file + OLD)) failMove(file, file + OLD);
  }
  for (const std::string& file : {DEFINITIONS, SIGNATURE}) {
    if (!move(file + NEW, file)) failMove(file + NEW, file);
  }
  if (!DeleteFileA(JOURNAL.c_str())) {
    const std::string message = io::file::fileErrorMessage("Could not delete the file " + JOURNAL + ".", JOURNAL);
    recover();
    throw io::file::CouldNotSaveFileException(message);
  }
  recover();
}

void DefinitionsInstaller::recover() noexcept {
  try {
    if (exists(JOURNAL)) {
      for (const std::string& file : {DEFINITIONS, SIGNATURE}) {
        if (exists(file + OLD) && !move(file + OLD, file)) {
          exceptions::reportAssertion("MoveFileExA(" + file + OLD + ")", __FILE__, __LINE__);
          return;  // keep the journal: the next recovery tries again
        }
      }
      removeIfPresent(JOURNAL);
    }
    for (const std::string& file : {DEFINITIONS, SIGNATURE}) {
      removeIfPresent(file + NEW);
      removeIfPresent(file + OLD);
    }
    removeSaverLeftovers();
  } catch (...) {
    exceptions::reportAssertion("false", __FILE__, __LINE__);
  }
}

}  // namespace com::dravix::products::vestrel
