// The real program under a Wayland compositor: sway's headless backend (a
// wlroots compositor from Debian), with real key presses through its virtual
// keyboard (wtype) and the window read back through its IPC (swaymsg).
// Weston's headless backend offers no way to type (no virtual keyboard, and
// its test protocol is not packaged), so sway serves.
//
// The window opens with its size, minimum size, menu bar and page, under the
// application id of its launcher entry; the bridge answers a local page on
// both paths; what Wayland keeps from programs (where windows and the pointer
// are, placing them, always-on-top) is answered "not supported"; Ctrl+W ends
// the program with status 0.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <thread>

#include "e2e.hpp"
#include "screen.hpp"

using namespace morvel;
using namespace morvel::e2e;

namespace {

// sway refuses to run as root: it runs as "nobody", in a runtime folder of its own.
constexpr uid_t kCompositorUser = 65534;

struct Compositor {
  std::filesystem::path runtime;
  std::unique_ptr<Child> child;
  std::string socket;  // the Wayland display's name
  std::string ipc;     // sway's IPC socket

  Compositor() {
    runtime = temp_dir("morvel-wayland");
    chmod(runtime.c_str(), 0755);  // the compositor's user reads its configuration here
    const auto config = runtime / "sway.conf";
    std::ofstream(config) << "output HEADLESS-1 resolution 1600x1200\n"
                             "for_window [app_id=\".*\"] floating enable\n";
    const auto run_dir = runtime / "run";
    std::filesystem::create_directory(run_dir);
    if (chown(run_dir.c_str(), kCompositorUser, kCompositorUser) != 0 || chmod(run_dir.c_str(), 0700) != 0)
      return;
    child = std::make_unique<Child>(std::vector<std::string>{"setpriv", "--reuid=65534", "--regid=65534",
                                                             "--clear-groups", "sway", "-c", config.string()},
                                    std::map<std::string, std::string>{{"-DISPLAY", ""},
                                                                       {"-WAYLAND_DISPLAY", ""},
                                                                       {"XDG_RUNTIME_DIR", run_dir.string()},
                                                                       {"HOME", runtime.string()},
                                                                       {"WLR_BACKENDS", "headless"},
                                                                       {"WLR_LIBINPUT_NO_DEVICES", "1"},
                                                                       {"WLR_RENDERER", "pixman"}});
    eventually([&] {
      for (const auto& entry : std::filesystem::directory_iterator(run_dir)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("wayland-") && !name.ends_with(".lock")) socket = name;
        if (name.starts_with("sway-ipc.")) ipc = entry.path().string();
      }
      return !socket.empty() && !ipc.empty();
    });
  }
  ~Compositor() {
    child.reset();
    std::error_code ec;
    std::filesystem::remove_all(runtime, ec);
  }
  [[nodiscard]] std::string runtime_dir() const { return (runtime / "run").string(); }
  [[nodiscard]] bool ready() const { return !socket.empty() && !ipc.empty(); }

  std::string swaymsg(const std::string& args) const {
    return capture("swaymsg -s " + ipc + " " + args + " 2>&1");
  }
  // The compositor's node of the program's window, or null.
  json::value window() const {
    const std::string tree = swaymsg("-t get_tree");
    json::value found;
    std::function<void(const json::value&)> walk = [&](const json::value& node) {
      const auto& o = node.as_object();
      if (auto* app = o.if_contains("app_id"); app && app->is_string()) found = node;
      for (const char* key : {"nodes", "floating_nodes"})
        if (auto* children = o.if_contains(key))
          for (const auto& c : children->as_array()) walk(c);
    };
    try {
      walk(json::parse(tree));
    } catch (...) {
    }
    return found;
  }
  // Real key presses through the compositor's virtual keyboard.
  int type(const std::string& args) const {
    return run("env -u DISPLAY XDG_RUNTIME_DIR=" + runtime_dir() + " WAYLAND_DISPLAY=" + socket + " wtype " +
               args);
  }
};

int as_number(const json::value& v) { return static_cast<int>(v.to_number<double>()); }

}  // namespace

TEST(Wayland, TheProgramRunsNativelyUnderAWaylandCompositor) {
  ASSERT_EQ(run("command -v sway >/dev/null && command -v wtype >/dev/null && command -v setpriv >/dev/null"),
            0)
      << "sway, wtype and setpriv are needed (scripts/install-deps installs them)";
  Compositor compositor;
  ASSERT_TRUE(compositor.ready()) << "the compositor did not start: "
                                  << (compositor.child ? compositor.child->err() : "");

  HostRun run("wayland.html", {},
              {{"-DISPLAY", ""},
               {"GDK_BACKEND", "wayland"},
               {"WAYLAND_DISPLAY", compositor.socket},
               {"XDG_RUNTIME_DIR", compositor.runtime_dir()},
               {"MORVEL_E2E_OPEN_ALL", "1"}});
  auto ready = run.report("ready");
  ASSERT_TRUE(ready);

  // The bridge answers on both paths.
  EXPECT_EQ(ready->at("byScheme"), json::parse(R"({"ok":"0.1.0"})"));
  EXPECT_EQ(ready->at("byMessage"), json::value("0.1.0"));

  // What Wayland keeps from programs is not supported, and says so.
  const auto& calls = ready->at("calls");
  for (const char* command : {"outer_position", "inner_position", "cursor_position", "center", "set_position",
                              "set_cursor_position", "set_always_on_top"})
    EXPECT_EQ(calls.at(command), json::object({{"err", std::string(command) + " is not supported on GTK"}}))
        << command;

  // The window: its application id, its size (the page's 1200 × 800 points
  // and the menu bar above them) and the page's own size.
  json::value window;
  eventually([&] {
    window = compositor.window();
    return !window.is_null();
  });
  ASSERT_FALSE(window.is_null()) << compositor.swaymsg("-t get_tree");
  EXPECT_EQ(window.at("app_id"), json::value("com.morvel.desktop")) << "the launcher entry's name";
  EXPECT_EQ(window.at("name"), json::value("Morvel"));
  EXPECT_EQ(ready->at("page"), json::parse(R"({"width":1200,"height":800})"));
  EXPECT_EQ(ready->at("innerSize"), json::parse(R"({"ok":{"width":1200,"height":800}})"));
  const auto& rect = window.at("window_rect");
  EXPECT_EQ(as_number(rect.at("width")), 1200);
  const int bar = as_number(rect.at("height")) - 800;
  EXPECT_GT(bar, 10) << "a menu bar above the page";
  EXPECT_LT(bar, 60);

  // The compositor cannot make it smaller than its minimum size.
  compositor.swaymsg("'[app_id=\"com.morvel.desktop\"]' resize set 400 300");
  // The compositor settles on the size the window's constraints allow: read
  // until two readings agree.
  json::value smaller, before;
  eventually(
      [&] {
        std::this_thread::sleep_for(300ms);
        before = std::exchange(smaller, compositor.window());
        return !smaller.is_null() && as_number(smaller.at("window_rect").at("width")) != 1200 &&
               before == smaller;
      },
      5s);
  ASSERT_FALSE(smaller.is_null());
  EXPECT_GE(as_number(smaller.at("window_rect").at("width")), 800)
      << json::serialize(smaller.at("window_rect"));
  EXPECT_GE(as_number(smaller.at("window_rect").at("height")), 600 + bar)
      << json::serialize(smaller.at("window_rect"));

  // Ctrl+W, typed through the compositor, ends the program with status 0. The
  // seat has no keyboard until the virtual one appears: the program gets its
  // keymap and the focus first (a pause), then the keys.
  ASSERT_EQ(compositor.type("-s 500 -M ctrl w -m ctrl"), 0);
  expect_exit_zero(run);
}
