/*
 * Keeps the judges' cage ranges in PREINT and derives from them the judge's name on the catalogue
 * rows in AUSPOS and the two summary tables PRVERPFLICHTET and PRBRASSEN. CheckRangeCells turns
 * typed cells into ranges, and WriteRanges stores ranges by deleting a judge's rows and inserting
 * new ones. Rebuild reads all ranges back through AllRows, works out names and counts in memory,
 * and then writes the results in one transaction. Storing ranges does not touch the derived data,
 * which follows only with the next Rebuild.
 */
#include "app/judges/assignment_store.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "app/core/row_reader.h"
#include "app/core/schema_upgrade.h"
#include "app/judges/judge_keys.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/utf8_string.h"

namespace kw {
namespace {

// The layouts the rebuild fills.
constexpr const char* kCommittedCreate =
    "create table PRVERPFLICHTET (\n"
    "  PRV_PRID integer, PRV_NAME varchar(20), PRV_VORNAME varchar(20), PRV_NUMMERN integer,\n"
    "  PRV_STATUS char(1),\n"
    "  primary key (PRV_PRID))";
constexpr const char* kBreedsCreate =
    "create table PRBRASSEN (\n"
    "  PRB_ID char(14), PRB_PRID integer, PRB_ABTJUG char(1), PRB_ABT char(1), PRB_GRUPPE char(3),\n"
    "  PRB_RASSE char(3), PRB_FARBE char(3), PRB_RASSEFARBETEXT varchar(80), PRB_ANZAHL integer,\n"
    "  PRB_GESAMT integer,\n"
    "  primary key (PRB_ID))";

// A judge's rows: those of his number, and older ones without a number under his name.
constexpr const char* kJudgeRows = "(PRID = :prid or ((PRID is null or PRID = 0) and PREINT_NAME = :prname))";

// Only the column's own name is folded to upper case, so `name` must be passed in upper case. The
// lengths must match too: "PRI" does not find "PRID".
bool HasColumn(const std::vector<TColumnInfo>& columns, const std::string& name) {
  return std::any_of(columns.begin(), columns.end(), [&](const TColumnInfo& c) {
    return std::equal(c.name.begin(), c.name.end(), name.begin(), name.end(),
                      [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
  });
}

}  // namespace

// Just these two spellings count; "NEIN" goes on to be parsed and is refused as not a number.
bool IsNo(const std::string& cell) { return cell == "nein" || cell == "Nein"; }

// Tries the special entries in row 1 first ("nein", then "0"), then looks for gaps in the rows,
// parses the numbers and looks up the cages. The first failure ends the check with its message,
// and a failed check returns no ranges.
TRangeCheck CheckRangeCells(const std::vector<std::pair<std::string, std::string>>& cells,
                            const std::function<bool(int)>& cage_exists) {
  TRangeCheck check;
  // The rows in use end at the first empty "von" cell, even if its "bis" cell is filled; the scan
  // further down then refuses that row.
  std::size_t in_use = 0;
  while (in_use < cells.size() && !cells[in_use].first.empty()) ++in_use;
  if (in_use > 0 && IsNo(cells[0].first)) {
    check.skip = true;
    return check;
  }
  // A "0" in row 1 stands for a judge without cages: the result is the single range 0 to "bis",
  // with an empty "bis" read as 0. It returns before the cage lookup, which would otherwise search
  // for cage 0, and the rows below are not read.
  if (in_use > 0 && cells[0].first == "0") {
    int last = 0;
    if (!cells[0].second.empty() && !rtl::TryStrToInt(cells[0].second, last)) {
      check.ok = false;
      check.message = "die Eingabe in Zeile 1 ist keine Zahl";
      return check;
    }
    check.without_cages = true;
    check.ranges.push_back({0, last});
    return check;
  }
  // A cell typed below the rows in use would be lost without a word: the row that ends them is named.
  for (std::size_t r = in_use; r < cells.size(); ++r) {
    if (cells[r].first.empty() && cells[r].second.empty()) continue;
    check.ok = false;
    // Names the row where "von" is missing, not the one where the stray cell was found: with row 1
    // filled, row 2 empty and something typed in row 4, the message says row 2.
    check.message = "in Zeile " + std::to_string(in_use + 1) + " fehlt die Käfig-Nummer \"von\"";
    return check;
  }
  for (std::size_t r = 0; r < in_use; ++r) {
    TCageRange range;
    if (!rtl::TryStrToInt(cells[r].first, range.first) || !rtl::TryStrToInt(cells[r].second, range.last)) {
      check.ok = false;
      check.message = "die Eingabe in Zeile " + std::to_string(r + 1) + " ist keine Zahl";
      // Rows before the bad one are already in the list; they are dropped so that a caller cannot
      // store half an entry.
      check.ranges.clear();
      return check;
    }
    check.ranges.push_back(range);
  }
  // The lookup waits until all rows have parsed, so a typing error in a later row is reported
  // before an unknown cage in an earlier one.
  for (std::size_t r = 0; r < check.ranges.size(); ++r) {
    if (!cage_exists(check.ranges[r].first)) {
      check.ok = false;
      check.emphasised = true;
      check.message = "Käfig-Nummer in Zeile " + std::to_string(r + 1) + " ist zu hoch";
      check.ranges.clear();
      return check;
    }
  }
  return check;
}

// Both ends count: 1-10 and 21-25 give 10 + 5 = 15. Overlapping ranges count their shared cages
// twice.
int CountCages(const std::vector<TCageRange>& ranges) {
  int sum = 0;
  for (const TCageRange& r : ranges) sum += r.last - r.first + 1;
  return sum;
}

// Brings the tables to the layout the other methods use. Each change is made only if the table or
// column is missing, so repeated calls do no harm. PREINT itself is not created here, only given
// its PRID column.
void TAssignmentStore::PrepareTables() {
  const auto preint = executor_.Columns(kAliasShow, "PREINT");
  if (preint && !HasColumn(*preint, "PRID")) executor_.Execute(kAliasShow, "alter table PREINT add (PRID integer)");
  const auto committed = executor_.Columns(kAliasShow, "PRVERPFLICHTET");
  if (!committed) executor_.Execute(kAliasShow, kCommittedCreate);
  else if (!HasColumn(*committed, "PRV_NUMMERN"))
    executor_.Execute(kAliasShow, "alter table PRVERPFLICHTET add (PRV_NUMMERN integer)");
  if (!executor_.Columns(kAliasShow, "PRBRASSEN")) executor_.Execute(kAliasShow, kBreedsCreate);
}

// Finds rows by number, and by name for those stored without a number, so both arguments matter.
// Cells that are no number read as 0.
std::vector<TCageRange> TAssignmentStore::Ranges(int judge, const std::string& name) const {
  const auto rows = executor_.Query(
      kAliasShow, std::string("select KAEFIG_VON, KAEFIG_BIS from PREINT where ") + kJudgeRows + " order by KAEFIG_VON, KAEFIG_BIS",
      {{"prid", std::to_string(judge)}, {"prname", name}});
  std::vector<TCageRange> ranges;
  for (const TSqlRow& row : rows) ranges.push_back({rtl::StrToIntDef(row[0], 0), rtl::StrToIntDef(row[1], 0)});
  return ranges;
}

bool TAssignmentStore::CageExists(int cage) const {
  return !executor_.Query(kAliasShow, "select TOP 1 KEY3_KAEFIGNR from AUSPOS where KEY3_KAEFIGNR = :kaefig",
                          {{"kaefig", std::to_string(cage)}})
              .empty();
}

// The delete and the inserts share one transaction, because between them the judge has no ranges
// at all. The same identity is passed as old and new.
void TAssignmentStore::ReplaceRanges(int judge, const std::string& name, const std::vector<TCageRange>& ranges) {
  TTransactionGuard transaction(executor_, kAliasShow);
  WriteRanges(judge, name, judge, name, ranges);
  transaction.Commit();
}

// Deletes under the old number and name and inserts under the new ones, so a renamed or renumbered
// judge keeps no rows under the old identity. An empty list just deletes. It opens no transaction
// of its own; the caller has to hold one around it.
void TAssignmentStore::WriteRanges(int judge, const std::string& name, int new_judge, const std::string& new_name,
                                   const std::vector<TCageRange>& ranges) {
  executor_.Execute(kAliasShow, std::string("delete from PREINT where ") + kJudgeRows,
                    {{"prid", std::to_string(judge)}, {"prname", name}});
  for (const TCageRange& r : ranges) {
    executor_.Execute(kAliasShow, "insert into PREINT (PREINT_NAME, KAEFIG_VON, KAEFIG_BIS, PRID) values (:n, :v, :b, :p)",
                      {{"n", new_name}, {"v", std::to_string(r.first)}, {"b", std::to_string(r.last)},
                       {"p", std::to_string(new_judge)}});
  }
}

// The order matters to Rebuild, where the later of two overlapping ranges gives a cage its name;
// the name as last sort key settles ranges with equal ends.
std::vector<TAssignmentRow> TAssignmentStore::AllRows() const {
  const auto rows =
      executor_.Query(kAliasShow, "select PREINT_NAME, KAEFIG_VON, KAEFIG_BIS, PRID from PREINT order by KAEFIG_VON, KAEFIG_BIS, PREINT_NAME");
  std::vector<TAssignmentRow> out;
  out.reserve(rows.size());
  for (const TSqlRow& row : rows)
    out.push_back({row[0], rtl::StrToIntDef(row[1], 0), rtl::StrToIntDef(row[2], 0), rtl::StrToIntDef(row[3], 0)});
  return out;
}

// Starts at a name and runs on through all later names; it is not limited to the one judge.
std::vector<TAssignmentRow> TAssignmentStore::RowsFrom(const std::string& name) const {
  std::vector<TAssignmentRow> out;
  // Every name sorts at or after an empty one (which the engine would compare as null).
  const std::string where = name.empty() ? "" : "where PREINT_NAME >= :name\n";
  for (const TSqlRow& row : executor_.Query(kAliasShow,
                                            "select PREINT_NAME, KAEFIG_VON, KAEFIG_BIS, PRID from PREINT\n" + where +
                                                "order by PREINT_NAME, KAEFIG_VON",
                                            name.empty() ? TSqlParams{} : TSqlParams{{"name", name}}))
    out.push_back({row[0], rtl::StrToIntDef(row[1], 0), rtl::StrToIntDef(row[2], 0), rtl::StrToIntDef(row[3], 0)});
  return out;
}

// Looks at the number alone: rows stored without a number, which Ranges would find by name, do not
// count here.
bool TAssignmentStore::HasRows(int judge) const {
  return !executor_.Query(kAliasShow, "select TOP 1 PRID from PREINT where PRID = :prid", {{"prid", std::to_string(judge)}})
              .empty();
}

// Works in three steps: read ranges and catalogue, derive names and counts in memory, then write.
// The returned notices name the cages where a judge would judge an animal shown under his own
// name; they do not stop the rebuild. `progress` is called once per range inside the open
// transaction, after the summary tables are emptied.
std::vector<TNameNotice> TAssignmentStore::Rebuild(const std::function<void(const TAssignmentRow&)>& progress) {
  PrepareTables();
  const std::vector<TAssignmentRow> ranges = AllRows();

  // The catalogue in cage order, read once; each range is a slice of it. It is read in stored
  // order and sorted here: read through the cage index, a show larger than the engine's page
  // cache would fetch its pages at random, again and again.
  struct TCatalogueRow {
    int cage;
    std::string alpha, department, group, breed, colour, text, exhibitor;
    int ausnr, posnr;
    bool numbered;        // a cage number is stored (NULL lies in no range of the update)
    std::string pr_name;  // as stored; NULL reads as empty
  };
  std::vector<TCatalogueRow> catalogue;
  {
    constexpr TColumnList kColumns(
        "KEY3_KAEFIGNR, KEY3_KAEFIGALPHA, KEY2_ABT, GRUPPE, RASSE, FARBE, RASSETEXT, FARBETEXT, NAME, VORNAME, "
        "KEY1_AUSNR, KEY1_POSNR, PR_NAME");
    const auto rows = executor_.Query(kAliasShow, kColumns.Select("AUSPOS"));
    catalogue.reserve(rows.size());
    for (const TSqlRow& row : rows) {
      const TRowReader r(kColumns, row);
      catalogue.push_back({r.Int("KEY3_KAEFIGNR"), r.Raw("KEY3_KAEFIGALPHA"), r.Raw("KEY2_ABT"), r.Raw("GRUPPE"),
                           r.Raw("RASSE"), r.Raw("FARBE"), r.Raw("RASSETEXT") + " " + r.Raw("FARBETEXT"),
                           r.Raw("NAME") + " " + r.Raw("VORNAME"), r.Int("KEY1_AUSNR"), r.Int("KEY1_POSNR"),
                           !rtl::Trim(r.Raw("KEY3_KAEFIGNR")).empty(), r.Raw("PR_NAME")});
    }
    // The binary searches below need this order by cage. Rows equal in cage and letter keep the
    // order in which they were read.
    std::stable_sort(catalogue.begin(), catalogue.end(), [](const TCatalogueRow& a, const TCatalogueRow& b) {
      return a.cage != b.cage ? a.cage < b.cage : a.alpha < b.alpha;
    });
  }
  // The name each catalogue row is to carry: its last range's, nothing for none.
  std::vector<const std::string*> target(catalogue.size(), nullptr);

  struct TCommitted {
    std::string name;
    int animals = 0;
  };
  struct TBreedCount {
    int judge = 0;
    std::string department, group, breed, colour, text;
    int count = 0;
  };
  std::map<int, TCommitted> committed;
  std::map<std::string, TBreedCount> breeds;
  std::vector<TNameNotice> notices;

  // Adds a finished run to its judge's breed and to the judge's total. A breed can come up in
  // several runs: 10 animals in cages 1-10 and 5 more in 21-25 make one entry of 15, with the text
  // of the latest run.
  auto write_run = [&](int judge, const TCatalogueRow* key, const std::string& text, int count) {
    TBreedCount run{judge, key ? key->department : "", key ? key->group : "", key ? key->breed : "",
                    key ? key->colour : "", text, 0};
    TBreedCount& entry = breeds[BreedKeyId(judge, run.department, run.group, run.breed, run.colour)];
    run.count = entry.count + count;
    entry = run;
    committed[judge].animals += count;
  };

  for (const TAssignmentRow& range : ranges) {
    // The first range of a judge sets the name in the summary; later ones leave it. The entry is
    // made even if the range holds no animals, so the judge still appears with 0.
    committed.try_emplace(range.judge, TCommitted{range.name, 0});
    // For 21-25, `begin` is the first row with cage 21 or higher and `end` the first above 25, so
    // gaps in the numbering and several rows in one cage do no harm.
    const auto begin = std::lower_bound(catalogue.begin(), catalogue.end(), range.first,
                                        [](const TCatalogueRow& row, int cage) { return row.cage < cage; });
    const auto end = range.last < range.first
                         ? begin
                         : std::upper_bound(begin, catalogue.end(), range.last,
                                            [](int cage, const TCatalogueRow& row) { return cage < row.cage; });
    // A range without catalogue rows still writes its (empty) run: the judge's number alone.
    const TCatalogueRow* key = begin == end ? nullptr : &*begin;
    std::string text = key ? key->text : " ";
    int count = 0;
    for (auto it = begin; it != end; ++it) {
      // A later range overwrites an earlier one: with 1-10 and then 8-12, cages 8 to 10 carry the
      // second name, while their animals count for both ranges. The pointers reach into `ranges`,
      // which must stay unchanged until the names are written.
      target[static_cast<std::size_t>(it - catalogue.begin())] = &range.name;
      // A change in any of the four key parts closes the run and starts a new one at this row. The
      // text is not compared; a run keeps that of its first row.
      if (it->department != key->department || it->group != key->group || it->breed != key->breed ||
          it->colour != key->colour) {
        write_run(range.judge, key, text, count);
        key = &*it;
        text = it->text;
        count = 0;
      }
      ++count;
      if (it->exhibitor == range.name) notices.push_back({range.name, it->cage});
    }
    // The last run is still open when the loop ends, and a range without rows has only this one.
    write_run(range.judge, key, text, count);
  }

  // Cages 1 to 99999 that no range holds get a blank, the others their last range's name. Only
  // the rows whose name changes are written (a NULL name always is), one by one in key order:
  // an UPDATE by cage range reaches its rows in cage order, at random over the table's pages,
  // and grows faster than the show once the table outgrows the engine's page cache; in key order
  // the writes walk the pages once.
  struct TNameWrite {
    int ausnr, posnr, cage;
    const std::string* name;
  };
  const std::string blank = " ";
  // A NULL name reads as empty and, once trimmed, looks equal to the blank, so the comparison
  // below would skip it. This set of keys makes sure such rows are written.
  std::set<std::pair<int, int>> unnamed;
  for (const TSqlRow& r : executor_.Query(kAliasShow, "select KEY1_AUSNR, KEY1_POSNR from AUSPOS where PR_NAME is null"))
    unnamed.insert({rtl::StrToIntDef(r[0], 0), rtl::StrToIntDef(r[1], 0)});
  std::vector<TNameWrite> writes;
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    const TCatalogueRow& row = catalogue[i];
    if (!row.numbered) continue;
    const std::string* name = target[i];
    if (!name && row.cage >= 1 && row.cage <= 99999) name = &blank;
    if (!name) continue;
    if (rtl::TrimRight(row.pr_name) == rtl::TrimRight(*name) && !unnamed.count({row.ausnr, row.posnr})) continue;
    writes.push_back({row.ausnr, row.posnr, row.cage, name});
  }
  // The cage belongs in the sort so that equal entries stand side by side, as std::unique removes
  // only neighbours.
  std::sort(writes.begin(), writes.end(), [](const TNameWrite& a, const TNameWrite& b) {
    return std::tie(a.ausnr, a.posnr, a.cage) < std::tie(b.ausnr, b.posnr, b.cage);
  });
  // Rows of one key and cage (two letters) take the same name: one write serves them.
  writes.erase(std::unique(writes.begin(), writes.end(),
                           [](const TNameWrite& a, const TNameWrite& b) {
                             return a.ausnr == b.ausnr && a.posnr == b.posnr && a.cage == b.cage;
                           }),
               writes.end());

  // Opened only now, after the reading and sorting, so the transaction spans just the writes.
  TTransactionGuard transaction(executor_, kAliasShow);
  {
    // Prepared once and run for each write, with only the values changing. The block ends its life
    // before the summary tables are refilled.
    const auto write_name = executor_.Prepare(
        kAliasShow,
        "update AUSPOS set PR_NAME = :dbprname where KEY1_AUSNR = :a and KEY1_POSNR = :p and KEY3_KAEFIGNR = :k");
    for (const TNameWrite& w : writes)
      write_name->Execute({{"dbprname", *w.name},
                           {"a", std::to_string(w.ausnr)},
                           {"p", std::to_string(w.posnr)},
                           {"k", std::to_string(w.cage)}});
  }
  // Both tables are emptied and refilled in full, so judges and breeds that have dropped out of
  // the assignment leave no rows behind.
  executor_.Execute(kAliasShow, "delete from PRVERPFLICHTET");
  executor_.Execute(kAliasShow, "delete from PRBRASSEN");
  for (const TAssignmentRow& range : ranges)
    if (progress) progress(range);
  for (const auto& [judge, entry] : committed) {
    executor_.Execute(kAliasShow, "insert into PRVERPFLICHTET (PRV_PRID, PRV_NAME, PRV_NUMMERN) values (:p, :n, :c)",
                      {{"p", std::to_string(judge)}, {"n", entry.name}, {"c", std::to_string(entry.animals)}});
  }
  // The map holds one entry per key, so the primary key PRB_ID meets no duplicate. Columns not
  // named in the insert, such as PRB_GESAMT, stay NULL.
  for (const auto& [id, b] : breeds) {
    executor_.Execute(kAliasShow,
                      "insert into PRBRASSEN (PRB_ID, PRB_PRID, PRB_ABT, PRB_GRUPPE, PRB_RASSE, PRB_FARBE,\n"
                      "  PRB_RASSEFARBETEXT, PRB_ANZAHL) values (:id, :p, :abt, :gr, :ra, :fa, :tx, :c)",
                      {{"id", id},
                       {"p", std::to_string(b.judge)},
                       {"abt", b.department},
                       {"gr", b.group},
                       {"ra", b.breed},
                       {"fa", b.colour},
                       {"tx", b.text},
                       {"c", std::to_string(b.count)}});
  }
  transaction.Commit();
  return notices;
}

}  // namespace kw
