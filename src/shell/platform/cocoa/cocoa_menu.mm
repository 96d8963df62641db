// The application menu, built from the plan of a menu snapshot: standard items
// send their action to the first responder, the page's items come back to the
// core, and the system is told its windows, help and services menus.
#include "shell/platform/appkit/menu_plan.hpp"
#include "shell/platform/cocoa/cocoa_internal.hpp"

using morvel::platform::cocoa::CocoaPlatform;

@implementation MorvelMenuTarget {
  CocoaPlatform* _platform;
}

- (instancetype)initWithPlatform:(CocoaPlatform*)platform {
  if ((self = [super init])) _platform = platform;
  return self;
}

- (void)pageItemChosen:(NSMenuItem*)sender {
  _platform->page_item_chosen(sender);
}

@end

namespace morvel::platform::cocoa {

namespace {

// Marks the page's check items (tag) whose mark flips when chosen.
constexpr NSInteger kTogglesCheck = 1;

struct MenuBuilder {
  MorvelMenuTarget* target;
  NSMenu* services = nil;

  NSMenu* submenu(const appkit::MenuItemPlan& plan) {
    NSMenu* menu = [[NSMenu alloc] initWithTitle:ns_text(plan.title)];
    menu.autoenablesItems = NO;  // each item is enabled by its own flag only
    for (const appkit::MenuItemPlan& child : plan.children) [menu addItem:item(child)];
    return menu;
  }

  NSMenuItem* item(const appkit::MenuItemPlan& plan) {
    if (plan.role == appkit::ItemRole::Separator) return static_cast<NSMenuItem*>([NSMenuItem separatorItem]);
    NSMenuItem* item = [[NSMenuItem alloc] initWithTitle:ns_text(plan.title)
                                                  action:nil
                                           keyEquivalent:ns_text(plan.key.characters)];
    item.keyEquivalentModifierMask = static_cast<NSEventModifierFlags>(plan.key.modifier_flags);
    item.enabled = plan.enabled ? YES : NO;
    switch (plan.role) {
      case appkit::ItemRole::Separator:
        break;
      case appkit::ItemRole::Submenu:
        item.submenu = submenu(plan);
        break;
      case appkit::ItemRole::Services:
        item.submenu = [[NSMenu alloc] initWithTitle:item.title];
        services = item.submenu;
        break;
      case appkit::ItemRole::Standard:
        item.action = action_of(plan.action);  // no target: the first responder
        break;
      case appkit::ItemRole::Page:
        item.target = target;
        item.action = @selector(pageItemChosen:);
        item.representedObject = ns_string(plan.id);
        item.state = plan.checked ? NSControlStateValueOn : NSControlStateValueOff;
        item.tag = plan.toggles_check ? kTogglesCheck : 0;
        break;
    }
    return item;
  }
};

}  // namespace

SEL action_of(StandardAction action) {
  switch (action) {
    case StandardAction::Undo: return @selector(undo:);
    case StandardAction::Redo: return @selector(redo:);
    case StandardAction::Cut: return @selector(cut:);
    case StandardAction::Copy: return @selector(copy:);
    case StandardAction::Paste: return @selector(paste:);
    case StandardAction::SelectAll: return @selector(selectAll:);
    case StandardAction::Minimize: return @selector(performMiniaturize:);
    case StandardAction::Zoom: return @selector(performZoom:);
    case StandardAction::CloseWindow: return @selector(performClose:);
    case StandardAction::Fullscreen: return @selector(toggleFullScreen:);
    case StandardAction::Hide: return @selector(hide:);
    case StandardAction::HideOthers: return @selector(hideOtherApplications:);
    case StandardAction::ShowAll: return @selector(unhideAllApplications:);
    case StandardAction::Quit: return @selector(terminate:);
    case StandardAction::About: return @selector(orderFrontStandardAboutPanel:);
    case StandardAction::Services:
    case StandardAction::None: return nullptr;
  }
  return nullptr;
}

void CocoaPlatform::set_application_menu(const MenuSnapshot* snapshot) {
  if (snapshot == nullptr) {
    NSApp.mainMenu = nil;
    return;
  }
  const appkit::MenuBarPlan plan = appkit::plan_menu_bar(*snapshot);
  MenuBuilder builder{menu_target_};
  NSMenu* bar = [[NSMenu alloc] initWithTitle:@""];
  bar.autoenablesItems = NO;
  for (const appkit::MenuItemPlan& item : plan.items) [bar addItem:builder.item(item)];
  NSApp.mainMenu = bar;
  if (plan.windows_menu) NSApp.windowsMenu = [bar itemAtIndex:static_cast<NSInteger>(*plan.windows_menu)].submenu;
  if (plan.help_menu) NSApp.helpMenu = [bar itemAtIndex:static_cast<NSInteger>(*plan.help_menu)].submenu;
  if (builder.services != nil) NSApp.servicesMenu = builder.services;
}

void CocoaPlatform::page_item_chosen(NSMenuItem* item) {
  if (item.tag == kTogglesCheck)
    item.state = item.state == NSControlStateValueOn ? NSControlStateValueOff : NSControlStateValueOn;
  NSString* identifier = item.representedObject;
  if (delegate_ != nullptr && identifier != nil) delegate_->menu_item_activated(utf8(identifier));
}

}  // namespace morvel::platform::cocoa
