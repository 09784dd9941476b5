// The two ways of changing the catalogue order before numbering:
// - TRekeying: every row of a standard key as entered (ABT, GRUPPE, RASSE, FARBE; the lower
//   parts may be left out) gets a new order key; an empty new part leaves that column alone.
// - TClassMove: the rows of an order key as it now stands (a department, group, breed or colour)
//   get the target's department, and the key next to the target group, breed or colour.
// Each walk writes its rows by key in one transaction of the show file, committed with flush;
// a failure rolls the walk back whole.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/catalogue_order.h"
#include "app/core/sql_executor.h"

namespace kw {

// A key of up to four parts; an empty part is not given.
struct TOrderKey {
  std::string abt, gruppe, rasse, farbe;
};

class TRekeying {
 public:
  explicit TRekeying(TSqlExecutor& executor) : executor_(executor) {}
  // Re-keys the rows whose standard key starts with `standard` (the department at least) and
  // returns their number. Raises rtl::Exception "Abteilung muss erfasst werden" for an empty
  // standard or new department, before anything is read.
  int Rekey(const TOrderKey& standard, const TOrderKey& target, const TProgress::TSink& progress = {});

 private:
  TSqlExecutor& executor_;
};

enum class TMoveLevel { Gruppe, Rasse, Farbe };
enum class TMoveSide { Davor, Dahinter };

// The key a before/behind option gives next to the target's `key` ("001" ... "999").
struct TStepResult {
  bool refused = false;       // no key below 001 or above 999: `message` says so
  std::string key;            // the key that is written when the option is used
  std::string message;        // refusal, empty when none
  std::vector<std::string> neighbour_warning;  // the two lines when the neighbour has `key`
};

// `keys` are the keys of the level's list in order, `target` the index of the target in it.
TStepResult StepKey(TMoveLevel level, TMoveSide side, const std::vector<std::string>& keys, std::size_t target);

class TClassMove {
 public:
  explicit TClassMove(TSqlExecutor& executor) : executor_(executor) {}
  // Moves the rows of the order key `from` (department at least; a lower part only below a
  // given one) to `to`: KEY2_ABT := to.abt, the other parts only where given. Returns the rows
  // moved. The rows are the ones selected when the walk begins.
  int Move(const TOrderKey& from, const TOrderKey& to, const TProgress::TSink& progress = {});

 private:
  TSqlExecutor& executor_;
};

// Writes the order key parts of `target` into the given rows, by key, in one transaction.
void WriteOrderKeys(TSqlExecutor& executor, const std::vector<TRowKey>& rows, const TOrderKey& target,
                    const TProgress::TSink& progress);

}  // namespace kw
