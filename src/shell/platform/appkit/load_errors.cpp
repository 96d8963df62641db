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
    {-1005, LoadFailureKind::Network},   // NSURLErrorNetworkConnectionLost
    {-1006, LoadFailureKind::Network},   // NSURLErrorDNSLookupFailed
    {-1009, LoadFailureKind::Network},   // NSURLErrorNotConnectedToInternet
    {-1018, LoadFailureKind::Network},   // NSURLErrorInternationalRoamingOff
    {-1019, LoadFailureKind::Network},   // NSURLErrorCallIsActive
    {-1020, LoadFailureKind::Network},   // NSURLErrorDataNotAllowed
    {-2000, LoadFailureKind::Network},   // NSURLErrorCannotLoadFromNetwork
    {-1200, LoadFailureKind::Tls},       // NSURLErrorSecureConnectionFailed
    {-1201, LoadFailureKind::Tls},       // NSURLErrorServerCertificateHasBadDate
    {-1202, LoadFailureKind::Tls},       // NSURLErrorServerCertificateUntrusted
    {-1203, LoadFailureKind::Tls},       // NSURLErrorServerCertificateHasUnknownRoot
    {-1204, LoadFailureKind::Tls},       // NSURLErrorServerCertificateNotYetValid
    {-1205, LoadFailureKind::Tls},       // NSURLErrorClientCertificateRejected
    {-1206, LoadFailureKind::Tls},       // NSURLErrorClientCertificateRequired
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
