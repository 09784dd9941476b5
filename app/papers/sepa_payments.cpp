/*
 * Connects the show's tables with the file builders. Show reads the account data, LookUpBics
 * brings the stored BICs up to date, and the two Write methods fetch the payers of a range, have
 * the document built in memory and then store it. The BIC pass has to run before a debit is
 * written, since the builder takes the BICs from the table and leaves out exhibitors without one.
 */
#include "app/papers/sepa_payments.h"

#include "app/core/aliases.h"
#include "app/core/field_routines.h"

#include "platform/rtl/convert.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_ops.h"
#include "platform/rtl/paths.h"

namespace kw {

TSepaShow TSepaPayments::Show() const {
  const auto rows =
      executor_.Query(kAliasShow, "select AUSSTELLUNG, AUFTRAGGEBER, IBAN, BIC, GLAEUBID, KONTONR from KONDA4");
  TSepaShow show;
  // Without a row the show stays empty, and ShowRefusal then names the first field it lacks.
  if (rows.empty()) return show;
  const TSqlRow& r = rows.front();
  show.name = r.at(0);
  show.holder = r.at(1);
  show.iban = NormalIban(r.at(2));
  show.bic = r.at(3);
  show.creditor_id = r.at(4);
  show.prenotification = r.at(5);
  return show;
}

void TSepaPayments::SavePreNotification(const std::string& iso_date) {
  TTransactionGuard guard(executor_, kAliasShow);
  executor_.Execute(kAliasShow, "update KONDA4 set KONTONR = :d", {{"d", iso_date}});
  guard.Commit();
}

std::vector<TSepaMissingBic> TSepaPayments::LookUpBics(const TProgress& progress) {
  TBankCodeLookup lookup(executor_);
  std::vector<TSepaMissingBic> missing;
  const auto rows = executor_.Query(kAliasShow, "select AUSNR, IBAN, NAME, VORNAME, BIC from AUSKOPF where IBAN <> ''");
  TTransactionGuard guard(executor_, kAliasShow);
  for (const TSqlRow& r : rows) {
    const int ausnr = rtl::StrToInt(r.at(0));
    if (progress) progress(ausnr);
    const std::optional<std::string> bic = lookup.BicOf(r.at(1));
    // An exhibitor whose bank is not found is reported and keeps whatever BIC is stored.
    if (!bic) {
      missing.push_back({ausnr, r.at(2), r.at(3)});
      continue;
    }
    // Only a changed BIC is written, so a repeated pass updates nothing that is already right.
    if (*bic != r.at(4))
      executor_.Execute(kAliasShow, "update AUSKOPF set BIC = :bic where AUSNR = :paausnr",
                        {{"bic", *bic}, {"paausnr", r.at(0)}});
  }
  guard.Commit();
  return missing;
}

// Column and sort order are put into the statement as text, so they must be fixed names from the
// code; the range is bound as parameters. Negative amounts pass the "<> 0" and are later listed by
// Accept with their reason.
std::vector<TSepaPayer> TSepaPayments::Payers(const char* amount, const char* order, int from, int to) const {
  const auto rows = executor_.Query(
      kAliasShow,
      std::string("select AUSNR, NAME, VORNAME, KONTOINHABER, IBAN, BIC, ") + amount +
          " from AUSKOPF where ZAHLART = 'B' and " + amount + " <> 0 and AUSNR >= :paausnr_von and AUSNR <= :paausnr_bis" +
          " order by " + order,
      {{"paausnr_von", std::to_string(from)}, {"paausnr_bis", std::to_string(to)}});
  std::vector<TSepaPayer> payers;
  payers.reserve(rows.size());
  for (const TSqlRow& r : rows) {
    TSepaPayer p;
    p.ausnr = rtl::StrToInt(r.at(0));
    p.name = r.at(1);
    p.first_name = r.at(2);
    p.holder = r.at(3);
    p.iban = NormalIban(r.at(4));
    p.bic = r.at(5);
    // An unreadable amount becomes 0, which Accept leaves out with a reason instead of stopping
    // the whole run.
    p.amount = rtl::StrToFloatDef(r.at(6), 0);
    payers.push_back(std::move(p));
  }
  return payers;
}

std::vector<TSepaPayer> TSepaPayments::DebitPayers(int from, int to) const {
  return Payers("STANDGELD_ERR", "NAME, VORNAME, AUSNR", from, to);
}

std::vector<TSepaPayer> TSepaPayments::TransferPayers(int from, int to) const {
  return Payers("PREISUNDTVKGELD", "AUSNR", from, to);
}

std::string SepaFilePath(const char* name) {
  const std::string folder = rtl::MapPath(kSepaFolder);
  rtl::ForceDirectories(folder);
  return rtl::IncludeTrailingPathDelimiter(folder) + name;
}

TSepaFile TSepaPayments::WriteDebit(const TSepaShow& show, const TSepaDebitOrder& order, int from, int to,
                                    rtl::TDateTime now, const TSepaProgress& progress) {
  TSepaFile file = BuildDebitFile(show, order, DebitPayers(from, to), now, progress);
  // With no transaction nothing is written, and a file from an earlier run stays as it is.
  if (file.count > 0) rtl::WriteFileReplacing(SepaFilePath(kSepaDebitFile), file.xml, kSepaDebitFile);
  return file;
}

TSepaFile TSepaPayments::WriteTransfer(const TSepaShow& show, const TSepaTransferOrder& order, int from, int to,
                                       rtl::TDateTime now, const TSepaProgress& progress) {
  TSepaFile file = BuildTransferFile(show, order, TransferPayers(from, to), now, progress);
  if (file.count > 0) rtl::WriteFileReplacing(SepaFilePath(kSepaTransferFile), file.xml, kSepaTransferFile);
  return file;
}

}  // namespace kw
