// Sending one message over SMTP with libcurl. Port 465 speaks TLS from the first byte; any other
// port must offer STARTTLS, or nothing is sent (no login, no mail in the clear). The server's
// certificate and host name are checked against the system's trust store, or against the
// certificate file the caller names as trusted; checks are never turned off.
//
// A failure comes back with its reason (connection, TLS, login, recipient, server reply); the
// reason never holds the password.
#pragma once

#include <string>

#include "app/masterdata/email_settings_password.h"

namespace kw {

struct TSmtpAccount {
  std::string server;
  int port = 0;
  // TLS from the first byte (smtps) instead of STARTTLS; see UsesImplicitTls.
  bool implicit_tls = false;
  std::string sender;  // also the login name
  TSecretText password;
  // A certificate file trusted in place of the system's store (tests name their own here).
  std::string trusted_certificates;
  // The whole exchange ends after this long (well within the wait window's 61 polls).
  long timeout_seconds = 40;
};

struct TSendOutcome {
  bool ok = false;
  std::string reason;
};

// Port 465 speaks TLS from the start; every other port must offer STARTTLS.
inline bool UsesImplicitTls(int port) {
  return port == 465;
}

TSendOutcome SendSmtp(const TSmtpAccount& account, const std::string& recipient,
                      const std::string& message);

}  // namespace kw
