// The engine's definitions loading, state machine and worker runs.
#include "cpp/com/dravix/products/vestrel/VestrelEngineImpl.h"

#include <utility>

#include "cpp/com/dravix/products/vestrel/DefinitionLimits.h"
#include "cpp/com/dravix/products/vestrel/DefinitionsReader.h"
#include "cpp/com/dravix/products/vestrel/FixRun.h"
#include "cpp/com/dravix/products/vestrel/HostsBlockScan.h"
#include "cpp/com/dravix/products/vestrel/RestrictedDomainsScan.h"
#include "cpp/com/dravix/products/vestrel/RestrictedRangesScan.h"
#include "cpp/com/dravix/products/vestrel/VestrelEngineExceptions.h"
#include "exceptions/Assertion.h"
#include "io/IOException.h"
#include "io/file/TestStreamImpl.h"
#include "platform/win32.h"
#include "util/QuotedInput.h"
#include "windows/com/ComInitializer.h"
#include "windows/registry/RegistryExceptions.h"

namespace com::dravix::products::vestrel {
namespace {

// The data of a container; the compressed bytes are let go before the output grows.
std::vector<char> uncompressed(const compression::UncompressionStream& uncompressor, std::string&& data) {
  // The data is copied into a vector because the uncompressor takes vectors. Swapping with an
  // empty temporary then frees the string's buffer, which clear would keep. So while the output
  // grows, only the input vector holds the compressed bytes.
  std::vector<char> input(data.begin(), data.end());
  std::string().swap(data);
  std::vector<char> output;
  uncompressor.uncompress(output, input, MAXIMUM_DEFINITIONS_SIZE);
  return output;
}

}  // namespace

VestrelEngineImpl::VestrelEngineImpl(
    windows::registry::RegistryFactory* registryFactory, VestrelUpdate* updateProcedure,
    windows::internet::InternetSessionFactory* internetSessionFactory,
    const io::file::FileLoader* fileLoader, const io::file::FileSaver* fileSaver,
    const io::file::FileExistsChecker* fileExistsChecker, bool plainMode, const std::string* publicKey,
    const windows::file::DirectoryCreator* directoryCreator,
    std::unique_ptr<compression::UncompressionStream> uncompressor,
    std::unique_ptr<encryption::pki::SignatureText> signatureText,
    std::unique_ptr<encryption::pki::SignatureCheck> signatureCheck)
    : _hostsFile(std::make_unique<windows::file::HostsFile>()),
      _uncompressor(std::move(uncompressor)),
      _registryFactory(registryFactory),
      _internetSessionFactory(internetSessionFactory),
      _publicKey(publicKey),
      _fileLoader(fileLoader),
      _fileSaver(fileSaver),
      _fileExistsChecker(fileExistsChecker),
      _updateProcedure(updateProcedure),
      _plainMode(plainMode),
      _directoryCreator(directoryCreator),
      _signatureText(std::move(signatureText)),
      _signatureCheck(std::move(signatureCheck)),
      _definitions(std::make_shared<const Definitions>()) {
  // Registering lets the update procedure's progress reach engineChanged, which counts each report
  // as a change for this engine's listeners.
  _updateProcedure->addListener(this);
}

VestrelEngineImpl::~VestrelEngineImpl() {
  // The worker is joined first so that no run still calls into the engine or the update procedure
  // while the listener is removed below.
  if (_thread) {
    _thread->join();
    _thread.reset();
  }
  _updateProcedure->removeListener(this);
}

windows::file::HostsFile& VestrelEngineImpl::getHostsFile() { return *_hostsFile; }

void VestrelEngineImpl::removeListener(EngineListener* listener) {
  // A worker that removes a listener during its own run skips the join, since a thread joining
  // itself would never return. Any other caller waits, so a running notification cannot overlap
  // the removal.
  if (_thread && !_thread->isCurrentThread()) _thread->join();
  Observable::removeListener(listener);
}

// ---- Definitions

void VestrelEngineImpl::loadDefinitions(io::IStream& definitions, io::IStream& signature,
                                        io::IStream& permanentDefinitions) {
  std::string definitionsText = definitions.read(0);
  std::string permanentText = permanentDefinitions.read(0);
  // The XML is read where it lies: in the texts read (plain mode) or in the uncompressed data.
  std::string_view definitionsXml = definitionsText;
  std::string_view permanentXml = permanentText;
  std::vector<char> definitionsData;
  std::vector<char> permanentData;
  if (!_plainMode) {
    // Moving the texts in empties them, so the views set above would point at released memory.
    // They are pointed at the uncompressed vectors just below, before any use.
    definitionsData = uncompressed(*_uncompressor, std::move(definitionsText));
    permanentData = uncompressed(*_uncompressor, std::move(permanentText));
    definitionsXml = std::string_view(definitionsData.data(), definitionsData.size());
    permanentXml = std::string_view(permanentData.data(), permanentData.size());
    // The signature stream is read only in normal mode; plain mode never touches it.
    const std::string signatureText = signature.read(0);
    std::vector<char> digest;
    std::vector<char> signatureValue;
    // parse splits the signature document into a digest and the signature value. On failure the
    // message carries the document's size and its quoted text.
    if (!_signatureText->parse(signatureText, digest, signatureValue)) {
      throw VestrelEngineException("Error parsing the Xml Signature. The xml data size is " +
                                   std::to_string(signatureText.size()) + " bytes. XML data: [" +
                                   util::quotedInput(signatureText) + "].");
    }
    // The check takes streams, so the public key and the signature value are wrapped in in-memory
    // streams built from their bytes.
    io::file::TestStreamImpl publicKeyStream(*_publicKey);
    io::file::TestStreamImpl signatureStream(std::string(signatureValue.begin(), signatureValue.end()));
    // The signature is checked against the uncompressed definitions data, the same bytes that
    // definitionsXml views.
    if (!_signatureCheck->check(publicKeyStream, definitionsData, signatureStream)) {
      throw VestrelEngineException(
          "The signature did not match the signed data. Public key size: " + std::to_string(_publicKey->size()) +
          ". XML data size: " + std::to_string(definitionsData.size()) +
          ". Signature size: " + std::to_string(signatureValue.size()) + ".");
    }
  }
  // readDefinitions parses through the views. The strings or vectors behind them live until this
  // function returns, so the views stay valid while the model is built.
  std::shared_ptr<const Definitions> model =
      std::make_shared<const Definitions>(readDefinitions(definitionsXml, permanentXml));
  {
    // The lock covers only the pointer swap, so getters on other threads wait for no parsing.
    std::lock_guard<std::mutex> lock(_definitionsMutex);
    _definitions.swap(model);
  }
  // The old model, now in model, is freed here: outside the lock that the getters take.
}

// The returned pointer keeps its model alive even if a load replaces it a moment later, so a
// caller may go on reading it without the lock.
std::shared_ptr<const Definitions> VestrelEngineImpl::getDefinitions() const {
  std::lock_guard<std::mutex> lock(_definitionsMutex);
  return _definitions;
}

// Each getter takes its own snapshot. Two getters called in a row can read from different models
// if a load runs between them.
std::string VestrelEngineImpl::getProductName() const { return getDefinitions()->productInformation.productName; }
std::string VestrelEngineImpl::getProductVersion() const { return getDefinitions()->productInformation.version; }
std::string VestrelEngineImpl::getProductUrl() const { return getDefinitions()->productInformation.productUrl; }
std::string VestrelEngineImpl::getTroubleshootUrl() const {
  return getDefinitions()->productInformation.troubleshootUrl;
}
std::string VestrelEngineImpl::getManualUpdateUrl() const {
  return getDefinitions()->productInformation.manualUpdateUrl;
}
std::string VestrelEngineImpl::getPublisher() const { return getDefinitions()->productInformation.publisher; }
std::string VestrelEngineImpl::getAuthor() const { return getDefinitions()->productInformation.author; }
std::int32_t VestrelEngineImpl::getDefinitionVersion() const {
  return getDefinitions()->productInformation.updateCounter;
}
std::string VestrelEngineImpl::getIntroduction() const { return getDefinitions()->productInformation.introduction; }
std::string VestrelEngineImpl::getScanFinishedMessage() const {
  return getDefinitions()->productInformation.scanFinishedMessage;
}

// ---- Starting runs, on the user-interface thread

void VestrelEngineImpl::startScan() {
  // VESTREL_ASSERT reports and goes on, so a start from another state still launches the job. The
  // worker checks the state once more before it sets its own.
  VESTREL_ASSERT(_state == ENGINE_READY || _state == ENGINE_UPDATE_FINISHED_UPDATED);
  startJob(ENGINE_SCANNING);
}

void VestrelEngineImpl::startFix() {
  VESTREL_ASSERT(_state == ENGINE_SCAN_FINISHED);
  startJob(ENGINE_FIXING);
}

void VestrelEngineImpl::startUpdate() {
  VESTREL_ASSERT(_state == ENGINE_READY || _state == ENGINE_UPDATE_CANCELLED);
  startJob(ENGINE_UPDATING);
}

// Only one worker exists at a time: a previous thread, even one already finished, is joined and
// released before a new one is made.
void VestrelEngineImpl::startJob(EngineState job) {
  if (_thread) {
    _thread->join();
    _thread.reset();
  }
  // _job must be set before start, because the new thread reads it in runJob to pick the run.
  _job = job;
  _thread = std::make_unique<platform::thread::ThreadImpl>(this);
  _thread->start();
}

void VestrelEngineImpl::finish() {
  _suggestions.registryModifications.clear();
  _suggestions.hostsModifications.clear();
  _scanProblems.clear();
  // Listeners are notified on the calling thread, here the user-interface thread.
  setState(ENGINE_READY);
}

void VestrelEngineImpl::cancelUpdate() {
  // Only the update procedure is told. The run then ends as ENGINE_UPDATE_CANCELLED when update
  // returns CANCELLED.
  if (_state == ENGINE_UPDATING) _updateProcedure->cancel();
}

// ---- Results

EngineState VestrelEngineImpl::getState() const { return _state; }
std::uint32_t VestrelEngineImpl::getChangeCounter() const { return _changeCounter; }
std::string VestrelEngineImpl::getErrorMessage() const { return _errorMessage; }
Suggestions& VestrelEngineImpl::getSuggestions() { return _suggestions; }
std::int32_t VestrelEngineImpl::getProgress() const { return _updateProcedure->getProgress(); }
std::string VestrelEngineImpl::getLogFilePath() const { return _logFilePath; }
std::vector<std::string>& VestrelEngineImpl::getFixProblems() { return _fixProblems; }
std::vector<std::string>& VestrelEngineImpl::getScanProblems() { return _scanProblems; }

// ---- Changes

void VestrelEngineImpl::setState(EngineState state) {
  // The state is stored before the counter and the notification, so a listener that reads getState
  // sees the new state.
  _state = state;
  ++_changeCounter;
  notifyListeners();
}

// Update progress changes no state; it only advances the counter and notifies, so listeners can
// refresh the progress.
void VestrelEngineImpl::engineChanged(Observable& /*source*/) {
  ++_changeCounter;
  notifyListeners();
}

void VestrelEngineImpl::handleException(const std::string& functionName,
                                        const exceptions::Exception* exception,
                                        const std::string& typeName) {
  // With typeName "RegistryException" and the message "access denied", the text is
  // "RegistryException: access denied".
  _errorMessage = exception != nullptr ? typeName + ": " + exception->getMessage()
                                       : "An unexpected exception (...) occured in " + functionName;
}

void VestrelEngineImpl::failRun(const std::string& functionName, EngineState errorState,
                                bool ioExceptionFamily) {
  // Rethrowing the exception being handled lets the handlers below classify it. Called outside a
  // catch block, the bare throw would end the program through std::terminate.
  try {
    throw;
  } catch (const io::IOException& e) {
    // Handlers are tried in order, so an exception matching more than one gets the name of the
    // first. The scan passes false and its IOException reads "Exception".
    handleException(functionName, &e, ioExceptionFamily ? "IOException" : "Exception");
  } catch (const windows::registry::RegistryException& e) {
    handleException(functionName, &e, "RegistryException");
  } catch (const exceptions::Exception& e) {
    handleException(functionName, &e, "Exception");
  } catch (...) {
    handleException(functionName, nullptr, "");
  }
  // The message is written before the state, because readers take the results only once they see
  // an error or finished state.
  setState(errorState);
}

// ---- Worker runs

void VestrelEngineImpl::run() { runJob(); }

void VestrelEngineImpl::runJob() {
  try {
    // The worker runs below normal priority for the whole job.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
    switch (_job) {
      case ENGINE_SCANNING: _scan(); break;
      case ENGINE_FIXING: _fix(); break;
      case ENGINE_UPDATING: _update(); break;
      // Any other job value runs nothing and sets no state.
      default: break;
    }
  } catch (...) {
    // The runs catch their own exceptions. This handler only reports what escapes them, so nothing
    // leaves the thread body.
    exceptions::reportAssertion("false", __FILE__, __LINE__);
  }
}

void VestrelEngineImpl::_scan() {
  try {
    // The worker checks the state again, since a start in the wrong state only asserts.
    VESTREL_ASSERT(_state == ENGINE_READY || _state == ENGINE_UPDATE_FINISHED_UPDATED);
    setState(ENGINE_SCANNING);
    // The clearing has its own handler, so a failure there is reported without turning the run
    // into ENGINE_SCAN_ERROR.
    try {
      _suggestions.registryModifications.clear();
      _suggestions.hostsModifications.clear();
      _scanProblems.clear();
    } catch (...) {
      exceptions::reportAssertion("false", __FILE__, __LINE__);
    }
    // Domains and ranges both append to registryModifications, so the domain records always come
    // before the range records.
    scanRestrictedDomains();
    scanRestrictedRanges();
    scanHostsBlock();
    try {
      // Without this handler, a throwing listener would reach the outer catch and turn a finished
      // scan into ENGINE_SCAN_ERROR.
      setState(ENGINE_SCAN_FINISHED);
    } catch (...) {
      // The state is set; only a listener failed.
      exceptions::reportAssertion("false", __FILE__, __LINE__);
    }
  } catch (...) {
    failRun("VestrelEngineImpl::_scan()", ENGINE_SCAN_ERROR, false);
  }
}

// A scan step records the registry errors it meets among the scan problems itself; any
// other failure ends that step alone, and the run goes on with the next.
void VestrelEngineImpl::scanRestrictedDomains() {
  // The scanner is a temporary, and the model snapshot from getDefinitions lives until the end of
  // the full expression, so the definitions stay valid for the whole run.
  try {
    RestrictedDomainsScan(_registryFactory, _suggestions.registryModifications, _scanProblems)
        .run(getDefinitions()->domainDefinitions);
  } catch (...) {
    exceptions::reportAssertion("false", __FILE__, __LINE__);
  }
}

void VestrelEngineImpl::scanRestrictedRanges() {
  try {
    RestrictedRangesScan(_registryFactory, _suggestions.registryModifications, _scanProblems)
        .run(getDefinitions()->rangeDefinitions);
  } catch (...) {
    exceptions::reportAssertion("false", __FILE__, __LINE__);
  }
}

void VestrelEngineImpl::scanHostsBlock() {
  // This step has no handler of its own. An exception from _scanHostsBlock reaches _scan's catch
  // and ends the whole scan in ENGINE_SCAN_ERROR.
  _scanHostsBlock(getDefinitions()->hostDefinitions, *_hostsFile, *_fileLoader, *_fileExistsChecker,
                  *_registryFactory, _suggestions.hostsModifications, _scanProblems);
}

void VestrelEngineImpl::_fix() {
  try {
    VESTREL_ASSERT(_state == ENGINE_SCAN_FINISHED);
    setState(ENGINE_FIXING);
    // The previous fix's lists are emptied here. _logFilePath is left for runFix to set.
    _registryChanges.clear();
    _hostsChanges.clear();
    _fixProblems.clear();
    // The lambdas capture this, so the fix reads the entries the last scan loaded into _hostsFile
    // and saves its edited copy through the same object.
    const FixContext context{_registryFactory,
                             [this]() -> const std::vector<windows::file::HostsEntry>& {
                               return _hostsFile->getEntries();
                             },
                             [this](const std::vector<windows::file::HostsEntry>& entries) {
                               _hostsFile->save(entries, *_fileSaver, *_registryFactory);
                             },
                             *_fileSaver,
                             *_directoryCreator,
                             {getProductName(), getProductVersion(), getProductUrl(), getTroubleshootUrl()}};
    FixResults results{_registryChanges, _hostsChanges, _fixProblems, _logFilePath};
    runFix(_suggestions, context, results);
    setState(ENGINE_FIX_FINISHED);
  } catch (...) {
    // Passing true makes an IOException from the fix read "IOException: ...".
    failRun("VestrelEngineImpl::_fix()", ENGINE_FIX_ERROR, true);
  }
}

void VestrelEngineImpl::_update() {
  try {
    // COM stays initialized on this thread until the try block is left. Its destructor runs before
    // any handler below.
    const windows::com::ComInitializer com;
    VESTREL_ASSERT(_state == ENGINE_READY || _state == ENGINE_UPDATE_CANCELLED);
    setState(ENGINE_UPDATING);
    // One snapshot supplies both the update address and the counter, so the two always come from
    // the same model.
    const std::shared_ptr<const Definitions> current = getDefinitions();
    const std::int32_t result = _updateProcedure->update(
        current->productInformation.updateUrl, current->productInformation.updateCounter, *_fileSaver,
        *_uncompressor, _internetSessionFactory, *_publicKey);
    switch (result) {
      case VestrelUpdate::UPDATED:
        // The reload comes before the state change, so listeners that react to
        // ENGINE_UPDATE_FINISHED_UPDATED read the new product information. If the reload throws,
        // the run ends in ENGINE_UPDATE_ERROR and the previous model stays.
        reloadInstalledDefinitions();
        setState(ENGINE_UPDATE_FINISHED_UPDATED);
        break;
      case VestrelUpdate::NOT_NECESSARY: setState(ENGINE_UPDATE_NOT_NECESSARY); break;
      case VestrelUpdate::CANCELLED: setState(ENGINE_UPDATE_CANCELLED); break;
      // An unknown result only asserts; no state is set, and _state stays ENGINE_UPDATING.
      default: exceptions::reportAssertion("false", __FILE__, __LINE__); break;
    }
  } catch (const VestrelUpdateException& e) {
    // The update's own exceptions give their message bare, without a type name in front.
    _errorMessage = e.getMessage();
    setState(ENGINE_UPDATE_ERROR);
  } catch (const exceptions::Exception& e) {
    // Unlike the scan, the update names every other library exception, a registry one
    // too, "Exception".
    handleException("VestrelEngineImpl::_update()", &e, "Exception");
    setState(ENGINE_UPDATE_ERROR);
  } catch (...) {
    handleException("VestrelEngineImpl::_update()", nullptr, "");
    setState(ENGINE_UPDATE_ERROR);
  }
}

void VestrelEngineImpl::reloadInstalledDefinitions() {
  // The paths are relative to the process's current directory. Each file is loaded whole and
  // wrapped in a stream for loadDefinitions.
  io::file::TestStreamImpl definitions(_fileLoader->loadFile(".\\system\\definitions.xml.ves"));
  io::file::TestStreamImpl signature(_fileLoader->loadFile(".\\system\\definitions-sig.xml"));
  io::file::TestStreamImpl permanentDefinitions(_fileLoader->loadFile(".\\system\\permanent-definitions.xml.ves"));
  loadDefinitions(definitions, signature, permanentDefinitions);
}

}  // namespace com::dravix::products::vestrel
