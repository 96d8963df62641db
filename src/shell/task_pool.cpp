/*
 * Worker threads take tasks in queue order and run them unlocked, so a task may itself spawn more.
 * Shutdown sets the stop flag, wakes the workers and joins them; each leaves only once it finds
 * the queue empty.
 */
#include "shell/task_pool.hpp"

#include "util/fatal.hpp"

namespace morvel::shell {

TaskPool::TaskPool(unsigned threads) {
  if (threads == 0) threads = 1;
  threads_.reserve(threads);
  for (unsigned i = 0; i < threads; ++i)
    threads_.emplace_back([this, i] {
      set_thread_name("morvel-task-" + std::to_string(i));
      work();
    });
}

TaskPool::~TaskPool() { shutdown(); }

void TaskPool::shutdown() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
  std::lock_guard lock(mutex_);
  joined_ = true;
  queue_.clear();
}

void TaskPool::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    // Tests joined_ rather than stopping_, so tasks draining during shutdown can still queue
    // follow-up work.
    if (joined_) return;
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void TaskPool::work() {
  while (true) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Empty here means stopping_ is set, since otherwise the wait would not have ended.
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

}  // namespace morvel::shell
