#include "util/folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>
#include <system_error>

namespace morvel::util {

namespace {

std::string os_error(const std::string& what, int code) { return what + ": " + std::strerror(code); }

// The process id the holder wrote, if the file holds one.
std::optional<long> written_pid(int fd) {
  char text[32];
  const ssize_t n = ::pread(fd, text, sizeof text, 0);
  if (n <= 0) return std::nullopt;
  long pid = 0;
  const auto [end, ec] = std::from_chars(text, text + n, pid);
  if (ec != std::errc() || end == text || pid <= 0) return std::nullopt;
  return pid;
}

}  // namespace

Result<std::variant<FolderLock, FolderLock::HeldElsewhere>> FolderLock::take(
    const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return err("cannot create " + folder.string() + ": " + ec.message());
  const std::filesystem::path file = folder / kFileName;
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return err(os_error("cannot open " + file.string(), errno));
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int code = errno;
    if (code == EINTR) continue;
    if (code == EWOULDBLOCK) {
      HeldElsewhere held{written_pid(fd)};
      ::close(fd);
      return std::variant<FolderLock, HeldElsewhere>(held);
    }
    ::close(fd);
    return err(os_error("cannot lock " + file.string(), code));
  }
  // Only for the words of another process that finds the lock taken: the
  // lock itself is the kernel's, whatever the file says. Written over what
  // is there, then cut to its length: emptying the file first would cost
  // the file system a block freed and one taken again at every start.
  const std::string pid = std::to_string(::getpid()) + "\n";
  const bool written = ::pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size()) &&
                       ::ftruncate(fd, static_cast<off_t>(pid.size())) == 0;
  (void)written;
  return std::variant<FolderLock, HeldElsewhere>(FolderLock(fd));
}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace morvel::util
