// A download over the system's web client, with the system's proxy settings.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "windows/internet/InternetSession.h"

namespace windows::internet {

// How long a download waits for a server before it gives up.
struct DownloadTimeouts {
  // To connect (name resolution included).
  std::chrono::milliseconds connect{30000};
  // While a connected server sends nothing at all.
  std::chrono::milliseconds stall{60000};
};

// Threads: download runs on one thread (the update's worker) and tells its listeners
// there; cancel may come from any other. The lock guards the state and the transfer.
class InternetSessionImpl : public InternetSession {
 public:
  explicit InternetSessionImpl(DownloadTimeouts timeouts = {});
  ~InternetSessionImpl() override;
  InternetSessionImpl(const InternetSessionImpl&) = delete;
  InternetSessionImpl& operator=(const InternetSessionImpl&) = delete;

  std::vector<char> download(const std::string& url, std::uint32_t maximumSize) override;
  std::uint32_t getBytesRead() const override;
  void cancel() override;

 private:
  enum State : std::int32_t { IDLE = 0, RUNNING = 1, CANCELLING = 2 };
  // The client's handles for one download.
  class Transfer;

  // Throws CancelledException for url when cancellation was requested; under the lock.
  void checkCancelled(const std::string& url) const;
  // Closes and deletes the transfer under the lock.
  void closeTransfer();

  DownloadTimeouts _timeouts;
  std::atomic<std::uint32_t> _bytesRead{0};
  std::mutex _lock;
  std::unique_ptr<Transfer> _transfer;
  State _state = IDLE;
};

}  // namespace windows::internet
