// Product information, the merge of the two documents, and default descriptions.
#include "cpp/com/dravix/products/vestrel/DefinitionsReader.h"

#include "cpp/com/dravix/products/vestrel/VestrelEngineExceptions.h"
#include "windows/com/xml/ParseInteger.h"

namespace com::dravix::products::vestrel {

using windows::com::xml::XmlDocument;
using windows::com::xml::XmlElement;
using windows::com::xml::XmlNodeList;

namespace {

const std::string PRODUCT_INFO_PATH = "//vestrel-definition/derivate-product-info/";
const std::string DOMAINS_PATH = "//vestrel-definition/modifications/restricted-domains-plugin/domain";
const std::string RANGES_PATH = "//vestrel-definition/modifications/restricted-ranges-plugin/range";
const std::string HOSTS_PATH = "//vestrel-definition/modifications/hosts-block-plugin/host";

// One entry element read: its name, flag, description and recommendation.
template <typename Entry>
Entry readEntry(const XmlElement& element, const char* flagAttribute, bool Entry::*flag,
                std::string (*defaultDescription)(const std::string& name, bool flag)) {
  Entry entry;
  entry.name = element.getText();
  entry.*flag = element.getBoolAttribute(flagAttribute);
  entry.description = element.hasAttribute("info") ? element.getAttribute("info")
                                                   : defaultDescription(entry.name, entry.*flag);
  entry.recommend = element.hasAttribute("recommend") && element.getBoolAttribute("recommend");
  return entry;
}

// Later elements replace earlier ones of the same name.
template <typename Entry>
void readEntries(const XmlDocument& document, const std::string& path, const char* flagAttribute,
                 bool Entry::*flag, std::string (*defaultDescription)(const std::string&, bool),
                 std::map<std::string, Entry>& entries) {
  const XmlNodeList nodes = document.selectNodes(path);
  const int length = nodes.getLength();
  for (int i = 0; i < length; ++i) {
    Entry entry = readEntry<Entry>(nodes.getItem(i), flagAttribute, flag, defaultDescription);
    const std::string name = entry.name;
    entries.insert_or_assign(name, std::move(entry));
  }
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

}  // namespace

std::string getProductInfoValue(const XmlDocument& definitions, const XmlDocument& permanentDefinitions,
                                const std::string& name, const std::string& group) {
  const std::string path = PRODUCT_INFO_PATH + (group.empty() ? "" : group + "/") + name;
  for (const XmlDocument* document : {&definitions, &permanentDefinitions}) {
    const XmlNodeList nodes = document->selectNodes(path);
    if (nodes.getLength() == 1) return nodes.getItem(0).getText();
  }
  throw VestrelEngineException("Could not get the value in the xml file(s) for the following path: " + path);
}

Definitions readDefinitions(const XmlDocument& definitions, const XmlDocument& permanentDefinitions) {
  Definitions model;
  ProductInformation& info = model.productInformation;
  auto value = [&](const std::string& name, const std::string& group = "") {
    return getProductInfoValue(definitions, permanentDefinitions, name, group);
  };
  info.productName = value("name");
  info.author = value("author");
  info.version = value("version");
  info.publisher = value("publisher");
  info.productUrl = value("product-url");
  info.contactUrl = value("contact-url");
  info.updateCounter = windows::com::xml::atoiValue(value("update-counter"));
  info.updateUrl = value("vestrel-update-url");
  info.manualUpdateUrl = value("manual-update-url");
  info.troubleshootUrl = value("troubleshoot-url");
  info.introduction = value("introduction", "messages");
  info.scanFinishedMessage = value("scan-finished", "messages");

  for (const XmlDocument* document : {&permanentDefinitions, &definitions}) {
    readEntries(*document, DOMAINS_PATH, "add", &DomainDefinition::add, domainDescription,
                model.domainDefinitions);
    readEntries(*document, RANGES_PATH, "add", &RangeDefinition::add, rangeDescription,
                model.rangeDefinitions);
    readEntries(*document, HOSTS_PATH, "block", &HostDefinition::block, hostDescription,
                model.hostDefinitions);
  }
  return model;
}

}  // namespace com::dravix::products::vestrel
