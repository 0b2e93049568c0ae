// Message boxes as GTK message dialogs, for a program that has a display.
#pragma once

#include "MessageReporter.h"

namespace tarvel {

// Each box is modal, has no owner window and is kept above other windows; show returns
// when the user has pressed OK or closed it. GTK must be initialised (see
// WindowHost::displayAvailable); call on the thread that runs GTK.
class GtkMessageBoxes : public MessageBoxes {
 protected:
  void show_impl(const std::string& title, const std::string& text, Icon icon) override;
};

}  // namespace tarvel
