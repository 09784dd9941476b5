/*
 * Finds a bank's BIC by cutting the bank code out of the IBAN and looking it up in the bank-code
 * table, remembering the answer per code.
 */
#include "app/papers/bank_code_lookup.h"

#include "app/core/aliases.h"
#include "app/core/field_routines.h"

namespace kw {

std::optional<std::string> BankCodeOfIban(std::string_view stored) {
  const std::string iban = NormalIban(stored);
  std::size_t length = 0;
  if (iban.substr(0, 2) == "DE") length = 8;
  else if (iban.substr(0, 2) == "AT") length = 5;
  // A German IBAN needs at least 12 characters here, an Austrian one 9.
  if (length == 0 || iban.size() < 4 + length) return std::nullopt;
  return iban.substr(4, length);
}

std::optional<std::string> TBankCodeLookup::BicOf(std::string_view iban) {
  const std::optional<std::string> code = BankCodeOfIban(iban);
  if (!code) return std::nullopt;
  if (auto it = known_.find(*code); it != known_.end()) return it->second;
  std::optional<std::string> bic;
  const auto rows = executor_.Query(kAliasBankCodes, "select RBB_BIC from REFBLZBIC where RBB_BLZ = :pablz", {{"pablz", *code}});
  if (!rows.empty() && !rows.front().at(0).empty()) bic = rows.front().at(0);
  // Misses are stored too, so an unknown code is not queried again.
  known_.emplace(*code, bic);
  return bic;
}

}  // namespace kw
