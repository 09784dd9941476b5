// TDonationStore: the donations of an entry form (ABWPREISGELD of the show file, "DB"). Each
// write is one transaction; a failure rolls back and raises.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/core/sql_executor.h"

namespace kw {

struct TDonation {
  int abwid = 0;
  std::string bez;
  float wert = 0;
  int anzahl = 1;
  std::string text;
  // The use: "S" seniors or "J" youth group, and the nine-digit key (group, breed, colour).
  std::string abt = "S";
  std::string schluessel = "000000000";
};

class TDonationStore {
 public:
  explicit TDonationStore(TSqlExecutor& executor) : executor_(executor) {}

  std::vector<TDonation> List(int ausnr);
  std::optional<TDonation> Read(int abwid);
  // Inserts with the highest ABWID + 1 (1 in an empty table): the new ABWID.
  int Insert(int ausnr, const std::string& abwname, const TDonation& donation);
  void Update(int ausnr, const std::string& abwname, const TDonation& donation);
  void Delete(int abwid);

 private:
  TSqlExecutor& executor_;
};

}  // namespace kw
