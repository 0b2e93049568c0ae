// The inputs of a page, with plain defaults, and sample scan results to render.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PageGenerator.h"
#include "cpp/com/dravix/products/vestrel/Suggestions.h"

namespace tarvel::test {

// renderPage's 23 inputs by name, so that a test sets only what it looks at.
struct PageInputs {
  std::int32_t currentTab = HOME_TAB;
  std::int32_t state = 0;
  std::string productName = "Tarvel";
  com::dravix::products::vestrel::Suggestions suggestions;
  std::string productUrl = "https://tarvel.example/";
  std::string bannerImageUrl = "banner.gif";
  std::string newWindowIconUrl = "newwindow.gif";
  std::uint32_t progress = 0;
  std::string errorMessage;
  std::string productVersion = "1.2";
  std::string frameworkVersion = "0.038b";
  std::string publisher = "Dravix";
  std::string author = "Tarvel Team";
  std::uint32_t definitionVersion = 17;
  std::string introduction = "Keeps unwanted sites away.";
  std::string scanFinishedMessage = "<p>Tick what you want.</p>";
  std::string logFilePath;
  std::string manualUpdateUrl = "https://tarvel.example/manual";
  std::string troubleshootUrl = "https://tarvel.example/help";
  bool registryDetails = false;
  bool hostsDetails = false;
  std::vector<std::string> fixProblems;
  std::vector<std::string> scanProblems;
};

const std::string& render(PageGenerator& generator, const PageInputs& in);

// The text between the content division's start tag and its end comment.
std::string contentOf(const std::string& page);

using com::dravix::products::vestrel::HostsModification;
using com::dravix::products::vestrel::RegistryModification;

// A record under the current user's zone map for domains, e.g. key "example.com".
RegistryModification domainRecord(const std::string& subkey, RegistryModification::Action action,
                                  const std::string& group, bool recommend = true);
// The three records the range scan suggests for a new range.
std::vector<RegistryModification> newRangeRecords(int number, const std::string& range,
                                                  const std::string& group);
HostsModification blockHost(const std::string& host, bool recommend = true);
HostsModification removeLine(const std::string& host, const std::string& address,
                             const std::string& description, bool recommend = true);

// A scan result of both kinds with groups of one, two and three records, and
// `extraDomains` more domain groups of two records and as many HOSTS additions.
com::dravix::products::vestrel::Suggestions sampleSuggestions(std::size_t extraDomains = 0);

}  // namespace tarvel::test
