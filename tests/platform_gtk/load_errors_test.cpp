// The engine's errors of a failed main-frame load, as the GTK backend sorts
// them for the core (through the table of glib/load_errors.hpp, by the names
// GLib gives the domains): offline and unreachable, a rejected certificate,
// cancelled, and the rest.
#include <gtest/gtest.h>

#include "shell/platform/gtk/gtk_internal.hpp"

using morvel::platform::LoadFailureKind;
using morvel::platform::gtk::load_failure_kind;

// Builds a GError for each row of a table, passes it to load_failure_kind and compares the kind,
// then checks separately how menu labels are escaped. Neither test needs a window or a running
// loop, as both functions are called directly.
TEST(GtkLoadErrors, EachErrorDomainAndCodeHasItsKind) {
  struct Case {
    // Codes are unique only within their domain, so a row needs both.
    GQuark domain;
    int code;
    LoadFailureKind kind;
  };
  // The domain alone does not decide the kind: G_TLS_ERROR appears with Certificate, Network and
  // Other. The domain macros are function calls that return a quark at run time, so the table
  // cannot be constexpr.
  const Case cases[] = {
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, LoadFailureKind::Network},
      {G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE, LoadFailureKind::Network},
      {G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, LoadFailureKind::Network},
      {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, LoadFailureKind::Network},
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, LoadFailureKind::Network},
      {G_IO_ERROR, G_IO_ERROR_PARTIAL_INPUT,
       LoadFailureKind::Network},  // "Connection terminated unexpectedly"
      {G_IO_ERROR, G_IO_ERROR_HOST_NOT_FOUND, LoadFailureKind::Network},
      {G_IO_ERROR, G_IO_ERROR_CANCELLED, LoadFailureKind::Cancelled},
      {G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, LoadFailureKind::Other},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, LoadFailureKind::Network},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE, LoadFailureKind::Network},
      {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, LoadFailureKind::Certificate},
      {G_TLS_ERROR, G_TLS_ERROR_HANDSHAKE, LoadFailureKind::Network},
      {G_TLS_ERROR, G_TLS_ERROR_NOT_TLS, LoadFailureKind::Network},  // closed before the handshake
      {G_TLS_ERROR, G_TLS_ERROR_EOF, LoadFailureKind::Network},
      {G_TLS_ERROR, G_TLS_ERROR_CERTIFICATE_REQUIRED, LoadFailureKind::Other},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, LoadFailureKind::Network},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, LoadFailureKind::Cancelled},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, LoadFailureKind::Other},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST, LoadFailureKind::Other},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE,
       LoadFailureKind::Other},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE, LoadFailureKind::Other},
      {WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_NETWORK, LoadFailureKind::Other},
  };
  for (const Case& c : cases) {
    // The message is the same "x" in every row, so the kind can come only from the domain and the
    // code.
    GError* error = g_error_new_literal(c.domain, c.code, "x");
    EXPECT_EQ(load_failure_kind(error), c.kind) << g_quark_to_string(c.domain) << " " << c.code;
    g_error_free(error);
  }
  // A missing error is accepted and counts as Other.
  EXPECT_EQ(load_failure_kind(nullptr), LoadFailureKind::Other);
}

// GTK reads a single underscore in a label as the mark of a mnemonic and a double one as a literal
// underscore, so each is doubled: the three in "__a_" become six. An ampersand has no such meaning
// and stays as it is.
TEST(GtkMenuLabels, UnderscoresAreWrittenAsText) {
  using morvel::platform::gtk::menu_label_text;
  EXPECT_EQ(menu_label_text("my_menu"), "my__menu");
  EXPECT_EQ(menu_label_text("__a_"), "____a__");
  EXPECT_EQ(menu_label_text("plain & simple"), "plain & simple");
  EXPECT_EQ(menu_label_text(""), "");
}
