#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "context/assets.hpp"

using namespace morvel;
using namespace morvel::context;

namespace morvel::context::test {
// The embedded fixture folder tests/context/fixtures/site.
extern const EmbeddedFile fixture_site[];
extern const std::size_t fixture_site_count;
}  // namespace morvel::context::test

namespace {

std::string text_of(const Assets& assets, std::string_view path) {
  auto bytes = assets.get(path);
  if (!bytes) return "<none>";
  return {reinterpret_cast<const char*>(bytes->data()), bytes->size()};
}

}  // namespace

TEST(Assets, EmbeddedFolderIsKeyedByRelativePath) {
  const std::span files{test::fixture_site, test::fixture_site_count};
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].key, "css/app.css");
  EXPECT_EQ(files[1].key, "index.html");

  const auto assets = assets_from_files(files);
  struct Case {
    const char* path;
    const char* text;
  };
  for (auto c :
       {Case{"index.html",
             "<!doctype html>\n<title>fixture</title>\n<link rel=\"stylesheet\" "
             "href=\"css/app.css\">\n"},
        Case{"/css/app.css", "body { margin: 0; }\n"}, Case{"css/app.css", "body { margin: 0; }\n"},
        Case{"//css/app.css", "<none>"}, Case{"CSS/app.css", "<none>"}, Case{"./index.html", "<none>"},
        Case{"", "<none>"}, Case{"/", "<none>"}, Case{"css", "<none>"}}) {
    EXPECT_EQ(text_of(*assets, c.path), c.text) << c.path;
  }
  EXPECT_TRUE(assets->csp_hashes("index.html").empty());
}

TEST(Assets, TablesOverFilesAndMaps) {
  static constexpr unsigned char kFirst[] = {'1'};
  static constexpr unsigned char kSecond[] = {'2'};
  // The second key equals the first once its leading slash is dropped.
  const std::vector<EmbeddedFile> files = {{"a.txt", kFirst}, {"/a.txt", kSecond}, {"b.bin", {}}};
  const auto borrowed = assets_from_files(files);
  EXPECT_EQ(text_of(*borrowed, "a.txt"), "1");  // the first of two equal keys is kept
  EXPECT_EQ(borrowed->get("b.bin")->size(), 0u);
  // The table points into the caller's arrays, so they have to outlive it.
  EXPECT_EQ(borrowed->get("a.txt")->data(), kFirst);  // borrowed, not copied

  const auto owned = assets_from_map({{"index.html", "<p>page</p>"}, {"/js/app.js", "run()"}});
  EXPECT_EQ(text_of(*owned, "/index.html"), "<p>page</p>");
  EXPECT_EQ(text_of(*owned, "js/app.js"), "run()");
  EXPECT_EQ(text_of(*owned, "app.js"), "<none>");

  EXPECT_FALSE(assets_from_files({})->get("index.html"));
}

TEST(Assets, BuildTimeTable) {
  // With a frontend folder built in, index.html may exist and the checks below would not hold.
  if (MORVEL_TEST_FRONTEND_EMBEDDED) GTEST_SKIP() << "built with a frontend folder";
  const auto assets = embedded_assets();
  EXPECT_FALSE(assets->get("index.html"));
  EXPECT_TRUE(assets->csp_hashes("index.html").empty());
}
