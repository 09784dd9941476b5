// Corrections after numbering, each one transaction of the show file committed with flush:
// - TCageSwap: two animals of one class exchange their cage numbers; the judge (PR_NAME) stays
//   with the number, the letter stays with the animal.
// - TManualNumbers: the cage numbers and letters of one entry form's animals, typed by hand,
//   written by key (a position that no longer exists is never inserted).
// Both give cages by hand, so both ask TCageRegister before they write: a cage number with its
// letter names one animal (the score entry and the sales desk find the animal by it).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/catalogue_order.h"
#include "app/core/cage_name.h"
#include "app/core/sql_executor.h"
#include "platform/rtl/exceptions.h"

namespace kw {

// An animal's cage as a correction would leave it.
struct TCagePlace {
  TRowKey key;
  int kaefignr = 0;
  std::string alpha;  // trimmed: empty for no letter
};

// A correction refused because it would put a second animal on a cage; nothing was written.
class ECageTaken : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

class TCageRegister {
 public:
  explicit TCageRegister(TSqlExecutor& executor) : executor_(executor) {}
  // The animals of `places` move to them together: refused with ECageTaken ("Käfig-Nummer 59a ist
  // bereits vergeben") when an animal that does not move holds one of them, or when two of them
  // are the same. Cage 0 is no cage: the animals not numbered yet all stand there.
  void CheckFree(const std::vector<TCagePlace>& places);

 private:
  TSqlExecutor& executor_;
};

struct TCageAnimal {
  TRowKey key;
  int kaefignr = 0;
  std::string alpha;  // trimmed: empty for no letter
  std::string name, rasse, farbe, geschlecht, pr_name;
};

class TCageSwap {
 public:
  explicit TCageSwap(TSqlExecutor& executor) : executor_(executor) {}
  // The animal in the cage: of several rows with the number the one without a letter, else the
  // first by letter; nothing when no row carries it. Raises ECageShared, naming the cage, when
  // two animals hold that number and letter.
  std::optional<TCageAnimal> Load(int kaefignr);
  // Breed, colour and sex agree (the pair may be swapped).
  static bool Compatible(const TCageAnimal& first, const TCageAnimal& second);
  void Swap(const TCageAnimal& first, const TCageAnimal& second);

 private:
  TSqlExecutor& executor_;
};

struct TManualRow {
  int posnr = 0;
  std::string gruppe, rasse, farbe, geschlecht;
  int kaefignr = 0;
  std::string alpha;
};

struct TManualForm {
  std::string name;
  std::vector<TManualRow> rows;  // ascending position
};

// One row to write: the position, the typed number, the typed letter (empty keeps the row's).
struct TManualEntry {
  int posnr = 0;
  int kaefignr = 0;
  std::string alpha;
};

class TManualNumbers {
 public:
  explicit TManualNumbers(TSqlExecutor& executor) : executor_(executor) {}
  int HighestCage();
  TManualForm Load(int ausnr);
  void Write(int ausnr, const std::vector<TManualEntry>& entries);

 private:
  TSqlExecutor& executor_;
};

}  // namespace kw
