// Requests to the schemes the shell serves. Each request is parked under a
// token until its responder answers or fails it (from any thread; the answer
// hops to the main thread) or its web view goes away. Bodies are read only
// when the core asks.
#include <libsoup/soup.h>

#include "shell/platform/gtk/gtk_internal.hpp"
#include "shell/platform/main_thread_responder.hpp"

namespace morvel::platform::gtk {

namespace {

// A request's body, read on the main thread (the engine's body stream is not
// meant for other threads) in slices: the first at once, which holds the
// whole body of nearly every bridge call, the rest from idle turns of the
// loop, so that a large body never holds up input and drawing. After each
// slice the core is asked whether the body still fits; when it does not, the
// read stops and what was read is let go.
constexpr gsize kBodySlice = 64 * 1024;

struct BodyRead {
  Ref<GInputStream> stream;
  std::vector<std::uint8_t> bytes;
  SchemeBody::Fits fits;
  SchemeBody::Done done;
  bool refused = false;

  // Reads one slice; true when the read is over (the body is complete, a read
  // error ended it, or it no longer fits).
  bool read_slice() {
    const std::size_t have = bytes.size();
    bytes.resize(have + kBodySlice);
    gsize got = 0;
    const gboolean ok =
        g_input_stream_read_all(stream.get(), bytes.data() + have, kBodySlice, &got, nullptr, nullptr);
    bytes.resize(have + got);
    if (got > 0 && fits && !fits(bytes.size())) refused = true;
    return refused || !ok || got < kBodySlice;
  }
  void finish() {
    if (refused) return;  // `done` goes with this record
    if (fits && bytes.empty() && !fits(0)) return;
    done(std::move(bytes));
  }
};

SchemeBody body_of(WebKitURISchemeRequest* request) {
  // The reader is copyable; the request it holds is shared by its copies.
  auto held = std::make_shared<Ref<WebKitURISchemeRequest>>(Ref<WebKitURISchemeRequest>::retain(request));
  return SchemeBody([held](SchemeBody::Fits fits, SchemeBody::Done done) {
    auto read = std::make_unique<BodyRead>();
    read->stream = Ref<GInputStream>(webkit_uri_scheme_request_get_http_body(held->get()));
    read->fits = std::move(fits);
    read->done = std::move(done);
    if (!read->stream || read->read_slice()) return read->finish();
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
          auto* r = static_cast<BodyRead*>(data);
          if (!r->read_slice()) return G_SOURCE_CONTINUE;
          r->finish();
          return G_SOURCE_REMOVE;
        },
        read.release(), [](gpointer data) { delete static_cast<BodyRead*>(data); });
  });
}

}  // namespace

void GtkPlatform::handle_scheme_request(WebKitURISchemeRequest* request) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  WebviewRec* rec = view != nullptr ? find_webview(view) : nullptr;
  if (rec == nullptr || delegate_ == nullptr) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such web view");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  SchemeRequest req;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  req.method = method != nullptr ? method : "GET";
  req.uri = webkit_uri_scheme_request_get_uri(request);
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(
        headers,
        [](const char* name, const char* value, gpointer out) {
          static_cast<std::vector<std::pair<std::string, std::string>>*>(out)->emplace_back(name, value);
        },
        &req.headers);
  }
  req.body = body_of(request);

  const std::uint64_t token = next_token_++;
  pending_.emplace(token, Pending{rec->id, Ref<WebKitURISchemeRequest>::retain(request)});
  // `finish` runs only while the loop does, when the platform is alive.
  delegate_->scheme_request(
      rec->id, std::move(req),
      std::make_unique<MainThreadResponder>(queue_, [this, token](std::optional<SchemeResponse> answer) {
        finish_scheme_request(token, std::move(answer));
      }));
}

void GtkPlatform::finish_scheme_request(std::uint64_t token, std::optional<SchemeResponse> answer) {
  auto it = pending_.find(token);
  if (it == pending_.end()) return;  // its web view is gone
  Ref<WebKitURISchemeRequest> request = std::move(it->second.request);
  pending_.erase(it);
  if (!answer) {
    GError* error =
        g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, "request ended by the shell");
    webkit_uri_scheme_request_finish_error(request.get(), error);
    g_error_free(error);
    return;
  }
  SchemeResponse& response = *answer;

  auto* bytes = new std::vector<std::uint8_t>(std::move(response.body));
  GInputStream* stream =
      g_memory_input_stream_new_from_data(bytes->data(), static_cast<gssize>(bytes->size()), nullptr);
  // The stream borrows the bytes; free them with it.
  g_object_set_data_full(G_OBJECT(stream), "body", bytes,
                         [](gpointer b) { delete static_cast<std::vector<std::uint8_t>*>(b); });
  WebKitURISchemeResponse* reply = webkit_uri_scheme_response_new(stream, static_cast<gint64>(bytes->size()));
  webkit_uri_scheme_response_set_status(reply, static_cast<guint>(response.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  bool has_content_type = false;
  for (const auto& [name, value] : response.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) has_content_type = true;
  }
  if (!response.content_type.empty()) {
    webkit_uri_scheme_response_set_content_type(reply, response.content_type.c_str());
    // The page's fetch sees only the header map, not the content type above.
    if (!has_content_type)
      soup_message_headers_replace(headers, "Content-Type", response.content_type.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(reply, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request.get(), reply);
  g_object_unref(reply);
  g_object_unref(stream);
}

void GtkPlatform::drop_requests_of(WebviewId id) {
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->second.webview == id) {
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace morvel::platform::gtk
