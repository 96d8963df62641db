#include "bridge/channels.hpp"

#include "bridge/fallback.hpp"
#include "bridge/numbers.hpp"
#include "util/names.hpp"

namespace morvel::bridge {

namespace {

std::string js_string(std::string_view text) { return json::serialize(json::string(text)); }

std::string bridge_global() { return "window[" + js_string(names::kBridgeGlobal) + "]"; }

std::string byte_array(const Bytes& bytes) {
  std::string s = "[";
  s.reserve(bytes.size() * 4 + 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) s += ',';
    s += std::to_string(bytes[i]);
  }
  s += ']';
  return s;
}

}  // namespace

Channel::Channel(Channels& owner, std::uint32_t callback, const shell::WebviewPtr& webview)
    : owner_(owner), callback_(callback), webview_(webview), page_(webview ? webview->page() : 0) {}

Channel::~Channel() {
  (void)evaluate(bridge_global() + ".runCallback(" + std::to_string(callback_) +
                 ",{end:true,index:" + std::to_string(counter_.load()) + "});");
}

Status Channel::evaluate(std::string script) const {
  auto view = webview_.lock();
  if (!view) return err("webview not found");
  return owner_.app().scripts().evaluate_script(view, std::move(script), page_);
}

Status Channel::send_json(const json::value& message) { return send(json_text(message)); }
Status Channel::send_bytes(Bytes bytes) { return send(std::move(bytes)); }

Status Channel::send(std::variant<std::string, Bytes> message) {
  const std::uint64_t index = counter_.fetch_add(1);
  const std::string run = bridge_global() + ".runCallback(" + std::to_string(callback_) + ",";
  const std::string tail = ",index:" + std::to_string(index) + "});";
  std::string script;
  if (auto* text = std::get_if<std::string>(&message); text && text->size() < kDirectJsonLimit) {
    script = run + "{message:" + member_safe_expression(*text) + tail;
  } else if (auto* bytes = std::get_if<Bytes>(&message); bytes && bytes->size() < kDirectBytesLimit) {
    script = run + "{message:new Uint8Array(" + byte_array(*bytes) + ").buffer" + tail;
  } else {
    auto view = webview_.lock();
    if (!view || view->page() != page_) return err("webview not found");
    const std::uint32_t id = owner_.park(view.get(), std::move(message));
    script = bridge_global() + ".invoke(" + js_string(names::kChannelFetchCommand) + ",null,{headers:{" +
             js_string(names::kChannelIdHeader) + ":" + js_string(std::to_string(id)) +
             "}}).then(function(r){" + run + "{message:r" + tail + "}).catch(function(e){console.error(e);});";
  }
  return evaluate(std::move(script));
}

Result<ChannelPtr> Channels::channel_from(const json::value& value, const shell::WebviewPtr& view) {
  if (!value.is_string()) return invalid_type(value, "a string");
  auto id = parse_channel_value(value.get_string());
  if (!id) return std::move(id).error();
  return std::make_shared<Channel>(*this, *id, view);
}

std::uint32_t Channels::park(const shell::Webview* owner, std::variant<std::string, Bytes> message) {
  const std::uint32_t id = next_data_id_.fetch_add(1);
  std::lock_guard lock(mutex_);
  queue_.insert_or_assign(id, Parked{owner, std::move(message)});
  return id;
}

void Channels::drop_parked(const shell::Webview* owner) {
  std::lock_guard lock(mutex_);
  std::erase_if(queue_, [owner](const auto& entry) { return entry.second.owner == owner; });
}

void Channels::install() {
  auto& hooks = app().hooks();
  hooks.page_gone.add([this](const shell::WebviewPtr& view) { drop_parked(view.get()); });
}

std::optional<std::variant<std::string, Bytes>> Channels::take(std::uint32_t id) {
  std::lock_guard lock(mutex_);
  auto it = queue_.find(id);
  if (it == queue_.end()) return std::nullopt;
  auto message = std::move(it->second.message);
  queue_.erase(it);
  return message;
}

std::size_t Channels::parked() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void Channels::register_family(Family& family) {
  family.command("fetch", [this](const Invocation& c) -> InvokeResponse {
    const std::string* header = find_header(c.request.headers, names::kChannelIdHeader);
    // Absent, empty, not visible ASCII or not a decimal u32: all the same refusal.
    std::optional<std::uint32_t> id = header ? parse_decimal_u32(*header) : std::nullopt;
    if (!id) return error_reply("missing channel id header");
    auto message = take(*id);
    if (!message) return error_reply("data not found");
    if (auto* text = std::get_if<std::string>(&*message)) return JsonReply{std::move(*text)};
    return BytesReply{std::move(std::get<Bytes>(*message))};
  }, Runs::AtOnce);  // one locked removal: answered without a trip through the task pool
}

}  // namespace morvel::bridge
