/*
 * Posts tasks to the platform's main thread and words a refusal by whether the application is
 * ending.
 */
#include "shell/main_thread.hpp"

namespace morvel::shell {

Status MainThread::post(std::function<void()> f) {
  if (!platform_.post(std::move(f))) return unposted();
  return ok_status();
}

Error MainThread::unposted() const {
  // Without an `ending_` function, a refusal reads as a failed send.
  return err(std::string(ending_ && ending_() ? kEventLoopClosed : kFailedToSend));
}

}  // namespace morvel::shell
