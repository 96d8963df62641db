// Which page a posted message speaks for: the rule every backend's reports go
// through, as a table of what engines report in the cases that matter.
#include "shell/platform/posting_frame.hpp"

#include <gtest/gtest.h>

using morvel::platform::DocumentOrigin;
using morvel::platform::main_frame_document;
using morvel::platform::page_address_of;
using morvel::platform::PostingDocument;

namespace {

// One row pairs a document as an engine might report it with the address it must yield. `what` is
// printed only when the row fails, so it has to identify the row by itself.
struct Case {
  const char* what;
  PostingDocument document;
  // An empty optional equals only another empty one, so a row that expects a drop also fails on an
  // empty string.
  std::optional<std::string> address;  // nothing: dropped
};

// `current` is not set here and keeps the type's default; not_current() is the helper that clears
// it.
PostingDocument main_frame(std::optional<DocumentOrigin> origin, std::string url) {
  PostingDocument d;
  d.main_frame = true;
  d.origin = std::move(origin);
  d.frame_url = std::move(url);
  return d;
}

// Built from main_frame() so that the two differ in one flag. The same-origin row would match its
// origin as a main frame, so its drop can only come from that flag.
PostingDocument subframe(std::optional<DocumentOrigin> origin, std::string url) {
  PostingDocument d = main_frame(std::move(origin), std::move(url));
  d.main_frame = false;
  return d;
}

// Works on its own copy. The row that uses it pairs kLocal with a matching address, so the cleared
// flag alone accounts for the drop.
PostingDocument not_current(PostingDocument d) {
  d.current = false;
  return d;
}

// Port 0 means that the origin names no port: it matches an address without one, just as -1 does
// in the GTK row.
const DocumentOrigin kLocal{"morvel", "localhost", 0};
const DocumentOrigin kService{"https", "app.morvel.com", 0};
// An origin that was reported but is empty, as opposed to std::nullopt, where none was reported.
// The table uses both, and both let through only an address that names no host.
const DocumentOrigin kOpaque{"", "", 0};

}  // namespace

TEST(PostingFrame, AttributesByTheDocumentsOriginAndDropsTheRest) {
  const Case cases[] = {
      // The main frame's own document: its address, path and query included.
      {"local page", main_frame(kLocal, "morvel://localhost/index.html?a=1#f"),
       "morvel://localhost/index.html?a=1#f"},
      {"service page", main_frame(kService, "https://app.morvel.com/app"), "https://app.morvel.com/app"},
      {"origin as GTK reports it (no port: -1)",
       main_frame(DocumentOrigin{"morvel", "localhost", -1}, "morvel://localhost/"), "morvel://localhost/"},
      {"case and default port differ only in form",
       main_frame(DocumentOrigin{"HTTPS", "App.Morvel.com", 443}, "https://app.morvel.com:443/x"),
       "https://app.morvel.com:443/x"},
      {"an explicit port must match",
       main_frame(DocumentOrigin{"http", "127.0.0.1", 3000}, "http://127.0.0.1:3000/"),
       "http://127.0.0.1:3000/"},
      {"IPv6 host with or without brackets",
       main_frame(DocumentOrigin{"http", "::1", 8080}, "http://[::1]:8080/p"), "http://[::1]:8080/p"},

      // Subframes never post calls, whatever they are.
      {"cross-origin subframe",
       subframe(DocumentOrigin{"http", "127.0.0.1", 8000}, "http://127.0.0.1:8000/f.html"), std::nullopt},
      {"same-origin subframe", subframe(kLocal, "morvel://localhost/frame.html"), std::nullopt},
      {"about:blank subframe of a local page", subframe(kLocal, "about:blank"), std::nullopt},
      {"srcdoc subframe of a local page", subframe(kLocal, "about:srcdoc"), std::nullopt},
      {"sandboxed subframe", subframe(kOpaque, "morvel://localhost/frame.html"), std::nullopt},

      // A document leaving while its frame commits another origin: the
      // frame's address names the successor.
      {"remote document leaving for the local page", main_frame(kService, "morvel://localhost/index.html"),
       std::nullopt},
      {"local document leaving for a remote page", main_frame(kLocal, "https://app.morvel.com/"),
       std::nullopt},
      {"same host, other port",
       main_frame(DocumentOrigin{"http", "127.0.0.1", 3000}, "http://127.0.0.1:3001/"), std::nullopt},
      {"same host, other scheme", main_frame(DocumentOrigin{"http", "localhost", 0}, "morvel://localhost/"),
       std::nullopt},
      {"a script of an earlier document (GTK's context check)",
       not_current(main_frame(kLocal, "morvel://localhost/")), std::nullopt},

      // about:blank and srcdoc documents take their creator's origin.
      {"about:blank with an inherited local origin", main_frame(kLocal, "about:blank"),
       "morvel://localhost/"},
      {"about:srcdoc with an inherited origin and port",
       main_frame(DocumentOrigin{"http", "127.0.0.1", 3000}, "about:srcdoc"), "http://127.0.0.1:3000/"},
      {"about:blank with an inherited IPv6 origin",
       main_frame(DocumentOrigin{"http", "[::1]", 0}, "about:blank"), "http://[::1]/"},
      {"another about: page is no inheritor", main_frame(kLocal, "about:config"), std::nullopt},

      // Opaque or absent origins: only an address without a host of its own,
      // which never classifies as local.
      {"opaque about:blank", main_frame(kOpaque, "about:blank"), "about:blank"},
      {"data: document", main_frame(kOpaque, "data:text/html,%3Cp%3Ex"), "data:text/html,%3Cp%3Ex"},
      {"no origin reported", main_frame(std::nullopt, "about:blank"), "about:blank"},
      {"file: document (no host)", main_frame(DocumentOrigin{"file", "", 0}, "file:///tmp/x.html"),
       "file:///tmp/x.html"},
      {"sandboxed local document", main_frame(kOpaque, "morvel://localhost/index.html"), std::nullopt},
      {"opaque document whose frame commits the local page", main_frame(std::nullopt, "morvel://localhost/"),
       std::nullopt},

      // Addresses that are not absolute URLs.
      {"empty frame address", main_frame(kLocal, ""), std::nullopt},
      {"relative frame address", main_frame(kLocal, "/index.html"), std::nullopt},
  };
  // EXPECT_EQ does not stop the loop, so one run reports every failing row.
  for (const Case& c : cases) EXPECT_EQ(page_address_of(c.document), c.address) << c.what;
}

// Here the origin is derived from the address, so the two agree from the start and
// page_address_of() hands the address back unchanged.
TEST(PostingFrame, AMainFrameDocumentAtAnAddressHasThatAddresssOrigin) {
  const PostingDocument local = main_frame_document("morvel://localhost/index.html");
  EXPECT_TRUE(local.main_frame);
  EXPECT_TRUE(local.current);
  // The address names no port, so the origin holds 0. The parentheses keep the macro from
  // splitting its arguments at the commas inside the braces.
  EXPECT_EQ(local.origin, (DocumentOrigin{"morvel", "localhost", 0}));
  EXPECT_EQ(page_address_of(local), "morvel://localhost/index.html");
  EXPECT_EQ(main_frame_document("http://127.0.0.1:3000/").origin,
            (DocumentOrigin{"http", "127.0.0.1", 3000}));
  // about:blank has no host to take an origin from. The document still speaks for its address, as
  // in the table's row with no origin reported.
  EXPECT_EQ(main_frame_document("about:blank").origin, std::nullopt);
  EXPECT_EQ(page_address_of(main_frame_document("about:blank")), "about:blank");
  // Text that does not parse as a URL still makes a document; it is dropped only when its address
  // is asked for.
  EXPECT_EQ(page_address_of(main_frame_document("not a url")), std::nullopt);
}
