// The one place that decides how the dialog and its message boxes are shown.
#pragma once

#include <memory>
#include <string>

#include "HtmlHost.h"
#include "MessageReporter.h"

namespace tarvel {

enum class BackEnd { BROWSER, WINDOW };

// VESTREL_UI names the back end: "browser" (the loopback page) or "window" (a desktop
// window). Without it: a window where a display can be opened, the browser otherwise.
// Throws HtmlHostException for another value, or for "window" when no display opens.
BackEnd chooseBackEnd();

// The message boxes of backEnd: GTK message dialogs with the window, standard error with
// the browser.
std::unique_ptr<MessageBoxes> createMessageBoxes(BackEnd backEnd);

// A host of backEnd. The window writes what its page shows to the file that
// VESTREL_WINDOW_TRACE names, where that is set (for scripts that drive it). The browser
// back end prints its address on standard output at once and opens the user's browser on
// it where there is a display (BROWSER, else xdg-open).
std::unique_ptr<HtmlHost> createHtmlHost(BackEnd backEnd);

}  // namespace tarvel
