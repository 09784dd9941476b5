// TChampionshipStore: the championship entries of an entry form (AUSMSTR of the show file, "DB").
// A new entry takes the form's highest POSNR + 1, so the numbers of one form stay unique after a
// deletion; "Meister fertig" deletes, rewrites and charges the entries in one transaction.
#pragma once

#include <string>
#include <vector>

#include "app/core/sql_executor.h"
#include "app/entries/entry_fees.h"

namespace kw {

struct TChampionshipEntry {
  int posnr = 0;
  std::string art;
  std::string group, breed, colour;
  std::string breed_text, colour_text;
};

// A grid row at "Meister fertig".
struct TChampionshipRow {
  int posnr = 0;
  bool delete_flag = false;
  std::string art;
};

class TChampionshipStore {
 public:
  explicit TChampionshipStore(TSqlExecutor& executor) : executor_(executor) {}

  std::vector<TChampionshipEntry> Load(int ausnr);
  // Inserts the entry with the next POSNR of the form and returns that number.
  int Insert(int ausnr, const TChampionshipEntry& entry, float fee);
  // Deletes the flagged entries and rewrites the others' kind and fee (a kind that is none of the
  // four keeps its stored fee): the total of the kept entries' fees.
  float Finish(int ausnr, const std::vector<TChampionshipRow>& rows, const TGebuehren& fees);

 private:
  TSqlExecutor& executor_;
};

}  // namespace kw
