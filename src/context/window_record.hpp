#pragma once
// The window record: the settings from which the shell opens a window and its
// web view. Fields are declared in record order; defaults are the shell's
// defaults, used when a record is read from JSON without the field.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "util/json.hpp"
#include "util/result.hpp"
#include "util/url.hpp"

namespace morvel::context {

// Where the web view's page comes from.
struct ExternalUrl {  // scheme "http" or "https"
  util::Url url;
  friend bool operator==(const ExternalUrl& a, const ExternalUrl& b) {
    return a.url.buffer() == b.url.buffer();
  }
};
struct CustomProtocolUrl {  // any other absolute URL
  util::Url url;
  friend bool operator==(const CustomProtocolUrl& a, const CustomProtocolUrl& b) {
    return a.url.buffer() == b.url.buffer();
  }
};
struct AppPath {  // a path inside the embedded assets
  std::string path;
  friend bool operator==(const AppPath&, const AppPath&) = default;
};
using WebviewUrl = std::variant<ExternalUrl, CustomProtocolUrl, AppPath>;

// Classifies a text the way the `url` field does: an absolute URL with scheme
// http/https is external, any other absolute URL a custom protocol, anything
// else a path inside the assets.
[[nodiscard]] WebviewUrl webview_url_from_text(std::string_view text);

struct Margin {  // preventOverflow given as a margin
  double width = 0;
  double height = 0;
  friend bool operator==(const Margin&, const Margin&) = default;
};
using PreventOverflow = std::variant<bool, Margin>;

enum class Theme : std::uint8_t { Light, Dark };
enum class TitleBarStyle : std::uint8_t { Visible, Transparent, Overlay };
enum class BackgroundThrottling : std::uint8_t { Disabled, Suspend, Throttle };
enum class ScrollBarStyle : std::uint8_t { Default, FluentOverlay };

struct Position {
  double x = 0;
  double y = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

struct Color {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const Color&, const Color&) = default;
};

// windowEffects: kept as given; no window in this application uses effects.
struct WindowEffects {
  json::value value;
  friend bool operator==(const WindowEffects& a, const WindowEffects& b) { return a.value == b.value; }
};

struct WindowRecord {
  std::string label = "main";                       // 1
  bool create = true;                               // 2
  WebviewUrl url = AppPath{"index.html"};           // 3
  std::optional<std::string> user_agent;            // 4
  bool drag_drop_enabled = true;                    // 5
  bool center = false;                              // 6
  std::optional<double> x;                          // 7
  std::optional<double> y;                          // 8
  double width = 800.0;                             // 9
  double height = 600.0;                            // 10
  std::optional<double> min_width;                  // 11
  std::optional<double> min_height;                 // 12
  std::optional<double> max_width;                  // 13
  std::optional<double> max_height;                 // 14
  std::optional<PreventOverflow> prevent_overflow;  // 15
  bool resizable = true;                            // 16
  bool maximizable = true;                          // 17
  bool minimizable = true;                          // 18
  bool closable = true;                             // 19
  std::string title;                                // defaults to names::kGenericWindowTitle         20
  bool fullscreen = false;                          // 21
  bool focus = true;                                // 22
  bool focusable = true;                            // 23
  bool transparent = false;                         // 24
  bool maximized = false;                           // 25
  bool visible = true;                              // 26
  bool decorations = true;                          // 27
  bool always_on_bottom = false;                    // 28
  bool always_on_top = false;                       // 29
  bool visible_on_all_workspaces = false;           // 30
  bool content_protected = false;                   // 31
  bool skip_taskbar = false;                        // 32
  std::optional<std::string> window_classname;      // 33
  std::optional<Theme> theme;                       // 34
  TitleBarStyle title_bar_style = TitleBarStyle::Visible;             // 35
  std::optional<Position> traffic_light_position;                     // 36
  bool hidden_title = false;                                          // 37
  bool accept_first_mouse = false;                                    // 38
  std::optional<std::string> tabbing_identifier;                      // 39
  std::optional<std::string> additional_browser_args;                 // 40
  bool shadow = true;                                                 // 41
  std::optional<WindowEffects> window_effects;                        // 42
  bool incognito = false;                                             // 43
  std::optional<std::string> parent;                                  // 44
  std::optional<util::Url> proxy_url;                                 // 45
  bool zoom_hotkeys_enabled = false;                                  // 46
  bool browser_extensions_enabled = false;                            // 47
  bool use_https_scheme = false;                                      // 48
  std::optional<bool> devtools;                                       // 49
  std::optional<Color> background_color;                              // 50
  std::optional<BackgroundThrottling> background_throttling;          // 51
  bool javascript_disabled = false;                                   // 52
  bool allow_link_preview = true;                                     // 53
  bool disable_input_accessory_view = false;                          // 54
  std::optional<std::string> data_directory;                          // 55
  std::optional<std::array<std::uint8_t, 16>> data_store_identifier;  // 56
  ScrollBarStyle scroll_bar_style = ScrollBarStyle::Default;          // 57

  WindowRecord();  // fills `title` with the shell's generic title
};

// The main window: 1200 x 800, at least 800 x 600, titled "Morvel", overlay
// title bar, on the service's web address (a build-time setting).
[[nodiscard]] WindowRecord main_window_record();

// Reads a window record from any JSON value: a record, or the error text.
[[nodiscard]] Result<WindowRecord> read_window_record(const json::value& value);

// The colour and data-store identifier forms of the record, for commands that
// take the same values: a hex text, [r, g, b(, a)] or {red, green, blue(,
// alpha)}; an array of 16 bytes.
[[nodiscard]] Result<Color> read_color(const json::value& value);
[[nodiscard]] Result<std::array<std::uint8_t, 16>> read_data_store_identifier(const json::value& value);
// Whether WebKit accepts the 16 bytes as a data store identifier; its store
// lookup raises an exception (ending the process) for the ones it refuses.
// Both readers above apply it.
[[nodiscard]] Status check_data_store_identifier(const std::array<std::uint8_t, 16>& bytes);

}  // namespace morvel::context
