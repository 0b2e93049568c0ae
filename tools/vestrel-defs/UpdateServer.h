// vestrel-defs serve: a small HTTP server of a publisher's folder, with ways to misbehave
// for tests of the update.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vestrel_defs {

struct ServeOptions {
  std::string folder;
  std::string address = "127.0.0.1";
  int port = 0;  // 0: a free port
  // File names the misbehaviour below applies to; empty: every request.
  std::vector<std::string> affected;
  std::uint32_t throttle = 0;  // body bytes per second; 0: full speed
  int errorStatus = 0;         // answer with an error page of this status
  std::optional<std::uint64_t> closeAfter;  // close the connection after this many body bytes
  std::optional<std::uint64_t> stallAfter;  // stop sending, connection open, after this many
  bool endless = false;                     // a body that never ends
  std::string redirect;                     // answer with a redirect to this URL
};

// Serves until the process is ended. Prints "Serving FOLDER at URL" first, then one line
// per request: "GET TARGET STATUS USER-AGENT". Returns only when the port cannot be bound.
int serve(const ServeOptions& options);

}  // namespace vestrel_defs
