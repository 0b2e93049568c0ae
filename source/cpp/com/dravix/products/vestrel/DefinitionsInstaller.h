// Installs a new pair of definitions and signature so that, whenever the process stops,
// the folder holds the old pair or the new one, never a mix.
#pragma once

#include <string>

#include "io/file/FileOperations.h"

namespace com::dravix::products::vestrel {

// The pair ".\system\definitions.xml.ves" and ".\system\definitions-sig.xml". An install
// writes the new files beside the old ones, writes a journal file, moves the old pair
// aside and the new pair in, and removes the journal: that removal is the moment the new
// pair takes effect. While the journal exists the old pair is the valid one, so recover
// (run before the files are read) moves it back; without a journal it only clears
// leftovers.
class DefinitionsInstaller {
 public:
  // Throws CouldNotSaveFileException, the old pair back in place, when a step fails.
  static void install(const io::file::FileSaver& fileSaver, const std::string& definitions,
                      const std::string& signature);
  // Undoes an install that did not finish. Never throws; a step that fails is reported
  // as an assertion.
  static void recover() noexcept;
};

}  // namespace com::dravix::products::vestrel
