#pragma once
// The configuration record of the application context and the records it is
// made of: identity, application settings (windows, security, tray), build and
// bundle settings, plugin settings. Plain data with this application's values
// as member defaults where the value is a fixed default of the shell; the
// values particular to this application are filled in by build_context().
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "context/window_record.hpp"
#include "util/json.hpp"
#include "util/url.hpp"

namespace morvel::context {

// ------------------------------------------------------------------ identity
// The identity texts, defined once. The configuration and the package
// information are both made from these, so they never differ.
namespace identity {
inline constexpr std::string_view kProductName = "Morvel";
inline constexpr std::string_view kVersion = "0.1.0";
inline constexpr std::string_view kIdentifier = "com.morvel.desktop";
inline constexpr std::string_view kAuthors = "Morvel";
inline constexpr std::string_view kDescription = "Morvel Desktop App";
inline constexpr std::string_view kPackageName = "morvel";
// Where the page comes from during development; plays no part at run time.
inline constexpr std::string_view kDevelopmentAddress = "http://127.0.0.1:3000/";
}  // namespace identity

// ------------------------------------------------------------------ security

// A content security policy: one policy text, or directive -> sources.
using CspDirectives = std::map<std::string, std::vector<std::string>, std::less<>>;
using Csp = std::variant<std::string, CspDirectives>;

// Either "never modify the served policy" as a flag, or the directives that
// must be left alone.
using DisabledCspModification = std::variant<bool, std::vector<std::string>>;

// The scheme that would serve files of the local file system to pages.
struct FileServingScheme {
  std::vector<std::string> scope;  // allowed paths (globs)
  bool enable = false;
  friend bool operator==(const FileServingScheme&, const FileServingScheme&) = default;
};

// The page-to-native pattern as configured: direct, or through an isolation
// page served from `isolation_dir`.
struct PatternSetting {
  enum class Kind : std::uint8_t { Direct, Isolation };
  Kind kind = Kind::Direct;
  std::string isolation_dir;  // Isolation only
  friend bool operator==(const PatternSetting&, const PatternSetting&) = default;
};

// A capability named in the configuration: by reference, or written inline.
struct CapabilityReference {
  std::string identifier;
};
struct InlineCapability {
  json::value value;
};
using CapabilityEntry = std::variant<CapabilityReference, InlineCapability>;

struct SecuritySettings {
  std::optional<Csp> csp;
  std::optional<Csp> dev_csp;
  bool freeze_prototype = false;
  DisabledCspModification dangerous_disable_asset_csp_modification = false;
  FileServingScheme asset_protocol;
  PatternSetting pattern;
  std::vector<CapabilityEntry> capabilities;
  // Extra response headers of the shell's own scheme: header name -> value.
  std::optional<std::map<std::string, std::string, std::less<>>> headers;
};

// ------------------------------------------------------------- app settings

struct TrayIconSettings {
  std::optional<std::string> id;
  std::string icon_path;
  bool icon_as_template = false;
  bool menu_on_left_click = true;
  std::optional<std::string> title;
  std::optional<std::string> tooltip;
};

struct AppSettings {
  std::vector<WindowRecord> windows;
  SecuritySettings security;
  std::optional<TrayIconSettings> tray_icon;
  // Three switches; all off in this application and nothing relies on them.
  bool macos_private_api = false;   // use private AppKit API (e.g. transparency)
  bool with_global_bridge = false;  // expose the bridge global to page scripts by default
  bool enable_gtk_app_id = false;   // use the identifier as the GTK application id
};

// ------------------------------------------------------------ build settings

// The program that runs the build: a name, or a name with arguments and a
// working directory.
struct Runner {
  std::string program;
  std::vector<std::string> args;
  std::optional<std::string> cwd;
};

// Where the production page comes from.
struct FrontendDirectory {
  std::string path;
};
struct FrontendFiles {
  std::vector<std::string> paths;
};
using FrontendDist = std::variant<util::Url, FrontendDirectory, FrontendFiles>;

// A command run around a build: a script text, or a script with options.
struct HookCommand {
  std::string script;
  std::optional<std::string> cwd;
  bool wait = false;
};

struct BuildSettings {
  std::optional<Runner> runner;
  std::optional<util::Url> dev_url;
  std::optional<FrontendDist> frontend_dist;
  std::optional<HookCommand> before_dev_command;
  std::optional<HookCommand> before_build_command;
  std::optional<HookCommand> before_bundle_command;
  std::optional<std::vector<std::string>> features;
  bool remove_unused_commands = false;
  std::vector<std::string> additional_watch_folders;
};

// ----------------------------------------------------------- bundle settings

enum class BundleKind : std::uint8_t { Deb, Rpm, AppImage, Msi, Nsis, App, Dmg };
struct AllBundleKinds {
  friend bool operator==(const AllBundleKinds&, const AllBundleKinds&) = default;
};
using BundleTargets = std::variant<AllBundleKinds, std::vector<BundleKind>, BundleKind>;

enum class UpdaterArtifacts : std::uint8_t { Off, On, V1Compatible };

// Resources shipped with the package: a list of paths, or source -> target.
using BundleResources =
    std::variant<std::vector<std::string>, std::map<std::string, std::string, std::less<>>>;

struct FileAssociation {
  std::vector<std::string> extensions;
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::string> mime_type;
};

struct WindowsPackageSettings {
  std::optional<std::string> digest_algorithm;
  std::optional<std::string> certificate_thumbprint;
  std::optional<std::string> timestamp_url;
  bool tsp = false;
  bool allow_downgrades = true;
  std::optional<std::string> sign_command;
};

struct RpmSettings {
  std::string release = "1";
  std::uint32_t epoch = 0;
  std::optional<std::vector<std::string>> depends;
  std::optional<std::vector<std::string>> recommends;
  std::optional<std::vector<std::string>> provides;
  std::optional<std::vector<std::string>> conflicts;
  std::optional<std::vector<std::string>> suggests;
  std::optional<std::vector<std::string>> obsoletes;
  std::map<std::string, std::string, std::less<>> files;  // package path -> source
  std::optional<std::string> desktop_template;
};

struct DebSettings {
  std::optional<std::vector<std::string>> depends;
  std::optional<std::vector<std::string>> recommends;
  std::optional<std::vector<std::string>> provides;
  std::optional<std::vector<std::string>> conflicts;
  std::optional<std::vector<std::string>> replaces;
  std::map<std::string, std::string, std::less<>> files;  // package path -> source
  std::optional<std::string> section;
  std::optional<std::string> priority;
  std::optional<std::string> changelog;
  std::optional<std::string> desktop_template;
};

struct AppImageSettings {
  bool bundle_media_framework = false;
  std::map<std::string, std::string, std::less<>> files;
};

struct LinuxPackageSettings {
  AppImageSettings appimage;
  DebSettings deb;
  RpmSettings rpm;
};

struct DmgSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const DmgSize&, const DmgSize&) = default;
};
struct DmgPosition {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  friend bool operator==(const DmgPosition&, const DmgPosition&) = default;
};

struct DmgSettings {
  std::optional<std::string> background;
  std::optional<DmgPosition> window_position;
  DmgSize window_size{660, 400};
  DmgPosition app_position{180, 170};
  DmgPosition application_folder_position{480, 170};
};

struct MacosPackageSettings {
  std::vector<std::string> frameworks;
  std::map<std::string, std::string, std::less<>> files;
  std::optional<std::string> minimum_system_version = "10.13";
  std::optional<std::string> exception_domain;
  std::optional<std::string> signing_identity;
  bool hardened_runtime = true;
  std::optional<std::string> provider_short_name;
  std::optional<std::string> entitlements;
  DmgSettings dmg;
};

struct IosPackageSettings {
  std::vector<std::string> frameworks;
  std::optional<std::string> development_team;
  std::string minimum_system_version = "14.0";
};

struct AndroidPackageSettings {
  std::uint32_t min_sdk_version = 24;
  std::optional<std::uint32_t> version_code;
  bool auto_increment_version_code = false;
};

struct BundleSettings {
  bool active = false;
  BundleTargets targets = AllBundleKinds{};
  UpdaterArtifacts create_updater_artifacts = UpdaterArtifacts::Off;
  std::optional<std::string> publisher;
  std::optional<std::string> homepage;
  std::vector<std::string> icon;  // icon files used for packaging
  std::optional<BundleResources> resources;
  std::optional<std::string> copyright;
  std::optional<std::string> license;
  std::optional<std::string> license_file;
  std::optional<std::string> category;
  std::optional<std::vector<FileAssociation>> file_associations;
  std::optional<std::string> short_description;
  std::optional<std::string> long_description;
  bool use_local_tools_dir = false;
  std::optional<std::vector<std::string>> external_bin;
  WindowsPackageSettings windows_package;
  LinuxPackageSettings linux_package;
  MacosPackageSettings macos_package;
  IosPackageSettings ios_package;
  AndroidPackageSettings android_package;
};

// ------------------------------------------------------------- configuration

using PluginSettings = std::map<std::string, json::value, std::less<>>;

struct Config {
  std::optional<std::string> schema;
  std::optional<std::string> product_name;
  std::optional<std::string> main_binary_name;
  std::optional<std::string> version;
  std::string identifier;
  AppSettings app;
  BuildSettings build;
  BundleSettings bundle;
  PluginSettings plugins;
};

// The service's web address as configured at build time (MORVEL_SERVICE_URL):
// the main window's address.
[[nodiscard]] std::string_view service_address();

// This application's settings, as carried in its context (the pieces that
// build_context() assembles; exposed so each can be checked on its own).
[[nodiscard]] BundleSettings app_bundle_settings();
[[nodiscard]] SecuritySettings app_security_settings();
[[nodiscard]] BuildSettings app_build_settings();  // fatal if the development address does not parse

}  // namespace morvel::context
