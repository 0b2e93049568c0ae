// An update server for a test: vestrel-defs serve over a folder, on a free loopback port.
#include "support/UpdateServerProcess.h"

#include <signal.h>

#include <stdexcept>

namespace testing_support {
namespace {

// The command is the tool, "serve" and the folder, followed by the caller's options in their given
// order.
std::vector<std::string> serveCommand(const std::string& folder, const std::vector<std::string>& options) {
  std::vector<std::string> command = {VESTREL_DEFS_TOOL, "serve", folder};
  command.insert(command.end(), options.begin(), options.end());
  return command;
}

}  // namespace

UpdateServerProcess::UpdateServerProcess(const std::string& folder, const std::vector<std::string>& options)
    : _process(serveCommand(folder, options)) {
  std::string line;
  // The first output line must contain " at ", and the rest of that line becomes the base URL. For
  // a line "serving at X", _base is "X" and url("a") is "Xa". With no output at all, the error
  // message ends at the colon.
  const std::string::size_type at = _process.readLine(line) ? line.find(" at ") : std::string::npos;
  if (at == std::string::npos) throw std::runtime_error("the update server did not start: " + line);
  _base = line.substr(at + 4);
}

std::vector<std::string> UpdateServerProcess::stopAndListRequests() {
  // The server is sent SIGTERM, and its remaining output is read to end of file, one request per
  // line. It is reaped only after the pipe is drained.
  _process.kill(SIGTERM);
  std::vector<std::string> requests;
  std::string line;
  while (_process.readLine(line)) requests.push_back(line);
  _process.wait();
  return requests;
}

}  // namespace testing_support
