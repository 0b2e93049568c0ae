// The update procedure: descriptor, mirrors, download, verification and install.
#include "cpp/com/dravix/products/vestrel/VestrelUpdateImpl.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <random>

#include "compression/CompressionException.h"
#include "cpp/com/dravix/products/vestrel/DefinitionLimits.h"
#include "cpp/com/dravix/products/vestrel/DefinitionsInstaller.h"
#include "cpp/com/dravix/products/vestrel/VestrelEngineExceptions.h"
#include "encryption/pki/MsCheckSignature.h"
#include "encryption/pki/SignatureException.h"
#include "encryption/pki/XmlSignature.h"
#include "exceptions/Assertion.h"
#include "io/file/FileExceptions.h"
#include "io/file/TestStreamImpl.h"
#include "util/MethodCaller.h"
#include "windows/com/xml/XmlDocument.h"
#include "windows/internet/InternetSessionExceptions.h"
#include "windows/internet/InternetSessionFactory.h"

namespace com::dravix::products::vestrel {
namespace {

using windows::internet::InternetSession;

// Only the first HEAD_SIZE bytes of the descriptor response are searched for this tag, so a server
// error page is caught before any XML parsing.
const std::string DESCRIPTOR_START = "<vestrel-update>";
const std::string DESCRIPTOR_COUNTER = "//vestrel-update/derivate-product-info/update-counter";
const std::string DESCRIPTOR_ITEMS = "//vestrel-update/derivate-product-info/items/item";
const std::string DEFINITION_COUNTER = "//vestrel-definition/derivate-product-info/update-counter";
const std::string DEFINITION_TYPE = "vestrel-definition";
const std::string CONTAINER_ENDING = ".xml.ves";
// HEAD_SIZE bounds both the search for DESCRIPTOR_START and the response quoted in descriptor
// errors; EXCERPT_SIZE bounds how much of the uncompressed definitions later errors quote.
constexpr std::size_t HEAD_SIZE = 1024;
constexpr std::size_t EXCERPT_SIZE = 512;

// Copies the bytes one to one into a string, embedded zero bytes included, with no character
// conversion.
std::string text(const std::vector<char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A counter's text read as atoi reads it: blanks skipped, an optional sign, the digits up
// to the first other character; no digits give 0. Out-of-range values are clamped rather
// than left undefined.
std::int32_t counterValue(const std::string& value) {
  std::size_t position = 0;
  while (position < value.size() && std::isspace(static_cast<unsigned char>(value[position]))) ++position;
  bool negative = false;
  if (position < value.size() && (value[position] == '+' || value[position] == '-')) {
    negative = value[position] == '-';
    ++position;
  }
  std::int64_t result = 0;
  while (position < value.size() && std::isdigit(static_cast<unsigned char>(value[position]))) {
    // Capping at INT_MAX + 1 keeps the 64-bit value from overflowing on long digit runs while
    // still letting "-2147483648" reach INT_MIN exactly; e.g. "99999999999" stops at 2147483648
    // and the final clamp makes it INT_MAX, while " -12abc" gives -12.
    result = std::min<std::int64_t>(result * 10 + (value[position] - '0'), std::int64_t{INT_MAX} + 1);
    ++position;
  }
  if (negative) result = -result;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(result, INT_MIN, INT_MAX));
}

// The text of the single node path selects in document, or none when there is not
// exactly one.
bool singleText(const windows::com::xml::XmlDocument& document, const std::string& path, std::string& value) {
  const windows::com::xml::XmlNodeList nodes = document.selectNodes(path);
  // Zero matches and duplicate matches are both refused, so a document with two counters is an
  // error rather than a guess.
  if (nodes.getLength() != 1) return false;
  value = nodes.getItem(0).getText();
  return true;
}

// The signature's address: ".xml.ves" at the end of url becomes "-sig.xml".
std::string signatureUrl(const std::string& url) {
  // Assumes url ends with CONTAINER_ENDING, which updateFrom checks first; e.g. "defs.xml.ves"
  // becomes "defs-sig.xml".
  return url.substr(0, url.size() - CONTAINER_ENDING.size()) + "-sig.xml";
}

std::vector<std::string> shuffledUrls(const windows::com::xml::XmlElement& item) {
  std::vector<std::string> urls;
  const windows::com::xml::XmlNodeList nodes = item.selectNodes("url");
  for (int index = 0; index < nodes.getLength(); ++index) urls.push_back(nodes.getItem(index).getText());
  // Spreads the load over the mirrors.
  static thread_local std::mt19937 random{std::random_device{}()};
  std::shuffle(urls.begin(), urls.end(), random);
  return urls;
}

}  // namespace

// What one update run was handed.
struct VestrelUpdateImpl::Run {
  // Every reference points at a parameter of update, so a Run is valid only for the duration of
  // that call.
  const std::string& updateUrl;
  std::int32_t currentUpdateCounter;
  const io::file::FileSaver& fileSaver;
  const compression::UncompressionStream& uncompressor;
  windows::internet::InternetSessionFactory& sessionFactory;
  const std::string& publicKey;
};

VestrelUpdateImpl::VestrelUpdateImpl()
    : _signatureText(std::make_unique<encryption::pki::XmlSignature>()),
      _signatureCheck(std::make_unique<encryption::pki::MsCheckSignature>()) {
  DefinitionsInstaller::recover();
}

VestrelUpdateImpl::~VestrelUpdateImpl() = default;

std::int32_t VestrelUpdateImpl::update(const std::string& updateUrl, std::int32_t currentUpdateCounter,
                                       const io::file::FileSaver& fileSaver,
                                       const compression::UncompressionStream& uncompressor,
                                       windows::internet::InternetSessionFactory* sessionFactory,
                                       const std::string& publicKey) {
  const util::MethodCaller<VestrelUpdateImpl> cleanup(this, &VestrelUpdateImpl::deleteDownloaders);
  // sessionFactory must not be null: it is dereferenced here, before any download starts.
  Run run{updateUrl, currentUpdateCounter, fileSaver, uncompressor, *sessionFactory, publicKey};
  try {
    return runUpdate(run);
  } catch (const VestrelUpdateException&) {
    // Messages already built by runUpdate and updateFrom pass through unchanged; each catch below
    // wraps a library exception into VestrelUpdateException with a lead text.
    throw;
  } catch (const windows::internet::CancelledException&) {
    // A cancellation from any of the three downloaders ends the run with CANCELLED instead of an
    // error.
    return CANCELLED;
  } catch (const windows::internet::InternetSessionException& e) {
    // Only the descriptor's download gets here; a mirror's failure is logged instead.
    throw VestrelUpdateException("Error updating the database.\n" + e.getMessage());
  } catch (const io::file::CouldNotSaveFileException& e) {
    throw VestrelUpdateException(
        "Error updating database. Could not save the new database on the hard drive.\n" + e.getMessage());
  } catch (const windows::com::xml::XMLException& e) {
    throw VestrelUpdateException(
        "Error updating database. Problems parsing the xml data in the update file.\n" + e.getMessage());
  } catch (const encryption::pki::SignatureException& e) {
    throw VestrelUpdateException("Error updating database. Problems verifying the signature.\n" + e.getMessage());
  } catch (const compression::CompressionException& e) {
    throw VestrelUpdateException(
        "Error updating database. Problems uncompressing the downloaded definition file.\n" + e.getMessage());
  }
}

std::int32_t VestrelUpdateImpl::runUpdate(Run& run) {
  InternetSession* descriptorDownloader = replaceDownloader(_descriptorDownloader, run.sessionFactory);
  const std::string response = text(descriptorDownloader->download(run.updateUrl, MAXIMUM_DESCRIPTOR_SIZE));
  const std::string head = response.substr(0, HEAD_SIZE);
  if (head.find(DESCRIPTOR_START) == std::string::npos) {
    throw VestrelUpdateException("Problems with the update definition file downloaded from " + run.updateUrl +
                                 ". It is possible that the file is missing or that it contains unexpected data. "
                                 "Response from the web server [" + head + "]");
  }
  windows::com::xml::XmlDocument descriptor;
  descriptor.loadFromString(response);
  std::string counter;
  if (!singleText(descriptor, DESCRIPTOR_COUNTER, counter)) {
    throw VestrelUpdateException("Could not get the value in the xml file for the following path: " +
                                 DESCRIPTOR_COUNTER + "\nResponse from the web server [" + head + "]");
  }
  // E.g. with a current counter of 57, a descriptor counter of 57 or less ends the run as
  // NOT_NECESSARY and only 58 or more goes on to download; unparsable text reads as 0.
  if (run.currentUpdateCounter >= counterValue(counter)) return NOT_NECESSARY;

  const windows::com::xml::XmlNodeList items = descriptor.selectNodes(DESCRIPTOR_ITEMS);
  // Items are handled in order and every one must succeed; an item left without a working mirror
  // stops the run with an exception, even after earlier items were installed.
  for (int index = 0; index < items.getLength(); ++index) {
    const windows::com::xml::XmlElement item = items.getItem(index);
    const std::string type = item.getAttribute("type");
    // engineChanged divides bytes read by this value, so it is set before this item's download
    // starts; a non-positive size turns progress reporting off.
    _expectedSize = item.getIntAttribute("size");
    std::string errorLog;
    if (type != DEFINITION_TYPE) {
      // Items of another type are reported and skipped, so they neither install nor fail the run.
      exceptions::reportAssertion("false", __FILE__, __LINE__);
      continue;
    }
    bool updated = false;
    // Mirrors are tried in random order until one succeeds; only network failures move on to the
    // next and are collected in errorLog, while signature, XML, compression or counter errors end
    // the whole run at once.
    for (const std::string& url : shuffledUrls(item)) {
      try {
        updateFrom(run, url);
        updated = true;
        break;
      } catch (const windows::internet::CancelledException&) {
        throw;
      } catch (const windows::internet::InternetSessionException& e) {
        errorLog += e.getMessage() + "\n";
      }
    }
    if (!updated) throw VestrelUpdateException("Could not update the definition file. Error log:\n" + errorLog);
  }
  return UPDATED;
}

void VestrelUpdateImpl::updateFrom(Run& run, const std::string& url) {
  InternetSession* definitionDownloader = replaceDownloader(_definitionDownloader, run.sessionFactory);
  // Registering this object as listener routes the definition download's progress to
  // engineChanged; the signature download is not observed.
  definitionDownloader->addListener(this);
  const std::vector<char> container = definitionDownloader->download(url, MAXIMUM_CONTAINER_SIZE);
  InternetSession* signatureDownloader = replaceDownloader(_signatureDownloader, run.sessionFactory);
  // The name is checked before signatureUrl is called, since that cuts the last eight characters
  // off without looking at them.
  if (url.size() < CONTAINER_ENDING.size() ||
      url.compare(url.size() - CONTAINER_ENDING.size(), CONTAINER_ENDING.size(), CONTAINER_ENDING) != 0) {
    throw VestrelUpdateException(
        "Incorrect naming of definition file, it should end with '.xml.ves'The definition file is named: " + url);
  }
  const std::string signature = text(signatureDownloader->download(signatureUrl(url), MAXIMUM_SIGNATURE_SIZE));

  // Downloaded containers get the same bound as stored ones.
  std::vector<char> definitions;
  // The definitions are uncompressed before the check because the signature is checked against the
  // uncompressed bytes, not the downloaded container.
  run.uncompressor.uncompress(definitions, container, MAXIMUM_DEFINITIONS_SIZE);
  const std::string excerpt(definitions.begin(),
                            definitions.begin() + static_cast<std::ptrdiff_t>(std::min(EXCERPT_SIZE, definitions.size())));

  std::vector<char> digest;
  std::vector<char> signatureValue;
  // parse fills digest and signatureValue from the signature text; only signatureValue is passed
  // on to the check.
  if (!_signatureText->parse(signature, digest, signatureValue)) {
    throw VestrelUpdateException(
        "Error parsing the detached XmlSignature. The following shows the complete XmlSignature downloaded from "
        "the server: [" + signature + "]");
  }
  io::file::TestStreamImpl keyStream(run.publicKey);
  io::file::TestStreamImpl signatureStream(text(signatureValue));
  if (!_signatureCheck->check(keyStream, definitions, signatureStream)) {
    throw VestrelUpdateException("The signature did not match the definition file. \nThe Xml signature: [" +
                                 signature + "]\n\nThe first 512 bytes from the definition file: [" + excerpt + "]");
  }

  // The counter inside the signed definitions is checked as well, so a descriptor announcing a
  // newer counter cannot bring in older signed definitions.
  windows::com::xml::XmlDocument document;
  document.loadFromString(text(definitions));
  std::string counter;
  if (!singleText(document, DEFINITION_COUNTER, counter)) {
    throw VestrelUpdateException("Could not get the value in the new xml definition file for the following path: " +
                                 DEFINITION_COUNTER + "\nUncompressed response from the web server [" + excerpt +
                                 "..]");
  }
  if (run.currentUpdateCounter >= counterValue(counter)) {
    throw VestrelUpdateException(
        "Problems updating. The downloaded definition has an update number smaller or equal to the current.\n"
        "Uncompressed response from the web server [" + excerpt + "..]");
  }
  // Nothing is written until download, signature check and counter check have all passed; the
  // compressed container is stored, not the uncompressed definitions.
  DefinitionsInstaller::install(run.fileSaver, text(container), signature);
}

void VestrelUpdateImpl::cancel() {
  // Holding the lock means a downloader cannot be destroyed by replaceDownloader or
  // deleteDownloaders while it is being cancelled; empty slots are skipped.
  std::lock_guard<std::mutex> lock(_lock);
  for (auto* downloader : {&_descriptorDownloader, &_definitionDownloader, &_signatureDownloader}) {
    if (*downloader) (*downloader)->cancel();
  }
}

std::int32_t VestrelUpdateImpl::getProgress() const { return _progress; }

void VestrelUpdateImpl::engineChanged(Observable& source) {
  // A non-positive expected size would divide by zero or give a meaningless percentage, so
  // progress is left alone.
  if (_expectedSize <= 0) return;
  auto* downloader = dynamic_cast<InternetSession*>(&source);
  if (downloader == nullptr) return;
  // In 64 bits: a file beyond 42 MB would overflow the percentage's product in 32.
  const std::uint64_t percent =
      std::min<std::uint64_t>(100, std::uint64_t{downloader->getBytesRead()} * 100 / static_cast<std::uint64_t>(_expectedSize));
  // E.g. 300 bytes read of 1200 expected give 25, and more bytes than expected are capped at 100;
  // listeners hear only when the whole percent changes, not after every read.
  if (static_cast<std::int32_t>(percent) == _progress) return;
  _progress = static_cast<std::int32_t>(percent);
  notifyListeners();
}

InternetSession* VestrelUpdateImpl::replaceDownloader(std::unique_ptr<InternetSession>& field,
                                                      windows::internet::InternetSessionFactory& factory) {
  std::lock_guard<std::mutex> lock(_lock);
  // The old session is destroyed before the factory is asked for a new one; the returned pointer
  // stays valid until this slot is replaced or deleted.
  field.reset();
  field = factory.createSession();
  return field.get();
}

void VestrelUpdateImpl::deleteDownloaders() {
  std::lock_guard<std::mutex> lock(_lock);
  _descriptorDownloader.reset();
  _definitionDownloader.reset();
  _signatureDownloader.reset();
}

}  // namespace com::dravix::products::vestrel
