// The schema upgrade (TFVeradirad.DatenbankAktualisieren): at every start and after a restore it
// brings the show, address and breed files up to date in place.
//
// A step of the show file is recorded by a marker column in KONDA4, so a restored older show gets
// the steps it lacks; the steps that touch the address and breed files probe each change first,
// since those files outlive any one show. The address file's own state is the table KONST and its
// column SCRIPT_EMAILTABELLE.
//
// Every action is idempotent or probed, and a step's marker is its last action, so a run that
// stops at a failure leaves the markers of the completed steps only, and the next start runs the
// failed step again and converges to the same files. The address-book conversion (step 30) keeps
// a copy of the address file until it has finished.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/core/aliases.h"
#include "app/core/sql_executor.h"

namespace kw {

// One statement of a step. When `probe` is set, the statement runs only when the probe's select
// cannot be opened (the change is still to be made).
struct TUpgradeAction {
  const char* alias;
  const char* probe;  // nullptr: no probe
  const char* sql;
  bool ignore_failure;
};

struct TUpgradeStep {
  int number;
  // The column of KONDA4 (of KONST for step 31) whose presence says that the step has run.
  const char* marker;
  std::vector<TUpgradeAction> actions;
};

// Steps 1 to 29 and 32, in the order they run; each is skipped when KONDA4 has its marker.
const std::vector<TUpgradeStep>& ShowUpgradeSteps();
// Step 31: the address file's EMAIL table, marked in KONST.
const TUpgradeStep& AddressEmailStep();
inline constexpr int kAddressConversionStep = 30;

// Names of tables and columns are ASCII and compared ignoring case, as the engine compares them.
bool SameSqlName(const std::string& a, const std::string& b);

// The tables the file of `alias` (the show, the address or the breed file) must hold. Before the
// upgrade: the tables every version of the file had, and those that the steps done already made
// (a step is done when its marker stands in `konda4`, the show's KONDA4 columns, or in `konst`, the
// address file's KONST columns; KONST itself stands for the address-book conversion), since the
// upgrade does not make those again; but not a table that a step still to run drops and makes
// again. The address file has a version of its own: one not yet converted (no KONST) gains the
// tables of the steps before the conversion at the upgrade, whatever the show's markers say; a
// converted one must hold them. After the upgrade: every table of the current layout.
std::vector<std::string> TablesBeforeUpgrade(const std::string& alias, const std::vector<TColumnInfo>& konda4,
                                             const std::optional<std::vector<TColumnInfo>>& konst);
std::vector<std::string> TablesAfterUpgrade(const std::string& alias);

// What the upgrade needs of the program around it.
class TUpgradeHooks {
 public:
  virtual ~TUpgradeHooks() = default;
  // The wait window "Datenbankfelder werden erweitert" during the address-book conversion.
  virtual void ShowWait() {}
  virtual void CloseWait() {}
  // Before the conversion changes the address file: keep a copy of it, unless a copy from an
  // unfinished conversion is still there (that one holds the unconverted streets).
  virtual void KeepAddressCopy() {}
  // The conversion has finished: the copy may go.
  virtual void DropAddressCopy() {}
  // The file of a connection, as a failure names it; without files, the alias.
  virtual std::string FilePath(const std::string& alias) const { return alias; }
};

struct TUpgradeResult {
  bool ok = true;
  int failed_step = 0;
  std::string marker;  // of the failed step
  std::string file;    // the file the failed action changes (TUpgradeHooks::FilePath)
  std::string what;    // what failed, in German ("Die Tabelle AUSPOS konnte nicht geändert werden")
  std::string reason;  // the engine's text
  // The error box's text (German), empty when ok.
  std::string Message() const;
};

class TSchemaUpgrade {
 public:
  TSchemaUpgrade(TSqlExecutor& executor, TUpgradeHooks& hooks) : executor_(executor), hooks_(hooks) {}
  TUpgradeResult Run();

 private:
  // Runs the step's actions; with `only_alias`, only those on that file.
  void RunStep(const TUpgradeStep& step, const char* only_alias = nullptr);
  void ConvertAddressBook();

  TSqlExecutor& executor_;
  TUpgradeHooks& hooks_;
};

// The split of the address book's old one-field names: the characters before the first blank are
// the name, the characters after it (further blanks included) the first name.
struct TNameSplit {
  std::string name;
  std::string vorname;
};
TNameSplit SplitName(const std::string& whole);

}  // namespace kw
