// One download of one URL into memory, observable chunk by chunk and cancellable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cpp/com/dravix/products/vestrel/Observable.h"

namespace windows::internet {

class InternetSession : public com::dravix::products::vestrel::Observable {
 public:
  // The whole body that url delivered, whatever the server's status code (an error page
  // is content like any other). Listeners are told after every read of at most 1024
  // bytes, on the calling thread, and once more after the last, empty read. Only http
  // and https are followed, also on redirects. Throws CancelledException when cancel
  // was called before or during the download, InternetSessionException when the client
  // fails, the server stops sending for long, or the body exceeds maximumSize bytes.
  virtual std::vector<char> download(const std::string& url, std::uint32_t maximumSize) = 0;
  // The bytes received by the current or last download.
  virtual std::uint32_t getBytesRead() const = 0;
  // Ends a running download at once and makes every later one fail; from any thread.
  virtual void cancel() = 0;
};

}  // namespace windows::internet
