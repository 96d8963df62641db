/*
 * Maps window settings to AppKit style bits and reads such bits back, without touching a native
 * window. window_look copies a spec into a record, set_look_flag edits one setting of it, and
 * window_style derives the whole style again from the record. next_style_mask then merges that
 * style with the window's current mask.
 */
#include "shell/platform/appkit/window_style.hpp"

#include "shell/platform/appkit/keys.hpp"

namespace morvel::platform::appkit {

WindowLook window_look(const WindowSpec& spec) {
  // Values are matched by position, so this order must follow WindowLook's fields; two swapped
  // booleans would still compile.
  return {spec.decorations, spec.resizable,       spec.maximizable, spec.minimizable,
          spec.closable,    spec.title_bar_style, spec.hidden_title};
}

bool set_look_flag(WindowLook& look, WindowFlag flag, bool on) {
  switch (flag) {
    case WindowFlag::Decorations:
      look.decorations = on;
      return true;
    case WindowFlag::Resizable:
      look.resizable = on;
      return true;
    case WindowFlag::Maximizable:
      look.maximizable = on;
      return true;
    case WindowFlag::Minimizable:
      look.minimizable = on;
      return true;
    case WindowFlag::Closable:
      look.closable = on;
      return true;
    case WindowFlag::AlwaysOnTop:
    case WindowFlag::AlwaysOnBottom:
    case WindowFlag::VisibleOnAllWorkspaces:
    case WindowFlag::ContentProtected:
    case WindowFlag::Shadow:
    case WindowFlag::SkipTaskbar:
    case WindowFlag::CursorGrab:
    case WindowFlag::CursorVisible:
    case WindowFlag::IgnoreCursorEvents:
    case WindowFlag::Focusable:
    case WindowFlag::Enabled:
      // These flags are not part of the look, which stays unchanged; the caller learns from false
      // that no new style is needed.
      return false;
  }
  return false;
}

WindowStyle window_style(const WindowLook& look) {
  WindowStyle style;
  // Zooming resizes the window, so both settings must be on. This is set before the borderless
  // return and so holds there too.
  style.zoom_button_enabled = look.maximizable && look.resizable;
  style.title_hidden = look.hidden_title;
  if (!look.decorations) {
    // Without a title bar, the closable, minimizable and title-bar settings add no bits; a
    // fixed-size window gets mask 0.
    style.style_mask = look.resizable ? kResizableStyle : 0;
    return style;
  }
  style.style_mask = kTitledStyle;
  if (look.closable) style.style_mask |= kClosableStyle;
  if (look.minimizable) style.style_mask |= kMiniaturizableStyle;
  if (look.resizable) style.style_mask |= kResizableStyle;
  switch (look.title_bar_style) {
    case TitleBarStyle::Visible:
      style.style_mask |= kFullSizeContentViewStyle;
      break;
    case TitleBarStyle::Transparent:
      style.titlebar_transparent = true;
      break;
    case TitleBarStyle::Overlay:
      style.titlebar_transparent = true;
      style.style_mask |= kFullSizeContentViewStyle;
      break;
  }
  return style;
}

std::uint64_t next_style_mask(std::uint64_t current, const WindowStyle& style) {
  // Clearing the bit in the style first means only `current` decides it, whatever the style holds.
  return (style.style_mask & ~kFullScreenStyle) | (current & kFullScreenStyle);
}

MaskState mask_state(std::uint64_t mask) {
  return {(mask & kFullScreenStyle) != 0, (mask & kTitledStyle) != 0, (mask & kResizableStyle) != 0,
          (mask & kMiniaturizableStyle) != 0, (mask & kClosableStyle) != 0};
}

WindowLevel window_level(bool always_on_top, bool always_on_bottom) {
  if (always_on_top) return WindowLevel::Floating;
  return always_on_bottom ? WindowLevel::BelowNormal : WindowLevel::Normal;
}

int dom_buttons(std::uint64_t pressed_mouse_buttons) {
  // Keeps buttons 0 to 4 and drops higher ones: 0x25 (buttons 0, 2 and 5) becomes 5.
  return static_cast<int>(pressed_mouse_buttons & 0x1F);
}

ModifierStates modifier_states(std::uint64_t flags) {
  // The order is that of ModifierStates: ctrl, meta, shift, alt.
  return {(flags & kControlFlag) != 0, (flags & kCommandFlag) != 0, (flags & kShiftFlag) != 0,
          (flags & kOptionFlag) != 0};
}

}  // namespace morvel::platform::appkit
