/*
 * Checks the JSON text path of the bridge in both directions: a message text is parsed into its
 * members and turned into an invoke request, and the outcome goes back as a script that runs the
 * page's callbacks. The parsing tests start from one well-formed message, change or drop members
 * and compare exact failure texts. Two more tests cover the readers that take the key and the
 * callback ids from the raw envelope and accept one spelling of it. The script tests fix when a
 * value is pasted as plain source and when it goes through a JSON.parse literal.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bridge/fallback_message.hpp"
#include "util/names.hpp"

using namespace morvel;
using namespace morvel::bridge;

namespace {

// A well-formed message; `change` is merged over it (a null member of
// `remove` deletes that member).
std::string message_text(const json::object& change = {},
                         std::initializer_list<std::string_view> remove = {}) {
  json::object o = {{"cmd", "plugin:window|title"},
                    {"callback", 12},
                    {"error", 34},
                    {"payload", {{"a", 1}}},
                    {"options", {{"headers", {{"X-Id", "7"}}}, {"customProtocolIpcBlocked", true}}},
                    {names::kInvokeKeyField, "k3y"}};
  // The merge is one level deep: a changed `options` replaces the base object whole, so such a
  // case loses the X-Id header and the blocked flag unless it sets them again.
  for (const auto& [k, v] : change) o[k] = v;
  for (auto k : remove) o.erase(k);
  return json::serialize(o);
}

std::string call(std::uint32_t id, std::string_view expression) {
  // Id 12 with the expression [] ends in runCallbacks([[12,[]]]): a list of calls holding one pair
  // of id and value. The expression is pasted in unquoted, so an expected JSON string brings its
  // own quotes.
  return "window." + std::string(names::kBridgeGlobal) + ".runCallbacks([[" + std::to_string(id) + "," +
         std::string(expression) + "]])";
}

// The single-quoted literal as the rule states it: backslash and quote escaped.
std::string parse_call(std::string_view json_text) {
  // Line breaks and U+2028 are copied as they are, so a case holding them writes its expected
  // literal out by hand.
  std::string out = "JSON.parse('";
  for (char c : json_text) {
    if (c == '\\' || c == '\'') out.push_back('\\');
    out.push_back(c);
  }
  return out + "')";
}

// An array text of exactly `size` bytes: ["aaa..."].
std::string array_of_size(std::size_t size) { return "[\"" + std::string(size - 4, 'a') + "\"]"; }

}  // namespace

TEST(FallbackMessage, ReadsEveryMember) {
  auto m = parse_fallback_message(message_text({{"unknown", {1, 2}}}));
  ASSERT_TRUE(m.ok()) << m.error().text;
  EXPECT_EQ(m->command, "plugin:window|title");
  EXPECT_EQ(m->callback, 12u);
  EXPECT_EQ(m->error, 34u);
  EXPECT_EQ(m->payload, json::parse(R"({"a":1})"));
  EXPECT_EQ(m->headers, (Headers{{"X-Id", "7"}}));
  EXPECT_TRUE(m->custom_protocol_ipc_blocked);
  EXPECT_EQ(m->invoke_key, "k3y");

  // The message carries no page address; the caller supplies it, and the other members come from
  // the parsed message.
  auto request = invoke_request_from(*m, *util::parse_absolute_url("https://app.example.com/page"));
  EXPECT_EQ(request.command, "plugin:window|title");
  EXPECT_EQ(request.callback, 12u);
  EXPECT_EQ(request.error, 34u);
  EXPECT_EQ(std::get<json::value>(request.body), json::parse(R"({"a":1})"));
  EXPECT_EQ(request.headers, (Headers{{"X-Id", "7"}}));
  EXPECT_EQ(request.page_address.buffer(), "https://app.example.com/page");
  EXPECT_EQ(request.invoke_key, "k3y");
}

// A missing payload reads as JSON null, while missing, null or empty options give no headers and
// an unset flag. Null members inside options count as absent too.
TEST(FallbackMessage, DefaultsAndAcceptedForms) {
  struct Case {
    std::string name;
    std::string text;
    json::value payload;
    Headers headers;
    bool blocked;
  };
  const std::vector<Case> cases = {
      {"no options, no payload", message_text({}, {"options", "payload"}), nullptr, {}, false},
      {"null options", message_text({{"options", nullptr}}), json::parse(R"({"a":1})"), {}, false},
      {"empty options", message_text({{"options", json::object()}}), json::parse(R"({"a":1})"), {}, false},
      {"null members of options",
       message_text({{"options", {{"headers", nullptr}, {"customProtocolIpcBlocked", nullptr}}}}),
       json::parse(R"({"a":1})"),
       {},
       false},
      {"headers in order, UTF-8 and tab in values",
       message_text(
           {{"options", {{"headers", {{"B", "caf\xC3\xA9"}, {"a", "x\ty"}, {"!#$%&'*+-.^_`|~", ""}}}}}}),
       json::parse(R"({"a":1})"),
       {{"B", "caf\xC3\xA9"}, {"a", "x\ty"}, {"!#$%&'*+-.^_`|~", ""}},
       false},
      {"array payload",
       message_text({{"payload", {1, 2, 3}}}),
       json::parse("[1,2,3]"),
       {{"X-Id", "7"}},
       true},
  };
  for (const auto& c : cases) {
    auto m = parse_fallback_message(c.text);
    ASSERT_TRUE(m.ok()) << c.name << ": " << m.error().text;
    EXPECT_EQ(m->payload, c.payload) << c.name;
    EXPECT_EQ(m->headers, c.headers) << c.name;
    EXPECT_EQ(m->custom_protocol_ipc_blocked, c.blocked) << c.name;
  }
}

// The number's value counts, not its spelling: 1e3 reads as 1000, 12.0 as 12 and -0 as 0. 1e999,
// too large for a double, must give the same field error as 1.5 and not a JSON syntax error.
TEST(FallbackMessage, CallbackNumbers) {
  struct Case {
    std::string_view number;
    std::optional<std::uint32_t> value;
  };
  for (auto c : {Case{"0", 0u}, Case{"4294967295", 4294967295u}, Case{"1e3", 1000u}, Case{"12.0", 12u},
                 Case{"-0", 0u}, Case{"4294967296", std::nullopt}, Case{"-1", std::nullopt},
                 Case{"1.5", std::nullopt}, Case{"1e999", std::nullopt},
                 Case{"18446744073709551615", std::nullopt}, Case{"\"12\"", std::nullopt}}) {
    std::string text = message_text();
    const std::string member = "\"callback\":12";
    // The number is swapped in the finished text because a trip through json::value would lose its
    // spelling. The search relies on the serializer putting no space after the colon; if the
    // member were not found, replace would throw std::out_of_range.
    text.replace(text.find(member), member.size(), "\"callback\":" + std::string(c.number));
    auto m = parse_fallback_message(text);
    ASSERT_EQ(m.ok(), c.value.has_value()) << c.number;
    if (m.ok()) {
      EXPECT_EQ(m->callback, *c.value) << c.number;
    } else {
      EXPECT_EQ(m.error().text, "message field `callback` must be an unsigned 32-bit integer") << c.number;
    }
  }
}

TEST(FallbackMessage, FailureTexts) {
  const std::string key(names::kInvokeKeyField);
  struct Case {
    std::string text;
    std::string failure;
  };
  // For text that ends too early the position is one past the last character: the seven characters
  // of the second row give column 8, and empty text gives column 1. A null where a string is
  // needed counts as the wrong type, not as missing.
  const std::vector<Case> cases = {
      {"", "incomplete JSON at line 1 column 1"},
      {"{\"cmd\":", "incomplete JSON at line 1 column 8"},
      {"[1]", "message must be a JSON object"},
      {"\"text\"", "message must be a JSON object"},
      {message_text({}, {"cmd"}), "message is missing field `cmd`"},
      {message_text({{"cmd", 1}}), "message field `cmd` must be a string"},
      {message_text({{"cmd", nullptr}}), "message field `cmd` must be a string"},
      {message_text({}, {"callback"}), "message is missing field `callback`"},
      {message_text({{"error", true}}), "message field `error` must be an unsigned 32-bit integer"},
      {message_text({{"options", "x"}}), "message field `options` must be an object"},
      {message_text({{"options", {{"headers", {1}}}}}), "message field `options.headers` must be an object"},
      {message_text({{"options", {{"headers", {{"A", 1}}}}}}),
       "message field `options.headers.A` must be a string"},
      {message_text({{"options", {{"customProtocolIpcBlocked", 1}}}}),
       "message field `options.customProtocolIpcBlocked` must be a boolean"},
      {message_text({}, {key}), "message is missing field `" + key + "`"},
      {message_text({{key, 5}}), "message field `" + key + "` must be a string"},
      // The first failing member in the order cmd, callback, error, options, key.
      {message_text({{"cmd", 1}, {"callback", -1}}, {key}), "message field `cmd` must be a string"},
      {message_text({{"options", 1}}, {key}), "message field `options` must be an object"},
  };
  for (const auto& c : cases) {
    auto m = parse_fallback_message(c.text);
    ASSERT_FALSE(m.ok()) << c.text;
    EXPECT_EQ(m.error().text, c.failure) << c.text;
  }
}

// An empty name, a space, a colon or a non-ASCII letter in the name is refused, and so is a line
// feed, carriage return, NUL or DEL in the value. The error repeats name and value as they came,
// control characters included.
TEST(FallbackMessage, InvalidHeaderTexts) {
  struct Case {
    std::string name, value;
  };
  for (const auto& c : {Case{"", "v"}, Case{"Bad Name", "v"}, Case{"X:Y", "v"}, Case{"caf\xC3\xA9", "v"},
                        Case{"X-A", "line\nbreak"}, Case{"X-A", "cr\r"}, Case{"X-A", std::string("nul\0", 4)},
                        Case{"X-A", "del\x7F"}}) {
    // The serializer escapes the control characters and the parser decodes them again, so the text
    // is valid JSON and the failure comes from the header check.
    auto m = parse_fallback_message(message_text({{"options", {{"headers", {{c.name, c.value}}}}}}));
    ASSERT_FALSE(m.ok()) << c.name;
    EXPECT_EQ(m.error().text, "invalid header `" + c.name + "` `" + c.value + "`");
  }
}

// The key is found as the bootstrap writes it, the envelope's last member, and
// in no other form: anything else is a wrong key.
TEST(EnvelopeKey, FoundOnlyAsTheBootstrapWritesIt) {
  const std::string key = "0123456789abcdefghij";
  const std::string field = "\"" + std::string(names::kInvokeKeyField) + "\"";
  const std::string body = R"({"cmd":"plugin:app|version","callback":1,"error":2,"options":{},"payload":{})";
  struct Case {
    const char* what;
    std::string text;
    bool matches;
  };
  const Case cases[] = {
      {"as the bootstrap writes it", body + "," + field + ":\"" + key + "\"}", true},
      {"the harness's shorter envelope",
       R"({"cmd":"x","callback":1,"error":2,)" + field + ":\"" + key + "\"}", true},
      {"the key differs in its last character", body + "," + field + ":\"0123456789abcdefghik\"}", false},
      {"the key differs in its first character", body + "," + field + ":\"1123456789abcdefghij\"}", false},
      {"a longer key ending in the key", body + "," + field + ":\"x" + key + "\"}", false},
      {"a shorter key", body + "," + field + ":\"" + key.substr(1) + "\"}", false},
      {"a space before the value", body + "," + field + ": \"" + key + "\"}", false},
      {"a space at the end", body + "," + field + ":\"" + key + "\"} ", false},
      {"a line break at the end", body + "," + field + ":\"" + key + "\"}\n", false},
      {"the key escaped", body + "," + field + ":\"\\u0030123456789abcdefghij\"}", false},
      {"the field's name escaped", body + ",\"\\u005f" + field.substr(2) + ":\"" + key + "\"}", false},
      {"another field's name", body + ",\"key\":\"" + key + "\"}", false},
      {"the member first, not last", "{" + field + ":\"" + key + "\"," + body.substr(1) + "}", false},
      {"inside another string",
       R"({"cmd":"x","payload":")" + std::string(",\\\"") + std::string(names::kInvokeKeyField) +
           "\\\":\\\"" + key + "\\\"}\"}",
       false},
      {"inside a nested object", body + ",\"o\":{" + field + ":\"" + key + "\"}}", false},
      {"the key alone", key, false},
      {"empty", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(envelope_key_matches(c.text, key), c.matches) << c.what << ": " << c.text;
  // A backend that was given no key forwards nothing, not what carries an empty one.
  EXPECT_FALSE(envelope_key_matches(body + "," + field + ":\"\"}", ""));
  // What the parse then finds agrees: the last member of that name counts.
  const std::string twice = "{" + field + ":\"wrong\"," + body.substr(1) + "," + field + ":\"" + key + "\"}";
  // The field stands twice, wrong at the start and right at the end. The matcher looks at the end
  // and the parser keeps the last duplicate, so they agree; if the parser kept the first, a text
  // could pass here and then be read with another key.
  ASSERT_TRUE(envelope_key_matches(twice, key));
  auto parsed = parse_fallback_message(twice);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->invoke_key, key);
}

// The ids are read only when cmd, callback and error come in this order without spaces. The
// command's escapes matter just for finding its closing quote, and an id must be plain digits that
// fit in 32 bits.
TEST(CallbackIds, ReadOnlyFromTheBootstrapsForm) {
  struct Case {
    const char* what;
    std::string text;
    std::optional<CallbackIds> ids;
  };
  const Case cases[] = {
      {"as written", R"({"cmd":"plugin:app|version","callback":12,"error":34,"options":{}})",
       CallbackIds{12, 34}},
      {"ids only", R"({"cmd":"x","callback":0,"error":4294967295})", CallbackIds{0, 4294967295u}},
      {"escapes in the command", R"({"cmd":"a\"b\\","callback":1,"error":2,"payload":1})", CallbackIds{1, 2}},
      {"a command that never closes", R"({"cmd":"a\","callback":1,"error":2,)", std::nullopt},
      {"an id past 32 bits", R"({"cmd":"x","callback":4294967296,"error":2,)", std::nullopt},
      {"a negative id", R"({"cmd":"x","callback":-1,"error":2,)", std::nullopt},
      {"a fraction", R"({"cmd":"x","callback":1.5,"error":2,)", std::nullopt},
      {"an id as a string", R"({"cmd":"x","callback":"1","error":2,)", std::nullopt},
      {"members in another order", R"({"callback":1,"cmd":"x","error":2,)", std::nullopt},
      {"spaces", R"({"cmd": "x","callback":1,"error":2,)", std::nullopt},
      {"a command that is not a string", R"({"cmd":7,"callback":1,"error":2,)", std::nullopt},
      {"nothing after the error id", R"({"cmd":"x","callback":1,"error":2)", std::nullopt},
      {"not JSON", "hello", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(read_envelope_ids(c.text), c.ids) << c.what << ": " << c.text;
}

TEST(ReplyScript, ValueForms) {
  const std::string big_array = [] {
    // A chunk is 18 bytes and ends in a comma, so the closing 0 keeps the array valid. The loop
    // stops at 20017 bytes and the text ends at 20019, well past the 10240 limit.
    std::string s = "[";
    while (s.size() < 20000) s += R"("it's \"q\" \\ x",)";
    s += "0]";
    return s;
  }();
  const std::string big_string = "\"" + std::string(19998, 'z') + "\"";
  struct Case {
    std::string name;
    std::string json;
    std::string expression;
  };
  // Arrays and objects over 10240 bytes go through JSON.parse, while a string stays plain even at
  // 20000. Leading spaces are passed over when looking for the bracket but stay in the literal.
  // The escape for U+2028 has a single backslash, so the script's literal decodes it and
  // JSON.parse sees the real character.
  const std::vector<Case> cases = {
      {"small object", R"({"a":[1,"b'c"]})", R"({"a":[1,"b'c"]})"},
      {"20000-byte array", big_array, parse_call(big_array)},
      {"20000-byte string", big_string, big_string},
      {"10240-byte array", array_of_size(10240), array_of_size(10240)},
      {"10241-byte array", array_of_size(10241), parse_call(array_of_size(10241))},
      {"object after spaces", "  {\"k\":\"" + std::string(10240, 'k') + "\"}",
       parse_call("  {\"k\":\"" + std::string(10240, 'k') + "\"}")},
      {"number", "12345", "12345"},
      // U+2028 and U+2029 inside strings are written as escapes in both forms.
      {"separators, plain",
       "[\"a\xE2\x80\xA8"
       "b\xE2\x80\xA9\"]",
       R"(["a\u2028b\u2029"])"},
      {"separators and breaks, literal", "[\n\"\xE2\x80\xA8" + std::string(10240, 'x') + "\"\r\n]",
       "JSON.parse('[\\n\"\\u2028" + std::string(10240, 'x') + "\"\\r\\n]')"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reply_script(9, c.json), call(9, c.expression)) << c.name;
    // The predicted length covers the literal with its two quotes; JSON.parse( and ) add the other
    // 12 characters. It has to be exact for short texts too, since the form is forced here.
    EXPECT_EQ(parse_literal_length(c.json) + 12, value_expression(c.json, ValueForm::Parse).size()) << c.name;
  }
}

// The writers go through a text in runs, eight bytes at a time where they
// can: every escape must come out the same wherever it falls in the text,
// next to another, at either end, or cut short by the end. Checked against
// the rule written out one byte at a time.
TEST(ReplyScript, EscapesWhereverTheyFall) {
  const auto one_by_one = [](std::string_view text, bool literal) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const std::string_view rest = text.substr(i);
      // Near the end `rest` may be shorter than three bytes; starts_with is then false, and a
      // cut-off separator is copied byte by byte.
      if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9")) {
        out += rest[2] == '\xA8' ? "\\u2028" : "\\u2029";
        i += 2;
      } else if (literal && (text[i] == '\\' || text[i] == '\'')) {
        out += '\\';
        out += text[i];
      } else if (literal && text[i] == '\n') {
        out += "\\n";
      } else if (literal && text[i] == '\r') {
        out += "\\r";
      } else {
        out += text[i];
      }
    }
    return out;
  };
  // Pieces that need an escape, pieces that look like one and do not (the
  // euro sign starts with the same byte; a separator cut short), and filler.
  const std::vector<std::string> pieces = {
      "\\",       "'",    "\n", "\r", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x82\xAC",
      "\xE2\x80", "\xE2", "\"", "a",  "abcdefghij",   "\xC3\xA9"};
  // The fixed seed gives the same texts on each run. Plain remainders also keep them the same
  // across standard libraries, since the engine's output is specified and that of the
  // distributions is not.
  std::mt19937 random(28);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int count = static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
    const std::string plain = value_expression(text, ValueForm::Plain);
    const std::string parse = value_expression(text, ValueForm::Parse);
    ASSERT_EQ(plain, one_by_one(text, false)) << text;
    ASSERT_EQ(parse, "JSON.parse('" + one_by_one(text, true) + "')") << text;
    ASSERT_EQ(parse_literal_length(text) + 12, parse.size()) << text;
  }
}

TEST(ReplyScript, PairsGoAsOneCallInOrder) {
  EXPECT_EQ(reply_pair(7, R"({"a":1})"), R"([7,{"a":1}])");
  EXPECT_EQ(callbacks_script({reply_pair(1, "2"), reply_pair(3, R"("x")")}),
            "window." + std::string(names::kBridgeGlobal) + R"(.runCallbacks([[1,2],[3,"x"]]))");
}

TEST(ReplyScript, LiteralLengthLimitOnLengthsAlone) {
  EXPECT_EQ(parse_literal_length(""), 2u);
  // Nine bytes of text, two quotes and three escapes, one for the single quote and two for the
  // backslashes, make 14.
  EXPECT_EQ(parse_literal_length(R"(["a'b\\"])"), 9u + 2 + 3);
  EXPECT_EQ(kMaxLiteralLength, (std::size_t{1} << 30) - 2);
  struct Case {
    bool container;
    std::size_t json, literal;
    ValueForm form;
  };
  // A container goes through JSON.parse when its text is over 10240 bytes and its literal is below
  // kMaxLiteralLength; a literal of exactly that length already stays plain. In the last row the
  // text is under the limit but its escapes push the literal 5 past it. Passing lengths alone
  // avoids building texts of about 2^30 bytes.
  for (auto c : {Case{true, 10240, 10242, ValueForm::Plain}, Case{true, 10241, 10243, ValueForm::Parse},
                 Case{false, 20000, 20002, ValueForm::Plain},
                 Case{true, kMaxLiteralLength - 3, kMaxLiteralLength - 1, ValueForm::Parse},
                 Case{true, kMaxLiteralLength - 2, kMaxLiteralLength, ValueForm::Plain},
                 Case{true, kMaxLiteralLength - 100, kMaxLiteralLength + 5, ValueForm::Plain}}) {
    EXPECT_EQ(choose_value_form(c.container, c.json, c.literal), c.form) << c.json << " / " << c.literal;
  }
}

// Success goes to callback 12 and errors to 34. A JSON reply that does not parse goes to the error
// id with the parser's message, since pasting it in would break the script.
TEST(FallbackReply, RoutesByOutcome) {
  auto m = parse_fallback_message(message_text());
  ASSERT_TRUE(m.ok());
  // The expected text has 4 + 3999 * 4 + 1 = 16001 characters, so 4000 bytes cross the 10240
  // limit, which counts the decimal text and not the bytes.
  std::vector<std::uint8_t> many(4000, 200);
  std::string many_text = "[200";
  for (std::size_t i = 1; i < many.size(); ++i) many_text += ",200";
  many_text += "]";
  struct Case {
    std::string name;
    InvokeResponse response;
    std::string script;
  };
  const std::vector<Case> cases = {
      {"json", JsonReply{R"({"t":"title"})"}, call(12, R"({"t":"title"})")},
      {"bytes", BytesReply{{0, 7, 255}}, call(12, "[0,7,255]")},
      {"no bytes", BytesReply{{}}, call(12, "[]")},
      {"many bytes", BytesReply{many}, call(12, parse_call(many_text))},
      {"error text", error_reply("Command x not allowed by ACL"),
       call(34, R"("Command x not allowed by ACL")")},
      {"error value", ErrorReply{json::parse(R"({"code":1})")}, call(34, R"({"code":1})")},
      {"invalid json", JsonReply{"{\"a\":"}, call(34, R"("incomplete JSON at line 1 column 6")")},
      {"empty json", JsonReply{""}, call(34, R"("incomplete JSON at line 1 column 1")")},
  };
  for (const auto& c : cases) EXPECT_EQ(fallback_reply(m->ids(), c.response), c.script) << c.name;
}

// Backticks pass through unchanged, while the quote, backslash, line feed and U+2028 are escaped.
// The lone byte FF is not valid UTF-8 and comes out as U+FFFD.
TEST(ConsoleErrorScript, QuotesTheText) {
  EXPECT_EQ(console_error_script("invalid header `A B` `v`"), R"(console.error("invalid header `A B` `v`"))");
  EXPECT_EQ(console_error_script("q\"\\\n\xE2\x80\xA8\xFF"), R"(console.error("q\"\\\n\u2028)"
                                                             "\xEF\xBF\xBD\")");
}
