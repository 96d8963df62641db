#include "commands/image/image_commands.hpp"

#include "shell/image.hpp"

namespace morvel::commands {

namespace {

using bridge::Invocation;
using bridge::InvokeResponse;

// The image under "rid" in the calling web view's table (not its window's or
// the application's).
Result<std::shared_ptr<shell::Image>> caller_image(const Invocation& c) {
  auto rid = c.args().required<std::uint32_t>("rid");
  if (!rid) return std::move(rid).error();
  return c.webview->resources.lookup<shell::Image>(*rid);
}

}  // namespace

void register_image(bridge::Family& family) {
  family.command("new", [](const Invocation& c) -> InvokeResponse {
    auto args = c.args();
    auto rgba = args.required<std::vector<std::uint8_t>>("rgba");
    if (!rgba) return bridge::error_reply(rgba.error().text);
    auto width = args.required<std::uint32_t>("width");
    if (!width) return bridge::error_reply(width.error().text);
    auto height = args.required<std::uint32_t>("height");
    if (!height) return bridge::error_reply(height.error().text);
    // Kept as given: a byte count that does not fit the size is refused when
    // something draws the image, not here.
    auto image = std::make_shared<shell::Image>(std::move(*rgba), *width, *height);
    auto rid = c.webview->resources.add(std::move(image));
    if (!rid) return bridge::error_reply(rid.error().text);
    return bridge::json_reply(*rid);
  });

  family.command("rgba", [](const Invocation& c) -> InvokeResponse {
    auto image = caller_image(c);
    if (!image) return bridge::error_reply(image.error().text);
    const auto& bytes = (*image)->rgba();
    json::array out;
    out.reserve(bytes.size());
    for (std::uint8_t b : bytes) out.emplace_back(b);
    return bridge::json_reply(out);
  });

  family.command("size", [](const Invocation& c) -> InvokeResponse {
    auto image = caller_image(c);
    if (!image) return bridge::error_reply(image.error().text);
    return bridge::json_reply(json::object{{"width", (*image)->width()}, {"height", (*image)->height()}});
  });

  // No image decoder is built in: both readers refuse, without decoding
  // their arguments.
  family.command("from_bytes",
                 [](const Invocation&) { return bridge::error_reply(std::string(kNoImageFromBytes)); });
  family.command("from_path",
                 [](const Invocation&) { return bridge::error_reply(std::string(kNoImageFromPath)); });
}

}  // namespace morvel::commands
