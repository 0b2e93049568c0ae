// Downloads over libcurl. A multi handle drives the transfer so that cancel, from another
// thread, can wake a transfer that waits for data and end it at once.
#include "windows/internet/InternetSessionImpl.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>

#include "platform/UniqueHandle.h"
#include "platform/errorresources/SystemErrors.h"
#include "platform/win32.h"
#include "util/MethodCaller.h"
#include "windows/internet/InternetSessionExceptions.h"

namespace windows::internet {
namespace {

constexpr std::size_t READ_SIZE = 1024;
constexpr const char* USER_AGENT = "Microsoft Internet Browser";
// Longest wait in poll between two looks at the cancellation state; cancel wakes it
// earlier, so this only bounds the cost of a lost wake-up.
constexpr int POLL_MILLISECONDS = 1000;

struct EasyPolicy {
  using Handle = CURL*;
  static Handle invalid() noexcept { return nullptr; }
  static void close(Handle handle) noexcept { curl_easy_cleanup(handle); }
};

struct MultiPolicy {
  using Handle = CURLM*;
  static Handle invalid() noexcept { return nullptr; }
  static void close(Handle handle) noexcept { curl_multi_cleanup(handle); }
};

std::string failureMessage(const std::string& firstLine, const std::string& url, const std::string& systemText) {
  return firstLine + "Error connecting or downloading data from: " + url + "\n" + systemText;
}

// The system's text for the failures a user meets most, as WinInet words them; the
// client's own text for the rest.
std::string systemText(CURLcode code, const char* clientText) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return platform::errorresources::SystemErrors::map(ERROR_INTERNET_NAME_NOT_RESOLVED);
    case CURLE_COULDNT_CONNECT: return platform::errorresources::SystemErrors::map(ERROR_INTERNET_CANNOT_CONNECT);
    case CURLE_OPERATION_TIMEDOUT: return platform::errorresources::SystemErrors::map(ERROR_INTERNET_TIMEOUT);
    default:
      return std::string("System error message: ") + (clientText[0] != '\0' ? clientText : curl_easy_strerror(code));
  }
}

}  // namespace

class InternetSessionImpl::Transfer {
 public:
  Transfer(const std::string& url, std::uint32_t maximumSize, const DownloadTimeouts& timeouts)
      : _multi(curl_multi_init()), _easy(curl_easy_init()), _maximumSize(maximumSize) {
    if (!_multi || !_easy) throw std::bad_alloc();
    CURL* easy = _easy.get();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, USER_AGENT);
    // Never fetch anything but web pages, also not where a redirect leads.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect.count()));
    // A server that sends nothing for the stall time is given up (whole seconds).
    const long stallSeconds = static_cast<long>(std::max<std::int64_t>(1, (timeouts.stall.count() + 999) / 1000));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, stallSeconds);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, _errorText);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    if (curl_multi_add_handle(_multi.get(), easy) != CURLM_OK) throw std::bad_alloc();
  }

  ~Transfer() { curl_multi_remove_handle(_multi.get(), _easy.get()); }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Makes a wait in poll return; from any thread.
  void wakeUp() { curl_multi_wakeup(_multi.get()); }

  // Moves the transfer on without blocking; false once it has ended.
  bool perform() {
    int running = 0;
    const CURLMcode code = curl_multi_perform(_multi.get(), &running);
    if (code != CURLM_OK) {
      _result = CURLE_RECV_ERROR;
      std::snprintf(_errorText, sizeof _errorText, "%s", curl_multi_strerror(code));
      return false;
    }
    if (running != 0) return true;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(_multi.get(), &left)) {
      if (message->msg == CURLMSG_DONE) _result = message->data.result;
    }
    return false;
  }

  // Waits for data, for the poll interval at most, or until woken.
  void wait() { curl_multi_poll(_multi.get(), nullptr, 0, POLL_MILLISECONDS, nullptr); }

  // Bytes received since the last call.
  std::string takeReceived() { return std::exchange(_received, std::string()); }

  CURLcode result() const { return _result; }
  bool tooLarge() const { return _tooLarge; }
  const char* errorText() const { return _errorText; }
  std::uint32_t maximumSize() const { return _maximumSize; }

 private:
  static std::size_t onData(char* data, std::size_t size, std::size_t count, void* user) {
    auto* self = static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    if (length > self->_maximumSize - self->_total) {
      self->_tooLarge = true;
      return 0;  // the client ends the transfer with a write error
    }
    self->_total += static_cast<std::uint32_t>(length);
    self->_received.append(data, length);
    return length;
  }

  platform::UniqueHandle<MultiPolicy> _multi;
  platform::UniqueHandle<EasyPolicy> _easy;
  std::uint32_t _maximumSize;
  std::uint32_t _total = 0;
  std::string _received;
  bool _tooLarge = false;
  CURLcode _result = CURLE_OK;
  char _errorText[CURL_ERROR_SIZE] = {};
};

InternetSessionImpl::InternetSessionImpl(DownloadTimeouts timeouts) : _timeouts(timeouts) {}

InternetSessionImpl::~InternetSessionImpl() { closeTransfer(); }

std::vector<char> InternetSessionImpl::download(const std::string& url, std::uint32_t maximumSize) {
  std::vector<char> result;
  result.reserve(READ_SIZE);
  _bytesRead = 0;
  const util::MethodCaller<InternetSessionImpl> closer(this, &InternetSessionImpl::closeTransfer);
  Transfer* transfer = nullptr;
  {
    std::lock_guard<std::mutex> lock(_lock);
    checkCancelled(url);
    _state = IDLE;
    _transfer = std::make_unique<Transfer>(url, maximumSize, _timeouts);
    transfer = _transfer.get();
    _state = RUNNING;
  }
  bool running = true;
  while (running) {
    running = transfer->perform();
    // Hand what arrived over in reads of at most 1024 bytes, each told to the listeners.
    const std::string received = transfer->takeReceived();
    for (std::size_t offset = 0; offset < received.size(); offset += READ_SIZE) {
      const std::size_t length = std::min(READ_SIZE, received.size() - offset);
      _bytesRead += static_cast<std::uint32_t>(length);
      result.insert(result.end(), received.data() + offset, received.data() + offset + length);
      notifyListeners();
    }
    {
      std::lock_guard<std::mutex> lock(_lock);
      checkCancelled(url);
    }
    if (running) transfer->wait();
  }
  if (transfer->result() != CURLE_OK) {
    std::lock_guard<std::mutex> lock(_lock);
    checkCancelled(url);
    if (transfer->tooLarge()) {
      throw InternetSessionException(failureMessage(
          "CFileException* e\n", url,
          "System error message: The download is larger than the " + std::to_string(transfer->maximumSize()) +
              " bytes allowed."));
    }
    throw InternetSessionException(failureMessage("CInternetException* e:\n", url,
                                                  systemText(transfer->result(), transfer->errorText())));
  }
  // The last, empty read.
  notifyListeners();
  return result;
}

std::uint32_t InternetSessionImpl::getBytesRead() const { return _bytesRead; }

void InternetSessionImpl::cancel() {
  std::lock_guard<std::mutex> lock(_lock);
  _state = CANCELLING;
  if (_transfer) _transfer->wakeUp();
}

void InternetSessionImpl::checkCancelled(const std::string& url) const {
  if (_state == CANCELLING) throw CancelledException("Internet connection to " + url + " cancelled.");
}

void InternetSessionImpl::closeTransfer() {
  std::lock_guard<std::mutex> lock(_lock);
  _transfer.reset();
}

}  // namespace windows::internet
