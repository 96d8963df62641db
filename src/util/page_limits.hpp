#pragma once
// Every limit a page meets, in one place: the bootstrap scripts, the GTK
// web-process extension, the bridge and the shell all read them from here.
// README's "Limits a page meets" lists them with what happens past each.
#include <chrono>
#include <cstddef>

namespace morvel::limits {

// ------------------------------------------------------------ calls

// The largest fallback message (bytes of its UTF-8 text) and the largest
// bridge-scheme body accepted. Raw bytes travel unencoded on the bridge
// scheme, so a 4K RGBA frame (33,177,600 bytes) fits; on the fallback path
// they travel as JSON numbers, up to four bytes of text each.
inline constexpr std::size_t kMaxMessageBytes = 32 * 1024 * 1024;
inline constexpr std::size_t kMaxBodyBytes = 32 * 1024 * 1024;

// The largest reply: the bytes of the response body on the bridge scheme, of
// the value's JSON text on the message handler (raw bytes written as JSON
// numbers). As large as a call may be, so that whatever a page may send it
// may also read back; a reply past it is refused before its script is built.
inline constexpr std::size_t kMaxReplyBytes = kMaxMessageBytes;

// Calls of one web view admitted and not yet answered, and the bytes they
// hold: their texts and bodies until their commands have run, then their
// replies until the engine has them. Bursts of a thousand calls in flight are
// ordinary; 64 MiB is two of the largest calls at once.
inline constexpr std::size_t kMaxCallsInFlight = 8192;
inline constexpr std::size_t kMaxBytesInFlight = 64 * 1024 * 1024;

// Deepest nesting of arrays and objects read into a value from a page. Deep
// enough for any argument object; shallow enough that recursive walks over the
// value (destruction, conversion) stay well within a thread's stack.
inline constexpr std::size_t kMaxJsonDepth = 512;

// Messages and bodies up to this size are parsed where they arrive, on the
// main thread; larger ones on the task pool, so that no call holds the main
// thread for longer than reading 16 KiB takes.
inline constexpr std::size_t kInlineBodyLimit = 16 * 1024;

// How long a command waits for the main thread before it answers "runtime
// error: failed to receive message from webview": far longer than any turn
// of a loop that is not stuck.
inline constexpr std::chrono::milliseconds kMainThreadWait = std::chrono::seconds(10);

// Console errors for messages that carry the key but cannot be read, per web
// view and second.
inline constexpr std::size_t kMaxConsoleErrorsPerSecond = 10;

// ------------------------------------------------------------ what a page keeps

// Objects one web view's page holds by number (images, menus and their items)
// and the pixel bytes of its images. An application's menus hold hundreds of
// items and its icons a few hundred kilobytes; 64 MiB holds 256 window icons
// of 256 × 256 or two 4K frames. Either ceiling keeps what a page can make
// the shell hold for it to a small share of a desktop's memory.
inline constexpr std::size_t kMaxResources = 16384;
inline constexpr std::size_t kMaxResourceBytes = 64 * 1024 * 1024;

// Event listeners of one web view's page, and the bytes of their event names
// and target labels. Pages listen to a few dozen events; ten thousand
// listeners of one event still deliver in milliseconds. Each emit writes one
// script naming its listeners, so the count also bounds that script
// (16,384 ids: about 100 KB).
inline constexpr std::size_t kMaxListeners = 16384;
inline constexpr std::size_t kMaxListenerBytes = 4 * 1024 * 1024;

// ------------------------------------------------------------ scripts to a page

// The size at which the scripts waiting for the end of a main-loop turn go at
// once, so that one evaluation stays of a modest size.
inline constexpr std::size_t kMaxJoinedScriptBytes = 256 * 1024;

// Channel messages below these sizes go directly into a script; larger ones
// are parked and fetched by the page over the bridge.
inline constexpr std::size_t kDirectJsonLimit = 8192;
inline constexpr std::size_t kDirectBytesLimit = 1024;

}  // namespace morvel::limits
