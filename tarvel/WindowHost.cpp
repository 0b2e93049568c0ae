// The dialog shown as a desktop window: a GTK window holding a WebKitGTK view.
#include "WindowHost.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <fstream>
#include <mutex>

#include "GtkMessageBoxes.h"
#include "HtmlHostException.h"
#include "PageScript.h"
#include "platform/NativePath.h"
#include "platform/UniqueHandle.h"

namespace tarvel {

namespace {

constexpr const char* MESSAGE_CHANNEL = "tarvel";
// The document's own address: its file:/// images load, nothing else of the web does.
constexpr const char* DOCUMENT_URI = "file:///";
// The dialog template's client area in dialog units, at its 8-point dialog font.
constexpr int TEMPLATE_WIDTH_DU = 418;
constexpr int TEMPLATE_HEIGHT_DU = 271;
constexpr const char* DIALOG_FONT = "MS Shell Dlg 8";
// The system metrics of the small and the large icon.
constexpr int SMALL_ICON_SIZE = 16;
constexpr int LARGE_ICON_SIZE = 32;
constexpr int KEY_RETURN = 13;
constexpr int KEY_ESCAPE = 27;

// The page's half of the host. tarvelApply takes the host's pushes in order; the page
// reports clicks (with every check box state) and check box changes, each with the number
// of the last push it had applied. Keys are the window's (Window::keyPressed).
constexpr const char* PAGE_SCRIPT_START = R"JS(
(function () {
  'use strict';
  var sequence = 0;
  var clickResults = {};
  var channel = window.webkit.messageHandlers.tarvel;

  function send(message) {
    message.sequence = sequence;
    channel.postMessage(message);
  }

  function states() {
    var boxes = document.querySelectorAll('input[type=checkbox][id]');
    var result = {};
    for (var i = 0; i < boxes.length; i++) result[boxes[i].id] = boxes[i].checked;
    return result;
  }

  function ids() {
    var elements = document.querySelectorAll('[id]');
    var result = [];
    for (var i = 0; i < elements.length; i++) result.push(elements[i].id);
    return result.join(' ');
  }

  window.tarvelApply = function (op, pushed, id, text, checked) {
    var element = id ? document.getElementById(id) : null;
    if (op === 'html' && element) {
      element.innerHTML = text;
    } else if (op === 'css' && element) {
      element.textContent = text;
    } else if (op === 'check' && element) {
      element.checked = checked !== 0;
    } else if (op === 'clicks') {
      clickResults = {};
      text.split(' ').forEach(function (entry) {
        var colon = entry.lastIndexOf(':');
        if (colon > 0) clickResults[entry.substring(0, colon)] = entry.substring(colon + 1) === '1';
      });
    }
    sequence = pushed;
    // Reported once drawn: the frame after the next has painted the new content.
    if (window.tarvelTrace && op === 'html') {
      requestAnimationFrame(function () {
        requestAnimationFrame(function () { send({type: 'shown', ids: ids()}); });
      });
    }
  };

)JS";

// After the shared listeners: the page is ready for the host's pushes.
constexpr const char* PAGE_SCRIPT_END = R"JS(
  send({type: 'ready'});
})();
)JS";

struct GObjectPolicy {
  using Handle = gpointer;
  static Handle invalid() noexcept { return nullptr; }
  static void close(Handle handle) noexcept { g_object_unref(handle); }
};
using GObjectOwner = platform::UniqueHandle<GObjectPolicy>;

struct GStringsPolicy {
  using Handle = char**;
  static Handle invalid() noexcept { return nullptr; }
  static void close(Handle handle) noexcept { g_strfreev(handle); }
};

struct GTextPolicy {
  using Handle = char*;
  static Handle invalid() noexcept { return nullptr; }
  static void close(Handle handle) noexcept { g_free(handle); }
};
using GText = platform::UniqueHandle<GTextPolicy>;

std::string property(JSCValue* object, const char* name) {
  GObjectOwner value(jsc_value_object_get_property(object, name));
  auto* js = static_cast<JSCValue*>(value.get());
  if (js == nullptr || jsc_value_is_undefined(js) || jsc_value_is_null(js)) return "";
  GText text(jsc_value_to_string(js));
  return text ? std::string(text.get()) : std::string();
}

double numberProperty(JSCValue* object, const char* name) {
  GObjectOwner value(jsc_value_object_get_property(object, name));
  auto* js = static_cast<JSCValue*>(value.get());
  return js != nullptr && jsc_value_is_number(js) ? jsc_value_to_double(js) : 0.0;
}

bool booleanProperty(JSCValue* object, const char* name) {
  GObjectOwner value(jsc_value_object_get_property(object, name));
  auto* js = static_cast<JSCValue*>(value.get());
  return js != nullptr && jsc_value_to_boolean(js);
}

std::map<std::string, bool> stateProperty(JSCValue* object, const char* name) {
  std::map<std::string, bool> states;
  GObjectOwner value(jsc_value_object_get_property(object, name));
  auto* js = static_cast<JSCValue*>(value.get());
  if (js == nullptr || !jsc_value_is_object(js)) return states;
  platform::UniqueHandle<GStringsPolicy> names(jsc_value_object_enumerate_properties(js));
  for (char** box = names.get(); box != nullptr && *box != nullptr; ++box) states[*box] = booleanProperty(js, *box);
  return states;
}

// The page names the program's files with file:/// and Windows-style paths; the view
// gets the real file's address.
std::string withFileAddresses(const std::string& html) {
  static const std::string scheme = "file:///";
  std::string out;
  std::size_t from = 0;
  for (std::size_t start; (start = html.find(scheme, from)) != std::string::npos;) {
    std::size_t end = html.find_first_of("\"'<> \t\r\n", start);
    if (end == std::string::npos) end = html.size();
    std::string path = platform::nativePath(html.substr(start + scheme.size(), end - start - scheme.size()));
    if (path.empty() || path[0] != '/') path = "/" + path;
    GText uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    out.append(html, from, start - from).append(uri ? uri.get() : "about:blank");
    from = end;
  }
  return out.append(html, from, std::string::npos);
}

// "&About" as the window menu writes it: GTK marks the access key with an underscore.
std::string mnemonicLabel(const std::string& text) {
  std::string label;
  for (char c : text) {
    if (c == '_') label += "__";
    else if (c == '&') label += '_';
    else label += c;
  }
  return label;
}

// A string variant must be UTF-8; machine data in a page (a HOSTS line, a file name)
// may not be, and shows with replacement characters instead of failing the push.
GVariant* utf8Variant(const std::string& text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
    return g_variant_new_string(text.c_str());
  GText valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
  return g_variant_new_string(valid.get());
}

bool isWebAddress(const char* uri) {
  return uri != nullptr && (g_str_has_prefix(uri, "http://") || g_str_has_prefix(uri, "https://"));
}

}  // namespace

// The tasks posted to the window's thread, run by a GLib source of the main context.
// Posting threads only touch the queue under the mutex and wake the context up, so no
// memory crosses threads through GLib.
struct WindowHost::Mailbox {
  struct Source {
    GSource base;
    Mailbox* mailbox;
  };

  std::mutex mutex;
  std::deque<std::function<void()>> tasks;
  bool running = false;  // run is going on and quit has not been asked for
  bool closed = false;   // run has returned, or the host is gone: posts are dropped
  GSource* source = nullptr;

  // On the window's thread, once GTK is up.
  void attach() {
    static GSourceFuncs functions = {&Mailbox::prepare, &Mailbox::check, &Mailbox::dispatch, nullptr, nullptr, nullptr};
    source = g_source_new(&functions, sizeof(Source));
    reinterpret_cast<Source*>(source)->mailbox = this;
    // Below input and drawing, as posted messages wait for them on the desktop the
    // program comes from; recursive, so that a modal box's loop still runs them.
    g_source_set_priority(source, G_PRIORITY_DEFAULT_IDLE);
    g_source_set_can_recurse(source, TRUE);
    g_source_attach(source, nullptr);
  }

  ~Mailbox() {
    if (source == nullptr) return;
    g_source_destroy(source);
    g_source_unref(source);
  }

  bool ready() {
    std::lock_guard lock(mutex);
    return running && !tasks.empty();
  }

  // Runs the tasks that were queued when it started, then lets GTK draw and take input.
  void runTasks() {
    std::size_t budget;
    {
      std::lock_guard lock(mutex);
      budget = tasks.size();
    }
    for (; budget > 0; --budget) {
      std::function<void()> task;
      {
        std::lock_guard lock(mutex);
        if (!running || tasks.empty()) return;
        task = std::move(tasks.front());
        tasks.pop_front();
      }
      task();
    }
  }

  static Mailbox& of(GSource* source) { return *reinterpret_cast<Source*>(source)->mailbox; }
  static gboolean prepare(GSource* source, gint* timeout) {
    *timeout = -1;
    return of(source).ready();
  }
  static gboolean check(GSource* source) { return of(source).ready(); }
  static gboolean dispatch(GSource* source, GSourceFunc, gpointer) {
    of(source).runTasks();
    return G_SOURCE_CONTINUE;
  }
};

struct WindowHost::Window {
  explicit Window(WindowHost& owner) : host(owner) {}
  ~Window() {
    if (view != nullptr) g_signal_handlers_disconnect_by_data(view, this);
    if (contentManager != nullptr) g_signal_handlers_disconnect_by_data(contentManager, this);
    if (window != nullptr) {
      g_signal_handlers_disconnect_by_data(window, this);
      gtk_widget_destroy(window);
    }
    if (loop != nullptr) g_main_loop_unref(loop);
  }

  WindowHost& host;
  GtkWidget* window = nullptr;
  GtkWidget* header = nullptr;
  GtkWidget* menuButton = nullptr;
  GtkWidget* menu = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* contentManager = nullptr;
  GMainLoop* loop = nullptr;
  std::string iconFile;  // the About box shows the same icon
  GObjectOwner smallIcon;
  GObjectOwner bigIcon;
  GdkWindowState state = GdkWindowState(0);
  // The page has run its script and takes pushes.
  bool pageReady = false;
  // The shell is being loaded: the one navigation the view may make.
  bool shellAllowed = false;

  void loadShell() {
    pageReady = false;
    shellAllowed = true;
    webkit_web_view_load_html(view, host.shellDocument().c_str(), DOCUMENT_URI);
  }

  void call(const char* op, std::uint64_t sequence, const std::string& id, const std::string& text,
            bool checked = false) {
    if (!pageReady) return;  // the page gets everything at once when it is ready
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&arguments, "{sv}", "op", g_variant_new_string(op));
    g_variant_builder_add(&arguments, "{sv}", "pushed", g_variant_new_double(static_cast<double>(sequence)));
    g_variant_builder_add(&arguments, "{sv}", "id", utf8Variant(id));
    g_variant_builder_add(&arguments, "{sv}", "text", utf8Variant(text));
    g_variant_builder_add(&arguments, "{sv}", "checked", g_variant_new_int32(checked ? 1 : 0));
    webkit_web_view_call_async_javascript_function(view, "tarvelApply(op, pushed, id, text, checked);", -1,
                                                   g_variant_builder_end(&arguments), nullptr, nullptr, nullptr,
                                                   nullptr, nullptr);
  }

  // A page that (re)loaded gets the whole document as the host holds it.
  void sendEverything() {
    pageReady = true;
    const std::uint64_t sequence = host.pushSequence();
    std::string clicks;
    for (const auto& [id, goesOn] : host.clickResults()) clicks += id + (goesOn ? ":1 " : ":0 ");
    call("clicks", sequence, "", clicks);
    for (const auto& [id, html] : host.innerHtml()) call("html", sequence, id, withFileAddresses(html));
    if (!host.styleText().empty()) call("css", sequence, "CtarvelDlgStyle", host.styleText());
    for (const auto& [id, checked] : host.checkboxStates()) call("check", sequence, id, "", checked);
  }

  void trace(std::uint64_t sequence, const std::string& ids) {
    std::ofstream file(host._options.tracePath, std::ios::app);
    file << sequence << ' ' << ids << '\n';
  }

  void pageMessage(JSCValue* message) {
    const std::string type = property(message, "type");
    const auto sequence = static_cast<std::uint64_t>(numberProperty(message, "sequence"));
    const std::string id = property(message, "id");
    WindowHost& owner = host;
    if (type == "ready") {
      sendEverything();
    } else if (type == "click") {
      auto states = stateProperty(message, "states");
      owner.post([&owner, id, states, sequence] { owner.pageClicked(id, states, sequence); });
    } else if (type == "change") {
      const bool checked = property(message, "checked") == "1";
      owner.post([&owner, id, checked] { owner.pageCheckboxChanged(id, checked); });
    } else if (type == "shown" && !host._options.tracePath.empty()) {
      trace(sequence, property(message, "ids"));
    }
  }

  // Keys go to the dialog before the view sees them.
  gboolean keyPressed(GdkEventKey* event) {
    WindowHost& owner = host;
    const bool alt = (event->state & GDK_MOD1_MASK) != 0;
    switch (event->keyval) {
      case GDK_KEY_F5:
      case GDK_KEY_Reload:
        return TRUE;  // the document is never reloaded
      case GDK_KEY_Escape:
        owner.post([&owner] { owner.pageKeyDown(KEY_ESCAPE); });
        return TRUE;
      case GDK_KEY_Return:
      case GDK_KEY_KP_Enter:
        owner.post([&owner] { owner.pageKeyDown(KEY_RETURN); });
        return TRUE;
      case GDK_KEY_space:
        if (!alt) return FALSE;
        // Alt+Space opens the window menu, as on the desktop the program comes from.
        gtk_menu_popup_at_widget(GTK_MENU(menu), menuButton, GDK_GRAVITY_SOUTH_WEST, GDK_GRAVITY_NORTH_WEST,
                                 reinterpret_cast<GdkEvent*>(event));
        return TRUE;
      default:
        return FALSE;
    }
  }

  gboolean decidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      // Links to the product's pages open in the user's browser.
      if (isWebAddress(uri)) g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
    } else if (shellAllowed && g_strcmp0(uri, DOCUMENT_URI) == 0) {
      shellAllowed = false;
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  void addMenuItem(const std::string& label, std::function<void()> action) {
    GtkWidget* item = gtk_menu_item_new_with_mnemonic(label.c_str());
    auto* bound = new std::function<void()>(std::move(action));
    g_signal_connect_data(item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                            (*static_cast<std::function<void()>*>(data))();
                          }),
                          bound, [](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); },
                          GConnectFlags(0));
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    gtk_widget_show(item);
  }

  // The client area of the dialog template, from the dialog font's average character
  // width and height, as the desktop the program comes from converts dialog units.
  void templateSize(int& width, int& height) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    GObjectOwner layout(gtk_widget_create_pango_layout(window, alphabet));
    PangoFontDescription* font = pango_font_description_from_string(DIALOG_FONT);
    pango_layout_set_font_description(static_cast<PangoLayout*>(layout.get()), font);
    pango_font_description_free(font);
    int textWidth = 0;
    int textHeight = 0;
    pango_layout_get_pixel_size(static_cast<PangoLayout*>(layout.get()), &textWidth, &textHeight);
    const int unitX = (textWidth / 26 + 1) / 2;
    const int unitY = textHeight;
    width = TEMPLATE_WIDTH_DU * unitX / 4;
    height = TEMPLATE_HEIGHT_DU * unitY / 8;
  }

  void build() {
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "tarvel");
    gtk_window_set_resizable(GTK_WINDOW(window), TRUE);

    header = gtk_header_bar_new();
    gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(header), TRUE);
    gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(header), ":minimize,maximize,close");
    menu = gtk_menu_new();
    menuButton = gtk_menu_button_new();
    gtk_menu_button_set_popup(GTK_MENU_BUTTON(menuButton), menu);
    gtk_button_set_image(GTK_BUTTON(menuButton), gtk_image_new_from_icon_name("open-menu-symbolic", GTK_ICON_SIZE_MENU));
    gtk_widget_set_tooltip_text(menuButton, "Window menu");
    gtk_header_bar_pack_start(GTK_HEADER_BAR(header), menuButton);
    gtk_window_set_titlebar(GTK_WINDOW(window), header);
    addMenuItem("Mi_nimize", [this] { gtk_window_iconify(GTK_WINDOW(window)); });
    addMenuItem("Ma_ximize", [this] {
      if ((state & GDK_WINDOW_STATE_MAXIMIZED) != 0) gtk_window_unmaximize(GTK_WINDOW(window));
      else gtk_window_maximize(GTK_WINDOW(window));
    });
    addMenuItem("_Close", [this] {
      WindowHost& owner = host;
      owner.post([&owner] { owner.pageClosed(); });
    });

    contentManager = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(contentManager, MESSAGE_CHANNEL);
    if (!host._options.tracePath.empty()) {
      WebKitUserScript* flag = webkit_user_script_new("window.tarvelTrace = true;", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
      webkit_user_content_manager_add_script(contentManager, flag);
      webkit_user_script_unref(flag);
    }
    const std::string source = std::string(PAGE_SCRIPT_START) + PAGE_EVENT_LISTENERS + PAGE_SCRIPT_END;
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
    webkit_user_content_manager_add_script(contentManager, script);
    webkit_user_script_unref(script);
    view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(contentManager));
    g_object_unref(contentManager);  // the view holds it

    g_signal_connect(contentManager, "script-message-received::tarvel",
                     G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
                       static_cast<Window*>(self)->pageMessage(webkit_javascript_result_get_js_value(result));
                     }),
                     this);
    g_signal_connect(view, "decide-policy",
                     G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    gpointer self) { return static_cast<Window*>(self)->decidePolicy(decision, type); }),
                     this);
    // No context menu: it would offer to reload the document.
    g_signal_connect(view, "context-menu", G_CALLBACK(+[]() { return TRUE; }), nullptr);
    g_signal_connect(view, "web-process-terminated",
                     G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
                       static_cast<Window*>(self)->loadShell();
                     }),
                     this);
    g_signal_connect(window, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey* event, gpointer self) {
                       return static_cast<Window*>(self)->keyPressed(event);
                     }),
                     this);
    g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) {
                       WindowHost& owner = static_cast<Window*>(self)->host;
                       owner.post([&owner] { owner.pageClosed(); });
                       return TRUE;  // the dialog decides
                     }),
                     this);
    g_signal_connect(window, "window-state-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event, gpointer self) {
                       static_cast<Window*>(self)->state = event->new_window_state;
                       return FALSE;
                     }),
                     this);

    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    int width = 0;
    int height = 0;
    templateSize(width, height);
    // GTK's window size is the client area: the title bar and frame come on top of it.
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    loop = g_main_loop_new(nullptr, FALSE);
  }
};

bool WindowHost::displayAvailable() {
  static bool available = gtk_init_check(nullptr, nullptr);
  return available;
}

WindowHost::WindowHost(WindowOptions options)
    : _options(std::move(options)), _mailbox(std::make_unique<Mailbox>()), _window(std::make_unique<Window>(*this)) {}

WindowHost::~WindowHost() {
  {
    std::lock_guard lock(_mailbox->mutex);
    _mailbox->closed = true;
    _mailbox->running = false;
    _mailbox->tasks.clear();
  }
  _window.reset();
  _mailbox.reset();
}

void WindowHost::open_impl() {
  if (!displayAvailable()) throw HtmlHostException("Could not open the display for the window.");
  _mailbox->attach();
  _window->build();
  _window->loadShell();
}

void WindowHost::run_impl() {
  {
    std::lock_guard lock(_mailbox->mutex);
    if (_mailbox->closed) return;
    _mailbox->running = true;
    // Shown after what was posted before the run (the dialog's initialisation, which may
    // move it), as a dialog is shown once it has been initialised.
    _mailbox->tasks.push_back([this] { gtk_widget_show_all(_window->window); });
  }
  g_main_loop_run(_window->loop);
  std::lock_guard lock(_mailbox->mutex);
  _mailbox->running = false;
  _mailbox->closed = true;
  _mailbox->tasks.clear();
}

void WindowHost::quit_impl() {
  {
    std::lock_guard lock(_mailbox->mutex);
    _mailbox->running = false;
  }
  if (_window->loop != nullptr) g_main_loop_quit(_window->loop);
}

void WindowHost::post_impl(std::function<void()> task) {
  std::lock_guard lock(_mailbox->mutex);
  if (_mailbox->closed) return;
  _mailbox->tasks.push_back(std::move(task));
  g_main_context_wakeup(nullptr);
}

void WindowHost::setInnerHtml_impl(const std::string& id, const std::string& html, std::uint64_t sequence) {
  _window->call("html", sequence, id, withFileAddresses(html));
}

void WindowHost::setStyleText_impl(const std::string& css, std::uint64_t sequence) {
  _window->call("css", sequence, "CtarvelDlgStyle", css);
}

void WindowHost::setChecked_impl(const std::string& id, bool checked, std::uint64_t sequence) {
  _window->call("check", sequence, id, "", checked);
}

void WindowHost::setTitle_impl(const std::string& title) {
  if (_window->window == nullptr) return;
  GText valid(g_utf8_make_valid(title.data(), static_cast<gssize>(title.size())));
  gtk_window_set_title(GTK_WINDOW(_window->window), valid.get());
}

void WindowHost::setIcons_impl(const std::string& iconFile) {
  if (_window->window == nullptr) return;
  const std::string path = platform::nativePath(iconFile);
  _window->iconFile = path;
  // A missing or unreadable icon file leaves the window without an icon, silently.
  _window->smallIcon.reset(gdk_pixbuf_new_from_file_at_size(path.c_str(), SMALL_ICON_SIZE, SMALL_ICON_SIZE, nullptr));
  _window->bigIcon.reset(gdk_pixbuf_new_from_file_at_size(path.c_str(), LARGE_ICON_SIZE, LARGE_ICON_SIZE, nullptr));
  GList* icons = nullptr;
  if (_window->smallIcon) icons = g_list_append(icons, _window->smallIcon.get());
  if (_window->bigIcon) icons = g_list_append(icons, _window->bigIcon.get());
  gtk_window_set_icon_list(GTK_WINDOW(_window->window), icons);
  g_list_free(icons);
  if (_window->smallIcon)
    gtk_button_set_image(GTK_BUTTON(_window->menuButton),
                         gtk_image_new_from_pixbuf(static_cast<GdkPixbuf*>(_window->smallIcon.get())));
}

bool WindowHost::getWindowRect_impl(WindowRect& rect, bool& minimisedOrMaximised) const {
  if (_window->window == nullptr) return false;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  gtk_window_get_position(GTK_WINDOW(_window->window), &x, &y);
  gtk_window_get_size(GTK_WINDOW(_window->window), &width, &height);
  rect = {x, y, x + width, y + height};
  const int away = GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN;
  minimisedOrMaximised = (_window->state & away) != 0;
  return true;
}

void WindowHost::moveWindow_impl(const WindowRect& rect) {
  if (_window->window == nullptr) return;
  // A stored rectangle can be anything the store holds; GTK needs a positive size.
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  gtk_window_move(GTK_WINDOW(_window->window), rect.left, rect.top);
  if (width > 0 && height > 0) gtk_window_resize(GTK_WINDOW(_window->window), width, height);
}

bool WindowHost::getScreenSize_impl(int& width, int& height) const {
  if (_window->window == nullptr) return false;
  GdkDisplay* display = gtk_widget_get_display(_window->window);
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return false;
  GdkRectangle geometry;
  gdk_monitor_get_geometry(monitor, &geometry);
  width = geometry.width;
  height = geometry.height;
  return true;
}

bool WindowHost::addSystemMenuItem_impl(const std::string& text, unsigned commandId) {
  if (_window->menu == nullptr || text.empty()) return false;
  GtkWidget* separator = gtk_separator_menu_item_new();
  gtk_menu_shell_append(GTK_MENU_SHELL(_window->menu), separator);
  gtk_widget_show(separator);
  _window->addMenuItem(mnemonicLabel(text), [this, commandId] { post([this, commandId] { pageSysCommand(commandId); }); });
  return true;
}

void WindowHost::showAboutBox_impl(const std::string& caption, const std::vector<std::string>& lines) {
  GtkMessageBoxes::showBox(caption, lines, _window->iconFile, "", true);
}

}  // namespace tarvel
