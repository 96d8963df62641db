// App::claim_instance: one process per user. The system's own registry of
// running applications (GTK: the session bus; AppKit: LaunchServices) finds
// the running process and takes the launch to it; where it cannot tell (no
// session bus, a process of another session), the lock of the data folder
// keeps a second process from opening the store.
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "shell/app.hpp"
#include "shell/single_instance.hpp"
#include "util/folder_lock.hpp"

namespace morvel::shell {

namespace {

// What a launch says, in the application's own name.
std::string switched_to_it(const std::string& name) { return name + " is already running; switched to it."; }

std::string did_not_answer(const std::string& name, const std::string& why) {
  return name + " is already running, but it did not answer (" + why + "), so it was not started again.";
}

std::string held_elsewhere(const std::string& name, const std::optional<long>& pid,
                           const std::filesystem::path& folder) {
  const std::string who = pid ? " (process " + std::to_string(*pid) + ")" : "";
  return name + " is already running" + who + ", so it was not started again: only one " + name +
         " at a time can use its data in " + folder.string() + ". Close the running one first.";
}

std::string not_locked(const std::string& name, const std::filesystem::path& folder, const std::string& why) {
  return name + " could not lock its data folder " + folder.string() + " (" + why +
         "); it starts anyway, without making sure that no other " + name + " uses it.";
}

std::string not_registered(const std::string& name, const std::string& why) {
  return name + " could not register with the system (" + why +
         "); the lock of its data folder still keeps a second " + name + " out.";
}

std::string lines(const std::string& first, const std::string& second) {
  if (first.empty()) return second;
  if (second.empty()) return first;
  return first + "\n" + second;
}

}  // namespace

LaunchDecision App::claim_instance() {
  const std::string name = menus_.app_name();
  auto role = platform_->register_instance();
  if (role && *role == platform::InstanceRole::Second) {
    // The running process takes the launch; this one opens nothing.
    if (auto handed = platform_->hand_over(); !handed)
      return {
          .run = false, .status = kNotStartedStatus, .message = did_not_answer(name, handed.error().text)};
    return {.run = false, .status = 0, .message = switched_to_it(name)};
  }
  const std::string warning = role ? std::string() : not_registered(name, role.error().text);

  const std::filesystem::path data = platform_->user_data_dir();
  const std::filesystem::path folder = data / context_.config.identifier;
  if (!data.is_absolute())
    return {.run = true,
            .message = lines(warning, not_locked(name, folder, "the user's data folder is unknown"))};
  auto taken = util::FolderLock::take(folder);
  if (!taken) return {.run = true, .message = lines(warning, not_locked(name, folder, taken.error().text))};
  if (const auto* held = std::get_if<util::FolderLock::HeldElsewhere>(&*taken))
    return {.run = false, .status = kNotStartedStatus, .message = held_elsewhere(name, held->pid, folder)};
  instance_lock_ = std::get<util::FolderLock>(std::move(*taken));
  return {.run = true, .message = warning};
}

}  // namespace morvel::shell
