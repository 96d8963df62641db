#pragma once
// Unrecoverable errors. `fatal` writes the standard report (thread name, source
// position, message) to stderr and unwinds the current thread with `Fatal`;
// each thread's entry point decides how the process ends (status 101, or abort
// while the system's launch notification is being handled).
#include <source_location>
#include <string>
#include <string_view>

namespace morvel {

struct Fatal {
  std::string message;
};

[[noreturn]] void fatal(std::string_view message,
                        std::source_location where = std::source_location::current());

// Writes the report only (used where the process ends right after).
void write_fatal_report(std::string_view message, std::source_location where);

// Names the calling thread (shown in reports); at most 15 bytes on Linux. The
// main thread is always reported as "main".
void set_thread_name(std::string_view name);
[[nodiscard]] std::string thread_name();

}  // namespace morvel
