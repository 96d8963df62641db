#pragma once
// How a window's settings become an NSWindow's style mask, title bar, buttons
// and level, how the mask reads back as a window's state, and how mouse
// buttons and modifier keys of an NSEvent read in a page.
#include <cstdint>

#include "shell/platform/platform.hpp"

namespace morvel::platform::appkit {

// NSWindowStyleMask.
inline constexpr std::uint64_t kTitledStyle = 1;
inline constexpr std::uint64_t kClosableStyle = std::uint64_t{1} << 1;
inline constexpr std::uint64_t kMiniaturizableStyle = std::uint64_t{1} << 2;
inline constexpr std::uint64_t kResizableStyle = std::uint64_t{1} << 3;
inline constexpr std::uint64_t kFullScreenStyle = std::uint64_t{1} << 14;
inline constexpr std::uint64_t kFullSizeContentViewStyle = std::uint64_t{1} << 15;

// The settings of a window that its style comes from; they change one by one.
struct WindowLook {
  bool decorations = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  TitleBarStyle title_bar_style = TitleBarStyle::Visible;
  bool hidden_title = false;
  friend bool operator==(const WindowLook&, const WindowLook&) = default;
};
[[nodiscard]] WindowLook window_look(const WindowSpec& spec);
// Sets the setting that `flag` names; false when the flag is not one of them.
bool set_look_flag(WindowLook& look, WindowFlag flag, bool on);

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
[[nodiscard]] WindowStyle window_style(const WindowLook& look);
[[nodiscard]] inline WindowStyle window_style(const WindowSpec& spec) {
  return window_style(window_look(spec));
}

// The mask to give a window whose mask is `current`: the style's, with the
// full-screen bit kept as it is (AppKit sets and clears that one itself).
[[nodiscard]] std::uint64_t next_style_mask(std::uint64_t current, const WindowStyle& style);

// What a style mask says of a window's state.
struct MaskState {
  bool fullscreen = false;
  bool decorated = false;
  bool resizable = false;
  bool minimizable = false;
  bool closable = false;
  friend bool operator==(const MaskState&, const MaskState&) = default;
};
[[nodiscard]] MaskState mask_state(std::uint64_t style_mask);

// The window level: floating above normal windows, or just below them. A
// window asked to stay both on top and at the bottom stays on top.
enum class WindowLevel : std::uint8_t { Normal, Floating, BelowNormal };
[[nodiscard]] WindowLevel window_level(bool always_on_top, bool always_on_bottom);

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
