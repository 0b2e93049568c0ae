// Makes the download objects the update procedure uses, one per fetch.
#pragma once

#include <memory>

#include "windows/internet/InternetSession.h"

namespace windows::internet {

class InternetSessionFactory {
 public:
  virtual ~InternetSessionFactory() = default;
  // A new, idle session; any thread.
  virtual std::unique_ptr<InternetSession> createSession() = 0;
};

}  // namespace windows::internet
