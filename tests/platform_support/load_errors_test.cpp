// How each backend's table sorts the engine's errors of a failed main-frame
// load: every outage the same way on both systems, by the codes each reports
// for it (WebKit's GLib API on Linux, Foundation and WebKit on macOS).
#include <gtest/gtest.h>

#include "shell/platform/appkit/load_errors.hpp"
#include "shell/platform/glib/load_errors.hpp"

using morvel::platform::LoadFailureKind;
namespace glib = morvel::platform::glib;
namespace appkit = morvel::platform::appkit;

namespace {

struct GlibCode {
  std::string_view domain;
  int code;
};
template <class Code>
GlibCode g(std::string_view domain, Code code) {
  return {domain, static_cast<int>(code)};
}
constexpr std::string_view kUrl = "NSURLErrorDomain";
struct AppkitCode {
  std::string_view domain;
  long code;
};

struct Outage {
  const char* what;
  LoadFailureKind kind;
  GlibCode linux_error;
  AppkitCode mac_error;
};

}  // namespace

TEST(LoadErrors, EachOutageIsTheSameKindOnBothSystems) {
  using enum LoadFailureKind;
  const Outage outages[] = {
      // What waiting mends: the offline page, tried again.
      {"accepted, then closed without an answer",
       Network,
       g(glib::kIoErrorDomain, glib::IoError::PartialInput),
       {kUrl, -1005}},
      {"reset", Network, g(glib::kIoErrorDomain, glib::IoError::ConnectionClosed), {kUrl, -1005}},
      {"refused", Network, g(glib::kIoErrorDomain, glib::IoError::ConnectionRefused), {kUrl, -1004}},
      {"the name not found",
       Network,
       g(glib::kResolverErrorDomain, glib::ResolverError::NotFound),
       {kUrl, -1003}},
      {"the name lookup failed",
       Network,
       g(glib::kResolverErrorDomain, glib::ResolverError::TemporaryFailure),
       {kUrl, -1006}},
      {"the name not found, as GIO has it",
       Network,
       g(glib::kIoErrorDomain, glib::IoError::HostNotFound),
       {kUrl, -1003}},
      {"timed out", Network, g(glib::kIoErrorDomain, glib::IoError::TimedOut), {kUrl, -1001}},
      {"no network", Network, g(glib::kIoErrorDomain, glib::IoError::NetworkUnreachable), {kUrl, -1009}},
      {"no route to the host",
       Network,
       g(glib::kIoErrorDomain, glib::IoError::HostUnreachable),
       {kUrl, -1004}},
      {"a transport failure",
       Network,
       g(glib::kWebkitNetworkErrorDomain, glib::WebkitNetworkError::Transport),
       {kUrl, -2000}},
      {"closed before the TLS handshake",
       Network,
       g(glib::kTlsErrorDomain, glib::TlsError::NotTls),
       {kUrl, -1200}},
      {"closed during the TLS handshake",
       Network,
       g(glib::kTlsErrorDomain, glib::TlsError::Eof),
       {kUrl, -1200}},
      {"a failed TLS handshake", Network, g(glib::kTlsErrorDomain, glib::TlsError::Handshake), {kUrl, -1200}},
      {"a server that does not speak TLS",
       Network,
       g(glib::kTlsErrorDomain, glib::TlsError::Misc),
       {kUrl, -1200}},
      // A certificate the engine rejects: the not-secure page, never retried.
      {"an untrusted certificate",
       Certificate,
       g(glib::kTlsErrorDomain, glib::TlsError::BadCertificate),
       {kUrl, -1202}},
      {"an expired certificate",
       Certificate,
       g(glib::kTlsErrorDomain, glib::TlsError::BadCertificate),
       {kUrl, -1201}},
      {"an unknown root",
       Certificate,
       g(glib::kTlsErrorDomain, glib::TlsError::BadCertificate),
       {kUrl, -1203}},
      // Stopped, or replaced by another load: nothing to show.
      {"cancelled", Cancelled, g(glib::kIoErrorDomain, glib::IoError::Cancelled), {kUrl, -999}},
      {"cancelled by the engine",
       Cancelled,
       g(glib::kWebkitNetworkErrorDomain, glib::WebkitNetworkError::Cancelled),
       {kUrl, -999}},
      // No outage: the engine's own behaviour stands.
      {"a client certificate wanted",
       Other,
       g(glib::kTlsErrorDomain, glib::TlsError::CertificateRequired),
       {kUrl, -1206}},
      {"an address of a scheme the engine cannot load",
       Other,
       g(glib::kWebkitNetworkErrorDomain, glib::WebkitNetworkError::UnknownProtocol),
       {kUrl, -1002}},
      {"a load stopped by a policy decision", Other, {"WebKitPolicyError", 102}, {"WebKitErrorDomain", 102}},
      {"a missing file",
       Other,
       g(glib::kWebkitNetworkErrorDomain, glib::WebkitNetworkError::FileDoesNotExist),
       {kUrl, -1100}},
      {"permission denied", Other, g(glib::kIoErrorDomain, glib::IoError::PermissionDenied), {kUrl, -1102}},
  };
  for (const Outage& o : outages) {
    EXPECT_EQ(glib::load_failure_kind(o.linux_error.domain, o.linux_error.code), o.kind)
        << "Linux: " << o.what;
    EXPECT_EQ(appkit::load_failure_kind(o.mac_error.domain, o.mac_error.code), o.kind) << "macOS: " << o.what;
  }
}

// Codes of one system that the other has no counterpart for.
TEST(LoadErrors, EachSystemsOwnCodes) {
  using enum LoadFailureKind;
  const std::pair<GlibCode, LoadFailureKind> linux_cases[] = {
      {g(glib::kIoErrorDomain, glib::IoError::NotConnected), Network},
      {g(glib::kIoErrorDomain, glib::IoError::ProxyFailed), Network},
      {g(glib::kTlsErrorDomain, glib::TlsError::InappropriateFallback), Network},
      {g(glib::kResolverErrorDomain, glib::ResolverError::Internal), Network},
      {g(glib::kTlsErrorDomain, glib::TlsError::Unavailable), Other},  // no TLS on the system
      {g(glib::kTlsErrorDomain, glib::TlsError::BadCertificatePassword), Other},
      {g(glib::kIoErrorDomain, glib::IoError::ProxyNeedAuth), Other},
      {g(glib::kWebkitNetworkErrorDomain, glib::WebkitNetworkError::Failed), Other},
      // The same code in another domain is another error.
      {g(glib::kIoErrorDomain, glib::TlsError::BadCertificate), Other},
      {g(glib::kTlsErrorDomain, glib::IoError::PartialInput), Other},
      {{"", 0}, Other},
  };
  for (const auto& [error, kind] : linux_cases)
    EXPECT_EQ(glib::load_failure_kind(error.domain, error.code), kind) << error.domain << " " << error.code;

  const std::pair<AppkitCode, LoadFailureKind> mac_cases[] = {
      {{kUrl, -1018}, Network},      // international roaming off
      {{kUrl, -1019}, Network},      // a call is active
      {{kUrl, -1020}, Network},      // data not allowed
      {{kUrl, -1204}, Certificate},  // not yet valid
      {{kUrl, -1205}, Other},        // the server rejected the client certificate
      {{kUrl, -1000}, Other},        // a bad URL
      {{kUrl, -1022}, Other},        // App Transport Security
      {{"WKErrorDomain", 2}, Other},
      {{"NSPOSIXErrorDomain", 61}, Other},  // the same number as a refusal, in another domain
  };
  for (const auto& [error, kind] : mac_cases)
    EXPECT_EQ(appkit::load_failure_kind(error.domain, error.code), kind) << error.domain << " " << error.code;
}
