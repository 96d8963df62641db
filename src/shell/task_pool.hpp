#pragma once
// The asynchronous run time on which bridge commands run: a fixed set of
// worker threads taking tasks from one queue. The queue itself has no bound:
// page work reaches it only through the bridge, which admits every call
// against its web view's budget of calls and bytes in flight before it spawns
// anything for it (bridge/admission.hpp), so the queue holds at most that much
// page work per web view.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace morvel::shell {

class TaskPool {
 public:
  explicit TaskPool(unsigned threads);
  ~TaskPool();  // shutdown()
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Runs every task queued so far, and every task those spawn, then joins the
  // workers; once. Tasks spawned after that are dropped unrun.
  void shutdown();
  void spawn(std::function<void()> task);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  bool joined_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace morvel::shell
