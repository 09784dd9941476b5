// The BIC of an exhibitor's bank, found from the bank code inside his IBAN in the shipped
// bank-code table (REFBLZBIC of RBBDaten.vlt). The SEPA files and the B-sheet share it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/sql_executor.h"

namespace kw {

// The bank code inside an IBAN (read in its normal form): characters 5 to 12 of a German IBAN, 5 to 9 of an Austrian one;
// nothing for other countries and for an IBAN too short to hold the code.
std::optional<std::string> BankCodeOfIban(std::string_view iban);

class TBankCodeLookup {
 public:
  explicit TBankCodeLookup(TSqlExecutor& executor) : executor_(executor) {}
  // The BIC of the IBAN's bank, or nothing when the country has no bank code here or the table
  // does not know it. Each bank code is read once per lookup object.
  std::optional<std::string> BicOf(std::string_view iban);

 private:
  TSqlExecutor& executor_;
  std::map<std::string, std::optional<std::string>, std::less<>> known_;
};

}  // namespace kw
