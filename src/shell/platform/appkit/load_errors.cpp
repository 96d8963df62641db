#include "shell/platform/appkit/load_errors.hpp"

namespace morvel::platform::appkit {

namespace {

// NSURLErrorDomain's codes (Foundation, NSURLError.h).
struct Row {
  long code;
  LoadFailureKind kind;
};
constexpr Row kUrlErrors[] = {
    {-999, LoadFailureKind::Cancelled},  // NSURLErrorCancelled
    {-1001, LoadFailureKind::Network},   // NSURLErrorTimedOut
    {-1003, LoadFailureKind::Network},   // NSURLErrorCannotFindHost
    {-1004, LoadFailureKind::Network},   // NSURLErrorCannotConnectToHost
    {-1005, LoadFailureKind::Network},   // NSURLErrorNetworkConnectionLost (closed without an answer, reset)
    {-1006, LoadFailureKind::Network},   // NSURLErrorDNSLookupFailed
    {-1009, LoadFailureKind::Network},   // NSURLErrorNotConnectedToInternet
    {-1018, LoadFailureKind::Network},   // NSURLErrorInternationalRoamingOff
    {-1019, LoadFailureKind::Network},   // NSURLErrorCallIsActive
    {-1020, LoadFailureKind::Network},   // NSURLErrorDataNotAllowed
    {-2000, LoadFailureKind::Network},   // NSURLErrorCannotLoadFromNetwork
    // A secure connection that was never set up (the server closed or reset
    // it before the handshake, or failed the handshake) is an outage like any
    // other; only a certificate the system rejects is one that waiting does
    // not mend. A server that wants a client certificate is neither
    // (NSURLErrorClientCertificateRejected -1205, ...Required -1206: Other).
    {-1200, LoadFailureKind::Network},      // NSURLErrorSecureConnectionFailed
    {-1201, LoadFailureKind::Certificate},  // NSURLErrorServerCertificateHasBadDate
    {-1202, LoadFailureKind::Certificate},  // NSURLErrorServerCertificateUntrusted
    {-1203, LoadFailureKind::Certificate},  // NSURLErrorServerCertificateHasUnknownRoot
    {-1204, LoadFailureKind::Certificate},  // NSURLErrorServerCertificateNotYetValid
};

}  // namespace

LoadFailureKind load_failure_kind(std::string_view domain, long code) {
  if (domain == "NSURLErrorDomain") {
    for (const Row& row : kUrlErrors)
      if (row.code == code) return row.kind;
    return LoadFailureKind::Other;  // a bad address, a bad response, App Transport Security, ...
  }
  // WebKitErrorDomain: 102 a load stopped by a policy decision (a download,
  // a response the view cannot show); WKErrorDomain: the view's own errors
  // (an ended content process is reported on its own). Everything else alike.
  return LoadFailureKind::Other;
}

}  // namespace morvel::platform::appkit
