// The menu and tray families on the fake platform: payloads, container
// commands, kinds, icons, the standard menu, installing, popping up, choices
// reaching the page through the menu channels, and the about panel.
#include <gtest/gtest.h>

#include "bridge_harness.hpp"
#include "commands/menu/menu_payload.hpp"
#include "shell/image.hpp"
#include "shell/menu.hpp"

using namespace morvel;
using morvel::test::body_of;
using morvel::test::BridgeHarness;
using morvel::test::header;
namespace m = commands::menu;

namespace {

const std::string kStatus(names::kResponseStatusHeader);
// The default origin of call(), so a test acts as a local page unless it passes kRemote.
constexpr const char* kLocal = "morvel://localhost";
// Pages of this origin are refused by the access check; the last test compares their answers with
// those of local pages.
constexpr const char* kRemote = "https://app.morvel.com";
// A bare member, not a whole object: make() puts it between the options and the closing brace. The
// command "new" refuses a body without a handler, so there is a default; tests that watch a
// channel give their own number in the options or in its place.
const std::string kHandler = R"("handler":"__CHANNEL__:7")";

// The value is the parsed body for a refusal as well as for a success; only the status header
// tells the two apart.
struct Answer {
  bool ok = false;
  json::value value;
};

// Waits for the response. Without one, the answer is a failure whose text is "<no answer>", so a
// comparison in error() fails with a readable message instead of reading through an empty
// response.
Answer call(BridgeHarness& h, const std::string& command, const std::string& body,
            const char* origin = kLocal) {
  auto r = h.invoke("plugin:menu|" + command, body, origin)->wait();
  if (!r) return {false, json::string("<no answer>")};
  return {header(*r, kStatus) == "ok", json::parse(body_of(*r))};
}

// The expectation does not end the test: after a refusal the caller gets the error text as its
// value and goes on with it. The printed command and body tell which call it was.
json::value ok(BridgeHarness& h, const std::string& command, const std::string& body) {
  auto a = call(h, command, body);
  EXPECT_TRUE(a.ok) << command << " " << body << " -> " << json::serialize(a.value);
  return a.value;
}

// A string body comes back as its plain characters, without JSON quotes, to compare with the
// expected message. Anything else is serialized, so an unexpected answer shows up whole in the
// failed comparison.
std::string error(BridgeHarness& h, const std::string& command, const std::string& body) {
  auto a = call(h, command, body);
  EXPECT_FALSE(a.ok) << command << " " << body << " -> " << json::serialize(a.value);
  return a.value.is_string() ? std::string(a.value.get_string()) : json::serialize(a.value);
}

// The resource id stays JSON text, ready to be joined into a request body. References are arrays:
// "new" answers [rid, id], while "items" and "remove_at" answer [rid, id, kind].
std::string rid_of(const json::value& ref) { return json::serialize(ref.at(0)); }
std::string id_of(const json::value& ref) { return std::string(ref.at(1).as_string()); }

// Creates an object; its [rid, id].
json::value make(BridgeHarness& h, const std::string& kind, const std::string& options = "{}",
                 const std::string& handler = kHandler) {
  // The options are joined in as they are, so they must be the text of a JSON object. For kind
  // MenuItem and options {"text":"A"} the body is
  // {"kind":"MenuItem","options":{"text":"A"},"handler":"__CHANNEL__:7"}.
  return ok(h, "new", R"({"kind":")" + kind + R"(","options":)" + options + "," + handler + "}");
}

// [rid, kind] of an object, as item payloads and the remove command name it.
std::string ref(const json::value& made, const std::string& kind) {
  // The kind is the caller's word, not read from the object, because the answer of "new" does not
  // carry it. Tests use this to name an object by a wrong kind, as in ref(menu, "Menu") for a
  // Submenu.
  return "[" + rid_of(made) + ",\"" + kind + "\"]";
}

// The texts of a container's children, in order.
std::vector<std::string> texts(BridgeHarness& h, const json::value& container, const std::string& kind) {
  // Goes through the commands a page would use: "items" for the references, then "text" for each.
  // As "items" hands out new resource ids on every call, this adds entries to the page's resource
  // table, which matters to a test that counts them.
  std::vector<std::string> out;
  auto items = ok(h, "items", R"({"rid":)" + rid_of(container) + R"(,"kind":")" + kind + R"("})");
  for (const auto& item : items.as_array()) {
    const std::string body =
        R"({"rid":)" + json::serialize(item.at(0)) + R"(,"kind":)" + json::serialize(item.at(2)) + "}";
    out.push_back(std::string(ok(h, "text", body).as_string()));
  }
  return out;
}

// Reaches past the commands to the model object in the main window's table, so a test can check
// state that no command reads back, such as the accelerator or the icon. It answers null for an id
// the table does not hold. Callers cast the result to the class that fits the kind they created.
std::shared_ptr<shell::MenuObject> object(BridgeHarness& h, const json::value& made) {
  auto found = h.app->webview("main")->resources.lookup<shell::MenuObject>(
      static_cast<shell::ResourceId>(made.at(0).to_number<double>()));
  return found ? std::move(found).value() : nullptr;
}

// Takes whatever handler text it is given, which leaves the handler out of the question in tests
// about the other fields.
bool accept_any(std::string_view) { return true; }

}  // namespace

// ---------------------------------------------------------------- payloads

TEST(MenuPayload, FormsAreMatchedInOrder) {
  struct Case {
    const char* payload;
    shell::ItemKind kind;
  };
  using K = shell::ItemKind;
  // The rows fix the precedence: "item" wins over "checked", "checked" over "icon", "icon" over
  // "items", and plain text comes last. A form whose own field has the wrong type is passed over,
  // not reported: "checked":"yes" ends as a MenuItem. Unknown keys and a null id are accepted.
  for (const auto& c : std::vector<Case>{
           {R"([5,"Check"])", K::Check},
           {R"({"item":"Copy","text":"x","checked":true})", K::Predefined},
           {R"({"item":{"About":null}})", K::Predefined},
           {R"({"text":"a","checked":false,"icon":"Add","items":[]})", K::Check},
           {R"({"text":"a","icon":"Add","items":[]})", K::Icon},  // not a submenu
           {R"({"text":"a","icon":"no such name"})", K::Icon},    // a path: refused only when used
           {R"({"text":"a","items":[{"text":"b"}]})", K::Submenu},
           {R"({"text":"a","items":[5]})", K::MenuItem},  // the submenu form fails, the normal one holds
           {R"({"text":"a","icon":true})", K::MenuItem},
           {R"({"item":"Nope","text":"a"})", K::MenuItem},
           {R"({"text":"a","checked":"yes"})", K::MenuItem},
           {R"({"text":"a","unknown":1,"id":null})", K::MenuItem},
       }) {
    // The decoder takes a list, so the payload is wrapped in brackets. The assertion on the next
    // line must hold before the first element is read.
    auto r = m::decode_items(json::parse(std::string("[") + c.payload + "]"), accept_any);
    ASSERT_TRUE(r.ok()) << c.payload << ": " << r.error().text;
    EXPECT_EQ((*r)[0].kind, c.kind) << c.payload;
  }
  // These fit no form at all. A wrong type in a field that the plain form reads too, such as
  // "enabled":"no", leaves nothing to fall back on. {"item":"About"} fails because About needs a
  // record and there is no text; {"item":"Nope","text":"a"} above passes only through its text.
  for (const char* bad : {R"(5)", R"("text")", R"({})", R"({"text":5})", R"([1])", R"([1,"Nope"])",
                          R"([-1,"Check"])", R"({"text":"a","enabled":"no"})", R"({"text":"a","id":7})",
                          R"({"text":"a","accelerator":1})", R"({"item":"About"})"}) {
    auto r = m::decode_items(json::parse(std::string("[") + bad + "]"), accept_any);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.error().text, m::kPayloadMismatch) << bad;
  }
  // A handler that is no channel value fails its form.
  auto r = m::decode_items(json::parse(R"([{"text":"a","handler":"x"}])"),
                           [](std::string_view s) { return s.starts_with("__CHANNEL__:"); });
  // A refused handler is not dropped the way an unknown key is: the text alone would have made a
  // valid item.
  ASSERT_FALSE(r.ok());
}

TEST(MenuPayload, IconsImagesAndAboutRecords) {
  // Decoding looks at the shape alone. A file path, raw bytes and a 0x0 image all pass here;
  // whether they can be used is decided later by resolve_icon.
  for (const char* icon : {R"("User")", R"("/a/path.png")", R"([1,2,3])", R"(42)",
                           R"({"Rgba":{"rgba":[],"width":0,"height":0}})"})
    EXPECT_TRUE(m::decode_icon(json::parse(icon)).ok()) << icon;
  // Numbers must be whole and not negative to be a resource id, and the elements of a byte list
  // must fit in a byte, so 300 is refused. The pixel record needs both its width and its height,
  // and "Rgba" must stand alone: the extra "x" fails it, unlike unknown keys in item options.
  for (const char* icon :
       {R"(true)", R"({})", R"(-1)", R"(1.5)", R"([300])", R"({"Rgba":{"rgba":[1],"width":1}})",
        R"({"Rgba":{"rgba":[1],"width":1,"height":1},"x":1})"}) {
    auto r = m::decode_icon(json::parse(icon));
    ASSERT_FALSE(r.ok()) << icon;
    EXPECT_EQ(r.error().text, m::kIconMismatch) << icon;
  }
  // Knows no resource at all, so the case with 42 shows that resolve_icon hands on the lookup's
  // error unchanged.
  auto lookup = [](std::uint32_t rid) -> Result<platform::SharedImage> {
    return err("The resource id " + std::to_string(rid) + " is invalid.");
  };
  struct Case {
    const char* icon;
    const char* error;
  };
  // The sizes probe the arithmetic. 65536 x 65536 pixels are 2^32, and times 4 that is
  // 17179869184, beyond 32 bits. 4294967295 squared is 18446744065119617025, which still fits in
  // 64 bits, but four times that does not, so the message writes "x 4" instead of a wrapped
  // product.
  for (const auto& c : std::vector<Case>{
           {R"("/a/path.png")", "expected RGBA image data, found a file path"},
           {R"([137,80,78,71])", "expected RGBA image data, found raw bytes"},
           {R"(42)", "The resource id 42 is invalid."},
           {R"({"Rgba":{"rgba":[1,2,3],"width":1,"height":1}})",
            "invalid image: 1x1 pixels need 4 bytes of RGBA data, but 3 were given"},
           {R"({"Rgba":{"rgba":[1,2,3,4],"width":65536,"height":65536}})",
            "invalid image: 65536x65536 pixels need 17179869184 bytes of RGBA data, but 4 were given"},
           {R"({"Rgba":{"rgba":[1,2,3,4],"width":4294967295,"height":4294967295}})",
            "invalid image: 4294967295x4294967295 pixels need 18446744065119617025 x 4 bytes of RGBA data, "
            "but 4 were given"},
       }) {
    // Decoding has to succeed first, so that the error compared below can only come from
    // resolve_icon.
    auto spec = m::decode_icon(json::parse(c.icon));
    ASSERT_TRUE(spec.ok()) << c.icon;
    auto r = m::resolve_icon(*spec, lookup);
    ASSERT_FALSE(r.ok()) << c.icon;
    EXPECT_EQ(r.error().text, c.error);
  }
  // One pixel and exactly its four bytes: the smallest image that passes the size check, with its
  // bytes kept in order.
  auto pixels = m::resolve_icon(
      *m::decode_icon(json::parse(R"({"Rgba":{"rgba":[1,2,3,4],"width":1,"height":1}})")), lookup);
  ASSERT_TRUE(pixels.ok());
  EXPECT_EQ(*pixels->pixels->rgba, (std::vector<std::uint8_t>{1, 2, 3, 4}));

  // The about record: object or array, its icon an image.
  auto options = [](const char* item) {
    // Unlike the list decoder, which tries form after form and gives one general message, this one
    // reports what exactly was wrong with the option.
    return m::decode_options(json::parse(std::string(R"({"item":)") + item + "}"), accept_any);
  };
  auto object_form = options(R"({"About":{"name":"N","shortVersion":"1","authors":["a","b"],"icon":3}})");
  ASSERT_TRUE(object_form.ok()) << object_form.error().text;
  ASSERT_TRUE(object_form->item->about);
  EXPECT_EQ(object_form->item->about->name, "N");
  EXPECT_EQ(object_form->item->about->short_version, "1");
  EXPECT_EQ(object_form->item->about->authors, (std::vector<std::string>{"a", "b"}));
  // In the array form the position decides the field: the second value is the version, the fifth
  // the comments. A null leaves its field unset and values missing at the end are allowed.
  auto array_form = options(R"({"About":["N","2",null,["a"],"c"]})");
  ASSERT_TRUE(array_form.ok()) << array_form.error().text;
  EXPECT_EQ(array_form->item->about->version, "2");
  EXPECT_EQ(array_form->item->about->comments, "c");
  EXPECT_EQ(options(R"({"About":{"icon":true}})").error().text, m::kImageMismatch);
  EXPECT_EQ(options(R"("About")").error().text,
            R"(invalid value: string "About", expected {"About": null} or {"About": an about record})");
  EXPECT_EQ(
      options(R"("Copyy")").error().text,
      "unknown variant `Copyy`, expected one of `Separator`, `Copy`, `Cut`, `Paste`, `SelectAll`, `Undo`, "
      "`Redo`, `Minimize`, `Maximize`, `Fullscreen`, `Hide`, `HideOthers`, `ShowAll`, `CloseWindow`, `Quit`, "
      "`Services`, `About`");
  // The raw string needs the delimiter j because the text contains "(c)" in quotes: its closing
  // parenthesis followed by a quote would end a plain raw string there. The record has the full
  // eleven values, with the credits in tenth place and a null at the end.
  auto eleven =
      options(R"j({"About":["N","2","1",["a"],"c","(c)","MIT","https://example.com","site","cr",null]})j");
  ASSERT_TRUE(eleven.ok()) << eleven.error().text;
  EXPECT_EQ(eleven->item->about->credits, "cr");
  // One value more than the record holds. The answer is about the length, not about the numbers
  // that stand where texts and lists belong.
  EXPECT_EQ(options(R"({"About":[1,2,3,4,5,6,7,8,9,10,11,12]})").error().text,
            "invalid length 12, expected an about record of at most 11 values");
}

// ---------------------------------------------------------------- commands

TEST(MenuCommands, NewAnswersRidAndDecimalIdAndChecksItsArguments) {
  BridgeHarness h;
  // An unknown option is ignored. Without an id in the options the item gets a generated one made
  // of decimal digits; the Check below shows that a given id is kept as it is.
  auto item = make(h, "MenuItem", R"({"text":"A","whatever":1})");
  ASSERT_TRUE(item.is_array());
  EXPECT_EQ(item.as_array().size(), 2u);
  EXPECT_TRUE(item.at(0).is_number());
  const std::string id = id_of(item);
  EXPECT_FALSE(id.empty());
  EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << id;
  EXPECT_EQ(id_of(make(h, "Check", R"({"id":"mine"})")), "mine");

  struct Case {
    std::string body;
    std::string error;
  };
  // The prefix tells how far a call got. "invalid args" means the body did not decode. An icon
  // path, raw bytes or an unknown resource id decode well and fail when the icon is resolved, and
  // a bad accelerator fails as a "menu error", so those messages come without that prefix.
  for (const auto& c : std::vector<Case>{
           {R"({"kind":"Nope","handler":"__CHANNEL__:1"})",
            "invalid args `kind` for command `new`: unknown variant `Nope`, expected one of `Menu`, "
            "`MenuItem`, "
            "`Predefined`, `Submenu`, `Check`, `Icon`"},
           {R"({"kind":"MenuItem"})",
            "invalid args `handler` for command `new`: command new missing required key handler"},
           {R"({"kind":"MenuItem","handler":"__CHANNEL__:"})",
            "invalid args `handler` for command `new`: invalid channel value `__CHANNEL__:`, expected a "
            "string in the "
            "`__CHANNEL__:ID` format"},
           {R"({"kind":"MenuItem","options":{"text":5},"handler":"__CHANNEL__:1"})",
            "invalid args `options` for command `new`: invalid type: integer 5, expected a string"},
           {R"({"kind":"Menu","options":{"items":[{"nope":1}]},"handler":"__CHANNEL__:1"})",
            "invalid args `options` for command `new`: data did not match any variant of untagged enum "
            "MenuItemPayloadKind"},
           {R"({"kind":"Icon","options":{"icon":{}},"handler":"__CHANNEL__:1"})",
            "invalid args `options` for command `new`: data did not match any variant of untagged enum "
            "IconItemKind"},
           {R"({"kind":"Icon","options":{"icon":"/x.png"},"handler":"__CHANNEL__:1"})",
            "expected RGBA image data, found a file path"},
           {R"({"kind":"Icon","options":{"icon":[1,2]},"handler":"__CHANNEL__:1"})",
            "expected RGBA image data, found raw bytes"},
           {R"({"kind":"Submenu","options":{"icon":12345},"handler":"__CHANNEL__:1"})",
            "The resource id 12345 is invalid."},
           {R"({"kind":"Predefined","options":{},"handler":"__CHANNEL__:1"})",
            "a `Predefined` item needs the `item` option"},
           {R"({"kind":"MenuItem","options":{"accelerator":"Ctrl+"},"handler":"__CHANNEL__:1"})",
            "menu error: Found empty token while parsing accelerator: Ctrl+"},
       }) {
    EXPECT_EQ(error(h, "new", c.body), c.error) << c.body;
  }
  // The two entries are the MenuItem and the Check made at the start. Some refusals in the table
  // come late, after the body has decoded, and they must not leave an object behind either.
  EXPECT_EQ(h.app->webview("main")->resources.size(), 2u) << "nothing stored by a refused call";
}

TEST(MenuCommands, AppendPrependAndInsertKeepTheirOrders) {
  BridgeHarness h;
  auto menu = make(h, "Submenu", R"({"text":"S","items":[{"text":"X"}]})");
  auto a = make(h, "MenuItem", R"({"text":"A"})");
  auto b = make(h, "MenuItem", R"({"text":"B"})");
  const std::string rid = rid_of(menu);
  const std::string both = "[" + ref(a, "MenuItem") + "," + ref(b, "MenuItem") + "]";
  // Items are put at the front one after the other, so the list [A, B] ends up as B, A before the
  // X that was there.
  ok(h, "prepend", R"({"rid":)" + rid + R"(,"kind":"Submenu","items":)" + both + "}");
  EXPECT_EQ(texts(h, menu, "Submenu"), (std::vector<std::string>{"B", "A", "X"}));
  // Insert keeps the order given: C goes to position 1 and D to position 2, between B and A.
  ok(h, "insert",
     R"({"rid":)" + rid + R"(,"kind":"Submenu","position":1,"items":[{"text":"C"},{"text":"D"}]})");
  EXPECT_EQ(texts(h, menu, "Submenu"), (std::vector<std::string>{"B", "C", "D", "A", "X"}));
  ok(h, "append", R"({"rid":)" + rid + R"(,"kind":"Submenu","items":[{"text":"E"},{"item":"Separator"}]})");
  // The submenu has seven children here, the separator counted, whose text is empty. A position
  // past the end, such as 99, means the end and is no error.
  ok(h, "insert", R"({"rid":)" + rid + R"(,"kind":"Submenu","position":99,"items":[{"text":"Z"}]})");
  EXPECT_EQ(texts(h, menu, "Submenu"), (std::vector<std::string>{"B", "C", "D", "A", "X", "E", "", "Z"}));
  // Positions near 2^64: the second item's position would wrap to 0.
  for (const char* position : {"18446744073709551615", "18446744073709551614"}) {
    // With 18446744073709551615 the second item's position would be one past the largest 64-bit
    // value; with 18446744073709551614 it is exactly that largest value. Both must clamp to the
    // end and keep Y1 before Y2.
    ok(h, "insert",
       R"({"rid":)" + rid + R"(,"kind":"Submenu","position":)" + position +
           R"(,"items":[{"text":"Y1"},{"text":"Y2"}]})");
    auto now = texts(h, menu, "Submenu");
    ASSERT_GE(now.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(now.end() - 2, now.end()), (std::vector<std::string>{"Y1", "Y2"}))
        << position;
    EXPECT_EQ(now.front(), "B") << "nothing went to the front";
    // Takes the two items out again, the last one first, so that the second index still fits. With
    // ten children the positions are 9 and then 8, and the next round starts from the same eight.
    ok(h, "remove_at",
       R"({"rid":)" + rid + R"(,"kind":"Submenu","position":)" + std::to_string(now.size() - 1) + "}");
    ok(h, "remove_at",
       R"({"rid":)" + rid + R"(,"kind":"Submenu","position":)" + std::to_string(now.size() - 2) + "}");
  }

  // The first failing element ends the command; the ones before it stay.
  EXPECT_EQ(
      error(h, "append",
            R"({"rid":)" + rid + R"(,"kind":"Submenu","items":[{"text":"F"},[1,"MenuItem"],{"text":"G"}]})"),
      "The resource id 1 is invalid.");
  // The reference names the submenu by kind "Menu", and a Menu cannot be a child. H was added
  // before the failing element and stays.
  EXPECT_EQ(
      error(h, "append",
            R"({"rid":)" + rid + R"(,"kind":"Submenu","items":[{"text":"H"},)" + ref(menu, "Menu") + "]}"),
      "unexpected menu item kind");
  EXPECT_EQ(
      error(h, "append", R"({"rid":)" + rid + R"(,"kind":"Submenu","items":[)" + ref(menu, "Submenu") + "]}"),
      "menu error: a menu cannot be placed inside itself");
  // F and H are there because they came before a failing element; G came after one and was never
  // reached.
  EXPECT_EQ(texts(h, menu, "Submenu"),
            (std::vector<std::string>{"B", "C", "D", "A", "X", "E", "", "Z", "F", "H"}));
  // Nor inside a menu that it holds: a cycle through two menus.
  auto outer = make(h, "Submenu", R"({"text":"Outer"})");
  // Neither menu contains itself directly here. Once outer holds inner, adding outer to inner must
  // look through the levels below outer to find the cycle.
  auto inner = make(h, "Submenu", R"({"text":"Inner"})");
  ok(h, "append",
     R"({"rid":)" + rid_of(outer) + R"(,"kind":"Submenu","items":[)" + ref(inner, "Submenu") + "]}");
  EXPECT_EQ(
      error(h, "append",
            R"({"rid":)" + rid_of(inner) + R"(,"kind":"Submenu","items":[)" + ref(outer, "Submenu") + "]}"),
      "menu error: a menu cannot be placed inside itself");
  // A list that does not decode is refused as an argument, with the argument and command named,
  // unlike the failures above that come while elements are being added.
  EXPECT_EQ(error(h, "append", R"({"rid":)" + rid + R"(,"kind":"Submenu","items":[{"bad":1}]})"),
            "invalid args `items` for command `append`: data did not match any variant of untagged enum "
            "MenuItemPayloadKind");
}

TEST(MenuCommands, ItemsGetRemoveAndRemoveAt) {
  BridgeHarness h;
  auto menu =
      make(h, "Menu",
           R"({"items":[{"text":"A","id":"a"},{"text":"Sub","id":"s","items":[{"text":"Deep","id":"d"}]}]})");
  const std::string rid = rid_of(menu);
  // The same question is asked twice so that the answers can be compared: the object ids agree,
  // while each answer has resource ids of its own.
  auto first = ok(h, "items", R"({"rid":)" + rid + R"(,"kind":"Menu"})");
  auto second = ok(h, "items", R"({"rid":)" + rid + R"(,"kind":"Menu"})");
  ASSERT_EQ(first.as_array().size(), 2u);
  EXPECT_EQ(first.at(0).at(1), second.at(0).at(1)) << "same children";
  EXPECT_NE(first.at(0).at(0), second.at(0).at(0)) << "new resource ids every time";
  EXPECT_EQ(json::serialize(first.at(1).at(2)), R"("Submenu")");

  // Finds direct children only. An id that is not among them answers null and is no error, even
  // for "d", which exists one level further down.
  EXPECT_EQ(id_of(ok(h, "get", R"({"rid":)" + rid + R"(,"kind":"Menu","id":"s"})")), "s");
  EXPECT_TRUE(ok(h, "get", R"({"rid":)" + rid + R"(,"kind":"Menu","id":"d"})").is_null()) << "not nested";

  // The item exists but has no parent. Named by its own kind, it gets as far as the question
  // whether it is a child.
  auto stranger = make(h, "MenuItem", R"({"text":"Q"})");
  EXPECT_EQ(
      error(h, "remove", R"({"rid":)" + rid + R"(,"kind":"Menu","item":)" + ref(stranger, "MenuItem") + "}"),
      "menu error: This menu item is not a child of this `Menu` or `Submenu`");
  // The same item under the wrong kind fails earlier, at the lookup, because a resource id counts
  // as valid only together with its kind.
  EXPECT_EQ(
      error(h, "remove", R"({"rid":)" + rid + R"(,"kind":"Menu","item":)" + ref(stranger, "Check") + "}"),
      "The resource id " + rid_of(stranger) + " is invalid.");
  // The item is named by the resource id that the first "items" call gave out. It stands for the
  // same object as the ids of later answers, so the removal works through it.
  ok(h, "remove",
     R"({"rid":)" + rid + R"(,"kind":"Menu","item":[)" + json::serialize(first.at(0).at(0)) +
         R"(,"MenuItem"]})");
  // With A gone, Sub has moved up to position 0. The answer is a reference to the removed child,
  // so a page can go on using it.
  auto removed = ok(h, "remove_at", R"({"rid":)" + rid + R"(,"kind":"Menu","position":0})");
  EXPECT_EQ(id_of(removed), "s");
  EXPECT_EQ(json::serialize(removed.at(2)), R"("Submenu")");
  EXPECT_TRUE(ok(h, "remove_at", R"({"rid":)" + rid + R"(,"kind":"Menu","position":0})").is_null());
  // The last index answers the last child; one past it, nothing.
  auto two = make(h, "Menu", R"({"items":[{"text":"A","id":"a"},{"text":"B","id":"b"}]})");
  EXPECT_TRUE(ok(h, "remove_at", R"({"rid":)" + rid_of(two) + R"(,"kind":"Menu","position":2})").is_null());
  EXPECT_EQ(id_of(ok(h, "remove_at", R"({"rid":)" + rid_of(two) + R"(,"kind":"Menu","position":1})")), "b");
  // Back to the first menu, which lost both children above: an empty container answers an empty
  // list, not null.
  EXPECT_TRUE(ok(h, "items", R"({"rid":)" + rid + R"(,"kind":"Menu"})").as_array().empty());
}

TEST(MenuCommands, KindsACommandDoesNotServeChangeNothing) {
  BridgeHarness h;
  auto menu = make(h, "Menu");
  auto item = make(h, "MenuItem", R"({"text":"A"})");
  auto copy = make(h, "Predefined", R"({"item":"Copy"})");
  auto check = make(h, "Check", R"({"text":"C"})");
  struct Case {
    std::string command;
    std::string body;
    std::string error;
  };
  // Three refusals appear here. A property command names itself and the kind it does not serve; a
  // container command says "unexpected menu item kind"; and a kind that does not match the object
  // makes its resource id invalid. "is_checked" and "set_as_app_menu" take no kind, so for them a
  // plain item is simply an invalid resource.
  for (const auto& c : std::vector<Case>{
           {"text", R"({"rid":)" + rid_of(menu) + R"(,"kind":"Menu"})",
            "the command `text` does not apply to kind `Menu`"},
           {"is_enabled", R"({"rid":)" + rid_of(copy) + R"(,"kind":"Predefined"})",
            "the command `is_enabled` does not apply to kind `Predefined`"},
           {"set_icon", R"({"rid":)" + rid_of(item) + R"(,"kind":"MenuItem","icon":"Add"})",
            "the command `set_icon` does not apply to kind `MenuItem`"},
           {"set_accelerator", R"({"rid":)" + rid_of(copy) + R"(,"kind":"Predefined","accelerator":"A"})",
            "the command `set_accelerator` does not apply to kind `Predefined`"},
           {"append", R"({"rid":)" + rid_of(item) + R"(,"kind":"MenuItem","items":[]})",
            "unexpected menu item kind"},
           {"items", R"({"rid":)" + rid_of(check) + R"(,"kind":"Check"})", "unexpected menu item kind"},
           {"popup", R"({"rid":)" + rid_of(check) + R"(,"kind":"Check"})", "unexpected menu item kind"},
           {"text", R"({"rid":)" + rid_of(item) + R"(,"kind":"Check"})",
            "The resource id " + rid_of(item) + " is invalid."},
           {"is_checked", R"({"rid":)" + rid_of(item) + "}",
            "The resource id " + rid_of(item) + " is invalid."},
           {"set_as_app_menu", R"({"rid":)" + rid_of(item) + "}",
            "The resource id " + rid_of(item) + " is invalid."},
           {"set_text", R"({"rid":4000000000,"kind":"MenuItem","text":"x"})",
            "The resource id 4000000000 is invalid."},
           {"set_accelerator",
            R"({"rid":)" + rid_of(item) + R"(,"kind":"MenuItem","accelerator":"Ctrl+Nope"})",
            "menu error: Couldn't recognize \"Nope\" as a valid key for accelerator. Please report this key "
            "to the "
            "Morvel project so that it can be supported."},
       }) {
    EXPECT_EQ(error(h, c.command, c.body), c.error) << c.command << " " << c.body;
  }
  // The item was the target of several refused calls above and must still have its first text.
  EXPECT_EQ(json::serialize(ok(h, "text", R"({"rid":)" + rid_of(item) + R"(,"kind":"MenuItem"})")), R"("A")");
  auto model = std::static_pointer_cast<shell::MenuItem>(object(h, item));
  EXPECT_FALSE(model->accelerator) << "a refused shortcut changes nothing";
}

TEST(MenuCommands, PropertiesReadAndChange) {
  BridgeHarness h;
  auto item = make(h, "MenuItem", R"({"text":"A","enabled":false,"accelerator":"CmdOrCtrl+Shift+K"})");
  auto check = make(h, "Check", R"({"text":"C","checked":true})");
  auto icon = make(h, "Icon", R"({"text":"I"})");
  auto sub = make(h, "Submenu", R"({"text":"&File"})");
  // The body is left open on purpose: each use adds its own members, if it has some, and the
  // closing brace.
  const std::string r = R"({"rid":)" + rid_of(item) + R"(,"kind":"MenuItem")";
  EXPECT_EQ(ok(h, "is_enabled", r + "}"), json::value(false));
  ok(h, "set_enabled", r + R"(,"enabled":true})");
  EXPECT_EQ(ok(h, "is_enabled", r + "}"), json::value(true));
  ok(h, "set_text", r + R"(,"text":"B"})");
  EXPECT_EQ(ok(h, "text", r + "}"), json::value("B"));
  auto model = std::static_pointer_cast<shell::MenuItem>(object(h, item));
  // Of "CmdOrCtrl+Shift+K" the first part becomes the Command modifier, and the key is stored as a
  // lower-case letter.
  EXPECT_EQ(model->accelerator, (platform::Accelerator{platform::kCommand | platform::kShift, "k"}));
  ok(h, "set_accelerator", r + "}");
  EXPECT_FALSE(model->accelerator) << "absent removes the shortcut";

  EXPECT_EQ(ok(h, "is_checked", R"({"rid":)" + rid_of(check) + "}"), json::value(true));
  ok(h, "set_checked", R"({"rid":)" + rid_of(check) + R"(,"checked":false})");
  EXPECT_EQ(ok(h, "is_checked", R"({"rid":)" + rid_of(check) + "}"), json::value(false));
  auto unset = make(h, "Check", R"({"text":"U"})");
  EXPECT_EQ(ok(h, "is_checked", R"({"rid":)" + rid_of(unset) + "}"), json::value(false)) << "starts unticked";
  // The ampersand that marks a mnemonic is part of the text and comes back with it.
  EXPECT_EQ(ok(h, "text", R"({"rid":)" + rid_of(sub) + R"(,"kind":"Submenu"})"), json::value("&File"));

  // A pointer to the live object, not a copy: the checks below read the results of later set_icon
  // calls through it.
  auto icon_model = std::static_pointer_cast<shell::MenuItem>(object(h, icon));
  ASSERT_TRUE(icon_model->icon);
  EXPECT_EQ(icon_model->icon->native_name, "User") << "the default image";
  // An image resource of the caller's table, then none.
  auto image = std::make_shared<shell::Image>(std::vector<std::uint8_t>(16, 9), 2, 2);
  // The image goes straight into the main window's table, the one in which a number given as an
  // icon is looked up. Its size fits: 2 x 2 pixels of four bytes are 16.
  auto image_rid = h.app->webview("main")->resources.add(image);
  ASSERT_TRUE(image_rid.ok());
  ok(h, "set_icon",
     R"({"rid":)" + rid_of(icon) + R"(,"kind":"Icon","icon":)" + std::to_string(*image_rid) + "}");
  ASSERT_TRUE(icon_model->icon && icon_model->icon->pixels);
  EXPECT_EQ(icon_model->icon->pixels->rgba->size(), 16u);
  // One byte short of 2 x 2 pixels. The image object can be made and stored like this; the size is
  // checked when the icon is set, before the old icon is touched.
  auto short_image = std::make_shared<shell::Image>(std::vector<std::uint8_t>(15, 9), 2, 2);
  auto short_rid = h.app->webview("main")->resources.add(short_image);
  EXPECT_EQ(
      error(h, "set_icon",
            R"({"rid":)" + rid_of(icon) + R"(,"kind":"Icon","icon":)" + std::to_string(*short_rid) + "}"),
      "invalid image: 2x2 pixels need 16 bytes of RGBA data, but 15 were given");
  EXPECT_EQ(icon_model->icon->pixels->rgba->size(), 16u) << "a refused image changes nothing";
  // A submenu may have an icon too, whereas a plain MenuItem is refused one in the test above.
  ok(h, "set_icon", R"({"rid":)" + rid_of(sub) + R"(,"kind":"Submenu","icon":"Folder"})");
  // Leaving the icon out removes it. The default image "User" belongs to creation only and does
  // not come back.
  ok(h, "set_icon", R"({"rid":)" + rid_of(icon) + R"(,"kind":"Icon"})");
  EXPECT_FALSE(icon_model->icon);
  EXPECT_EQ(std::static_pointer_cast<shell::Submenu>(object(h, sub))->icon->native_name, "Folder");
}

TEST(MenuCommands, PredefinedLabelsCarryTheApplicationsName) {
  BridgeHarness h;
  struct Case {
    const char* item;
    const char* text;
  };
  // The application's name is part of the labels for Hide, Quit and About. Maximize is labelled
  // "Zoom", and Cut keeps its mnemonic mark.
  for (const auto& c : std::vector<Case>{{R"("Hide")", "Hide Morvel"},
                                         {R"("Quit")", "Quit Morvel"},
                                         {R"({"About":null})", "About Morvel"},
                                         {R"("Maximize")", "Zoom"},
                                         {R"("HideOthers")", "Hide Others"},
                                         {R"("ShowAll")", "Show All"},
                                         {R"("Services")", "Services"},
                                         {R"("Cut")", "Cu&t"}}) {
    auto made = make(h, "Predefined", std::string(R"({"item":)") + c.item + "}");
    EXPECT_EQ(ok(h, "text", R"({"rid":)" + rid_of(made) + R"(,"kind":"Predefined"})"), json::value(c.text))
        << c.item;
  }
  auto labelled = make(h, "Predefined", R"({"item":"Copy","text":"Dupe"})");
  EXPECT_EQ(ok(h, "text", R"({"rid":)" + rid_of(labelled) + R"(,"kind":"Predefined"})"), json::value("Dupe"));
  // A text given is the label, even an empty one; only an absent text (or
  // null) leaves the kind's own.
  auto empty = make(h, "Predefined", R"({"item":"Copy","text":""})");
  EXPECT_EQ(ok(h, "text", R"({"rid":)" + rid_of(empty) + R"(,"kind":"Predefined"})"), json::value(""));
  auto null_text = make(h, "Predefined", R"({"item":"Copy","text":null})");
  EXPECT_EQ(ok(h, "text", R"({"rid":)" + rid_of(null_text) + R"(,"kind":"Predefined"})"),
            json::value("&Copy"));
  // The same rule for items described inside a container's payload, which are decoded by another
  // path than the options of "new".
  auto holder = make(h, "Submenu", R"({"text":"S","items":[{"item":"Paste","text":""},{"item":"Paste"}]})");
  EXPECT_EQ(texts(h, holder, "Submenu"), (std::vector<std::string>{"", "&Paste"}));
}

TEST(MenuCommands, CreateDefaultHasSixSubmenusWithTheReservedIds) {
  BridgeHarness h;
  auto menu = ok(h, "create_default", "{}");
  auto items = ok(h, "items", R"({"rid":)" + rid_of(menu) + R"(,"kind":"Menu"})");
  ASSERT_EQ(items.as_array().size(), 6u);
  std::vector<std::string> titles;
  for (const auto& s : items.as_array()) {
    EXPECT_EQ(s.at(2), json::value("Submenu"));
    titles.push_back(std::string(
        ok(h, "text", R"({"rid":)" + json::serialize(s.at(0)) + R"(,"kind":"Submenu"})").as_string()));
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"Morvel", "File", "Edit", "View", "Window", "Help"}));
  // The window and help menus are recognized by their ids and not by their titles, so these two
  // have to carry the reserved ones.
  EXPECT_EQ(id_of(items.at(4)), shell::kWindowMenuId);
  EXPECT_EQ(id_of(items.at(5)), shell::kHelpMenuId);
  auto app = ok(h, "items", R"({"rid":)" + json::serialize(items.at(0).at(0)) + R"(,"kind":"Submenu"})");
  // The counts in this test include separators, since "items" lists them like other children.
  ASSERT_EQ(app.as_array().size(), 8u);
  auto window = ok(h, "items", R"({"rid":)" + json::serialize(items.at(4).at(0)) + R"(,"kind":"Submenu"})");
  EXPECT_EQ(window.as_array().size(), 4u);
  EXPECT_TRUE(ok(h, "items", R"({"rid":)" + json::serialize(items.at(5).at(0)) + R"(,"kind":"Submenu"})")
                  .as_array()
                  .empty());
}

TEST(MenuCommands, SetAsAppMenuInstallsAndAnswersThePreviousBar) {
  BridgeHarness h;
  auto menu = make(h, "Menu", R"({"items":[{"text":"Page","items":[{"text":"One"}]}]})");
  // The answer is a reference to the bar that was installed until now. The harness starts with one
  // of two submenus, the first of them Edit, and the page can open and reinstall it.
  auto previous = ok(h, "set_as_app_menu", R"({"rid":)" + rid_of(menu) + "}");
  ASSERT_TRUE(previous.is_array());
  auto old_items = ok(h, "items", R"({"rid":)" + rid_of(previous) + R"(,"kind":"Menu"})");
  ASSERT_EQ(old_items.as_array().size(), 2u);
  EXPECT_EQ(ok(h, "text", R"({"rid":)" + json::serialize(old_items.at(0).at(0)) + R"(,"kind":"Submenu"})"),
            json::value("Edit"));
  // The fake platform's state is read on the loop, and a copy is brought back to the test.
  auto installed = h.on_loop([&] { return h.fake->menu; });
  ASSERT_TRUE(installed);
  ASSERT_EQ(installed->submenus.size(), 1u);
  EXPECT_EQ(installed->submenus[0].label, "Page");
  // Installing the old bar again answers the menu it displaces. The ids are compared, since the
  // resource ids of two answers may differ for one object.
  auto again = ok(h, "set_as_app_menu", R"({"rid":)" + rid_of(previous) + "}");
  EXPECT_EQ(id_of(again), id_of(menu));

  // The window's own menu: recorded, answered back, nothing shown.
  EXPECT_TRUE(ok(h, "set_as_window_menu", R"({"rid":)" + rid_of(menu) + "}").is_null());
  EXPECT_EQ(id_of(ok(h, "set_as_window_menu", R"({"rid":)" + rid_of(menu) + R"(,"window":"main"})")),
            id_of(menu));
  EXPECT_TRUE(ok(h, "set_as_window_menu", R"({"rid":)" + rid_of(menu) + R"(,"window":"nope"})").is_null());
}

TEST(MenuCommands, AnInstalledMenuChangesInPlace) {
  BridgeHarness h;
  auto menu =
      make(h, "Menu", R"({"items":[{"text":"Page","id":"page","items":[{"text":"One","id":"one"}]}]})");
  ok(h, "set_as_app_menu", R"({"rid":)" + rid_of(menu) + "}");
  auto page = ok(h, "get", R"({"rid":)" + rid_of(menu) + R"(,"kind":"Menu","id":"page"})");
  auto one = ok(h, "get", R"({"rid":)" + rid_of(page) + R"(,"kind":"Submenu","id":"one"})");
  // Clears the record of native calls after the installation, so that the list compared below
  // holds only what the three changes caused.
  h.on_loop([&] {
    h.fake->calls.clear();
    return 0;
  });
  ok(h, "set_text", R"({"rid":)" + rid_of(one) + R"(,"kind":"MenuItem","text":"Uno"})");
  ok(h, "set_enabled", R"({"rid":)" + rid_of(one) + R"(,"kind":"MenuItem","enabled":false})");
  ok(h, "append", R"({"rid":)" + rid_of(page) + R"(,"kind":"Submenu","items":[{"text":"Two"}]})");
  // A copy of the whole bar taken on the loop, so the checks below need no further turn there.
  auto bar = h.on_loop([&] { return *h.fake->menu; });
  EXPECT_EQ(h.on_loop([&] { return h.fake->calls; }),
            (std::vector<std::string>{"update_menu_node", "update_menu_node", "insert_menu_children"}))
      << "no menu bar was rebuilt";
  ASSERT_EQ(bar.submenus[0].children.size(), 2u);
  EXPECT_EQ(bar.submenus[0].children[0].label, "Uno");
  EXPECT_FALSE(bar.submenus[0].children[0].enabled);
  EXPECT_EQ(bar.submenus[0].children[1].label, "Two");
  // A menu nobody sees changes nothing native.
  auto other = make(h, "MenuItem", R"({"text":"X"})");
  ok(h, "set_text", R"({"rid":)" + rid_of(other) + R"(,"kind":"MenuItem","text":"Y"})");
  // The count is still that of the three calls above: the item belongs to no shown menu, so its
  // change stays in the model.
  EXPECT_EQ(h.on_loop([&] { return h.fake->calls.size(); }), 3u);
}

// Each change of a shown submenu's children reaches the backend as that
// change alone, at the place the model has it, and what is shown stays what
// the model holds.
TEST(MenuCommands, ChildrenOfAShownMenuComeAndGoOneByOne) {
  BridgeHarness h;
  auto menu = make(h, "Menu", R"({"items":[{"text":"Page","id":"page","items":[{"text":"A","id":"a"}]}]})");
  ok(h, "set_as_app_menu", R"({"rid":)" + rid_of(menu) + "}");
  const std::string page =
      rid_of(ok(h, "get", R"({"rid":)" + rid_of(menu) + R"(,"kind":"Menu","id":"page"})"));
  // Made before the cases run and inserted by reference in one of them. A native entry is still
  // made for it at that point, because it is shown for the first time.
  const std::string b = rid_of(make(h, "MenuItem", R"({"text":"B"})"));
  // Reads what the platform shows, not what the model holds. Separators become "-" so that their
  // places can be checked as well.
  auto shown = [&] {
    return h.on_loop([&] {
      std::vector<std::string> labels;
      for (const auto& n : h.fake->menu->submenus[0].children)
        labels.push_back(n.kind == platform::MenuNode::Kind::Separator ? "-" : n.label);
      return labels;
    });
  };
  struct Case {
    std::string command, body;
    std::vector<std::string> labels;
    std::size_t made;  // entries the backend made for it
  };
  const std::string at = R"({"rid":)" + page + R"(,"kind":"Submenu",)";
  // The rows build on one another and must stay in this order. Position 3 in 2, 1, A, C, D puts
  // the separator after A and B right behind it. "Sub" makes two entries, itself and "Inner",
  // though only one label appears at this level. The last row asks for position 5 of five
  // children, one past the end.
  const Case cases[] = {
      {"append", at + R"("items":[{"text":"C"},{"text":"D"}]})", {"A", "C", "D"}, 2},
      {"prepend", at + R"("items":[{"text":"1"},{"text":"2"}]})", {"2", "1", "A", "C", "D"}, 2},
      {"insert",
       at + R"("position":3,"items":[{"item":"Separator"},[)" + b + R"(,"MenuItem"]]})",
       {"2", "1", "A", "-", "B", "C", "D"},
       2},
      {"insert",
       at + R"("position":99,"items":[{"text":"Sub","items":[{"text":"Inner"}]}]})",
       {"2", "1", "A", "-", "B", "C", "D", "Sub"},
       2},
      {"remove_at", at + R"("position":0})", {"1", "A", "-", "B", "C", "D", "Sub"}, 0},
      {"remove", at + R"("item":[)" + b + R"(,"MenuItem"]})", {"1", "A", "-", "C", "D", "Sub"}, 0},
      {"remove_at", at + R"("position":2})", {"1", "A", "C", "D", "Sub"}, 0},
      {"remove_at", at + R"("position":5})", {"1", "A", "C", "D", "Sub"}, 0},  // none there: nothing
  };
  for (const Case& c : cases) {
    // The number of entries made is a running total, so it is noted before the command and
    // subtracted afterwards.
    const std::size_t before = h.on_loop([&] {
      h.fake->calls.clear();
      return h.fake->menu_entries_made;
    });
    ok(h, c.command, c.body);
    EXPECT_EQ(shown(), c.labels) << c.command << " " << c.body;
    const auto [calls, made] = h.on_loop([&] { return std::pair(h.fake->calls, h.fake->menu_entries_made); });
    EXPECT_EQ(made - before, c.made) << c.command << " " << c.body;
    // Only the two calls that add or remove children are allowed; refilling the submenu or setting
    // the bar again would fail here. A command that changes nothing may have no call at all.
    for (const auto& call : calls)
      EXPECT_TRUE(call == "insert_menu_children" || call == "remove_menu_children")
          << c.command << " " << c.body << ": " << call;
  }
}

// A menu too large to be shown whole (past the rendering's budget) is sent
// again whole on a change, so that what shows is always what its rendering
// says; below the budget only the change is.
TEST(MenuCommands, AMenuPastTheBudgetIsShownAgainWhole) {
  BridgeHarness h;
  std::string items;
  // The loop stops one short and the next line adds "last" without a comma, which gives exactly
  // kMaxShownNodes children and a valid JSON list.
  for (std::size_t i = 0; i + 1 < shell::kMaxShownNodes; ++i) items += R"({"text":"x"},)";
  items += R"({"text":"last"})";
  auto menu = make(h, "Menu", R"({"items":[{"text":"Big","id":"big","items":[)" + items + "]}]}");
  ok(h, "set_as_app_menu", R"({"rid":)" + rid_of(menu) + "}");
  const std::string big = rid_of(ok(h, "get", R"({"rid":)" + rid_of(menu) + R"(,"kind":"Menu","id":"big"})"));
  // Answers the native calls that one command causes. The body is only the tail of the object,
  // with its closing brace; the start with the submenu's rid and kind is added here.
  auto calls_for = [&](const std::string& command, const std::string& body) {
    h.on_loop([&] {
      h.fake->calls.clear();
      return 0;
    });
    ok(h, command, R"({"rid":)" + big + R"(,"kind":"Submenu",)" + body);
    return h.on_loop([&] { return h.fake->calls; });
  };
  using Calls = std::vector<std::string>;
  // kMaxShownNodes children: all shown; one more is past the budget.
  EXPECT_EQ(calls_for("append", R"("items":[{"text":"over"}]})"), Calls{"set_menu_children"});
  // The model now holds one child more than the limit, while the platform shows exactly the limit.
  EXPECT_EQ(h.on_loop([&] { return h.fake->menu->submenus[0].children.size(); }), shell::kMaxShownNodes);
  // Back to the budget: the removal is shown as a refill, the next as itself.
  EXPECT_EQ(calls_for("remove_at", R"("position":0})"), Calls{"set_menu_children"});
  // The refill before this showed all the children again, so shown and held agree and one removal
  // can be passed on as it is.
  EXPECT_EQ(calls_for("remove_at", R"("position":0})"), Calls{"remove_menu_children"});
  // The child that was cut off at first is now the last one shown, which proves that the refill
  // brought it in.
  EXPECT_EQ(h.on_loop([&] { return h.fake->menu->submenus[0].children.back().label; }), "over");
}

// ---------------------------------------------------------------- choices

TEST(MenuChannels, ChoicesReachTheLatestChannelOfTheirId) {
  BridgeHarness h;
  auto menu =
      make(h, "Menu",
           R"({"items":[{"text":"Page","items":[{"text":"One","id":"one","handler":"__CHANNEL__:11"},)"
           R"({"text":"Mark","id":"mark","checked":false,"handler":"__CHANNEL__:12"},{"item":"Copy"},)"
           R"({"text":"Quiet","id":"quiet"}]}]})");
  ok(h, "set_as_app_menu", R"({"rid":)" + rid_of(menu) + "}");
  // Chooses an entry as the platform would, by the key of the shown node with this label. Scripts
  // are cleared first, so a later wait can only find what this choice sent. A label that is not
  // shown fails the test without a null pointer being followed.
  auto choose = [&](const char* label) {
    h.clear_scripts();
    h.on_loop([&] {
      const auto* node = h.fake->shown_labelled(label);
      EXPECT_NE(node, nullptr) << label;
      if (node) h.fake->menu_item_chosen(node->key);
      return 0;
    });
  };
  choose("One");
  auto sent = h.wait_script("runCallback(11,");
  ASSERT_TRUE(sent);
  // The message is the item's id, and the index counts a channel's messages from 0.
  EXPECT_NE(sent->find(R"({message:"one",index:0})"), std::string::npos) << *sent;

  // The check item's mark changes first, in the model and on screen.
  choose("Mark");
  ASSERT_TRUE(h.wait_script(R"(runCallback(12,{message:"mark",index:0}))"));
  // Finds the check item again through the commands: the bar's first submenu, then the child with
  // the id "mark".
  auto mark =
      ok(h, "get",
         R"({"rid":)" +
             json::serialize(ok(h, "items", R"({"rid":)" + rid_of(menu) + R"(,"kind":"Menu"})").at(0).at(0)) +
             R"(,"kind":"Submenu","id":"mark"})");
  EXPECT_EQ(ok(h, "is_checked", R"({"rid":)" + rid_of(mark) + "}"), json::value(true));
  EXPECT_TRUE(h.on_loop([&] { return h.fake->shown_labelled("Mark")->checked; }));

  // A later registration under the same identifier replaces the earlier one,
  // whose channel ends.
  make(h, "MenuItem", R"({"id":"one"})", R"("handler":"__CHANNEL__:13")");
  // The end carries index 1 because channel 11 has already sent its message with index 0.
  ASSERT_TRUE(h.wait_script("runCallback(11,{end:true,index:1})"));
  // The shown entry is still the old item; the new one with the same id was never put into a menu.
  // The choice arrives on channel 13 all the same, because channels are kept by id and not by
  // object.
  choose("One");
  ASSERT_TRUE(h.wait_script(R"(runCallback(13,{message:"one",index:0}))"));

  // A standard item does its native action and sends nothing; an item without
  // a channel sends nothing either.
  choose("Copy");
  choose("Quiet");
  EXPECT_EQ(h.on_loop([&] { return h.fake->actions; }),
            (std::vector<platform::StandardAction>{platform::StandardAction::Copy}));
  // Takes one more turn of the loop after the choices before the scripts are searched for
  // callbacks that must not be there.
  h.on_loop([] { return 0; });
  for (const auto& s : h.scripts()) EXPECT_EQ(s.find("runCallback"), std::string::npos) << s;
}

TEST(MenuChannels, PopupShowsAtTheContentPointAndItsChoicesArrive) {
  BridgeHarness h;
  auto menu = make(h, "Submenu",
                   R"({"text":"ctx","items":[{"text":"Here","id":"here","handler":"__CHANNEL__:21"}]})");
  const std::string r = R"({"rid":)" + rid_of(menu) + R"(,"kind":"Submenu")";
  // A submenu can be popped up by itself. The command answers null; what was shown is read from
  // the fake platform, where a logical point arrives unchanged.
  EXPECT_TRUE(ok(h, "popup", r + R"(,"at":{"Logical":{"x":10,"y":20}}})").is_null());
  auto popup = h.on_loop([&] { return h.fake->popup; });
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->window, h.fake->windows.begin()->first);
  EXPECT_EQ(popup->at, (platform::LogicalPosition{10, 20}));
  ASSERT_EQ(popup->menu.children.size(), 1u);
  EXPECT_EQ(popup->menu.children[0].label, "Here");

  h.on_loop([&] {
    // At a scale of 2 the physical point 10, -20 becomes the logical point 5, -10. Negative
    // coordinates are kept, not clamped.
    h.fake->scale_becomes(h.fake->windows.begin()->first, 2.0);
    return 0;
  });
  ok(h, "popup", r + R"(,"at":{"Physical":{"x":10,"y":-20}}})");
  EXPECT_EQ(h.on_loop([&] { return h.fake->popup->at; }), (platform::LogicalPosition{5, -10}));
  ok(h, "popup", r + "}");
  EXPECT_FALSE(h.on_loop([&] { return h.fake->popup->at; })) << "at the pointer";
  h.on_loop([&] {
    // Forgets the earlier popup, since otherwise the check after the unknown window would find the
    // old one.
    h.fake->popup.reset();
    return 0;
  });
  EXPECT_TRUE(ok(h, "popup", r + R"(,"window":"nope"})").is_null());
  EXPECT_FALSE(h.on_loop([&] { return h.fake->popup.has_value(); })) << "an unknown window shows nothing";
  EXPECT_EQ(
      error(h, "popup", r + R"(,"at":{"Screen":{"x":1,"y":2}}})"),
      "invalid args `at` for command `popup`: unknown variant `Screen`, expected `Physical` or `Logical`");

  // Shown once more because the popup was cleared above and the choice needs the key of an entry
  // that is on show.
  ok(h, "popup", r + "}");
  h.on_loop([&] {
    h.fake->menu_item_chosen(h.fake->popup->menu.children[0].key);
    return 0;
  });
  EXPECT_TRUE(h.wait_script(R"(runCallback(21,{message:"here",index:0}))"));
}

TEST(MenuChannels, AboutOpensThePanelFromItsRecord) {
  BridgeHarness h;
  auto menu = make(
      h, "Menu",
      R"({"items":[{"text":"App","items":[{"item":{"About":{"name":"Demo","version":"2.0","authors":["Ann"],)"
      R"("icon":{"Rgba":{"rgba":[1,2,3,4],"width":1,"height":1}}}},"text":"About it"},{"item":{"About":null}}]}]})");
  ok(h, "set_as_app_menu", R"({"rid":)" + rid_of(menu) + "}");
  // The entries are found by label: the first has the text it was given, the second the default
  // one with the application's name. Both choices run in one turn of the loop, and the panels are
  // recorded in that order.
  auto panels = h.on_loop([&] {
    h.fake->menu_item_chosen(h.fake->shown_labelled("About it")->key);
    h.fake->menu_item_chosen(h.fake->shown_labelled("About Morvel")->key);
    return h.fake->about_panels;
  });
  ASSERT_EQ(panels.size(), 2u);
  EXPECT_EQ(panels[0].name, "Demo");
  EXPECT_EQ(panels[0].version, "2.0");
  EXPECT_EQ(panels[0].authors, (std::vector<std::string>{"Ann"}));
  ASSERT_TRUE(panels[0].icon);
  EXPECT_EQ(panels[0].icon->width, 1u);
  // An About item with a null record falls back on the application's own name, version and icon,
  // while the first panel shows what its record gave.
  EXPECT_EQ(panels[1].name, "Morvel") << "the application's own";
  EXPECT_EQ(panels[1].version, "0.1.0");
  ASSERT_TRUE(panels[1].icon) << "the application's icon";
  EXPECT_EQ(panels[1].icon->width, 32u);
}

// ---------------------------------------------------------------- access

TEST(MenuFamilies, TrayIsNotFoundAndBothAreRefusedToRemotePages) {
  BridgeHarness h;
  for (const char* command :
       {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
        "set_temp_dir_path", "set_icon_as_template", "set_show_menu_on_left_click"}) {
    // Nothing is decoded: not even a body that is no object.
    auto r = h.invoke(std::string("plugin:tray|") + command, "[1,2]")->wait();
    ASSERT_TRUE(r);
    EXPECT_EQ(body_of(*r), R"("plugin tray not found")") << command;
    // The same command from a remote page gets the access refusal and not "plugin tray not found":
    // access is decided before the family is looked up, so the page does not learn whether the
    // family exists.
    auto remote = h.invoke(std::string("plugin:tray|") + command, "{}", kRemote)->wait();
    EXPECT_EQ(body_of(*remote), "\"Command plugin:tray|" + std::string(command) + " not allowed by ACL\"");
  }
  auto refused = call(h, "new", R"({"kind":"MenuItem","handler":"__CHANNEL__:1"})", kRemote);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value, json::value("Command plugin:menu|new not allowed by ACL"));
  // The table starts out empty and the refused "new" added nothing, so the count is 0 and not
  // merely unchanged.
  EXPECT_EQ(h.app->webview("main")->resources.size(), 0u) << "nothing created";
}
