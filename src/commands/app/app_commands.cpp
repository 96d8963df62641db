#include "commands/app/app_commands.hpp"

#include <cstring>

#include "util/names.hpp"

namespace morvel::commands {

namespace {

// A 27-byte marker kept in the executable; a packaging step may overwrite its
// last three letters with the kind of package it made.
extern "C" {
[[gnu::used]] volatile const char morvel_packaging_marker[28] = "__MORVEL_PACKAGE_KIND__:UNK";
}
static_assert(sizeof morvel_packaging_marker == 28);

bridge::InvokeResponse text(std::string_view value) { return bridge::json_reply(json::string(value)); }

}  // namespace

std::string_view bundle_type() {
  // Read through volatile so the compiler cannot fold the letters in.
  char kind[3] = {morvel_packaging_marker[24], morvel_packaging_marker[25], morvel_packaging_marker[26]};
  std::string_view k(kind, 3);
  if (k == "DEB") return "deb";
  if (k == "RPM") return "rpm";
  if (k == "APP") return "appimage";
  if (k == "MSI") return "msi";
  if (k == "NSS") return "nsis";
  return "app";  // the marker as built, or anything else
}

void register_app(bridge::Family& family) {
  // Constant facts: answered at once, without a trip through the task pool.
  constexpr auto at_once = bridge::Runs::AtOnce;
  family.command(
      "version",
      [](const bridge::Invocation& c) {
        return text(c.app.context().config.version.value_or(c.app.context().package_info.version.to_string()));
      },
      at_once);
  family.command(
      "name",
      [](const bridge::Invocation& c) {
        return text(c.app.context().config.product_name.value_or(c.app.context().package_info.name));
      },
      at_once);
  family.command(
      "identifier", [](const bridge::Invocation& c) { return text(c.app.context().config.identifier); }, at_once);
  family.command("shell_version", [](const bridge::Invocation&) { return text(names::kShellVersion); }, at_once);
  family.command("bundle_type", [](const bridge::Invocation&) { return text(bundle_type()); }, at_once);
  // register_listener and remove_listener have no handler on this platform:
  // they are answered "Command {} not found".
}

}  // namespace morvel::commands
