// The update procedure: descriptor, mirrors, download, verification and install.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cpp/com/dravix/products/vestrel/EngineListener.h"
#include "cpp/com/dravix/products/vestrel/VestrelUpdate.h"
#include "encryption/pki/SignatureCheck.h"
#include "encryption/pki/SignatureText.h"
#include "windows/internet/InternetSession.h"

namespace com::dravix::products::vestrel {

// One object serves every update of the program's life. update and the progress
// callback run on the engine's worker; cancel and getProgress on the user-interface
// thread. The lock guards the three downloaders: creating, replacing and deleting them
// never overlaps cancel's walk over them.
class VestrelUpdateImpl : public VestrelUpdate, public EngineListener {
 public:
  // Also puts the installed definitions back in order after an install that the
  // process did not live to finish (see DefinitionsInstaller), so construct it in the
  // program's folder before the definition files are opened.
  VestrelUpdateImpl();
  ~VestrelUpdateImpl() override;
  VestrelUpdateImpl(const VestrelUpdateImpl&) = delete;
  VestrelUpdateImpl& operator=(const VestrelUpdateImpl&) = delete;

  // Needs a ComInitializer on the calling thread (the descriptor and the new definitions
  // are read with the XML layer). Installs the new pair so that a failure at any moment
  // leaves the old pair or the new one.
  std::int32_t update(const std::string& updateUrl, std::int32_t currentUpdateCounter,
                      const io::file::FileSaver& fileSaver, const compression::UncompressionStream& uncompressor,
                      windows::internet::InternetSessionFactory* sessionFactory,
                      const std::string& publicKey) override;
  void cancel() override;
  std::int32_t getProgress() const override;
  // Progress of the definition download, called by it after every read.
  void engineChanged(Observable& source) override;

 private:
  struct Run;

  std::int32_t runUpdate(Run& run);
  // Steps U1 to U10 for one mirror URL.
  void updateFrom(Run& run, const std::string& url);
  // A new downloader from the factory into field (replacing what it held), under the lock.
  windows::internet::InternetSession* replaceDownloader(std::unique_ptr<windows::internet::InternetSession>& field,
                                                        windows::internet::InternetSessionFactory& factory);
  void deleteDownloaders();

  std::mutex _lock;
  std::unique_ptr<windows::internet::InternetSession> _descriptorDownloader;
  std::unique_ptr<windows::internet::InternetSession> _definitionDownloader;
  std::unique_ptr<windows::internet::InternetSession> _signatureDownloader;
  std::atomic<std::int32_t> _progress{0};
  std::int32_t _expectedSize = 0;
  std::unique_ptr<encryption::pki::SignatureText> _signatureText;
  std::unique_ptr<encryption::pki::SignatureCheck> _signatureCheck;
};

}  // namespace com::dravix::products::vestrel
