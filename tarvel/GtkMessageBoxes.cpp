// Message boxes as GTK dialogs.
#include "GtkMessageBoxes.h"

#include <gtk/gtk.h>

namespace tarvel {

namespace {
// The icon file is scaled to this many pixels in both width and height.
constexpr int LARGE_ICON_SIZE = 32;
// Long messages wrap at about this many characters.
constexpr int TEXT_WIDTH_CHARS = 80;

// The program's window that is shown, if there is one.
GtkWindow* shownWindow() {
  // Only the list belongs to the caller, not the windows in it, so g_list_free alone releases it.
  GList* windows = gtk_window_list_toplevels();
  GtkWindow* shown = nullptr;
  // Takes the first visible top-level window and passes over popups.
  for (GList* item = windows; item != nullptr && shown == nullptr; item = item->next) {
    auto* window = GTK_WINDOW(item->data);
    if (gtk_widget_get_visible(GTK_WIDGET(window)) && gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL)
      shown = window;
  }
  g_list_free(windows);
  return shown;
}
}  // namespace

void GtkMessageBoxes::showBox(const std::string& caption, const std::vector<std::string>& lines,
                              const std::string& iconFile, const std::string& themeIcon, bool owned) {
  // Unowned boxes never look for a window, so they open even while none is shown.
  GtkWindow* owner = owned ? shownWindow() : nullptr;
  // Invalid UTF-8 in the caption is replaced so that GTK accepts it; the copy serves both the
  // dialog and the header bar before it is freed.
  gchar* title = g_utf8_make_valid(caption.data(), static_cast<gssize>(caption.size()));
  GtkWidget* box = gtk_dialog_new_with_buttons(title, owner, GTK_DIALOG_MODAL, "OK", GTK_RESPONSE_OK,
                                               nullptr);
  gtk_window_set_resizable(GTK_WINDOW(box), FALSE);
  // With no owner to centre on, the box is centred on the screen and then kept above other windows
  // so that it is not hidden.
  gtk_window_set_position(GTK_WINDOW(box), owner != nullptr ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
  if (owner == nullptr) gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);
  GtkWidget* titleBar = gtk_header_bar_new();
  gtk_header_bar_set_title(GTK_HEADER_BAR(titleBar), title);
  g_free(title);
  gtk_window_set_titlebar(GTK_WINDOW(box), titleBar);

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 16);
  gtk_container_set_border_width(GTK_CONTAINER(row), 12);
  // Because no error pointer is passed, an unreadable file just gives nullptr and the theme icon
  // is used instead.
  GdkPixbuf* picture = iconFile.empty() ? nullptr
                                        : gdk_pixbuf_new_from_file_at_size(iconFile.c_str(), LARGE_ICON_SIZE,
                                                                           LARGE_ICON_SIZE, nullptr);
  GtkWidget* image = nullptr;
  if (picture != nullptr) {
    image = gtk_image_new_from_pixbuf(picture);
    // The image widget holds its own reference, so this function's reference is dropped here.
    g_object_unref(picture);
  } else if (!themeIcon.empty()) {
    image = gtk_image_new_from_icon_name(themeIcon.c_str(), GTK_ICON_SIZE_DIALOG);
  }
  if (image != nullptr) {
    // Aligned to the top, the icon stays beside the first line when the text runs to several
    // lines.
    gtk_widget_set_valign(image, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(row), image, FALSE, FALSE, 0);
  }
  GtkWidget* texts = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  for (const auto& line : lines) {
    // A message may quote machine data that is not UTF-8, which GTK would not show.
    gchar* valid = g_utf8_make_valid(line.data(), static_cast<gssize>(line.size()));
    GtkWidget* label = gtk_label_new(valid);
    g_free(valid);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), TEXT_WIDTH_CHARS);
    // The user may copy a message into a report.
    gtk_label_set_selectable(GTK_LABEL(label), TRUE);
    gtk_box_pack_start(GTK_BOX(texts), label, FALSE, FALSE, 0);
  }
  // Only the text column takes the extra width.
  gtk_box_pack_start(GTK_BOX(row), texts, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(box))), row, TRUE, TRUE, 0);
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  gtk_widget_show_all(box);
  // OK has the focus, not the selectable text, so that Enter answers the box.
  gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(GTK_DIALOG(box), GTK_RESPONSE_OK));
  gtk_window_present(GTK_WINDOW(box));
  // Blocks in a nested main loop until OK is pressed or the box is closed; the box is then
  // destroyed, because nothing reads the response.
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
}

void GtkMessageBoxes::show_impl(const std::string& title, const std::string& text, Icon icon) {
  // Boxes shown through the interface use theme icons only and are never owned.
  showBox(title, {text}, "", icon == ICON_ERROR ? "dialog-error" : "dialog-information", false);
}

}  // namespace tarvel
