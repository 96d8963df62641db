// The path, image and resources families through the bridge on the fake
// platform, as a page of local origin calls them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <future>

#include "bridge/bridge_harness.hpp"
#include "shell/image.hpp"
#include "util/url.hpp"

using namespace morvel;
using morvel::test::body_of;
using morvel::test::BridgeHarness;
using morvel::test::header;

namespace {

// A call's answer; raw bytes as the array of their values.
struct Answer {
  // Read from the response status header in call() and from the kind of reply in call_from(). An
  // absent answer also counts as false.
  bool ok = false;
  // Holds the error text as a JSON string when the call fails, so one comparison covers both
  // outcomes.
  json::value value;
  // Takes part in the comparison: a JSON array [1,2,3] and the three raw bytes 1, 2, 3 are
  // different answers although their values are equal.
  bool raw = false;
  friend bool operator==(const Answer&, const Answer&) = default;
  // GoogleTest prints answers through this when an expectation fails, for example `ok bytes
  // [1,2,3]` or `error "unknown path"`.
  friend std::ostream& operator<<(std::ostream& os, const Answer& a) {
    return os << (a.ok ? "ok " : "error ") << (a.raw ? "bytes " : "") << json::serialize(a.value);
  }
};

// Leaves `raw` false, so it matches JSON answers only. ok(nullptr) is the JSON null that a
// successful close gives.
Answer ok(json::value v) { return {true, std::move(v)}; }
// Sets `raw`, so it matches only a response whose content type is application/octet-stream.
Answer ok_bytes(json::array bytes) { return {true, std::move(bytes), true}; }
Answer error(std::string_view text) { return {false, json::string(text)}; }

// A call from the main web view on the bridge scheme.
Answer call(BridgeHarness& h, const std::string& command, const std::string& body = "{}") {
  // Blocks until the bridge has answered. An empty result becomes an error with a text of its own,
  // so the comparison fails readably instead of dereferencing nothing.
  auto r = h.invoke(command, body)->wait();
  if (!r) return error("no answer");
  const std::string state = header(*r, std::string(names::kResponseStatusHeader));
  // The content type alone decides how the body is read: raw bytes are not JSON text and must not
  // reach the parser below.
  if (r->content_type == "application/octet-stream") {
    json::array bytes;
    // Bytes become unsigned JSON numbers while the tests write theirs as int literals. JSON number
    // equality compares the integer kinds by value, so the two still match.
    for (std::uint8_t b : r->body) bytes.emplace_back(b);
    return {state == "ok", std::move(bytes), true};
  }
  // An error body is parsed too, since error texts travel as JSON strings.
  return {state == "ok", json::parse(body_of(*r))};
}

// Serializes the arguments first, so they take the same way through the request body as the
// hand-written JSON texts.
Answer call(BridgeHarness& h, const std::string& command, const json::object& args) {
  return call(h, command, json::serialize(args));
}

// A call from another web view of the main window, dispatched as the bridge
// dispatches every call.
Answer call_from(BridgeHarness& h, const shell::WebviewPtr& view, const std::string& command,
                 json::value args) {
  // Filled in by hand, since the helper above speaks for the main web view: a page of local origin
  // and the application's own invoke key go with the command and its already parsed arguments.
  bridge::InvokeRequest request;
  request.command = command;
  request.page_address = *util::parse_absolute_url("morvel://localhost/");
  request.body = std::move(args);
  request.invoke_key = h.app->invoke_key();
  // Shared because a std::promise cannot be copied, whereas a callback holding a shared pointer to
  // it can.
  auto answered = std::make_shared<std::promise<bridge::InvokeResponse>>();
  auto future = answered->get_future();
  h.on_loop([&] {
    h.parts->bridge->dispatch(view, std::move(request),
                              [answered](bridge::InvokeResponse r) { answered->set_value(std::move(r)); });
    return 0;
  });
  // Waits outside on_loop, so the loop is not held up by this wait if the reply comes after
  // dispatch() has returned.
  auto r = future.get();
  if (auto* e = std::get_if<bridge::ErrorReply>(&r)) return {false, e->value};
  // std::get throws for a reply that is neither an error nor JSON. A command answering in raw
  // bytes can therefore be called this way only where it is expected to fail, as with image|rgba
  // on another web view's id.
  return {true, json::parse(std::get<bridge::JsonReply>(r).json)};
}

// `command` is the bare name without its plugin prefix: a bad `rid` for plugin:image|size is
// reported as "invalid args `rid` for command `size`: ...".
std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(reason);
}

// Spelled out as a literal instead of calling expected_code_text(), so the cases also notice a
// change in that function's wording.
const std::string kCodes =
    "a base directory code, one of 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, "
    "21, 22, 23";

// Must run before the path commands are called. Pictures (code 8) and the runtime folder (code 22)
// are left unset on purpose: the table expects "unknown path" for both.
void use_folders(BridgeHarness& h) {
  h.on_loop([&] {
    auto& f = h.fake->folders;
    f.home = "/home/ada";
    f.temporary = "/tmp";
    f.executable = "/usr/bin/morvel";
    f.config = "/home/ada/.config";
    f.data = "/home/ada/.local/share";
    f.cache = "/home/ada/.cache";
    f.state = "/home/ada/.local/state";
    f.documents = "/home/ada/Documents";
    return 0;
  });
}

}  // namespace

// The expected folders are those of the Freedesktop layout. Code 14 is the data folder plus the
// identifier; code 11 starts from /usr/bin/morvel, goes to the neighbouring share folder and turns
// the ".." of "../x" into "_up_".
TEST(PathCommands, AnswersAndTextsFromALocalPage) {
  BridgeHarness h;
  use_folders(h);
  // `args` is raw JSON text, which lets a case leave a key out or give a number that fits no
  // signed type, such as 18446744073709551615, the largest 64-bit unsigned value.
  struct Case {
    const char* command;
    const char* args;
    Answer answer;
  };
  // Two kinds of refusal are told apart: an integer outside 1 to 23 is an invalid value, while a
  // string or a fraction is an invalid type. A null `path` counts as absent for resolve_directory,
  // where it is optional, but is a type error for normalize, where it is required.
  const Case cases[] = {
      {"resolve_directory", R"({"directory": 14})", ok("/home/ada/.local/share/com.morvel.desktop")},
      {"resolve_directory", R"({"directory": 11, "path": "../x"})",
       ok("/usr/share/com.morvel.desktop/_up_/x")},
      {"resolve_directory", R"({"directory": 6, "path": null})", ok("/home/ada/Documents")},
      {"resolve_directory", R"({"directory": 6, "path": "a.txt"})", ok("/home/ada/Documents/a.txt")},
      {"resolve_directory", R"({"directory": 8})", error("unknown path")},  // no pictures folder reported
      {"resolve_directory", R"({"directory": 22})", error("unknown path")},
      {"resolve_directory", R"({"directory": 24})",
       error(invalid_args("directory", "resolve_directory",
                          "invalid value: integer `24`, expected " + kCodes))},
      {"resolve_directory", R"({"directory": 0})",
       error(
           invalid_args("directory", "resolve_directory", "invalid value: integer `0`, expected " + kCodes))},
      {"resolve_directory", R"({"directory": -3})",
       error(invalid_args("directory", "resolve_directory",
                          "invalid value: integer `-3`, expected " + kCodes))},
      {"resolve_directory", R"({"directory": 18446744073709551615})",
       error(invalid_args("directory", "resolve_directory",
                          "invalid value: integer `18446744073709551615`, expected " + kCodes))},
      {"resolve_directory", R"({"directory": "home"})",
       error(invalid_args("directory", "resolve_directory",
                          "invalid type: string \"home\", expected " + kCodes))},
      {"resolve_directory", R"({"directory": 2.5})",
       error(invalid_args("directory", "resolve_directory",
                          "invalid type: floating point 2.5E0, expected " + kCodes))},
      {"resolve_directory", R"({})",
       error(invalid_args("directory", "resolve_directory",
                          "command resolve_directory missing required key directory"))},
      {"resolve_directory", R"({"directory": 21, "path": 5})",
       error(invalid_args("path", "resolve_directory", "invalid type: integer 5, expected a string"))},
      {"join", R"({"paths": ["a", "b/", "../c"]})", ok("a/c")},
      {"join", R"({"paths": []})", ok(".")},
      {"join", R"({"paths": "a"})",
       error(invalid_args("paths", "join", "invalid type: string \"a\", expected a sequence"))},
      {"join", R"({"paths": ["a", 1]})",
       error(invalid_args("paths", "join", "invalid type: integer 1, expected a string"))},
      {"normalize", R"({"path": "./a/../b/"})", ok("b/")},
      {"normalize", R"({"path": ".."})", ok("..")},
      {"normalize", R"({"path": "/"})", ok("//")},
      {"normalize", R"({"path": "../"})", ok("/")},
      {"normalize", R"({"path": "a/.."})", ok("")},
      {"normalize", R"({"path": null})",
       error(invalid_args("path", "normalize", "invalid type: null, expected a string"))},
      {"dirname", R"({"path": "file.txt"})", ok("")},
      {"dirname", R"({"path": "/"})", error("path does not have a parent")},
      {"extname", R"({"path": ".bashrc"})", error("path does not have an extension")},
      {"extname", R"({"path": "a/b.tar.gz"})", ok("gz")},
      {"basename", R"({"path": "dir/file.txt", "ext": ".txt"})", ok("file")},
      {"basename", R"({"path": "dir/file.txt"})", ok("file.txt")},
      {"basename", R"({"path": "a/.."})", error("path does not have a basename")},
      {"basename", R"({"path": "a", "ext": 1})",
       error(invalid_args("ext", "basename", "invalid type: integer 1, expected a string"))},
      {"is_absolute", R"({"path": "/a"})", ok(true)},
      {"is_absolute", R"({"path": "a"})", ok(false)},
      {"is_absolute", R"({})",
       error(invalid_args("path", "is_absolute", "command is_absolute missing required key path"))},
      {"resolve", R"({"paths": ["a", "/etc", "x/../y"]})", ok("/etc/y")},
  };
  // The cases share one harness, so none of them may depend on state left by another.
  for (const auto& c : cases) {
    EXPECT_EQ(call(h, std::string("plugin:path|") + c.command, c.args), c.answer)
        << c.command << " " << c.args;
  }
}

// The current folder belongs to the whole process, so this test has to put it back before it ends,
// or later tests would start in a deleted folder.
TEST(PathCommands, ResolveStartsFromTheProcessCurrentFolderAndReportsWhenItCannotBeRead) {
  BridgeHarness h;
  const std::string here = std::filesystem::current_path().string();
  // "a" and "./b" lead to here/a/b, and ".." then removes b again.
  EXPECT_EQ(call(h, "plugin:path|resolve", R"({"paths": ["a", "./b", ".."]})"),
            ok(json::string(here + "/a")));
  EXPECT_EQ(call(h, "plugin:path|resolve", R"({"paths": []})"), ok(json::string(here)));

  // A current folder that has been deleted cannot be read.
  const auto gone = std::filesystem::temp_directory_path() / ("morvel-cwd-" + std::to_string(::getpid()));
  // The process id in the name keeps test programs running at the same time out of each other's
  // folder.
  std::filesystem::create_directories(gone);
  // Entering comes before removing: the process then stands in a folder that no longer has a path,
  // and asking for the current folder fails.
  ASSERT_EQ(::chdir(gone.c_str()), 0);
  std::filesystem::remove(gone);
  // "/a" is absolute and would not need the current folder, yet the command still reports that it
  // cannot be read. The answer is kept and compared only after the way back.
  const Answer answer = call(h, "plugin:path|resolve", R"({"paths": ["/a"]})");
  // Goes back by the absolute path saved at the start, since a relative one could not be followed
  // from a deleted folder.
  ASSERT_EQ(::chdir(here.c_str()), 0);
  // Error 2 is ENOENT, what the system reports for a current folder that has been removed.
  EXPECT_EQ(answer, error("failed to read current dir: No such file or directory (os error 2)"));
}

TEST(ImageCommands, NewSizeRgbaCloseAndASecondCloseIsInvalid) {
  BridgeHarness h;
  // Two pixels of four bytes, so 2 × 1 × 4 = 8 values, matching the width and height sent. The
  // values 0, 128 and 255 also show that bytes above 127 come back unsigned.
  const json::array pixels = {255, 0, 0, 255, 0, 255, 0, 128};
  auto made =
      call(h, "plugin:image|new", json::object{{"rgba", json::value(pixels)}, {"width", 2}, {"height", 1}});
  // Stops the test here, because without an id the calls below would mean nothing.
  ASSERT_TRUE(made.ok) << made;
  // Checked before to_number, which would also accept a floating point value without a fraction,
  // such as 3.0.
  ASSERT_TRUE(made.value.is_int64() || made.value.is_uint64());
  const auto rid = made.value.to_number<std::uint32_t>();
  const json::object by_rid{{"rid", rid}};
  EXPECT_EQ(call(h, "plugin:image|size", by_rid), ok(json::object{{"width", 2}, {"height", 1}}));
  EXPECT_EQ(call(h, "plugin:image|rgba", by_rid), ok_bytes(pixels)) << "raw bytes, not a JSON value per byte";
  // Closing takes the image out of the web view's table, so from here on the same id gets the same
  // refusal from close, size and rgba.
  EXPECT_EQ(call(h, "plugin:resources|close", by_rid), ok(nullptr));
  const Answer invalid = error("The resource id " + std::to_string(rid) + " is invalid.");
  EXPECT_EQ(call(h, "plugin:resources|close", by_rid), invalid);
  EXPECT_EQ(call(h, "plugin:image|size", by_rid), invalid);
  EXPECT_EQ(call(h, "plugin:image|rgba", by_rid), invalid);
  // Shows that the close really emptied the table and that the refused calls put nothing into it.
  EXPECT_EQ(h.app->webview("main")->resources.size(), 0u);
}

TEST(ImageCommands, BytesAreKeptAsGivenAndBadArgumentsStoreNothing) {
  BridgeHarness h;
  // Three bytes for a 2 × 2 image: kept, and read back unchanged.
  auto made = call(h, "plugin:image|new", R"({"rgba": [1, 2, 3], "width": 2, "height": 2})");
  ASSERT_TRUE(made.ok) << made;
  const json::object by_rid{{"rid", made.value}};
  EXPECT_EQ(call(h, "plugin:image|rgba", by_rid), ok_bytes(json::array{1, 2, 3}));
  EXPECT_EQ(call(h, "plugin:image|size", by_rid), ok(json::object{{"width", 2}, {"height", 2}}));
  // Goes past the commands to the stored object, to check what the pixel data does when it is
  // used.
  auto image = h.app->webview("main")->resources.lookup<shell::Image>(made.value.to_number<std::uint32_t>());
  ASSERT_TRUE(image.ok());
  // A 2 × 2 image needs 2 × 2 × 4 = 16 bytes and has 3. The mismatch is reported when the pixels
  // are asked for, not when the image is made.
  EXPECT_FALSE((*image)->pixels().ok()) << "drawing it is refused";

  struct Case {
    const char* args;
    std::string text;
  };
  // The numbers sit just outside their ranges: 256 and -1 for a byte, 4294967296 (2 to the power
  // of 32) and -1 for a 32-bit size. Each text names the argument at fault, and for a bad element
  // that is the whole `rgba` array.
  for (const auto& c : {
           Case{R"({"rgba": [256], "width": 1, "height": 1})",
                invalid_args("rgba", "new", "invalid value: integer `256`, expected u8")},
           Case{R"({"rgba": [-1], "width": 1, "height": 1})",
                invalid_args("rgba", "new", "invalid value: integer `-1`, expected u8")},
           Case{R"({"rgba": {"0": 1}, "width": 1, "height": 1})",
                invalid_args("rgba", "new", "invalid type: map, expected a sequence")},
           Case{R"({"rgba": [1, 2, 3, 4], "width": -1, "height": 1})",
                invalid_args("width", "new", "invalid value: integer `-1`, expected u32")},
           Case{R"({"rgba": [1, 2, 3, 4], "width": 1})",
                invalid_args("height", "new", "command new missing required key height")},
           Case{R"({"rgba": [1, 2, 3, 4], "width": 1, "height": 4294967296})",
                invalid_args("height", "new", "invalid value: integer `4294967296`, expected u32")},
       }) {
    EXPECT_EQ(call(h, "plugin:image|new", c.args), error(c.text)) << c.args;
  }
  // A negative id fails while the arguments are read, before a lookup, so the text differs from
  // the one for an unknown id.
  EXPECT_EQ(call(h, "plugin:image|size", R"({"rid": -1})"),
            error(invalid_args("rid", "size", "invalid value: integer `-1`, expected u32")));
  // An id in quotes is not converted to a number.
  EXPECT_EQ(call(h, "plugin:resources|close", R"({"rid": "1"})"),
            error(invalid_args("rid", "close", "invalid type: string \"1\", expected u32")));
  // The refused calls above added nothing, and the refused close did not remove the image.
  EXPECT_EQ(h.app->webview("main")->resources.size(), 1u) << "only the first image";
}

TEST(ImageCommands, ReadersThatAreNotBuiltInRefuseWithFixedTexts) {
  BridgeHarness h;
  EXPECT_EQ(
      call(h, "plugin:image|from_bytes", R"({"bytes": [1, 2]})"),
      error("reading an image from bytes is only supported when the ICO or PNG image support is enabled"));
  // The body is a string and not an object, yet the answer is the fixed text and not an argument
  // error: the refusal does not depend on the arguments.
  EXPECT_EQ(
      call(h, "plugin:image|from_path", "\"not even an object\""),
      error("reading an image from a path is only supported when the ICO or PNG image support is enabled"));
}

TEST(ImageCommands, ANumberOfAnotherTypeIsInvalidForImagesButCloses) {
  // A resource that is not an image, so the typed lookup of the image commands has something to
  // reject.
  struct Thing : shell::Resource {};
  BridgeHarness h;
  auto rid = h.app->webview("main")->resources.add(std::make_shared<Thing>());
  ASSERT_TRUE(rid.ok());
  const json::object by_rid{{"rid", *rid}};
  const Answer invalid = error("The resource id " + std::to_string(*rid) + " is invalid.");
  EXPECT_EQ(call(h, "plugin:image|size", by_rid), invalid);
  EXPECT_EQ(call(h, "plugin:image|rgba", by_rid), invalid);
  // The failed image calls left the resource in place, and close accepts it because it does not
  // ask for the type.
  EXPECT_EQ(call(h, "plugin:resources|close", by_rid), ok(nullptr));
}

TEST(ImageCommands, TwoWebViewsDoNotSeeEachOthersImages) {
  BridgeHarness h;
  // A second web view in the main window, as the bridge sees one.
  auto second = std::make_shared<shell::Webview>("second", "main", platform::WebviewId{999});
  const json::object image{{"rgba", json::array{1, 2, 3, 4}}, {"width", 1}, {"height", 1}};

  // Each image is stored in the table of the web view that made the call, which the checks below
  // rely on.
  auto mine = call(h, "plugin:image|new", image);
  auto theirs = call_from(h, second, "plugin:image|new", image);
  ASSERT_TRUE(mine.ok && theirs.ok);
  const json::object my_rid{{"rid", mine.value}}, their_rid{{"rid", theirs.value}};
  auto invalid = [](const json::value& rid) {
    return error("The resource id " + std::to_string(rid.to_number<std::uint32_t>()) + " is invalid.");
  };

  // These refusals need the two ids to differ: with equal ids a lookup would find the caller's own
  // image and succeed.
  EXPECT_EQ(call(h, "plugin:image|size", their_rid), invalid(theirs.value));
  EXPECT_EQ(call_from(h, second, "plugin:image|rgba", my_rid), invalid(mine.value));
  EXPECT_EQ(call_from(h, second, "plugin:resources|close", my_rid), invalid(mine.value))
      << "close looks in the caller's web view, its window and the application only";
  // Still readable by its owner, so the refused close from the other web view did not touch it.
  EXPECT_EQ(call(h, "plugin:image|size", my_rid), ok(json::object{{"width", 1}, {"height", 1}}));
  EXPECT_EQ(call_from(h, second, "plugin:image|size", their_rid),
            ok(json::object{{"width", 1}, {"height", 1}}));
  EXPECT_EQ(call_from(h, second, "plugin:resources|close", their_rid), ok(nullptr));
  EXPECT_EQ(second->resources.size(), 0u);
}

TEST(ResourcesCommands, CloseLooksInTheWebViewThenTheWindowThenTheApplication) {
  struct Thing : shell::Resource {};
  BridgeHarness h;
  // Put straight into the window's table and the application's, not the web view's, so a close can
  // succeed only if the search goes on past the web view.
  auto in_window = h.app->window("main")->resources.add(std::make_shared<Thing>());
  auto in_app = h.app->resources().add(std::make_shared<Thing>());
  ASSERT_TRUE(in_window.ok() && in_app.ok());
  for (auto rid : {*in_window, *in_app}) {
    const json::object by_rid{{"rid", rid}};
    EXPECT_EQ(call(h, "plugin:resources|close", by_rid), ok(nullptr));
    // A second close finds nothing in any of the three places, so the first one removed the
    // resource from the table that held it.
    EXPECT_EQ(call(h, "plugin:resources|close", by_rid),
              error("The resource id " + std::to_string(rid) + " is invalid."));
  }
  EXPECT_EQ(h.app->window("main")->resources.size(), 0u);
  EXPECT_EQ(h.app->resources().size(), 0u);
  // Without an id the command stops at its arguments, before a search.
  EXPECT_EQ(call(h, "plugin:resources|close", R"({})"),
            error(invalid_args("rid", "close", "command close missing required key rid")));
}
