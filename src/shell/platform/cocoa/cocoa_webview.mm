// Web views: creation from a WebviewSpec, the policies of WebviewPolicy, page
// loads, posted messages, side buttons, file drags, and the changes the core
// asks for.
#include "shell/platform/appkit/load_errors.hpp"
#include "shell/platform/cocoa/cocoa_internal.hpp"
#include "util/names.hpp"
#include "util/page_limits.hpp"

using morvel::platform::WebviewId;
using morvel::platform::WebviewPolicy;
using morvel::platform::cocoa::CocoaPlatform;
namespace geometry = morvel::platform::geometry;

namespace {
char title_context;  // tells our title observations from others

morvel::platform::DocumentOrigin document_origin(WKSecurityOrigin* origin) {
  return morvel::platform::DocumentOrigin{morvel::platform::cocoa::utf8(origin.protocol),
                                          morvel::platform::cocoa::utf8(origin.host),
                                          static_cast<int>(origin.port)};
}

// What WebKit tells about the frame behind a request, and its document's origin.
morvel::platform::RequestingDocument requester_of(WKFrameInfo* frame) {
  morvel::platform::RequestingDocument requester;
  if (frame == nil) return requester;
  requester.frame = frame.isMainFrame ? morvel::platform::FrameKind::Main : morvel::platform::FrameKind::Sub;
  if (WKSecurityOrigin* origin = frame.securityOrigin) requester.origin = document_origin(origin);
  return requester;
}
}  // namespace

// ---------------------------------------------------------------- the view

@implementation MorvelWebView {
  CocoaPlatform* _platform;
  WebviewId _webview;
  BOOL _acceptsFirstMouse;
  BOOL _takesSideButtons;
  BOOL _takesFileDrags;
}

- (void)attachToPlatform:(CocoaPlatform*)platform
                 webview:(WebviewId)webview
                  policy:(const WebviewPolicy&)policy {
  _platform = platform;
  _webview = webview;
  _acceptsFirstMouse = policy.accept_first_mouse ? YES : NO;
  _takesSideButtons = policy.intercept_side_buttons ? YES : NO;
  _takesFileDrags = policy.take_file_drags ? YES : NO;
}

- (BOOL)acceptsFirstMouse:(NSEvent*)event {
  (void)event;
  return _acceptsFirstMouse;
}

// A point of the window as the seam measures it in this view: from its top-left corner.
- (morvel::platform::LogicalPosition)pointInView:(NSPoint)inWindow {
  const NSPoint p = [self convertPoint:inWindow fromView:nil];
  return geometry::from_top_left({p.x, p.y}, self.bounds.size.height, self.isFlipped == YES);
}

// The back (3) and forward (4) buttons are reported, never handled by the view.
- (BOOL)reportSideButton:(NSEvent*)event pressed:(bool)pressed {
  auto* d = _platform != nullptr ? _platform->delegate() : nullptr;
  if (!_takesSideButtons || d == nullptr || (event.buttonNumber != 3 && event.buttonNumber != 4)) return NO;
  morvel::platform::SideButtonEvent e;
  e.button = static_cast<int>(event.buttonNumber);
  e.pressed = pressed;
  e.buttons = morvel::platform::appkit::dom_buttons(NSEvent.pressedMouseButtons);
  e.click_count = static_cast<int>(event.clickCount);
  e.position = [self pointInView:event.locationInWindow];
  const morvel::platform::Rect frame = geometry::flip(morvel::platform::cocoa::to_rect(self.window.frame),
                                                      morvel::platform::cocoa::primary_height());
  e.window_screen_origin = {frame.x, frame.y};
  const auto keys = morvel::platform::appkit::modifier_states(event.modifierFlags);
  e.ctrl = keys.ctrl;
  e.meta = keys.meta;
  e.shift = keys.shift;
  e.alt = keys.alt;
  d->side_button(_webview, e);
  return YES;
}

- (void)otherMouseDown:(NSEvent*)event {
  if (![self reportSideButton:event pressed:true]) [super otherMouseDown:event];
}

- (void)otherMouseUp:(NSEvent*)event {
  if (![self reportSideButton:event pressed:false]) [super otherMouseUp:event];
}

// ---- file drags: every drag over the view is reported, none reaches the page

- (void)reportDrag:(morvel::platform::DragKind)kind info:(id<NSDraggingInfo>)info withPaths:(BOOL)withPaths {
  auto* d = _platform != nullptr ? _platform->delegate() : nullptr;
  if (d == nullptr) return;
  morvel::platform::DragEvent e;
  e.kind = kind;
  if (info != nil) e.position = [self pointInView:info.draggingLocation];
  if (withPaths && info != nil) {
    NSArray* urls =
        [info.draggingPasteboard readObjectsForClasses:@[ [NSURL class] ]
                                               options:@{NSPasteboardURLReadingFileURLsOnlyKey : @YES}];
    for (NSURL* url in urls)
      if (url.isFileURL) e.paths.push_back(morvel::platform::cocoa::utf8(url.path));
  }
  d->file_drag(_webview, e);
}

- (NSDragOperation)draggingEntered:(id<NSDraggingInfo>)sender {
  if (!_takesFileDrags) return [super draggingEntered:sender];
  [self reportDrag:morvel::platform::DragKind::Enter info:sender withPaths:YES];
  return NSDragOperationCopy;
}

- (NSDragOperation)draggingUpdated:(id<NSDraggingInfo>)sender {
  if (!_takesFileDrags) return [super draggingUpdated:sender];
  [self reportDrag:morvel::platform::DragKind::Over info:sender withPaths:NO];
  return NSDragOperationCopy;
}

- (void)draggingExited:(id<NSDraggingInfo>)sender {
  if (!_takesFileDrags) return [super draggingExited:sender];
  [self reportDrag:morvel::platform::DragKind::Leave info:nil withPaths:NO];
}

- (BOOL)prepareForDragOperation:(id<NSDraggingInfo>)sender {
  if (!_takesFileDrags) return [super prepareForDragOperation:sender];
  return YES;
}

- (BOOL)performDragOperation:(id<NSDraggingInfo>)sender {
  if (!_takesFileDrags) return [super performDragOperation:sender];
  [self reportDrag:morvel::platform::DragKind::Drop info:sender withPaths:YES];
  return YES;
}

@end

// ---------------------------------------------------------------- messages

@implementation MorvelScriptMessageProxy

- (void)userContentController:(WKUserContentController*)userContentController
      didReceiveScriptMessage:(WKScriptMessage*)message {
  [self.target userContentController:userContentController didReceiveScriptMessage:message];
}

@end

// ---------------------------------------------------------------- script dialogs

// A script dialog up as a sheet. It answers exactly once: by its buttons, or
// as cancelled when its web view goes first (a sheet whose window closes may
// go without calling its handler, and WebKit's own completion handler must be
// called once whatever happens).
@interface MorvelScriptDialog : NSObject
- (instancetype)initWithAlert:(NSAlert*)alert answer:(void (^)(BOOL confirmed))answer;
- (void)finish:(BOOL)confirmed;
- (void)dismiss;
@end

@implementation MorvelScriptDialog {
  NSAlert* _alert;
  void (^_answer)(BOOL confirmed);
}

- (instancetype)initWithAlert:(NSAlert*)alert answer:(void (^)(BOOL confirmed))answer {
  if ((self = [super init])) {
    _alert = alert;
    _answer = [answer copy];
  }
  return self;
}

- (void)finish:(BOOL)confirmed {
  void (^answer)(BOOL) = _answer;
  _answer = nil;
  if (answer != nil) answer(confirmed);
}

// The sheet goes if it is still up, and the page hears "cancelled".
- (void)dismiss {
  NSWindow* sheet = _alert.window;
  if (NSWindow* parent = sheet.sheetParent) [parent endSheet:sheet returnCode:NSModalResponseAbort];
  [self finish:NO];
}

@end

// ---------------------------------------------------------------- decisions

@implementation MorvelWebviewDelegate {
  CocoaPlatform* _platform;
  WebviewId _webview;
  WebviewPolicy _policy;
  NSMutableArray<MorvelScriptDialog*>* _dialogs;  // up as sheets
}

- (instancetype)initWithPlatform:(CocoaPlatform*)platform
                         webview:(WebviewId)webview
                          policy:(const WebviewPolicy&)policy {
  if ((self = [super init])) {
    _platform = platform;
    _webview = webview;
    _policy = policy;
    _dialogs = [NSMutableArray array];
  }
  return self;
}

- (void)dismissDialogs {
  NSArray<MorvelScriptDialog*>* dialogs = [_dialogs copy];
  [_dialogs removeAllObjects];
  for (MorvelScriptDialog* dialog in dialogs) [dialog dismiss];
}

- (morvel::platform::PlatformDelegate*)core {
  return _platform != nullptr ? _platform->delegate() : nullptr;
}

// Navigations: where a frame may go is the core's decision; one that asks to
// download is cancelled.
- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationAction:(WKNavigationAction*)navigationAction
                    decisionHandler:(void (^)(WKNavigationActionPolicy))decisionHandler {
  (void)webView;
  bool download = false;
  // macOS 12 by the SDK's header (WebKit's own sources say 11.3): before it,
  // a download is cancelled as the response the view cannot show.
  if (@available(macOS 12.0, *)) download = navigationAction.shouldPerformDownload == YES;
  morvel::platform::Navigation navigation;
  navigation.url = morvel::platform::cocoa::utf8(navigationAction.request.URL.absoluteString);
  if (WKFrameInfo* target = navigationAction.targetFrame)
    navigation.frame =
        target.isMainFrame ? morvel::platform::FrameKind::Main : morvel::platform::FrameKind::Sub;
  navigation.back_forward = navigationAction.navigationType == WKNavigationTypeBackForward;
  auto* d = [self core];
  const bool allowed = d != nullptr && d->navigation_requested(_webview, navigation);
  decisionHandler(!allowed || (download && !_policy.allow_downloads) ? WKNavigationActionPolicyCancel
                                                                     : WKNavigationActionPolicyAllow);
}

// Credentials: the system's own handling (WebKit on macOS shows no dialog of
// its own; a credential the system keeps for the server is used) where the
// core allows it, the challenge cancelled elsewhere. The server's certificate
// and a client certificate are no dialog of the page's: they keep the
// system's handling.
- (void)webView:(WKWebView*)webView
    didReceiveAuthenticationChallenge:(NSURLAuthenticationChallenge*)challenge
                    completionHandler:(void (^)(NSURLSessionAuthChallengeDisposition disposition,
                                                NSURLCredential* _Nullable credential))completionHandler {
  (void)webView;
  NSURLProtectionSpace* space = challenge.protectionSpace;
  NSString* method = space.authenticationMethod;
  if ([method isEqualToString:NSURLAuthenticationMethodServerTrust] ||
      [method isEqualToString:NSURLAuthenticationMethodClientCertificate])
    return completionHandler(NSURLSessionAuthChallengePerformDefaultHandling, nil);
  morvel::platform::CredentialChallenge asked;
  asked.proxy = space.isProxy == YES;
  asked.origin = morvel::platform::DocumentOrigin{morvel::platform::cocoa::utf8(space.protocol),
                                                  morvel::platform::cocoa::utf8(space.host),
                                                  static_cast<int>(space.port)};
  auto* d = [self core];
  completionHandler(d != nullptr && d->credentials_requested(_webview, asked)
                        ? NSURLSessionAuthChallengePerformDefaultHandling
                        : NSURLSessionAuthChallengeCancelAuthenticationChallenge,
                    nil);
}

// A response the view cannot show is dropped, not saved.
- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationResponse:(WKNavigationResponse*)navigationResponse
                      decisionHandler:(void (^)(WKNavigationResponsePolicy))decisionHandler {
  (void)webView;
  const bool shown = navigationResponse.canShowMIMEType == YES;
  decisionHandler(!shown && !_policy.allow_downloads ? WKNavigationResponsePolicyCancel
                                                     : WKNavigationResponsePolicyAllow);
}

// The main frame's new documents (a back-forward cache restore included);
// WebKit reports no same-document navigation here, only to a private delegate
// method we leave alone.
- (void)webView:(WKWebView*)webView didCommitNavigation:(WKNavigation*)navigation {
  (void)navigation;
  if (auto* d = [self core])
    d->page_load(_webview, morvel::platform::LoadEvent::Committed,
                 morvel::platform::cocoa::utf8(webView.URL.absoluteString));
}

- (void)webView:(WKWebView*)webView didFinishNavigation:(WKNavigation*)navigation {
  (void)navigation;
  if (auto* d = [self core])
    d->page_load(_webview, morvel::platform::LoadEvent::Finished,
                 morvel::platform::cocoa::utf8(webView.URL.absoluteString));
}

// The content process ended; the public delegate says no more (a crash, the
// system reclaiming memory, or the view going away), and the core decides.
// The process's pending scheme tasks went with it.
- (void)webViewWebContentProcessDidTerminate:(WKWebView*)webView {
  (void)webView;
  if (_platform != nullptr) _platform->drop_tasks_of(_webview);
  if (auto* d = [self core]) d->content_process_ended(_webview, morvel::platform::ContentEnd::Crashed);
}

// A main-frame load that failed. WebKit draws no error page of its own, so
// the core's answer changes nothing here.
- (void)reportFailure:(NSError*)error ofView:(WKWebView*)webView {
  auto* d = [self core];
  if (d == nullptr || error == nil) return;
  morvel::platform::LoadFailure failure;
  NSURL* failing = error.userInfo[NSURLErrorFailingURLErrorKey];
  if (![failing isKindOfClass:[NSURL class]]) failing = webView.URL;
  failure.url = failing != nil ? morvel::platform::cocoa::utf8(failing.absoluteString) : std::string();
  failure.kind =
      morvel::platform::appkit::load_failure_kind(morvel::platform::cocoa::utf8(error.domain), error.code);
  failure.message = morvel::platform::cocoa::utf8(error.localizedDescription);
  (void)d->load_failed(_webview, failure);
}

- (void)webView:(WKWebView*)webView
    didFailProvisionalNavigation:(WKNavigation*)navigation
                       withError:(NSError*)error {
  (void)navigation;
  [self reportFailure:error ofView:webView];
}

- (void)webView:(WKWebView*)webView didFailNavigation:(WKNavigation*)navigation withError:(NSError*)error {
  (void)navigation;
  [self reportFailure:error ofView:webView];
}

// No new-window handling: the view gets no new view, and nothing opens.
- (WKWebView*)webView:(WKWebView*)webView
    createWebViewWithConfiguration:(WKWebViewConfiguration*)configuration
               forNavigationAction:(WKNavigationAction*)navigationAction
                    windowFeatures:(WKWindowFeatures*)windowFeatures {
  (void)webView;
  (void)configuration;
  (void)navigationAction;
  (void)windowFeatures;
  return nil;
}

// A file input: the system's open panel as a sheet of the window, for the
// documents the core allows (none while a sheet is up).
- (void)webView:(WKWebView*)webView
    runOpenPanelWithParameters:(WKOpenPanelParameters*)parameters
              initiatedByFrame:(WKFrameInfo*)frame
             completionHandler:(void (^)(NSArray<NSURL*>* URLs))completionHandler {
  auto* d = [self core];
  if (d == nullptr || !d->file_chooser_requested(_webview, requester_of(frame)) ||
      webView.window.attachedSheet != nil)
    return completionHandler(nil);
  NSOpenPanel* panel = [NSOpenPanel openPanel];
  panel.canChooseFiles = YES;
  panel.allowsMultipleSelection = parameters.allowsMultipleSelection;
  if (@available(macOS 10.13.4, *)) panel.canChooseDirectories = parameters.allowsDirectories;
  void (^answer)(NSModalResponse) = ^(NSModalResponse result) {
    completionHandler(result == NSModalResponseOK ? panel.URLs : nil);
  };
  if (webView.window != nil) {
    [panel beginSheetModalForWindow:webView.window completionHandler:answer];
  } else {
    answer([panel runModal]);
  }
}

// Camera and microphone: granted without WebKit's own prompt to the documents
// the core allows, denied to every other (macOS 12 API; earlier systems never
// call it and ask the user themselves). The requesting frame's own origin is
// what the core judges; `origin` may be the top document's.
- (void)webView:(WKWebView*)webView
    requestMediaCapturePermissionForOrigin:(WKSecurityOrigin*)origin
                          initiatedByFrame:(WKFrameInfo*)frame
                                      type:(WKMediaCaptureType)type
                           decisionHandler:(void (^)(WKPermissionDecision decision))decisionHandler
    API_AVAILABLE(macos(12.0)) {
  (void)webView;
  (void)origin;
  (void)type;
  auto* d = [self core];
  const bool granted =
      _policy.media_capture && d != nullptr && d->media_capture_requested(_webview, requester_of(frame));
  decisionHandler(granted ? WKPermissionDecisionGrant : WKPermissionDecisionDeny);
}

// Script dialogs: answered without a word (alert returns, confirm false,
// prompt null), or shown as a sheet when the policy asks for them.
- (void)showAlert:(NSString*)text
         inWindow:(NSWindow*)window
       withCancel:(BOOL)withCancel
           answer:(void (^)(BOOL confirmed))answer {
  NSAlert* alert = [[NSAlert alloc] init];
  alert.messageText = text;
  [alert addButtonWithTitle:@"OK"];
  if (withCancel) [alert addButtonWithTitle:@"Cancel"];
  if (window == nil) {
    answer([alert runModal] == NSAlertFirstButtonReturn);
    return;
  }
  MorvelScriptDialog* dialog = [[MorvelScriptDialog alloc] initWithAlert:alert answer:answer];
  [_dialogs addObject:dialog];
  NSMutableArray<MorvelScriptDialog*>* dialogs = _dialogs;
  [alert beginSheetModalForWindow:window
                completionHandler:^(NSModalResponse returnCode) {
                  [dialogs removeObject:dialog];
                  [dialog finish:returnCode == NSAlertFirstButtonReturn];
                }];
}

- (void)webView:(WKWebView*)webView
    runJavaScriptAlertPanelWithMessage:(NSString*)message
                      initiatedByFrame:(WKFrameInfo*)frame
                     completionHandler:(void (^)(void))completionHandler {
  (void)frame;
  if (_policy.silent_script_dialogs) return completionHandler();
  [self showAlert:message
         inWindow:webView.window
       withCancel:NO
           answer:^(BOOL) {
             completionHandler();
           }];
}

- (void)webView:(WKWebView*)webView
    runJavaScriptConfirmPanelWithMessage:(NSString*)message
                        initiatedByFrame:(WKFrameInfo*)frame
                       completionHandler:(void (^)(BOOL result))completionHandler {
  (void)frame;
  if (_policy.silent_script_dialogs) return completionHandler(NO);
  [self showAlert:message
         inWindow:webView.window
       withCancel:YES
           answer:^(BOOL confirmed) {
             completionHandler(confirmed);
           }];
}

- (void)webView:(WKWebView*)webView
    runJavaScriptTextInputPanelWithPrompt:(NSString*)prompt
                              defaultText:(NSString*)defaultText
                         initiatedByFrame:(WKFrameInfo*)frame
                        completionHandler:(void (^)(NSString* result))completionHandler {
  (void)frame;
  if (_policy.silent_script_dialogs) return completionHandler(nil);
  NSString* text = defaultText != nil ? defaultText : @"";
  [self showAlert:prompt
         inWindow:webView.window
       withCancel:YES
           answer:^(BOOL confirmed) {
             completionHandler(confirmed ? text : nil);
           }];
}

// A posted text, with what WebKit binds to the document that posted it: its
// frame and its security origin; the frame's current request only for what
// the origin cannot say (the core's rule, page_address_of). Every frame has
// the handler, but only the main frame posts calls: a subframe's message is
// dropped before its body is looked at. Only texts are messages, and none
// longer than any call may be.
- (void)userContentController:(WKUserContentController*)userContentController
      didReceiveScriptMessage:(WKScriptMessage*)message {
  (void)userContentController;
  auto* d = [self core];
  if (d == nullptr) return;
  WKFrameInfo* frame = message.frameInfo;
  if (frame == nil || !frame.isMainFrame) return;
  if (![message.body isKindOfClass:[NSString class]]) return;
  NSString* text = message.body;
  // Longer than any call may be, even before it is converted (UTF-8 takes at
  // least a byte for each UTF-16 unit): the bootstrap never posts such a text.
  if (static_cast<std::size_t>(text.length) > morvel::limits::kMaxMessageBytes) return;
  morvel::platform::PostingDocument poster;
  poster.main_frame = true;
  if (WKSecurityOrigin* origin = frame.securityOrigin) poster.origin = document_origin(origin);
  NSURL* url = frame.request.URL;
  poster.frame_url = url != nil ? morvel::platform::cocoa::utf8(url.absoluteString) : std::string();
  const std::string utf8_text = morvel::platform::cocoa::utf8(text);
  d->script_message(_webview, poster, utf8_text);
}

// The page's title, when the window follows it.
- (void)observeValueForKeyPath:(NSString*)keyPath
                      ofObject:(id)object
                        change:(NSDictionary*)change
                       context:(void*)context {
  if (context != &title_context) {
    [super observeValueForKeyPath:keyPath ofObject:object change:change context:context];
    return;
  }
  WKWebView* view = object;
  if (view.title != nil && view.window != nil) view.window.title = view.title;
}

@end

// ---------------------------------------------------------------- the platform side

namespace morvel::platform::cocoa {

void CocoaPlatform::register_schemes(std::span<const std::string> schemes) {
  for (const std::string& scheme : schemes)
    if (NSString* s = ns_string(scheme)) [schemes_ addObject:s];
}

Result<WebviewId> CocoaPlatform::create_webview(WindowId window, const WebviewSpec& options) {
  WindowRec* win = find_window(window);
  if (win == nullptr || win->closing) return err("window not found");
  const WebviewPolicy& policy = options.policy;

  // Handlers and scripts belong to the configuration, before the view exists.
  WKWebViewConfiguration* config = [[WKWebViewConfiguration alloc] init];
  config.websiteDataStore = data_store_for(options);
  for (NSString* scheme in schemes_) [config setURLSchemeHandler:scheme_handler_ forURLScheme:scheme];
  WKUserContentController* content = config.userContentController;
  for (const UserScript& script : options.user_scripts) {
    NSString* source = ns_string(script.source);
    if (source == nil) continue;
    [content addUserScript:[[WKUserScript alloc] initWithSource:source
                                                  injectionTime:WKUserScriptInjectionTimeAtDocumentStart
                                               forMainFrameOnly:script.main_frame_only ? YES : NO]];
  }
  config.preferences.javaScriptCanOpenWindowsAutomatically = NO;
  config.preferences.tabFocusesLinks = policy.tab_focuses_links ? YES : NO;
  if (@available(macOS 11.0, *)) {
    config.defaultWebpagePreferences.allowsContentJavaScript = policy.javascript ? YES : NO;
  } else {
    // Deprecated from macOS 11 on: only in the slices that run before it.
#if MORVEL_DEPLOYMENT_TARGET < 110000
    config.preferences.javaScriptEnabled = policy.javascript ? YES : NO;
#endif
  }

  auto rec = std::make_unique<WebviewRec>();
  rec->handle = WebviewId{next_id_++};
  rec->window = window;
  rec->delegate = [[MorvelWebviewDelegate alloc] initWithPlatform:this webview:rec->handle policy:policy];
  MorvelScriptMessageProxy* proxy = [[MorvelScriptMessageProxy alloc] init];
  proxy.target = rec->delegate;
  [content addScriptMessageHandler:proxy name:ns_string(names::kMessageHandler)];

  NSView* content_view = win->window.contentView;
  MorvelWebView* view = [[MorvelWebView alloc] initWithFrame:content_view.bounds configuration:config];
  [view attachToPlatform:this webview:rec->handle policy:policy];
  view.autoresizingMask = NSViewWidthSizable | NSViewHeightSizable;
  view.navigationDelegate = rec->delegate;
  view.UIDelegate = rec->delegate;
  view.allowsBackForwardNavigationGestures = policy.swipe_navigation ? YES : NO;
  view.allowsLinkPreview = policy.link_preview ? YES : NO;
  if (options.user_agent) view.customUserAgent = ns_string(*options.user_agent);
  if (policy.developer_tools) {
    if (@available(macOS 13.3, *)) view.inspectable = YES;
  }
  if (options.background) {
    if (@available(macOS 12.0, *)) view.underPageBackgroundColor = ns_color(*options.background);
  }
  if (policy.follow_page_title) {
    [view addObserver:rec->delegate forKeyPath:@"title" options:0 context:&title_context];
    rec->follows_title = true;
  }
  rec->view = view;
  [content_view addSubview:view];
  [win->window makeFirstResponder:view];

  const WebviewId handle = rec->handle;
  webviews_.emplace(static_cast<std::uint64_t>(handle), std::move(rec));
  NSString* address = ns_string(options.url);
  NSURL* url = address != nil ? [NSURL URLWithString:address] : nil;
  if (url != nil) [view loadRequest:[NSURLRequest requestWithURL:url]];
  return handle;
}

void CocoaPlatform::webview_gone(WebviewRec& rec) {
  [rec.delegate dismissDialogs];
  if (rec.follows_title) [rec.view removeObserver:rec.delegate forKeyPath:@"title" context:&title_context];
  rec.follows_title = false;
  [rec.view.configuration.userContentController
      removeScriptMessageHandlerForName:ns_string(names::kMessageHandler)];
  rec.view.navigationDelegate = nil;
  rec.view.UIDelegate = nil;
  [rec.view attachToPlatform:nullptr webview:rec.handle policy:WebviewPolicy{}];
  drop_tasks_of(rec.handle);
}

void CocoaPlatform::load_url(WebviewId webview, const std::string& url) {
  WebviewRec* rec = find_webview(webview);
  NSString* address = rec != nullptr ? ns_string(url) : nil;
  NSURL* target = address != nil ? [NSURL URLWithString:address] : nil;
  if (target != nil) [rec->view loadRequest:[NSURLRequest requestWithURL:target]];
}

// The page goes in as the response to a request for `url`, so that it takes
// that address's history entry and origin (loadSimulatedRequest, macOS 12);
// before macOS 12 as an HTML string with `url` as its base, which gives it
// the address and origin as well.
void CocoaPlatform::show_error_page(WebviewId webview, const std::string& html, const std::string& url) {
  WebviewRec* rec = find_webview(webview);
  NSString* page = rec != nullptr ? ns_string(html) : nil;
  NSString* address = ns_string(url);
  NSURL* base = address != nil ? [NSURL URLWithString:address] : nil;
  if (page == nil || base == nil) return;
  if (@available(macOS 12.0, *)) {
    [rec->view loadSimulatedRequest:[NSURLRequest requestWithURL:base] responseHTMLString:page];
  } else {
    [rec->view loadHTMLString:page baseURL:base];
  }
}

void CocoaPlatform::evaluate_script(WebviewId webview, std::string script) {
  WebviewRec* rec = find_webview(webview);
  NSString* source = rec != nullptr ? ns_string(script) : nil;
  if (source != nil) [rec->view evaluateJavaScript:source completionHandler:nil];
}

// In the window's content view, which is not flipped: bottom-up, as the seam
// has it for this desktop.
Rect CocoaPlatform::webview_bounds(WebviewId webview) const {
  const WebviewRec* rec = find_webview(webview);
  return rec != nullptr ? to_rect(rec->view.frame) : Rect{};
}

bool CocoaPlatform::supports(const WebviewChange& change) const {
  namespace c = webview_change;
  return exhaustive_visit(Overload{
                              [](const c::SetZoom&) {
                                if (@available(macOS 11.0, *)) return true;
                                return false;
                              },
                              [](const c::Print&) {
                                if (@available(macOS 11.0, *)) return true;
                                return false;
                              },
                              [](const c::SetBackgroundColor&) {
                                if (@available(macOS 12.0, *)) return true;
                                return false;
                              },
                              Answer<true, c::Close, c::SetVisible, c::Focus, c::SetBounds, c::SetAutoResize,
                                     c::MoveTo, c::ClearBrowsingData>{},
                          },
                          change);
}

void CocoaPlatform::change_webview(WebviewId webview, const WebviewChange& change) {
  WebviewRec* rec = find_webview(webview);
  if (rec == nullptr) return;
  MorvelWebView* view = rec->view;
  auto fill = [&] {
    if (rec->fills_content && view.superview != nil) view.frame = view.superview.bounds;
  };
  namespace c = webview_change;
  exhaustive_visit(
      Overload{
          [&](const c::Close&) {
            webview_gone(*rec);
            [view removeFromSuperview];
            webviews_.erase(static_cast<std::uint64_t>(webview));  // `rec` is gone
          },
          [&](const c::SetVisible& v) { view.hidden = v.visible ? NO : YES; },
          [&](const c::Focus&) { [view.window makeFirstResponder:view]; },
          [&](const c::SetBounds& v) {
            view.frame = NSMakeRect(v.bounds.x, v.bounds.y, v.bounds.width, v.bounds.height);
          },
          [&](const c::SetZoom& v) {
            if (@available(macOS 11.0, *)) view.pageZoom = v.factor;
          },
          // nil: WebKit's own colour.
          [&](const c::SetBackgroundColor& v) {
            if (@available(macOS 12.0, *)) view.underPageBackgroundColor = v.color ? ns_color(*v.color) : nil;
          },
          [&](const c::SetAutoResize& v) {
            rec->fills_content = v.on;
            view.autoresizingMask = v.on ? (NSViewWidthSizable | NSViewHeightSizable) : NSViewNotSizable;
            fill();
          },
          // On top of the other window's views, keeping its frame unless it fills the content.
          [&](const c::MoveTo& v) {
            WindowRec* target = find_window(v.window);
            if (target == nullptr || target->closing || target->handle == rec->window) return;
            [view removeFromSuperview];
            [target->window.contentView addSubview:view];
            rec->window = target->handle;
            fill();
          },
          [&](const c::ClearBrowsingData&) {
            [view.configuration.websiteDataStore removeDataOfTypes:[WKWebsiteDataStore allWebsiteDataTypes]
                                                     modifiedSince:[NSDate distantPast]
                                                 completionHandler:^{
                                                 }];
          },
          // The print panel as a sheet of the window, unless a sheet is up
          // (a print panel or an open panel): one at a time. A sheet holds
          // nothing but its window. WebKit on macOS has no print dialog of
          // its own for a page's print().
          [&](const c::Print&) {
            if (view.window.attachedSheet != nil) return;
            if (@available(macOS 11.0, *)) {
              NSPrintOperation* print = [view printOperationWithPrintInfo:[NSPrintInfo sharedPrintInfo]];
              print.view.frame = view.bounds;  // WebKit's printing view starts without a size
              if (view.window != nil) {
                [print runOperationModalForWindow:view.window
                                         delegate:nil
                                   didRunSelector:nil
                                      contextInfo:nullptr];
              } else {
                [print runOperation];
              }
            }
          },
      },
      change);
}

}  // namespace morvel::platform::cocoa
