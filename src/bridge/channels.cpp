#include "bridge/channels.hpp"

#include "bridge/numbers.hpp"
#include "bridge/page_delivery.hpp"
#include "util/names.hpp"
#include "util/page_limits.hpp"
#include "util/random.hpp"

namespace morvel::bridge {

Channel::Channel(Channels& owner, std::uint32_t callback, const shell::WebviewPtr& webview,
                 std::uint64_t page)
    : owner_(owner), callback_(callback), webview_(webview), page_(page) {}

Channel::~Channel() { (void)evaluate(channel_end_script(callback_, counter_.load())); }

Status Channel::evaluate(std::string script) const {
  auto view = webview_.lock();
  if (!view) return err("webview not found");
  return owner_.app().scripts().deliver(view, {.page = page_, .text = std::move(script)});
}

Status Channel::send_json(const json::value& message) { return send(json_text(message)); }
Status Channel::send_bytes(Bytes bytes) { return send(std::move(bytes)); }

Status Channel::send(std::variant<std::string, Bytes> message) {
  const std::uint64_t index = counter_.fetch_add(1);
  std::string script;
  if (auto* text = std::get_if<std::string>(&message); text && text->size() < limits::kDirectJsonLimit) {
    script = channel_json_script(callback_, index, *text);
  } else if (auto* bytes = std::get_if<Bytes>(&message); bytes && bytes->size() < limits::kDirectBytesLimit) {
    script = channel_bytes_script(callback_, index, *bytes);
  } else {
    auto view = webview_.lock();
    if (!view || view->page() != page_) return err("webview not found");
    MORVEL_TRY(id, owner_.park(view, page_, std::move(message)));
    script = channel_fetch_script(callback_, index, *id);
  }
  return evaluate(std::move(script));
}

Result<ChannelPtr> Channels::channel_from(const json::value& value, const Invocation& call) {
  return channel_from(value, call.webview, call.page);
}

Result<ChannelPtr> Channels::channel_from(const json::value& value, const shell::WebviewPtr& view,
                                          std::uint64_t page) {
  if (!value.is_string()) return invalid_type(value, "a string");
  MORVEL_TRY(id, parse_channel_value(value.get_string()));
  return std::make_shared<Channel>(*this, *id, view, page);
}

Channels::Channels(Bridge& bridge) : bridge_(bridge), random_(util::os_random_u32) {}

Result<std::uint32_t> Channels::park(const shell::WebviewPtr& view, std::uint64_t page, Message message) {
  std::lock_guard lock(mutex_);
  for (int draw = 0; draw < shell::ResourceTable::kMaxDraws; ++draw) {
    MORVEL_TRY(id, random_());
    if (queue_.contains(*id)) continue;
    queue_.emplace(*id, Parked{view, page, std::move(message)});
    return *id;
  }
  return err("could not draw a channel data id: the random source keeps repeating ids already in use");
}

void Channels::drop_parked(const shell::WebviewPtr& view) {
  std::lock_guard lock(mutex_);
  const std::uint64_t page = view->page();
  std::erase_if(queue_, [&view, page](const auto& entry) {
    auto owner = entry.second.view.lock();
    return !owner || (owner == view && entry.second.page != page);
  });
}

void Channels::install() {
  auto& hooks = app().hooks();
  // What was parked for a page that has ended goes with it.
  hooks.page_gone.add([this](const shell::WebviewPtr& view) { drop_parked(view); });
}

std::optional<Channels::Message> Channels::take(const shell::WebviewPtr& view, std::uint64_t page,
                                                std::uint32_t id) {
  std::lock_guard lock(mutex_);
  auto it = queue_.find(id);
  if (it == queue_.end() || !view || it->second.view.lock() != view || it->second.page != page)
    return std::nullopt;
  auto message = std::move(it->second.message);
  queue_.erase(it);
  return message;
}

std::size_t Channels::parked() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void Channels::register_family(Family& family) {
  family.command(
      "fetch",
      [this](const Invocation& c) -> InvokeResponse {
        const std::string* header = find_header(c.request.headers, names::kChannelIdHeader);
        // Absent, empty, not visible ASCII or not a decimal u32: all the same refusal.
        std::optional<std::uint32_t> id = header ? parse_decimal_u32(*header) : std::nullopt;
        if (!id) return error_reply("missing channel id header");
        auto message = take(c.webview, c.page, *id);
        if (!message) return error_reply("data not found");
        if (auto* text = std::get_if<std::string>(&*message)) return JsonReply{std::move(*text)};
        return BytesReply{std::move(std::get<Bytes>(*message))};
      },
      Runs::AtOnce);  // one locked removal: answered without a trip through the task pool
}

}  // namespace morvel::bridge
