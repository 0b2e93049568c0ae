// Message boxes under one title.
#include "MessageReporter.h"

#include <cstdio>

namespace tarvel {

void StandardErrorMessageBoxes::show_impl(const std::string& title, const std::string& text, Icon) {
  // One write, so that a box from another thread never interleaves with it.
  std::string box = title + ":\n" + text + (text.empty() || text.back() != '\n' ? "\n" : "");
  std::fwrite(box.data(), 1, box.size(), stderr);
  std::fflush(stderr);
}

void MessageReporter::showError(const std::string& message) const {
  _boxes->show(_title + " Error", message, MessageBoxes::ICON_ERROR);
}

void MessageReporter::showSuccess(const std::string& message) const {
  _boxes->show(_title + " Success", message, MessageBoxes::ICON_INFORMATION);
}

void MessageReporter::showInformation(const std::string& message) const {
  _boxes->show(_title + " Information", message, MessageBoxes::ICON_INFORMATION);
}

}  // namespace tarvel
