#pragma once
// Channels: a command keeps a channel and sends numbered messages to the
// page's handler; small ones directly as scripts, large ones parked natively
// and fetched by the page with the channel-fetch command. Dropping the last
// native reference sends the end marker.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <variant>

#include "bridge/bridge.hpp"
#include "bridge/numbers.hpp"

namespace morvel::bridge {

class Channels;

class Channel {
 public:
  // A channel to the handler `callback` of `page`, a page of `webview`.
  Channel(Channels& owner, std::uint32_t callback, const shell::WebviewPtr& webview, std::uint64_t page);
  ~Channel();  // the end marker
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Any thread. Fails when the script cannot be handed to the page (it has
  // ended, its web view has been closed, or the loop has ended).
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
  explicit Channels(Bridge& bridge);

  // The channel-fetch command.
  void register_family(Family& family);
  // Hooks: the parked messages of a page that is gone go with it.
  void install();

  // Reads a channel argument ("__CHANNEL__:<id>") for the page that made the call.
  [[nodiscard]] Result<ChannelPtr> channel_from(const json::value& value, const Invocation& call);
  // The same for `page` of `view`.
  [[nodiscard]] Result<ChannelPtr> channel_from(const json::value& value, const shell::WebviewPtr& view,
                                                std::uint64_t page);

  // Parks a message for `page` of `view`; returns its data identifier, drawn
  // from the operating system's random source (an identifier in use is drawn
  // again), or the source's failure.
  using Message = std::variant<std::string, Bytes>;
  [[nodiscard]] Result<std::uint32_t> park(const shell::WebviewPtr& view, std::uint64_t page,
                                           Message message);
  // Removes and returns a message parked for `page` of `view`; nothing for an
  // identifier that names no message, or one parked for another web view or
  // page (which stays parked for its own).
  [[nodiscard]] std::optional<Message> take(const shell::WebviewPtr& view, std::uint64_t page,
                                            std::uint32_t id);
  // Drops the messages parked for pages of `view` that have ended (and any
  // whose web view is gone).
  void drop_parked(const shell::WebviewPtr& view);
  [[nodiscard]] std::size_t parked() const;

  [[nodiscard]] shell::App& app() { return bridge_.app(); }

  // Tests draw identifiers from a source of their own.
  using RandomSource = std::function<Result<std::uint32_t>()>;
  void set_random_source(RandomSource random) { random_ = std::move(random); }

 private:
  struct Parked {
    std::weak_ptr<shell::Webview> view;  // the web view it was parked for
    std::uint64_t page = 0;              // and its page
    Message message;
  };
  Bridge& bridge_;
  RandomSource random_;
  mutable std::mutex mutex_;
  std::unordered_map<std::uint32_t, Parked> queue_;
};

}  // namespace morvel::bridge
