#pragma once
// The two ways one part of the program calls another that it must not know:
// `Listeners`, where any number may listen and each hears every call, and
// `Slot`, where exactly one handler answers (a second one replaces the first).
//
// Neither locks: handlers are installed while the program is built, or on the
// thread that calls them, never while another thread calls.
#include <cassert>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace morvel::util {

template <class... Args>
class Listeners {
 public:
  using Listener = std::function<void(Args...)>;

  // Adds a listener; it is called after those added before it.
  void add(Listener listener) { list_.push_back(std::make_shared<const Listener>(std::move(listener))); }
  // Calls every listener in the order they were added. A listener added
  // during the call is not called this time.
  void notify(Args... args) const {
    const std::size_t count = list_.size();
    for (std::size_t i = 0; i < count; ++i) {
      const auto listener = list_[i];  // stays valid if the list grows meanwhile
      (*listener)(args...);
    }
  }
  [[nodiscard]] bool empty() const { return list_.empty(); }
  [[nodiscard]] std::size_t size() const { return list_.size(); }

 private:
  std::vector<std::shared_ptr<const Listener>> list_;
};

template <class Signature>
class Slot;

template <class R, class... Args>
class Slot<R(Args...)> {
 public:
  using Handler = std::function<R(Args...)>;

  // Installs the handler in place of the one before. A handler that answers
  // some calls itself and passes the others on takes a copy of that one
  // first (`handler()`).
  void set(Handler handler) { handler_ = std::move(handler); }
  [[nodiscard]] const Handler& handler() const { return handler_; }
  [[nodiscard]] explicit operator bool() const { return static_cast<bool>(handler_); }
  // Only when a handler is installed.
  R operator()(Args... args) const {
    assert(handler_);
    return handler_(std::forward<Args>(args)...);
  }

 private:
  Handler handler_;
};

}  // namespace morvel::util
