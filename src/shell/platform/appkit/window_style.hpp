#pragma once
// How a WindowSpec becomes an NSWindow: its style mask, title bar and buttons,
// and how mouse buttons and modifier keys of an NSEvent read in a page.
#include <cstdint>

#include "shell/platform/platform.hpp"

namespace morvel::platform::appkit {

// NSWindowStyleMask.
inline constexpr std::uint64_t kTitledStyle = 1;
inline constexpr std::uint64_t kClosableStyle = std::uint64_t{1} << 1;
inline constexpr std::uint64_t kMiniaturizableStyle = std::uint64_t{1} << 2;
inline constexpr std::uint64_t kResizableStyle = std::uint64_t{1} << 3;
inline constexpr std::uint64_t kFullSizeContentViewStyle = std::uint64_t{1} << 15;

struct WindowStyle {
  std::uint64_t style_mask = 0;
  bool titlebar_transparent = false;  // titlebarAppearsTransparent
  bool title_hidden = false;          // titleVisibility
  bool zoom_button_enabled = true;    // the green button: maximizable
  friend bool operator==(const WindowStyle&, const WindowStyle&) = default;
};

// The title-bar style decides two things: whether the title bar is
// transparent and whether the content view covers the title-bar area.
//   visible: opaque, content under it; transparent: transparent, content below
//   it; overlay: transparent, content under it.
// A window without decorations is borderless (resizable if asked).
[[nodiscard]] WindowStyle window_style(const WindowSpec& spec);

// NSEvent.pressedMouseButtons (bit n: button n) as the DOM's `buttons`
// (1 primary, 2 secondary, 4 middle, 8 back, 16 forward): the same bits.
[[nodiscard]] int dom_buttons(std::uint64_t pressed_mouse_buttons);

// The Control, Command, Shift and Option states of NSEvent.modifierFlags.
struct ModifierStates {
  bool ctrl = false, meta = false, shift = false, alt = false;
  friend bool operator==(const ModifierStates&, const ModifierStates&) = default;
};
[[nodiscard]] ModifierStates modifier_states(std::uint64_t modifier_flags);

}  // namespace morvel::platform::appkit
