// The program's start-up: builds the engine and everything it needs, runs the dialog,
// and tears it all down again.
#pragma once

#include <string>

#include "platform/win32.h"

namespace tarvel {

class CtarvelApp {
 public:
  // commandLine: the program's command line as one text (CommandLine::join).
  explicit CtarvelApp(std::string commandLine);

  // Does the program's whole work on the calling thread and returns FALSE, so that no
  // message loop follows. Every failure ends in one error box and a clean exit.
  BOOL InitInstance();
  // Whether InitInstance ended with an error box.
  bool failed() const { return _failed; }

 private:
  std::string _commandLine;
  bool _failed = false;
};

}  // namespace tarvel
