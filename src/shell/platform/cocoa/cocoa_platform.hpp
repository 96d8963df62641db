#pragma once
// The AppKit + WKWebView backend of the platform seam (macOS).
//
// Behaviour specific to this backend, beyond what platform.hpp promises:
// - Window positions are of the frame: with a full-size content view (the
//   overlay and visible title-bar styles) the frame and the content area share
//   their top-left corner. A window without a position is centred, exactly, in
//   the usable part of the main screen (without the menu bar and the Dock).
// - A data store in a folder has no counterpart in AppKit's WebKit: the default
//   store serves. A store named by an identifier needs macOS 14; before it the
//   default store serves.
// - Window icons are not applied (a macOS window has none); picture-in-picture
//   stays at WebKit's default (its switch is private); downloads are never
//   saved and new windows never opened, whatever the policy says (there is no
//   download or new-window handling to allow).
// - Menu items take one key equivalent each (`extra_accelerators` unused).
//
// This header names no toolkit type; only the backend's sources include AppKit.
#include <memory>

#include "shell/platform/platform.hpp"

namespace morvel::platform {

// Must be called on the process's main thread.
[[nodiscard]] std::unique_ptr<Platform> make_cocoa_platform();

}  // namespace morvel::platform
