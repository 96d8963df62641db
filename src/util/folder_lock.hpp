#pragma once
// A lock that one process at a time holds on a folder: an advisory lock
// (flock) on a file in it, held through a descriptor kept open for the life of
// the lock. The kernel lets go of it when the descriptor closes, and so when
// the process ends, however it ends: a process that crashed leaves nothing that
// blocks the next one (the file stays; that it exists means nothing). The
// descriptor is closed on exec, so programs the process starts never hold it.
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "util/result.hpp"

namespace morvel::util {

class FolderLock {
 public:
  // The file in the folder that carries the lock, and the holder's process id
  // (for the words of a process that finds it taken).
  static constexpr std::string_view kFileName = "instance.lock";

  // Another process holds the lock: its process id, as it wrote it in the
  // file (absent when it has not yet, or the file holds something else).
  struct HeldElsewhere {
    std::optional<long> pid;
  };

  // Takes the lock of `folder`, creating the folder and its parents when
  // missing, without waiting: the lock, or who holds it. An error, in the
  // system's words, when the folder cannot be locked at all (it cannot be
  // created or written, or its file system has no locks).
  [[nodiscard]] static Result<std::variant<FolderLock, HeldElsewhere>> take(
      const std::filesystem::path& folder);

  FolderLock() = default;  // holds nothing
  FolderLock(FolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();  // lets go

  [[nodiscard]] bool held() const { return fd_ >= 0; }

 private:
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace morvel::util
