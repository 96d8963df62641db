// The contract run against the GTK backend under the test's X display, with a
// window manager (maximising, full screen, minimising and the window's state
// are the window manager's to carry out). GTK starts once per process: every
// test runs in a process of its own (one ctest entry each).
#include <chrono>

#include "contract.hpp"
#include "e2e.hpp"
#include "shell/platform/gtk/gtk_internal.hpp"
#include "shell/platform/gtk/gtk_platform.hpp"

namespace morvel::contract {
namespace {

using namespace std::chrono_literals;

class GtkBackend final : public Backend {
 public:
  GtkBackend() : platform_(pt::make_gtk_platform(pt::GtkPlatformOptions{"com.morvel.desktop", {}, false})) {
    EXPECT_TRUE(window_manager_.ready()) << "no window manager: " << window_manager_.err();
  }
  pt::Platform& platform() override { return *platform_; }
  // The window manager answers through the X server: poll a moment later.
  void later(std::function<void()> task) override { platform_->start_timer(50ms, std::move(task)); }

  // Read from the GMenu models GTK shows: the application's menu bar, its
  // submenus' sections (a line between each two) and their items.
  std::vector<std::string> shown_menu(std::size_t index) override {
    GMenuModel* bar = gtk_application_get_menubar(GTK_APPLICATION(g_application_get_default()));
    if (bar == nullptr || static_cast<int>(index) >= g_menu_model_get_n_items(bar)) return {};
    GMenuModel* submenu = g_menu_model_get_item_link(bar, static_cast<int>(index), G_MENU_LINK_SUBMENU);
    std::vector<std::string> out = entries(submenu);
    if (submenu != nullptr) g_object_unref(submenu);
    return out;
  }
  std::size_t menu_entries_made() override {
    return static_cast<pt::gtk::GtkPlatform&>(*platform_).menu_entries_made();
  }

 private:
  static std::vector<std::string> entries(GMenuModel* menu) {
    std::vector<std::string> out;
    if (menu == nullptr) return out;
    for (int s = 0; s < g_menu_model_get_n_items(menu); ++s) {
      GMenuModel* section = g_menu_model_get_item_link(menu, s, G_MENU_LINK_SECTION);
      if (section == nullptr) continue;
      if (!out.empty() && g_menu_model_get_n_items(section) > 0) out.emplace_back("-");
      for (int i = 0; i < g_menu_model_get_n_items(section); ++i) {
        gchar* label = nullptr;
        std::string text;
        if (g_menu_model_get_item_attribute(section, i, G_MENU_ATTRIBUTE_LABEL, "s", &label)) {
          text = label;
          g_free(label);
        }
        if (GMenuModel* sub = g_menu_model_get_item_link(section, i, G_MENU_LINK_SUBMENU)) {
          text += "[";
          const auto inner = entries(sub);
          for (std::size_t k = 0; k < inner.size(); ++k) text += (k ? "," : "") + inner[k];
          text += "]";
          g_object_unref(sub);
        }
        out.push_back(std::move(text));
      }
      g_object_unref(section);
    }
    return out;
  }

  e2e::WindowManager window_manager_;
  std::unique_ptr<pt::Platform> platform_;
};

INSTANTIATE_TEST_SUITE_P(Gtk, PlatformContract, testing::Values(factory<GtkBackend>("Gtk")), backend_name);

}  // namespace
}  // namespace morvel::contract
