// Product information, the merge of the two documents, and default descriptions, read in one
// pass over each document.
#include "cpp/com/dravix/products/vestrel/DefinitionsReader.h"

#include <array>
#include <exception>
#include <vector>

#include "cpp/com/dravix/products/vestrel/VestrelEngineExceptions.h"
#include "windows/com/xml/ParseInteger.h"
#include "windows/com/xml/XmlPathReader.h"

namespace com::dravix::products::vestrel {

using windows::com::xml::XMLException;
using windows::com::xml::XmlPathReader;
using windows::com::xml::XmlSelectedElement;

namespace {

const std::string PRODUCT_INFO_PATH = "//vestrel-definition/derivate-product-info/";
const std::string MESSAGES = "messages";

struct ProductInfoName {
  const char* name;
  const std::string& group;
};
const std::string NO_GROUP;
// In the order the values are taken, so that the first missing one is the one reported.
const std::array<ProductInfoName, 12> PRODUCT_INFO = {{
    {"name", NO_GROUP}, {"author", NO_GROUP}, {"version", NO_GROUP}, {"publisher", NO_GROUP},
    {"product-url", NO_GROUP}, {"contact-url", NO_GROUP}, {"update-counter", NO_GROUP},
    {"vestrel-update-url", NO_GROUP}, {"manual-update-url", NO_GROUP}, {"troubleshoot-url", NO_GROUP},
    {"introduction", MESSAGES}, {"scan-finished", MESSAGES},
}};

// The plugins in the order their entries are read.
const std::array<std::string, 3> ENTRY_PATHS = {
    "//vestrel-definition/modifications/restricted-domains-plugin/domain",
    "//vestrel-definition/modifications/restricted-ranges-plugin/range",
    "//vestrel-definition/modifications/hosts-block-plugin/host",
};

std::string productInfoPath(const std::string& name, const std::string& group) {
  return PRODUCT_INFO_PATH + (group.empty() ? "" : group + "/") + name;
}

// The product-information paths, then the entry paths.
std::vector<std::string> selectionPaths() {
  std::vector<std::string> paths;
  for (const ProductInfoName& value : PRODUCT_INFO) paths.push_back(productInfoPath(value.name, value.group));
  paths.insert(paths.end(), ENTRY_PATHS.begin(), ENTRY_PATHS.end());
  return paths;
}

// "Adds the NAME KIND to the restricted zone", or "Removes ... from ...".
std::string zoneDescription(const std::string& name, bool add, const std::string& kind) {
  return (add ? "Adds the " : "Removes the ") + name + " " + kind + (add ? " to" : " from") +
         " the restricted zone";
}

std::string domainDescription(const std::string& name, bool add) { return zoneDescription(name, add, "domain"); }

std::string rangeDescription(const std::string& name, bool add) { return zoneDescription(name, add, "range"); }

std::string hostDescription(const std::string& name, bool block) {
  return (block ? "Blocks " : "Unblocks ") + name;
}

// One entry element read: its name, flag, description and recommendation. Later elements
// replace earlier ones of the same name.
template <typename Entry>
void readEntry(const XmlSelectedElement& element, const char* flagAttribute, bool Entry::*flag,
               std::string (*defaultDescription)(const std::string& name, bool flag),
               std::map<std::string, Entry>& entries) {
  Entry entry;
  entry.name = element.getText();
  entry.*flag = element.getBoolAttribute(flagAttribute);
  entry.description = element.hasAttribute("info") ? element.getAttribute("info")
                                                   : defaultDescription(entry.name, entry.*flag);
  entry.recommend = element.hasAttribute("recommend") && element.getBoolAttribute("recommend");
  std::string name = entry.name;
  entries.insert_or_assign(std::move(name), std::move(entry));
}

// What one document gave: its product information and, per plugin, the first bad entry.
struct DocumentReading {
  ProductInfoMatches productInfo;
  std::array<std::exception_ptr, ENTRY_PATHS.size()> badEntry;
};

// Reads xml into reading, and its entries into model over those already there.
void readDocument(const XmlPathReader& reader, std::string_view xml, DocumentReading& reading, Definitions& model) {
  const std::vector<std::string> paths = selectionPaths();
  reader.read(xml, [&](std::size_t path, const XmlSelectedElement& element) {
    if (path < PRODUCT_INFO.size()) {
      ProductInfoMatch& match = reading.productInfo[paths[path]];
      if (++match.count == 1) match.text = element.getText();
      return;
    }
    // A bad entry fails the load only once both documents parse and the product
    // information is complete, as reading each plugin's selection in turn would.
    const std::size_t plugin = path - PRODUCT_INFO.size();
    if (reading.badEntry[plugin]) return;
    try {
      switch (plugin) {
        case 0:
          readEntry(element, "add", &DomainDefinition::add, domainDescription, model.domainDefinitions);
          break;
        case 1:
          readEntry(element, "add", &RangeDefinition::add, rangeDescription, model.rangeDefinitions);
          break;
        default:
          readEntry(element, "block", &HostDefinition::block, hostDescription, model.hostDefinitions);
      }
    } catch (const XMLException&) {
      reading.badEntry[plugin] = std::current_exception();
    }
  });
}

}  // namespace

std::string getProductInfoValue(const ProductInfoMatches& definitions, const ProductInfoMatches& permanentDefinitions,
                                const std::string& name, const std::string& group) {
  const std::string path = productInfoPath(name, group);
  for (const ProductInfoMatches* document : {&definitions, &permanentDefinitions}) {
    const auto found = document->find(path);
    if (found != document->end() && found->second.count == 1) return found->second.text;
  }
  throw VestrelEngineException("Could not get the value in the xml file(s) for the following path: " + path);
}

Definitions readDefinitions(std::string_view definitions, std::string_view permanentDefinitions) {
  static const XmlPathReader reader(selectionPaths());
  Definitions model;
  // The permanent entries go in first so that the definitions' replace them; a fault in
  // the permanent text waits until the definitions' text has been found sound.
  DocumentReading permanent;
  std::exception_ptr permanentFault;
  try {
    readDocument(reader, permanentDefinitions, permanent, model);
  } catch (const XMLException&) {
    permanentFault = std::current_exception();
  }
  DocumentReading current;
  readDocument(reader, definitions, current, model);
  if (permanentFault) std::rethrow_exception(permanentFault);

  ProductInformation& info = model.productInformation;
  auto value = [&](const ProductInfoName& name) {
    return getProductInfoValue(current.productInfo, permanent.productInfo, name.name, name.group);
  };
  info.productName = value(PRODUCT_INFO[0]);
  info.author = value(PRODUCT_INFO[1]);
  info.version = value(PRODUCT_INFO[2]);
  info.publisher = value(PRODUCT_INFO[3]);
  info.productUrl = value(PRODUCT_INFO[4]);
  info.contactUrl = value(PRODUCT_INFO[5]);
  info.updateCounter = windows::com::xml::atoiValue(value(PRODUCT_INFO[6]));
  info.updateUrl = value(PRODUCT_INFO[7]);
  info.manualUpdateUrl = value(PRODUCT_INFO[8]);
  info.troubleshootUrl = value(PRODUCT_INFO[9]);
  info.introduction = value(PRODUCT_INFO[10]);
  info.scanFinishedMessage = value(PRODUCT_INFO[11]);

  for (const DocumentReading* reading : {&permanent, &current}) {
    for (const std::exception_ptr& bad : reading->badEntry) {
      if (bad) std::rethrow_exception(bad);
    }
  }
  return model;
}

}  // namespace com::dravix::products::vestrel
