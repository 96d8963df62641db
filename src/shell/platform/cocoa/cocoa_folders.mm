// The user's folders, as the system reports them: home, the temporary folder
// and the running executable (links resolved). The freedesktop.org folders
// have no meaning here and stay empty.
#include <mach-o/dyld.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "shell/platform/cocoa/cocoa_internal.hpp"

namespace morvel::platform::cocoa {

UserFolders CocoaPlatform::user_folders() const {
  UserFolders folders;
  folders.home = utf8(NSHomeDirectory());
  folders.temporary = utf8(NSTemporaryDirectory());
  std::uint32_t size = 0;
  (void)_NSGetExecutablePath(nullptr, &size);
  std::string path(size, '\0');
  if (size > 0 && _NSGetExecutablePath(path.data(), &size) == 0) {
    path.resize(std::strlen(path.c_str()));
    char resolved[PATH_MAX];
    folders.executable = realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
  }
  return folders;
}

}  // namespace morvel::platform::cocoa
