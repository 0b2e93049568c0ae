// The update procedure as the engine uses it: fetch, verify and install newer definitions.
#pragma once

#include <cstdint>
#include <string>

#include "compression/CompressionStream.h"
#include "cpp/com/dravix/products/vestrel/Observable.h"
#include "io/file/FileOperations.h"

namespace windows::internet {
class InternetSessionFactory;
}

namespace com::dravix::products::vestrel {

class VestrelUpdate : public Observable {
 public:
  enum Result : std::int32_t { UPDATED = 0, NOT_NECESSARY = 1, CANCELLED = 2 };

  // Installs newer definitions than currentUpdateCounter from updateUrl, saving them with
  // fileSaver. 0: new definitions saved; 1: nothing newer; 2: cancelled. Throws
  // VestrelUpdateException, or other library exceptions it does not map. Runs on the
  // engine's worker thread and notifies its listeners of progress there.
  virtual std::int32_t update(const std::string& updateUrl, std::int32_t currentUpdateCounter,
                              const io::file::FileSaver& fileSaver,
                              const compression::UncompressionStream& uncompressor,
                              windows::internet::InternetSessionFactory* sessionFactory,
                              const std::string& publicKey) = 0;
  // Ends a running update as cancelled; from the user-interface thread.
  virtual void cancel() = 0;
  // Progress of the definition download in percent; from any thread.
  virtual std::int32_t getProgress() const = 0;
};

}  // namespace com::dravix::products::vestrel
