// Web views of the GTK platform: scheme requests, posted messages with their
// frame addresses, user scripts, scripts, cookies and the page policies.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>

#include "harness.hpp"
#include "util/names.hpp"

namespace morvel::test {
namespace {

std::string header(const pt::SchemeRequest& r, std::string_view name) {
  for (const auto& [k, v] : r.headers)
    if (k.size() == name.size() && std::equal(k.begin(), k.end(), name.begin(), [](char a, char b) {
          return std::tolower(a) == std::tolower(b);
        }))
      return v;
  return {};
}

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The request's body, which the backend hands over at once when it is small.
std::vector<std::uint8_t> body_now(pt::SchemeRequest& r) {
  // The callback writes to a local, so this works only for bodies delivered before read() returns.
  // The optional tells an empty body from a callback that has not run.
  std::optional<std::vector<std::uint8_t>> body;
  r.body.read([&](std::vector<std::uint8_t> b) { body = std::move(b); });
  EXPECT_TRUE(body.has_value()) << "a small body is read at once";
  return body.value_or(std::vector<std::uint8_t>{});
}

// Echoes the body, or the method name when there is none, so a GET is answered with the text
// "GET". X-Reply joins the method and the custom header, as in "POST|abc".
pt::SchemeResponse echo_response(const pt::SchemeRequest& r, const std::vector<std::uint8_t>& body) {
  pt::SchemeResponse response;
  response.content_type = "application/json";
  // The page's origin differs from the bridge's, so its script can read the reply only with the
  // first header and see X-Reply only with the second.
  response.headers = {{"Access-Control-Allow-Origin", "*"},
                      {"Access-Control-Expose-Headers", "X-Reply"},
                      {"X-Reply", r.method + "|" + header(r, "X-Custom")}};
  response.body = body.empty() ? std::vector<std::uint8_t>(r.method.begin(), r.method.end()) : body;
  return response;
}

// A page fetch to the bridge scheme reaches the delegate with method, address
// (percent-encoding kept), headers and body; a responder on a worker thread
// answers it with status, headers the page can read, and body. A request whose
// responder is dropped stays pending without harm until its view goes away.
TEST(GtkScheme, FetchRoundTripAnsweredFromAWorkerThread) {
  Harness h;
  h.page("localhost/fetch.html", std::string("<!doctype html><script>") + kPostJs + R"(
(async () => {
  const r = await fetch('ipc://localhost/echo%2Fpath%7Cx?q=1', {method: 'POST',
      headers: {'Content-Type': 'application/json', 'X-Custom': 'abc'}, body: '{"a":1}'});
  const body = await r.text();
  fetch('ipc://localhost/never', {method: 'POST', body: 'x'}).catch(() => {});
  post({status: r.status, reply: r.headers.get('X-Reply'), type: r.headers.get('Content-Type'), body});
})().catch(e => post({error: String(e)}));
</script>)");
  std::vector<pt::SchemeRequest> requests;
  std::vector<std::vector<std::uint8_t>> bodies;
  std::vector<std::thread> workers;
  bool never_seen = false, result_seen = false;
  pt::WindowId id{};
  auto maybe_end = [&] {
    if (never_seen && result_seen) h.p().destroy_window(id);
  };
  h.bridge = [&](pt::WebviewId, pt::SchemeRequest r, pt::SchemeResponderPtr responder) {
    bodies.push_back(body_now(r));
    requests.push_back(r);
    if (r.uri.find("never") != std::string::npos) {
      responder.reset();  // never answered
      never_seen = true;
      maybe_end();
      return;
    }
    workers.emplace_back(
        [r = std::move(r), body = bodies.back(), responder = std::move(responder)]() mutable {
          responder->respond(echo_response(r, body));
        });
  };
  h.on_message = [&](const Message&) {
    result_seen = true;
    maybe_end();
  };
  h.on_destroyed = [&](pt::WindowId) { h.finish(); };
  h.on_launch = [&] { id = h.open(h.window("Scheme"), h.view(Harness::url("localhost/fetch.html"))).first; };
  ASSERT_TRUE(h.run());
  for (auto& w : workers) w.join();

  ASSERT_EQ(requests.size(), 2u);
  const auto& r = requests[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.uri, "ipc://localhost/echo%2Fpath%7Cx?q=1");
  EXPECT_EQ(header(r, "X-Custom"), "abc");
  EXPECT_EQ(header(r, "Origin"), Harness::url("localhost"));
  EXPECT_EQ(text_of(bodies[0]), R"({"a":1})");

  ASSERT_EQ(h.messages.size(), 1u);
  const auto result = parse_object(h.messages[0].text);
  EXPECT_EQ(result, parse_object(R"({"status": 200, "reply": "POST|abc",
      "type": "application/json", "body": "{\"a\":1}"})"))
      << h.messages[0].text;
}

// A body larger than one slice is read between other work of the loop and
// handed over whole; a request whose body is never asked for is answered too.
TEST(GtkScheme, LargeBodiesArriveWholeAndUnreadBodiesCostNothing) {
  Harness h;
  h.page("localhost/large.html", std::string("<!doctype html><script>") + kPostJs + R"(
(async () => {
  const big = new Uint8Array(3 * 1024 * 1024 + 7);
  for (let i = 0; i < big.length; i++) big[i] = i % 251;
  const r1 = await fetch('ipc://localhost/large', {method: 'POST', body: big});
  const r2 = await fetch('ipc://localhost/unread', {method: 'POST', body: big});
  post({large: await r1.text(), unread: await r2.text()});
})().catch(e => post({error: String(e)}));
</script>)");
  bool reading = false, read_later = false;
  h.bridge = [&](pt::WebviewId, pt::SchemeRequest r, pt::SchemeResponderPtr responder) {
    std::shared_ptr<pt::SchemeResponder> shared(std::move(responder));
    auto answer = [shared](const std::string& text) {
      pt::SchemeResponse response;
      response.headers = {{"Access-Control-Allow-Origin", "*"}};
      response.body.assign(text.begin(), text.end());
      shared->respond(std::move(response));
    };
    if (r.uri.find("unread") != std::string::npos) return answer("not read");
    reading = true;
    r.body.read([&reading, answer](std::vector<std::uint8_t> body) {
      reading = false;
      bool pattern = true;
      for (std::size_t i = 0; i < body.size(); ++i) pattern = pattern && body[i] == i % 251;
      answer(std::to_string(body.size()) + (pattern ? " intact" : " damaged"));
    });
    // A body this large is not read at once but from later turns of the loop.
    read_later = reading;
  };
  h.on_message = [&](const Message&) { h.finish(); };
  h.on_launch = [&] { h.open(h.window("Large"), h.view(Harness::url("localhost/large.html"))); };
  ASSERT_TRUE(h.run());
  ASSERT_EQ(h.messages.size(), 1u);
  EXPECT_EQ(parse_object(h.messages[0].text),
            parse_object(R"({"large": "3145735 intact", "unread": "not read"})"))
      << h.messages[0].text;
  EXPECT_TRUE(read_later);
}

// A page of another origin (http://127.0.0.1) reaches the bridge scheme with
// CORS, for POST with a custom header and for GET.
TEST(GtkScheme, HttpPageFetchesTheBridgeSchemeWithCors) {
  const auto dir = make_temp_dir();
  // The stream is a temporary, so the page is fully written before the server starts.
  std::ofstream(dir / "page.html") << "<!doctype html><script>" << kPostJs << R"(
(async () => {
  const r1 = await fetch('ipc://localhost/cmd', {method: 'POST',
      headers: {'Content-Type': 'application/json', 'X-Custom': 'h'}, body: '[1]'});
  const r2 = await fetch('ipc://localhost/get');
  post({s1: r1.status, b1: await r1.text(), x1: r1.headers.get('X-Reply'),
        s2: r2.status, b2: await r2.text()});
})().catch(e => post({error: String(e)}));
</script>)";
  HttpServer server(dir);
  // The port stays 0 until the server has one, so the test stops here instead of opening a useless
  // address.
  ASSERT_GT(server.port(), 0);
  Harness h;
  std::vector<pt::SchemeRequest> requests;
  h.bridge = [&](pt::WebviewId, pt::SchemeRequest r, pt::SchemeResponderPtr responder) {
    auto body = body_now(r);
    requests.push_back(r);
    responder->respond(echo_response(r, body));
  };
  h.on_message = [&](const Message&) { h.finish(); };
  h.on_launch = [&] { h.open(h.window("Cors"), h.view(server.origin() + "/page.html")); };
  ASSERT_TRUE(h.run());
  ASSERT_EQ(h.messages.size(), 1u);
  // For a page served over HTTP, the message carries the full page address, including the port.
  EXPECT_EQ(h.messages[0].frame_url, server.origin() + "/page.html");
  EXPECT_EQ(parse_object(h.messages[0].text),
            parse_object(R"({"s1": 200, "b1": "[1]", "x1": "POST|h", "s2": 200, "b2": "GET"})"))
      << h.messages[0].text;
  // The JSON content type and the custom header make this a POST for which CORS asks for a
  // preflight, yet only the POST and the GET are counted: no OPTIONS request reaches the delegate.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(header(requests[0], "Origin"), server.origin());
  std::filesystem::remove_all(dir);
}

// Posted messages carry what the engine reports about the posting document,
// taken natively: the main frame's posts arrive with its origin and address.
// Subframes have a handler too (as on macOS), but what they post, same-origin
// or not, never leaves the web process. Non-text posts are dropped, and so
// are texts that do not end with the run's invoke key (absent, wrong, or not
// the last thing in the text), page
// scripts cannot replace the handler, and a function kept from a frame's
// earlier document posts nothing once the frame shows another one. The handler
// exists before the document-start user scripts, which run in the main frame
// only (unless asked otherwise) and before the page's first inline script.
TEST(GtkMessages, OnlyTheMainFramesCurrentDocumentPostsAndItsFactsAreTakenNatively) {
  Harness h;
  h.page("localhost/frames.html", std::string("<!doctype html><script>") + kPostJs + R"(
window.__order.push('inline');
post({from: 'main', order: window.__order, handler: window.__handlerType, all: !!window.__all});
window.webkit.messageHandlers.ipc.postMessage({a: 1});
window.webkit.messageHandlers.ipc.postMessage(5);
window.webkit.messageHandlers.ipc.postMessage(new String('boxed'));
window.webkit.messageHandlers.ipc.postMessage('unkeyed');
window.webkit.messageHandlers.ipc.postMessage(keyed('wrong key').replace('test-key', 'test-kez'));
window.webkit.messageHandlers.ipc.postMessage(keyed('key not last') + ' ');
try { window.webkit = {messageHandlers: {ipc: {postMessage: () => {}}}}; } catch (e) {}
try { Object.defineProperty(window, 'webkit', {value: {}}); } catch (e) {}
try { window.webkit.messageHandlers.ipc.postMessage = () => {}; } catch (e) {}
try { window.webkit.messageHandlers.ipc = {postMessage: () => {}}; } catch (e) {}
window.webkit.messageHandlers.ipc.postMessage(keyed('after-tamper'));
let child = null, sameDone = false;
const finish = () => { if (child && sameDone) { post('child-saw:' + JSON.stringify(child)); post('main-done'); } };
window.addEventListener('message', (e) => { child = e.data; finish(); });
</script>
<iframe src="{own}://other/child.html"></iframe>
<iframe id="same" src="{own}://localhost/same.html"></iframe>
<script>
const same = document.getElementById('same');
same.onload = () => {
  const kept = same.contentWindow.webkit.messageHandlers.ipc.postMessage;
  kept(keyed('same-before'));
  same.onload = () => { kept(keyed('stale')); sameDone = true; finish(); };
  same.src = '{own}://other/second.html';
};
</script>)");
  h.page("other/child.html", std::string("<!doctype html><script>") + kPostJs + R"(
post({from: 'child'});
for (let i = 0; i < 1000; i++) post('child-flood');
parent.postMessage({handler: typeof window.webkit?.messageHandlers?.ipc?.postMessage,
                    returned: String(window.webkit.messageHandlers.ipc.postMessage('x')),
                    order: typeof window.__order, all: !!window.__all}, '*');
</script>)");
  h.page("localhost/same.html", "<!doctype html><script>1</script>");
  h.page("other/second.html", "<!doctype html><script>2</script>");
  h.on_message = [&](const Message& m) {
    if (m.text == "main-done") h.finish();
  };
  h.on_launch = [&] {
    auto options = h.view(Harness::url("localhost/frames.html"));
    options.user_scripts.push_back(
        {"window.__order = ['user'];"
         "window.__handlerType = typeof window.webkit?.messageHandlers?.ipc?.postMessage;",
         true});
    options.user_scripts.push_back({"window.__all = true;", false});
    h.open(h.window("Frames"), options);
  };
  ASSERT_TRUE(h.run());

  const std::string main_url = Harness::url("localhost/frames.html");
  pt::PostingDocument main_document;
  main_document.main_frame = true;
  main_document.current = true;
  main_document.origin = pt::DocumentOrigin{std::string(names::kOwnScheme), "localhost", -1};
  main_document.frame_url = main_url;
  std::vector<std::string> texts;
  for (const auto& m : h.messages) {
    texts.push_back(m.text);
    EXPECT_EQ(m.poster, main_document) << m.text;
  }
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(parse_object(texts[0]), parse_object(R"({"from": "main", "order": ["user", "inline"],
      "handler": "function", "all": true})"))
      << texts[0];
  EXPECT_EQ(texts[1], "after-tamper");
  EXPECT_EQ(
      parse_object(texts[2].substr(std::string("child-saw:").size())),
      parse_object(R"({"handler": "function", "returned": "undefined", "order": "undefined", "all": true})"))
      << texts[2];
  EXPECT_EQ(texts[3], "main-done");
}

// evaluate_script runs in the page; the page's title never becomes the window's.
TEST(GtkWebview, EvaluateScriptAndTitleStaysTheWindows) {
  Harness h;
  h.page("localhost/title.html", std::string("<!doctype html><title>Page Title</title><script>") + kPostJs +
                                     "document.title = 'Changed By Page';</script>");
  pt::WindowId id{};
  pt::WebviewId wv{};
  std::string wm_name;
  h.on_load = [&](pt::WebviewId, pt::LoadEvent event, const std::string&) {
    if (event == pt::LoadEvent::Finished) h.p().evaluate_script(wv, "post('evaluated:' + document.title)");
  };
  h.on_message = [&](const Message&) {
    EXPECT_EQ(h.p().window_title(id), "Title Test");
    h.shell("xprop -name 'Title Test' WM_NAME", [&](std::string out) {
      wm_name = out;
      h.finish();
    });
  };
  h.on_launch = [&] {
    std::tie(id, wv) = h.open(h.window("Title Test"), h.view(Harness::url("localhost/title.html")));
  };
  ASSERT_TRUE(h.run());
  ASSERT_EQ(h.messages.size(), 1u);
  EXPECT_EQ(h.messages[0].text, "evaluated:Changed By Page");
  EXPECT_NE(wm_name.find("\"Title Test\""), std::string::npos) << wm_name;
  // Page loads are reported: committed, then finished.
  ASSERT_GE(h.loads.size(), 2u);
  EXPECT_EQ(h.loads[0], std::make_pair(pt::LoadEvent::Committed, Harness::url("localhost/title.html")));
  EXPECT_EQ(h.loads[1].first, pt::LoadEvent::Finished);
}

// The child half of CookiesPersistAcrossRuns. It needs both variables and skips itself without
// them, so an ordinary run of the suite passes over it.
TEST(GtkCookieChild, Phase) {
  const char* dir = child_env("PLATFORM_GTK_COOKIE_DIR");
  const char* address = child_env("PLATFORM_GTK_COOKIE_URL");
  if (dir == nullptr || address == nullptr) GTEST_SKIP() << "run by GtkWebview.CookiesPersist";
  Harness h;
  h.on_message = [&](const Message&) { h.finish(); };
  h.on_launch = [&] {
    auto options = h.view(address);
    // The harness gives each view a fresh folder; this replaces it with the one both child runs
    // share.
    options.data_store = pt::DataStoreFolder{dir};
    h.open(h.window("Cookies"), options);
  };
  ASSERT_TRUE(h.run());
  ASSERT_EQ(h.messages.size(), 1u);
  // Both pages are checked in the same way: one posts "set:persist=yes", the other
  // "read:persist=yes".
  EXPECT_NE(h.messages[0].text.find("persist=yes"), std::string::npos) << h.messages[0].text;
}

// A cookie set in one run is still there in the next run with the same data folder.
TEST(GtkWebview, CookiesPersistAcrossRuns) {
  const auto dir = make_temp_dir();
  std::filesystem::create_directories(dir / "site");
  std::ofstream(dir / "site" / "write.html")
      << "<!doctype html><script>" << kPostJs
      << "document.cookie = 'persist=yes; max-age=3600; path=/'; post('set:' + document.cookie);"
         "</script>";
  std::ofstream(dir / "site" / "read.html")
      << "<!doctype html><script>" << kPostJs << "post('read:' + document.cookie);</script>";
  HttpServer server(dir / "site");
  ASSERT_GT(server.port(), 0);
  const std::string store = "PLATFORM_GTK_COOKIE_DIR=" + (dir / "store").string();
  const int written = run_child("GtkCookieChild.Phase",
                                {store, "PLATFORM_GTK_COOKIE_URL=" + server.origin() + "/write.html"});
  EXPECT_TRUE(WIFEXITED(written) && WEXITSTATUS(written) == 0) << written;
  const int read =
      run_child("GtkCookieChild.Phase", {store, "PLATFORM_GTK_COOKIE_URL=" + server.origin() + "/read.html"});
  EXPECT_TRUE(WIFEXITED(read) && WEXITSTATUS(read) == 0) << read;
  EXPECT_TRUE(std::filesystem::exists(dir / "store" / "data" / "cookies.sqlite"));
  std::filesystem::remove_all(dir);
}

// A store named by an identifier is a store of its own: web views naming the
// same identifier share it, another identifier sees nothing of it, and it is
// kept in its own folder beside the default store.
TEST(GtkWebview, NamedDataStoresAreSeparate) {
  const auto dir = make_temp_dir();
  ::setenv("XDG_DATA_HOME", (dir / "data-home").c_str(), 1);  // before GLib reads it
  std::filesystem::create_directories(dir / "site");
  std::ofstream(dir / "site" / "store.html")
      << "<!doctype html><script>" << kPostJs
      << "const seen = localStorage.getItem('k');"
         "if (location.hash === '#write') localStorage.setItem('k', 'written');"
         "post('seen:' + seen);</script>";
  HttpServer server(dir / "site");
  ASSERT_GT(server.port(), 0);
  const std::string page = server.origin() + "/store.html";
  Harness h;
  // The title takes the number of messages so far, which names the three windows Store 0, Store 1
  // and Store 2.
  auto open_with = [&](std::uint8_t first_byte, const std::string& address) {
    auto options = h.view(address);
    pt::DataStoreIdentifier id;
    // Only the first byte differs between the stores. The folder name is the 16 bytes in hex, so
    // first byte 1 and last byte 0xab give 01, fourteen times 00, then ab.
    id.bytes[0] = first_byte;
    id.bytes[15] = 0xab;
    options.data_store = id;
    h.open(h.window("Store " + std::to_string(h.messages.size())), options);
  };
  h.on_launch = [&] { open_with(1, page + "#write"); };
  // Each message opens the next view, so the write is done before the others read: store 1 writes,
  // store 2 looks, store 1 looks again. All three pages share one origin, so only the store can
  // make their results differ.
  h.on_message = [&](const Message&) {
    if (h.messages.size() == 1) open_with(2, page);
    if (h.messages.size() == 2) open_with(1, page);
    if (h.messages.size() == 3) h.finish();
  };
  ASSERT_TRUE(h.run());
  ASSERT_EQ(h.messages.size(), 3u);
  // The page reads the item before it writes it, so even the writing view reports null.
  EXPECT_EQ(h.messages[0].text, "seen:null");
  EXPECT_EQ(h.messages[1].text, "seen:null") << "another identifier, another store";
  EXPECT_EQ(h.messages[2].text, "seen:written") << "the same identifier, the same store";
  const auto stores = dir / "data-home" / "com.morvel.desktop" / "stores";
  EXPECT_TRUE(std::filesystem::is_directory(stores / "010000000000000000000000000000ab")) << stores;
  EXPECT_TRUE(std::filesystem::is_directory(stores / "020000000000000000000000000000ab")) << stores;
  std::filesystem::remove_all(dir);
}

// Dialogs answer silently; new windows and downloads do nothing; the page stays.
TEST(GtkWebview, DialogsNewWindowsAndDownloadsDoNothing) {
  Harness h;
  h.page("localhost/file.bin", "binary", "application/octet-stream");
  h.page("localhost/other.html", "<!doctype html>other");
  h.page("localhost/policies.html", std::string(R"(<!doctype html>
<a id="dl" href="file.bin" download>dl</a>
<a id="bin" href="file.bin">bin</a>
<a id="blank" href="other.html" target="_blank">blank</a>
<script>)") + kPostJs + R"(
const res = {alert: alert('x') === undefined, confirm: confirm('y'), prompt: prompt('z', 'default')};
res.open = window.open('other.html') === null;
document.getElementById('blank').click();
document.getElementById('dl').click();
post(res);
setTimeout(() => {
  document.getElementById('bin').click();
  setTimeout(() => post({done: location.href}), 1500);
}, 200);
</script>)");
  h.on_message = [&](const Message& m) {
    if (m.text.find("done") != std::string::npos) h.finish();
  };
  h.on_launch = [&] { h.open(h.window("Policies"), h.view(Harness::url("localhost/policies.html"))); };
  ASSERT_TRUE(h.run());
  ASSERT_EQ(h.messages.size(), 2u);
  EXPECT_EQ(parse_object(h.messages[0].text),
            parse_object(R"({"alert": true, "confirm": false, "prompt": null, "open": true})"))
      << h.messages[0].text;
  EXPECT_EQ(parse_object(h.messages[1].text),
            (json::object{{"done", Harness::url("localhost/policies.html")}}));
  int commits = 0;
  for (const auto& [event, address] : h.loads)
    if (event == pt::LoadEvent::Committed) ++commits;
  EXPECT_EQ(commits, 1);
}

// Which navigations commit: every new document of the main frame (the first
// load, a reload, a link, a form, a history step to another document, whether
// or not the engine kept it in its back-forward cache) reports Committed, once;
// a same-document navigation (a fragment, pushState, replaceState, a history
// step between such entries) and a subframe's navigation report nothing.
TEST(GtkWebview, EveryNewMainFrameDocumentCommitsAndNothingElseDoes) {
  Harness h;
  h.page("localhost/a.html", std::string("<!doctype html><body><script>") + kPostJs + R"(
const n = Number(sessionStorage.getItem('a') || 0) + 1;
sessionStorage.setItem('a', n);
post('a' + n);
if (n === 1) {
  const frame = document.createElement('iframe');
  frame.src = 'frame.html';
  document.body.append(frame);
  addEventListener('message', () => {
    location.hash = 'fragment';
    history.pushState(null, '', '?pushed');
    history.replaceState(null, '', '?replaced');
    addEventListener('popstate', () => {
      post('popped ' + location.href);
      setTimeout(() => location.reload(), 300);
    }, {once: true});
    setTimeout(() => history.back(), 300);
  }, {once: true});
} else {
  setTimeout(() => {
    const link = document.createElement('a');
    link.href = 'b.html';
    document.body.append(link);
    link.click();
  }, 300);
}
</script>)");
  h.page("localhost/frame.html", R"(<!doctype html><script>
if (location.search === '') location.replace('frame.html?again'); else parent.postMessage('framed', '*');
</script>)");
  h.page("localhost/b.html", std::string("<!doctype html><body><script>") + kPostJs + R"(
const n = Number(sessionStorage.getItem('b') || 0) + 1;
sessionStorage.setItem('b', n);
post('b' + n);
addEventListener('pageshow', (e) => { if (e.persisted) post('b back'); });
if (n === 1) setTimeout(() => {
  const form = document.createElement('form');
  form.action = 'c.html';
  form.innerHTML = '<input name="q" value="1">';
  document.body.append(form);
  form.submit();
}, 300);
</script>)");
  h.page("localhost/c.html", std::string("<!doctype html><body><script>") + kPostJs + R"(
post('c' + location.search);
setTimeout(() => history.back(), 300);
</script>)");
  std::vector<std::string> seen;
  h.on_load = [&](pt::WebviewId, pt::LoadEvent event, const std::string& address) {
    if (event == pt::LoadEvent::Committed) seen.push_back("commit " + address);
  };
  h.on_message = [&](const Message& m) {
    // Back on b: from the engine's back-forward cache, or loaded again.
    seen.push_back(m.text == "b2" ? "b back" : m.text);
    if (seen.back() == "b back") h.p().start_timer(std::chrono::milliseconds(500), [&] { h.finish(); });
  };
  h.on_launch = [&] { h.open(h.window("Commits"), h.view(Harness::url("localhost/a.html"))); };
  ASSERT_TRUE(h.run());
  const std::string a = Harness::url("localhost/a.html"), b = Harness::url("localhost/b.html");
  EXPECT_EQ(seen,
            (std::vector<std::string>{"commit " + a, "a1", "popped " + a + "#fragment",
                                      "commit " + a + "#fragment", "a2",  // the reload
                                      "commit " + b, "b1",                // the link
                                      "commit " + Harness::url("localhost/c.html?q=1"), "c?q=1",  // the form
                                      "commit " + b, "b back"}))  // a history step
      << "the frame's two loads, the fragment, pushState, replaceState and the step back between them commit "
         "nothing";
}

}  // namespace
}  // namespace morvel::test
