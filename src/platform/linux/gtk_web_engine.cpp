/*
 * Checks whether WebKitGTK's helper files are installed, tells the user when they are not, and
 * builds web views inside existing GTK windows. The probe looks only at the file system, so it
 * starts no web process and needs no display. The notice blocks its caller in a nested main loop
 * until it is dismissed, while link clicks are handled inside that loop. No state is kept between
 * calls.
 */
#include "platform/linux/gtk_web_engine.hpp"

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/linux/glib_handles.hpp"
#include "platform/linux/gtk_webview.hpp"
#include "platform/linux/gtk_window.hpp"
#include "platform/main_thread.hpp"

namespace kelvaro::platform::linux_backend {
namespace {

gboolean open_link(GtkLabel* label, gchar* uri, gpointer) {
    GtkWidget* dialog = gtk_widget_get_toplevel(GTK_WIDGET(label));
    OwnedError error;
    // The click's own timestamp lets the window manager give focus to the program that opens the
    // link.
    if (!gtk_show_uri_on_window(GTK_WINDOW(dialog), uri, gtk_get_current_event_time(), put(error)))
        std::fprintf(stderr, "could not open %s: %s\n", uri, error_text(error).c_str());
    return TRUE;  // handled: the notice stays open
}

#ifdef KELVARO_TEST_HOOKS
// Test builds: the end-to-end tests read back what the notice's labels really show.
void report_labels(GtkWidget* dialog) {
    if (!std::getenv("KELVARO_TEST_INSTRUMENTS")) return;
    std::printf("notice-title: %s\n", gtk_window_get_title(GTK_WINDOW(dialog)));
    const OwnedList children{
        gtk_container_get_children(GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))))};
    for (GList* c = children.get(); c; c = c->next) {
        if (!GTK_IS_LABEL(c->data) || !gtk_widget_get_visible(GTK_WIDGET(c->data))) continue;
        // Escaping keeps each label on one output line: a line break inside the text is printed as
        // a backslash and an n. Bytes outside ASCII come out as octal escapes.
        const OwnedText text{g_strescape(gtk_label_get_text(GTK_LABEL(c->data)), nullptr)};
        std::printf("notice-text: %s\n", text.get());
    }
    // Piped output is buffered, and the dialog's loop goes on blocking after this handler, so a
    // reader would otherwise wait until the notice closed.
    std::fflush(stdout);
}
#endif

}  // namespace

bool GtkWebEngine::probe_webview_runtime() {
    // The engine runs its pages in helper processes; without them no web view can start.
    const std::string dir = KELVARO_WEBKIT_EXEC_DIR;
    for (const char* helper : {"/WebKitWebProcess", "/WebKitNetworkProcess"})
        if (access((dir + helper).c_str(), X_OK) != 0) return false;
    // The bundle is a library that gets loaded, not run, so read permission is enough here, while
    // the helpers need execute permission.
    return access((dir + "/injected-bundle/libwebkit2gtkinjectedbundle.so").c_str(), R_OK) == 0;
}

void GtkWebEngine::show_missing_runtime_notice(const MissingRuntimeNotice& notice) {
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, nullptr);
    gtk_window_set_title(GTK_WINDOW(dialog), notice.title.c_str());
    // The three parts are plain text put into markup: an unescaped ampersand, as in a link's
    // query, would make the whole string fail to parse. Quotes are escaped too, so the link cannot
    // end its href early.
    const OwnedText before{g_markup_escape_text(notice.before_link.c_str(), -1)};
    const OwnedText link{g_markup_escape_text(notice.link.c_str(), -1)};
    const OwnedText after{g_markup_escape_text(notice.after_link.c_str(), -1)};
    const OwnedText markup{
        g_strdup_printf("%s<a href=\"%s\">%s</a>%s", before.get(), link.get(), link.get(), after.get())};
    gtk_message_dialog_set_markup(GTK_MESSAGE_DIALOG(dialog), markup.get());
    const OwnedList children{
        gtk_container_get_children(GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))))};
    for (GList* c = children.get(); c; c = c->next)
        if (GTK_IS_LABEL(c->data)) g_signal_connect(c->data, "activate-link", G_CALLBACK(open_link), nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
#ifdef KELVARO_TEST_HOOKS
    // Connected before the dialog runs, because the call below returns only after the notice is
    // dismissed.
    g_signal_connect(dialog, "map", G_CALLBACK(report_labels), nullptr);
#endif
    gtk_dialog_run(GTK_DIALOG(dialog));  // OK, Escape or closing the notice dismisses it
    gtk_widget_destroy(dialog);
}

std::expected<std::unique_ptr<WebView>, std::string> GtkWebEngine::create_webview(Window& parent,
                                                                                  const WebViewOptions& options) {
    expect_main_thread();
    // The cast gives null for a window that is not a GtkWindowImpl, which then gets the same error
    // as one without a widget.
    auto* window = dynamic_cast<GtkWindowImpl*>(&parent);
    if (!window || !window->widget()) return std::unexpected("the window is destroyed");
    return std::make_unique<GtkWebViewImpl>(window->widget(), web_context_for(options), options);
}

}  // namespace kelvaro::platform::linux_backend
