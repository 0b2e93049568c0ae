// vestrel-defs serve: a small HTTP server of a publisher's folder, with ways to misbehave
// for tests of the update.
#include "UpdateServer.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>

namespace vestrel_defs {
namespace {

// Bytes per write when no throttle is set: 64 KiB.
constexpr std::size_t FULL_SPEED_CHUNK = 64 * 1024;
// Longest a stalled answer keeps its connection open.
constexpr auto LONGEST_STALL = std::chrono::minutes(10);

// Request handlers can run on several threads at once; the mutex keeps each printed line whole.
std::mutex outputMutex;

// std::endl flushes, so a process reading the output sees each line as soon as it is logged.
void logLine(const std::string& line) {
  std::lock_guard<std::mutex> lock(outputMutex);
  std::cout << line << std::endl;
}

// All error pages share one body; only the status in the title and heading changes.
std::string errorPage(int status) {
  const std::string title = "Error " + std::to_string(status);
  return "<!DOCTYPE html>\n<html><head><title>" + title + "</title></head><body><h1>" + title +
         "</h1><p>The requested document could not be delivered.</p></body></html>\n";
}

// The file a request path names inside folder; none for paths that leave it.
std::optional<std::filesystem::path> fileFor(const std::filesystem::path& folder, const std::string& path) {
  // relative_path() drops any root, so "/a/b.xml" becomes "a/b.xml" below folder. Any ".."
  // component is refused, so no request can reach outside folder.
  const std::filesystem::path relative = std::filesystem::path(path).relative_path();
  for (const auto& part : relative) {
    if (part == "..") return std::nullopt;
  }
  const std::filesystem::path file = folder / relative;
  std::error_code ec;
  // Folders, missing paths and failed checks all give no file, and the request gets a 404.
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  return file;
}

// Reads the whole file as binary, with no translation of line ends.
std::string contents(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Sends body with the options' speed, and stops where they say.
class BodySender {
 public:
  // Holds its own copy of the options and the body. The provider lambdas share it through a
  // shared_ptr, so it outlives the request handler.
  BodySender(const ServeOptions& options, std::string body) : _options(options), _body(std::move(body)) {}

  // httplib calls this with the offset of the next byte and the bytes still due; returning false
  // ends the connection. Example: with closeAfter 100, no throttle, and offset 0 with length 1000,
  // the chunk is min(1000, 65536) = 1000, clamped to 100 − 0 = 100. The next call, at offset 100,
  // returns false.
  bool send(std::size_t offset, std::size_t length, httplib::DataSink& sink) const {
    // closeAfter is checked before stallAfter, so when both are reached the connection closes.
    if (_options.closeAfter && offset >= *_options.closeAfter) return false;
    if (_options.stallAfter && offset >= *_options.stallAfter) return stall(sink);
    std::size_t chunk = std::min(length, chunkSize());
    // Clamping to each limit sends exactly the limit's byte count before the cut.
    for (const auto& limit : {_options.closeAfter, _options.stallAfter}) {
      if (limit) chunk = std::min<std::size_t>(chunk, *limit - offset);
    }
    // A failed write means the client is gone, and returning false stops the response.
    if (!sink.write(_body.data() + offset, chunk)) return false;
    pause(chunk);
    return true;
  }

  // Endless bodies repeat the file (or a filler when it is empty).
  bool sendEndless(std::size_t offset, httplib::DataSink& sink) const {
    // Starts as filler 'x' bytes, which stay when the file is empty.
    std::string chunk(chunkSize(), 'x');
    if (!_body.empty()) {
      // The modulo wraps around the body, continuing from the offset of earlier calls. With body
      // "abc" and offset 2, the chunk begins "cab".
      for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = _body[(offset + i) % _body.size()];
    }
    // Returns false only when a write fails, so the body ends only when the client stops taking
    // it.
    if (!sink.write(chunk.data(), chunk.size())) return false;
    pause(chunk.size());
    return true;
  }

 private:
  // At throttle / 10 bytes per write, with at least 1: throttle 5 gives 0, raised to 1.
  std::size_t chunkSize() const {
    // Ten writes a second when throttled.
    return _options.throttle == 0 ? FULL_SPEED_CHUNK : std::max<std::size_t>(1, _options.throttle / 10);
  }

  void pause(std::size_t sent) const {
    if (_options.throttle == 0) return;
    // Waits sent / throttle seconds, in microseconds. At throttle 1000 a 100-byte chunk waits
    // 100000 µs, which gives ten writes a second.
    std::this_thread::sleep_for(std::chrono::microseconds(sent * 1000000 / _options.throttle));
  }

  // Polls every 100 ms while the client stays connected, for at most LONGEST_STALL, then returns
  // false to close the connection.
  static bool stall(httplib::DataSink& sink) {
    const auto end = std::chrono::steady_clock::now() + LONGEST_STALL;
    while (sink.is_writable() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  ServeOptions _options;
  std::string _body;
};

}  // namespace

// The handler below captures options and folder by reference; that holds because listen_after_bind
// blocks inside this call.
int serve(const ServeOptions& options) {
  // A client that hangs up must not end the server.
  std::signal(SIGPIPE, SIG_IGN);
  const std::filesystem::path folder = options.folder;
  httplib::Server server;
  // The pattern ".*" routes every GET path to this one handler.
  server.Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
    const std::string name = std::filesystem::path(request.path).filename().string();
    // An empty affected list means every file name is affected; otherwise only the last path
    // component is compared.
    const bool affected = options.affected.empty() ||
                          std::find(options.affected.begin(), options.affected.end(), name) != options.affected.end();
    const std::optional<std::filesystem::path> file = fileFor(folder, request.path);
    // The order below is redirect, then error page, then 404, then the file. A redirect or an
    // error page applies even when the file does not exist.
    if (affected && !options.redirect.empty()) {
      response.set_redirect(options.redirect);
    } else if (affected && options.errorStatus != 0) {
      response.status = options.errorStatus;
      response.set_content(errorPage(options.errorStatus), "text/html");
    } else if (!file) {
      response.status = 404;
      response.set_content(errorPage(404), "text/html");
    } else {
      // The whole file is loaded per request, so changes to the folder show on the next request.
      std::string body = contents(*file);
      const std::size_t size = body.size();
      // Unaffected files get default options: full speed with no limits.
      auto sender = std::make_shared<BodySender>(affected ? options : ServeOptions{}, std::move(body));
      if (size == 0 && !(affected && options.endless)) {
        // A streamed empty body would go without a length.
        response.set_content("", "application/octet-stream");
      } else if (affected && options.endless) {
        // An endless body has no length, so it is sent chunked.
        response.set_chunked_content_provider(
            "application/octet-stream",
            [sender](std::size_t offset, httplib::DataSink& sink) { return sender->sendEndless(offset, sink); });
      } else {
        // With a known size, httplib asks for the bytes in pieces through send() until size bytes
        // are sent or send returns false.
        response.set_content_provider(size, "application/octet-stream",
                                      [sender](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                        return sender->send(offset, length, sink);
                                      });
      }
    }
    // A streamed body gets its status (200) when it is sent.
    const int status = response.status == -1 ? 200 : response.status;
    // The line is logged once the answer is set up, before the body is streamed.
    logLine("GET " + request.target + " " + std::to_string(status) + " " +
            request.get_header_value("User-Agent"));
  });
  // Port 0 lets the system choose one, and bind_to_any_port returns it. A given port that fails to
  // bind becomes -1.
  const int port = options.port == 0 ? server.bind_to_any_port(options.address)
                                     : (server.bind_to_port(options.address, options.port) ? options.port : -1);
  if (port < 0) {
    std::cerr << "vestrel-defs: cannot listen on " << options.address << " port " << options.port << "\n";
    return 2;
  }
  // The URL carries the port actually bound, so a caller that asked for port 0 learns it from this
  // line.
  logLine("Serving " + options.folder + " at http://" + options.address + ":" + std::to_string(port) + "/");
  // Blocks while the server runs; whatever ends the listening, serve returns 2, the tool's error
  // status.
  server.listen_after_bind();
  return 2;
}

}  // namespace vestrel_defs
