#pragma once
// Which page a posted message speaks for. A backend reports what the engine
// binds to the document that posted (its frame, its security origin) and what
// the frame shows now; one rule, the same for every backend, turns that into
// the page address the core classifies, or drops the message.
//
// Only a web view's main frame posts calls: the bootstrap runs there alone, and
// replies run there, so a subframe's message is never answered. A message is
// also dropped when its document is no longer the one its frame shows (a
// document running its unload handlers while the frame commits another
// origin): its answer would run in the successor.
#include <optional>
#include <string>
#include <string_view>

#include "util/url.hpp"

namespace morvel::platform {

// The security origin the engine binds to a document, as it reports it.
// An opaque origin (sandboxed documents, data: URLs) has no scheme or no host.
struct DocumentOrigin {
  std::string scheme;  // "https", any case
  std::string host;    // any case; IPv6 with or without brackets
  int port = 0;        // 0 or negative: none given (the scheme's default)
  friend bool operator==(const DocumentOrigin&, const DocumentOrigin&) = default;
};

// The origin in the form util::origin_of gives a URL's: scheme and host
// lower-cased, an IPv6 host without its brackets, the scheme's default port
// (and a port out of range) counted as none.
[[nodiscard]] util::Origin comparable_origin(const DocumentOrigin& origin);

// What a backend knows about the document that posted a message.
struct PostingDocument {
  bool main_frame = false;
  // The posting script runs in the document its frame shows now. WebKit on
  // macOS reports the posting document itself; the GTK extension compares the
  // script's context with the frame's.
  bool current = true;
  // Nothing: the engine reported no origin.
  std::optional<DocumentOrigin> origin;
  // The frame's address as the engine reports it now; it may already name the
  // document the frame is committing.
  std::string frame_url;
  friend bool operator==(const PostingDocument&, const PostingDocument&) = default;
};

// The page address for a message from `document`, or nothing: drop it.
//   1. Not the main frame, or not the frame's current document: drop.
//   2. A frame address that does not parse as an absolute URL: drop.
//   3. A tuple origin (scheme and host): the frame address when its own origin
//      is that origin (it adds what the origin cannot say: path and query).
//      A frame at about:blank or about:srcdoc, whose documents take their
//      origin from their creator: the origin itself ("scheme://host[:port]/").
//      Any other frame address names another document: drop.
//   4. An opaque or absent origin: the frame address when it has no host of
//      its own (about:, data:, file:), which never classifies as local;
//      otherwise drop (a sandboxed document, or one whose frame has moved on).
[[nodiscard]] std::optional<std::string> page_address_of(const PostingDocument& document);

// The main-frame document at `url` whose origin is the URL's own (tests, and
// backends that only know the address).
[[nodiscard]] PostingDocument main_frame_document(std::string_view url);

}  // namespace morvel::platform
