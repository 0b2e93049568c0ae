// The program's start-up: builds the engine and everything it needs, runs the dialog,
// and tears it all down again.
#include "tarvelApp.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "BackEndChoice.h"
#include "InterruptWatcher.h"
#include "MessageReporter.h"
#include "PageGenerator.h"
#include "compression/ZlibUncompressionStream.h"
#include "cpp/com/dravix/products/vestrel/Framework.h"
#include "cpp/com/dravix/products/vestrel/VestrelEngineImpl.h"
#include "cpp/com/dravix/products/vestrel/VestrelUpdateImpl.h"
#include "encryption/pki/MsCheckSignature.h"
#include "encryption/pki/XmlSignature.h"
#include "exceptions/Exception.h"
#include "io/file/FileOperations.h"
#include "io/file/IFStreamImpl.h"
#include "tarvelDlg.h"
#include "util/parser/CommandLine.h"
#include "util/tinyconfig/TinyConfig.h"
#include "windows/com/ComInitializer.h"
#include "windows/com/xml/XMLException.h"
#include "windows/file/CurrentDirectory.h"
#include "windows/file/DirectoryCreator.h"
#include "windows/file/ModuleFileName.h"
#include "windows/internet/InternetSessionFactoryImpl.h"
#include "windows/registry/RegistryFactoryImpl.h"
#include "windows/registry/RegistryKey.h"
#include "windows/registry/RegistryWriter.h"

namespace tarvel {

using namespace com::dravix::products::vestrel;

namespace {

// The framework vendor's web domain: names the per-user settings key.
constexpr const char* VENDOR_DOMAIN = "dravix.example";

// The folder of the executable, up to and including its last separator.
std::string programFolder() {
  std::string path = windows::file::ModuleFileName::get();
  path.erase(std::remove(path.begin(), path.end(), '"'), path.end());
  // Both separators, as the Windows file system takes both; the Linux path has '/' only.
  const std::size_t last = path.find_last_of("\\/");
  // A name with no separator gives an empty folder; otherwise the separator is kept, e.g.
  // C:\app\x.exe gives C:\app\, which the dialog relies on since it appends paths straight after
  // it.
  return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

// Lets Ctrl+C close the dialog the way its close box does, or skip it when it comes
// before the dialog is shown.
class InterruptTarget {
 public:
  // The post happens under the lock, so attach cannot swap the dialog out in between, and WM_CLOSE
  // never goes to a dialog that was already detached.
  void interrupt() {
    std::lock_guard lock(_mutex);
    _interrupted = true;
    if (_dialog != nullptr) _dialog->PostMessage(WM_CLOSE, 0, 0);
  }
  // False when an interrupt came first.
  bool attach(HtmlDialog* dialog) {
    // Shares the lock with interrupt: either interrupt sees the dialog and posts WM_CLOSE, or
    // attach sees the flag and returns false, so a Ctrl+C is never lost in the gap before DoModal.
    // Detaching with nullptr always returns true.
    std::lock_guard lock(_mutex);
    _dialog = dialog;
    return !_interrupted || dialog == nullptr;
  }

 private:
  std::mutex _mutex;
  HtmlDialog* _dialog = nullptr;
  bool _interrupted = false;
};

}  // namespace

CtarvelApp::CtarvelApp(std::string commandLine) : _commandLine(std::move(commandLine)) {}

BOOL CtarvelApp::InitInstance() {
  // Declared outside the try so the boxes outlive it and also serve the second reporter below.
  std::unique_ptr<MessageBoxes> boxes;
  BackEnd backEnd = BackEnd::BROWSER;
  StandardErrorMessageBoxes standardError;
  // Until the back end and its boxes exist, a failure can only be shown through standard-error
  // boxes, under the placeholder title.
  try {
    backEnd = chooseBackEnd();
    boxes = createMessageBoxes(backEnd);
  } catch (const exceptions::Exception& e) {
    MessageReporter("Vestrel Derivate Application - Product name not set yet", standardError)
        .showError("An exception occured: " + e.getMessage());
    _failed = true;
    return FALSE;
  }
  MessageReporter reporter("Vestrel Derivate Application - Product name not set yet", *boxes);
  // The target is declared before the watcher, so the watcher, whose callback holds a reference to
  // the target, is destroyed first.
  InterruptTarget interruptTarget;
  InterruptWatcher interruptWatcher([&interruptTarget] { interruptTarget.interrupt(); });

  try {
    // Locals are destroyed in reverse order, so this object goes only after every object below it,
    // dialog and engine included, is gone.
    windows::com::ComInitializer com;
    util::parser::CommandLine commandLine(_commandLine);
    const bool plainMode = commandLine.isPlainMode();

    const std::string folder = programFolder();
    // All the .\system paths below are relative, so they depend on the current directory that this
    // call is given the program's folder for.
    windows::file::CurrentDirectory::set(folder);

    windows::registry::RegistryFactoryImpl registryFactory;
    VestrelUpdateImpl updateProcedure;
    windows::internet::InternetSessionFactoryImpl internetSessionFactory;
    io::file::FileLoaderImpl fileLoader;
    io::file::FileSaverImpl fileSaver;
    io::file::FileExistsCheckerImpl fileExistsChecker;
    windows::file::DirectoryCreatorImpl directoryCreator;

    // The key is read in its own block so its stream closes at once; the string itself stays in
    // this scope because the engine is handed its address.
    std::string publicKey;
    {
      io::file::IFStreamImpl keyStream(".\\system\\publickey.dat", std::ios::binary);
      publicKey = keyStream.read(0);
    }
    VestrelEngineImpl engine(&registryFactory, &updateProcedure, &internetSessionFactory, &fileLoader,
                             &fileSaver, &fileExistsChecker, plainMode, &publicKey, &directoryCreator,
                             std::make_unique<compression::ZlibUncompressionStream>(),
                             std::make_unique<encryption::pki::XmlSignature>(),
                             std::make_unique<encryption::pki::MsCheckSignature>());

    // Plain mode reads the .xml files, the other mode the .xml.ves ones; the signature file is the
    // same in both modes.
    const std::string definitionsFile =
        plainMode ? ".\\system\\definitions.xml" : ".\\system\\definitions.xml.ves";
    const std::string permanentFile =
        plainMode ? ".\\system\\permanent-definitions.xml" : ".\\system\\permanent-definitions.xml.ves";
    io::file::IFStreamImpl definitions(definitionsFile, std::ios::binary);
    io::file::IFStreamImpl permanentDefinitions(permanentFile, std::ios::binary);
    io::file::IFStreamImpl signature(".\\system\\definitions-sig.xml", std::ios::binary);
    engine.loadDefinitions(definitions, signature, permanentDefinitions);

    // Errors before this point carry the placeholder title, later ones the product name taken from
    // the definitions.
    reporter.setTitle(engine.getProductName());

    // Opens HKCU\Software with the right to create subkeys and creates the vendor's subkey under
    // it, the same path the settings store is pointed at next.
    auto software = registryFactory.openKey(HKEY_CURRENT_USER, "Software", KEY_CREATE_SUB_KEY);
    auto vendorKey = registryFactory.createWriter(*software)->createSubkey(VENDOR_DOMAIN, KEY_QUERY_VALUE);

    util::tinyconfig::TinyConfig settings(registryFactory,
                                          std::string("HKEY_CURRENT_USER\\Software\\") + VENDOR_DOMAIN + "\\");

    PageGenerator pageGenerator;
    // The dialog gets a fresh HTML host for the chosen back end and the same boxes as the
    // reporter.
    CtarvelDlg dialog(engine, folder, pageGenerator, settings, createHtmlHost(backEnd), *boxes);
    // Declared after the dialog, so it is destroyed first: the target forgets the dialog before
    // the dialog's destructor runs, and a late Ctrl+C posts nowhere.
    struct Detach {
      InterruptTarget& target;
      ~Detach() { target.attach(nullptr); }
    } detach{interruptTarget};
    // If Ctrl+C came before this point, attach returns false and the dialog is never shown.
    if (interruptTarget.attach(&dialog)) dialog.DoModal();
  } catch (const windows::com::xml::XMLException& e) {
    // Caught ahead of the general exception type so XML read and parse failures keep their own
    // wording.
    reporter.showError("An exception occured when reading or parsing the XML file: " + e.getMessage());
    _failed = true;
  } catch (const exceptions::Exception& e) {
    reporter.showError("An exception occured: " + e.getMessage());
    _failed = true;
  } catch (...) {
    // Anything without a message of its own asks for a report and names the framework's version.
    reporter.showError("An unexpected exception occured. Please contact " + getBugReportAddress() +
                       " and include this message.\nVestrel Framework " + " v" + getFrameworkVersion() + "\n");
    _failed = true;
  }
  return FALSE;
}

}  // namespace tarvel
