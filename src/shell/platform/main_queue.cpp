#include "shell/platform/main_queue.hpp"

namespace morvel::platform {

bool MainQueue::post(Task task) {
  std::lock_guard lock(mutex_);
  if (ended_.load()) return false;  // `task` is destroyed after the lock is let go
  tasks_.push_back(std::move(task));
  if (started_) wake_locked();
  return true;
}

void MainQueue::start() {
  std::lock_guard lock(mutex_);
  if (started_ || ended_.load()) return;
  started_ = true;
  main_thread_ = std::this_thread::get_id();
  if (!tasks_.empty()) wake_locked();
}

void MainQueue::wake_locked() {
  if (woken_) return;
  woken_ = true;
  if (wake_) wake_();
}

void MainQueue::drain() {
  std::deque<Task> batch;
  {
    std::lock_guard lock(mutex_);
    woken_ = false;
    if (!started_ || ended_.load()) return;
    batch.swap(tasks_);
  }
  // Tasks posted while this batch runs wait for the next turn; the rest of
  // the batch is dropped (here, outside the lock) once a task ends the queue.
  for (auto& task : batch) {
    if (ended_.load()) break;
    task();
  }
}

void MainQueue::end() {
  std::deque<Task> dropped;
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    dropped.swap(tasks_);
  }
  // Destroyed outside the lock: what they hold may post (and be refused).
}

bool MainQueue::on_main_thread() const {
  std::lock_guard lock(mutex_);
  return started_ && !ended_.load() && std::this_thread::get_id() == main_thread_;
}

}  // namespace morvel::platform
