// The program's entry: hands the command line to start-up.
#include "tarvelApp.h"
#include "util/parser/CommandLine.h"

int main(int argc, char** argv) {
  tarvel::CtarvelApp app(util::parser::CommandLine::join(argc, argv));
  app.InitInstance();
  return app.failed() ? 1 : 0;
}
