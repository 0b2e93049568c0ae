// The pages of the main dialog, built by appending into one reused buffer.
#include "PageGenerator.h"

namespace tarvel {

namespace vestrel = com::dravix::products::vestrel;

PageGenerator::PageGenerator()
    : _actionLabels{{vestrel::RegistryModification::ADD_SUBKEY, "Add subkey"},
                    {vestrel::RegistryModification::ADD_VALUE, "Add value"},
                    {vestrel::RegistryModification::REMOVE_SUBKEY, "Remove subkey"},
                    {vestrel::RegistryModification::REMOVE_VALUE, "Remove value"}},
      _keyNames(false) {
  _page.reserve(500000);
}

PageGenerator::~PageGenerator() = default;

const std::string& PageGenerator::renderPage(
    std::int32_t, std::int32_t, const std::string&, const vestrel::Suggestions&,
    const std::string&, const std::string&, const std::string&, std::uint32_t,
    const std::string&, const std::string&, const std::string&, const std::string&,
    const std::string&, std::uint32_t, const std::string&, const std::string&,
    const std::string&, const std::string&, const std::string&, bool, bool,
    const std::vector<std::string>&, const std::vector<std::string>&) {
  _page.clear();
  return _page;
}

std::string PageGenerator::getStyleSheet() const { return {}; }

std::string PageGenerator::shortenKeyName(const std::string& fullKeyName) {
  return fullKeyName;
}

}  // namespace tarvel
