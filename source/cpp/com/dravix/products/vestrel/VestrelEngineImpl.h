// The engine: definitions model, state machine and worker runs.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "compression/CompressionStream.h"
#include "cpp/com/dravix/products/vestrel/Definitions.h"
#include "cpp/com/dravix/products/vestrel/EngineListener.h"
#include "cpp/com/dravix/products/vestrel/Runnable.h"
#include "cpp/com/dravix/products/vestrel/VestrelEngine.h"
#include "cpp/com/dravix/products/vestrel/VestrelUpdate.h"
#include "encryption/pki/SignatureCheck.h"
#include "encryption/pki/SignatureText.h"
#include "exceptions/Exception.h"
#include "io/file/FileOperations.h"
#include "platform/thread/ThreadImpl.h"
#include "windows/file/DirectoryCreator.h"
#include "windows/file/HostsFile.h"

namespace windows::registry {
class RegistryFactory;
}

namespace com::dravix::products::vestrel {

// Threads: the user-interface thread constructs the engine, loads the definitions at
// start-up, starts runs, calls finish and cancelUpdate and reads results; one worker at a
// time performs a run. The state and the change counter are atomic, so any thread may
// read them; the other results are handed over by the state: the worker writes them
// before it sets a finished or failed state, the user interface reads them after.
//
// The definitions model is the exception, because the user interface reads product
// information while an update run reloads it on the worker. A load builds a complete new
// model aside and publishes it under a lock only once every step has succeeded; getters
// copy what they return under the same lock. A reader therefore sees the old model or the
// new one, never a mix, and a failed load leaves the previous model whole (rather than a
// half-replaced one that the next scan would work from).
class VestrelEngineImpl : public VestrelEngine, public Runnable, public EngineListener {
 public:
  // Not owned, and outliving the engine: the factories, the update procedure, the file
  // operations, the public key and the directory creator. Owned: the uncompressor, the
  // signature text parser and the signature check (used in normal mode only). Registers
  // the engine as a listener of the update procedure.
  VestrelEngineImpl(windows::registry::RegistryFactory* registryFactory, VestrelUpdate* updateProcedure,
                    windows::internet::InternetSessionFactory* internetSessionFactory,
                    const io::file::FileLoader* fileLoader, const io::file::FileSaver* fileSaver,
                    const io::file::FileExistsChecker* fileExistsChecker, bool plainMode,
                    const std::string* publicKey, const windows::file::DirectoryCreator* directoryCreator,
                    std::unique_ptr<compression::UncompressionStream> uncompressor,
                    std::unique_ptr<encryption::pki::SignatureText> signatureText,
                    std::unique_ptr<encryption::pki::SignatureCheck> signatureCheck);
  // Waits for a running run, then leaves the update procedure's listeners.
  ~VestrelEngineImpl() override;
  VestrelEngineImpl(const VestrelEngineImpl&) = delete;
  VestrelEngineImpl& operator=(const VestrelEngineImpl&) = delete;

  // Waits for a running run first (unless called by the run itself).
  void removeListener(EngineListener* listener) override;

  // Reads both documents whole; in normal mode uncompresses them and checks the
  // definitions against the signature. Throws the streams' exceptions,
  // CompressionException, SignatureException, XMLException or VestrelEngineException;
  // the model is then the one before the call.
  void loadDefinitions(io::IStream& definitions, io::IStream& signature,
                       io::IStream& permanentDefinitions) override;
  void startScan() override;
  void startFix() override;
  void startUpdate() override;
  void finish() override;
  void cancelUpdate() override;

  EngineState getState() const override;
  std::uint32_t getChangeCounter() const override;
  std::string getErrorMessage() const override;
  Suggestions& getSuggestions() override;
  std::int32_t getProgress() const override;
  std::string getLogFilePath() const override;
  std::vector<std::string>& getFixProblems() override;
  std::vector<std::string>& getScanProblems() override;

  std::string getProductName() const override;
  std::string getProductVersion() const override;
  std::string getProductUrl() const override;
  std::string getTroubleshootUrl() const override;
  std::string getManualUpdateUrl() const override;
  std::string getPublisher() const override;
  std::string getAuthor() const override;
  std::int32_t getDefinitionVersion() const override;
  std::string getIntroduction() const override;
  std::string getScanFinishedMessage() const override;

  // The model in effect now: it never changes, a load replaces it whole. The scans read
  // their entries from it; from any thread.
  std::shared_ptr<const Definitions> getDefinitions() const;

  // The HOSTS file as the last scan loaded it; the fix saves an edited copy of its
  // entries through it. Worker thread, or any thread while no run is active.
  windows::file::HostsFile& getHostsFile();

  // The worker thread's body: runJob.
  void run() override;
  // Progress of the update procedure, on the worker: one more change for the listeners.
  void engineChanged(Observable& source) override;

 private:
  void runJob();
  void _scan();
  void _fix();
  void _update();
  // The three scan steps, in the order the scan runs them.
  void scanRestrictedDomains();
  void scanRestrictedRanges();
  void scanHostsBlock();
  // Loads the files the update procedure installed.
  void reloadInstalledDefinitions();

  void startJob(EngineState job);
  void setState(EngineState state);
  // The error message for exception, or the unexpected-exception text when there is none.
  void handleException(const std::string& functionName, const exceptions::Exception* exception,
                       const std::string& typeName);
  // Inside a catch block: the error message for the exception being handled (named
  // "IOException" too when ioExceptionFamily is set, as the fix run names it), then the
  // run's error state.
  void failRun(const std::string& functionName, EngineState errorState, bool ioExceptionFamily);

  std::unique_ptr<windows::file::HostsFile> _hostsFile;
  std::unique_ptr<compression::UncompressionStream> _uncompressor;
  std::string _errorMessage;
  // The zone-map scans and the fix reach the registry through it.
  windows::registry::RegistryFactory* _registryFactory;
  std::atomic<EngineState> _state{ENGINE_READY};
  EngineState _job = ENGINE_READY;
  Suggestions _suggestions;
  windows::internet::InternetSessionFactory* _internetSessionFactory;
  const std::string* _publicKey;
  const io::file::FileLoader* _fileLoader;
  const io::file::FileSaver* _fileSaver;
  const io::file::FileExistsChecker* _fileExistsChecker;
  std::unique_ptr<platform::thread::ThreadImpl> _thread;
  VestrelUpdate* _updateProcedure;
  bool _plainMode;
  // The fix makes its log folder with it.
  const windows::file::DirectoryCreator* _directoryCreator;
  std::atomic<std::uint32_t> _changeCounter{0};
  std::string _logFilePath;
  std::vector<std::string> _registryChanges;
  std::vector<std::string> _hostsChanges;
  std::vector<std::string> _fixProblems;
  std::vector<std::string> _scanProblems;
  std::unique_ptr<encryption::pki::SignatureText> _signatureText;
  std::unique_ptr<encryption::pki::SignatureCheck> _signatureCheck;
  mutable std::mutex _definitionsMutex;
  std::shared_ptr<const Definitions> _definitions;
};

}  // namespace com::dravix::products::vestrel
