#pragma once
// Turns a window record into what a backend needs to open the window and its
// web view. Every choice of how the web view behaves is made here.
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

// The data store: the record's store identifier if it names one (every
// backend can keep a store of its own), else its data folder, else the
// system's default persistent store.
[[nodiscard]] platform::WebviewSpec webview_spec(const context::WindowRecord& record, std::string label,
                                                 std::vector<platform::UserScript> scripts);

}  // namespace morvel::shell
