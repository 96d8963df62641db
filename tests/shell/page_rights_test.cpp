// What a page may use beyond its document, as the core decides it from what
// the engine reports: camera and microphone, the open panel, the engine's
// credential dialog and where a frame may go; first as pure decisions, then
// as the shell answers the platform for a web view whose page it follows.
#include <gtest/gtest.h>

#include "app_lib/run.hpp"
#include "context/app_context.hpp"
#include "context/assets.hpp"
#include "shell/app.hpp"
#include "shell/builder.hpp"
#include "shell/page_rights.hpp"
#include "shell/platform/fake/fake_platform.hpp"

using namespace morvel;
using platform::CredentialChallenge;
using platform::DocumentOrigin;
using platform::FrameKind;
using platform::Navigation;
using platform::RequestingDocument;
using shell::MainFrame;
using shell::PageKind;
using shell::PageRights;

namespace {

const PageRights kRights{"https://app.morvel.com/start?x=1"};

MainFrame page(std::string url, bool own_page = false) { return MainFrame{std::move(url), own_page}; }
const MainFrame kService = page("https://app.morvel.com/inbox");
const MainFrame kLocal = page("morvel://localhost/index.html");
const MainFrame kOtherSite = page("https://other.example/");

RequestingDocument document(FrameKind frame, std::optional<DocumentOrigin> origin = std::nullopt) {
  return RequestingDocument{frame, std::move(origin)};
}

}  // namespace

TEST(PageRights, KindsOfPages) {
  const std::pair<const char*, PageKind> cases[] = {
      {"https://app.morvel.com/", PageKind::Service},
      {"https://APP.morvel.com:443/other/path?q#f", PageKind::Service},  // case, the default port, any path
      {"https://app.morvel.com:8443/", PageKind::Other},                 // another port
      {"http://app.morvel.com/", PageKind::Other},                       // another scheme
      {"https://morvel.com/", PageKind::Other},
      {"https://evil.app.morvel.com/", PageKind::Other},
      {"https://app.morvel.com.evil.example/", PageKind::Other},
      {"morvel://localhost/index.html", PageKind::Local},
      {"MORVEL://LOCALHOST/", PageKind::Local},
      {"morvel://127.0.0.1/", PageKind::Other},  // a numeric host is not the local page
      {"morvel://localhost.evil/", PageKind::Other},
      {"ipc://localhost/plugin%3Aapp%7Cversion", PageKind::Other},
      {"about:blank", PageKind::Other},
      {"data:text/html,x", PageKind::Other},
      {"", PageKind::Other},
      {"not a url", PageKind::Other},
  };
  for (const auto& [url, kind] : cases) EXPECT_EQ(kRights.kind_of(url), kind) << url;

  EXPECT_EQ(kRights.kind_of(DocumentOrigin{"HTTPS", "App.Morvel.Com", 443}), PageKind::Service);
  EXPECT_EQ(kRights.kind_of(DocumentOrigin{"https", "app.morvel.com", 0}), PageKind::Service);
  EXPECT_EQ(kRights.kind_of(DocumentOrigin{"https", "app.morvel.com", 444}), PageKind::Other);
  EXPECT_EQ(kRights.kind_of(DocumentOrigin{"morvel", "localhost", 0}), PageKind::Local);
  EXPECT_EQ(kRights.kind_of(DocumentOrigin{"", "", 0}), PageKind::Other) << "an opaque origin";

  // A build whose main page is local names no service: only local pages are its own.
  const PageRights local_build{"index.html"};
  EXPECT_EQ(local_build.kind_of("https://app.morvel.com/"), PageKind::Other);
  EXPECT_EQ(local_build.kind_of("morvel://localhost/"), PageKind::Local);
  EXPECT_EQ(local_build.kind_of("about:blank"), PageKind::Other);
  EXPECT_FALSE(local_build.retries_by_itself("about:blank"));
}

// Camera and microphone serve the service's own main frame and local pages:
// never another site, never a subframe, never a frame the engine cannot name.
TEST(PageRights, CameraAndMicrophone) {
  const DocumentOrigin service{"https", "app.morvel.com", 0}, local{"morvel", "localhost", 0},
      other{"https", "other.example", 0};
  struct Case {
    const char* what;
    RequestingDocument requester;
    MainFrame main;
    bool granted;
  };
  const Case cases[] = {
      {"the service's main frame", document(FrameKind::Main, service), kService, true},
      {"a local main frame", document(FrameKind::Main, local), kLocal, true},
      {"the service's main frame, by its page", document(FrameKind::Main), kService, true},
      {"a local main frame, by its page", document(FrameKind::Main), kLocal, true},
      {"another site's main frame", document(FrameKind::Main, other), kOtherSite, false},
      {"another site's main frame, by its page", document(FrameKind::Main), kOtherSite, false},
      {"another site's document in a service window", document(FrameKind::Main, other), kService, false},
      {"a cross-origin frame of the service's page", document(FrameKind::Sub, other), kService, false},
      {"a frame of the service's own origin", document(FrameKind::Sub, service), kService, false},
      {"a frame of a local page", document(FrameKind::Sub, local), kLocal, false},
      {"a frame the engine does not name", document(FrameKind::Unknown), kService, false},
      {"the shell's own page", document(FrameKind::Main, service), page("https://app.morvel.com/", true),
       false},
      {"an opaque main-frame document", document(FrameKind::Main, DocumentOrigin{}), kService, false},
      {"a data: page", document(FrameKind::Main), page("data:text/html,x"), false},
      {"about:blank", document(FrameKind::Main), page("about:blank"), false},
      {"the service on another port",
       document(FrameKind::Main, DocumentOrigin{"https", "app.morvel.com", 8443}), kService, false},
  };
  for (const Case& c : cases) EXPECT_EQ(kRights.may_capture_media(c.requester, c.main), c.granted) << c.what;
}

// The open panel: never a subframe; a frame the engine does not name is
// judged by the page it lies in (each use takes the user's own pick).
TEST(PageRights, OpenPanel) {
  const DocumentOrigin service{"https", "app.morvel.com", 0}, other{"https", "other.example", 0};
  EXPECT_TRUE(kRights.may_choose_files(document(FrameKind::Main, service), kService));
  EXPECT_TRUE(kRights.may_choose_files(document(FrameKind::Main), kLocal));
  EXPECT_TRUE(kRights.may_choose_files(document(FrameKind::Unknown), kService));
  EXPECT_TRUE(kRights.may_choose_files(document(FrameKind::Unknown), kLocal));
  EXPECT_FALSE(kRights.may_choose_files(document(FrameKind::Unknown), kOtherSite));
  EXPECT_FALSE(kRights.may_choose_files(document(FrameKind::Sub, service), kService));
  EXPECT_FALSE(kRights.may_choose_files(document(FrameKind::Sub, other), kService));
  EXPECT_FALSE(kRights.may_choose_files(document(FrameKind::Main, other), kOtherSite));
  EXPECT_FALSE(kRights.may_choose_files(document(FrameKind::Main), page("https://app.morvel.com/", true)));
}

// The engine's credential dialog: the service's own server (or a proxy on the
// way) while the window shows the service or a local page.
TEST(PageRights, CredentialDialogs) {
  struct Case {
    const char* what;
    CredentialChallenge challenge;
    MainFrame main;
    bool asked;
  };
  const Case cases[] = {
      {"the service asks in its own window", {{"https", "app.morvel.com", 443}, false}, kService, true},
      {"the service asks under a local page", {{"https", "app.morvel.com", 0}, false}, kLocal, true},
      {"the service asks while its offline page shows",
       {{"https", "app.morvel.com", 0}, false},
       page("https://app.morvel.com/", true),
       true},
      {"a proxy asks", {{"http", "proxy.corp", 3128}, true}, kService, true},
      {"a third-party frame's server asks", {{"https", "evil.example", 0}, false}, kService, false},
      {"the service's other port asks", {{"https", "app.morvel.com", 8443}, false}, kService, false},
      {"the service's plain-http server asks", {{"http", "app.morvel.com", 0}, false}, kService, false},
      {"the service asks under another site's page",
       {{"https", "app.morvel.com", 0}, false},
       kOtherSite,
       false},
      {"another site asks in its own window", {{"https", "other.example", 0}, false}, kOtherSite, false},
      {"a proxy asks under another site's page", {{"http", "proxy.corp", 3128}, true}, kOtherSite, false},
  };
  for (const Case& c : cases) EXPECT_EQ(kRights.may_ask_credentials(c.challenge, c.main), c.asked) << c.what;
}

// The shell's own scheme and the bridge scheme, in the main frame: only from
// a local page, the shell's own page or the view's own history.
TEST(PageRights, WhereAFrameMayGo) {
  const std::string local_page = "morvel://localhost/attack_target.html?q=1#f";
  const std::string bridge = "ipc://localhost/plugin%3Aapp%7Cversion";
  struct Case {
    const char* what;
    Navigation navigation;
    MainFrame main;
    bool allowed;
  };
  const Case cases[] = {
      {"the service's page to the local scheme", {local_page, FrameKind::Main, false}, kService, false},
      {"another site to the local scheme", {local_page, FrameKind::Main, false}, kOtherSite, false},
      {"another site to the bridge scheme", {bridge, FrameKind::Main, false}, kOtherSite, false},
      {"the service to the bridge scheme", {bridge, FrameKind::Main, false}, kService, false},
      {"a frame the engine does not name", {local_page, FrameKind::Unknown, false}, kService, false},
      {"upper-case scheme", {"MORVEL://localhost/", FrameKind::Main, false}, kService, false},
      {"a blank page to the local scheme", {local_page, FrameKind::Main, false}, page("about:blank"), false},
      {"a redirect of the service's first load",
       {local_page, FrameKind::Main, false},
       page("https://app.morvel.com/"),
       false},
      {"a local page to a local page", {local_page, FrameKind::Main, false}, kLocal, true},
      {"a local page to the bridge scheme", {bridge, FrameKind::Main, false}, kLocal, true},
      {"the shell's own page to the local page it stands for",
       {local_page, FrameKind::Main, false},
       page("morvel://localhost/attack_target.html", true),
       true},
      {"back through the view's history", {local_page, FrameKind::Main, true}, kOtherSite, true},
      {"a subframe to the local scheme", {local_page, FrameKind::Sub, false}, kOtherSite, true},
      {"the service to another site", {"https://other.example/", FrameKind::Main, false}, kService, true},
      {"another site to the service", {"https://app.morvel.com/", FrameKind::Main, false}, kOtherSite, true},
      {"anything to a blank page", {"about:blank", FrameKind::Main, false}, kOtherSite, true},
  };
  for (const Case& c : cases) EXPECT_EQ(kRights.may_navigate(c.navigation, c.main), c.allowed) << c.what;
}

// ---------------------------------------------------------------- the shell applies them

namespace {

// A shell on the fake platform; its service is the build's.
struct Shell {
  platform::FakePlatform* fake = nullptr;
  std::unique_ptr<shell::App> app;

  Shell() {
    auto platform = std::make_unique<platform::FakePlatform>();
    fake = platform.get();
    auto builder = shell::Builder::create();
    builder->setup(app_lib::setup);
    auto context = context::build_context(context::embedded_assets());
    context.service_address = "https://app.morvel.com";
    app = std::move(*builder).build(std::move(context), std::move(platform)).value();
  }
  void run(const std::function<void()>& script) {
    fake->on_launched = [&](platform::FakePlatform& f) {
      script();
      f.stop();
    };
    ASSERT_TRUE(app->run().ok());
  }
  platform::WebviewId view() const { return fake->webviews.begin()->first; }
};

const RequestingDocument kMainFrame{FrameKind::Main, std::nullopt};
const Navigation kToLocal{"morvel://localhost/index.html?chosen#by-the-page", FrameKind::Main, false};

}  // namespace

// The page the core judges by is the one that committed last, then the one
// the view was opened on; while the shell's own page is on its way, the page
// before it is still the document.
TEST(PageRightsInTheShell, FollowTheMainFramesPage) {
  Shell s;
  s.run([&] {
    // Opened on the service; nothing committed yet: its first load stands for it.
    EXPECT_TRUE(s.fake->page_asks_media(s.view(), kMainFrame));
    EXPECT_FALSE(s.fake->frame_navigates(s.view(), kToLocal)) << "a redirect of the service's first load";

    s.fake->page_commits(s.view(), "https://other.example/");
    EXPECT_FALSE(s.fake->page_asks_media(s.view(), kMainFrame)) << "another site the window was sent to";
    EXPECT_FALSE(s.fake->page_asks_files(s.view(), RequestingDocument{}));
    EXPECT_FALSE(s.fake->server_asks_credentials(s.view(), {{"https", "app.morvel.com", 0}, false}));
    EXPECT_FALSE(s.fake->frame_navigates(s.view(), kToLocal));

    s.fake->page_commits(s.view(), "https://app.morvel.com/inbox");
    EXPECT_TRUE(s.fake->page_asks_media(s.view(), kMainFrame));
    EXPECT_FALSE(s.fake->page_asks_media(s.view(), RequestingDocument{FrameKind::Sub, std::nullopt}));
    EXPECT_TRUE(s.fake->server_asks_credentials(s.view(), {{"https", "app.morvel.com", 0}, false}));
    EXPECT_FALSE(s.fake->server_asks_credentials(s.view(), {{"https", "frame.example", 0}, false}));
    EXPECT_FALSE(s.fake->frame_navigates(s.view(), kToLocal)) << "the service is remote";

    // The service cannot be reached: its page stays the document until the
    // shell's offline page has committed.
    EXPECT_TRUE(s.fake->load_fails(s.view(),
                                   {"https://app.morvel.com/inbox", platform::LoadFailureKind::Network, ""}));
    EXPECT_FALSE(s.fake->frame_navigates(s.view(), kToLocal)) << "the old page may still navigate";
    EXPECT_TRUE(s.fake->page_asks_media(s.view(), kMainFrame)) << "the service's page is still the document";
    s.fake->page_commits(s.view(), "https://app.morvel.com/inbox");  // the offline page
    EXPECT_FALSE(s.fake->page_asks_media(s.view(), kMainFrame)) << "the shell's own page";
    EXPECT_TRUE(s.fake->frame_navigates(s.view(), {"https://app.morvel.com/inbox", FrameKind::Main, false}));
    EXPECT_TRUE(s.fake->server_asks_credentials(s.view(), {{"https", "app.morvel.com", 0}, false}))
        << "the retry of the service's page may ask";

    s.fake->page_commits(s.view(), "morvel://localhost/index.html");
    EXPECT_TRUE(s.fake->page_asks_media(s.view(), kMainFrame));
    EXPECT_TRUE(s.fake->frame_navigates(s.view(), kToLocal));
  });
}

// The shell's own loads go through the same decision: the reload after a
// crash and the retries of a local page still reach it.
TEST(PageRightsInTheShell, TheShellsOwnRecoveryReachesLocalPages) {
  Shell s;
  s.run([&] {
    auto& native = s.fake->webviews.begin()->second;
    s.fake->page_commits(s.view(), "morvel://localhost/index.html");
    s.fake->content_process_ends(s.view());
    ASSERT_EQ(native.loads.size(), 1u);
    EXPECT_EQ(native.loads[0], "morvel://localhost/index.html");
    EXPECT_TRUE(native.refused_loads.empty());
  });
}
