// The shell core on the fake platform: start-up order, the application menu,
// the lifecycle of the main window and the web view's behaviour decisions.
#include <gtest/gtest.h>

#include <algorithm>

#include "app_lib/run.hpp"
#include "context/app_context.hpp"
#include "context/assets.hpp"
#include "scripts.hpp"
#include "shell/app.hpp"
#include "shell/builder.hpp"
#include "shell/menu.hpp"
#include "shell/own_scheme.hpp"
#include "shell/page_scripts.hpp"
#include "shell/platform/fake/fake_platform.hpp"
#include "shell/window_spec.hpp"
#include "util/names.hpp"
#include "util/page_limits.hpp"

using namespace morvel;
using morvel::test::deliver;
using platform::FakePlatform;
using platform::StandardAction;
using shell::ShellEvent;

namespace {

// A built shell on the fake platform, with every raised event recorded.
struct Harness {
  // Not owned: the platform is moved into the app during the build, so this pointer is good only
  // as long as app lives.
  FakePlatform* fake = nullptr;
  std::unique_ptr<shell::App> app;
  std::vector<ShellEvent> events;
  // This is the answer of the close_held hook, read anew at each close request, so a test may
  // change it after construction.
  bool held = false;
  int exits = 0;

  explicit Harness(shell::SetupHook setup = app_lib::setup,
                   std::unique_ptr<context::Assets> assets = context::embedded_assets()) {
    auto platform = std::make_unique<FakePlatform>();
    fake = platform.get();
    auto builder = shell::Builder::create();
    EXPECT_TRUE(builder.ok());
    builder->setup(std::move(setup));
    // The hooks capture this, so a Harness must stay where it was built. They are added through a
    // plugin so that they are in place before the main window opens and its creation events are
    // recorded too.
    builder->plugin({"recorder", [this](shell::App& a) {
                       a.hooks().event.add([this](const ShellEvent& e) { events.push_back(e); });
                       a.hooks().close_held.set([this](std::string_view) { return held; });
                       a.hooks().exit.add([this] { ++exits; });
                       return ok_status();
                     }});
    // build() consumes the builder and takes ownership of the platform, which is why the raw
    // pointer was taken earlier.
    auto built = std::move(*builder).build(context::build_context(std::move(assets)), std::move(platform));
    EXPECT_TRUE(built.ok());
    app = std::move(built).value();
  }

  // Runs the loop; `script` runs inside it after launch.
  Status run(std::function<void(FakePlatform&)> script) {
    // The script has to be stored before run(), which returns only when the loop has ended. Each
    // script must therefore bring about that end, by stop(), by closing the last window or by a
    // posted task, or the test hangs.
    fake->on_launched = std::move(script);
    return app->run();
  }

  // Valid only once a window exists, since begin() of an empty map must not be dereferenced. The
  // fake keeps its entries after the loop, so tests can still inspect them then.
  platform::WindowId main_window() const { return fake->windows.begin()->first; }
  platform::WebviewId main_webview() const { return fake->webviews.begin()->first; }

  // Reduces the events to their kinds in the order they were raised, so that a whole sequence can
  // be compared in one step.
  std::vector<ShellEvent::Kind> kinds() const {
    std::vector<ShellEvent::Kind> k;
    for (const auto& e : events) k.push_back(e.kind);
    return k;
  }
};

// Separators are shown as "---" so that a comparison also pins where the groups of a submenu begin
// and end.
std::vector<std::string> labels(const platform::MenuNode& submenu) {
  std::vector<std::string> out;
  for (const auto& n : submenu.children)
    out.push_back(n.kind == platform::MenuNode::Kind::Separator ? "---" : n.label);
  return out;
}

}  // namespace

TEST(Startup, LaunchActivatesThenOpensTheMainWindowThenInstallsTheMenu) {
  Harness h;
  ASSERT_TRUE(h.run([](FakePlatform& f) { f.stop(); }).ok());
  // The whole log is compared, so an extra platform call fails the test just as a missing one
  // does. Schemes and invoke key come before the loop starts, and the web view follows the window
  // that holds it.
  const std::vector<std::string> expected = {"register_schemes",
                                             "set_invoke_key",
                                             "run",
                                             "set_activation_policy_regular",
                                             "activate_ignoring_other_apps",
                                             "create_window",
                                             "create_webview",
                                             "set_application_menu",
                                             "stop"};
  EXPECT_EQ(h.fake->calls, expected);
  ASSERT_EQ(h.fake->windows.size(), 1u);
  EXPECT_EQ(h.kinds(), (std::vector{ShellEvent::Kind::WindowCreated, ShellEvent::Kind::WebviewCreated}));
  EXPECT_EQ(h.app->windows().size(), 1u);
  EXPECT_EQ(h.app->windows()[0]->label, "main");
  EXPECT_EQ(h.app->webview("main")->window_label(), "main");
  EXPECT_EQ(h.fake->schemes, (std::vector<std::string>{"morvel", "ipc"}));
  // The platform must hold the very key the app reports. The next check rules out that the two are
  // equal merely because both are empty.
  EXPECT_EQ(h.fake->invoke_key, h.app->invoke_key());
  EXPECT_FALSE(h.fake->invoke_key.empty());
}

TEST(Startup, MainWindowAndWebViewAreOpenedFromTheRecord) {
  Harness h;
  ASSERT_TRUE(h.run([](FakePlatform& f) { f.stop(); }).ok());
  // These are the options the fake was handed at creation, so the test covers the whole way from
  // the embedded record to the platform call.
  const auto& w = h.fake->windows.begin()->second.options;
  EXPECT_EQ(w.title, "Morvel");
  EXPECT_EQ(w.size, (platform::LogicalSize{1200, 800}));
  EXPECT_EQ(w.min_size, (platform::LogicalSize{800, 600}));
  EXPECT_FALSE(w.max_size);
  EXPECT_FALSE(w.position) << "no position: centred";
  EXPECT_TRUE(w.resizable && w.maximizable && w.minimizable && w.closable && w.decorations && w.visible &&
              w.focus);
  EXPECT_EQ(w.title_bar_style, platform::TitleBarStyle::Overlay);
  ASSERT_TRUE(w.icon);
  // 4096 bytes at four bytes per pixel make 1024 pixels, so the icon arrives decoded and not as a
  // compressed file.
  EXPECT_EQ(w.icon->rgba.size(), 4096u);

  const auto& v = h.fake->webviews.begin()->second.options;
  EXPECT_EQ(v.label, "main");
  EXPECT_EQ(v.url, "https://app.morvel.com");
  EXPECT_EQ(v.data_store, platform::DataStore{platform::DefaultDataStore{}}) << "the system's default store";
  EXPECT_FALSE(v.incognito);
  EXPECT_FALSE(v.user_agent);
  // Each policy flag is pinned separately, so a flag that flips in the record or in its
  // translation is named by the check that fails.
  const auto& p = v.policy;
  EXPECT_FALSE(p.allow_downloads);
  EXPECT_FALSE(p.allow_new_windows);
  EXPECT_TRUE(p.media_capture);
  EXPECT_TRUE(p.silent_script_dialogs);
  EXPECT_FALSE(p.engine_print_dialog);
  EXPECT_FALSE(p.follow_page_title);
  EXPECT_TRUE(p.intercept_side_buttons);
  EXPECT_TRUE(p.take_file_drags);
  EXPECT_FALSE(p.zoom_hotkeys);
  EXPECT_FALSE(p.swipe_navigation);
  EXPECT_FALSE(p.developer_tools);
  EXPECT_TRUE(p.tab_focuses_links && p.picture_in_picture && p.link_preview && p.javascript);
  EXPECT_FALSE(p.accept_first_mouse);
}

TEST(Startup, DeveloperToolsStayOffWhateverTheRecordSays) {
  // The record asks for developer tools explicitly, so the check below shows that the request is
  // overridden and not merely absent.
  auto record = context::read_window_record(json::parse(R"({"label":"x","devtools":true})"));
  ASSERT_TRUE(record.ok());
  auto options = shell::webview_spec(*record, "x", {});
  EXPECT_FALSE(options.policy.developer_tools);
  // The record has no address, so the web view falls back to the index page of the application's
  // own scheme.
  EXPECT_EQ(options.url, "morvel://localhost/index.html");
}

TEST(Startup, TheDataStoreIsChosenFromTheRecord) {
  platform::DataStoreIdentifier named;
  // Sixteen different bytes make a swapped or dropped position visible, and 255 shows that the
  // upper end of the range survives the way through JSON.
  named.bytes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 255};
  struct Case {
    const char* record;
    platform::DataStore store;
  };
  // Neither key gives the default store, and either key alone gives its own kind. When both are
  // present the identifier wins over the folder.
  for (
      const auto& c : {
          Case{R"({})", platform::DefaultDataStore{}},
          Case{R"({"dataDirectory": "/srv/store"})", platform::DataStoreFolder{"/srv/store"}},
          Case{R"({"dataStoreIdentifier": [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,255]})", named},
          // Every backend can keep a named store; not every one a folder.
          Case{
              R"({"data-directory": "/srv/store", "dataStoreIdentifier": [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,255]})",
              named},
      }) {
    // These records hold nothing but the keys under test, so reading them also relies on the other
    // fields having defaults.
    auto record = context::read_window_record(json::parse(c.record));
    ASSERT_TRUE(record.ok()) << c.record;
    EXPECT_EQ(shell::webview_spec(*record, "x", {}).data_store, c.store) << c.record;
  }
}

TEST(Loop, TasksPostedBeforeRunWaitForLaunchAndLateOnesAreRefused) {
  Harness h;
  std::vector<std::string> order;
  // The task looks for the main window to find out whether launch has happened. If it ran at once
  // or before launch, the window would be missing and "too soon" would be recorded.
  ASSERT_TRUE(
      h.fake->post([&] { order.push_back(h.app->window("main") ? "early, after launch" : "too soon"); }));
  ASSERT_TRUE(h.fake->post([&] { order.push_back("second"); }));
  ASSERT_TRUE(h.run([&](FakePlatform& f) {
                 order.push_back("launched");
                 // The stop is posted so that it queues behind the two early tasks. The order is
                 // then the launch script, the first task, the second task, the stop.
                 f.post([&f] { f.stop(); });
               }).ok());
  EXPECT_EQ(order, (std::vector<std::string>{"launched", "early, after launch", "second"}));
  EXPECT_FALSE(h.fake->post([] {})) << "the loop has ended";
}

TEST(Menu, SetupInstallsEditAndWindowWithStandardShortcuts) {
  Harness h;
  ASSERT_TRUE(h.run([](FakePlatform& f) { f.stop(); }).ok());
  ASSERT_TRUE(h.fake->menu);
  const auto& bar = *h.fake->menu;
  ASSERT_EQ(bar.submenus.size(), 2u);
  EXPECT_EQ(bar.submenus[0].label, "Edit");
  EXPECT_EQ(bar.submenus[1].label, "Window");
  EXPECT_EQ(labels(bar.submenus[0]),
            (std::vector<std::string>{"Undo", "Redo", "---", "Cut", "Copy", "Paste", "Select All"}));
  EXPECT_EQ(labels(bar.submenus[1]),
            (std::vector<std::string>{"Minimize", "Close Window", "---", "Toggle Full Screen"}));
  // The menu from setup marks no submenu as the system's Window or Help menu, although one of them
  // is labelled "Window". The standard menu in the next test does mark them.
  EXPECT_FALSE(bar.windows_menu_id);
  EXPECT_FALSE(bar.help_menu_id);

  using platform::Accelerator;
  constexpr auto cmd = platform::kCommand;
  // The item index counts separators: Cut is item 3 because the separator after Undo and Redo is
  // item 2, and the full screen entry is item 3 of the second submenu for the same reason.
  struct Row {
    std::size_t sub, item;
    StandardAction action;
    Accelerator accel;
  };
  for (auto r :
       {Row{0, 0, StandardAction::Undo, {cmd, "z"}},
        Row{0, 1, StandardAction::Redo, {cmd | platform::kShift, "z"}},
        Row{0, 3, StandardAction::Cut, {cmd, "x"}}, Row{0, 4, StandardAction::Copy, {cmd, "c"}},
        Row{0, 5, StandardAction::Paste, {cmd, "v"}}, Row{0, 6, StandardAction::SelectAll, {cmd, "a"}},
        Row{1, 0, StandardAction::Minimize, {cmd, "m"}}, Row{1, 1, StandardAction::CloseWindow, {cmd, "w"}},
        Row{1, 3, StandardAction::Fullscreen, {cmd | platform::kControl, "f"}}}) {
    const auto& n = bar.submenus[r.sub].children[r.item];
    EXPECT_EQ(n.action, r.action) << n.label;
    EXPECT_EQ(n.accelerator, r.accel) << n.label;
    EXPECT_TRUE(n.enabled) << n.label;
  }
  // The full screen entry has a second shortcut, F11 with no modifier, next to its main one.
  EXPECT_EQ(bar.submenus[1].children[3].extra_accelerators, (std::vector<Accelerator>{{0, "F11"}}));
  for (const auto& sub : bar.submenus)
    for (const auto& n : sub.children) EXPECT_NE(n.accelerator, (Accelerator{cmd, "q"})) << "no entry quits";
}

TEST(Menu, InstallingReturnsThePreviousMenuAndIdsComeFromOneCounter) {
  Harness h;
  std::shared_ptr<shell::Menu> previous, installed;
  ASSERT_TRUE(h.run([&](FakePlatform& f) {
                 // The current menu has to be read before the next line replaces it. The pointers
                 // are compared after the loop, so set_app_menu must return the same object and
                 // not a copy.
                 installed = h.app->menus().app_menu();
                 previous = h.app->menus().set_app_menu(shell::standard_menu("Morvel"));
                 f.stop();
               }).ok());
  EXPECT_EQ(previous, installed);
  // The standard menu registers its Window and Help submenus with the system.
  ASSERT_TRUE(h.fake->menu);
  EXPECT_EQ(h.fake->menu->submenus.size(), 6u);
  EXPECT_EQ(h.fake->menu->windows_menu_id, std::string(shell::kWindowMenuId));
  EXPECT_EQ(h.fake->menu->help_menu_id, std::string(shell::kHelpMenuId));
  EXPECT_EQ(labels(h.fake->menu->submenus[0]),
            (std::vector<std::string>{"About Morvel", "---", "Services", "---", "Hide Morvel", "Hide Others",
                                      "---", "Quit Morvel"}));
  // The detach of the old bar comes before the new one is handed over.
  auto detach = std::find(h.fake->calls.begin(), h.fake->calls.end(), "detach_application_menu");
  ASSERT_NE(detach, h.fake->calls.end());
  // The first installation has nothing to detach, as the start-up log shows, so the entry found
  // belongs to this replacement. The new bar must follow it directly, with no other platform call
  // in between.
  EXPECT_EQ(*(detach + 1), "set_application_menu");

  // The ids are decimal text, converted here so that they can be compared as numbers. Two calls in
  // a row differ by one only while nothing else takes an id between them.
  auto a = std::stoull(shell::next_menu_id());
  auto b = std::stoull(shell::next_menu_id());
  EXPECT_EQ(b, a + 1);
}

TEST(Menu, ContainerOperations) {
  shell::Menu menu;
  auto a = std::make_shared<shell::MenuItem>("A", true, std::nullopt);
  auto b = std::make_shared<shell::MenuItem>("B", true, std::nullopt);
  auto c = std::make_shared<shell::MenuItem>("C", true, std::nullopt);
  menu.append(a);
  menu.prepend(b);
  // The list grows from A to B, A and then to B, C, A, so the insertion index counts positions in
  // the list as it stands before the insertion.
  menu.insert(c, 1);
  ASSERT_EQ(menu.items().size(), 3u);
  EXPECT_EQ(menu.items()[0], b);
  EXPECT_EQ(menu.items()[1], c);
  EXPECT_EQ(menu.find(a->id()), a);
  // Removing C leaves B, A. That makes index 2 one past the end and index 1 the last item in the
  // checks that follow, so their order matters.
  EXPECT_EQ(menu.remove(*c), std::optional<std::size_t>{1}) << "where it was";
  EXPECT_FALSE(menu.remove(*c).has_value());
  EXPECT_EQ(menu.remove_at(5), nullptr);
  EXPECT_EQ(menu.remove_at(2), nullptr) << "one past the end";
  EXPECT_EQ(menu.remove_at(1), a) << "the last index";
  EXPECT_EQ(menu.remove_at(0), b);
  EXPECT_EQ(shell::to_string(shell::ItemKind::Predefined), "Predefined");
  EXPECT_EQ(shell::item_kind_from("Check"), shell::ItemKind::Check);
  // Names are matched with their exact case, so the lower-case form gives no kind.
  EXPECT_FALSE(shell::item_kind_from("check"));
}

// What is rendered stops exactly at the depth limit and the node budget.
TEST(Menu, RenderingStopsExactlyAtTheLimits) {
  // A chain of submenus: the one at depth kMaxMenuDepth is shown without its children.
  shell::Menu chain;
  // A plain pointer is enough to walk down, because each submenu is kept alive by the container it
  // was appended to. The chain is built one level deeper than the limit allows.
  shell::MenuContainer* parent = &chain;
  for (std::size_t depth = 1; depth <= shell::kMaxMenuDepth + 1; ++depth) {
    auto sub = std::make_shared<shell::Submenu>("level " + std::to_string(depth), true);
    parent->append(sub);
    parent = sub.get();
  }
  std::size_t shown = 0;
  const auto rendered = shell::snapshot(chain);
  // Follows the first child down until a node has none, counting each level. at(0) throws on an
  // empty rendering, where plain indexing would be undefined.
  for (const platform::MenuNode* node = &rendered.submenus.at(0);;) {
    ++shown;
    if (node->children.empty()) break;
    node = &node->children.front();
  }
  EXPECT_EQ(shown, shell::kMaxMenuDepth);

  // Exactly the budget must be shown whole, and one more item must be cut off. Both therefore
  // render the same number of nodes, which catches a limit that is off by one in either direction.
  for (const std::size_t count : {shell::kMaxShownNodes, shell::kMaxShownNodes + 1}) {
    shell::Menu wide;
    for (std::size_t i = 0; i < count; ++i)
      wide.append(std::make_shared<shell::MenuItem>("x", true, std::nullopt));
    EXPECT_EQ(shell::snapshot(wide).submenus.size(), shell::kMaxShownNodes) << count << " items";
  }
}

TEST(Lifecycle, CloseRequestDestroysTheWindowAndEndsTheLoop) {
  Harness h;
  // The script does not stop the loop itself. Closing the last window has to do that, and the
  // "stop" at the end of the call log shows the shell asked for it.
  ASSERT_TRUE(h.run([&](FakePlatform& f) { f.user_requests_close(h.main_window()); }).ok());
  EXPECT_EQ(h.kinds(), (std::vector{ShellEvent::Kind::WindowCreated, ShellEvent::Kind::WebviewCreated,
                                    ShellEvent::Kind::CloseRequested, ShellEvent::Kind::Destroyed}));
  EXPECT_TRUE(h.app->windows().empty());
  // The web view goes together with its window, without an event of its own in the sequence above.
  EXPECT_FALSE(h.app->webview("main"));
  EXPECT_EQ(h.fake->calls.back(), "stop");
  EXPECT_EQ(h.exits, 1) << "the exit event runs once the loop has stopped";
}

TEST(Lifecycle, CloseWindowEntryGoesTheWayOfTheCloseButton) {
  Harness h;
  // The menu entry names no window, so the shell side has to find the one to close. Returning from
  // run() already shows that it was closed, since the script never stops the loop.
  ASSERT_TRUE(h.run([&](FakePlatform& f) { f.perform_action(StandardAction::CloseWindow); }).ok());
  EXPECT_TRUE(h.app->windows().empty());
}

TEST(Lifecycle, TheCloseDecisionIsTheAnswerAndDestructionComesOnALaterTurn) {
  Harness h;
  std::size_t windows_after_call = 0;
  ASSERT_TRUE(h.run([&](FakePlatform& f) {
                 // The delegate only answers whether the window may close, and true means yes.
                 // Nothing is destroyed by asking, so the script does the destruction itself on
                 // the next line, as a platform would.
                 EXPECT_TRUE(f.delegate().window_close_requested(h.main_window()));
                 f.destroy_window(h.main_window());
                 // Read in the same turn as the destruction. The shell must still list the window
                 // here, because code further up the call stack may be using it.
                 windows_after_call = h.app->windows().size();
               }).ok());
  EXPECT_EQ(windows_after_call, 1u) << "not reported from inside the call";
  EXPECT_TRUE(h.app->windows().empty());
  EXPECT_EQ(h.kinds().back(), ShellEvent::Kind::Destroyed);
  // The window is gone by now, so its id is unknown. The answer is still yes, as a no could keep a
  // native window open that the shell has forgotten.
  EXPECT_TRUE(h.app->window_close_requested(h.main_window())) << "a window no longer known is not held";
}

TEST(Lifecycle, ReopenAnswersTheVisibilityAndOpenedUrlsOpenNothing) {
  Harness h;
  std::vector<std::string> reported;
  h.app->hooks().urls_opened.add([&](const std::vector<std::string>& urls) { reported = urls; });
  ASSERT_TRUE(h.run([&](FakePlatform& f) {
                 // The argument says whether a window is visible, and the answer repeats it.
                 EXPECT_TRUE(f.system_reopens(true));
                 EXPECT_FALSE(f.system_reopens(false)) << "no visible window: the system does nothing";
                 // The creation events of the launch are dropped, so the list stays empty only if
                 // the opened addresses raise no event themselves.
                 h.events.clear();
                 f.system_opens_urls({"morvel://localhost/x", "https://example.com/"});
                 f.stop();
               }).ok());
  EXPECT_EQ(reported, (std::vector<std::string>{"morvel://localhost/x", "https://example.com/"}));
  EXPECT_TRUE(h.events.empty());
  EXPECT_EQ(h.fake->windows.size(), 1u) << "nothing was opened";
}

TEST(Lifecycle, AHeldCloseLeavesTheWindowOpen) {
  Harness h;
  h.held = true;
  ASSERT_TRUE(h.run([&](FakePlatform& f) {
                 EXPECT_FALSE(f.delegate().window_close_requested(h.main_window()));
                 // The request is still reported as an event although the close is held, so the
                 // page can react to it. As the window stays, the script has to stop the loop
                 // itself.
                 f.user_requests_close(h.main_window());
                 EXPECT_EQ(h.app->windows().size(), 1u);
                 EXPECT_EQ(h.events.back().kind, ShellEvent::Kind::CloseRequested);
                 f.stop();
               }).ok());
  // Checked again after the loop, because a destruction would be reported on a later turn and the
  // count taken inside the script could miss it.
  EXPECT_EQ(h.fake->windows.begin()->second.alive, true);
}

TEST(Lifecycle, ExitReleasesEveryResourceTable) {
  struct Thing : shell::Resource {};
  Harness h;
  ASSERT_TRUE(h.run([&](FakePlatform& f) {
                 ASSERT_TRUE(h.app->resources().add(std::make_shared<Thing>()).ok());
                 ASSERT_TRUE(h.app->window("main")->resources.add(std::make_shared<Thing>()).ok());
                 ASSERT_TRUE(h.app->webview("main")->resources.add(std::make_shared<Thing>()).ok());
                 // The exit work runs inside this call. The application, the window and the web
                 // view each have a table, and all three must be empty on return even though the
                 // window itself is still open.
                 f.system_terminates();  // the will-terminate path
                 EXPECT_EQ(h.exits, 1);
                 EXPECT_EQ(h.app->resources().size(), 0u);
                 EXPECT_EQ(h.app->window("main")->resources.size(), 0u);
                 EXPECT_EQ(h.app->webview("main")->resources.size(), 0u);
                 // The loop ends after the exit has already been handled, which is a second
                 // occasion to run the hook. The count after the loop must still be 1.
                 f.stop();
               }).ok());
  EXPECT_EQ(h.exits, 1) << "the exit event runs once";
}

TEST(Lifecycle, ClosingAWindowReleasesItsTablesAndItsWebViewsWhileOthersStillHoldThem) {
  // Counts destructions, so the test sees that the objects were really freed and not just that a
  // table reports size zero.
  struct Thing : shell::Resource {
    explicit Thing(int& released) : released(released) {}
    ~Thing() override { ++released; }
    int& released;
  };
  Harness h;
  int released = 0;
  bool checked = false;
  // Both pointers are held until the test ends, so the tables cannot be emptied by the destructors
  // of the window or the web view. The shell has to clear them when the window closes.
  shell::WindowPtr window;
  shell::WebviewPtr view;
  ASSERT_TRUE(h.run([&](FakePlatform& f) {
                 window = h.app->window("main");  // as a command in flight would
                 view = h.app->webview("main");
                 // One object goes to the application, one to the window and two to its web view.
                 // Three are therefore gone when the window has closed, and the fourth goes at
                 // exit.
                 ASSERT_TRUE(h.app->resources().add(std::make_shared<Thing>(released)).ok());
                 ASSERT_TRUE(window->resources.add(std::make_shared<Thing>(released)).ok());
                 ASSERT_TRUE(view->resources.add(std::make_shared<Thing>(released)).ok());
                 ASSERT_TRUE(view->resources.add(std::make_shared<Thing>(released)).ok());
                 // The destruction is reported on a later turn; the exit that
                 // follows it sees the window's tables released, not yet the
                 // application's.
                 h.app->hooks().exit.add([&] {
                   // Records that the hook ran at all. Without it the expectations inside could be
                   // skipped unnoticed.
                   checked = true;
                   EXPECT_EQ(released, 3) << "the window's and its web view's objects";
                   EXPECT_EQ(h.app->resources().size(), 1u) << "the application's table lives on until exit";
                 });
                 f.user_requests_close(h.main_window());
               }).ok());
  EXPECT_TRUE(checked);
  EXPECT_EQ(released, 4);
}

TEST(Lifecycle, OnlyRealChangesAreReported) {
  Harness h;
  ASSERT_TRUE(h.run([&](FakePlatform& f) {
                 auto w = h.main_window();
                 h.events.clear();
                 f.system_moves(w, {10, 20});
                 f.system_moves(w, {10, 20});  // same place: nothing
                 f.system_moves(w, {11, 20});
                 // A window on the fake starts with the light theme, so this report changes
                 // nothing.
                 f.theme_becomes(w, platform::Theme::Light);  // unchanged: nothing
                 f.theme_becomes(w, platform::Theme::Dark);
                 f.theme_becomes(w, platform::Theme::Dark);
                 // At scale 1 the logical size is just rounded: 1000.4 x 700.6 becomes 1000 x 701.
                 f.user_resizes(w, {1000.4, 700.6});
                 // Adding 1e-17 to 1.0 gives exactly 1.0 in a double, so the shell sees the factor
                 // it already has.
                 f.scale_becomes(w, 1.0 + 1e-17);  // below machine epsilon: nothing
                 // The new size comes from the unrounded logical size: 2 x 1000.4 = 2000.8 gives
                 // 2001, and 2 x 700.6 = 1401.2 gives 1401. Doubling the rounded 1000 x 701 would
                 // give 2000 x 1402 instead.
                 f.scale_becomes(w, 2.0);
                 // Doubled, these are 2000.5 and 1401.5, so the halves show that rounding goes up
                 // to 2001 x 1402.
                 f.user_resizes(w, {1000.25, 700.75});
                 f.user_focuses(w, false);
                 f.user_focuses(w, true);
                 f.stop();
               }).ok());
  using K = ShellEvent::Kind;
  EXPECT_EQ(h.kinds(), (std::vector{K::Moved, K::Moved, K::ThemeChanged, K::Resized, K::ScaleChanged,
                                    K::Resized, K::Blurred, K::Focused}));
  EXPECT_EQ(h.events[1].position, (platform::PhysicalPosition{11, 20}));
  EXPECT_EQ(h.events[2].theme, platform::Theme::Dark);
  EXPECT_EQ(h.events[3].size, (platform::PhysicalSize{1000, 701}));
  EXPECT_EQ(h.events[4].scale_factor, 2.0);
  EXPECT_EQ(h.events[4].size, (platform::PhysicalSize{2001, 1401}))
      << "logical size times the new factor, rounded";
  EXPECT_EQ(h.events[5].size, (platform::PhysicalSize{2001, 1402}));
}

TEST(Webview, ScriptsBeforeTheFirstCommitRunAfterItInOrder) {
  Harness h;
  ASSERT_TRUE(h.run([&](FakePlatform& f) {
                 ASSERT_TRUE(deliver(*h.app, h.app->webview("main"), "one()").ok());
                 ASSERT_TRUE(deliver(*h.app, h.app->webview("main"), "two()").ok());
                 // A reference to the fake's own list, so each later check sees what has been
                 // evaluated up to that moment. Nothing may be there yet, as no page has been
                 // committed.
                 auto& scripts = f.webviews.at(h.main_webview()).evaluations;
                 EXPECT_TRUE(scripts.empty());
                 // The commit releases the queue under the same rule as any other turn: the first
                 // script at once, the others at the turn's end. Here only one is left, so it goes
                 // without a try block.
                 f.page_commits(h.main_webview());
                 EXPECT_EQ(scripts, (std::vector<std::string>{"one()"})) << "the rest go when the turn ends";
                 // No web view has this label, so the pointer is null and the delivery must be
                 // refused instead of waiting for one to appear.
                 EXPECT_FALSE(deliver(*h.app, h.app->webview("other"), "x()").ok());
                 f.post([&] {
                   EXPECT_EQ(scripts, (std::vector<std::string>{"one()", "two()"})) << "one left: as it is";
                   f.stop();
                 });
               }).ok());
}

// Each commit of a new document in the main frame after the first ends the
// page before it, whatever brought the new one: the shell hears it once per
// page, the page's objects go, and nothing meant for it reaches its successor,
// neither a script still waiting for the end of its turn nor one handed over
// later. (A same-document navigation commits nothing: the engines report no
// commit for it, so nothing here ends.)
TEST(Webview, ANewDocumentEndsThePageBeforeItAndNothingForThatPageReachesIt) {
  Harness h;
  int ended = 0;
  h.app->hooks().page_gone.add([&](const shell::WebviewPtr&) { ++ended; });
  ASSERT_TRUE(h.run([&](FakePlatform& f) {
                 const auto view = h.app->webview("main");
                 f.page_commits(h.main_webview());
                 EXPECT_EQ(ended, 0) << "the first commit ends nothing";
                 // The serial has to be kept now, because after the next commit the view reports
                 // that of the new page.
                 const auto first = view->page();
                 const auto rid = view->resources.add(std::make_shared<shell::Resource>()).value();
                 ASSERT_TRUE(deliver(*h.app, view, "first_at_once()").ok());
                 // The first script has used the immediate slot of this turn, so this one waits.
                 // The commit below comes in the same turn and has to discard it.
                 ASSERT_TRUE(deliver(*h.app, view, "first_at_the_turns_end()").ok());
                 f.page_commits(h.main_webview(), "morvel://localhost/next.html");
                 EXPECT_EQ(ended, 1);
                 EXPECT_NE(view->page(), first);
                 EXPECT_FALSE(view->resources.get(rid)) << "the page's objects went with it";
                 // The helper would fill in the serial of the current page, so the script is
                 // handed over directly with the old one. That is how a late answer to the first
                 // page looks to the shell.
                 auto late = h.app->scripts().deliver(view, {.page = first, .text = "late_for_the_first()"});
                 ASSERT_FALSE(late.ok());
                 EXPECT_EQ(late.error().text, "the page is gone");
                 ASSERT_TRUE(deliver(*h.app, view, "second()").ok());
                 // Looks again on a later turn, when anything still waiting would have been sent.
                 // The list holds neither the discarded script nor the late one.
                 f.post([&] {
                   EXPECT_EQ(f.webviews.at(h.main_webview()).scripts,
                             (std::vector<std::string>{"first_at_once()", "second()"}));
                   f.stop();
                 });
               }).ok());
}

// A burst of scripts in one main-loop turn costs the engine two evaluations:
// the first at once, the rest joined at the turn's end, in order, each in its
// own try block; the next turn starts afresh.
TEST(Webview, ScriptsOfOneTurnGoAsOneEvaluationAfterTheFirst) {
  Harness h;
  ASSERT_TRUE(h.run([&](FakePlatform& f) {
                 f.page_commits(h.main_webview());
                 // The fake keeps two lists: evaluations holds each call made to the engine, and
                 // scripts holds the single scripts taken out of joined calls. The first shows the
                 // batching, the second the content.
                 auto& scripts = f.webviews.at(h.main_webview()).evaluations;
                 // The last script ends in a line comment. Each joined script is followed by a
                 // line break, without which the comment would swallow the closing brace of its
                 // try block and break the whole evaluation.
                 for (const char* script : {"a()", "b()", "c() // a comment"})
                   ASSERT_TRUE(deliver(*h.app, h.app->webview("main"), script).ok());
                 EXPECT_EQ(scripts, std::vector<std::string>{"a()"});
                 f.post([&] {
                   EXPECT_EQ(scripts, (std::vector<std::string>{"a()",
                                                                "try{\nb()\n}catch(_){}\n"
                                                                "try{\nc() // a comment\n}catch(_){}\n"}));
                   EXPECT_EQ(f.webviews.at(h.main_webview()).scripts,
                             (std::vector<std::string>{"a()", "b()", "c() // a comment"}));
                   ASSERT_TRUE(deliver(*h.app, h.app->webview("main"), "d()").ok());
                   EXPECT_EQ(scripts.back(), "d()") << "a new turn's first script goes at once";
                   // A turn with much to say says it in parts.
                   const std::string big(limits::kMaxJoinedScriptBytes / 2, ' ');
                   // The immediate slot went to d(), so all five scripts wait. Each is half the
                   // limit, so two fill a part: four go out as two evaluations, which brings the 3
                   // so far to 5, and the fifth waits for the turn's end.
                   for (int i = 0; i < 5; ++i) ASSERT_TRUE(deliver(*h.app, h.app->webview("main"), big).ok());
                   EXPECT_EQ(scripts.size(), 5u) << "two parts of two while the turn is still open";
                   f.post([&] {
                     EXPECT_EQ(scripts.size(), 6u);
                     EXPECT_EQ(scripts.back().size(), limits::kMaxJoinedScriptBytes / 2)
                         << "a part of one script goes as it is";
                     f.stop();
                   });
                 });
               }).ok());
}

TEST(Webview, CallbackPairsOfOneTurnGoAsOneCall) {
  Harness h;
  ASSERT_TRUE(h.run([&](FakePlatform& f) {
                 f.page_commits(h.main_webview());
                 const auto view = h.app->webview("main");
                 // A callback pair is only data until the callbacks_script hook turns it into a
                 // script. With no hook set the delivery is refused at once, so the caller learns
                 // of it.
                 EXPECT_FALSE(deliver(*h.app, view, "[1,1]", shell::ScriptForm::CallbackPair).ok())
                     << "nothing makes the script yet";
                 // This stand-alone hook simply strings the pairs together, so the expected texts
                 // show which pairs ended up in the same call.
                 h.app->hooks().callbacks_script.set([](const std::vector<std::string>& pairs) {
                   std::string s = "run(";
                   for (const auto& p : pairs) s += p;
                   return s + ")";
                 });
                 auto* scripts = &f.webviews.at(h.main_webview()).evaluations;
                 ASSERT_TRUE(deliver(*h.app, view, "[1,1]", shell::ScriptForm::CallbackPair).ok());
                 ASSERT_TRUE(deliver(*h.app, view, "[2,2]", shell::ScriptForm::CallbackPair).ok());
                 ASSERT_TRUE(deliver(*h.app, view, "x()").ok());
                 // The plain script before this pair ends the group that [2,2] began. Joining
                 // across it would run [3,3] ahead of x(), so a new group starts here and takes
                 // [4,4] as well.
                 ASSERT_TRUE(deliver(*h.app, view, "[3,3]", shell::ScriptForm::CallbackPair).ok());
                 ASSERT_TRUE(deliver(*h.app, view, "[4,4]", shell::ScriptForm::CallbackPair).ok());
                 EXPECT_EQ(*scripts, std::vector<std::string>{"run([1,1])"});
                 // The view and the list pointer are captured by value, because this task runs
                 // after the enclosing function has returned and its locals are gone. The harness
                 // and the platform outlive the loop, so references to them are enough.
                 f.post([&f, &h, view, scripts] {
                   EXPECT_EQ(scripts->back(),
                             "try{\nrun([2,2])\n}catch(_){}\ntry{\nx()\n}catch(_){}\n"
                             "try{\nrun([3,3][4,4])\n}catch(_){}\n")
                       << "in order, neighbours joined";
                   // Uses up the immediate slot of the new turn, so that both pairs below have to
                   // wait and can be joined.
                   ASSERT_TRUE(deliver(*h.app, view, "y()").ok());
                   ASSERT_TRUE(deliver(*h.app, view, "[5,5]", shell::ScriptForm::CallbackPair).ok());
                   ASSERT_TRUE(deliver(*h.app, view, "[6,6]", shell::ScriptForm::CallbackPair).ok());
                   f.post([&f, &h, view, scripts] {
                     EXPECT_EQ(scripts->back(), "run([5,5][6,6])") << "pairs alone: one call, no try blocks";
                     f.stop();
                   });
                 });
               }).ok());
}

TEST(Webview, ScriptsFromWorkerThreadsArriveThroughTheLoop) {
  Harness h;
  ASSERT_TRUE(h.run([&](FakePlatform& f) {
                 f.page_commits(h.main_webview());
                 // The delivery comes from another thread, so it can reach the web view only
                 // through the loop.
                 std::thread worker([&] {
                   EXPECT_TRUE(deliver(*h.app, h.app->webview("main"), "fromWorker()").ok());
                   // run() hands the function to the loop and waits for its result, so the loop
                   // has to be free to serve it.
                   auto title = h.app->main_thread().run([&] { return f.window_title(h.main_window()); });
                   EXPECT_EQ(title.value(), "Morvel");
                   // Posted last by the worker, so the stop is queued behind the script it
                   // delivered.
                   f.post([&f] { f.stop(); });
                 });
                 // Joining here would block the loop while the worker waits for that same loop to
                 // fetch the title, and neither could go on.
                 worker.detach();
               }).ok());
  EXPECT_EQ(h.fake->webviews.begin()->second.scripts, std::vector<std::string>{"fromWorker()"});
  // With the loop ended there is nobody to run the function, so the call returns an error instead
  // of waiting for a result that cannot come.
  auto late = h.app->main_thread().run([] { return 1; });
  ASSERT_FALSE(late.ok()) << "after the loop, nothing runs on it";
  EXPECT_EQ(late.error().text, "runtime error: the event loop has been closed");
}

TEST(Webview, AClosedWebViewGetsNoScriptEvenWhenAnotherTakesItsLabel) {
  Harness h;
  ASSERT_TRUE(h.run([&](FakePlatform& f) {
                 // No check below returns early, so that a failure cannot leave
                 // the loop running.
                 auto record = h.app->context().config.app.windows.front();
                 // The record is a copy of the main window's with only the label changed, and it
                 // is used twice so that both web views claim the same label.
                 record.label = "extra";
                 auto opened = h.app->open_webview(h.app->window("main"), record);
                 // Starts out as an error if the first web view opened, so that a second opening
                 // that was not reached cannot pass the check at the end.
                 auto again = opened ? Result<shell::WebviewPtr>(err("not tried")) : opened;
                 if (opened) {
                   const shell::WebviewPtr old = *opened;
                   f.page_commits(old->native);
                   // Handed over from a worker: it waits for the loop, and
                   // the web view closes first.
                   std::thread worker([&] { EXPECT_TRUE(deliver(*h.app, old, "queued()").ok()); });
                   // Joining is possible here because a delivery does not wait for the loop. It
                   // also makes sure the script is already queued when the web view closes on the
                   // next line.
                   worker.join();
                   h.app->close_webview(old);
                   again = h.app->open_webview(h.app->window("main"), record);
                   if (again) f.page_commits((*again)->native);
                   // The old pointer still works as an object and its label is in use again, yet
                   // the delivery is refused. The shell goes by the web view itself and not by its
                   // label.
                   auto stale = deliver(*h.app, old, "stale()");
                   EXPECT_FALSE(stale.ok());
                   if (!stale) {
                     EXPECT_EQ(stale.error().text, "webview not found");
                   }
                   if (again) {
                     EXPECT_TRUE(deliver(*h.app, *again, "fresh()").ok());
                   }
                 }
                 // After the worker's script had its turn.
                 f.post([&f] { f.stop(); });
                 // These may return early because the stop has been posted by now, so the loop
                 // ends either way.
                 ASSERT_TRUE(opened.ok());
                 ASSERT_TRUE(again.ok());
               }).ok());
  // The fake keeps closed web views in its map, so both holders of the label can be examined: the
  // closed one must be empty and the open one must have only its own script.
  for (const auto& [id, view] : h.fake->webviews) {
    if (id == h.main_webview()) continue;
    if (view.closed) {
      EXPECT_TRUE(view.scripts.empty()) << "nothing for the closed web view";
    } else {
      EXPECT_EQ(view.scripts, std::vector<std::string>{"fresh()"})
          << "the new one of that label hears its own";
    }
  }
}

TEST(Webview, SideButtonsDispatchMouseEventsAndNavigate) {
  Harness h;
  ASSERT_TRUE(h.run([&](FakePlatform& f) {
                 f.page_commits(h.main_webview());
                 platform::SideButtonEvent e;
                 e.button = 3;
                 e.pressed = true;
                 e.position = {12, 34};
                 f.side_button(h.main_webview(), e);
                 e.pressed = false;
                 f.side_button(h.main_webview(), e);
                 // The event still says released, so this is a release of button 4 without a press
                 // before it, and it is dispatched all the same.
                 e.button = 4;
                 f.side_button(h.main_webview(), e);
                 e.button = 5;  // not a side button: ignored
                 f.side_button(h.main_webview(), e);
                 // All the events fall into one turn, so the second and third scripts go out when
                 // it ends. A direct stop could end the loop before that.
                 f.post([&f] { f.stop(); });
               }).ok());
  const auto& s = h.fake->webviews.begin()->second.scripts;
  // Four events give three scripts: press and release of button 3 and release of button 4. Button
  // 5 leaves no trace.
  ASSERT_EQ(s.size(), 3u);
  EXPECT_NE(s[0].find("\"mousedown\""), std::string::npos);
  EXPECT_NE(s[0].find("button:3"), std::string::npos);
  EXPECT_EQ(s[0].find("history."), std::string::npos) << "a press never navigates";
  EXPECT_NE(s[1].find("\"mouseup\""), std::string::npos);
  // Navigation is tied to the release and depends on go inside the script. Button 3 leads back and
  // button 4 forward.
  EXPECT_NE(s[1].find("if(go)history.back()"), std::string::npos);
  EXPECT_NE(s[2].find("if(go)history.forward()"), std::string::npos);
}

TEST(Webview, FileDragsBecomeShellEvents) {
  Harness h;
  ASSERT_TRUE(
      h.run([&](FakePlatform& f) {
         h.events.clear();
         // The position is rounded to whole numbers on its way into the event, so 10.4 x 20.6
         // arrives as 10 x 21.
         f.file_drag(h.main_webview(), {platform::DragKind::Enter, {"/tmp/a", "/tmp/b"}, {10.4, 20.6}});
         f.file_drag(h.main_webview(), {platform::DragKind::Leave, {}, {}});
         f.stop();
       }).ok());
  ASSERT_EQ(h.events.size(), 2u);
  EXPECT_EQ(h.events[0].kind, ShellEvent::Kind::DragEnter);
  EXPECT_EQ(h.events[0].webview_label, "main");
  EXPECT_EQ(h.events[0].paths, (std::vector<std::string>{"/tmp/a", "/tmp/b"}));
  EXPECT_EQ(h.events[0].drag_position, (platform::LogicalPosition{10, 21}));
  EXPECT_EQ(h.events[1].kind, ShellEvent::Kind::DragLeave);
}

TEST(OwnScheme, ServesAssetsWithContentTypesAndA404) {
  auto assets =
      context::assets_from_map({{"index.html", "<p>hi</p>"}, {"app/a b.js", "x()"}, {"data.bin", "z"}});
  struct Case {
    const char* uri;
    int status;
    const char* type;
    const char* body;
  };
  // The bare root serves the index page, query and fragment are cut off before the lookup, and %20
  // is decoded to match the name with a space. An unknown extension gets the general binary type,
  // and a missing file is named in the body of the 404.
  for (auto c : {Case{"morvel://localhost/", 200, "text/html", "<p>hi</p>"},
                 Case{"morvel://localhost/index.html?x=1#f", 200, "text/html", "<p>hi</p>"},
                 Case{"morvel://localhost/app/a%20b.js", 200, "text/javascript", "x()"},
                 Case{"morvel://localhost/data.bin", 200, "application/octet-stream", "z"},
                 Case{"morvel://localhost/missing.css", 404, "text/plain", "asset not found: missing.css"}}) {
    auto r = shell::serve_asset(*assets, c.uri);
    EXPECT_EQ(r.status, c.status) << c.uri;
    EXPECT_EQ(r.content_type, c.type) << c.uri;
    EXPECT_EQ(std::string(r.body.begin(), r.body.end()), c.body) << c.uri;
    // The asset server itself adds no content security policy, neither to found files nor to the
    // 404.
    for (const auto& [k, v] : r.headers) EXPECT_NE(k, "Content-Security-Policy");
  }
}

TEST(OwnScheme, RequestsOnTheLoopAreAnswered) {
  // The small asset map replaces the embedded files, so the answer does not depend on what the
  // application ships.
  Harness h(app_lib::setup, context::assets_from_map({{"index.html", "ok"}}));
  ASSERT_TRUE(h.run([&](FakePlatform& f) {
                 auto r = f.request(h.main_webview(), {"GET", "morvel://localhost/index.html", {}, {}});
                 // The answer is already there when request() returns, so no further turn of the
                 // loop is needed.
                 ASSERT_TRUE(r->has_value());
                 EXPECT_EQ((*r)->status, 200);
                 // No handler was registered for this scheme. The request must still get an
                 // answer, so that it does not stay open.
                 auto other = f.request(h.main_webview(), {"GET", "unknown://x/", {}, {}});
                 EXPECT_EQ((*other)->status, 404);
                 f.stop();
               }).ok());
}
