/*
 * Moves the SMTP settings between TEmailSettings and the EMAIL row, with the password passing
 * through the cipher both ways. Read takes the first row and falls back to defaults for what it
 * cannot use. Write widens the column, seals the password and only then opens the transaction in
 * which it inserts or updates.
 */
#include "app/masterdata/email_settings_store.h"

#include "platform/rtl/convert.h"

namespace kw {

TEmailSettings TEmailSettingsStore::Read() {
  TEmailSettings settings;
  const auto rows =
      executor_.Query(kAlias, "select EML_SMTPSERVER, EML_SENDER, EML_PASSWORT, EML_PORT_SEND from EMAIL");
  if (rows.empty()) return settings;
  const TSqlRow& row = rows.front();
  settings.server = row.at(0);
  settings.sender = row.at(1);
  // A password that does not open leaves the field empty, and the other settings still load.
  if (std::optional<TSecretText> password = cipher_.Open(row.at(2))) settings.password = std::move(*password);
  settings.port = rtl::StrToIntDef(row.at(3), 0);
  return settings;
}

void TEmailSettingsStore::WidenPasswordColumn() {
  const auto columns = executor_.Columns(kAlias, "EMAIL");
  if (!columns) return;  // the write below reports the missing table
  for (const TColumnInfo& column : *columns)
    if (column.name == "EML_PASSWORT" && column.size < TSmtpPasswordCipher::kSealedSize)
      executor_.Execute(kAlias, "alter Table EMAIL modify (EML_PASSWORT varchar(" +
                                    std::to_string(TSmtpPasswordCipher::kSealedSize) + "))");
}

void TEmailSettingsStore::Write(const TEmailSettings& settings) {
  WidenPasswordColumn();
  const TSqlParams params = {{"server", settings.server},
                             {"sender", settings.sender},
                             {"passwort", cipher_.Seal(settings.password.Text())},
                             {"port", std::to_string(settings.port)}};
  TTransactionGuard transaction(executor_, kAlias);
  // The update has no where clause, as the table holds one row.
  if (executor_.Query(kAlias, "select EML_PORT_SEND from EMAIL").empty())
    executor_.Execute(kAlias,
                      "insert into EMAIL (EML_SMTPSERVER, EML_SENDER, EML_PASSWORT, EML_PORT_SEND) "
                      "values (:server, :sender, :passwort, :port)",
                      params);
  else
    executor_.Execute(kAlias,
                      "update EMAIL set EML_SMTPSERVER = :server, EML_SENDER = :sender, "
                      "EML_PASSWORT = :passwort, EML_PORT_SEND = :port",
                      params);
  transaction.Commit();
}

}  // namespace kw
