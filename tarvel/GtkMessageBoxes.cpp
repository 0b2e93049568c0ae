// Message boxes as GTK message dialogs.
#include "GtkMessageBoxes.h"

#include <gtk/gtk.h>

namespace tarvel {

void GtkMessageBoxes::show_impl(const std::string& title, const std::string& text, Icon icon) {
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL,
                                          icon == ICON_ERROR ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO, GTK_BUTTONS_OK,
                                          "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), title.c_str());
  // The title in a bar of the box's own, shown with or without a window manager.
  GtkWidget* titleBar = gtk_header_bar_new();
  gtk_header_bar_set_title(GTK_HEADER_BAR(titleBar), title.c_str());
  gtk_window_set_titlebar(GTK_WINDOW(box), titleBar);
  // In the foreground, as the box of a program with no window of its own yet must be.
  gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);
  gtk_window_set_urgency_hint(GTK_WINDOW(box), TRUE);
  gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
  gtk_window_present(GTK_WINDOW(box));
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
}

}  // namespace tarvel
