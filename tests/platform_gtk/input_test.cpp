// Keyboard and pointer input through the GTK platform: menu accelerators and
// editing actions, side buttons, zoom keys.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <fstream>

#include "harness.hpp"

namespace morvel::test {
namespace {

// Drives a real X display with xdotool and checks what the GTK platform reports and what the page
// sees. The tests register a page and callbacks on a Harness, and run() then turns the loop until
// a callback calls finish(). The steps are chained through the page: it posts a message, and
// on_message answers with the next input, so keys are not sent before the page is ready for them.
// The window and view ids are filled in by on_launch and read by later callbacks through
// references, so those locals must live until run() returns. The final checks read the lists the
// harness recorded.
pt::MenuNode standard(pt::StandardAction action, const char* label, std::uint8_t mods, const char* key) {
  static std::uint64_t keys = 1;  // each shown object has a key of its own
  pt::MenuNode node{pt::MenuNode::Kind::Standard, label, label};
  // The six standard items take 1 to 6 in the first edit_menu() call, and a second call in the
  // same process goes on from 7. The counter must stay below 101, where the keys written by hand
  // start.
  node.key = keys++;
  node.action = action;
  node.accelerator = pt::Accelerator{mods, key};
  return node;
}

pt::MenuSnapshot edit_menu() {
  pt::MenuSnapshot menu;
  pt::MenuNode edit{pt::MenuNode::Kind::Submenu, "edit", "Edit"};
  edit.children = {standard(pt::StandardAction::Undo, "Undo", pt::kCommand, "z"),
                   standard(pt::StandardAction::Redo, "Redo", pt::kCommand | pt::kShift, "z"),
                   pt::MenuNode{pt::MenuNode::Kind::Separator},
                   standard(pt::StandardAction::Cut, "Cut", pt::kCommand, "x"),
                   standard(pt::StandardAction::Copy, "Copy", pt::kCommand, "c"),
                   standard(pt::StandardAction::Paste, "Paste", pt::kCommand, "v"),
                   standard(pt::StandardAction::SelectAll, "Select All", pt::kCommand, "a")};
  edit.key = 201;
  pt::MenuNode custom{pt::MenuNode::Kind::Submenu, "more", "More"};
  custom.key = 202;
  pt::MenuNode item{pt::MenuNode::Kind::Item, "custom", "Custom"};
  // The key, not the "custom" identifier, is what on_menu is expected to deliver, as the text
  // "101".
  item.key = 101;
  item.accelerator = pt::Accelerator{pt::kCommand | pt::kShift, "k"};
  pt::MenuNode check{pt::MenuNode::Kind::Check, "check", "Check"};
  check.key = 102;
  check.accelerator = pt::Accelerator{pt::kControl, "j"};  // Control is Super on GTK
  pt::MenuNode off{pt::MenuNode::Kind::Item, "disabled", "Disabled"};
  off.key = 103;
  // Key 103 must never show up in menu_items. Its accelerator is pressed before the others, so a
  // wrong report would come first in the list and fail the comparison.
  off.enabled = false;
  off.accelerator = pt::Accelerator{pt::kCommand | pt::kShift, "l"};
  custom.children = {item, check, off};
  menu.submenus = {edit, custom};
  return menu;
}

// Ctrl+A, Ctrl+C in one field and Ctrl+V in another paste exactly once; page
// items of the menu report their identifiers through their accelerators
// (Command → Ctrl, Control → Super); a disabled item reports nothing; a key the
// page consumes does not reach the menu.
TEST(GtkMenu, AcceleratorsEditOnceAndReportItems) {
  Harness h;
  const auto menu = edit_menu();
  h.p().set_application_menu(&menu);
  // blockK lets the page swallow the first Ctrl+Shift+K and leave the second to the menu. The key
  // is lowered before comparing because Shift turns it into "K". The typed Z marks the end of the
  // editing part: its message carries the final field value and the paste count together.
  h.page("localhost/edit.html", std::string(R"(<!doctype html>
<input id="a" value="hello"><input id="b">
<script>)") + kPostJs + R"(
let pastes = 0, blockK = true;
addEventListener('keydown', e => {
  if (e.ctrlKey && e.key.toLowerCase() === 'k' && blockK) {
    blockK = false;
    e.preventDefault();
    post('k-blocked');
  }
});
document.addEventListener('paste', () => pastes++);
document.addEventListener('copy', () => post('copied'));
const b = document.getElementById('b');
b.addEventListener('input', () => {
  if (b.value.includes('hello') && !window.__pasted) { window.__pasted = true; post('pasted'); }
  if (b.value.endsWith('Z')) post({value: b.value, pastes});
});
window.addEventListener('load', () => { document.getElementById('a').focus(); post('ready'); });
</script>)");
  pt::WebviewId wv{};
  pt::WindowId win{};
  std::string xid;
  // The chain is ready, copied, focused, pasted, then the message holding "value". An input goes
  // out after the page confirms the one before, so Ctrl+V cannot overtake the copy or the change
  // of focus.
  h.on_message = [&](const Message& m) {
    if (m.text == "ready") {
      // With --sync the search waits until a window of that title exists, since the page can be
      // ready before the window can be found by name.
      h.shell("xdotool search --sync --name '^Edit Test$' | head -1", [&](std::string out) {
        xid = first_line(out);
        h.shell("xdotool windowfocus --sync " + xid + " key --delay 80 ctrl+a ctrl+c");
      });
    } else if (m.text == "copied") {
      h.p().evaluate_script(wv, "b.focus(); post('focused')");
    } else if (m.text == "focused") {
      h.shell("xdotool key ctrl+v");
    } else if (m.text == "pasted") {
      h.shell("xdotool type Z");
    } else if (m.text.find("value") != std::string::npos) {
      // The order matters: the disabled L reports nothing, the first K is consumed by the page,
      // the second K reports 101, and Super+J reports 102.
      h.shell("xdotool key --delay 80 ctrl+shift+l ctrl+shift+k ctrl+shift+k super+j");
    }
  };
  h.on_menu = [&](const std::string&) {
    if (h.menu_items.size() == 2) h.finish();
  };
  h.on_launch = [&] {
    std::tie(win, wv) = h.open(h.window("Edit Test"), h.view(Harness::url("localhost/edit.html")));
    // The menu bar sits above the content, which keeps its requested size.
    EXPECT_EQ(h.p().inner_size(win), (pt::LogicalSize{640, 480}));
  };
  ASSERT_TRUE(h.run());
  std::string result;
  for (const auto& m : h.messages)
    if (m.text.find("value") != std::string::npos) result = m.text;
  EXPECT_EQ(parse_object(result), parse_object(R"({"value": "helloZ", "pastes": 1})")) << result;
  EXPECT_EQ(h.menu_items, (std::vector<std::string>{"101", "102"}));
  // Two presses of K were sent but one is blocked, so one "k-blocked" and one 101 together show
  // that a key goes either to the page or to the menu.
  EXPECT_EQ(std::count_if(h.messages.begin(), h.messages.end(),
                          [](const Message& m) { return m.text == "k-blocked"; }),
            1);
  ASSERT_FALSE(h.resizes.empty());
  // The last size is the one compared, so sizes passed through while the menu bar is laid out do
  // not matter.
  EXPECT_EQ(h.resizes.back(), (pt::LogicalSize{640, 480}));
}

// The back side button (X button 8) is reported as button 3, pressed then
// released, at its place in the view; the web view itself does not go back and
// the page sees no native event for it.
TEST(GtkInput, SideButtonIsReportedAndNotHandledByTheView) {
  Harness h;
  // The two pushState calls give the view something to go back to. A single step back would change
  // the hash from #two to #one and fire popstate, so both are in the report.
  h.page("localhost/side.html", std::string(R"(<!doctype html>
<body style="margin:0"><div style="position:fixed;inset:0"></div><script>)") +
                                    kPostJs + R"(
let native = 0, pops = 0;
addEventListener('mousedown', e => { if (e.button > 2) native++; });
addEventListener('mouseup', e => { if (e.button > 2) native++; });
addEventListener('popstate', () => pops++);
history.pushState({}, '', '#one');
history.pushState({}, '', '#two');
window.report = () => post({hash: location.hash, native, pops});
addEventListener('load', () => post('ready'));
</script>)");
  pt::WebviewId wv{};
  h.on_message = [&](const Message& m) {
    if (m.text == "ready") {
      h.shell("xdotool search --sync --name '^Side Test$' | head -1", [&](std::string out) {
        // The coordinates are relative to the window, so 100,120 is also the position expected in
        // the events. A click sends the press and the release.
        h.shell("xdotool mousemove --window " + first_line(out) + " 100 120 click 8");
      });
    } else {
      h.finish();
    }
  };
  h.on_side = [&](const pt::SideButtonEvent& e) {
    // A guard for a navigation the view might start on its own, then the report.
    if (!e.pressed) h.p().evaluate_script(wv, "setTimeout(report, 300)");
  };
  h.on_launch = [&] {
    wv = h.open(h.window("Side Test"), h.view(Harness::url("localhost/side.html"))).second;
  };
  ASSERT_TRUE(h.run());
  ASSERT_EQ(h.side_events.size(), 2u);
  const auto& down = h.side_events[0];
  const auto& up = h.side_events[1];
  EXPECT_EQ(down.button, 3);
  EXPECT_TRUE(down.pressed);
  // This is a mask of held buttons, not the X button number: button 3 is bit 3, and 1 << 3 is 8.
  // After the release the mask is 0.
  EXPECT_EQ(down.buttons, 8);
  EXPECT_EQ(down.click_count, 1);
  EXPECT_EQ(down.position, (pt::LogicalPosition{100, 120}));
  // The window is centred on a 1280x1024 screen, which puts its origin at 320,272.
  EXPECT_EQ(down.window_screen_origin, (pt::LogicalPosition{(1280 - 640) / 2, (1024 - 480) / 2}));
  EXPECT_EQ(up.button, 3);
  EXPECT_FALSE(up.pressed);
  EXPECT_EQ(up.buttons, 0);
  EXPECT_EQ(up.position, (pt::LogicalPosition{100, 120}));
  EXPECT_EQ(parse_object(h.messages.back().text),
            parse_object(R"({"hash": "#two", "native": 0, "pops": 0})"));
}

// Ctrl+plus, Ctrl+minus and Ctrl+0 do not zoom the page.
TEST(GtkInput, ZoomKeysDoNotZoom) {
  Harness h;
  h.page("localhost/zoom.html", std::string(R"(<!doctype html>
<input id="i"><script>)") + kPostJs +
                                    R"(
const i = document.getElementById('i');
i.addEventListener('input', () => {
  if (i.value.endsWith('Z')) post({w: innerWidth, dpr: devicePixelRatio});
});
addEventListener('load', () => { i.focus(); post({w: innerWidth, dpr: devicePixelRatio}); });
</script>)");
  h.on_message = [&](const Message&) {
    // The harness records a message before calling back, so the size is already 1 for the load
    // report. The second message is the measurement after Z.
    if (h.messages.size() == 1) {
      h.shell("xdotool search --sync --name '^Zoom Test$' | head -1", [&](std::string out) {
        // The last Ctrl+plus comes after Ctrl+0 on purpose. Had the sequence ended with the reset,
        // a page that does zoom would be back at its normal size when measured.
        h.shell("xdotool windowfocus --sync " + first_line(out) +
                " key --delay 60 ctrl+plus ctrl+equal ctrl+plus ctrl+minus ctrl+minus ctrl+minus"
                " ctrl+0 ctrl+plus && xdotool type Z");
      });
    } else {
      h.finish();
    }
  };
  h.on_launch = [&] { h.open(h.window("Zoom Test"), h.view(Harness::url("localhost/zoom.html"))); };
  ASSERT_TRUE(h.run());
  ASSERT_EQ(h.messages.size(), 2u);
  EXPECT_EQ(parse_object(h.messages[0].text), parse_object(R"({"w": 640, "dpr": 1})"));
  EXPECT_EQ(parse_object(h.messages[1].text), parse_object(R"({"w": 640, "dpr": 1})"));
}

// Files dragged from another window over the web view and dropped are reported
// (enter with the paths, over, drop with the paths, in view points); the page
// receives neither the browser's dragover nor its drop. (One dragenter still
// reaches it, from somewhere other than WebKit's drop target.)
TEST(GtkInput, FileDragsAreTakenByTheShell) {
  Harness h;
  const auto one = h.temp_dir() / "one.txt";
  const auto two = h.temp_dir() / "two.txt";
  std::ofstream(one) << "1";
  std::ofstream(two) << "2";
  // Names are stored with a trailing comma, so the checks at the end can search for a whole name
  // such as "drop,".
  h.page("localhost/drop.html", std::string(R"(<!doctype html>
<body style="margin:0"><div style="position:fixed;inset:0"></div><script>)") +
                                    kPostJs + R"(
let native = 0;
window.__names = '';
for (const name of ['dragenter', 'dragover', 'drop', 'dragleave'])
  addEventListener(name, e => { native++; window.__names += name + ','; e.preventDefault(); });
window.report = () => post({native, names: window.__names});
addEventListener('load', () => post('ready'));
</script>)");
  pt::WebviewId wv{};
  GtkWidget* source = nullptr;
  h.on_message = [&](const Message& m) {
    if (m.text != "ready") {
      h.finish();
      return;
    }
    // The page's window is centred: 320..960 x 272..752. The source sits at 0,0.
    h.shell(
        "xdotool mousemove 60 60 sleep 0.3 mousedown 1 sleep 0.2 mousemove 80 80 sleep 0.2 "
        "mousemove 300 300 sleep 0.2 mousemove 500 450 sleep 0.3 mousemove 520 460 "
        "sleep 0.3 mouseup 1");
  };
  h.on_drag = [&](const pt::DragEvent& e) {
    if (e.kind == pt::DragKind::Drop) h.p().evaluate_script(wv, "setTimeout(report, 300)");
  };
  h.on_launch = [&] {
    wv = h.open(h.window("Drop Test"), h.view(Harness::url("localhost/drop.html"))).second;
    source = gtk_window_new();
    gtk_window_set_title(GTK_WINDOW(source), "Drag Source");
    gtk_window_set_default_size(GTK_WINDOW(source), 200, 200);
    GtkWidget* label = gtk_label_new("drag me");
    GFile* files[] = {g_file_new_for_path(one.c_str()), g_file_new_for_path(two.c_str())};
    GdkFileList* list = gdk_file_list_new_from_array(files, 2);
    GtkDragSource* drag = gtk_drag_source_new();
    GdkContentProvider* content = gdk_content_provider_new_typed(GDK_TYPE_FILE_LIST, list);
    // The drag source takes its own reference to the provider, and the provider its own copy of
    // the list, so the local ones are released right after.
    gtk_drag_source_set_content(drag, content);
    g_object_unref(content);
    g_boxed_free(GDK_TYPE_FILE_LIST, list);
    g_object_unref(files[0]);
    g_object_unref(files[1]);
    // The widget takes ownership of the controller, which is why drag is not unreferenced here.
    gtk_widget_add_controller(label, GTK_EVENT_CONTROLLER(drag));
    gtk_window_set_child(GTK_WINDOW(source), label);
    gtk_window_present(GTK_WINDOW(source));
  };
  ASSERT_TRUE(h.run());
  if (source != nullptr) gtk_window_destroy(GTK_WINDOW(source));
  // Enter, Over and Drop make three, and the indexing below relies on that many.
  ASSERT_GE(h.drags.size(), 3u);
  const std::vector<std::string> paths{one.string(), two.string()};
  EXPECT_EQ(h.drags.front().kind, pt::DragKind::Enter);
  EXPECT_EQ(h.drags.front().paths, paths);
  EXPECT_EQ(h.drags[1].kind, pt::DragKind::Over);
  EXPECT_EQ(h.drags.back().kind, pt::DragKind::Drop);
  EXPECT_EQ(h.drags.back().paths, paths);
  // Screen position 520,460 less the window origin 320,272 gives 200,188 in the view.
  EXPECT_EQ(h.drags.back().position, (pt::LogicalPosition{520 - 320, 460 - 272}));
  // Everything between the first and last event must be Over, which rules out a second Enter or a
  // Leave in the middle of the drag.
  for (size_t i = 1; i + 1 < h.drags.size(); ++i) EXPECT_EQ(h.drags[i].kind, pt::DragKind::Over);
  const std::string names = json::value_to<std::string>(parse_object(h.messages.back().text).at("names"));
  EXPECT_EQ(names.find("dragover,"), std::string::npos) << names;
  EXPECT_EQ(names.find("drop,"), std::string::npos) << names;
}

}  // namespace
}  // namespace morvel::test
