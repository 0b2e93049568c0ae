// Sample inputs for the page tests, the page dump and the benchmark.
#include "PageSamples.h"

namespace tarvel::test {

namespace vestrel = com::dravix::products::vestrel;

namespace {
const std::string domainsKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ZoneMap\\Domains\\";
const std::string rangesKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ZoneMap\\Ranges\\";
}  // namespace

const std::string& render(PageGenerator& generator, const PageInputs& in) {
  return generator.renderPage(
      in.currentTab, in.state, in.productName, in.suggestions, in.productUrl,
      in.bannerImageUrl, in.newWindowIconUrl, in.progress, in.errorMessage, in.productVersion,
      in.frameworkVersion, in.publisher, in.author, in.definitionVersion, in.introduction,
      in.scanFinishedMessage, in.logFilePath, in.manualUpdateUrl, in.troubleshootUrl,
      in.registryDetails, in.hostsDetails, in.fixProblems, in.scanProblems);
}

std::string contentOf(const std::string& page) {
  const std::string start = "<div id=\"content\">";
  const std::size_t from = page.find(start);
  const std::size_t to = page.find("</div><!--end of content-->");
  if (from == std::string::npos || to == std::string::npos) return "(no content division)";
  return page.substr(from + start.size(), to - from - start.size());
}

RegistryModification domainRecord(const std::string& subkey, RegistryModification::Action action,
                                  const std::string& group, bool recommend) {
  RegistryModification record;
  record.root = HKEY_CURRENT_USER;
  record.key = domainsKey + subkey;
  record.action = action;
  if (action == RegistryModification::ADD_VALUE) {
    record.valueName = "*";
    record.data.type = vestrel::RegistryData::DWORD_DATA;
    record.data.number = 4;
  }
  const std::string name = subkey.find('\\') == std::string::npos
                               ? subkey
                               : subkey.substr(subkey.find('\\') + 1) + "." +
                                     subkey.substr(0, subkey.find('\\'));
  const bool adds = action == RegistryModification::ADD_SUBKEY ||
                    action == RegistryModification::ADD_VALUE;
  record.description = (adds ? "Adds the " : "Removes the ") + name +
                       (adds ? " domain to the restricted zone" : " domain from the restricted zone");
  record.group = group;
  record.recommend = recommend;
  return record;
}

std::vector<RegistryModification> newRangeRecords(int number, const std::string& range,
                                                  const std::string& group) {
  RegistryModification record;
  record.root = HKEY_CURRENT_USER;
  record.key = rangesKey + "Range" + std::to_string(number);
  record.description = "Adds the " + range + " range to the restricted zone";
  record.group = group;
  record.recommend = true;
  std::vector<RegistryModification> records(3, record);
  records[0].action = RegistryModification::ADD_SUBKEY;
  records[1].action = RegistryModification::ADD_VALUE;
  records[1].valueName = ":Range";
  records[1].data.type = vestrel::RegistryData::STRING_DATA;
  records[1].data.text = range;
  records[2].action = RegistryModification::ADD_VALUE;
  records[2].valueName = "*";
  records[2].data.type = vestrel::RegistryData::DWORD_DATA;
  records[2].data.number = 4;
  return records;
}

HostsModification blockHost(const std::string& host, bool recommend) {
  HostsModification record;
  record.kind = HostsModification::ADD_ENTRY;
  record.entry.kind = windows::file::HostsEntry::HOST_LINE;
  record.entry.host = host;
  record.entry.address = "127.0.0.1";
  record.entry.text = "127.0.0.1       " + host;
  record.description = "Blocks " + host;
  record.recommend = recommend;
  return record;
}

HostsModification removeLine(const std::string& host, const std::string& address,
                             const std::string& description, bool recommend) {
  HostsModification record;
  record.kind = HostsModification::REMOVE_ENTRY;
  record.entry.kind = windows::file::HostsEntry::HOST_LINE;
  record.entry.host = host;
  record.entry.address = address;
  record.entry.text = address + " " + host;
  record.description = description;
  record.recommend = recommend;
  return record;
}

vestrel::Suggestions sampleSuggestions(std::size_t extraDomains) {
  vestrel::Suggestions suggestions;
  auto& registry = suggestions.registryModifications;
  registry.reserve(5 + 2 * extraDomains + 3);
  registry.push_back(domainRecord("example.com", RegistryModification::ADD_SUBKEY, "domaingroup0"));
  registry.push_back(domainRecord("example.com\\ads", RegistryModification::ADD_SUBKEY, "domaingroup0"));
  registry.push_back(domainRecord("example.com\\ads", RegistryModification::ADD_VALUE, "domaingroup0"));
  registry.push_back(
      domainRecord("old-tracker.example", RegistryModification::REMOVE_SUBKEY, "domaingroup1", false));
  for (std::size_t i = 0; i < extraDomains; ++i) {
    const std::string name = "host" + std::to_string(i) + ".example.net";
    const std::string group = "domaingroup" + std::to_string(i + 2);
    registry.push_back(domainRecord(name, RegistryModification::ADD_SUBKEY, group));
    registry.push_back(domainRecord(name, RegistryModification::ADD_VALUE, group));
  }
  for (auto& record : newRangeRecords(8, "192.0.2.7", "rangegroup0")) registry.push_back(record);

  auto& hosts = suggestions.hostsModifications;
  hosts.reserve(3 + extraDomains);
  hosts.push_back(removeLine("localhost", "127.0.0.1", "Duplicate entry"));
  hosts.push_back(removeLine("tracker.example.net", "10.0.0.1", "Blocks tracker.example.net"));
  hosts.push_back(blockHost("tracker.example.net", false));
  for (std::size_t i = 0; i < extraDomains; ++i) {
    hosts.push_back(blockHost("host" + std::to_string(i) + ".example.net"));
  }
  return suggestions;
}

}  // namespace tarvel::test
