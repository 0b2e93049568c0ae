// Makes InternetSessionImpl downloads.
#include "windows/internet/InternetSessionFactoryImpl.h"

#include <curl/curl.h>

#include <mutex>

namespace windows::internet {

InternetSessionFactoryImpl::InternetSessionFactoryImpl(DownloadTimeouts timeouts) : _timeouts(timeouts) {
  // The client's global set-up is not safe against other threads; do it once, here.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::unique_ptr<InternetSession> InternetSessionFactoryImpl::createSession() {
  return std::make_unique<InternetSessionImpl>(_timeouts);
}

}  // namespace windows::internet
