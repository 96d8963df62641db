#pragma once
// A child process with its stdout and stderr captured, for end-to-end tests.
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace morvel::e2e {

class Child {
 public:
  // Starts `argv` with extra environment entries; an entry named "-NAME"
  // removes NAME from the environment.
  Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {});
  ~Child();  // kills the child if it still runs
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The next stdout line, or nothing when the timeout passes or the stream ends.
  std::optional<std::string> line(std::chrono::milliseconds timeout);
  // Reads stdout lines until one starts with `prefix`.
  std::optional<std::string> line_starting(const std::string& prefix, std::chrono::milliseconds timeout);
  // Waits for the exit; the wait status, or nothing on timeout.
  std::optional<int> wait(std::chrono::milliseconds timeout);
  [[nodiscard]] bool running();
  void signal(int sig);
  [[nodiscard]] pid_t pid() const { return pid_; }
  // Everything the child wrote to stderr so far.
  std::string err();
  // Every stdout line read so far.
  [[nodiscard]] const std::vector<std::string>& lines() const { return lines_; }

 private:
  void pump(int fd, std::string& into, std::chrono::milliseconds timeout);
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string out_buf_;
  std::string err_buf_;
  std::vector<std::string> lines_;
  std::optional<int> status_;
};

// Runs a command; its exit status.
int run(const std::string& command);
// Output of a command.
std::string capture(const std::string& command);

}  // namespace morvel::e2e
