#pragma once
// Turns a window record into what a backend needs to open the window and its
// web view. Every choice of how the web view behaves is made here.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "context/app_context.hpp"
#include "context/window_record.hpp"
#include "shell/platform/platform.hpp"

namespace morvel::shell {

// The address the web view loads: external and custom-protocol URLs as they
// are, a path inside the assets under "<own scheme>://localhost/".
[[nodiscard]] std::string webview_address(const context::WebviewUrl& url);

[[nodiscard]] platform::WindowSpec window_spec(const context::WindowRecord& record,
                                               const std::optional<context::Image>& icon);

// `data_root`: the user's data folder; the store goes under it plus the
// application identifier, unless the record names its own folder.
[[nodiscard]] platform::WebviewSpec webview_spec(const context::WindowRecord& record, std::string label,
                                                 const std::filesystem::path& data_root,
                                                 std::string_view identifier,
                                                 std::vector<platform::UserScript> scripts);

}  // namespace morvel::shell
