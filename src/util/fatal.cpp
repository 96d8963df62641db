/*
 * Builds a failure report from thread name, source position and message, and writes it to stderr;
 * the fatal path then throws to unwind the thread. Names live in the OS, so a report reads back
 * what was set earlier.
 */
#include "util/fatal.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>

namespace morvel {

void set_thread_name(std::string_view name) {
  // Linux rejects longer names instead of cutting them, so "morvel-task-1000" is stored as
  // "morvel-task-100".
  std::string n(name.substr(0, 15));
#if defined(__APPLE__)
  pthread_setname_np(n.c_str());
#else
  pthread_setname_np(pthread_self(), n.c_str());
#endif
}

bool is_main_thread() {
#if defined(__APPLE__)
  return pthread_main_np() != 0;
#else
  // On Linux the main thread's id equals the process id.
  return gettid() == getpid();
#endif
}

std::string thread_name() {
  // The main thread is "main"; its OS name stays the program's name.
  if (is_main_thread()) return "main";
  char buf[64] = {};
  if (pthread_getname_np(pthread_self(), buf, sizeof buf) != 0 || buf[0] == '\0') return "<unnamed>";
  return buf;
}

void write_fatal_report(std::string_view message, SourceLocation where) {
  std::string report = "thread '" + thread_name() + "' failed at " + where.file_name() + ":" +
                       std::to_string(where.line()) + ":" + std::to_string(where.column()) + ":\n" +
                       std::string(message) + "\n";
  std::fwrite(report.data(), 1, report.size(), stderr);
  std::fflush(stderr);
}

void fatal(std::string_view message, SourceLocation where) {
  write_fatal_report(message, where);
  throw Fatal{std::string(message)};
}

}  // namespace morvel
