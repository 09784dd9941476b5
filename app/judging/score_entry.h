// The rules of the score entry: what a key typed into the points field means, the prize check,
// where a cage of a list sits in the three-block grid, the wrong-class flag, and the reads and the
// one-cage write on AUSPOS of the show file ("DB").
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/cage_name.h"
#include "app/core/sql_executor.h"

namespace kw {

// A list shows at most this many rows: three blocks of twenty.
inline constexpr int kScoreListRows = 60;
inline constexpr int kScoreBlockRows = 20;
inline constexpr int kScoreBlockColumns = 7;

// The meaning of one key in the points field.
struct TScoreKey {
  bool valid = false;        // false: "Punkte verkehrt", the field is emptied
  std::string note;          // the grade shown ("sg", "l." ...; " " for the cleared state)
  std::string points_field;  // what the points field holds afterwards
  bool clears = false;       // "e": prize " ", prize number and flag emptied
};
TScoreKey ScoreKey(char key);

// 90 + the digit for the five graded notes, 0 for the others and the cleared grade.
int ScorePoints(const std::string& points_field, const std::string& note);

// "5" ... "9" typed in the prize field stand for "E", "SE", "RZ", "Z", "SZ"; nothing for any other text.
std::optional<std::string> PrizeForDigit(const std::string& text);

// The flag field: "k", "r", "g" or nothing is allowed; each stored and shown as below.
bool FlagAllowed(const std::string& typed);
std::string StoredFlag(const std::string& typed);  // "f.Kl.", "f.R.", "gek." or " "
std::string ShownFlag(const std::string& typed);   // "fK", "f.R.", "gek." or ""

// The prize table of KONDA2 as the entry checks against it.
struct TScorePrizeTable {
  std::array<std::string, 20> names;  // BEZ1 ... BEZ20 as stored
  int object_from = 0;                // SACHPRNR_VON, SACHPRNR_BIS
  int object_to = 0;
  // An empty prize, a number inside a non-zero object range, or a name equal (case-sensitive)
  // to one of the twenty.
  bool Accepts(const std::string& prize, int prize_number) const;
};

// The grid place of the index-th row of a list (from 0): row 1 to 20, first column of its block
// (0, 7, 14; a fourth block would start at 21).
struct TGridPlace {
  int row = 0;
  int column = 0;
};
TGridPlace GridPlace(int index);

// One AUSPOS row of a list as stored.
struct TCageRow {
  int cage = 0;
  std::string letter;  // as stored (" " for none); handed back unchanged to locate the row
  std::string judge;
  std::string note;
  std::string prize;
  std::string flag;
  int prize_number = 0;
  int points = 0;
};

// The cages of a list (in cage order) that more than one animal holds, by name. A result typed
// for such a cage cannot tell its animal: a show numbered by hand before cages were checked may
// hold them.
std::vector<std::string> SharedCages(const std::vector<TCageRow>& rows);

// One cage's result as it is written.
struct TScore {
  int cage = 0;
  std::string letter;
  int points = 0;
  std::string note;
  std::string prize;  // " " for none
  int prize_number = 0;
  std::string flag;  // stored form
};

class TScoreStore {
 public:
  explicit TScoreStore(TSqlExecutor& executor) : executor_(executor) {}

  TScorePrizeTable LoadPrizeTable() const;
  // The rows of the cage range in cage order, at most `limit` + 1 of them, so that a caller can
  // tell a range that holds more rows than it shows.
  std::vector<TCageRow> LoadList(int from, int to, int limit = kScoreListRows) const;
  // Animals with a grade (NOTE <> ' ').
  int JudgedCount() const;
  // Rows without a grade, in cage order.
  std::vector<TCageRow> OpenCages() const;
  // Writes the result into the one row of that cage and letter, in one transaction committed
  // with flush. Returns how the count of judged animals changes (-1, 0, +1). Raises
  // rtl::Exception, with nothing written, when the cage has no row or more than one, or the
  // engine fails.
  int Save(const TScore& score);

 private:
  TSqlExecutor& executor_;
  std::unique_ptr<TSqlStatement> find_cage_, write_cage_;  // prepared at the first save
};

}  // namespace kw
