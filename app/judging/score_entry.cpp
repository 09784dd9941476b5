/*
 * Turns the short keys typed at score entry into stored notes, points, prizes and flags, and reads
 * and writes the judged animals. The free functions hold the rules and touch no database;
 * TScoreStore loads the prize table and the cage lists and saves one cage at a time. A single
 * blank stands for "nothing entered" in the note, prize and flag columns, and the queries for
 * judged and open cages rely on it.
 */
#include "app/judging/score_entry.h"

#include "app/core/row_reader.h"
#include "app/core/schema_upgrade.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf8_string.h"

namespace kw {
namespace {

// LoadList and OpenCages select these columns and CageRowOf reads them by name, so a field added
// there must be added here too.
constexpr TColumnList kListColumns("KEY3_KAEFIGNR, KEY3_KAEFIGALPHA, PR_NAME, NOTE, PREIS, F_KLASSE, PREISNR, PUNKTE");

// The letter, note, prize and class flag keep their blanks: a blank note is an animal not yet judged.
TCageRow CageRowOf(const TSqlRow& stored) {
  const TRowReader r(kListColumns, stored);
  TCageRow row;
  row.cage = r.Int("KEY3_KAEFIGNR");
  row.letter = r.Raw("KEY3_KAEFIGALPHA");
  row.judge = r.Text("PR_NAME");
  row.note = r.Raw("NOTE");
  row.prize = r.Raw("PREIS");
  row.flag = r.Raw("F_KLASSE");
  row.prize_number = r.Int("PREISNR");
  row.points = r.Int("PUNKTE");
  return row;
}

bool Graded(const std::string& note) { return note != " " && !note.empty(); }

}  // namespace

// Notes are padded to two characters because ScorePoints compares them exactly. Key '4' gives "sg"
// with digit 4, which becomes 94 points. The letters l, m, n, o and u give notes that earn no
// points but still count as judged, while 'e' sets the blank note. Only lower case letters match;
// any other key yields a default TScoreKey.
TScoreKey ScoreKey(char key) {
  switch (key) {
    case '0': return {true, "b ", "0", false};
    case '1':
    case '2': return {true, "g ", std::string(1, key), false};
    case '3':
    case '4':
    case '5': return {true, "sg", std::string(1, key), false};
    case '6': return {true, "hv", "6", false};
    case '7': return {true, "v ", "7", false};
    case 'l': return {true, "l.", "0", false};
    case 'm': return {true, "uM", "0", false};
    case 'n': return {true, "na", "0", false};
    case 'o': return {true, "oB", "0", false};
    case 'u': return {true, "u ", "0", false};
    case 'e': return {true, " ", "0", true};
    default: return {};
  }
}

// A field without a number counts as digit 0, so "b " with an empty field gives 90. Notes outside
// the five grades give 0 whatever the field holds.
int ScorePoints(const std::string& points_field, const std::string& note) {
  const int digit = rtl::StrToIntDef(points_field, 0);
  for (const char* graded : {"v ", "hv", "sg", "g ", "b "})
    if (note == graded) return 90 + digit;
  return 0;
}

// Only the single digits 5 to 9 are short forms; no value means that the text is not one of them.
std::optional<std::string> PrizeForDigit(const std::string& text) {
  if (text == "5") return "E";
  if (text == "6") return "SE";
  if (text == "7") return "RZ";
  if (text == "8") return "Z";
  if (text == "9") return "SZ";
  return std::nullopt;
}

bool FlagAllowed(const std::string& typed) { return typed.empty() || typed == "k" || typed == "r" || typed == "g"; }

// Anything but the three letters is stored as a blank without complaint, so FlagAllowed has to
// reject wrong input beforehand. A new letter must be added there, here and in ShownFlag.
std::string StoredFlag(const std::string& typed) {
  if (typed == "k") return "f.Kl.";
  if (typed == "r") return "f.R.";
  if (typed == "g") return "gek.";
  return " ";
}

std::string ShownFlag(const std::string& typed) {
  if (typed == "k") return "fK";
  if (typed == "r") return "f.R.";
  if (typed == "g") return "gek.";
  return "";  // stored as no flag, so none is shown
}

// Within the object number range, limits included, any prize name is accepted; a limit of 0
// switches the range off. Otherwise the name must match a table entry exactly, including case and
// blanks.
bool TScorePrizeTable::Accepts(const std::string& prize, int prize_number) const {
  if (prize.empty()) return true;
  if (object_from != 0 && object_to != 0 && prize_number >= object_from && prize_number <= object_to) return true;
  for (const std::string& name : names)
    if (name == prize) return true;
  return false;
}

// Row 0 of each block stays free. The division must come before the multiplication: index
// kScoreBlockRows lands in row 1 of the second block, at column kScoreBlockColumns.
TGridPlace GridPlace(int index) {
  return {index % kScoreBlockRows + 1, index / kScoreBlockRows * kScoreBlockColumns};
}

// Compares neighbours only, so the rows must be sorted by cage and letter, as LoadList returns
// them. Three animals in one cage match twice, but the cage is named once.
std::vector<std::string> SharedCages(const std::vector<TCageRow>& rows) {
  std::vector<std::string> shared;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const TCageRow &row = rows[i], &before = rows[i - 1];
    if (row.cage != before.cage || rtl::TrimRight(row.letter) != rtl::TrimRight(before.letter)) continue;
    const std::string name = CageName(row.cage, row.letter);
    if (shared.empty() || shared.back() != name) shared.push_back(name);
  }
  return shared;
}

TScorePrizeTable TScoreStore::LoadPrizeTable() const {
  std::string names;
  for (int i = 1; i <= 20; ++i) names += "BEZ" + std::to_string(i) + ", ";
  names += "SACHPRNR_VON, SACHPRNR_BIS";
  const TColumnList columns(names);
  const auto rows = executor_.Query(kAliasShow, columns.Select("KONDA2"));
  TScorePrizeTable table;
  // Without a settings row the default table is returned.
  if (rows.empty()) return table;
  const TRowReader r(columns, rows.front());
  for (int i = 0; i < 20; ++i) table.names[i] = r.Raw("BEZ" + std::to_string(i + 1));
  table.object_from = r.Int("SACHPRNR_VON");
  table.object_to = r.Int("SACHPRNR_BIS");
  return table;
}

std::vector<TCageRow> TScoreStore::LoadList(int from, int to, int limit) const {
  std::vector<TCageRow> rows;
  for (const TSqlRow& r :
       executor_.Query(kAliasShow,
                       kListColumns.Select("AUSPOS where KEY3_KAEFIGNR >= :von and KEY3_KAEFIGNR <= :bis "
                                           "order by KEY3_KAEFIGNR, KEY3_KAEFIGALPHA"),
                       {{"von", std::to_string(from)}, {"bis", std::to_string(to)}})) {
    rows.push_back(CageRowOf(r));
    // Stops one row past the limit on purpose: with a limit of 50 the result can hold 51 rows,
    // which tells the caller that there are more.
    if (static_cast<int>(rows.size()) > limit) break;
  }
  return rows;
}

// Save returns the change to this count, so a caller can keep it current without asking again.
int TScoreStore::JudgedCount() const {
  const auto rows = executor_.Query(kAliasShow, "select count (*) as Anzahl from AUSPOS where NOTE <> ' '");
  return rows.empty() ? 0 : cells::Int(rows.front(), 0);
}

std::vector<TCageRow> TScoreStore::OpenCages() const {
  std::vector<TCageRow> rows;
  for (const TSqlRow& r : executor_.Query(
           kAliasShow, kListColumns.Select("AUSPOS where NOTE = ' ' order by KEY3_KAEFIGNR, KEY3_KAEFIGALPHA")))
    rows.push_back(CageRowOf(r));
  return rows;
}

// Finds the animal by cage and letter but writes by its own key, AUSNR and POSNR, so only that one
// row changes even if the cage is shared. An unknown cage throws before anything is written.
int TScoreStore::Save(const TScore& score) {
  // A list is typed cage by cage: the look-up and the write are parsed and planned once per store.
  if (!find_cage_) {
    find_cage_ = executor_.Prepare(kAliasShow,
                                   "select KEY1_AUSNR, KEY1_POSNR, NOTE from AUSPOS "
                                   "where KEY3_KAEFIGNR = :k and KEY3_KAEFIGALPHA = :a");
    write_cage_ = executor_.Prepare(kAliasShow,
                                    "update AUSPOS set PUNKTE = :pu, NOTE = :no, PREIS = :pr, PREISNR = :nr, "
                                    "F_KLASSE = :fk where KEY1_AUSNR = :au and KEY1_POSNR = :po");
  }
  TTransactionGuard transaction(executor_, kAliasShow);
  const auto found = find_cage_->Query({{"k", std::to_string(score.cage)}, {"a", score.letter}});
  const TSqlRow* animal = TheAnimalOfCage(found, score.cage, score.letter);
  if (!animal) throw rtl::Exception("Käfig-Nr. " + CageName(score.cage, score.letter) + " ist nicht im Katalog");
  const TSqlRow& row = *animal;
  write_cage_->Execute({{"pu", std::to_string(score.points)},
                        {"no", score.note},
                        {"pr", score.prize.empty() ? " " : score.prize},
                        {"nr", std::to_string(score.prize_number)},
                        {"fk", score.flag.empty() ? " " : score.flag},
                        {"au", row.at(0)},
                        {"po", row.at(1)}});
  transaction.Commit();
  // The row still holds the note read before the update. Going from blank to "sg" gives 1, from
  // "sg" to blank -1, and a changed grade 0.
  return (Graded(score.note) ? 1 : 0) - (Graded(row.at(2)) ? 1 : 0);
}

}  // namespace kw
