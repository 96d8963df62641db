// The path, image and resources families from a local page in the real
// program, with the folders the system reports on Linux (GLib: the XDG base
// folders and user-dirs.dirs).
#include <cstdlib>
#include <fstream>

#include "e2e.hpp"

using namespace morvel;
using namespace morvel::e2e;

namespace {

// Wraps an expected answer in the shape the page reports, {"ok": value} here and {"err": text}
// below, so one equality check covers both the outcome and its content.
json::value ok(json::value v) { return json::object{{"ok", std::move(v)}}; }
json::value error(const std::string& text) { return json::object{{"err", json::string(text)}}; }

// An empty variable counts as unset, as the XDG base folder rules ask: HOME="" gives `otherwise`.
std::string env_or(const char* name, const std::string& otherwise) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::string(v) : otherwise;
}

}  // namespace

// The page makes its calls in one run and reports the answers by name; the test works out the same
// values from its own environment and compares them whole, error texts included.
TEST(PathImageResources, ExactAnswersFromALocalPage) {
  const auto config = temp_dir("morvel-e2e-config");
  const auto state = temp_dir("morvel-e2e-state");
  const std::string home = env_or("HOME", "/root");
  {
    // The stream closes at the end of this block, so the file is complete on disk before the
    // program starts and reads it.
    std::ofstream dirs(config / "user-dirs.dirs");
    dirs << "# written by the test\n"
            "XDG_DESKTOP_DIR=\"$HOME/Desk\"\n"
            "XDG_DOWNLOAD_DIR=\"/srv/downloads\"\n"
            "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n";
    // No videos, no templates: those codes have no folder.
  }
  // Both folders are fresh, so the user's own settings cannot change the answers.
  HostRun run("path.html", {}, {{"XDG_CONFIG_HOME", config.string()}, {"XDG_STATE_HOME", state.string()}});
  // Wait for "ready" before reading the reports: at() throws on a name that has not arrived.
  ASSERT_TRUE(run.report("ready", 60s));
  const auto& answers = run.reports().at("answers").as_object();

  const std::string id = "com.morvel.desktop";
  const std::string data = run.data_dir().string();
  // canonical() resolves symbolic links, so the expected folder is the one the executable really
  // lies in.
  const std::string resources = std::filesystem::canonical(MORVEL_E2E_HOST).parent_path().string() +
                                "/resources";  // from the build tree
  // The program inherits the test's working directory, against which the relative path of
  // "resolveHere" is resolved.
  const std::string cwd = std::filesystem::current_path().string();
  // Trailing slashes go, but a lone "/" stays: "/var/tmp//" becomes "/var/tmp".
  std::string temporary = env_or("TMPDIR", "/tmp");
  while (temporary.size() > 1 && temporary.ends_with('/')) temporary.pop_back();
  // This folder has no fallback: unset or empty, the expected answer for "dir22" is an error.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // Shared by the two refusals below, a number out of range (24) and a text in place of a number.
  const std::string codes =
      "a base directory code, one of 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, "
      "21, 22, 23";
  // With HOME=/root, the music line written above makes "dir1" /root/Tunes. Codes 10 and 23 have
  // no line in that file, hence "unknown path". The cache folder is not overridden, so its value
  // follows the test's own environment.
  const std::map<std::string, json::value> expected = {
      {"dir14", ok(json::string(data + "/" + id))},
      {"dir11up", ok(json::string(resources + "/_up_/x"))},
      {"dir11root", ok(json::string(resources + "/_root_/etc/passwd"))},
      {"dir1", ok(json::string(home + "/Tunes"))},
      {"dir2", ok(json::string(env_or("XDG_CACHE_HOME", home + "/.cache")))},
      {"dir3", ok(json::string(config.string()))},
      {"dir7", ok("/srv/downloads/a.txt")},
      {"dir10", error("unknown path")},
      {"dir12", ok(json::string(temporary))},
      {"dir17", ok(json::string(state.string() + "/" + id + "/logs"))},
      {"dir18", ok(json::string(home + "/Desk"))},
      {"dir19", ok(json::string(home + "/.local/bin"))},
      {"dir20", ok(json::string(data + "/fonts"))},
      {"dir21abs", ok("/etc")},
      {"dir22", runtime != nullptr && *runtime != '\0' ? ok(json::string(runtime)) : error("unknown path")},
      {"dir23", error("unknown path")},
      {"dir24",
       error("invalid args `directory` for command `resolve_directory`: invalid value: integer `24`, "
             "expected " +
             codes)},
      {"dirText",
       error("invalid args `directory` for command `resolve_directory`: invalid type: string \"home\", "
             "expected " +
             codes)},
      {"joinACs", ok("a/c")},
      {"joinNone", ok(".")},
      {"joinBad",
       error("invalid args `paths` for command `join`: invalid type: string \"a\", expected a sequence")},
      {"normDots", ok("b/")},
      {"normUp", ok("..")},
      {"normRoot", ok("//")},
      {"normUpSlash", ok("/")},
      {"normGone", ok("")},
      {"dirFile", ok("")},
      {"dirRoot", error("path does not have a parent")},
      {"extBashrc", error("path does not have an extension")},
      {"extTarGz", ok("gz")},
      {"baseExt", ok("file")},
      {"baseUp", error("path does not have a basename")},
      {"absYes", ok(true)},
      {"absNo", ok(false)},
      {"resolveLater", ok("/etc/y")},
      {"resolveHere", ok(json::string(cwd + "/a"))},
      {"fromBytes",
       error("reading an image from bytes is only supported when the ICO or PNG image support is enabled")},
      {"fromPath",
       error("reading an image from a path is only supported when the ICO or PNG image support is enabled")},
      {"closeUnknown", error("The resource id 7 is invalid.")},
  };
  // The assertion keeps at() from throwing on a missing name, while a wrong answer only fails its
  // own entry and the rest are still compared.
  for (const auto& [name, answer] : expected) {
    ASSERT_TRUE(answers.contains(name)) << name;
    EXPECT_EQ(answers.at(name), answer) << name;
  }
  // The loop finds missing names; the equal count rules out extra ones.
  EXPECT_EQ(answers.size(), expected.size());

  const auto& image = run.reports().at("image");
  ASSERT_EQ(image.at("made"), json::value(true)) << json::serialize(image);
  // The id is chosen by the program, so the error texts below are built from the one reported.
  const std::string rid = std::to_string(image.at("rid").to_number<std::uint32_t>());
  EXPECT_EQ(image.at("size"), ok(json::object{{"width", 2}, {"height", 1}}));
  // Two pixels of four bytes each: opaque red, then blue with alpha 128.
  EXPECT_EQ(image.at("rgba"), ok(json::array{255, 0, 0, 255, 0, 0, 255, 128}));
  EXPECT_EQ(image.at("close"), ok(nullptr));
  // Closing frees the id, so a second close and a later size query fail alike.
  EXPECT_EQ(image.at("closeAgain"), error("The resource id " + rid + " is invalid."));
  EXPECT_EQ(image.at("sizeAfter"), error("The resource id " + rid + " is invalid."));

  const auto& odd = run.reports().at("oddImage");
  // A 2 by 2 image would take 16 bytes; the three given come back unchanged beside the stated
  // size.
  EXPECT_EQ(odd.at("rgba"), ok(json::array{1, 2, 3}));
  EXPECT_EQ(odd.at("size"), ok(json::object{{"width", 2}, {"height", 2}}));
  // 256 is one past the largest u8, so the call is refused while its arguments are read.
  EXPECT_EQ(odd.at("badByte"),
            error("invalid args `rgba` for command `new`: invalid value: integer `256`, expected u8"));
}
