// Message boxes as GTK dialogs, for a program that has a display.
#pragma once

#include <string>
#include <vector>

#include "MessageReporter.h"

namespace tarvel {

// Each box is modal, has no owner window, carries its title in a title bar of its own (so
// that it shows with or without a window manager) and is kept above other windows; show
// returns when the user has pressed OK or closed it. GTK must be initialised (see
// WindowHost::displayAvailable); call on the thread that runs GTK.
class GtkMessageBoxes : public MessageBoxes {
 public:
  // The box itself: caption, an icon, the lines of text and OK. The icon is the image
  // file iconFile at the large icon size or, when that is empty or cannot be read, the
  // theme's icon named themeIcon (empty: no icon). An owned box belongs to the program's
  // shown window and is centred over it; the others are centred on the screen.
  static void showBox(const std::string& caption, const std::vector<std::string>& lines, const std::string& iconFile,
                      const std::string& themeIcon, bool owned);

 protected:
  void show_impl(const std::string& title, const std::string& text, Icon icon) override;
};

}  // namespace tarvel
