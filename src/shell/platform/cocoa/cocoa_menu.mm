// Menus: the application menu built from the plan of a menu snapshot, changed
// in place; context menus; the standard about panel; the images of entries.
//
// Every item carries the key of the model object it shows (its
// representedObject): choosing a page's item or About reports it to the core,
// and the in-place changes find the items by it. Standard items send their
// action to the first responder, and the system is told its windows, help and
// services menus.
#include <cstring>
#include <type_traits>

#include "shell/platform/appkit/about.hpp"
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

- (void)itemChosen:(NSMenuItem*)sender {
  _platform->menu_item_chosen(sender);
}

@end

namespace morvel::platform::cocoa {

namespace {

// The system's standard images by the names of the model (NSImageName… without
// the prefix and the "Template" suffix).
NSImageName standard_image_name(std::string_view name) {
  static const std::pair<std::string_view, NSImageName> kNames[] = {
      {"Add", NSImageNameAddTemplate},
      {"Advanced", NSImageNameAdvanced},
      {"Bluetooth", NSImageNameBluetoothTemplate},
      {"Bookmarks", NSImageNameBookmarksTemplate},
      {"Caution", NSImageNameCaution},
      {"ColorPanel", NSImageNameColorPanel},
      {"ColumnView", NSImageNameColumnViewTemplate},
      {"Computer", NSImageNameComputer},
      {"EnterFullScreen", NSImageNameEnterFullScreenTemplate},
      {"Everyone", NSImageNameEveryone},
      {"ExitFullScreen", NSImageNameExitFullScreenTemplate},
      {"FlowView", NSImageNameFlowViewTemplate},
      {"Folder", NSImageNameFolder},
      {"FolderBurnable", NSImageNameFolderBurnable},
      {"FolderSmart", NSImageNameFolderSmart},
      {"FollowLinkFreestanding", NSImageNameFollowLinkFreestandingTemplate},
      {"FontPanel", NSImageNameFontPanel},
      {"GoLeft", NSImageNameGoLeftTemplate},
      {"GoRight", NSImageNameGoRightTemplate},
      {"Home", NSImageNameHomeTemplate},
      {"IChatTheater", NSImageNameIChatTheaterTemplate},
      {"IconView", NSImageNameIconViewTemplate},
      {"Info", NSImageNameInfo},
      {"InvalidDataFreestanding", NSImageNameInvalidDataFreestandingTemplate},
      {"LeftFacingTriangle", NSImageNameLeftFacingTriangleTemplate},
      {"ListView", NSImageNameListViewTemplate},
      {"LockLocked", NSImageNameLockLockedTemplate},
      {"LockUnlocked", NSImageNameLockUnlockedTemplate},
      {"MenuMixedState", NSImageNameMenuMixedStateTemplate},
      {"MenuOnState", NSImageNameMenuOnStateTemplate},
      {"MobileMe", NSImageNameMobileMe},
      {"MultipleDocuments", NSImageNameMultipleDocuments},
      {"Network", NSImageNameNetwork},
      {"Path", NSImageNamePathTemplate},
      {"PreferencesGeneral", NSImageNamePreferencesGeneral},
      {"QuickLook", NSImageNameQuickLookTemplate},
      {"RefreshFreestanding", NSImageNameRefreshFreestandingTemplate},
      {"Refresh", NSImageNameRefreshTemplate},
      {"Remove", NSImageNameRemoveTemplate},
      {"RevealFreestanding", NSImageNameRevealFreestandingTemplate},
      {"RightFacingTriangle", NSImageNameRightFacingTriangleTemplate},
      {"Share", NSImageNameShareTemplate},
      {"Slideshow", NSImageNameSlideshowTemplate},
      {"SmartBadge", NSImageNameSmartBadgeTemplate},
      {"StatusAvailable", NSImageNameStatusAvailable},
      {"StatusNone", NSImageNameStatusNone},
      {"StatusPartiallyAvailable", NSImageNameStatusPartiallyAvailable},
      {"StatusUnavailable", NSImageNameStatusUnavailable},
      {"StopProgressFreestanding", NSImageNameStopProgressFreestandingTemplate},
      {"StopProgress", NSImageNameStopProgressTemplate},
      {"TrashEmpty", NSImageNameTrashEmpty},
      {"TrashFull", NSImageNameTrashFull},
      {"User", NSImageNameUser},
      {"UserAccounts", NSImageNameUserAccounts},
      {"UserGroup", NSImageNameUserGroup},
      {"UserGuest", NSImageNameUserGuest},
  };
  static_assert(std::extent_v<decltype(kNames)> == 56, "one for each standard image name of the model");
  for (const auto& [model, image] : kNames)
    if (model == name) return image;
  return nil;
}

// An entry's image, fitted into the entry's height.
NSImage* menu_image(const MenuImage& image) {
  NSImage* shown = nil;
  if (image.pixels) {
    shown = ns_image(*image.pixels);
  } else if (NSImageName name = standard_image_name(image.native_name)) {
    shown = [[NSImage imageNamed:name] copy];  // the shared image keeps its own size
  }
  if (shown == nil) return nil;
  const LogicalSize size = appkit::menu_image_size({shown.size.width, shown.size.height});
  shown.size = NSMakeSize(size.width, size.height);
  return shown;
}

NSNumber* key_object(std::uint64_t key) { return @(key); }

std::optional<std::uint64_t> key_of(NSMenuItem* item) {
  id key = item.representedObject;
  if (![key isKindOfClass:[NSNumber class]]) return std::nullopt;  // an item of the system's
  return static_cast<std::uint64_t>([key unsignedLongLongValue]);
}

// What an item shows: set when it is made and by each change in place.
void show(NSMenuItem* item, const appkit::MenuItemPlan& plan) {
  item.title = ns_text(plan.title);
  item.submenu.title = item.title;  // what the menu bar shows of a submenu
  item.enabled = plan.enabled ? YES : NO;
  item.state = plan.checked ? NSControlStateValueOn : NSControlStateValueOff;
  item.keyEquivalent = ns_text(plan.key.characters);
  item.keyEquivalentModifierMask = static_cast<NSEventModifierFlags>(plan.key.modifier_flags);
  item.image = plan.image ? menu_image(*plan.image) : nil;
}

struct MenuBuilder {
  MorvelMenuTarget* target;
  NSMenu* services = nil;

  NSMenu* submenu(const appkit::MenuItemPlan& plan) {
    NSMenu* menu = [[NSMenu alloc] initWithTitle:ns_text(plan.title)];
    menu.autoenablesItems = NO;  // each item is enabled by its own flag only
    fill(menu, plan.children);
    return menu;
  }

  void fill(NSMenu* menu, const std::vector<appkit::MenuItemPlan>& items) {
    for (const appkit::MenuItemPlan& child : items) [menu addItem:item(child)];
  }

  NSMenuItem* item(const appkit::MenuItemPlan& plan) {
    if (plan.role == appkit::ItemRole::Separator) {
      NSMenuItem* separator = static_cast<NSMenuItem*>([NSMenuItem separatorItem]);
      separator.representedObject = key_object(plan.node_key);
      return separator;
    }
    NSMenuItem* item = [[NSMenuItem alloc] initWithTitle:@"" action:nil keyEquivalent:@""];
    item.representedObject = key_object(plan.node_key);
    switch (plan.role) {
      case appkit::ItemRole::Separator:
        break;
      case appkit::ItemRole::Submenu:
        item.submenu = submenu(plan);
        break;
      case appkit::ItemRole::Services:
        item.submenu = [[NSMenu alloc] initWithTitle:@""];
        services = item.submenu;
        break;
      case appkit::ItemRole::Standard:
        item.action = action_of(plan.action);  // no target: the first responder
        break;
      case appkit::ItemRole::Reported:
        item.target = target;
        item.action = @selector(itemChosen:);
        break;
    }
    show(item, plan);
    return item;
  }
};

// Calls `f` on every item of `menu` and of the submenus under it.
template <class F>
void each_item(NSMenu* menu, const F& f) {
  for (NSMenuItem* item in menu.itemArray) {
    f(item);
    if (item.submenu != nil) each_item(item.submenu, f);
  }
}

// The first submenu under `menu` that shows the container `key`.
NSMenu* submenu_of(NSMenu* menu, std::uint64_t key) {
  NSMenu* found = nil;
  each_item(menu, [&](NSMenuItem* item) {
    if (found == nil && item.submenu != nil && key_of(item) == key) found = item.submenu;
  });
  return found;
}

// The key AppKit has for the copyright line (it names no constant for it).
NSString* const kAboutCopyright = @"Copyright";

NSAttributedString* credits_text(const std::vector<appkit::CreditsRun>& runs) {
  NSMutableParagraphStyle* centred = [[NSMutableParagraphStyle alloc] init];
  centred.alignment = NSTextAlignmentCenter;
  NSMutableAttributedString* text = [[NSMutableAttributedString alloc] init];
  for (const appkit::CreditsRun& run : runs) {
    NSMutableDictionary* attributes = [@{
      NSFontAttributeName : [NSFont systemFontOfSize:[NSFont smallSystemFontSize]],
      NSForegroundColorAttributeName : [NSColor labelColor],
      NSParagraphStyleAttributeName : centred,
    } mutableCopy];
    if (NSString* link = run.link.empty() ? nil : ns_string(run.link)) {
      if (NSURL* url = [NSURL URLWithString:link]) attributes[NSLinkAttributeName] = url;
    }
    [text appendAttributedString:[[NSAttributedString alloc] initWithString:ns_text(run.text)
                                                                 attributes:attributes]];
  }
  return text;
}

}  // namespace

SEL action_of(StandardAction action) {
  switch (action) {
    case StandardAction::Undo:
      return @selector(undo:);
    case StandardAction::Redo:
      return @selector(redo:);
    case StandardAction::Cut:
      return @selector(cut:);
    case StandardAction::Copy:
      return @selector(copy:);
    case StandardAction::Paste:
      return @selector(paste:);
    case StandardAction::SelectAll:
      return @selector(selectAll:);
    case StandardAction::Minimize:
      return @selector(performMiniaturize:);
    case StandardAction::Zoom:
      return @selector(performZoom:);
    case StandardAction::CloseWindow:
      return @selector(performClose:);
    case StandardAction::Fullscreen:
      return @selector(toggleFullScreen:);
    case StandardAction::Hide:
      return @selector(hide:);
    case StandardAction::HideOthers:
      return @selector(hideOtherApplications:);
    case StandardAction::ShowAll:
      return @selector(unhideAllApplications:);
    case StandardAction::Quit:
      return @selector(terminate:);
    case StandardAction::About:
      return @selector(orderFrontStandardAboutPanel:);
    case StandardAction::Services:
    case StandardAction::None:
      return nullptr;
  }
  return nullptr;
}

NSImage* ns_image(const SharedImage& pixels) {
  const std::size_t width = pixels.width;
  const std::size_t height = pixels.height;
  if (!pixels.rgba || width == 0 || height == 0 || pixels.rgba->size() < width * height * 4) return nil;
  NSBitmapImageRep* rep =
      [[NSBitmapImageRep alloc] initWithBitmapDataPlanes:nullptr
                                              pixelsWide:static_cast<NSInteger>(width)
                                              pixelsHigh:static_cast<NSInteger>(height)
                                           bitsPerSample:8
                                         samplesPerPixel:4
                                                hasAlpha:YES
                                                isPlanar:NO
                                          colorSpaceName:NSDeviceRGBColorSpace
                                            bitmapFormat:NSBitmapFormatAlphaNonpremultiplied
                                             bytesPerRow:static_cast<NSInteger>(width * 4)
                                            bitsPerPixel:32];
  if (rep == nil || rep.bitmapData == nullptr) return nil;
  std::memcpy(rep.bitmapData, pixels.rgba->data(), width * height * 4);
  NSBitmapImageRep* srgb = [rep bitmapImageRepByRetaggingWithColorSpace:[NSColorSpace sRGBColorSpace]];
  NSImage* image =
      [[NSImage alloc] initWithSize:NSMakeSize(static_cast<CGFloat>(width), static_cast<CGFloat>(height))];
  [image addRepresentation:srgb != nil ? srgb : rep];
  return image;
}

// ---------------------------------------------------------------- the menu bar

void CocoaPlatform::set_application_menu(const MenuSnapshot* snapshot) {
  if (snapshot == nullptr) {
    NSApp.mainMenu = nil;
    bar_key_.reset();
    return;
  }
  const appkit::MenuBarPlan plan = appkit::plan_menu_bar(*snapshot);
  MenuBuilder builder{menu_target_};
  NSMenu* bar = [[NSMenu alloc] initWithTitle:@""];
  bar.autoenablesItems = NO;
  builder.fill(bar, plan.items);
  NSApp.mainMenu = bar;
  bar_key_ = snapshot->key;
  if (plan.windows_menu) windows_menu_key_ = plan.windows_menu;
  if (plan.help_menu) help_menu_key_ = plan.help_menu;
  if (builder.services != nil) NSApp.servicesMenu = builder.services;
  register_system_menus();
}

// The system's menus follow their submenus when these are made anew.
void CocoaPlatform::register_system_menus() {
  NSMenu* bar = NSApp.mainMenu;
  if (bar == nil || !bar_key_) return;
  if (windows_menu_key_) {
    NSMenu* menu = submenu_of(bar, *windows_menu_key_);
    if (menu != nil && NSApp.windowsMenu != menu) NSApp.windowsMenu = menu;
  }
  if (help_menu_key_) {
    NSMenu* menu = submenu_of(bar, *help_menu_key_);
    if (menu != nil && NSApp.helpMenu != menu) NSApp.helpMenu = menu;
  }
}

void CocoaPlatform::register_system_menu(SystemMenu role, std::uint64_t submenu_key) {
  (role == SystemMenu::Windows ? windows_menu_key_ : help_menu_key_) = submenu_key;
  register_system_menus();
}

// ---------------------------------------------------------------- changes in place

void CocoaPlatform::update_menu_node(const MenuNode& node) {
  const appkit::MenuItemPlan plan = appkit::plan_item(node);
  auto update = [&](NSMenuItem* item) {
    if (!item.isSeparatorItem && key_of(item) == node.key) show(item, plan);
  };
  if (bar_key_) each_item(NSApp.mainMenu, update);
  if (popup_ != nil) each_item(popup_, update);
}

namespace {

// For each item of the menu, in order, whether it is one of ours (the system
// adds items of its own to some menus).
std::vector<bool> our_items(NSMenu* menu) {
  std::vector<bool> ours;
  for (NSMenuItem* item in menu.itemArray) ours.push_back(key_of(item).has_value());
  return ours;
}

}  // namespace

NSArray<NSMenu*>* CocoaPlatform::shown_copies(std::uint64_t key) const {
  // Every menu that shows the container, found before any changes.
  NSMutableArray<NSMenu*>* targets = [NSMutableArray array];
  auto pick = [&](NSMenuItem* item) {
    if (item.submenu != nil && key_of(item) == key) [targets addObject:item.submenu];
  };
  if (bar_key_) {
    if (*bar_key_ == key) [targets addObject:NSApp.mainMenu];
    each_item(NSApp.mainMenu, pick);
  }
  if (popup_ != nil) {
    if (popup_key_ == key) [targets addObject:popup_];
    each_item(popup_, pick);
  }
  return targets;
}

void CocoaPlatform::insert_menu_children(std::uint64_t key, std::size_t position,
                                         const std::vector<MenuNode>& nodes) {
  NSArray<NSMenu*>* targets = shown_copies(key);
  if (targets.count == 0 || nodes.empty()) return;
  MenuBuilder builder{menu_target_};
  for (NSMenu* menu in targets) {
    // Among ours, wherever the system's own items stand.
    NSInteger at = static_cast<NSInteger>(appkit::plan_insert(our_items(menu), position));
    for (const MenuNode& node : nodes) [menu insertItem:builder.item(appkit::plan_item(node)) atIndex:at++];
  }
  if (builder.services != nil) NSApp.servicesMenu = builder.services;
  register_system_menus();
}

void CocoaPlatform::remove_menu_children(std::uint64_t key, std::size_t position, std::size_t count) {
  for (NSMenu* menu in shown_copies(key))
    for (const std::size_t index : appkit::plan_remove(our_items(menu), position, count))
      [menu removeItemAtIndex:static_cast<NSInteger>(index)];
}

void CocoaPlatform::set_menu_children(std::uint64_t key, const std::vector<MenuNode>& children) {
  NSArray<NSMenu*>* targets = shown_copies(key);
  if (targets.count == 0) return;
  std::vector<appkit::MenuItemPlan> plans;
  plans.reserve(children.size());
  for (const MenuNode& child : children) plans.push_back(appkit::plan_item(child));
  MenuBuilder builder{menu_target_};
  for (NSMenu* menu in targets) {
    // The system's own items (the Windows menu's list of windows, the Help
    // menu's search field) stay; ours are replaced where they stood.
    const appkit::MenuRefill refill = appkit::plan_refill(our_items(menu));
    for (const std::size_t index : refill.remove) [menu removeItemAtIndex:static_cast<NSInteger>(index)];
    NSInteger at = static_cast<NSInteger>(refill.insert_at);
    for (const appkit::MenuItemPlan& plan : plans) [menu insertItem:builder.item(plan) atIndex:at++];
  }
  if (builder.services != nil) NSApp.servicesMenu = builder.services;
  register_system_menus();
}

void CocoaPlatform::menu_item_chosen(NSMenuItem* item) {
  const std::optional<std::uint64_t> key = key_of(item);
  if (delegate_ != nullptr && key) delegate_->menu_item_activated(*key);
}

// ---------------------------------------------------------------- context menus

void CocoaPlatform::close_popup() {
  NSMenu* open = popup_;
  popup_ = nil;
  [open cancelTracking];
}

void CocoaPlatform::popup_menu(WindowId window, const MenuNode& menu, std::optional<LogicalPosition> at) {
  close_popup();
  WindowRec* rec = find_window(window);
  if (rec == nullptr || rec->closing) return;
  MenuBuilder builder{menu_target_};
  NSMenu* popup = builder.submenu(appkit::plan_item(menu));
  popup_ = popup;
  popup_key_ = menu.key;

  NSView* content = rec->window.contentView;
  NSPoint location{};
  if (at) {
    const LogicalPosition p =
        geometry::from_top_left(*at, content.bounds.size.height, content.isFlipped == YES);
    location = NSMakePoint(p.x, p.y);
  } else {
    location = [content convertPoint:rec->window.mouseLocationOutsideOfEventStream fromView:nil];
  }
  // AppKit runs the menu until it closes: on a later turn, so that this call
  // returns at once. A choice arrives through the items' target meanwhile.
  std::shared_ptr<MainQueue> queue = queue_;
  CocoaPlatform* platform = this;
  dispatch_async(dispatch_get_main_queue(), ^{
    if (queue->ended() || platform->popup_ != popup) return;  // gone, closed or replaced
    [popup popUpMenuPositioningItem:nil atLocation:location inView:content];
    if (!queue->ended() && platform->popup_ == popup) platform->popup_ = nil;
  });
}

// ---------------------------------------------------------------- the about panel

void CocoaPlatform::show_about_panel(const AboutPanel& panel) {
  const appkit::AboutPlan plan = appkit::plan_about(panel);
  NSMutableDictionary<NSAboutPanelOptionKey, id>* options = [NSMutableDictionary dictionary];
  if (plan.name) options[NSAboutPanelOptionApplicationName] = ns_text(*plan.name);
  if (plan.application_version)
    options[NSAboutPanelOptionApplicationVersion] = ns_text(*plan.application_version);
  if (plan.version) options[NSAboutPanelOptionVersion] = ns_text(*plan.version);
  if (plan.copyright) options[kAboutCopyright] = ns_text(*plan.copyright);
  if (!plan.credits.empty()) options[NSAboutPanelOptionCredits] = credits_text(plan.credits);
  if (panel.icon) {
    if (NSImage* icon = ns_image(*panel.icon)) options[NSAboutPanelOptionApplicationIcon] = icon;
  }
  [NSApp orderFrontStandardAboutPanelWithOptions:options];
}

}  // namespace morvel::platform::cocoa
