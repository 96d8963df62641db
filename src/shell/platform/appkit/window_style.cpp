#include "shell/platform/appkit/window_style.hpp"

#include "shell/platform/appkit/keys.hpp"

namespace morvel::platform::appkit {

WindowStyle window_style(const WindowSpec& spec) {
  WindowStyle style;
  style.zoom_button_enabled = spec.maximizable && spec.resizable;
  style.title_hidden = spec.hidden_title;
  if (!spec.decorations) {
    style.style_mask = spec.resizable ? kResizableStyle : 0;
    return style;
  }
  style.style_mask = kTitledStyle;
  if (spec.closable) style.style_mask |= kClosableStyle;
  if (spec.minimizable) style.style_mask |= kMiniaturizableStyle;
  if (spec.resizable) style.style_mask |= kResizableStyle;
  switch (spec.title_bar_style) {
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

int dom_buttons(std::uint64_t pressed_mouse_buttons) { return static_cast<int>(pressed_mouse_buttons & 0x1F); }

ModifierStates modifier_states(std::uint64_t flags) {
  return {(flags & kControlFlag) != 0, (flags & kCommandFlag) != 0, (flags & kShiftFlag) != 0,
          (flags & kOptionFlag) != 0};
}

}  // namespace morvel::platform::appkit
