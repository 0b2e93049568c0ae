// An update server for a test: vestrel-defs serve over a folder, on a free loopback port.
#pragma once

#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace testing_support {

class UpdateServerProcess {
 public:
  // Serves folder with the tool's further options (--throttle, --error-page, ...).
  // Throws std::runtime_error when the server does not start.
  explicit UpdateServerProcess(const std::string& folder, const std::vector<std::string>& options = {});

  // The address of path (no leading slash) on this server.
  std::string url(const std::string& path) const { return _base + path; }
  // Ends the server; the requests it answered, "GET TARGET STATUS USER-AGENT" each.
  std::vector<std::string> stopAndListRequests();

 private:
  ChildProcess _process;
  std::string _base;
};

}  // namespace testing_support
