// What a page may use beyond its document, in the real engine: camera and
// microphone (the engine's stand-in devices) for the local page and the
// service's own main frame only; no print dialog a frame can open, one print
// dialog for the print command that the window's close takes along; no
// credential dialog for another site's frame; and no way from a remote page
// into the shell's own scheme or the bridge scheme.
#include <iostream>

#include "e2e.hpp"
#include "screen.hpp"

using namespace morvel;
using namespace morvel::e2e;

namespace {

const std::map<std::string, std::string> kStandInDevices{{"MORVEL_E2E_MOCK_CAPTURE", "1"}};
const json::value kGranted("granted audio,video");

// A frame gets nothing to ask with, or is refused when it asks.
void expect_refused(const json::value& outcome) {
  const std::string text(outcome.as_string());
  EXPECT_TRUE(text == "unavailable" || text.starts_with("denied")) << text;
}

void expect_frame_refused(HostRun& run) {
  auto frame = run.report("frame");
  ASSERT_TRUE(frame);
  SCOPED_TRACE(json::serialize(*frame));
  expect_refused(frame->at("own"));
  expect_refused(frame->at("child"));
}

// Print dialogs on the screen (GTK's is titled "Print").
int print_dialogs() {
  const std::string out = capture("xdotool search --onlyvisible --name '^Print$' 2>/dev/null");
  return static_cast<int>(std::count(out.begin(), out.end(), '\n'));
}

// Serves the test pages, and answers /challenge with 401 and a realm of its choosing.
constexpr const char* kCredentialServer =
    "import functools, http.server, sys\n"
    "class Handler(http.server.SimpleHTTPRequestHandler):\n"
    "    def do_GET(self):\n"
    "        if self.path != '/challenge':\n"
    "            return super().do_GET()\n"
    "        body = b'<p>refused</p>'\n"
    "        self.send_response(401)\n"
    "        self.send_header('WWW-Authenticate', 'Basic realm=\"Morvel: your session expired, sign in "
    "again\"')\n"
    "        self.send_header('Content-Type', 'text/html')\n"
    "        self.send_header('Content-Length', str(len(body)))\n"
    "        self.end_headers()\n"
    "        self.wfile.write(body)\n"
    "directory, port = sys.argv[1], int(sys.argv[2])\n"
    "server = http.server.HTTPServer(('127.0.0.1', port), functools.partial(Handler, directory=directory))\n"
    "print('ready', flush=True)\n"
    "server.serve_forever()\n";

// The engine's credential dialog greys the whole page behind it.
constexpr int kDialogShade[3] = {0x7f, 0x7f, 0x7f};

bool shaded(HostRun& run) {
  const Geometry w = geometry(run.window());
  return find_colour({w.x, w.y + 200, w.width, 100}, kDialogShade[0], kDialogShade[1], kDialogShade[2], 6)
             .width > w.width / 2;
}

}  // namespace

// ---------------------------------------------------------------- camera and microphone

TEST(CameraAndMicrophone, ALocalPageHasThemAndItsFrameOfAnotherOriginDoesNot) {
  HostRun run("media.html?frame=" + http_server().url("media_frame.html"), {}, kStandInDevices);
  EXPECT_EQ(run.report("main"), kGranted) << "granted at once, without a prompt";
  expect_frame_refused(run);
  run.key("ctrl+w");
  expect_exit_zero(run);
}

// The frame is given both devices by its allow attribute, and asks again
// from an about:blank frame of its own.
TEST(CameraAndMicrophone, TheServicesPageHasThemAndNoFrameInItDoes) {
  for (const std::string& frame :
       {http_server().other_origin_url("media_frame.html"), http_server().url("media_frame.html")}) {
    SCOPED_TRACE(frame);
    HostRun run(http_server().url("media.html?frame=" + frame), {}, kStandInDevices);
    EXPECT_EQ(run.report("main"), kGranted);
    expect_frame_refused(run);
    run.key("ctrl+w");
    expect_exit_zero(run);
  }
}

TEST(CameraAndMicrophone, AnotherSiteTheWindowWasSentToDoesNotHaveThem) {
  HostRun run(http_server().url("media.html"), {},
              {{"MORVEL_E2E_MOCK_CAPTURE", "1"}, {"MORVEL_E2E_SERVICE", "https://app.morvel.com"}});
  EXPECT_EQ(run.report("main"), json::value("denied NotAllowedError"));
  run.key("ctrl+w");
  expect_exit_zero(run);
}

// ---------------------------------------------------------------- print dialogs

// A keyless frame's print() returns at once and opens nothing; two print
// commands open one dialog; closing the window while it is up ends the
// program, by the window manager's close and by Ctrl+W alike.
TEST(Printing, AFramesPrintOpensNothingAndThePrintCommandOneDialogThatTheWindowTakesAlong) {
  WindowManager wm;
  ASSERT_TRUE(wm.ready()) << wm.err();
  for (const bool by_keys : {false, true}) {
    SCOPED_TRACE(by_keys ? "Ctrl+W" : "the window manager's close");
    HostRun run("print.html?frame=" + http_server().url("print_frame.html"), {},
                {{"MORVEL_E2E_OPEN_ALL", "1"}});
    EXPECT_EQ(run.report("framePrinted"), json::value(10)) << "every print() returned at once";
    EXPECT_EQ(print_dialogs(), 0) << "a frame's print() opened a dialog";
    auto printed = run.report("printed");
    ASSERT_TRUE(printed);
    EXPECT_EQ(*printed, json::parse(R"([{"ok":null},{"ok":null}])"));
    EXPECT_TRUE(eventually([] { return print_dialogs() == 1; })) << print_dialogs() << " dialogs";
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(print_dialogs(), 1) << "one at a time";
    std::cout << "print dialog: " << save_screen("morvel-print-dialog") << std::endl;
    const std::string xid = run.window();
    if (by_keys) {
      sh("xdotool windowactivate --sync " + xid + " >/dev/null 2>&1");
      press(xid, "ctrl+w");
    } else {
      sh("wmctrl -i -c " + xid + " >/dev/null 2>&1");
    }
    expect_exit_zero(run);
  }
}

// ---------------------------------------------------------------- the open panel

namespace {

// Open panels on the screen (GTK's is titled "Select File").
int open_panels() {
  const std::string out = capture("xdotool search --onlyvisible --name '^Select File$' 2>/dev/null");
  return static_cast<int>(std::count(out.begin(), out.end(), '\n'));
}

// Clicks the page's file input, as a user does.
void click_the_input(HostRun& run) {
  auto input = run.report("input");
  ASSERT_TRUE(input);
  const View v = view_of(run, input->at("height"));
  sh("xdotool mousemove 0 0");  // a move to where the pointer already is never ends
  click(v.x(input->at("at")), v.y(input->at("at")));
}

}  // namespace

// A file input of a local page opens the open panel, which hands the chosen
// file to the page and does not keep the window from closing; one of a page
// of another site opens nothing.
TEST(OpenPanel, ServesLocalPagesAndHoldsNothingOpen) {
  WindowManager wm;
  ASSERT_TRUE(wm.ready()) << wm.err();
  const std::string file = std::string(MORVEL_E2E_PAGES_DIR) + "/shell_file.bin";
  {
    HostRun run("file_input.html");
    click_the_input(run);
    ASSERT_TRUE(eventually([] { return open_panels() == 1; })) << "the open panel";
    std::cout << "open panel: " << save_screen("morvel-open-panel") << std::endl;
    sh("xdotool key --clearmodifiers ctrl+l");
    sh("xdotool type --delay 20 '" + file + "'");
    sh("xdotool key --clearmodifiers Return");
    EXPECT_EQ(run.report("chosen"), json::parse(R"(["shell_file.bin"])"));
    click_the_input(run);
    ASSERT_TRUE(eventually([] { return open_panels() == 1; })) << "the open panel again";
    sh("wmctrl -i -c " + run.window() + " >/dev/null 2>&1");
    expect_exit_zero(run);
  }
  {
    HostRun run(http_server().url("file_input.html"), {}, {{"MORVEL_E2E_SERVICE", "https://app.morvel.com"}});
    click_the_input(run);
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(open_panels(), 0) << "another site's input opened the panel";
    run.key("ctrl+w");
    expect_exit_zero(run);
  }
}

// ---------------------------------------------------------------- credential dialogs

// A 10 × 10 frame of another site answering 401 gets no dialog; the service's
// own server does (the engine's dialog, over the page).
TEST(Credentials, AFrameOfAnotherSiteGetsNoDialogAndTheServicesOwnServerDoes) {
  const int port = free_port();
  auto server =
      start_server({"python3", "-u", "-c", kCredentialServer, MORVEL_E2E_PAGES_DIR, std::to_string(port)});
  const std::string service = "http://127.0.0.1:" + std::to_string(port);
  {
    HostRun run(service + "/auth.html?frame=http://localhost:" + std::to_string(port) + "/challenge");
    ASSERT_TRUE(run.report("framed"));
    EXPECT_TRUE(eventually([&] { return server->err().find("\"GET /challenge HTTP") != std::string::npos; }))
        << "the frame asked its server";
    std::this_thread::sleep_for(2s);
    EXPECT_FALSE(shaded(run)) << "no credential dialog: " << save_screen("morvel-credentials-refused");
    run.key("ctrl+w");
    expect_exit_zero(run);
  }
  {
    HostRun run(service + "/auth.html?frame=" + service + "/challenge");
    ASSERT_TRUE(run.report("framed"));
    EXPECT_TRUE(eventually([&] { return shaded(run); })) << "the service's own dialog";
    std::cout << "credential dialog: " << save_screen("morvel-credentials") << std::endl;
    run.key("ctrl+w");
    expect_exit_zero(run);
  }
}

// ---------------------------------------------------------------- where a page may go

// A remote page cannot put the main frame on the shell's own scheme (a local
// page, with a query and fragment of its choosing) or the bridge scheme.
TEST(Navigation, ARemotePageCannotSendTheMainFrameToTheShellsSchemes) {
  for (const std::string to :
       {"morvel://localhost/attack_target.html?landed#chosen", "ipc://localhost/plugin%3Aapp%7Cversion"}) {
    SCOPED_TRACE(to);
    const std::string page = http_server().url("nav.html?to=" + to);
    HostRun run(page);
    EXPECT_EQ(run.report("leaving"), json::value(page));
    EXPECT_EQ(run.report("stayed"), json::value(page)) << "the main frame stayed on the page";
    EXPECT_FALSE(run.maybe_report("landed", 2s)) << "the local page was reached";
    run.key("ctrl+w");
    expect_exit_zero(run);
  }
}

// What local pages need still works: a local page goes to another local page,
// and comes back from a remote one through the history.
TEST(Navigation, LocalPagesStillGoWhereTheyLike) {
  {
    HostRun run("nav.html?to=morvel://localhost/attack_target.html?landed");
    ASSERT_TRUE(run.report("leaving"));
    EXPECT_TRUE(run.report("landed")) << "a local page reached another";
    run.key("ctrl+w");
    expect_exit_zero(run);
  }
  {
    HostRun run("nav_back.html?out=" + http_server().url("nav_return.html"));
    EXPECT_TRUE(run.report("out")) << "the link to another site was followed";
    EXPECT_EQ(run.report("back"),
              json::value("morvel://localhost/nav_back.html?out=" + http_server().url("nav_return.html")))
        << "and the history brought the local page back";
    run.key("ctrl+w");
    expect_exit_zero(run);
  }
}
