// The SMTP connection data of the address file's EMAIL row (one row; the first save makes it):
// server, sender, the sealed password and the sending port. The other columns of the row belong
// to the entry-confirmation e-mail and are left as they are.
#pragma once

#include <string>

#include "app/core/aliases.h"
#include "app/core/sql_executor.h"
#include "app/masterdata/email_settings_password.h"

namespace kw {

struct TEmailSettings {
  std::string server;
  std::string sender;
  TSecretText password;
  int port = 0;
};

class TEmailSettingsStore {
 public:
  static constexpr const char* kAlias = kAliasAddresses;

  TEmailSettingsStore(TSqlExecutor& executor, TSmtpPasswordCipher& cipher) : executor_(executor), cipher_(cipher) {}

  // The stored settings; without a row empty texts and port 0. A password that cannot be opened
  // (no key file, another key, a damaged value) reads as empty. Raises the engine's error.
  TEmailSettings Read();
  // Writes the settings into the row in one transaction, committed with flush; a failure rolls
  // it back and raises. A password column narrower than the sealed form needs is widened first.
  void Write(const TEmailSettings& settings);

 private:
  void WidenPasswordColumn();

  TSqlExecutor& executor_;
  TSmtpPasswordCipher& cipher_;
};

}  // namespace kw
