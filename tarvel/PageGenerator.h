// Builds every page of the main dialog, and its style sheet, as HTML text.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cpp/com/dravix/products/vestrel/Suggestions.h"
#include "windows/registry/RegistryKeyNameConverter.h"

namespace tarvel {

// The dialog's tabs, as renderPage's currentTab.
enum Tab : std::int32_t { HOME_TAB = 0, UPDATES_TAB = 1, SETTINGS_TAB = 2, ABOUT_TAB = 3 };

// Formats only: it reads what it is handed and never calls the engine. Made once at
// start-up; used on the user-interface thread.
class PageGenerator {
 public:
  PageGenerator();
  virtual ~PageGenerator();

  // The page for the engine state (and, in the ready state, the tab): banner, menu,
  // content and footer. registryDetails and hostsDetails choose the long (true) or short
  // (false) form of the two result tables. Texts of the definitions (introduction,
  // scanFinishedMessage, descriptions, product information) may carry markup and are
  // inserted as they are; texts from the machine or the network (errorMessage,
  // logFilePath, problems, registry names and data, HOSTS lines) are escaped.
  // The text stays valid until the next call. Throws RegistryException for a registry
  // suggestion whose root is not a predefined key, and what memory allocation throws.
  virtual const std::string& renderPage(
      std::int32_t currentTab, std::int32_t state, const std::string& productName,
      const com::dravix::products::vestrel::Suggestions& suggestions,
      const std::string& productUrl, const std::string& bannerImageUrl,
      const std::string& newWindowIconUrl, std::uint32_t progress,
      const std::string& errorMessage, const std::string& productVersion,
      const std::string& frameworkVersion, const std::string& publisher,
      const std::string& author, std::uint32_t definitionVersion,
      const std::string& introduction, const std::string& scanFinishedMessage,
      const std::string& logFilePath, const std::string& manualUpdateUrl,
      const std::string& troubleshootUrl, bool registryDetails, bool hostsDetails,
      const std::vector<std::string>& fixProblems,
      const std::vector<std::string>& scanProblems);

  // The document's style sheet, a constant text.
  virtual std::string getStyleSheet() const;

  // The Key column's form of a full key name: short root names, then the middle of the
  // name replaced by " .. ", keeping 9 characters before it and 32 after. A name of 41
  // characters or fewer has no middle to cut and is kept whole.
  static std::string shortenKeyName(const std::string& fullKeyName);

 private:
  void appendRegistryTable(
      const std::vector<com::dravix::products::vestrel::RegistryModification>& modifications,
      bool details);

  std::string _page;
  std::map<std::int32_t, std::string> _actionLabels;
  windows::registry::RegistryKeyNameConverter _keyNames;
};

}  // namespace tarvel
