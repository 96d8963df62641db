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

// The whole stream, or nothing once `fits` refuses what has been read so far.
std::optional<std::vector<std::uint8_t>> read_stream(NSInputStream* stream, const SchemeBody::Fits& fits) {
  std::vector<std::uint8_t> body;
  bool refused = false;
  [stream open];
  std::uint8_t chunk[65536];
  for (;;) {
    const NSInteger n = [stream read:chunk maxLength:sizeof chunk];
    if (n <= 0) break;
    append(body, chunk, static_cast<std::size_t>(n));
    if (fits && !fits(body.size())) {
      refused = true;
      break;
    }
  }
  [stream close];
  if (refused || (body.empty() && fits && !fits(0))) return std::nullopt;
  return body;
}

// A POST body comes as data, handed over at once, or, for larger bodies, only
// as a stream, read on a background queue and handed over on the main thread
// through the platform's queue (which runs nothing once the platform is
// gone), and only while the task is still open: WebKit may have stopped it
// meanwhile. A read stops as soon as the body no longer fits. Nothing is read
// unless the core asks.
SchemeBody body_of(NSURLRequest* request, CocoaPlatform* platform, std::shared_ptr<MainQueue> queue,
                   std::uint64_t token) {
  return SchemeBody([request, platform, queue, token](SchemeBody::Fits fits, SchemeBody::Done done) {
    if (NSData* data = request.HTTPBody) {
      if (fits && !fits(data.length)) return;
      std::vector<std::uint8_t> body;
      append(body, data.bytes, data.length);
      return done(std::move(body));
    }
    NSInputStream* stream = request.HTTPBodyStream;
    if (stream == nil) {
      if (fits && !fits(0)) return;
      return done({});
    }
    auto shared_fits = std::make_shared<SchemeBody::Fits>(std::move(fits));
    auto shared_done = std::make_shared<SchemeBody::Done>(std::move(done));
    dispatch_async(dispatch_get_global_queue(0, 0), ^{
      auto body = read_stream(stream, *shared_fits);
      auto bytes =
          std::make_shared<std::vector<std::uint8_t>>(body ? std::move(*body) : std::vector<std::uint8_t>{});
      const bool complete = body.has_value();
      // On the main thread either way: what the core's callback holds is let go there.
      queue->post([platform, token, shared_done, bytes, complete] {
        if (!complete || !platform->scheme_task_open(token)) return;
        (*shared_done)(std::move(*bytes));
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
  const std::uint64_t token = next_token_++;
  SchemeRequest req;
  req.method = request.HTTPMethod != nil ? utf8(request.HTTPMethod) : "GET";
  req.uri = utf8(request.URL.absoluteString);
  NSDictionary<NSString*, NSString*>* headers = request.allHTTPHeaderFields;
  for (NSString* name in headers) req.headers.emplace_back(utf8(name), utf8(headers[name]));
  req.body = body_of(request, this, queue_, token);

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

bool CocoaPlatform::scheme_task_open(std::uint64_t token) const { return pending_.contains(token); }

void CocoaPlatform::finish_scheme_task(std::uint64_t token, std::optional<SchemeResponse> answer) {
  auto it = pending_.find(token);
  if (it == pending_.end()) return;  // stopped, or its web view is gone
  id<WKURLSchemeTask> task = it->second.task;
  pending_.erase(it);
  if (!answer) {
    [task didFailWithError:[NSError errorWithDomain:NSURLErrorDomain
                                               code:NSURLErrorNetworkConnectionLost
                                           userInfo:nil]];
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
