#pragma once
// The scripts placed into every page of a web view, in the order the web view
// runs them: the message-handler object, shell presence, the invoke script,
// metadata, the combined core script, the family scripts (path, event, drag
// regions, print), the context's plugin scripts and, when enabled, zoom hotkeys.
//
// The script texts are .js files under bridge/scripts, embedded at build time.
// They hold placeholders (a name between two pairs of at-signs, which no
// JavaScript source can contain outside a string) that are replaced, in one
// pass per file, by values written as JSON: every shared spelling from
// util/names.hpp and the per-web-view values below.
#include <string_view>
#include <vector>

#include "shell/platform/platform.hpp"

namespace morvel::bridge {

struct BootstrapOptions {
  std::string_view invoke_key;
  std::string_view window_label;
  std::string_view webview_label;
  std::string_view os_name;  // "linux" on our Linux build, "macos" on the product
  bool freeze_prototype = false;
  bool use_https_scheme = false;
  bool zoom_hotkeys = false;
  std::vector<std::string_view> plugin_scripts;  // placed as given, in order
};

// Every script is for the main frame only; all run at document start.
[[nodiscard]] std::vector<platform::UserScript> bootstrap_scripts(const BootstrapOptions& options);

}  // namespace morvel::bridge
