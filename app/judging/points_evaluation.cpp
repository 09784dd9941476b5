/*
 * Computes the points of judged animals along two paths: a total per club in VEREINE.GESPUNKTE,
 * and rows per exhibitor, optionally split by breed and colour, in PUNKTE. On both paths a Run
 * method queries the animals in a fixed order, hands them to a computing function (ClubTotals or
 * PointsRows) that detects groups by a change of key, and writes the result in one transaction.
 * The computing functions do not sort, so each query's order by has to fit the grouping. Clear
 * resets the results of both paths.
 */
#include "app/judging/points_evaluation.h"

#include <algorithm>

#include "app/core/row_reader.h"
#include "app/core/schema_upgrade.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/utf8_string.h"

namespace kw {
namespace {

// Codes 2 and 4 mark the old animals, which a young-only evaluation leaves out or limits in
// number.
bool Old(const std::string& code) { return code == "2" || code == "4"; }

enum TSex { kMale = 0, kFemale = 1, kVS = 2 };
// Three counters per points value, from 97 downwards: 95 points of a female give (97 - 95) * 3 + 1
// = 7, the column SG9501. Points outside 90 to 97 would index outside the 24 counters, so the
// caller checks the range first.
int CounterIndex(int points, int kind) { return (97 - points) * 3 + kind; }

}  // namespace

// Expects the animals of a club side by side and sorted by falling points, because it simply takes
// the first n of each run. Old animals are skipped before they use up a place: with n = 2 and
// points 96 (code 1), 95 (code 2) and 93 (code 3) the total is 191, or 189 for young only. Club 0
// gets no total.
std::map<int, int> ClubTotals(const std::vector<TClubAnimal>& animals, int n, bool young_only) {
  std::map<int, int> totals;
  std::size_t i = 0;
  while (i < animals.size()) {
    const int club = animals[i].club;
    int taken = 0, sum = 0;
    for (; i < animals.size() && animals[i].club == club; ++i) {
      if (young_only && Old(animals[i].code)) continue;
      if (taken < n) {
        sum += animals[i].points;
        ++taken;
      }
    }
    if (club != 0) totals[club] = sum;
  }
  return totals;
}

int TClubChampionship::Run(int club_from, int club_to, int n, bool young_only) {
  std::vector<TClubAnimal> animals;
  // The conditions on PUNKTE, KEY2_GESCHLECHT and F_KLASSE drop exhibitors without a matching
  // animal despite the left join. The order by supplies the runs and falling points that
  // ClubTotals depends on.
  for (const TSqlRow& r : executor_.Query(
           kAliasShow,
           "select VER_NR, PUNKTE, KEY2_GESCHLECHT, F_KLASSE from AUSKOPF left join AUSPOS on KEY1_AUSNR = AUSNR "
           "where VER_NR between :von and :bis and PUNKTE >= 90 and KEY2_GESCHLECHT >= '1' and KEY2_GESCHLECHT <= '4' "
           "and F_KLASSE = ' ' order by VER_NR, PUNKTE desc, KEY2_GESCHLECHT",
           {{"von", std::to_string(club_from)}, {"bis", std::to_string(club_to)}}))
    animals.push_back({cells::Int(r, 0), cells::Int(r, 1), rtl::Trim(r.at(2))});
  const std::map<int, int> totals = ClubTotals(animals, n, young_only);
  // The counter of the window: animals that went into a total.
  std::map<int, int> eligible;
  // ClubTotals returns sums only, so the animals are counted again under the same rules and capped
  // at n per club: clubs with 5 and 1 eligible animals at n = 3 add 3 + 1 = 4.
  for (const TClubAnimal& a : animals)
    if (a.club != 0 && !(young_only && Old(a.code))) ++eligible[a.club];
  int summed = 0;
  for (const auto& [club, count] : eligible) summed += std::min(count, n);
  TTransactionGuard transaction(executor_, kAliasShow);
  // This resets all clubs, including those outside the chosen range, which is why zero totals need
  // no update of their own below.
  executor_.Execute(kAliasShow, "update VEREINE set GESPUNKTE = 0");
  for (const auto& [club, total] : totals)
    if (total != 0)
      executor_.Execute(kAliasShow, "update VEREINE set GESPUNKTE = :t where VER_NR = :v",
                        {{"t", std::to_string(total)}, {"v", std::to_string(club)}});
  transaction.Commit();
  return summed;
}

// The first matching branch wins, so combinations have to be tested before their single flags. The
// returned flags name just the divisions the condition covers, which can be fewer than were
// ticked: large with bantams gives large alone. With no flag set the condition is empty, as for
// all.
TDivisionChoice DivisionCondition(const TDivisions& t) {
  TDivisions only;
  if (t.all) {
    only.all = true;
    return {"", only};
  }
  if (t.large && t.water && t.chickens) {
    only.large = only.water = only.chickens = true;
    return {"and GRUPPE >= '005'and GRUPPE <= '030'", only};
  }
  if (t.large && t.water) {
    only.large = only.water = true;
    return {"and GRUPPE >= '005'and GRUPPE <= '020'", only};
  }
  if (t.large) {
    only.large = true;
    return {"and GRUPPE = '005'", only};
  }
  if (t.water) {
    only.water = true;
    return {"and GRUPPE >= '010'and GRUPPE <= '020'", only};
  }
  if (t.chickens) {
    only.chickens = true;
    return {"and GRUPPE = '030'", only};
  }
  if (t.bantams) {
    only.bantams = true;
    return {"and GRUPPE = '040'", only};
  }
  if (t.pigeons) {
    only.pigeons = true;
    return {"and GRUPPE >= '050'and GRUPPE <= '060'", only};
  }
  return {"", only};
}

// The order has to match CounterIndex, since Run pairs column c with counter c when it builds the
// insert.
const std::array<const char*, kPointsCounters>& PointsCounterColumns() {
  static const std::array<const char*, kPointsCounters> columns = {
      "V9710",  "V9701",  "V97VS",  "HV9610", "HV9601", "HV96VS", "SG9510", "SG9501",
      "SG95VS", "SG9410", "SG9401", "SG94VS", "SG9310", "SG9301", "SG93VS", "G9210",
      "G9201",  "G92VS",  "G9110",  "G9101",  "G91VS",  "B9010",  "B9001",  "B90VS"};
  return columns;
}

// Each pass takes the best animal left, as the counters run from 97 points down. Males and females
// are capped at n - 1 each, so one sex alone cannot fill all n places; the third kind has no cap.
// Three males at 97 and one female at 90 with n = 3 give 97 + 97 + 90 = 284. When nothing
// qualifies, a pass adds nothing.
int BestN(const std::array<int, kPointsCounters>& counters, int n) {
  std::array<int, kPointsCounters> left = counters;
  int picked[2] = {0, 0};
  int sum = 0;
  for (int call = 0; call < n; ++call) {
    for (int c = 0; c < kPointsCounters; ++c) {
      const int kind = c % 3;
      if (left[c] <= 0) continue;
      if (kind != kVS && picked[kind] >= n - 1) continue;
      sum += 97 - c / 3;
      --left[c];
      if (kind != kVS) ++picked[kind];
      break;
    }
  }
  return sum;
}

bool ChampionshipKindAllowed(const std::string& kind) {
  // An empty kind means that rows are not filtered by championship entries.
  if (kind.empty()) return true;
  for (const char* allowed : {"DM", "LM", "JM", "GM", "ZM", "TM"})
    if (kind == allowed) return true;
  return false;
}

// Walks the sorted animals once, counting into the current row and writing it when the key
// changes. The filter and the colour lookup are passed in, so this function needs no database
// itself.
std::vector<TPointsRow> PointsRows(TPointsPass pass, const std::vector<TPointsAnimal>& animals,
                                   const TPointsSettings& s, const TKindFilter& kind_filter,
                                   const TColourTextLookup& colour_text) {
  std::vector<TPointsRow> rows;
  if (animals.empty()) return rows;
  const bool old_counts = !s.young_only || s.old_allowed > 0;
  // Highest codes that still count as male and as female: "2" and "4" take in the old animals, "1"
  // and "3" only the young ones.
  std::string upper10 = old_counts ? "2" : "1", upper01 = old_counts ? "4" : "3";
  int old_seen = 0, lines = 0;
  TPointsRow current;

  auto keys_of = [&](const TPointsAnimal& a) {
    TPointsRow row;
    row.ausnr = a.ausnr;
    switch (pass) {
      case TPointsPass::BreedAndColour: {
        row.group = a.group, row.breed = a.breed, row.colour = a.colour, row.breed_text = a.breed_text;
        // For these breeds the text comes from the colour key made of the first character and
        // "00", so "123" looks up "100". The row keeps its full colour, and grouping is
        // unaffected.
        const bool special = (a.group == "051" && a.breed == "065") ||
                             (a.group == "055" && (a.breed == "270" || a.breed == "271"));
        row.colour_text = special ? colour_text(a.group, a.breed, a.colour.substr(0, 1) + "00") : a.colour_text;
        break;
      }
      case TPointsPass::Breed:
        row.group = a.group, row.breed = a.breed, row.colour = "0", row.breed_text = a.breed_text;
        break;
      case TPointsPass::Exhibitor:
        row.group = row.breed = row.colour = "0";
        break;
    }
    return row;
  };
  auto same_group = [&](const TPointsAnimal& a) {
    switch (pass) {
      case TPointsPass::BreedAndColour:
        return a.group == current.group && a.breed == current.breed && a.colour == current.colour &&
               a.ausnr == current.ausnr;
      case TPointsPass::Breed: return a.group == current.group && a.breed == current.breed && a.ausnr == current.ausnr;
      case TPointsPass::Exhibitor: return a.ausnr == current.ausnr;
    }
    return false;
  };
  auto write = [&]() {
    // The filter sees the row's keys, including the "0" that the coarser passes put in for keys
    // they do not group by.
    if (!s.kind.empty() && !kind_filter(current.ausnr, current.group, current.breed, current.colour)) return;
    TPointsRow row = current;
    row.total = BestN(row.counters, s.n);
    // The divisor is the number of animals read for the exhibitor, including those below 90
    // points, and the division drops the fraction: 379 over 4 animals gives 94.
    if (s.average && pass == TPointsPass::Exhibitor && lines > 0) row.total /= lines;
    rows.push_back(row);
  };

  current = keys_of(animals.front());
  for (const TPointsAnimal& a : animals) {
    if (!same_group(a)) {
      // The finished row must be written before current and lines are replaced, as write reads
      // both.
      write();
      current = keys_of(a);
      upper10 = old_counts ? "2" : "1", upper01 = old_counts ? "4" : "3";
      old_seen = 0;
      lines = 0;
    }
    // The old animal that exceeds the allowance closes the ranges before it is counted itself.
    // With old_allowed = 1 the first old animal counts and the second does not; falling points
    // make the first one the best. The limit starts afresh with each group.
    if (pass == TPointsPass::BreedAndColour && s.young_only && Old(a.code) && ++old_seen > s.old_allowed) {
      upper10 = "1";
      upper01 = "3";
    }
    if (a.points >= 90 && a.points <= 97) {
      if (a.code >= "1" && a.code <= upper10) ++current.counters[CounterIndex(a.points, kMale)];
      if (a.code >= "3" && a.code <= upper01) ++current.counters[CounterIndex(a.points, kFemale)];
      if (s.with_aviaries && a.code == "V") ++current.counters[CounterIndex(a.points, kVS)];
      if (s.with_groups && a.code == "S") ++current.counters[CounterIndex(a.points, kVS)];
    }
    ++lines;
  }
  // A change of key writes only the group before it, so the last group is written here.
  write();
  return rows;
}

std::string TPointsEvaluation::YouthDepartment() const {
  const auto rows = executor_.Query(kAliasShow, "select ABTNR from ABTEILUNG where ZEILE = 5");
  return rows.empty() ? std::string() : rows.front().at(0);
}

// Separate try blocks let the club totals be reset even if the delete fails. The caller is not
// told of either failure.
void TPointsEvaluation::Clear() {
  try {
    executor_.Execute(kAliasShow, "delete from PUNKTE");
  } catch (const std::exception&) {
  }
  try {
    executor_.Execute(kAliasShow, "update VEREINE set GESPUNKTE = 0");
  } catch (const std::exception&) {
  }
}

int TPointsEvaluation::Run(TPointsPass pass, const TPointsSettings& s,
                           const std::function<void(const TPointsRow&)>& progress) {
  constexpr TColumnList kColumns("KEY1_AUSNR, GRUPPE, RASSE, MSTR_FARBE, KEY2_GESCHLECHT, PUNKTE, RASSETEXT, FARBETEXT");
  const std::string department = pass == TPointsPass::Exhibitor ? "ABT" : "KEY2_ABT";
  // The condition starts with "and", so the blank after :abt is needed.
  std::string select =
      kColumns.Select("AUSPOS where F_KLASSE = ' ' and ") + department + (s.youth_group ? " = :abt " : " <> :abt ") +
      DivisionCondition(s.divisions).condition;
  // The leading sort columns are the keys same_group compares. PUNKTE desc matters for the
  // allowance of old animals; the exhibitor pass has no such limit and does without it.
  switch (pass) {
    case TPointsPass::BreedAndColour: select += " order by GRUPPE, RASSE, MSTR_FARBE, KEY1_AUSNR, PUNKTE desc"; break;
    case TPointsPass::Breed: select += " order by GRUPPE, RASSE, KEY1_AUSNR, PUNKTE desc"; break;
    case TPointsPass::Exhibitor: select += " order by KEY1_AUSNR"; break;
  }
  std::vector<TPointsAnimal> animals;
  for (const TSqlRow& row : executor_.Query(kAliasShow, select, {{"abt", YouthDepartment()}})) {
    const TRowReader r(kColumns, row);
    animals.push_back({r.Int("KEY1_AUSNR"), r.Text("GRUPPE"), r.Text("RASSE"), r.Text("MSTR_FARBE"),
                       rtl::Trim(r.Raw("KEY2_GESCHLECHT")), r.Int("PUNKTE"), r.Text("RASSETEXT"), r.Text("FARBETEXT")});
  }

  // The championship entries of the kind, read once.
  std::set<std::tuple<int, std::string, std::string, std::string>> entries;
  if (!s.kind.empty())
    for (const TSqlRow& r : executor_.Query(kAliasShow, "select AUSNR, GRUPPE, RASSE, FARBE from AUSMSTR where ART = :k",
                                            {{"k", s.kind}}))
      entries.insert({cells::Int(r, 0), cells::Text(r, 1), cells::Text(r, 2), cells::Text(r, 3)});
  // All four parts must match exactly, so a breed row finds only entries whose colour is "0".
  const TKindFilter kind_filter = [&](int ausnr, const std::string& g, const std::string& b, const std::string& c) {
    return entries.count({ausnr, g, b, c}) > 0;
  };
  // Remembers texts by key, also an empty one for a colour not found, so that each key is queried
  // once per run.
  std::map<std::string, std::string> texts;
  const TColourTextLookup colour_text = [&](const std::string& g, const std::string& b, const std::string& c) {
    const std::string key = g + b + c;
    auto it = texts.find(key);
    if (it == texts.end()) {
      const auto found = executor_.Query(kAliasBreeds,
                                         "select FARBE_TEXT_FARBE from FARBE where FARBE_KEY1_GRUPPE = :g and "
                                         "FARBE_KEY1_RASSE = :r and FARBE_KEY1_FARBE = :f",
                                         {{"g", g}, {"r", b}, {"f", c}});
      it = texts.emplace(key, found.empty() ? std::string() : rtl::TrimRight(found.front().at(0))).first;
    }
    return it->second;
  };
  const std::vector<TPointsRow> rows = PointsRows(pass, animals, s, kind_filter, colour_text);

  std::string insert = "insert into PUNKTE (AUSNR, GRUPPE, RASSE, FARBE, PURASSETEXT, PUFARBETEXT, PUNKTETIERE";
  std::string values = ") values (:a, :g, :r, :f, :rt, :ft, :pt";
  for (int c = 0; c < kPointsCounters; ++c) {
    insert += std::string(", ") + PointsCounterColumns()[c];
    values += ", :c" + std::to_string(c);
  }
  insert += values + ")";
  // The rows are already computed when the old ones are deleted, and Commit follows the last
  // insert. The progress callback runs inside the transaction, so an exception from it leaves
  // before Commit is reached.
  TTransactionGuard transaction(executor_, kAliasShow);
  executor_.Execute(kAliasShow, "delete from PUNKTE");
  for (const TPointsRow& row : rows) {
    TSqlParams params = {{"a", std::to_string(row.ausnr)}, {"g", row.group},        {"r", row.breed},
                         {"f", row.colour},                {"rt", row.breed_text}, {"ft", row.colour_text},
                         {"pt", std::to_string(row.total)}};
    for (int c = 0; c < kPointsCounters; ++c) params.push_back({"c" + std::to_string(c), std::to_string(row.counters[c])});
    executor_.Execute(kAliasShow, insert, params);
    if (progress) progress(row);
  }
  transaction.Commit();
  return static_cast<int>(rows.size());
}

}  // namespace kw
