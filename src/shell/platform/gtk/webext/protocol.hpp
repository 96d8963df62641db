#pragma once
// What the web-process extension and the UI process say to each other.
#include <string_view>

namespace morvel::platform::gtk::webext {

// A page posted a text to the message handler. Parameters "(bbssiss)", all
// read natively from the posting document and its frame:
//   main frame; the posting script runs in the document the frame shows now;
//   the document's origin as scheme, host and port (-1: none; an empty scheme:
//   a document without a host of its own); the frame's address; the text.
// The extension sends only what the attribution rule keeps (main frame,
// current document); the UI process applies the whole rule.
inline constexpr std::string_view kPostedMessage = "posted-message";
inline constexpr const char* kPostedMessageSignature = "(bbssiss)";

// What each web process's extension is started with: "(s)", the run's invoke
// key. A post whose text does not end with it is dropped unsent.
inline constexpr const char* kInitializationSignature = "(s)";

}  // namespace morvel::platform::gtk::webext
