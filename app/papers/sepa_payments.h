// TSepaPayments: what the SEPA window does with the show's data: the show's account, the
// pre-notification date, the BIC pass over the exhibitors' IBANs and the writing of the two
// files into "C:\ZRW\Veradirad\Schriftverkehr".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/core/sql_executor.h"
#include "app/papers/bank_code_lookup.h"
#include "app/papers/sepa_files.h"

namespace kw {

inline constexpr const char* kSepaFolder = "C:\\ZRW\\Veradirad\\Schriftverkehr";
inline constexpr const char* kSepaDebitFile = "SEPA-Lastschrift.xml";
inline constexpr const char* kSepaTransferFile = "SEPA-Ueberweisung.xml";

struct TSepaMissingBic {
  int ausnr = 0;
  std::string name, first_name;
};

class TSepaPayments {
 public:
  // Called with an entry-form number while a pass walks the exhibitors.
  using TProgress = std::function<void(int ausnr)>;

  explicit TSepaPayments(TSqlExecutor& executor) : executor_(executor) {}

  TSepaShow Show() const;
  void SavePreNotification(const std::string& iso_date);

  // Looks up the BIC of every exhibitor with an IBAN (whatever his range or payment method) and
  // stores those found, in one transaction; answers those whose bank was not found.
  std::vector<TSepaMissingBic> LookUpBics(const TProgress& progress = {});

  // The exhibitors paying by bank in the range with an amount: the debit by name, the transfer
  // by entry-form number.
  std::vector<TSepaPayer> DebitPayers(int from, int to) const;
  std::vector<TSepaPayer> TransferPayers(int from, int to) const;

  // Build the file and write it, replacing the previous one only when complete.
  TSepaFile WriteDebit(const TSepaShow& show, const TSepaDebitOrder& order, int from, int to, rtl::TDateTime now,
                       const TSepaProgress& progress = {});
  TSepaFile WriteTransfer(const TSepaShow& show, const TSepaTransferOrder& order, int from, int to,
                          rtl::TDateTime now, const TSepaProgress& progress = {});

 private:
  std::vector<TSepaPayer> Payers(const char* amount, const char* order, int from, int to) const;

  TSqlExecutor& executor_;
};

// The native path of a file in the SEPA folder, the folder created when missing.
std::string SepaFilePath(const char* name);

}  // namespace kw
