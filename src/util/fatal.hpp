#pragma once
// Unrecoverable errors. `fatal` writes the standard report (thread name, source
// position, message) to stderr and unwinds the current thread with `Fatal`;
// each thread's entry point decides how the process ends (status 101, or abort
// while the system's launch notification is being handled).
#include <source_location>
#include <string>
#include <string_view>

namespace morvel {

// Where a report was raised. std::source_location where the standard library
// has it; on compilers that lack its builtin (clang before 15, which Xcode
// before 15 and the fuzz build use), the same from the older builtins.
#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
struct SourceLocation {
  static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                          unsigned line = __builtin_LINE(),
                                          unsigned column = __builtin_COLUMN()) {
    return SourceLocation{file, line, column};
  }
  [[nodiscard]] constexpr const char* file_name() const { return file_; }
  [[nodiscard]] constexpr unsigned line() const { return line_; }
  [[nodiscard]] constexpr unsigned column() const { return column_; }
  const char* file_ = "";
  unsigned line_ = 0;
  unsigned column_ = 0;
};
#endif

struct Fatal {
  std::string message;
};

[[noreturn]] void fatal(std::string_view message, SourceLocation where = SourceLocation::current());

// Writes the report only (used where the process ends right after).
void write_fatal_report(std::string_view message, SourceLocation where);

// Names the calling thread (shown in reports); at most 15 bytes on Linux. The
// main thread is always reported as "main".
void set_thread_name(std::string_view name);
[[nodiscard]] std::string thread_name();

}  // namespace morvel
