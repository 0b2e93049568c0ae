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
  // Applies a ".reg" file, named by its path or by its name in tests/data/registry/.
  void import(const std::string& regFile) const;
  const TempDirectory& directory() const { return _directory; }

 private:
  TempDirectory _directory;
  std::string _storePath;
};

}  // namespace testing_support
