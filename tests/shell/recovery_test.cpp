// How a web view's page recovers, on the fake platform: reloads after its
// content process ended (within a budget), the shell's own pages for a page
// that cannot be shown, and retries with a back-off or when the network is back.
#include <gtest/gtest.h>

#include "app_lib/run.hpp"
#include "context/app_context.hpp"
#include "context/assets.hpp"
#include "scripts.hpp"
#include "shell/app.hpp"
#include "shell/builder.hpp"
#include "shell/error_pages.hpp"
#include "shell/page_recovery.hpp"
#include "shell/page_rights.hpp"
#include "shell/platform/fake/fake_platform.hpp"

using namespace morvel;
using morvel::test::deliver;
using namespace std::chrono_literals;
using platform::ContentEnd;
using platform::FakePlatform;
using platform::LoadFailure;
using platform::LoadFailureKind;

namespace {

// Runs the shell's real setup and loop on a fake platform, where the test itself triggers process
// ends, load failures, commits, the network's return and the passing of time. Recovery builds the
// app and runs a script once the main page has committed; the tests then read the loads, error
// pages and scripts that reached the fake view. A load or error page the shell asks for is only
// recorded there, so the test must report its commit with page_commits. ReloadBudget, RetryBackoff
// and the error page's HTML are also tested alone, without an app.
constexpr std::string_view kService = "https://app.morvel.com";

// A shell on the fake platform whose main page has committed; `pages_gone`
// counts the page-gone notifications.
struct Recovery {
  // Not owned: the constructor takes this pointer before the platform is moved into the app, and
  // tests still read through it after the loop has ended.
  FakePlatform* fake = nullptr;
  std::unique_ptr<shell::App> app;
  int pages_gone = 0;

  Recovery() {
    auto platform = std::make_unique<FakePlatform>();
    fake = platform.get();
    auto builder = shell::Builder::create();
    builder->setup(app_lib::setup);
    builder->plugin({"recorder", [this](shell::App& a) {
                       a.hooks().page_gone.add([this](const shell::WebviewPtr&) { ++pages_gone; });
                       a.hooks().callbacks_script.set([](const std::vector<std::string>& pairs) {
                         std::string s = "run(";
                         for (const auto& p : pairs) s += p;
                         return s + ")";
                       });
                       return ok_status();
                     }});
    app = std::move(*builder)
              .build(context::build_context(context::embedded_assets()), std::move(platform))
              .value();
  }

  // Runs the loop with the main page committed; `script` runs inside it.
  void run(const std::function<void()>& script) { run_turns({script}); }
  // The same with each step in a main-loop turn of its own, in order.
  void run_turns(std::vector<std::function<void()>> steps) {
    fake->on_launched = [&](FakePlatform& f) {
      f.page_commits(view(), std::string(kService));
      next_turn(steps, 0);
    };
    ASSERT_TRUE(app->run().ok());
  }
  void next_turn(std::vector<std::function<void()>>& steps, std::size_t at) {
    if (at == steps.size()) return fake->stop();
    steps[at]();
    (void)fake->post([this, &steps, at] { next_turn(steps, at + 1); });
  }

  // view() and native() take the first entry of the fake's map, so they may be called only once a
  // web view exists.
  platform::WebviewId view() const { return fake->webviews.begin()->first; }
  FakePlatform::FakeWebview& native() { return fake->webviews.begin()->second; }
  shell::WebviewPtr webview() const { return app->webview("main"); }
};

// The detail text holds an apostrophe on purpose: the offline test looks for it in escaped form,
// as &#39;.
LoadFailure failure(LoadFailureKind kind, std::string url = std::string(kService)) {
  return LoadFailure{std::move(url), kind, "the engine's words"};
}

}  // namespace

// The wait before attempt `n` (0 first) as the schedule has it.
std::chrono::seconds wait_before(std::size_t n) {
  return shell::kRetryWaits[std::min(n, shell::kRetryWaits.size() - 1)];
}

TEST(ReloadBudget, ReloadsWithinTheWindowUpToTheBudget) {
  shell::ReloadBudget budget;
  const auto t0 = shell::Clock::time_point{} + 1h;
  const std::size_t budgeted = shell::kReloadsPerWindow;
  const auto step = shell::kReloadWindow / (2 * budgeted);  // every reload within the window's first half
  for (std::size_t i = 0; i < budgeted; ++i) EXPECT_TRUE(budget.allow(t0 + i * step)) << "reload " << i + 1;
  EXPECT_FALSE(budget.allow(t0 + budgeted * step)) << "one end more within the window";
  EXPECT_FALSE(budget.allow(t0 + shell::kReloadWindow - 1s));
  EXPECT_EQ(budget.used(t0 + shell::kReloadWindow - 1s), budgeted);
  EXPECT_TRUE(budget.allow(t0 + shell::kReloadWindow)) << "the first reload has left the window";
  EXPECT_FALSE(budget.allow(t0 + shell::kReloadWindow + 1s));
  EXPECT_TRUE(budget.allow(t0 + 4 * shell::kReloadWindow));
  EXPECT_EQ(budget.used(t0 + 4 * shell::kReloadWindow), 1u);
}

TEST(RetryBackoff, FollowsTheScheduleKeepsItsLastWaitAndStartsAgainAfterASuccess) {
  shell::RetryBackoff backoff;
  for (std::size_t i = 0; i < shell::kRetryWaits.size() + 3; ++i)
    EXPECT_EQ(backoff.next(), wait_before(i)) << i;
  for (int i = 0; i < 1000; ++i)
    EXPECT_EQ(backoff.next(), shell::kRetryWaits.back()) << "however long it lasts";
  backoff.reset();
  EXPECT_EQ(backoff.next(), shell::kRetryWaits.front());
}

// The schedule itself: it starts at once, grows, and never waits longer than
// a user would for a service that is back.
TEST(RetryBackoff, TheScheduleGrowsFromASecondToHalfAMinute) {
  EXPECT_EQ(shell::kRetryWaits.front(), 1s);
  EXPECT_EQ(shell::kRetryWaits.back(), 30s);
  for (std::size_t i = 1; i < shell::kRetryWaits.size(); ++i)
    EXPECT_GT(shell::kRetryWaits[i], shell::kRetryWaits[i - 1]);
}

// Address and detail are shown as text, while the target goes into the button's href and alone
// decides whether there is a button.
TEST(ErrorPages, TextIsEscapedAndTheButtonLeadsOnlyToPagesTheViewLoads) {
  shell::ErrorPage page;
  page.kind = shell::ErrorPageKind::Offline;
  page.product = "Morvel";
  page.address = "https://x.example/<script>alert(1)</script>?a=\"b\"&c='d'";
  page.detail = "<b>boom</b>";
  page.target = "https://x.example/a?b=1&c=2";
  const std::string html = shell::error_page_html(page);
  // The & of the query is written as &amp; inside the attribute; a browser turns it back into &
  // when it follows the link.
  EXPECT_NE(html.find("href=\"https://x.example/a?b=1&amp;c=2\""), std::string::npos);
  EXPECT_EQ(html.find("<script>alert"), std::string::npos);
  EXPECT_EQ(html.find("<b>boom"), std::string::npos);
  EXPECT_NE(
      html.find("https://x.example/&lt;script&gt;alert(1)&lt;/script&gt;?a=&quot;b&quot;&amp;c=&#39;d&#39;"),
      std::string::npos);
  EXPECT_NE(html.find("&lt;b&gt;boom&lt;/b&gt;"), std::string::npos);
  EXPECT_NE(html.find("<h1>Morvel</h1>"), std::string::npos);
  EXPECT_NE(html.find(shell::html_escape(shell::error_page_sentence(page.kind, "Morvel"))),
            std::string::npos);
  EXPECT_NE(html.find(">Try Again</a>"), std::string::npos);
  EXPECT_NE(html.find("prefers-color-scheme: dark"), std::string::npos);
  EXPECT_EQ(html.find("@@"), std::string::npos) << "every placeholder filled";
  // The address and target above are https, so they cannot trip this search themselves.
  EXPECT_EQ(html.find("http://"), std::string::npos) << "nothing loaded from outside";

  // For these targets the button is left out altogether, which is seen by its id, rather than
  // shown with a dead link.
  for (const std::string target :
       {"javascript:alert(1)", "data:text/html,x", "file:///etc/passwd", "not a url"}) {
    page.target = target;
    EXPECT_EQ(shell::error_page_html(page).find("id=\"again\""), std::string::npos) << target;
  }
  // The kind picks the button's label, Reload instead of Try Again, and the app's own morvel
  // scheme is accepted as a target.
  page.kind = shell::ErrorPageKind::Crashed;
  page.target = "morvel://localhost/index.html";
  EXPECT_NE(shell::error_page_html(page).find(">Reload</a>"), std::string::npos);
}

TEST(PageRecovery, AnEndedProcessReloadsThePageThreeTimesAMinuteThenShowsTheCrashPage) {
  Recovery r;
  r.run([&] {
    r.fake->page_commits(r.view(), "https://app.morvel.com/inbox");
    const auto title = r.fake->windows.begin()->second.options.title;
    const auto menu_calls = std::count(r.fake->calls.begin(), r.fake->calls.end(), "set_application_menu");
    for (std::size_t i = 0; i < shell::kReloadsPerWindow; ++i) {
      r.fake->content_process_ends(r.view());
      ASSERT_EQ(r.native().loads.size(), i + 1);
      EXPECT_EQ(r.native().loads.back(), "https://app.morvel.com/inbox") << "the page the window showed";
      r.fake->page_commits(r.view(), "https://app.morvel.com/inbox");
      r.fake->advance(5s);
    }
    EXPECT_TRUE(r.native().error_pages.empty());
    r.fake->content_process_ends(r.view());
    EXPECT_EQ(r.native().loads.size(), shell::kReloadsPerWindow) << "the budget is spent";
    ASSERT_EQ(r.native().error_pages.size(), 1u);
    const auto& page = r.native().error_pages.back();
    EXPECT_EQ(page.url, "https://app.morvel.com/inbox") << "under the page's own (remote) address";
    EXPECT_NE(page.html.find("data-page=\"crashed\""), std::string::npos);
    EXPECT_NE(page.html.find("href=\"https://app.morvel.com/inbox\">Reload</a>"), std::string::npos);
    EXPECT_EQ(r.webview()->showing, shell::Webview::Showing::Crashed);

    // The page's Reload brings the page; a minute after the first reloads the
    // budget serves again.
    r.fake->page_commits(r.view(), "https://app.morvel.com/inbox");  // the crash page
    EXPECT_EQ(r.webview()->showing, shell::Webview::Showing::Crashed);
    r.fake->page_commits(r.view(), "https://app.morvel.com/inbox");
    EXPECT_EQ(r.webview()->showing, shell::Webview::Showing::Page);
    r.fake->advance(std::chrono::duration_cast<std::chrono::milliseconds>(shell::kReloadWindow));
    r.fake->content_process_ends(r.view());
    EXPECT_EQ(r.native().loads.size(), shell::kReloadsPerWindow + 1);

    // The window and its menu were left as they were.
    EXPECT_EQ(r.fake->windows.begin()->second.options.title, title);
    EXPECT_TRUE(r.fake->windows.begin()->second.changes.empty());
    EXPECT_EQ(std::count(r.fake->calls.begin(), r.fake->calls.end(), "set_application_menu"), menu_calls);
  });
}

TEST(PageRecovery, AnEndedProcessDropsWhatWasMeantForItsPage) {
  Recovery r;
  r.run([&] {
    auto view = r.webview();
    auto image = std::make_shared<shell::Resource>();
    const auto rid = view->resources.add(image).value();
    const auto page = view->page();
    // A script held for the end of the turn, and an answer on its way to the page.
    ASSERT_TRUE(deliver(*r.app, view, "first()").ok());
    ASSERT_TRUE(deliver(*r.app, view, "held_for_the_turn()").ok());
    r.fake->content_process_ends(r.view());
    EXPECT_EQ(r.pages_gone, 1);
    EXPECT_NE(view->page(), page);
    EXPECT_FALSE(view->resources.lookup<shell::Resource>(rid).ok()) << "the dead page's objects are released";
    EXPECT_FALSE(r.app->scripts()
                     .deliver(view, {.page = page, .text = "[1,2]", .form = shell::ScriptForm::CallbackPair})
                     .ok())
        << "an answer for the dead page";
    ASSERT_TRUE(deliver(*r.app, view, "for_the_next_page()").ok());
    r.fake->advance(0ms);
  });
  // Scripts after the end go nowhere: nothing reached the engine between the
  // end and the next page.
  const auto& scripts = r.native().scripts;
  EXPECT_EQ(std::count(scripts.begin(), scripts.end(), "held_for_the_turn()"), 0);
  EXPECT_EQ(std::count(scripts.begin(), scripts.end(), "for_the_next_page()"), 0);
}

// The shell's own page is a page like any other: the page it replaces stays
// the page until the shell's own commits in its place; what is sent for the
// shell's page reaches it; and nothing of it (a side button's script, a
// script still waiting for the end of a turn) reaches the page that comes
// after it.
TEST(PageRecovery, TheShellsOwnPageIsAPageOfItsOwn) {
  Recovery r;
  std::uint64_t service = 0, offline = 0;
  r.run_turns({
      [&] {
        auto view = r.webview();
        service = view->page();
        EXPECT_TRUE(r.fake->load_fails(r.view(), failure(LoadFailureKind::Network)));
        EXPECT_EQ(view->page(), service) << "the failed page still shows until the offline page commits";
        EXPECT_EQ(r.pages_gone, 0);
        ASSERT_TRUE(deliver(*r.app, view, "to_the_page_still_shown()").ok());
      },
      [&] {
        r.fake->page_commits(r.view(), std::string(kService));  // the offline page
        offline = r.webview()->page();
        EXPECT_NE(offline, service);
        EXPECT_EQ(r.pages_gone, 1);
        platform::SideButtonEvent back;
        back.button = 3;
        back.pressed = false;
        r.fake->side_button(r.view(), back);  // the first script of its turn: at once
        ASSERT_TRUE(deliver(*r.app, r.webview(), "to_the_offline_page_at_the_end_of_its_turn()").ok());
        // The retry brings the page, in the same turn.
        r.fake->advance(1s);
        ASSERT_EQ(r.native().loads.size(), 1u);
        r.fake->page_commits(r.view(), std::string(kService));
        EXPECT_NE(r.webview()->page(), offline);
        EXPECT_EQ(r.pages_gone, 2);
        auto late =
            r.app->scripts().deliver(r.webview(), {.page = offline, .text = "late_for_the_offline_page()"});
        ASSERT_FALSE(late.ok());
        EXPECT_EQ(late.error().text, "the page is gone");
      },
      [&] { ASSERT_TRUE(deliver(*r.app, r.webview(), "to_the_service_page()").ok()); },
  });
  const auto& scripts = r.native().scripts;
  ASSERT_EQ(scripts.size(), 3u);
  EXPECT_EQ(scripts[0], "to_the_page_still_shown()");
  EXPECT_NE(scripts[1].find("history.back()"), std::string::npos) << "the side button, on the offline page";
  EXPECT_EQ(scripts[2], "to_the_service_page()");
}

// Each block builds its own Recovery, so no state carries over from one reason for silence to the
// next.
TEST(PageRecovery, NothingIsShownForAProcessThatEndedOnPurposeOrWithItsWindow) {
  {
    Recovery r;
    r.run([&] { r.fake->content_process_ends(r.view(), ContentEnd::Requested); });
    EXPECT_TRUE(r.native().loads.empty());
    EXPECT_TRUE(r.native().error_pages.empty());
  }
  {
    Recovery r;
    r.run([&] {
      r.fake->user_requests_close(r.fake->windows.begin()->first);
      r.fake->content_process_ends(r.view());  // before the window's destruction is reported
    });
    EXPECT_TRUE(r.native().loads.empty());
    EXPECT_TRUE(r.native().error_pages.empty());
  }
  {
    Recovery r;
    r.run([&] {
      r.app->request_exit();
      r.fake->content_process_ends(r.view(), ContentEnd::Crashed);
      // False means that the shell does not take the failure over with a page of its own; once an
      // exit is requested this holds even for a network failure.
      EXPECT_FALSE(r.fake->load_fails(r.view(), failure(LoadFailureKind::Network)));
    });
    EXPECT_TRUE(r.native().loads.empty());
    EXPECT_TRUE(r.native().error_pages.empty());
  }
}

TEST(PageRecovery, TheOfflinePageRetriesWithABackOffAndGoesWhenThePageLoads) {
  Recovery r;
  r.run([&] {
    EXPECT_TRUE(r.fake->load_fails(r.view(), failure(LoadFailureKind::Network)));
    ASSERT_EQ(r.native().error_pages.size(), 1u);
    EXPECT_EQ(r.native().error_pages[0].url, kService)
        << "in the failed page's place, under its remote address";
    const std::string& html = r.native().error_pages[0].html;
    EXPECT_NE(html.find("data-page=\"offline\""), std::string::npos);
    EXPECT_NE(html.find(">Try Again</a>"), std::string::npos);
    EXPECT_NE(html.find("the engine&#39;s words"), std::string::npos);
    EXPECT_EQ(r.fake->timers_pending(), 0u) << "retries start once the offline page shows";
    r.fake->page_commits(r.view(), std::string(kService));  // the offline page itself
    EXPECT_EQ(r.webview()->showing, shell::Webview::Showing::Offline);

    // Each attempt that fails waits the schedule's next wait for the next.
    std::vector<long> waits, expected;
    for (std::size_t attempt = 0; attempt < shell::kRetryWaits.size() + 1; ++attempt) {
      expected.push_back(static_cast<long>(wait_before(attempt).count()));
      const auto before = r.native().loads.size();
      long waited = 0;
      while (r.native().loads.size() == before && waited < 2 * shell::kRetryWaits.back().count()) {
        r.fake->advance(1s);
        ++waited;
      }
      waits.push_back(waited);
      ASSERT_EQ(r.native().loads.back(), kService);
      EXPECT_TRUE(r.fake->load_fails(r.view(), failure(LoadFailureKind::Network)));
    }
    EXPECT_EQ(waits, expected);
    EXPECT_EQ(r.native().error_pages.size(), 1u) << "the offline page stays; it is not shown again";

    // The next attempt brings the page: the shell's page is gone, nothing retries.
    r.fake->advance(shell::kRetryWaits.back());
    r.fake->page_commits(r.view(), std::string(kService));
    EXPECT_EQ(r.webview()->showing, shell::Webview::Showing::Page);
    EXPECT_EQ(r.fake->timers_pending(), 0u);
    const auto loads = r.native().loads.size();
    r.fake->advance(120s);
    r.fake->network_returns();
    EXPECT_EQ(r.native().loads.size(), loads);

    // A later failure starts again at the first wait.
    EXPECT_TRUE(r.fake->load_fails(r.view(), failure(LoadFailureKind::Network)));
    r.fake->page_commits(r.view(), std::string(kService));
    r.fake->advance(shell::kRetryWaits.front());
    EXPECT_EQ(r.native().loads.size(), loads + 1);
  });
}

TEST(PageRecovery, TheNetworkComingBackRetriesAtOnce) {
  Recovery r;
  r.run([&] {
    EXPECT_TRUE(r.fake->load_fails(r.view(), failure(LoadFailureKind::Network)));
    r.fake->page_commits(r.view(), std::string(kService));
    // The first retry was due in one second; the clock is not advanced, so the load below can come
    // only from the network's return.
    r.fake->network_returns();
    ASSERT_EQ(r.native().loads.size(), 1u);
    EXPECT_EQ(r.native().loads[0], kService);
    EXPECT_EQ(r.fake->timers_pending(), 0u) << "the waiting retry was replaced";
    EXPECT_TRUE(r.fake->load_fails(r.view(), failure(LoadFailureKind::Network)));
    // No new commit of the offline page is needed here, since it stayed in the view during the
    // failed attempt.
    EXPECT_EQ(r.fake->timers_pending(), 1u) << "and the back-off goes on";
  });
}

TEST(PageRecovery, ACertificateFailureShowsTheNotSecurePageAndNeverRetries) {
  Recovery r;
  r.run([&] {
    EXPECT_TRUE(
        r.fake->load_fails(r.view(), failure(LoadFailureKind::Certificate, "https://app.morvel.com/a")));
    ASSERT_EQ(r.native().error_pages.size(), 1u);
    EXPECT_NE(r.native().error_pages[0].html.find("data-page=\"not-secure\""), std::string::npos);
    EXPECT_NE(r.native().error_pages[0].html.find("not secure"), std::string::npos);
    r.fake->page_commits(r.view(), "https://app.morvel.com/a");
    r.fake->network_returns();
    r.fake->advance(10min);
    EXPECT_TRUE(r.native().loads.empty());
    EXPECT_EQ(r.webview()->showing, shell::Webview::Showing::NotSecure);
  });
}

TEST(PageRecovery, CancelledAndOtherFailuresChangeNothing) {
  Recovery r;
  r.run([&] {
    // Returns false, as the shell shows nothing for these kinds; the minute that follows would
    // bring out a retry scheduled by mistake.
    EXPECT_FALSE(r.fake->load_fails(r.view(), failure(LoadFailureKind::Cancelled)));
    EXPECT_FALSE(r.fake->load_fails(r.view(), failure(LoadFailureKind::Other)));
    r.fake->advance(1min);
    EXPECT_TRUE(r.native().error_pages.empty());
    EXPECT_TRUE(r.native().loads.empty());
    EXPECT_EQ(r.webview()->showing, shell::Webview::Showing::Page);
  });
}

TEST(PageRecovery, TheShellsPageForALocalPageHasNoOrigin) {
  Recovery r;
  r.run([&] {
    r.fake->page_commits(r.view(), "morvel://localhost/index.html");
    for (std::size_t i = 0; i <= shell::kReloadsPerWindow; ++i) r.fake->content_process_ends(r.view());
    ASSERT_EQ(r.native().error_pages.size(), 1u);
    EXPECT_EQ(r.native().error_pages[0].url, "about:blank")
        << "never of local origin: the bridge answers none";
    EXPECT_NE(r.native().error_pages[0].html.find("href=\"morvel://localhost/index.html\">Reload"),
              std::string::npos);
  });
}

// A page the service did not choose (a link the page followed, an address a
// script set) that cannot be reached: the offline page names that site, not
// the service, and the shell leaves trying again to the user.
TEST(PageRecovery, AnotherSitesOfflinePageNamesItAndTriesAgainOnlyWhenAsked) {
  Recovery r;
  r.run([&] {
    const std::string site = "http://other.example:8080/page?q=1";
    EXPECT_TRUE(r.fake->load_fails(r.view(), failure(LoadFailureKind::Network, site)));
    ASSERT_EQ(r.native().error_pages.size(), 1u);
    const std::string& html = r.native().error_pages[0].html;
    EXPECT_NE(html.find("data-page=\"site-unreachable\""), std::string::npos);
    EXPECT_NE(html.find(">Morvel cannot reach other.example:8080 right now.</p>"), std::string::npos);
    EXPECT_EQ(html.find("its service"), std::string::npos) << "not the service's words";
    EXPECT_EQ(html.find("by itself"), std::string::npos) << "it promises no retry";
    EXPECT_NE(html.find("href=\"http://other.example:8080/page?q=1\">Try Again</a>"), std::string::npos);
    r.fake->page_commits(r.view(), site);  // the offline page itself
    EXPECT_EQ(r.webview()->showing, shell::Webview::Showing::Offline);
    EXPECT_EQ(r.fake->timers_pending(), 0u) << "no timer";
    r.fake->advance(10min);
    r.fake->network_returns();
    EXPECT_TRUE(r.native().loads.empty()) << "not tried again by itself, not even when the network is back";

    // The user's Try Again fails too: the page stays, and still nothing waits.
    EXPECT_TRUE(r.fake->load_fails(r.view(), failure(LoadFailureKind::Network, site)));
    EXPECT_EQ(r.native().error_pages.size(), 1u);
    EXPECT_EQ(r.fake->timers_pending(), 0u);

    // The service's own page that cannot be reached is the service's outage
    // again, on any path of its origin.
    EXPECT_TRUE(
        r.fake->load_fails(r.view(), failure(LoadFailureKind::Network, "https://app.morvel.com/inbox")));
    ASSERT_EQ(r.native().error_pages.size(), 2u);
    EXPECT_NE(r.native().error_pages[1].html.find("data-page=\"offline\""), std::string::npos);
    EXPECT_NE(r.native().error_pages[1].html.find("its service right now"), std::string::npos);
    r.fake->page_commits(r.view(), "https://app.morvel.com/inbox");
    EXPECT_EQ(r.fake->timers_pending(), 1u);
  });
}

TEST(ErrorPages, SiteNames) {
  EXPECT_EQ(shell::site_name("https://Other.Example/a"), "other.example");
  EXPECT_EQ(shell::site_name("https://other.example:443/a"), "other.example") << "the default port left out";
  EXPECT_EQ(shell::site_name("http://other.example:8443/"), "other.example:8443");
  EXPECT_EQ(shell::site_name("http://[::1]:3000/"), "[::1]:3000");
  EXPECT_EQ(shell::site_name("http://192.0.2.7/"), "192.0.2.7");
  EXPECT_EQ(shell::site_name("data:text/html,x"), "data:text/html,x") << "no host: the address";
}
