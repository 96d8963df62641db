// The start-up floor: the least a WebKitGTK program does to show the same
// local page as the bench host. One GtkWindow (1200 x 800, as the main
// window) holding one WebKitWebView that loads the page from a custom scheme
// ("morvel", like the shell's own) served from the same embedded bytes.
// At the page's load-finished it prints the bench host's line
//   LOADED <CLOCK_MONOTONIC ns> <VmHWM kB>
// and closes.
//
// Diagnostics: --present-first shows the window before the web view exists
// (the order the shell uses) instead of after its load has started.
//
//   morvel_bench_floor_webview [--timeline] [--present-first] <page path inside the bench pages>
#include <gtk/gtk.h>
#include <time.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "util/embedded_file.hpp"

namespace morvel::bench_pages {
extern const EmbeddedFile pages[];
extern const std::size_t pages_count;
}  // namespace morvel::bench_pages

namespace {

bool done = false;
bool timeline = false;

unsigned long long monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<unsigned long long>(ts.tv_sec) * 1000000000ull +
         static_cast<unsigned long long>(ts.tv_nsec);
}

// With --timeline: "MARK <step> <CLOCK_MONOTONIC ns>", as the bench host.
void mark(const char* what) {
  if (!timeline) return;
  std::printf("MARK %s %llu\n", what, monotonic_ns());
  std::fflush(stdout);
}

long peak_rss_kb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

void on_request(WebKitURISchemeRequest* request, gpointer) {
  std::string_view path = webkit_uri_scheme_request_get_path(request);
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  for (std::size_t i = 0; i < morvel::bench_pages::pages_count; ++i) {
    const auto& file = morvel::bench_pages::pages[i];
    if (file.key != path) continue;
    GInputStream* stream = g_memory_input_stream_new_from_data(
        file.bytes.data(), static_cast<gssize>(file.bytes.size()), nullptr);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(file.bytes.size()),
                                     path.ends_with(".html") ? "text/html" : "text/javascript");
    g_object_unref(stream);
    return;
  }
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_COMMITTED) mark("committed");
  if (event != WEBKIT_LOAD_FINISHED || done) return;
  const unsigned long long ns = monotonic_ns();
  std::printf("LOADED %llu %ld\n", ns, peak_rss_kb());
  std::fflush(stdout);
  done = true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* page = nullptr;
  bool present_first = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--timeline") == 0) {
      timeline = true;
    } else if (std::strcmp(argv[i], "--present-first") == 0) {
      present_first = true;
    } else {
      page = argv[i];
    }
  }
  if (page == nullptr) {
    std::fprintf(stderr, "usage: morvel_bench_floor_webview [--timeline] [--present-first] <page>\n");
    return 2;
  }
  mark("main");
  gtk_init();
  mark("gtk_init");
  webkit_web_context_register_uri_scheme(webkit_web_context_get_default(), "morvel", &on_request, nullptr,
                                         nullptr);
  GtkWidget* window = gtk_window_new();
  gtk_window_set_title(GTK_WINDOW(window), "Morvel");
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  if (present_first) {
    gtk_window_present(GTK_WINDOW(window));
    mark("presented");
  }
  GtkWidget* view = webkit_web_view_new();
  gtk_window_set_child(GTK_WINDOW(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(&on_load_changed), nullptr);
  mark("load");
  const std::string url = std::string("morvel://localhost/") + page;
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url.c_str());
  if (!present_first) {
    gtk_window_present(GTK_WINDOW(window));
    mark("presented");
  }
  while (!done) g_main_context_iteration(nullptr, TRUE);
  gtk_window_destroy(GTK_WINDOW(window));
  return 0;
}
