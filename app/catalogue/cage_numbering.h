// TCageNumbering: the numbering pass that gives the animals in catalogue order consecutive cage
// numbers, over the whole show or a range of classes, and the lock KONDA1.KATALOGISIERT.
//
// The range is a box per level, not an interval of the order: a row is numbered when each of its
// department, group, breed and colour keys lies between its own bounds (and its sex code between
// "1" and "Z"). The pass is planned first (the rows, the rows the range leaves out, the rows
// outside the range that already carry one of the new numbers) and then written in one
// transaction of the show file together with the lock "J", committed with flush: a failure
// leaves every cage number and the lock as they were.
//
// The numbering button takes the lock before it plans (TNumberingLock), checking and setting it
// in one transaction of its own, so that of two workplaces pressing at once exactly one numbers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/catalogue_order.h"
#include "app/core/sql_executor.h"

namespace kw {

struct TNumberingRange {
  std::string abt_von = "1", abt_bis = "Z";
  std::string gruppe_von = "001", gruppe_bis = "999";
  std::string rasse_von = "001", rasse_bis = "999";
  std::string farbe_von = "001", farbe_bis = "999";
  // The hub's range on every showing: the whole show.
  bool IsWholeShow() const;
};

struct TNumberingPlan {
  int start = 1;
  bool whole_show = true;
  std::vector<TRowKey> rows;  // in catalogue order; the n-th gets start - 1 + n
  int left_out = 0;           // rows of the show that the range does not take
  int collisions = 0;         // rows outside the range that carry one of the new numbers
  // Why the plan must not be written: a start below 1 (0 means "not numbered"), a last number
  // beyond what a cage number holds, or a partial range without an animal (which would lock the
  // show for nothing); nothing when it may be written.
  std::optional<std::string> Problem() const;
};

// Why a numbering cannot start at `start` (below 1: 0 means "not numbered"); nothing when it can.
std::optional<std::string> StartProblem(int start);

class TCageNumbering {
 public:
  explicit TCageNumbering(TSqlExecutor& executor) : executor_(executor) {}

  // KONDA1.KATALOGISIERT is "J".
  bool IsNumbered();
  // Sets KONDA1.KATALOGISIERT to "J" unless it is "J" already, in one transaction: true when
  // this call set it.
  bool TakeLock();
  // Sets KONDA1.KATALOGISIERT back to "N".
  void GiveLockBack();
  TNumberingPlan Plan(const TNumberingRange& range, int start);
  // Writes the cages of the plan and the lock "J" in one transaction; `progress` sees each
  // number written (at most every 50 ms) and the last one. A plan with a problem is refused with
  // it before anything is written.
  void Write(const TNumberingPlan& plan, const TProgress::TSink& progress = {});

 private:
  TSqlExecutor& executor_;
};

// The lock of one press of the numbering button: taken when made, given back when it goes
// unless Keep was called (the pass has written).
class TNumberingLock {
 public:
  explicit TNumberingLock(TSqlExecutor& executor) : numbering_(executor), taken_(numbering_.TakeLock()) {}
  ~TNumberingLock();
  TNumberingLock(const TNumberingLock&) = delete;
  TNumberingLock& operator=(const TNumberingLock&) = delete;

  // False when the show was numbered already (by this workplace or another one).
  bool Taken() const { return taken_; }
  void Keep() { kept_ = true; }

 private:
  TCageNumbering numbering_;
  bool taken_;
  bool kept_ = false;
};

}  // namespace kw
