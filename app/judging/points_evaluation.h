// The points evaluations: the club championship (each club's best N single animals into
// VEREINE.GESPUNKTE) and the points mirror for grand prizes (one PUNKTE row per exhibitor and
// breed and colour, per exhibitor and breed, or per exhibitor, with the counts per grade and sex
// and the sum of the best N).
#pragma once

#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/core/sql_executor.h"

namespace kw {

// --- club championship ---

struct TClubAnimal {
  int club = 0;
  int points = 0;
  std::string code;  // KEY2_GESCHLECHT
};

// The totals of the clubs met in `animals` (ordered by club, points descending, code): each the
// sum of its first N eligible animals, old animals ("2", "4") skipped when `young_only`. Club 0
// never gets a total.
std::map<int, int> ClubTotals(const std::vector<TClubAnimal>& animals, int n, bool young_only);

class TClubChampionship {
 public:
  explicit TClubChampionship(TSqlExecutor& executor) : executor_(executor) {}
  // Sets every club's GESPUNKTE to 0 and writes the totals of the clubs in the range, in one
  // transaction of the show file. Returns the number of animals summed.
  int Run(int club_from, int club_to, int n, bool young_only);

 private:
  TSqlExecutor& executor_;
};

// --- points passes ---

enum class TPointsPass { BreedAndColour, Breed, Exhibitor };

// The poultry divisions ticked in "Auswahl nach Geflügel-Sparten".
struct TDivisions {
  bool all = false, large = false, water = false, chickens = false, bantams = false, pigeons = false;
};
// The group condition line of the first rule that fits, and the boxes as they stay ticked.
struct TDivisionChoice {
  std::string condition;
  TDivisions ticked;
};
TDivisionChoice DivisionCondition(const TDivisions& ticked);

struct TPointsSettings {
  int n = 0;                  // best N animals
  bool young_only = true;     // "Jungtiere"
  int old_allowed = 0;        // "aber so viele Alttiere erlaubt"
  bool with_aviaries = false; // "mit Punktzahl der Volieren"
  bool with_groups = false;   // "mit Punktzahl der Stämme"
  bool youth_group = false;   // "Jugendgruppe" instead of "Senioren"
  bool average = false;       // "Durchschnitt" (whole-exhibitor pass only)
  std::string kind;           // championship kind (DM, LM ...), empty for all
  TDivisions divisions;
};

// One animal as a pass reads it.
struct TPointsAnimal {
  int ausnr = 0;
  std::string group, breed, colour;  // colour: MSTR_FARBE
  std::string code;
  int points = 0;
  std::string breed_text, colour_text;
};

// The 24 counters in the order of PUNKTE's columns: for 97 down to 90 each 1,0, 0,1, VS.
inline constexpr int kPointsCounters = 24;
const std::array<const char*, kPointsCounters>& PointsCounterColumns();

struct TPointsRow {
  int ausnr = 0;
  std::string group, breed, colour;
  std::string breed_text, colour_text;
  int total = 0;
  std::array<int, kPointsCounters> counters{};
};

// Whether a row of these keys may be written (the championship-kind filter).
using TKindFilter = std::function<bool(int ausnr, const std::string& group, const std::string& breed,
                                       const std::string& colour)>;
// The colour text of the special breeds (group and breed, colour key "x00").
using TColourTextLookup =
    std::function<std::string(const std::string& group, const std::string& breed, const std::string& colour)>;

// The rows of a pass over `animals` read in the pass's order.
std::vector<TPointsRow> PointsRows(TPointsPass pass, const std::vector<TPointsAnimal>& animals,
                                   const TPointsSettings& settings, const TKindFilter& kind_filter,
                                   const TColourTextLookup& colour_text);

// The best-N pick of one row from its counters: returns the sum (the counters are not changed).
int BestN(const std::array<int, kPointsCounters>& counters, int n);

// The championship kinds the field accepts (empty for all).
bool ChampionshipKindAllowed(const std::string& kind);

class TPointsEvaluation {
 public:
  explicit TPointsEvaluation(TSqlExecutor& executor) : executor_(executor) {}
  // ABTNR of the department row 5.
  std::string YouthDepartment() const;
  // Empties PUNKTE and the club totals (the window's start; failures are ignored).
  void Clear();
  // Runs a pass: empties PUNKTE and inserts the pass's rows in one transaction committed once;
  // a failure rolls it all back (the previous rows stay) and reaches the caller. Returns the
  // number of rows written (0 for an empty selection, which writes nothing).
  int Run(TPointsPass pass, const TPointsSettings& settings, const std::function<void(const TPointsRow&)>& progress = {});

 private:
  TSqlExecutor& executor_;
};

}  // namespace kw
