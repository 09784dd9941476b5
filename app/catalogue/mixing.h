// TMixing: mixes the animals of the exhibitors within each class so that one exhibitor's animals
// do not stand side by side, by writing each row's position KEY2_FOLGE; and the undo of all
// order changes.
//
// An exhibitor with k of a class's n animals gets the step round(n / k) * 10 (halves to even;
// an exhibitor with one animal keeps the ratio of the one before it, 1.0 when first) and the
// positions step, 2 step, 3 step ... (two tiers: step, step, 2 step, 2 step ...). Positions are
// zero-padded to four digits, or in a class whose largest position needs more, all of that
// class's to its width, so that the text order of KEY2_FOLGE stays the numeric order.
//
// The counts are kept in the scratch tables MISCHEN (per class) and MISCHENAUSNR (per class and
// exhibitor), dropped and created anew by every run. The run's rows are written in one
// transaction of the show file: an error leaves every KEY2_FOLGE as it was.
#pragma once

#include <string>
#include <vector>

#include "app/catalogue/catalogue_order.h"
#include "app/catalogue/mixing_condition.h"
#include "app/core/sql_executor.h"

namespace kw {

// One exhibitor's animals in one class.
struct TMixExhibitor {
  int ausnr = 0;
  std::vector<int> posnrs;  // ascending
};

struct TMixClass {
  TClassKey key;
  std::vector<TMixExhibitor> exhibitors;  // ascending exhibitor number
  int Animals() const;
};

// The positions of one class's animals, exhibitor by exhibitor as in `klass`, as written.
std::vector<std::string> MixPositions(const TMixClass& klass, int tiers);

class TMixing {
 public:
  explicit TMixing(TSqlExecutor& executor) : executor_(executor) {}

  // The classes of the rows the condition takes, in order. Raises for a condition the parser
  // refuses before anything is read.
  std::vector<TMixClass> Count(const TMixingCondition& condition);
  // The whole run, Prepare then Write. Returns the number of rows written.
  int Run(int tiers, const TMixingCondition& condition, const TProgress::TSink& progress = {});
  // A run's first step: the scratch tables anew and the classes of the rows the condition takes.
  std::vector<TMixClass> Prepare(const TMixingCondition& condition);
  // A run's second step: the classes' counts into the scratch tables and their rows' positions,
  // in one transaction. `progress` sees the class being worked on. Returns the rows written.
  int Write(const std::vector<TMixClass>& classes, int tiers, const TProgress::TSink& progress = {});
  // Every row back to its standard key (KEY2_ABT ... KEY2_FARBE := ABT ... FARBE); the sex
  // code and the position stay.
  void Undo();

 private:
  TSqlExecutor& executor_;
};

}  // namespace kw
