#pragma once
// The way from any thread to the main thread, over the platform's `post`:
// posting a task, and running one and waiting for its result. Commands use it
// for everything that touches a window (App::main_thread()).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "shell/platform/platform.hpp"
#include "util/page_limits.hpp"
#include "util/result.hpp"

namespace morvel::shell {

// What a command that needs the main thread answers when it cannot get there.
inline constexpr std::string_view kEventLoopClosed = "runtime error: the event loop has been closed";
inline constexpr std::string_view kFailedToReceive = "runtime error: failed to receive message from webview";
inline constexpr std::string_view kFailedToSend = "runtime error: failed to send message to the webview";

class MainThread {
 public:
  // `ending` says whether the application is ending (the exit was requested
  // or the loop has ended); it chooses the text of a refused task.
  MainThread(platform::Platform& platform, std::function<bool()> ending)
      : platform_(platform), ending_(std::move(ending)) {}

  // Whether the calling thread is the main thread.
  [[nodiscard]] bool is_current() const { return platform_.on_main_thread(); }

  // Posts `f` to the main thread. Fails, with the text of `unposted()`, when
  // the loop no longer takes tasks.
  [[nodiscard]] Status post(std::function<void()> f);
  // Why the loop refused a task: "the event loop has been closed" once the
  // application is ending, "failed to send message to the webview" before.
  [[nodiscard]] Error unposted() const;

  // Runs `f` on the main thread and waits for its result; at once when called
  // there. Fails, without running `f`, with the text of `unposted()` when the
  // loop refuses the task, and with "runtime error: failed to receive message
  // from webview" when the loop drops it unrun or has not started it within
  // `wait()`. A task that has started is waited for, so `f` may refer to the
  // caller's locals.
  template <class F>
  auto run(F&& f) -> Result<std::invoke_result_t<F&>>;

  // How long `run` waits for the loop to start its task.
  [[nodiscard]] std::chrono::milliseconds wait() const { return wait_.load(); }
  void set_wait(std::chrono::milliseconds wait) { wait_ = wait; }

 private:
  platform::Platform& platform_;
  std::function<bool()> ending_;
  std::atomic<std::chrono::milliseconds> wait_{limits::kMainThreadWait};
};

template <class F>
auto MainThread::run(F&& f) -> Result<std::invoke_result_t<F&>> {
  using R = std::invoke_result_t<F&>;
  static_assert(!std::is_void_v<R>, "return a value (Unit for none)");
  if (is_current()) return f();
  enum class Stage : std::uint8_t { Queued, Running, Done, Dropped, Abandoned };
  struct Call {
    std::remove_reference_t<F>* fn = nullptr;
    std::mutex mutex;
    std::condition_variable changed;
    Stage stage = Stage::Queued;
    std::optional<R> value;
  };
  // Destroyed with the last copy of the task: a task the loop drops unrun
  // marks the call dropped.
  struct Ticket {
    std::shared_ptr<Call> call;
    ~Ticket() {
      if (!call) return;
      std::lock_guard lock(call->mutex);
      if (call->stage != Stage::Queued) return;
      call->stage = Stage::Dropped;
      call->changed.notify_all();
    }
  };
  auto call = std::make_shared<Call>();
  call->fn = &f;
  auto ticket = std::make_shared<Ticket>();
  ticket->call = call;
  // The task holds the ticket alone: small enough for the function wrapper
  // to keep in place, without an allocation of its own.
  const bool posted = platform_.post([ticket] {
    Call& c = *ticket->call;
    {
      std::lock_guard lock(c.mutex);
      if (c.stage != Stage::Queued) return;  // the caller gave up waiting
      c.stage = Stage::Running;
    }
    R r = (*c.fn)();
    {
      std::lock_guard lock(c.mutex);
      c.value.emplace(std::move(r));
      c.stage = Stage::Done;
    }
    // Told once the lock is let go, so that the waiting thread does not wake
    // only to wait for it; the task's ticket keeps the call alive meanwhile.
    c.changed.notify_all();
  });
  ticket.reset();
  if (!posted) return unposted();
  std::unique_lock lock(call->mutex);
  auto settled = [&] { return call->stage == Stage::Done || call->stage == Stage::Dropped; };
  if (!call->changed.wait_for(lock, wait(), settled)) {
    if (call->stage == Stage::Queued) {
      call->stage = Stage::Abandoned;
      return err(std::string(kFailedToReceive));
    }
    call->changed.wait(lock, settled);  // running: it ends
  }
  if (call->stage == Stage::Dropped) return err(std::string(kFailedToReceive));
  return std::move(*call->value);
}

}  // namespace morvel::shell
