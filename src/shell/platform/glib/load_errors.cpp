#include "shell/platform/glib/load_errors.hpp"

namespace morvel::platform::glib {

namespace {

struct Row {
  std::string_view domain;
  int code;
  LoadFailureKind kind;
};

template <class Code>
constexpr Row row(std::string_view domain, Code code, LoadFailureKind kind) {
  return {domain, static_cast<int>(code), kind};
}

using enum LoadFailureKind;

// Every code not listed is Other: the engine's own page, or nothing, as it has it.
constexpr Row kRows[] = {
    // WebKit's own.
    row(kWebkitNetworkErrorDomain, WebkitNetworkError::Transport, Network),
    row(kWebkitNetworkErrorDomain, WebkitNetworkError::Cancelled, Cancelled),
    // The name was not found, or could not be looked up.
    row(kResolverErrorDomain, ResolverError::NotFound, Network),
    row(kResolverErrorDomain, ResolverError::TemporaryFailure, Network),
    row(kResolverErrorDomain, ResolverError::Internal, Network),
    // The network library's, passed on with their GLib domains.
    row(kIoErrorDomain, IoError::Cancelled, Cancelled),
    row(kIoErrorDomain, IoError::TimedOut, Network),
    row(kIoErrorDomain, IoError::HostNotFound, Network),
    row(kIoErrorDomain, IoError::PartialInput, Network),  // accepted, then closed without an answer
    row(kIoErrorDomain, IoError::HostUnreachable, Network),
    row(kIoErrorDomain, IoError::NetworkUnreachable, Network),
    row(kIoErrorDomain, IoError::ConnectionRefused, Network),
    row(kIoErrorDomain, IoError::ProxyFailed, Network),
    row(kIoErrorDomain, IoError::ConnectionClosed, Network),  // reset
    row(kIoErrorDomain, IoError::NotConnected, Network),
    // A secure connection that was never set up (closed or reset before the
    // handshake, a server that does not speak TLS or fails the handshake) is
    // an outage like any other. A certificate the engine rejects arrives on a
    // signal of its own; a server that wants a client certificate, or a
    // system without TLS, is no outage that waiting mends.
    row(kTlsErrorDomain, TlsError::BadCertificate, Certificate),
    row(kTlsErrorDomain, TlsError::Misc, Network),
    row(kTlsErrorDomain, TlsError::NotTls, Network),
    row(kTlsErrorDomain, TlsError::Handshake, Network),
    row(kTlsErrorDomain, TlsError::Eof, Network),
    row(kTlsErrorDomain, TlsError::InappropriateFallback, Network),
};

}  // namespace

LoadFailureKind load_failure_kind(std::string_view domain, int code) {
  for (const Row& r : kRows)
    if (r.code == code && r.domain == domain) return r.kind;
  // Policy decisions (downloads, responses not shown), downloads and the rest.
  return Other;
}

}  // namespace morvel::platform::glib
