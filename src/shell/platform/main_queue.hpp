#pragma once
// The main thread's task queue, the same for every backend: what
// `Platform::post` promises is kept here once, and a backend adds only how its
// loop is woken (a GLib source's ready time, a block on the main dispatch
// queue, a condition variable).
//
// - Tasks run on the main thread in the order they were posted, from any
//   thread; a task posted while others run waits for a later turn.
// - Tasks posted before `start` wait; `start` is called once the loop is up
//   and `launched` has returned.
// - Once `end` has been called (the loop is ending), `post` answers false and
//   drops the task, the tasks still queued are dropped unrun (destroyed), and
//   a turn that is running stops before its next task.
//
// The queue is shared (`std::shared_ptr`) by whatever may post after its
// platform is gone, such as a scheme responder answered on a worker thread.
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace morvel::platform {

class MainQueue {
 public:
  using Task = std::function<void()>;
  // Asks the loop to call `drain` on the main thread soon; any thread. It is
  // called with the queue's lock held, at most once per `drain`: it must only
  // signal the loop, never call back into the queue.
  using Wake = std::function<void()>;

  MainQueue() = default;
  explicit MainQueue(Wake wake) : wake_(std::move(wake)) {}
  MainQueue(const MainQueue&) = delete;
  MainQueue& operator=(const MainQueue&) = delete;

  // For a backend whose wake-up needs the queue itself; before any `post`.
  void set_wake(Wake wake) { wake_ = std::move(wake); }

  // Any thread. False once the queue has ended: the task is dropped unrun.
  bool post(Task task);
  // Main thread, once the loop is up and `launched` has returned: the tasks
  // posted so far, and every later one, are drained from now on. The calling
  // thread is the main thread from now on.
  void start();
  // Main thread, when woken: runs the tasks queued before this call, in
  // order, stopping early if one of them ends the queue.
  void drain();
  // Main thread: refuses every later task and drops the queued ones. Called
  // when the loop is stopped, and again when it has returned.
  void end();

  // Any thread.
  [[nodiscard]] bool ended() const { return ended_.load(); }
  // Whether the calling thread is the one that started the queue, and the
  // queue has not ended: a task posted from here would wait for a later turn.
  [[nodiscard]] bool on_main_thread() const;

 private:
  void wake_locked();

  Wake wake_;
  mutable std::mutex mutex_;
  std::deque<Task> tasks_;
  std::thread::id main_thread_;
  bool started_ = false;
  bool woken_ = false;  // `wake_` was called and `drain` has not yet begun
  std::atomic<bool> ended_{false};
};

}  // namespace morvel::platform
