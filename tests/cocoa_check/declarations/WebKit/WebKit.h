// The WebKit API that the Cocoa backend uses, declared from Apple's
// documentation: declarations only, each with the macOS version that
// introduced it (MORVEL_SINCE), completion handlers with their exact block
// types and nullability. Only what the backend uses is declared; the usage
// check fails on anything more. Never on a macOS include path.
#pragma once
#if defined(__APPLE__)
#error "the GNUstep check's declarations must not be used on macOS"
#endif

#import <AppKit/AppKit.h>

// As WebKit's WKFoundation.h has it (Foundation's NS_SWIFT_ASYNC): the block
// parameter at that position (counted from 1) is the method's completion,
// which its implementation calls exactly once. Apple marks WebKit's decision
// handlers with it; the check's handler analysis (cocoa_check.py ast) reads it.
#define WK_SWIFT_ASYNC(index) __attribute__((swift_async(not_swift_private, index)))

#pragma clang assume_nonnull begin

// These forward declarations let the interfaces below refer to each other in any order. The
// delegates take a WKWebView, whose interface comes last because its own properties name those
// delegates.
@class WKWebView, WKWebViewConfiguration, WKNavigation, WKNavigationAction, WKNavigationResponse;
@class WKWindowFeatures, WKOpenPanelParameters, WKSecurityOrigin, WKFrameInfo, WKScriptMessage;
@class WKUserContentController, WKUserScript, WKPreferences, WKWebpagePreferences, WKWebsiteDataStore;
// WKURLSchemeHandler takes a task before the task's protocol is defined, so the protocol needs a
// forward declaration too.
@protocol WKURLSchemeTask;

// ---------------------------------------------------------------- enumerations
// An enumeration type is named by the declarations that take it; its constants
// carry their macOS version and are checked for use one by one. A type newer
// than the deployment target carries its version too, after its closing brace
// as Apple's headers place it, so that whatever takes it is checked.

// WKUserScriptInjectionTime (macOS 10.10)
typedef NS_ENUM(NSInteger, WKUserScriptInjectionTime) {
  // At document start the script runs before the page's own scripts, so whatever it installs is
  // already there when they execute.
  WKUserScriptInjectionTimeAtDocumentStart MORVEL_SINCE(10.10) = 0,
};

// WKNavigationActionPolicy (macOS 10.10)
typedef NS_ENUM(NSInteger, WKNavigationActionPolicy) {
  // Zero means cancel, so a value left zero-initialised stops the navigation instead of letting it
  // through.
  WKNavigationActionPolicyCancel MORVEL_SINCE(10.10) = 0,
  WKNavigationActionPolicyAllow MORVEL_SINCE(10.10) = 1,
};

// WKNavigationType (macOS 10.10)
typedef NS_ENUM(NSInteger, WKNavigationType) {
  WKNavigationTypeBackForward MORVEL_SINCE(10.10) = 2,
};

// WKNavigationResponsePolicy (macOS 10.10)
typedef NS_ENUM(NSInteger, WKNavigationResponsePolicy) {
  // The numbers match WKNavigationActionPolicy, but the type is separate: a response's decision
  // handler takes this one, and the two block types are not interchangeable.
  WKNavigationResponsePolicyCancel MORVEL_SINCE(10.10) = 0,
  WKNavigationResponsePolicyAllow MORVEL_SINCE(10.10) = 1,
};

// WKMediaCaptureType (macOS 12.0)
typedef NS_ENUM(NSInteger, WKMediaCaptureType) {} MORVEL_SINCE(12.0);

// WKPermissionDecision (macOS 12.0)
typedef NS_ENUM(NSInteger, WKPermissionDecision) {
  WKPermissionDecisionGrant MORVEL_SINCE(12.0) = 1,
  WKPermissionDecisionDeny MORVEL_SINCE(12.0) = 2,
} MORVEL_SINCE(12.0);

// ---------------------------------------------------------------- page facts

MORVEL_SINCE(10.10)
@interface WKFrameInfo : NSObject
// -[WKFrameInfo isMainFrame]
@property(nonatomic, readonly, getter=isMainFrame) BOOL mainFrame MORVEL_SINCE(10.10);
// -[WKFrameInfo request]
@property(nonatomic, readonly, copy) NSURLRequest* request MORVEL_SINCE(10.10);
// -[WKFrameInfo securityOrigin]
@property(nonatomic, readonly) WKSecurityOrigin* securityOrigin MORVEL_SINCE(10.11);
@end

MORVEL_SINCE(10.10)
@interface WKScriptMessage : NSObject
// -[WKScriptMessage body]
@property(nonatomic, readonly, copy) id body MORVEL_SINCE(10.10);
// -[WKScriptMessage frameInfo]
@property(nonatomic, readonly, copy) WKFrameInfo* frameInfo MORVEL_SINCE(10.10);
// The body is typed id because its class follows what the page posted: a string, number, date,
// array, dictionary or null object. Check the class before sending it any class-specific message.
// Read frameInfo as well when the sender matters, since frames other than the main one can post.
@end

MORVEL_SINCE(10.10)
@interface WKNavigation : NSObject
@end

MORVEL_SINCE(10.10)
@interface WKNavigationAction : NSObject
// -[WKNavigationAction targetFrame]
@property(nullable, nonatomic, readonly, copy) WKFrameInfo* targetFrame MORVEL_SINCE(10.10);
// -[WKNavigationAction navigationType]
@property(nonatomic, readonly) WKNavigationType navigationType MORVEL_SINCE(10.10);
// -[WKNavigationAction request]
@property(nonatomic, readonly, copy) NSURLRequest* request MORVEL_SINCE(10.10);
// -[WKNavigationAction shouldPerformDownload]
@property(nonatomic, readonly) BOOL shouldPerformDownload MORVEL_SINCE(12.0);
@end

MORVEL_SINCE(10.10)
@interface WKNavigationResponse : NSObject
// -[WKNavigationResponse canShowMIMEType]
@property(nonatomic, readonly) BOOL canShowMIMEType MORVEL_SINCE(10.10);
// This is read while deciding a response's policy. NO means the web view cannot display the
// content type itself, so allowing the navigation would not show the content.
@end

MORVEL_SINCE(10.10)
@interface WKWindowFeatures : NSObject
@end

MORVEL_SINCE(10.12)
@interface WKOpenPanelParameters : NSObject
// -[WKOpenPanelParameters allowsMultipleSelection]
@property(nonatomic, readonly) BOOL allowsMultipleSelection MORVEL_SINCE(10.12);
// -[WKOpenPanelParameters allowsDirectories]
@property(nonatomic, readonly) BOOL allowsDirectories MORVEL_SINCE(10.13.4);
// The panel method that delivers these parameters dates from 10.12, but allowsDirectories only
// from 10.13.4. On 10.13.3, for example, the method is called and allowsMultipleSelection can be
// read, while allowsDirectories cannot; a check for plain 10.13 is not enough.
@end

MORVEL_SINCE(10.11)
@interface WKSecurityOrigin : NSObject
// -[WKSecurityOrigin protocol]
@property(nonatomic, readonly, copy) NSString* protocol MORVEL_SINCE(10.11);
// -[WKSecurityOrigin host]
@property(nonatomic, readonly, copy) NSString* host MORVEL_SINCE(10.11);
// -[WKSecurityOrigin port]
@property(nonatomic, readonly) NSInteger port MORVEL_SINCE(10.11);
@end

// ---------------------------------------------------------------- configuration

MORVEL_SINCE(10.10)
@interface WKUserScript : NSObject
// -[WKUserScript initWithSource:injectionTime:forMainFrameOnly:]
- (instancetype)initWithSource:(NSString*)source
                 injectionTime:(WKUserScriptInjectionTime)injectionTime
              forMainFrameOnly:(BOOL)forMainFrameOnly MORVEL_SINCE(10.10);
// With forMainFrameOnly set to NO the source also runs in embedded frames, once for each document
// loaded there. The source and both options are fixed at initialisation, so a changed script needs
// a new object.
@end

// WKScriptMessageHandler
MORVEL_SINCE(10.10)
@protocol WKScriptMessageHandler <NSObject>
@required
// -[WKScriptMessageHandler userContentController:didReceiveScriptMessage:]
- (void)userContentController:(WKUserContentController*)userContentController
      didReceiveScriptMessage:(WKScriptMessage*)message MORVEL_SINCE(10.10);
// A conforming class must implement this method. It runs on the main thread, and only for names
// registered with addScriptMessageHandler:name:.
@end

MORVEL_SINCE(10.10)
@interface WKUserContentController : NSObject
// -[WKUserContentController addUserScript:]
- (void)addUserScript:(WKUserScript*)userScript MORVEL_SINCE(10.10);
// -[WKUserContentController addScriptMessageHandler:name:]
- (void)addScriptMessageHandler:(id<WKScriptMessageHandler>)scriptMessageHandler
                           name:(NSString*)name MORVEL_SINCE(10.10);
// -[WKUserContentController removeScriptMessageHandlerForName:]
- (void)removeScriptMessageHandlerForName:(NSString*)name MORVEL_SINCE(10.10);
// The controller keeps a strong reference to each handler. If the handler also owns the web view,
// that closes a cycle through view, configuration and controller, and neither side is freed until
// removeScriptMessageHandlerForName: breaks it. Adding a second handler under a name already in
// use raises an exception, so remove the old one first.
@end

MORVEL_SINCE(10.10)
@interface WKPreferences : NSObject
// -[WKPreferences javaScriptEnabled], deprecated in macOS 11 (use
// WKWebpagePreferences.allowsContentJavaScript)
@property(nonatomic) BOOL javaScriptEnabled MORVEL_DEPRECATED(10.10, 11.0);
// -[WKPreferences javaScriptCanOpenWindowsAutomatically]
@property(nonatomic) BOOL javaScriptCanOpenWindowsAutomatically MORVEL_SINCE(10.10);
// -[WKPreferences tabFocusesLinks]
@property(nonatomic) BOOL tabFocusesLinks MORVEL_SINCE(10.12.4);
// The deprecation of javaScriptEnabled at 11.0 meets the introduction of its replacement at 11.0,
// so one run-time check picks between them: this property below 11.0, WKWebpagePreferences from
// there on. The window property concerns windows that scripts open without a user action.
@end

MORVEL_SINCE(10.15)
@interface WKWebpagePreferences : NSObject
// -[WKWebpagePreferences allowsContentJavaScript]
@property(nonatomic) BOOL allowsContentJavaScript MORVEL_SINCE(11.0);
// The class arrived in 10.15 but this property in 11.0. On 10.15 the object can be created and
// still lacks the setting, so test for 11.0, not for the class.
@end

MORVEL_SINCE(10.11)
@interface WKWebsiteDataStore : NSObject
// +[WKWebsiteDataStore defaultDataStore]
+ (WKWebsiteDataStore*)defaultDataStore MORVEL_SINCE(10.11);
// +[WKWebsiteDataStore nonPersistentDataStore]
+ (WKWebsiteDataStore*)nonPersistentDataStore MORVEL_SINCE(10.11);
// +[WKWebsiteDataStore dataStoreForIdentifier:]
+ (WKWebsiteDataStore*)dataStoreForIdentifier:(NSUUID*)identifier MORVEL_SINCE(14.0);
// +[WKWebsiteDataStore fetchAllDataStoreIdentifiers:]
+ (void)fetchAllDataStoreIdentifiers:(void (^)(NSArray<NSUUID*>* identifiers))completionHandler
    MORVEL_SINCE(14.0);
// +[WKWebsiteDataStore removeDataStoreForIdentifier:completionHandler:]
+ (void)removeDataStoreForIdentifier:(NSUUID*)identifier
                   completionHandler:(void (^)(NSError* _Nullable error))completionHandler MORVEL_SINCE(14.0);
// +[WKWebsiteDataStore allWebsiteDataTypes]
+ (NSSet<NSString*>*)allWebsiteDataTypes MORVEL_SINCE(10.11);
// -[WKWebsiteDataStore removeDataOfTypes:modifiedSince:completionHandler:]
- (void)removeDataOfTypes:(NSSet<NSString*>*)dataTypes
            modifiedSince:(NSDate*)date
        completionHandler:(void (^)(void))completionHandler MORVEL_SINCE(10.11);
@end

// WKURLSchemeHandler
MORVEL_SINCE(10.13)
@protocol WKURLSchemeHandler <NSObject>
@required
// -[WKURLSchemeHandler webView:startURLSchemeTask:]
- (void)webView:(WKWebView*)webView startURLSchemeTask:(id<WKURLSchemeTask>)urlSchemeTask MORVEL_SINCE(10.13);
// -[WKURLSchemeHandler webView:stopURLSchemeTask:]
- (void)webView:(WKWebView*)webView stopURLSchemeTask:(id<WKURLSchemeTask>)urlSchemeTask MORVEL_SINCE(10.13);
// Both methods are required. After the stop call the task must not be messaged again: a late
// response, data or finish call raises an exception. Work that answers asynchronously therefore
// has to record which tasks were stopped.
@end

// WKURLSchemeTask
MORVEL_SINCE(10.13)
@protocol WKURLSchemeTask <NSObject>
// -[WKURLSchemeTask request]
@property(nonatomic, readonly, copy) NSURLRequest* request MORVEL_SINCE(10.13);
// -[WKURLSchemeTask didReceiveResponse:]
- (void)didReceiveResponse:(NSURLResponse*)response MORVEL_SINCE(10.13);
// -[WKURLSchemeTask didReceiveData:]
- (void)didReceiveData:(NSData*)data MORVEL_SINCE(10.13);
// -[WKURLSchemeTask didFinish]
- (void)didFinish MORVEL_SINCE(10.13);
// -[WKURLSchemeTask didFailWithError:]
- (void)didFailWithError:(NSError*)error MORVEL_SINCE(10.13);
// The calls have a fixed order: one response, then any number of data chunks, then didFinish.
// didFailWithError: ends the task in place of didFinish. Data before the response, or any call
// after the end, raises an exception.
@end

MORVEL_SINCE(10.10)
@interface WKWebViewConfiguration : NSObject
// -[WKWebViewConfiguration websiteDataStore]
@property(nonatomic, strong) WKWebsiteDataStore* websiteDataStore MORVEL_SINCE(10.11);
// -[WKWebViewConfiguration userContentController]
@property(nonatomic, strong) WKUserContentController* userContentController MORVEL_SINCE(10.10);
// -[WKWebViewConfiguration preferences]
@property(nonatomic, strong) WKPreferences* preferences MORVEL_SINCE(10.10);
// -[WKWebViewConfiguration defaultWebpagePreferences]
@property(null_resettable, nonatomic, copy)
    WKWebpagePreferences* defaultWebpagePreferences MORVEL_SINCE(10.15);
// -[WKWebViewConfiguration setURLSchemeHandler:forURLScheme:]
- (void)setURLSchemeHandler:(nullable id<WKURLSchemeHandler>)urlSchemeHandler
               forURLScheme:(NSString*)urlScheme MORVEL_SINCE(10.13);
@end

// ---------------------------------------------------------------- delegates

// WKNavigationDelegate
MORVEL_SINCE(10.10)
@protocol WKNavigationDelegate <NSObject>
@optional
// -[WKNavigationDelegate webView:decidePolicyForNavigationAction:decisionHandler:]
- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationAction:(WKNavigationAction*)navigationAction
                    decisionHandler:(void (^)(WKNavigationActionPolicy))decisionHandler WK_SWIFT_ASYNC(3)
                                        MORVEL_SINCE(10.10);
// -[WKNavigationDelegate webView:decidePolicyForNavigationResponse:decisionHandler:]
- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationResponse:(WKNavigationResponse*)navigationResponse
                      decisionHandler:(void (^)(WKNavigationResponsePolicy))decisionHandler WK_SWIFT_ASYNC(3)
                                          MORVEL_SINCE(10.10);
// -[WKNavigationDelegate webView:didCommitNavigation:]
- (void)webView:(WKWebView*)webView
    didCommitNavigation:(null_unspecified WKNavigation*)navigation MORVEL_SINCE(10.10);
// -[WKNavigationDelegate webView:didFinishNavigation:]
- (void)webView:(WKWebView*)webView
    didFinishNavigation:(null_unspecified WKNavigation*)navigation MORVEL_SINCE(10.10);
// -[WKNavigationDelegate webView:didFailProvisionalNavigation:withError:]
- (void)webView:(WKWebView*)webView
    didFailProvisionalNavigation:(null_unspecified WKNavigation*)navigation
                       withError:(NSError*)error MORVEL_SINCE(10.10);
// -[WKNavigationDelegate webView:didFailNavigation:withError:]
- (void)webView:(WKWebView*)webView
    didFailNavigation:(null_unspecified WKNavigation*)navigation
            withError:(NSError*)error MORVEL_SINCE(10.10);
// -[WKNavigationDelegate webView:didReceiveAuthenticationChallenge:completionHandler:]
- (void)webView:(WKWebView*)webView
    didReceiveAuthenticationChallenge:(NSURLAuthenticationChallenge*)challenge
                    completionHandler:(void (^)(NSURLSessionAuthChallengeDisposition disposition,
                                                NSURLCredential* _Nullable credential))completionHandler
    MORVEL_SINCE(10.10);
// -[WKNavigationDelegate webViewWebContentProcessDidTerminate:]
- (void)webViewWebContentProcessDidTerminate:(WKWebView*)webView MORVEL_SINCE(10.11);
@end

// WKUIDelegate
MORVEL_SINCE(10.10)
@protocol WKUIDelegate <NSObject>
@optional
// -[WKUIDelegate webView:createWebViewWithConfiguration:forNavigationAction:windowFeatures:]
- (nullable WKWebView*)webView:(WKWebView*)webView
    createWebViewWithConfiguration:(WKWebViewConfiguration*)configuration
               forNavigationAction:(WKNavigationAction*)navigationAction
                    windowFeatures:(WKWindowFeatures*)windowFeatures MORVEL_SINCE(10.10);
// -[WKUIDelegate webView:runJavaScriptAlertPanelWithMessage:initiatedByFrame:completionHandler:]
- (void)webView:(WKWebView*)webView
    runJavaScriptAlertPanelWithMessage:(NSString*)message
                      initiatedByFrame:(WKFrameInfo*)frame
                     completionHandler:(void (^)(void))completionHandler MORVEL_SINCE(10.10);
// -[WKUIDelegate webView:runJavaScriptConfirmPanelWithMessage:initiatedByFrame:completionHandler:]
- (void)webView:(WKWebView*)webView
    runJavaScriptConfirmPanelWithMessage:(NSString*)message
                        initiatedByFrame:(WKFrameInfo*)frame
                       completionHandler:(void (^)(BOOL result))completionHandler MORVEL_SINCE(10.10);
// -[WKUIDelegate
// webView:runJavaScriptTextInputPanelWithPrompt:defaultText:initiatedByFrame:completionHandler:]
- (void)webView:(WKWebView*)webView
    runJavaScriptTextInputPanelWithPrompt:(NSString*)prompt
                              defaultText:(nullable NSString*)defaultText
                         initiatedByFrame:(WKFrameInfo*)frame
                        completionHandler:(void (^)(NSString* _Nullable result))completionHandler
    MORVEL_SINCE(10.10);
// -[WKUIDelegate webView:runOpenPanelWithParameters:initiatedByFrame:completionHandler:]
- (void)webView:(WKWebView*)webView
    runOpenPanelWithParameters:(WKOpenPanelParameters*)parameters
              initiatedByFrame:(WKFrameInfo*)frame
             completionHandler:(void (^)(NSArray<NSURL*>* _Nullable URLs))completionHandler
    MORVEL_SINCE(10.12);
// -[WKUIDelegate webView:requestMediaCapturePermissionForOrigin:initiatedByFrame:type:decisionHandler:]
- (void)webView:(WKWebView*)webView
    requestMediaCapturePermissionForOrigin:(WKSecurityOrigin*)origin
                          initiatedByFrame:(WKFrameInfo*)frame
                                      type:(WKMediaCaptureType)type
                           decisionHandler:(void (^)(WKPermissionDecision decision))decisionHandler
    WK_SWIFT_ASYNC(5)MORVEL_SINCE(12.0);
@end

// ---------------------------------------------------------------- the view

MORVEL_SINCE(10.10)
@interface WKWebView : NSView
// -[WKWebView initWithFrame:configuration:]
- (instancetype)initWithFrame:(NSRect)frame
                configuration:(WKWebViewConfiguration*)configuration MORVEL_SINCE(10.10);
// -[WKWebView configuration]
@property(nonatomic, readonly, copy) WKWebViewConfiguration* configuration MORVEL_SINCE(10.10);
// -[WKWebView navigationDelegate]
@property(nullable, nonatomic, weak) id<WKNavigationDelegate> navigationDelegate MORVEL_SINCE(10.10);
// -[WKWebView UIDelegate]
@property(nullable, nonatomic, weak) id<WKUIDelegate> UIDelegate MORVEL_SINCE(10.10);
// -[WKWebView title]
@property(nullable, nonatomic, readonly, copy) NSString* title MORVEL_SINCE(10.10);
// -[WKWebView URL]
@property(nullable, nonatomic, readonly, copy) NSURL* URL MORVEL_SINCE(10.10);
// -[WKWebView allowsBackForwardNavigationGestures]
@property(nonatomic) BOOL allowsBackForwardNavigationGestures MORVEL_SINCE(10.10);
// -[WKWebView allowsLinkPreview]
@property(nonatomic) BOOL allowsLinkPreview MORVEL_SINCE(10.11);
// -[WKWebView customUserAgent]
@property(nullable, nonatomic, copy) NSString* customUserAgent MORVEL_SINCE(10.11);
// -[WKWebView inspectable]
@property(nonatomic, getter=isInspectable) BOOL inspectable MORVEL_SINCE(13.3);
// -[WKWebView underPageBackgroundColor]
@property(null_resettable, nonatomic, copy) NSColor* underPageBackgroundColor MORVEL_SINCE(12.0);
// -[WKWebView pageZoom]
@property(nonatomic) CGFloat pageZoom MORVEL_SINCE(11.0);
// -[WKWebView printOperationWithPrintInfo:]
- (NSPrintOperation*)printOperationWithPrintInfo:(NSPrintInfo*)printInfo MORVEL_SINCE(11.0);
// -[WKWebView loadRequest:]
- (nullable WKNavigation*)loadRequest:(NSURLRequest*)request MORVEL_SINCE(10.10);
// -[WKWebView loadHTMLString:baseURL:]
- (nullable WKNavigation*)loadHTMLString:(NSString*)string
                                 baseURL:(nullable NSURL*)baseURL MORVEL_SINCE(10.10);
// -[WKWebView loadSimulatedRequest:responseHTMLString:]
- (WKNavigation*)loadSimulatedRequest:(NSURLRequest*)request
                   responseHTMLString:(NSString*)string MORVEL_SINCE(12.0);
// -[WKWebView evaluateJavaScript:completionHandler:]
- (void)evaluateJavaScript:(NSString*)javaScriptString
         completionHandler:(void (^_Nullable)(_Nullable id result, NSError* _Nullable error))completionHandler
    MORVEL_SINCE(10.10);
@end

#pragma clang assume_nonnull end
