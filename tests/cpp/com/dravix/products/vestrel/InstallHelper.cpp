// Installs two definition pairs in turn, for ever, printing a line after each install: the
// process the installer's kill test ends at random moments.
// Usage: vestrel_install_helper FOLDER (holding system/ and the pairs a.ves, a-sig.xml,
// b.ves, b-sig.xml).
#include <unistd.h>

#include <iostream>

#include "cpp/com/dravix/products/vestrel/DefinitionsInstaller.h"
#include "io/file/FileHelper.h"
#include "io/file/FileOperations.h"

int main(int argc, char** argv) {
  if (argc != 2 || ::chdir(argv[1]) != 0) return 2;
  using io::file::FileHelper;
  const std::string pairs[2][2] = {
      {FileHelper::loadFile("a.ves"), FileHelper::loadFile("a-sig.xml")},
      {FileHelper::loadFile("b.ves"), FileHelper::loadFile("b-sig.xml")},
  };
  const io::file::FileSaverImpl saver;
  for (int turn = 0;; turn = 1 - turn) {
    com::dravix::products::vestrel::DefinitionsInstaller::install(saver, pairs[turn][0], pairs[turn][1]);
    std::cout << (turn == 0 ? "a" : "b") << std::endl;
  }
}
