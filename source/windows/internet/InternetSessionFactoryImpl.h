// Makes InternetSessionImpl downloads.
#pragma once

#include "windows/internet/InternetSessionFactory.h"
#include "windows/internet/InternetSessionImpl.h"

namespace windows::internet {

class InternetSessionFactoryImpl : public InternetSessionFactory {
 public:
  // Prepares the web client for use by several threads; create it before any download.
  explicit InternetSessionFactoryImpl(DownloadTimeouts timeouts = {});
  std::unique_ptr<InternetSession> createSession() override;

 private:
  DownloadTimeouts _timeouts;
};

}  // namespace windows::internet
