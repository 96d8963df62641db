#pragma once
// What the web-process extension and the UI process say to each other.
#include <string_view>

namespace morvel::platform::gtk::webext {

// A page posted a text to the message handler: parameters "(ss)" = the posting
// frame's address (read natively from that frame) and the text.
inline constexpr std::string_view kPostedMessage = "posted-message";
inline constexpr const char* kPostedMessageSignature = "(ss)";

}  // namespace morvel::platform::gtk::webext
