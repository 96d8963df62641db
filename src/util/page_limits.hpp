#pragma once
// The ceilings a page meets, in one place: the bootstrap scripts, the GTK
// web-process extension and the bridge all read them from here. README lists
// them with what happens past each.
#include <cstddef>

namespace morvel::limits {

// The largest fallback message (bytes of its UTF-8 text) and the largest
// bridge-scheme body accepted. Raw bytes travel unencoded on the bridge
// scheme, so a 4K RGBA frame (33,177,600 bytes) fits; on the fallback path
// they travel as JSON numbers, up to four bytes of text each.
inline constexpr std::size_t kMaxMessageBytes = 32 * 1024 * 1024;
inline constexpr std::size_t kMaxBodyBytes = 32 * 1024 * 1024;

// Calls of one web view admitted and not yet answered, and the bytes of their
// texts and bodies. Bursts of a thousand calls in flight are ordinary.
inline constexpr std::size_t kMaxCallsInFlight = 8192;
inline constexpr std::size_t kMaxBytesInFlight = 64 * 1024 * 1024;

// Console errors for messages that carry the key but cannot be read, per web
// view and second.
inline constexpr std::size_t kMaxConsoleErrorsPerSecond = 10;

}  // namespace morvel::limits
