/*
 * Checks how a request on the custom scheme becomes an invoke request and how its outcome becomes
 * a response. The read tests start from one good request, change headers or the body, run both
 * reading steps through read_request and compare the exact failure text. Checks have a set order,
 * with the content type first, so a request with several faults reports just one. The remaining
 * tests cover the command key taken from the address, the action chosen by method, and the status,
 * headers and body of the responses.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bridge/request_reader.hpp"
#include "util/names.hpp"

using namespace morvel;
using namespace morvel::bridge;

namespace {

std::string shell(std::string_view rest) { return std::string(names::kShellWord) + std::string(rest); }
std::string missing(std::string_view name) { return "missing " + std::string(name) + " header"; }

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

// A request that reads: JSON body, every header well formed.
platform::SchemeRequest good_request() {
  platform::SchemeRequest r;
  r.method = "POST";
  // %3A and %7C decode to : and |, which gives the command plugin:window|title. The callback id 12
  // and the error id 34 differ, so mixing up their two headers would show.
  r.uri = "ipc://localhost/plugin%3Awindow%7Ctitle";
  r.headers = {{"Content-Type", "application/json"},     {std::string(names::kInvokeKeyHeader), "k3y"},
               {"Origin", "https://app.example.com"},    {std::string(names::kCallbackHeader), "12"},
               {std::string(names::kErrorHeader), "34"}, {"X-Extra", "kept"}};
  r.body = bytes(R"({"a":1})");
  return r;
}

// Both reading steps, with the body the request carries.
Result<bridge::InvokeRequest> read_request(platform::SchemeRequest r) {
  bridge::Bytes body;
  // The body is handed over through a callback and `body` is moved on right after, so the callback
  // must have run by the time read returns.
  r.body.read([&](bridge::Bytes b) { body = std::move(b); });
  return read_bridge_request(r, std::move(body));
}

// Sets (or with nullopt removes) every header of that name, case-insensitively.
void set_header(platform::SchemeRequest& r, std::string_view name, std::optional<std::string> value) {
  // Erasing first means the old value cannot be found ahead of the new one, which goes to the end
  // of the list. An empty string still adds a header and so tests something other than nullopt
  // does.
  std::erase_if(r.headers, [&](const auto& h) { return util::iequals_ascii(h.first, name); });
  if (value) r.headers.emplace_back(std::string(name), *value);
}

}  // namespace

// The page address comes from Origin and so has no path. The headers used for reading, the key
// included, stay in the list as well.
TEST(ReadBridgeRequest, ReadsAWellFormedCall) {
  auto read = read_request(good_request());
  ASSERT_TRUE(read.ok()) << read.error().text;
  EXPECT_EQ(read->command, "plugin:window|title");
  EXPECT_EQ(read->callback, 12u);
  EXPECT_EQ(read->error, 34u);
  EXPECT_EQ(read->invoke_key, "k3y");
  EXPECT_EQ(read->page_address.buffer(), "https://app.example.com");
  EXPECT_EQ(std::get<json::value>(read->body), json::parse(R"({"a":1})"));
  EXPECT_EQ(read->headers, good_request().headers);  // every header, in order
}

// One header changed from the good request: the first failure's exact text.
TEST(ReadBridgeRequest, HeaderRowsInOrder) {
  const std::string_view cb = names::kCallbackHeader, er = names::kErrorHeader, key = names::kInvokeKeyHeader;
  struct Case {
    std::string_view header;
    std::optional<std::string> value;  // nullopt: removed
    std::string failure;               // empty: reads
  };
  // A trailing semicolon is fine, but a parameter begun after it needs = and a value. The content
  // type is compared without case, and the error shows it lower-cased and without parameters. A
  // header with bytes outside plain ASCII text gets a different error from a missing one. The
  // callback id takes a leading + but no minus, no trailing space and nothing above 4294967295.
  const std::vector<Case> cases = {
      // Content type
      {"Content-Type", "application", "unknown content type"},
      {"Content-Type", "", "unknown content type"},
      {"Content-Type", "application/json;", ""},
      {"Content-Type", "application/json; charset", "unknown content type"},
      {"Content-Type", "application/json; charset=", "unknown content type"},
      {"Content-Type", "application/ json", "unknown content type"},
      {"Content-Type", "application/json; a=\"x", "unknown content type"},
      {"Content-Type", "application/json; a=\"x\\\"", "unknown content type"},  // the quote is escaped
      {"Content-Type", " Application/JSON ; charset=\"utf-8\" ", ""},
      {"Content-Type", "text/plain", "content type text/plain is not implemented"},
      {"Content-Type", "Text/HTML; charset=utf-8", "content type text/html is not implemented"},
      // Content type checks come before every header check.
      {"Origin", std::nullopt, "missing Origin header"},
      // Invoke key
      {key, std::nullopt, missing(key)},
      {key, "k\x01y", shell(" invoke key header value must be a string")},
      {key, "caf\xC3\xA9", shell(" invoke key header value must be a string")},
      {key, "", ""},
      // Origin
      {"Origin", "caf\xC3\xA9://x", "Origin header value must be a string"},
      {"Origin", "null", "Origin header is not a valid URL"},
      {"Origin", "//app.example.com", "Origin header is not a valid URL"},
      {"Origin", "http://localhost:3000", ""},
      // Callback header
      {cb, std::nullopt, missing(cb)},
      {cb, "1\x7F", shell(" callback header value must be a string")},
      {cb, "+12", ""},
      {cb, "4294967295", ""},
      {cb, "-1", shell(" callback header value must be a numeric string")},
      {cb, "+", shell(" callback header value must be a numeric string")},
      {cb, "4294967296", shell(" callback header value must be a numeric string")},
      {cb, "12 ", shell(" callback header value must be a numeric string")},
      {cb, "", shell(" callback header value must be a numeric string")},
      // Error header
      {er, std::nullopt, missing(er)},
      {er, "\xFF", shell(" error header value must be a string")},
      {er, "x", shell(" error header value must be a numeric string")},
      {er, "+0", ""},
  };
  for (const auto& c : cases) {
    auto request = good_request();
    set_header(request, c.header, c.value);
    auto read = read_request(request);
    const std::string shown = std::string(c.header) + ": " + c.value.value_or("<absent>");
    if (c.failure.empty()) {
      EXPECT_TRUE(read.ok()) << shown << " -> " << read.error().text;
    } else {
      ASSERT_FALSE(read.ok()) << shown;
      EXPECT_EQ(read.error().text, c.failure) << shown;
    }
  }
}

// Four things are wrong at once: no invoke key, no Origin, a callback that is not a number and a
// body cut short. The key is reported, so it is checked before the other three. Once the content
// type is broken as well, that is reported instead.
TEST(ReadBridgeRequest, FirstFailureWins) {
  auto request = good_request();
  set_header(request, names::kInvokeKeyHeader, std::nullopt);
  set_header(request, "Origin", std::nullopt);
  set_header(request, names::kCallbackHeader, "x");
  request.body = bytes("{");
  EXPECT_EQ(read_request(request).error().text, missing(names::kInvokeKeyHeader));
  set_header(request, "Content-Type", "nope");
  EXPECT_EQ(read_request(request).error().text, "unknown content type");
}

TEST(ReadBridgeRequest, HeaderNamesAreCaseInsensitive) {
  auto request = good_request();
  for (auto& [name, value] : request.headers) name = util::ascii_lower(name);
  // set_header would write the name in its usual spelling, so it only removes the old header here
  // and the lower-cased one is added directly.
  set_header(request, names::kCallbackHeader, std::nullopt);
  request.headers.emplace_back(util::ascii_lower(names::kCallbackHeader), "+7");
  auto read = read_request(request);
  ASSERT_TRUE(read.ok()) << read.error().text;
  EXPECT_EQ(read->callback, 7u);
}

TEST(ReadBridgeRequest, BodyByContentType) {
  struct Case {
    std::optional<std::string> content_type;  // nullopt: no header
    std::string body;
    // A std::string here means a failure text, so an expected JSON string would have to be wrapped
    // in json::value.
    std::variant<json::value, std::string, Bytes> expect;  // value, failure text or bytes
  };
  // An empty JSON body reads as an empty object, but an empty octet-stream stays empty bytes.
  // Without a content type the body is passed on as bytes even if it looks like JSON. A syntax
  // error is placed at the start of the bad token: for tru that is column 3 of the second line,
  // after two spaces.
  const std::vector<Case> cases = {
      {"application/json", "", json::value(json::object())},
      {"application/json", "[1, \"x\"]", json::parse("[1,\"x\"]")},
      {"application/json; charset=utf-8", "null", json::value(nullptr)},
      // A backslash quotes the next character inside a quoted parameter value.
      {"application/json; a=\"x\\\"y\"; b=1", "1", json::value(1)},
      {"application/json", "{\"a\":\n  tru}", std::string("syntax error at line 2 column 3")},
      {"application/json", "{\"a\":", std::string("incomplete JSON at line 1 column 6")},
      {"application/json", "\"\xFF\"", std::string("syntax error at line 1 column 2")},
      {std::nullopt, "{\"a\":1}", bytes("{\"a\":1}")},
      {"application/octet-stream", std::string("\0\xFF", 2), bytes(std::string("\0\xFF", 2))},
      {"application/octet-stream", "", Bytes{}},
      // A header with characters outside visible ASCII counts as absent.
      {"application/json\x01", "{", bytes("{")},
      {"text/plain", "hi", std::string("content type text/plain is not implemented")},
      {"text/plain", "", std::string("content type text/plain is not implemented")},
  };
  for (const auto& c : cases) {
    auto request = good_request();
    set_header(request, "Content-Type", c.content_type);
    request.body = bytes(c.body);
    auto read = read_request(request);
    const std::string shown = c.content_type.value_or("<absent>") + " / " + c.body;
    if (const auto* failure = std::get_if<std::string>(&c.expect)) {
      ASSERT_FALSE(read.ok()) << shown;
      EXPECT_EQ(read.error().text, *failure) << shown;
    } else {
      ASSERT_TRUE(read.ok()) << shown << " -> " << read.error().text;
      if (const auto* value = std::get_if<json::value>(&c.expect)) {
        // std::get would throw on the wrong alternative, so the kind of body is checked first.
        ASSERT_TRUE(std::holds_alternative<json::value>(read->body)) << shown;
        EXPECT_EQ(std::get<json::value>(read->body), *value) << shown;
      } else {
        ASSERT_TRUE(std::holds_alternative<Bytes>(read->body)) << shown;
        EXPECT_EQ(std::get<Bytes>(read->body), std::get<Bytes>(c.expect)) << shown;
      }
    }
  }
}

// The key is the path after one leading slash, cut before ? or #, and percent-decoded, so an
// encoded slash becomes part of the key and //double keeps its second slash. A % without two hex
// digits stays as written: 100%25% gives 100%%. Bytes that do not form UTF-8, such as FF or a lone
// C3 at the end, become U+FFFD.
TEST(CommandKey, FromUri) {
  struct Case {
    std::string_view uri;
    std::string_view key;
  };
  // The last literal is split before b because \xBDb would be read as one longer hex escape.
  for (auto c :
       {Case{"ipc://localhost/plugin%3Awindow%7Ctitle", "plugin:window|title"},
        Case{"ipc://localhost/plugin:window|title?x=1#f", "plugin:window|title"},
        Case{"ipc://localhost/a%2Fb%20c", "a/b c"}, Case{"ipc://localhost//double", "/double"},
        Case{"ipc://localhost", ""}, Case{"ipc://localhost/", ""},
        Case{"/plugin%3Aapp%7Cversion", "plugin:app|version"}, Case{"ipc://localhost/100%25%", "100%%"},
        Case{"ipc://localhost/%zz%4", "%zz%4"}, Case{"ipc://localhost/caf%C3%A9", "caf\xC3\xA9"},
        Case{"ipc://localhost/a%FFb%C3",
             "a\xEF\xBF\xBD"
             "b\xEF\xBF\xBD"}}) {
    EXPECT_EQ(command_key_from_uri(c.uri), c.key) << c.uri;
  }
}

// Method names are compared with case, so post is refused like GET.
TEST(RequestAction, ByMethod) {
  EXPECT_EQ(request_action("POST"), RequestAction::Read);
  EXPECT_EQ(request_action("OPTIONS"), RequestAction::Options);
  for (auto m : {"GET", "PUT", "DELETE", "HEAD", "post", ""})
    EXPECT_EQ(request_action(m), RequestAction::NotAllowed) << m;
}

// A command that failed still answers 200, and the response status header tells it from success. A
// request that could not be read gets 500 and a wrong method 405, both as plain text without that
// header.
TEST(Responses, StatusContentTypeHeadersAndBody) {
  const std::string status_header(names::kResponseStatusHeader);
  struct Case {
    std::string name;
    platform::SchemeResponse response;
    int status;
    std::string content_type;
    std::optional<std::string> status_word;  // response-status header
    std::string body;
  };
  const std::vector<Case> cases = {
      {"json", response_for(JsonReply{R"({"a":1})"}), 200, "application/json", "ok", R"({"a":1})"},
      {"bytes", response_for(BytesReply{{0, 255, 10}}), 200, "application/octet-stream", "ok",
       std::string("\0\xFF\n", 3)},
      {"error", response_for(error_reply("Command x not found")), 200, "application/json", "error",
       "\"Command x not found\""},
      {"error value", response_for(ErrorReply{json::parse(R"({"code":4})")}), 200, "application/json",
       "error", R"({"code":4})"},
      {"unreadable", unreadable_request("unknown content type"), 500, "text/plain", std::nullopt,
       "unknown content type"},
      {"gone", webview_gone(), 500, "text/plain", std::nullopt, "failed to acquire webview reference"},
      {"405", method_not_allowed(), 405, "text/plain", std::nullopt, "only POST and OPTIONS are allowed"},
      {"options", options_response(), 200, "", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    const auto& r = c.response;
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.content_type, c.content_type) << c.name;
    EXPECT_EQ(std::string(r.body.begin(), r.body.end()), c.body) << c.name;
    const std::string* allow_origin = find_header(r.headers, "Access-Control-Allow-Origin");
    const std::string* expose = find_header(r.headers, "Access-Control-Expose-Headers");
    // A page on another origin can read an answer, errors included, only if these headers allow
    // it, so they are required in every row. The pointers are checked here because the next lines
    // follow them.
    ASSERT_TRUE(allow_origin && expose) << c.name;
    EXPECT_EQ(*allow_origin, "*") << c.name;
    EXPECT_EQ(*expose, status_header) << c.name;
    const std::string* content_type = find_header(r.headers, "Content-Type");
    // The content type is given as a field and as a header, and the two must agree; the options
    // response has neither.
    EXPECT_EQ(content_type ? *content_type : "", c.content_type) << c.name;
    const std::string* status = find_header(r.headers, status_header);
    EXPECT_EQ(status ? std::optional<std::string>(*status) : std::nullopt, c.status_word) << c.name;
    const std::string* allow_headers = find_header(r.headers, "Access-Control-Allow-Headers");
    // This ties the check to the row's name, so renaming the options row would make it fail.
    EXPECT_EQ(allow_headers != nullptr, c.name == "options") << c.name;
    if (allow_headers) {
      EXPECT_EQ(*allow_headers, "*");
    }
  }
}
