// The dialog shown as a web page in the user's browser, served on the loopback interface.
#include "LoopbackHost.h"

#include <httplib.h>

#include <openssl/rand.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/NativePath.h"
#include "HtmlHostException.h"
#include "PageScript.h"

namespace tarvel {

namespace {

constexpr const char* LOOPBACK_ADDRESS = "127.0.0.1";
// A ping this often finds a page that has gone away.
constexpr std::chrono::milliseconds PING_INTERVAL{1000};
constexpr std::size_t SERVER_THREADS = 16;

// The page's half of the host: applies the pushes in order and reports what the user does.
constexpr const char* PAGE_SCRIPT_START = R"JS(
(function () {
  'use strict';
  var base = location.pathname.replace(/[^\/]*$/, '');
  var sequence = 0;
  var clickResults = {};
  var sending = Promise.resolve();
  var ended = false;

  function send(fields) {
    fields.sequence = String(sequence);
    var body = new URLSearchParams(fields).toString();
    sending = sending.then(function () {
      return fetch(base + 'event', {
        method: 'POST', body: body,
        headers: {'Content-Type': 'application/x-www-form-urlencoded'}
      });
    }).catch(function () {});
  }

  function states() {
    var boxes = document.querySelectorAll('input[type=checkbox][id]');
    var parts = [];
    for (var i = 0; i < boxes.length; i++)
      parts.push(encodeURIComponent(boxes[i].id) + ':' + (boxes[i].checked ? '1' : '0'));
    return parts.join(',');
  }

  function setChecked(id, checked) {
    var box = document.getElementById(id);
    if (box) box.checked = checked;
  }

  function apply(change) {
    if (change.op === 'init') {
      clickResults = change.clicks;
      if (change.title) document.title = change.title;
      for (var id in change.html) {
        var element = document.getElementById(id);
        if (element) element.innerHTML = change.html[id];
      }
      var style = document.getElementById('CtarvelDlgStyle');
      if (style) style.textContent = change.css;
      for (var box in change.checks) setChecked(box, change.checks[box]);
    } else if (change.op === 'html') {
      var target = document.getElementById(change.id);
      if (target) target.innerHTML = change.html;
    } else if (change.op === 'css') {
      var sheet = document.getElementById('CtarvelDlgStyle');
      if (sheet) sheet.textContent = change.css;
    } else if (change.op === 'check') {
      setChecked(change.id, change.checked);
    } else if (change.op === 'title') {
      document.title = change.title;
    } else if (change.op === 'about') {
      window.alert(change.caption + '\n\n' + change.text);
    }
    sequence = change.sequence;
  }

)JS";

// After the shared listeners: keys and the event stream.
constexpr const char* PAGE_SCRIPT_END = R"JS(

  document.addEventListener('keydown', function (event) {
    var code = event.keyCode;
    if (code === 116 || code === 168 || event.key === 'F5' || event.key === 'BrowserRefresh') {
      event.preventDefault();
      return;
    }
    if (code === 27 || code === 13) {
      event.preventDefault();
      send({type: 'key', key: String(code)});
    }
  }, true);

  var events = new EventSource(base + 'events');
  var lostTimer = null;
  events.onmessage = function (message) {
    if (lostTimer) { clearTimeout(lostTimer); lostTimer = null; }
    apply(JSON.parse(message.data));
  };
  events.onerror = function () {
    if (ended || lostTimer) return;
    lostTimer = setTimeout(function () {
      ended = true;
      events.close();
      document.title = 'tarvel has ended';
      var note = document.createElement('div');
      note.setAttribute('style', 'position:fixed;left:0;right:0;top:0;padding:8px;' +
          'background:#ffd;border-bottom:1px solid #aa8;font:13px sans-serif;z-index:99');
      note.textContent = 'tarvel has ended. You may close this page.';
      document.body.appendChild(note);
    }, 3000);
  };
})();
)JS";

std::string jsonString(const std::string& text) {
  std::string json = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': json += "\\\""; break;
      case '\\': json += "\\\\"; break;
      case '\n': json += "\\n"; break;
      case '\r': json += "\\r"; break;
      case '\t': json += "\\t"; break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          json += escaped;
        } else {
          json += static_cast<char>(c);
        }
    }
  }
  return json + "\"";
}

// Entries come out in the map's sorted key order. Once an entry has been written the string is
// longer than "{", so a comma goes before every entry but the first. An empty map gives "{}".
std::string jsonObject(const std::map<std::string, std::string>& values) {
  std::string json = "{";
  for (const auto& [key, value] : values) {
    if (json.size() > 1) json += ",";
    json += jsonString(key) + ":" + jsonString(value);
  }
  return json + "}";
}

// Built the same way as the string map, with each value written as a bare JSON true or false.
std::string jsonObject(const std::map<std::string, bool>& values) {
  std::string json = "{";
  for (const auto& [key, value] : values) {
    if (json.size() > 1) json += ",";
    json += jsonString(key) + ":" + (value ? "true" : "false");
  }
  return json + "}";
}

// Sixteen bytes from OpenSSL become 32 lowercase hex characters, high nibble first; byte 0xa7,
// say, gives "a7". If the generator fails, this throws instead of producing a secret.
std::string randomSecret() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1)
    throw HtmlHostException("Could not make a secret for the page's address.");
  static const char* hex = "0123456789abcdef";
  std::string secret;
  for (unsigned char b : bytes) {
    secret += hex[b >> 4];
    secret += hex[b & 15];
  }
  return secret;
}

// Compares without leaving the position of the first difference in the time taken.
bool sameSecret(const std::string& a, const std::string& b) {
  // The lengths may differ in time taken; only the byte contents are compared in uniform time. The
  // OR collects every differing bit, so the loop always runs the full length.
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

// Decodes %XX only where two hex digits follow, so "a%2Cb" becomes "a,b", while a lone "%", "%4"
// or "%zz" is copied literally. A "+" is left as it is rather than turned into a space.
std::string percentDecoded(const std::string& text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

// "id:1,id:0" as the page script writes it.
std::map<std::string, bool> parseStates(const std::string& text) {
  // Each part is split at its last colon and only the id is percent-decoded. Because the page
  // encodes ids with encodeURIComponent, colons and commas inside ids arrive as %3A and %2C and
  // cannot break the split. For example, "a%3Ab:1,c:0" gives {"a:b": true, "c": false}. Parts
  // without a colon are skipped, a value is true only when it is exactly "1", and a repeated id
  // keeps its last value.
  std::map<std::string, bool> states;
  std::stringstream parts(text);
  std::string part;
  while (std::getline(parts, part, ',')) {
    auto colon = part.rfind(':');
    if (colon == std::string::npos) continue;
    states[percentDecoded(part.substr(0, colon))] = part.substr(colon + 1) == "1";
  }
  return states;
}

// The extension after the last dot is lowercased first, so "LOGO.PNG" is served as image/png; an
// unknown or missing extension gets application/octet-stream.
std::string contentType(const std::string& path) {
  auto dot = path.rfind('.');
  std::string extension = dot == std::string::npos ? "" : path.substr(dot + 1);
  for (auto& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "gif") return "image/gif";
  if (extension == "png") return "image/png";
  if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
  if (extension == "ico") return "image/x-icon";
  if (extension == "css") return "text/css";
  return "application/octet-stream";
}

}  // namespace

// Keeps the HTTP server together with the dialog's current state, so that a page connecting at any
// time can be sent that whole state in one init event.
struct LoopbackHost::Server {
  struct Client {
    // Events queued for one open event stream that have not yet been written to it.
    std::deque<std::string> events;
  };

  // The secret is made here, so a failure of randomSecret throws out of LoopbackHost's
  // constructor.
  explicit Server(LoopbackHost& owner) : host(owner), secret(randomSecret()) {}

  LoopbackHost& host;
  httplib::Server http;
  std::thread listener;
  std::thread watchdog;
  // Stays 0 until start() binds; url() returns an empty string while it does.
  int port = 0;
  std::string secret;
  // "/" + secret + "/"; every route is registered below it.
  std::string prefix;
  // Together with origin, the exact values allowed() requires of the Host and Origin headers.
  std::string hostHeader;
  std::string origin;

  // Shared by the dialog's thread and the server's threads.
  std::mutex mutex;
  std::condition_variable changed;
  bool stopping = false;
  // The last content set for each element id, replayed to new pages by initEvent.
  std::map<std::string, std::string> html;  // with file addresses rewritten
  std::string css;
  std::string title;
  std::map<std::string, bool> checks;
  std::map<std::string, bool> clicks;
  // The last sequence number given with a change. Every pushed event carries it, and the page
  // echoes it back in its posts.
  std::uint64_t sequence = 0;
  std::list<std::shared_ptr<Client>> clients;
  // The position of a path in this vector is the N in its file/N address. Paths are only ever
  // appended, so an address handed to a page stays valid while the server runs.
  std::vector<std::string> files;
  // The number of open event streams; watch() closes the dialog only when this is 0.
  int connections = 0;
  // Keeps watch() from closing the dialog before the first page has connected, however long the
  // browser takes.
  bool everConnected = false;
  // Ensures pageClosed is posted at most once.
  bool closeSent = false;
  // When the most recent event stream ended; the grace time of watch() is measured from here.
  std::chrono::steady_clock::time_point lastGone;

  // Caller holds the mutex.
  void pushLocked(const std::string& event) {
    // Only pages connected now receive the event; a page that connects later gets the same state
    // through its init event.
    for (auto& client : clients) client->events.push_back(event);
    // Wakes the stream providers waiting in serveEvents as well as the watchdog.
    changed.notify_all();
  }

  void push(const std::string& event) {
    std::lock_guard lock(mutex);
    pushLocked(event);
  }

  // Replaces file:/// addresses by addresses this server answers; only the files named
  // in pages become reachable.
  std::string rewriteFileAddresses(const std::string& text) {
    static const std::string scheme = "file:///";
    std::string out;
    std::size_t pos = 0;
    std::lock_guard lock(mutex);
    for (;;) {
      std::size_t start = text.find(scheme, pos);
      if (start == std::string::npos) break;
      std::size_t end = text.find_first_of("\"'<> \t\r\n", start);
      if (end == std::string::npos) end = text.size();
      std::string path = platform::nativePath(percentDecoded(text.substr(start + scheme.size(), end - start - scheme.size())));
      if (!path.empty() && path[0] != '/') path = "/" + path;
      if (!insideFileRoot(path)) {
        // Left as it is: the browser will not load a file address into an http page.
        out += text.substr(pos, end - pos);
        pos = end;
        continue;
      }
      std::size_t index = 0;
      while (index < files.size() && files[index] != path) ++index;
      if (index == files.size()) files.push_back(path);
      out += text.substr(pos, start - pos) + prefix + "file/" + std::to_string(index);
      pos = end;
    }
    // Copies the text that follows the last address.
    return out + text.substr(pos);
  }

  // Whether path names a regular file below the file root, links resolved.
  bool insideFileRoot(const std::string& path) const {
    if (host._options.fileRoot.empty()) return false;
    std::error_code error;
    // Canonical paths resolve links and "..", so a link inside the root is judged by where it
    // points. A missing root or file sets error and the path is refused.
    const auto root = std::filesystem::canonical(host._options.fileRoot, error);
    if (error) return false;
    const auto file = std::filesystem::canonical(path, error);
    if (error || !std::filesystem::is_regular_file(file, error)) return false;
    const auto relative = file.lexically_relative(root);
    // A path outside the root relates through "..". With root /opt/x, /opt/y/a.png gives
    // "../y/a.png" and is refused, while /opt/x/img/a.png gives "img/a.png" and is accepted.
    return !relative.empty() && *relative.begin() != "..";
  }

  // Called with the mutex held. The page uses this one message to replace elements, style, check
  // boxes, click results and title.
  std::string initEvent() {
    return "{\"op\":\"init\",\"sequence\":" + std::to_string(sequence) + ",\"html\":" + jsonObject(html) +
           ",\"css\":" + jsonString(css) + ",\"checks\":" + jsonObject(checks) + ",\"clicks\":" +
           jsonObject(clicks) + ",\"title\":" + jsonString(title) + "}";
  }

  bool allowed(const httplib::Request& request) {
    if (request.get_header_value("Host") != hostHeader) return false;
    if (request.has_header("Origin") && request.get_header_value("Origin") != origin) return false;
    // Browsers send Origin with every POST; one without it did not come from the page.
    if (request.method != "GET" && request.get_header_value("Origin") != origin) return false;
    if (request.get_header_value("Sec-Fetch-Site") == "cross-site") return false;
    // The size test means the path is at least as long as the prefix. "/SECRET" without its
    // trailing slash is therefore refused, while "/SECRET/" and anything below it are compared
    // with sameSecret.
    return request.path.size() > prefix.size() - 1 &&
           sameSecret(request.path.substr(0, prefix.size()), prefix);
  }

  void serveEvents(httplib::Response& response) {
    // The init event is queued before the client is listed, so a page's first message is always
    // the full state and later pushes follow it in order.
    auto client = std::make_shared<Client>();
    {
      std::lock_guard lock(mutex);
      client->events.push_back(initEvent());
      clients.push_back(client);
      ++connections;
      everConnected = true;
    }
    response.set_header("Cache-Control", "no-store");
    response.set_chunked_content_provider(
        "text/event-stream",
        [this, client](std::size_t, httplib::DataSink& sink) {
          std::deque<std::string> ready;
          {
            std::unique_lock lock(mutex);
            // Each provider call waits up to PING_INTERVAL. If nothing arrives it writes ": ping",
            // an eight-byte comment line that EventSource ignores; a failed write shows that the
            // page has gone and ends the stream.
            changed.wait_for(lock, PING_INTERVAL, [&] { return stopping || !client->events.empty(); });
            // Returning false ends the stream, which keeps stop() from waiting on an open page.
            if (stopping) return false;
            // The swap takes every queued event and leaves the queue empty, so the writing happens
            // outside the mutex and a slow page does not hold up pushes.
            ready.swap(client->events);
          }
          if (ready.empty()) return sink.write(": ping\n\n", 8);
          for (const auto& event : ready) {
            // jsonString escapes newlines, so each event is a single data line followed by the
            // blank line that ends it.
            std::string data = "data: " + event + "\n\n";
            if (!sink.write(data.data(), data.size())) return false;
          }
          return true;
        },
        [this, client](bool) {
          std::lock_guard lock(mutex);
          clients.remove(client);
          --connections;
          lastGone = std::chrono::steady_clock::now();
        });
  }

  // Runs on a server thread; host.post moves the actual handling onto the dialog's thread through
  // the queue. An event with a missing or non-numeric sequence is dropped, and unknown types are
  // ignored; the caller still answers 204 in either case.
  void servePageEvent(const httplib::Request& request) {
    std::string type = request.get_param_value("type");
    std::uint64_t pageSequence = 0;
    try {
      pageSequence = std::stoull(request.get_param_value("sequence"));
    } catch (const std::exception&) {
      return;
    }
    std::string id = request.get_param_value("id");
    if (type == "click") {
      auto states = parseStates(request.get_param_value("states"));
      host.post([this, id, states, pageSequence] { host.pageClicked(id, states, pageSequence); });
    } else if (type == "change") {
      bool checked = request.get_param_value("checked") == "1";
      host.post([this, id, checked] { host.pageCheckboxChanged(id, checked); });
    } else if (type == "key") {
      // atoi gives 0 for text that is not a number.
      int key = std::atoi(request.get_param_value("key").c_str());
      host.post([this, key] { host.pageKeyDown(key); });
    }
  }

  void serveFile(const httplib::Request& request, httplib::Response& response) {
    std::string path;
    {
      std::lock_guard lock(mutex);
      // The route's pattern admits only digits. An index that rewriteFileAddresses never handed
      // out gets 404.
      std::size_t index = std::strtoul(request.matches[1].str().c_str(), nullptr, 10);
      if (index >= files.size()) {
        response.status = 404;
        return;
      }
      path = files[index];
    }
    // The file is read afresh on each request, whole, into memory; a file removed since it was
    // named gets 404.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
      response.status = 404;
      return;
    }
    std::ostringstream content;
    content << file.rdbuf();
    response.set_content(content.str(), contentType(path).c_str());
  }

  void start() {
    // Each open page holds one server thread for its event stream, and a browser keeps a
    // few idle connections open besides; the library's default pool of 8 is too tight.
    http.new_task_queue = [] { return new httplib::ThreadPool(SERVER_THREADS); };
    // Picks any free port on the loopback address. The prefix, Host and Origin below all depend on
    // it, so they are set only after binding.
    port = http.bind_to_any_port(LOOPBACK_ADDRESS);
    if (port <= 0) throw HtmlHostException("Could not open a port on 127.0.0.1 for the page.");
    prefix = "/" + secret + "/";
    hostHeader = std::string(LOOPBACK_ADDRESS) + ":" + std::to_string(port);
    origin = "http://" + hostHeader;

    // Runs before every route, so no handler is reached by a request that allowed() refuses.
    http.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
      if (allowed(request)) return httplib::Server::HandlerResponse::Unhandled;
      response.status = 403;
      response.set_content("Forbidden\n", "text/plain");
      return httplib::Server::HandlerResponse::Handled;
    });
    http.set_post_routing_handler([](const httplib::Request&, httplib::Response& response) {
      response.set_header("X-Frame-Options", "DENY");
      response.set_header("Referrer-Policy", "no-referrer");
      // The event stream sets its own Cache-Control header, and this keeps it.
      if (!response.has_header("Cache-Control")) response.set_header("Cache-Control", "no-store");
    });
    http.Get(prefix, [this](const httplib::Request&, httplib::Response& response) {
      std::string document = host.shellDocument();
      std::string script = "<script src=\"" + prefix + "page.js\"></script>\n";
      auto headEnd = document.find("</head>");
      // The script goes just before </head>, or at the end when the document has none. It is
      // loaded by its absolute prefixed path.
      document.insert(headEnd == std::string::npos ? document.size() : headEnd, script);
      response.set_content(document, "text/html; charset=utf-8");
    });
    http.Get(prefix + "page.js", [](const httplib::Request&, httplib::Response& response) {
      // Built once, on the first request, from the start of the script, the shared listeners and
      // the key and stream part.
      static const std::string script = std::string(PAGE_SCRIPT_START) + PAGE_EVENT_LISTENERS + PAGE_SCRIPT_END;
      response.set_content(script, "text/javascript; charset=utf-8");
    });
    http.Get(prefix + "events", [this](const httplib::Request&, httplib::Response& response) {
      serveEvents(response);
    });
    http.Post(prefix + "event", [this](const httplib::Request& request, httplib::Response& response) {
      servePageEvent(request);
      response.status = 204;
    });
    http.Get(prefix + "file/([0-9]+)", [this](const httplib::Request& request, httplib::Response& response) {
      serveFile(request, response);
    });

    // The listener serves until http.stop(); the watchdog runs until stopping is set.
    listener = std::thread([this] { http.listen_after_bind(); });
    watchdog = std::thread([this] { watch(); });
  }

  // Closes the dialog once the last page has been gone for the grace time.
  void watch() {
    // Holds the mutex except while waiting, waking every 200 ms or on any notify. For example,
    // with closeGrace at 5000 ms the dialog closes about five seconds after the last page goes,
    // unless a reload reconnects first and makes connections positive again.
    std::unique_lock lock(mutex);
    while (!stopping) {
      changed.wait_for(lock, std::chrono::milliseconds(200));
      if (stopping || closeSent || !everConnected || connections > 0) continue;
      if (std::chrono::steady_clock::now() - lastGone < host._options.closeGrace) continue;
      closeSent = true;
      // Posted rather than called, so pageClosed runs on the dialog's thread.
      host.post([this] { host.pageClosed(); });
    }
  }

  void stop() {
    {
      std::lock_guard lock(mutex);
      // Set under the lock so that waiting stream providers and the watchdog see it when the
      // notify wakes them.
      stopping = true;
    }
    changed.notify_all();
    http.stop();
    if (listener.joinable()) listener.join();
    if (watchdog.joinable()) watchdog.join();
  }
};

LoopbackHost::LoopbackHost(LoopbackOptions options)
    : _options(std::move(options)), _server(std::make_unique<Server>(*this)) {}

// Stopping here, in the destructor's body, joins the server threads while _queue and _options,
// which they use, still exist.
LoopbackHost::~LoopbackHost() { _server->stop(); }

std::string LoopbackHost::url() const {
  if (_server->port <= 0) return "";
  return _server->origin + _server->prefix;
}

void LoopbackHost::open_impl() {
  {
    std::lock_guard lock(_server->mutex);
    // Set before start(), so even the first page's init event carries the click results.
    _server->clicks = clickResults();
  }
  _server->start();
  // The address is announced before the browser is opened.
  if (_options.announce) _options.announce(url());
  if (_options.openBrowser) _options.openBrowser(url());
}

// Blocks the dialog's thread, running tasks posted by the server threads until quit_impl.
void LoopbackHost::run_impl() { _queue.run(); }

void LoopbackHost::quit_impl() { _queue.quit(); }

void LoopbackHost::post_impl(std::function<void()> task) { _queue.post(std::move(task)); }

void LoopbackHost::setInnerHtml_impl(const std::string& id, const std::string& html, std::uint64_t sequence) {
  // Rewritten before the lock is taken, because rewriteFileAddresses locks the same non-recursive
  // mutex itself and would deadlock under it.
  std::string shown = _server->rewriteFileAddresses(html);
  std::lock_guard lock(_server->mutex);
  _server->html[id] = shown;
  _server->sequence = sequence;
  // Ids and boxes of the old content are gone with it.
  _server->checks = checkboxStates();
  // The page receives the rewritten HTML, the same text that is stored for later init events.
  _server->pushLocked("{\"op\":\"html\",\"sequence\":" + std::to_string(sequence) + ",\"id\":" + jsonString(id) +
                      ",\"html\":" + jsonString(shown) + "}");
}

void LoopbackHost::setStyleText_impl(const std::string& css, std::uint64_t sequence) {
  std::lock_guard lock(_server->mutex);
  _server->css = css;
  _server->sequence = sequence;
  _server->pushLocked("{\"op\":\"css\",\"sequence\":" + std::to_string(sequence) + ",\"css\":" + jsonString(css) + "}");
}

void LoopbackHost::setChecked_impl(const std::string& id, bool checked, std::uint64_t sequence) {
  std::lock_guard lock(_server->mutex);
  _server->checks[id] = checked;
  _server->sequence = sequence;
  _server->pushLocked("{\"op\":\"check\",\"sequence\":" + std::to_string(sequence) + ",\"id\":" + jsonString(id) +
                      ",\"checked\":" + (checked ? "true" : "false") + "}");
}

// No sequence is given here, so the event reuses the last one and the page's echoed sequence stays
// the same.
void LoopbackHost::setTitle_impl(const std::string& title) {
  std::lock_guard lock(_server->mutex);
  _server->title = title;
  _server->pushLocked("{\"op\":\"title\",\"sequence\":" + std::to_string(_server->sequence) +
                      ",\"title\":" + jsonString(title) + "}");
}

void LoopbackHost::showAboutBox_impl(const std::string& caption, const std::vector<std::string>& lines) {
  std::string text;
  // The lines are joined with newlines and no trailing newline. The box is only pushed and not
  // stored, so a page that connects later does not show it.
  for (const auto& line : lines) text += (text.empty() ? "" : "\n") + line;
  _server->push("{\"op\":\"about\",\"sequence\":" + std::to_string(_server->sequence) + ",\"caption\":" +
                jsonString(caption) + ",\"text\":" + jsonString(text) + "}");
}

}  // namespace tarvel
