/*
 * Starts a program with its stdout and stderr on pipes and collects both in buffers without
 * blocking for long. pump() is the one place that reads the pipes; line() cuts lines out of the
 * stdout buffer, and err() returns the stderr buffer whole. The waiting loops drain both pipes,
 * since a child that fills one would stall. running() reaps the child and stores its status, which
 * wait() then returns.
 */
#include "process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

// POSIX leaves this declaration to the program.
extern char** environ;

namespace morvel::e2e {

Child::Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env) {
  int out[2], errp[2];
  if (pipe(out) != 0 || pipe(errp) != 0) std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errp[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, errp[0]);
  std::vector<std::string> env_strings;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    auto eq = entry.find('=');
    // Skips an inherited NAME that is replaced (NAME) or removed ("-NAME"), so no name appears
    // twice in the child's environment.
    if (eq != std::string::npos && (env.count(entry.substr(0, eq)) || env.count("-" + entry.substr(0, eq))))
      continue;
    env_strings.push_back(entry);
  }
  for (const auto& [k, v] : env)
    if (!k.starts_with("-")) env_strings.push_back(k + "=" + v);
  std::vector<char*> envp, args;
  // Pointers are taken only once the vector is full, because growing it could move the strings.
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_copy = argv;
  for (auto& s : argv_copy) args.push_back(s.data());
  args.push_back(nullptr);
  if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write ends, or the pipes would never report their end after the child
  // exits.
  close(out[1]);
  close(errp[1]);
  out_ = out[0];
  err_ = errp[0];
  // pump() reads until nothing is left, which would hang on a blocking descriptor.
  fcntl(out_, F_SETFL, O_NONBLOCK);
  fcntl(err_, F_SETFL, O_NONBLOCK);
}

Child::~Child() {
  if (running()) {
    ::kill(pid_, SIGKILL);
    // Reaps the killed child; wait() still reads the pipes, so they are closed afterwards.
    wait(std::chrono::seconds(5));
  }
  close(out_);
  close(err_);
}

void Child::pump(int fd, std::string& into, std::chrono::milliseconds timeout) {
  pollfd p{fd, POLLIN, 0};
  // The timeout covers only the wait for the first data; what is there is then read in full.
  if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return;
  char buf[65536];
  while (true) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    into.append(buf, static_cast<std::size_t>(n));
  }
}

std::optional<std::string> Child::line(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    // Looking in the buffer before the clock lets a zero timeout still return a line already read.
    // A last line without a newline is never returned.
    if (auto nl = out_buf_.find('\n'); nl != std::string::npos) {
      std::string l = out_buf_.substr(0, nl);
      out_buf_.erase(0, nl + 1);
      lines_.push_back(l);
      return l;
    }
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return std::nullopt;
    pump(err_, err_buf_, std::chrono::milliseconds(0));
    auto before = out_buf_.size();
    // Slices of at most 100 ms let the loop notice the child's end and keep emptying stderr.
    pump(out_, out_buf_,
         std::chrono::duration_cast<std::chrono::milliseconds>(
             std::min<std::chrono::steady_clock::duration>(deadline - now, std::chrono::milliseconds(100))));
    if (out_buf_.size() == before && !running() && out_buf_.find('\n') == std::string::npos) {
      // The child may have written between the last read and its exit, so read once more before
      // giving up.
      pump(out_, out_buf_, std::chrono::milliseconds(0));
      if (out_buf_.find('\n') == std::string::npos) return std::nullopt;
    }
  }
}

std::optional<std::string> Child::line_starting(const std::string& prefix,
                                                std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    auto remaining =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // One deadline covers all lines together. Lines that do not match are consumed but stay in
    // lines().
    auto l = line(remaining);
    if (!l) return std::nullopt;
    if (l->rfind(prefix, 0) == 0) return l;
  }
  return std::nullopt;
}

bool Child::running() {
  // A child can be reaped only once, so later calls answer from the stored status.
  if (status_) return false;
  int status = 0;
  pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == pid_) {
    status_ = status;
    return false;
  }
  return true;
}

std::optional<int> Child::wait(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (running()) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    pump(out_, out_buf_, std::chrono::milliseconds(20));
    pump(err_, err_buf_, std::chrono::milliseconds(0));
  }
  // This is the raw wait status: an exit code of 3 reads as 768.
  return status_;
}

void Child::signal(int sig) { ::kill(pid_, sig); }

std::string Child::err() {
  pump(err_, err_buf_, std::chrono::milliseconds(0));
  return err_buf_;
}

// The value is also a raw wait status, 0 on success.
int run(const std::string& command) { return std::system(command.c_str()); }

// Collects stdout only and drops the exit status; a failed popen gives an empty string.
std::string capture(const std::string& command) {
  std::string out;
  FILE* f = popen(command.c_str(), "r");
  if (!f) return out;
  char buf[4096];
  while (std::size_t n = fread(buf, 1, sizeof buf, f)) out.append(buf, n);
  pclose(f);
  return out;
}

}  // namespace morvel::e2e
