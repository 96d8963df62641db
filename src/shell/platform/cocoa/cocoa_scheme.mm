// Requests to the schemes the shell serves. Each started task is parked under
// a token until its responder answers or fails it (from any thread; the
// answer hops to the main thread) or WebKit stops it: a stopped task is
// forgotten at once, since any call on it afterwards raises an exception.
// Bodies are read only when the core asks.
#include "shell/platform/appkit/headers.hpp"
#include "shell/platform/cocoa/cocoa_internal.hpp"
#include "shell/platform/main_thread_responder.hpp"

using morvel::platform::cocoa::CocoaPlatform;

@implementation MorvelSchemeHandler {
  CocoaPlatform* _platform;
}

- (instancetype)initWithPlatform:(CocoaPlatform*)platform {
  if ((self = [super init])) _platform = platform;
  return self;
}

- (void)webView:(WKWebView*)webView startURLSchemeTask:(id<WKURLSchemeTask>)urlSchemeTask {
  _platform->start_scheme_task(webView, urlSchemeTask);
}

- (void)webView:(WKWebView*)webView stopURLSchemeTask:(id<WKURLSchemeTask>)urlSchemeTask {
  (void)webView;
  _platform->stop_scheme_task(urlSchemeTask);
}

@end

namespace morvel::platform::cocoa {

namespace {

void append(std::vector<std::uint8_t>& out, const void* bytes, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  out.insert(out.end(), p, p + size);
}

std::vector<std::uint8_t> read_stream(NSInputStream* stream) {
  std::vector<std::uint8_t> body;
  [stream open];
  std::uint8_t chunk[65536];
  for (;;) {
    const NSInteger n = [stream read:chunk maxLength:sizeof chunk];
    if (n <= 0) break;
    append(body, chunk, static_cast<std::size_t>(n));
  }
  [stream close];
  return body;
}

// A POST body comes as data, handed over at once, or, for larger bodies, only
// as a stream, read on a background queue and handed over on the main thread.
// Nothing is read unless the core asks.
SchemeBody body_of(NSURLRequest* request) {
  return SchemeBody([request](SchemeBody::Done done) {
    if (NSData* data = request.HTTPBody) {
      std::vector<std::uint8_t> body;
      append(body, data.bytes, data.length);
      return done(std::move(body));
    }
    NSInputStream* stream = request.HTTPBodyStream;
    if (stream == nil) return done({});
    auto shared = std::make_shared<SchemeBody::Done>(std::move(done));
    dispatch_async(dispatch_get_global_queue(0, 0), ^{
      auto body = std::make_shared<std::vector<std::uint8_t>>(read_stream(stream));
      dispatch_async(dispatch_get_main_queue(), ^{
        (*shared)(std::move(*body));
      });
    });
  });
}

}  // namespace

void CocoaPlatform::start_scheme_task(WKWebView* view, id<WKURLSchemeTask> task) {
  WebviewRec* rec = nullptr;
  for (auto& [key, v] : webviews_)
    if (v->view == view) rec = v.get();
  if (rec == nullptr || delegate_ == nullptr) {
    [task didFailWithError:[NSError errorWithDomain:NSURLErrorDomain code:NSURLErrorCancelled userInfo:nil]];
    return;
  }
  NSURLRequest* request = task.request;
  SchemeRequest req;
  req.method = request.HTTPMethod != nil ? utf8(request.HTTPMethod) : "GET";
  req.uri = utf8(request.URL.absoluteString);
  NSDictionary<NSString*, NSString*>* headers = request.allHTTPHeaderFields;
  for (NSString* name in headers) req.headers.emplace_back(utf8(name), utf8(headers[name]));
  req.body = body_of(request);

  const std::uint64_t token = next_token_++;
  pending_.emplace(token, PendingTask{rec->handle, task});
  // `finish` runs only while the loop does, when the platform is alive.
  delegate_->scheme_request(
      rec->handle, std::move(req),
      std::make_unique<MainThreadResponder>(queue_, [this, token](std::optional<SchemeResponse> answer) {
        finish_scheme_task(token, std::move(answer));
      }));
}

void CocoaPlatform::stop_scheme_task(id<WKURLSchemeTask> task) {
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    if (it->second.task == task) {
      pending_.erase(it);
      return;
    }
  }
}

void CocoaPlatform::finish_scheme_task(std::uint64_t token, std::optional<SchemeResponse> answer) {
  auto it = pending_.find(token);
  if (it == pending_.end()) return;  // stopped, or its web view is gone
  id<WKURLSchemeTask> task = it->second.task;
  pending_.erase(it);
  if (!answer) {
    [task didFailWithError:[NSError errorWithDomain:NSURLErrorDomain code:NSURLErrorNetworkConnectionLost userInfo:nil]];
    return;
  }
  const SchemeResponse& response = *answer;

  NSMutableDictionary<NSString*, NSString*>* fields = [NSMutableDictionary dictionary];
  for (const auto& [name, value] : appkit::fold_headers(response.headers, response.content_type)) {
    NSString* n = ns_string(name);
    NSString* v = ns_string(value);
    if (n != nil && v != nil) fields[n] = v;
  }
  NSHTTPURLResponse* reply = [[NSHTTPURLResponse alloc] initWithURL:task.request.URL
                                                         statusCode:response.status
                                                        HTTPVersion:@"HTTP/1.1"
                                                       headerFields:fields];
  [task didReceiveResponse:reply];
  [task didReceiveData:[NSData dataWithBytes:response.body.data() length:response.body.size()]];
  [task didFinish];
}

void CocoaPlatform::drop_tasks_of(WebviewId webview) {
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->second.webview == webview) {
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace morvel::platform::cocoa
