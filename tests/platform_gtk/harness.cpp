/*
 * Runs one GTK scenario from launch to end. The constructor prepares the platform with its schemes
 * and invoke key, a test fills in pages and hooks, and run blocks in the loop while the platform
 * calls back into the harness. Callbacks mostly record what was reported before calling the
 * matching optional hook, so a hook already finds its own event in the records. Shell commands run
 * on threads of their own and hand their output back by posting to the loop. The free functions
 * below start helper processes, make temporary folders and talk to the X server.
 */
#include "harness.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "util/names.hpp"

// Last: Xlib's macros (Status, None, Bool) clash with C++ names.
#include <X11/Xlib.h>

namespace morvel::test {

namespace {

std::string own_scheme() { return std::string(names::kOwnScheme); }

}  // namespace

// The suffix goes after the complete text, even after a closing brace: {"a":1} is sent as
// {"a":1},"<field>":"<key>"}. The result need not be valid JSON, because script_message cuts the
// suffix off by length before anyone parses the text.
std::string keyed_suffix() {
  return ",\"" + std::string(names::kInvokeKeyField) + "\":\"" + std::string(kTestInvokeKey) + "\"}";
}

// The suffix is pasted into a single-quoted script literal, so neither the field name nor the key
// may contain a single quote or a backslash.
const std::string kPostJs = "const keyed = (t) => t + '" + keyed_suffix() +
                            "';"
                            "const post = (o) => window.webkit.messageHandlers.ipc.postMessage("
                            "keyed(typeof o === 'string' ? o : JSON.stringify(o)));";

Harness::Harness() : temp_(make_temp_dir()) {
  platform_ = pt::make_gtk_platform(pt::GtkPlatformOptions{"com.morvel.desktop", {}, true});
  const std::string schemes[] = {own_scheme(), std::string(names::kBridgeScheme)};
  platform_->register_schemes(schemes);
  platform_->set_invoke_key(kTestInvokeKey);
}

Harness::~Harness() {
  // Shell threads post to platform_, so they are joined before it is reset. The list is swapped
  // out so that the mutex is not held while joining, which lasts until each command has ended.
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(threads_mutex_);
    threads.swap(threads_);
  }
  for (auto& t : threads) t.join();
  platform_.reset();
  std::error_code ec;
  // Any value of PLATFORM_GTK_KEEP, even an empty one, keeps the folder. The error code keeps a
  // failed removal from throwing out of the destructor.
  if (!child_env("PLATFORM_GTK_KEEP")) std::filesystem::remove_all(temp_, ec);
}

void Harness::page(const std::string& host_path, std::string body, std::string type) {
  // "{own}" in a page stands for our own scheme.
  for (auto at = body.find("{own}"); at != std::string::npos; at = body.find("{own}", at))
    body.replace(at, 5, own_scheme());
  // The key must have no query or fragment, since scheme_request strips both before looking it up.
  // A second call for the same path replaces the page.
  pages_[host_path] = {std::move(type), std::move(body)};
}

std::string Harness::url(const std::string& host_path) { return own_scheme() + "://" + host_path; }

pt::WebviewSpec Harness::view(const std::string& address) const {
  pt::WebviewSpec options;
  options.label = "main";
  options.url = address;
  // Views made by one harness share this folder, and so their stored data.
  options.data_store = pt::DataStoreFolder{temp_ / "store"};
  return options;
}

pt::WindowSpec Harness::window(const std::string& title, double w, double h) const {
  pt::WindowSpec options;
  options.title = title;
  options.size = {w, h};
  return options;
}

std::pair<pt::WindowId, pt::WebviewId> Harness::open(const pt::WindowSpec& w, const pt::WebviewSpec& v) {
  auto win = platform_->create_window(w);
  // EXPECT lets the function go on and return default ids, so a caller still gets control back
  // after a failure. If only the web view fails, the window's id is still returned.
  EXPECT_TRUE(win.ok()) << (win.ok() ? "" : win.error().text);
  if (!win.ok()) return {};
  auto wv = platform_->create_webview(*win, v);
  EXPECT_TRUE(wv.ok()) << (wv.ok() ? "" : wv.error().text);
  if (!wv.ok()) return {*win, {}};
  return {*win, *wv};
}

void Harness::shell(const std::string& command, std::function<void(std::string)> then) {
  std::lock_guard lock(threads_mutex_);
  threads_.emplace_back([this, command, then = std::move(then)] {
    std::string out = capture(command);
    if (then) platform_->post([then, out = std::move(out)] { then(out); });
  });
}

bool Harness::run(int guard_seconds) {
  // A failure guard: a scenario that never finishes ends here, and fails.
  std::thread guard;
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  guard = std::thread([&] {
    std::unique_lock lock(m);
    // The predicate covers a loop that ends before this wait begins, and spurious wakeups. False
    // means the time ran out with done still unset.
    if (!cv.wait_for(lock, std::chrono::seconds(guard_seconds), [&] { return done; })) {
      // Posted rather than done here, so that timed_out is written and the loop stopped on the
      // loop's own thread.
      platform_->post([this] {
        timed_out = true;
        platform_->stop();
      });
    }
  });
  auto status = platform_->run(*this);
  {
    // Set under the lock, or the guard could test done, miss the notification and sleep for the
    // rest of its time.
    std::lock_guard lock(m);
    done = true;
  }
  cv.notify_all();
  guard.join();
  EXPECT_TRUE(status.ok()) << (status.ok() ? "" : status.error().text);
  if (timed_out) {
    std::string text;
    for (const auto& entry : log) text += "  " + entry + "\n";
    // Messages are not part of log, so they are listed after it and not interleaved by time.
    for (const auto& msg : messages) text += "  message " + msg.frame_url + " " + msg.text + "\n";
    ADD_FAILURE() << "the scenario did not finish; reported so far:\n" << text;
  }
  return !timed_out;
}

void Harness::launched() {
  launched_called = true;
  log.emplace_back("launched");
  if (on_launch) on_launch();
}

void Harness::will_terminate() {
  log.emplace_back("will-terminate");
  if (on_terminate) on_terminate();
}

bool Harness::window_close_requested(pt::WindowId id) {
  log.emplace_back("close-requested");
  return on_close_requested && on_close_requested(id);
}

void Harness::window_destroyed(pt::WindowId id) {
  log.emplace_back("destroyed");
  if (on_destroyed) on_destroyed(id);
}

void Harness::window_focus_changed(pt::WindowId, bool focused) {
  log.emplace_back(focused ? "focus" : "blur");
}

void Harness::window_moved(pt::WindowId, pt::PhysicalPosition pos) {
  log.emplace_back("moved " + std::to_string(pos.x) + "," + std::to_string(pos.y));
  // Resizes, theme changes and ended content processes reach on_log too. Focus changes are only
  // logged, so a scenario that waits for one has to look in log.
  if (on_log) on_log(log.back());
}

void Harness::window_resized(pt::WindowId, pt::LogicalSize size) {
  resizes.push_back(size);
  // The log drops fractions, 640.7 becoming 640; resizes keeps the exact size.
  log.emplace_back("resized " + std::to_string(static_cast<int>(size.width)) + "x" +
                   std::to_string(static_cast<int>(size.height)));
  if (on_log) on_log(log.back());
}

void Harness::window_theme_changed(pt::WindowId, pt::Theme theme) {
  log.emplace_back(theme == pt::Theme::Dark ? "theme dark" : "theme light");
  if (on_log) on_log(log.back());
}

void Harness::menu_item_activated(std::uint64_t key) {
  const std::string id = std::to_string(key);
  log.emplace_back("menu " + id);
  menu_items.push_back(id);
  if (on_menu) on_menu(id);
}

void Harness::scheme_request(pt::WebviewId wv, pt::SchemeRequest request, pt::SchemeResponderPtr responder) {
  const std::string own = own_scheme() + "://";
  if (request.uri.rfind(own, 0) == 0) {
    std::string key = request.uri.substr(own.size());
    // For example, a request for host/a.html?x=1#top looks up host/a.html.
    if (auto q = key.find_first_of("?#"); q != std::string::npos) key.resize(q);
    pt::SchemeResponse response;
    auto it = pages_.find(key);
    if (it == pages_.end()) {
      response.status = 404;
      response.content_type = "text/plain";
    } else {
      response.content_type = it->second.first;
      response.body.assign(it->second.second.begin(), it->second.second.end());
    }
    responder->respond(std::move(response));
    return;
  }
  if (bridge) {
    // The responder is moved into the hook, which from then on has to answer the request.
    bridge(wv, std::move(request), std::move(responder));
    return;
  }
  pt::SchemeResponse response;
  response.status = 404;
  responder->respond(std::move(response));
}

void Harness::script_message(pt::WebviewId wv, const pt::PostingDocument& poster, std::string_view text) {
  const std::string suffix = keyed_suffix();
  // A text without the suffix is recorded unchanged.
  if (text.ends_with(suffix)) text.remove_suffix(suffix.size());
  messages.push_back(Message{wv, poster, poster.frame_url, std::string(text)});
  if (on_message) on_message(messages.back());
}

void Harness::page_load(pt::WebviewId wv, pt::LoadEvent event, const std::string& address) {
  loads.emplace_back(event, address);
  if (on_load) on_load(wv, event, address);
}

void Harness::side_button(pt::WebviewId, const pt::SideButtonEvent& event) {
  side_events.push_back(event);
  log.emplace_back(std::string("side ") + std::to_string(event.button) + (event.pressed ? " down" : " up"));
  if (on_side) on_side(event);
}

void Harness::file_drag(pt::WebviewId, const pt::DragEvent& event) {
  drags.push_back(event);
  if (on_drag) on_drag(event);
}

void Harness::content_process_ended(pt::WebviewId, pt::ContentEnd reason) {
  log.emplace_back(std::string("process-ended ") + std::to_string(static_cast<int>(reason)));
  if (on_log) on_log(log.back());
}

bool Harness::load_failed(pt::WebviewId, const pt::LoadFailure& failure) {
  failures.push_back(failure);
  return on_load_failed && on_load_failed(failure);
}

// ---------------------------------------------------------------- helpers

HttpServer::HttpServer(const std::filesystem::path& dir) {
  int out[2];
  // On failure pid_ stays -1 and port_ 0, and the destructor then does nothing.
  if (pipe(out) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    // The setting survives exec. Linux ties it to the thread that forked, so the server also ends
    // when that thread does.
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive a test killed by its timeout
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    // Port 0 lets the system pick a free port, and -u makes Python write the line naming it at
    // once instead of buffering it for the pipe.
    execlp("python3", "python3", "-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory", dir.c_str(),
           "0", static_cast<char*>(nullptr));
    _exit(127);
  }
  // With the parent's copy of the write end open, the read below would never see end of file if
  // the child failed to start.
  close(out[1]);
  // "Serving HTTP on 127.0.0.1 port 41234 (http://127.0.0.1:41234/) ..."
  std::string line;
  char c = 0;
  while (read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
  close(out[0]);
  // " port " is six characters long, so atoi starts at the digits and stops at the next space,
  // giving 41234 for the line above. Without a match port_ stays 0.
  const auto at = line.find(" port ");
  if (at != std::string::npos) port_ = std::atoi(line.c_str() + at + 6);
}

HttpServer::~HttpServer() {
  // The check matters because kill with -1 would signal every process this user may signal.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
}

// Only standard output is returned; the exit status is dropped, and a failed popen looks like a
// command that printed nothing.
std::string capture(const std::string& command) {
  std::string out;
  FILE* f = popen(command.c_str(), "r");
  if (f == nullptr) return out;
  std::array<char, 4096> buf{};
  size_t n = 0;
  while ((n = fread(buf.data(), 1, buf.size(), f)) > 0) out.append(buf.data(), n);
  pclose(f);
  return out;
}

int run_child(const std::string& test_name, const std::vector<std::string>& env) {
  const pid_t pid = fork();
  if (pid == 0) {
    // putenv keeps the pointer it is given, hence the copy, which lasts until exec replaces the
    // process.
    for (const std::string& e : env) putenv(strdup(e.c_str()));
    const std::string filter = "--gtest_filter=" + test_name;
    execl("/proc/self/exe", "child", filter.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // This is the raw wait status, to be read with WIFEXITED and its relatives: a failed exec gives
  // 127 as the exit code, not as this number.
  return status;
}

std::string first_line(const std::string& text) {
  std::string line;
  for (char c : text) {
    if (c == '\n') break;
    line.push_back(c);
  }
  return line;
}

std::filesystem::path make_temp_dir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "platform-gtk-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so tmpl holds the real path afterwards.
  // An empty path means failure.
  if (mkdtemp(tmpl.data()) == nullptr) return {};
  return tmpl;
}

void send_delete_request(unsigned long xid) {
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) return;
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = xid;
  ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  // With no event mask the event goes to the client that created the window. Closing the display
  // then flushes it out.
  XSendEvent(dpy, xid, False, NoEventMask, &ev);
  XCloseDisplay(dpy);
}

const char* child_env(const char* name) { return std::getenv(name); }

json::object parse_object(const std::string& text) {
  boost::system::error_code ec;
  json::value v = json::parse(text, ec);
  // Malformed text and valid JSON that is not an object, such as [1], both give an empty object.
  if (ec || !v.is_object()) return {};
  return v.as_object();
}

}  // namespace morvel::test
