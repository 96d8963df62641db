#pragma once
// Channels: a command keeps a channel and sends numbered messages to the
// page's handler; small ones directly as scripts, large ones parked natively
// and fetched by the page with the channel-fetch command. Dropping the last
// native reference sends the end marker.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <variant>

#include "bridge/bridge.hpp"
#include "bridge/numbers.hpp"

namespace morvel::bridge {

class Channels;

// Messages below these sizes go directly into a script.
inline constexpr std::size_t kDirectJsonLimit = 8192;
inline constexpr std::size_t kDirectBytesLimit = 1024;

class Channel {
 public:
  Channel(Channels& owner, std::uint32_t callback, const shell::WebviewPtr& webview);
  ~Channel();  // the end marker
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Any thread. Fails when the script cannot be handed to the web view (its
  // page's web view has been closed, or the loop has ended).
  Status send_json(const json::value& message);
  Status send_bytes(Bytes bytes);

  [[nodiscard]] std::uint32_t callback() const { return callback_; }
  [[nodiscard]] std::uint64_t sent() const { return counter_.load(); }

 private:
  Status send(std::variant<std::string, Bytes> message);
  Status evaluate(std::string script) const;

  Channels& owner_;
  const std::uint32_t callback_;
  // The web view whose page registered the handler; never another that later
  // takes its label, nor a later page of the same web view.
  const std::weak_ptr<shell::Webview> webview_;
  const std::uint64_t page_;
  std::atomic<std::uint64_t> counter_{0};
};
using ChannelPtr = std::shared_ptr<Channel>;

class Channels {
 public:
  explicit Channels(Bridge& bridge) : bridge_(bridge) {}

  // The channel-fetch command.
  void register_family(Family& family);
  // Hooks: the parked messages of a page that is gone go with it.
  void install();

  // Reads a channel argument ("__CHANNEL__:<id>") for the calling web view.
  [[nodiscard]] Result<ChannelPtr> channel_from(const json::value& value, const shell::WebviewPtr& view);

  // Parks a message for a page of `owner`; returns its data identifier.
  std::uint32_t park(const shell::Webview* owner, std::variant<std::string, Bytes> message);
  // Drops the parked messages of `owner`.
  void drop_parked(const shell::Webview* owner);
  // Removes and returns a parked message.
  [[nodiscard]] std::optional<std::variant<std::string, Bytes>> take(std::uint32_t id);
  [[nodiscard]] std::size_t parked() const;

  [[nodiscard]] shell::App& app() { return bridge_.app(); }

 private:
  Bridge& bridge_;
  std::atomic<std::uint32_t> next_data_id_{0};
  mutable std::mutex mutex_;
  struct Parked {
    const shell::Webview* owner;  // compared only, never followed
    std::variant<std::string, Bytes> message;
  };
  std::unordered_map<std::uint32_t, Parked> queue_;
};


}  // namespace morvel::bridge
