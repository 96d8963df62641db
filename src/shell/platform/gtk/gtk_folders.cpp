// The user's folders, as GLib reports them (the freedesktop.org base
// directories and the user-dirs.dirs entries).
#include <filesystem>
#include <system_error>

#include "shell/platform/gtk/gtk_internal.hpp"

namespace morvel::platform::gtk {

namespace {

std::string text(const char* s) { return s != nullptr ? std::string(s) : std::string(); }

std::string special(GUserDirectory which) { return text(g_get_user_special_dir(which)); }

}  // namespace

UserFolders GtkPlatform::user_folders() const {
  UserFolders f;
  f.home = text(g_get_home_dir());
  f.temporary = text(g_get_tmp_dir());
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) f.executable = exe.string();
  f.config = text(g_get_user_config_dir());
  f.data = text(g_get_user_data_dir());
  f.cache = text(g_get_user_cache_dir());
  f.state = text(g_get_user_state_dir());
  // Not g_get_user_runtime_dir: it answers the cache folder when the variable
  // is unset, and that folder is not a runtime folder.
  f.runtime = text(g_getenv("XDG_RUNTIME_DIR"));
  f.music = special(G_USER_DIRECTORY_MUSIC);
  f.documents = special(G_USER_DIRECTORY_DOCUMENTS);
  f.downloads = special(G_USER_DIRECTORY_DOWNLOAD);
  f.pictures = special(G_USER_DIRECTORY_PICTURES);
  f.public_share = special(G_USER_DIRECTORY_PUBLIC_SHARE);
  f.videos = special(G_USER_DIRECTORY_VIDEOS);
  f.desktop = special(G_USER_DIRECTORY_DESKTOP);
  f.templates = special(G_USER_DIRECTORY_TEMPLATES);
  return f;
}

}  // namespace morvel::platform::gtk
