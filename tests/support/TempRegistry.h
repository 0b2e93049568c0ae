// A fresh registry store for one test: every registry call uses it while it lives.
#pragma once

#include <string>

#include "support/TempDirectory.h"

namespace testing_support {

class TempRegistry {
 public:
  TempRegistry();
  ~TempRegistry();
  TempRegistry(const TempRegistry&) = delete;
  TempRegistry& operator=(const TempRegistry&) = delete;

  const std::string& storePath() const { return _storePath; }
  const TempDirectory& directory() const { return _directory; }

 private:
  TempDirectory _directory;
  std::string _storePath;
};

}  // namespace testing_support
