#include "commands/image/image_commands.hpp"

#include "commands/common/command_table.hpp"
#include "shell/image.hpp"

namespace morvel::commands {

namespace {

using bridge::Invocation;
using bridge::InvokeResponse;

// The image under "rid" in the calling web view's table (not its window's or
// the application's).
Result<std::shared_ptr<shell::Image>> caller_image(const Invocation& c) {
  MORVEL_TRY(rid, c.args().required<std::uint32_t>("rid"));
  return c.webview->resources.lookup<shell::Image>(*rid);
}

InvokeResponse image_new(const Invocation& c) {
  auto args = c.args();
  MORVEL_TRY_OR(rgba, args.required<std::vector<std::uint8_t>>("rgba"), bridge::error_reply);
  MORVEL_TRY_OR(width, args.required<std::uint32_t>("width"), bridge::error_reply);
  MORVEL_TRY_OR(height, args.required<std::uint32_t>("height"), bridge::error_reply);
  // Kept as given: a byte count that does not fit the size is refused when
  // something draws the image, not here.
  auto image = std::make_shared<shell::Image>(std::move(*rgba), *width, *height);
  MORVEL_TRY_OR(rid, c.webview->resources.add(std::move(image)), bridge::error_reply);
  return bridge::json_reply(*rid);
}

// Raw bytes, copied only once the call's budget has room for them.
InvokeResponse rgba(const Invocation& c) {
  MORVEL_TRY_OR(image, caller_image(c), bridge::error_reply);
  MORVEL_TRY_OR(room, c.reserve_reply((*image)->rgba().size()), bridge::error_reply);
  return bridge::BytesReply{(*image)->rgba()};
}

InvokeResponse size(const Invocation& c) {
  MORVEL_TRY_OR(image, caller_image(c), bridge::error_reply);
  return bridge::json_reply(json::object{{"width", (*image)->width()}, {"height", (*image)->height()}});
}

// No image decoder is built in: both readers refuse, without decoding
// their arguments.
InvokeResponse from_bytes(const Invocation&) { return bridge::error_reply(std::string(kNoImageFromBytes)); }
InvokeResponse from_path(const Invocation&) { return bridge::error_reply(std::string(kNoImageFromPath)); }

constexpr CommandRow kImageCommands[] = {
    {"new", image_new}, {"rgba", rgba}, {"size", size}, {"from_bytes", from_bytes}, {"from_path", from_path},
};

}  // namespace

void register_image(bridge::Family& family) { add_commands(family, kImageCommands); }

}  // namespace morvel::commands
