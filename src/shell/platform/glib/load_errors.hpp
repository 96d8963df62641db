#pragma once
// What kind of main-frame load failure a GError of WebKit's GLib API is: its
// domain, by the name GLib gives it (g_quark_to_string), and its code, made
// into the seam's LoadFailureKind. Toolkit-free, so the table is tested
// everywhere; the GTK backend checks when it compiles that every code below
// is the one GLib and WebKit give it.
#include <string_view>

#include "shell/platform/platform.hpp"

namespace morvel::platform::glib {

inline constexpr std::string_view kIoErrorDomain = "g-io-error-quark";
inline constexpr std::string_view kTlsErrorDomain = "g-tls-error-quark";
inline constexpr std::string_view kResolverErrorDomain = "g-resolver-error-quark";
inline constexpr std::string_view kWebkitNetworkErrorDomain = "WebKitNetworkError";

// GIOErrorEnum.
enum class IoError : int {
  PermissionDenied = 14,
  Cancelled = 19,
  TimedOut = 24,
  HostNotFound = 28,
  PartialInput = 34,  // the connection closed before the whole answer came
  HostUnreachable = 37,
  NetworkUnreachable = 38,
  ConnectionRefused = 39,
  ProxyFailed = 40,
  ProxyAuthFailed = 41,
  ProxyNeedAuth = 42,
  ProxyNotAllowed = 43,
  ConnectionClosed = 44,  // also a reset and a broken pipe
  NotConnected = 45,
};
// GTlsError.
enum class TlsError : int {
  Unavailable = 0,
  Misc = 1,
  BadCertificate = 2,
  NotTls = 3,
  Handshake = 4,
  CertificateRequired = 5,
  Eof = 6,
  InappropriateFallback = 7,
  BadCertificatePassword = 8,
};
// GResolverError.
enum class ResolverError : int { NotFound = 0, TemporaryFailure = 1, Internal = 2 };
// WebKitNetworkError.
enum class WebkitNetworkError : int {
  Transport = 300,
  UnknownProtocol = 301,
  Cancelled = 302,
  FileDoesNotExist = 303,
  Failed = 399,
};

[[nodiscard]] LoadFailureKind load_failure_kind(std::string_view domain, int code);

}  // namespace morvel::platform::glib
