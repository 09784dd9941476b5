/*
 * Reads and saves the mail settings in two tables that are both called EMAIL: the alias decides
 * whether a statement reaches the address file or the show file.
 */
#include "app/entries/confirmation_mail_store.h"

#include "app/core/aliases.h"
#include "app/core/row_reader.h"

namespace kw {

std::optional<TMailServer> TConfirmationMailStore::Server() {
  const auto rows = executor_.Query(kAliasAddresses, "select EML_SMTPSERVER, EML_SENDER, EML_PORT_SEND from EMAIL");
  if (rows.empty()) return std::nullopt;
  return TMailServer{cells::Text(rows.front(), 0), cells::Text(rows.front(), 1), cells::Int(rows.front(), 2)};
}

std::optional<TMailText> TConfirmationMailStore::Text() {
  const auto rows = executor_.Query(kAliasShow, "select EML_BETREFF, EML_NACHRICHT from EMAIL");
  if (rows.empty()) return std::nullopt;
  return TMailText{cells::Text(rows.front(), 0), rows.front().at(1)};
}

void TConfirmationMailStore::SaveText(const TMailText& text) {
  // Delete and insert belong together: if the insert raises, Commit is not reached, and the old
  // text is not given up for an empty table.
  TTransactionGuard transaction(executor_, kAliasShow);
  executor_.Execute(kAliasShow, "delete from EMAIL");
  executor_.Execute(kAliasShow, "insert into EMAIL (EML_BETREFF, EML_NACHRICHT) values (:b, :n)",
                    {{"b", text.subject}, {"n", text.message}});
  transaction.Commit();
}

}  // namespace kw
