/*
 * Spreads the animals of each exhibitor over their class by giving every selected row a position
 * text. Count reads the rows sorted by class, exhibitor and number, and groups them by watching
 * for a change of key. MixPositions turns one class into a flat list of texts, and Write walks the
 * same nesting again to pair each text with its row. Prepare has to run before Write, because it
 * creates the tables that Write inserts into.
 */
#include "app/catalogue/mixing.h"

#include <algorithm>

#include "app/core/row_reader.h"
#include "app/core/schema_upgrade.h"
#include "platform/rtl/convert.h"

namespace kw {
namespace {

constexpr const char* kDropScratch = "drop table MISCHEN; drop table MISCHENAUSNR";
// Write inserts one MISCHEN row per class, so the primary key relies on Count returning each class
// once. MISCHENAUSNR adds the exhibitor number to the same five key parts.
constexpr const char* kCreateScratch =
    "create table MISCHEN (MIABT char(1), MIGRUPPE char(3), MIRASSE char(3), MIFARBE char(3), "
    "MIGESCHLECHT char(1), MITIERE integer, primary key (MIABT, MIGRUPPE, MIRASSE, MIFARBE, MIGESCHLECHT)); "
    "create table MISCHENAUSNR (MIAUSABT char(1) not null, MIAUSGRUPPE char(3) not null, MIAUSRASSE char(3) not null, "
    "MIAUSFARBE char(3) not null, MIAUSGESCHLECHT char(1) not null, MIAUSAUSNR integer, MIAUSTIERE integer, "
    "primary key (MIAUSABT, MIAUSGRUPPE, MIAUSRASSE, MIAUSFARBE, MIAUSGESCHLECHT, MIAUSAUSNR))";

// Pads but does not cut: 20 at width 4 gives "0020", while 12000 at width 4 stays "12000".
std::string Padded(long long value, std::size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

}  // namespace

int TMixClass::Animals() const {
  int n = 0;
  for (const TMixExhibitor& e : exhibitors) n += static_cast<int>(e.posnrs.size());
  return n;
}

std::vector<std::string> MixPositions(const TMixClass& klass, int tiers) {
  const int animals = klass.Animals();
  std::vector<long long> values;
  // Declared outside the loop so that it carries over. With 3, 2 and 1 animals the ratios are 6 /
  // 3 = 2 and 6 / 2 = 3, and the single animal keeps 3, which gives 0030.
  double ratio = 1.0;
  for (const TMixExhibitor& e : klass.exhibitors) {
    const int own = static_cast<int>(e.posnrs.size());
    // The bound of two also keeps an exhibitor without animals from dividing by zero.
    if (own >= 2) ratio = static_cast<double>(animals) / own;
    // The class holds at least as many animals as one of its exhibitors, so the ratio is 1 or more
    // and the step at least 10.
    const long long step = rtl::Round(ratio) * 10;
    long long q = step;
    int pair = 0;
    for (std::size_t i = 0; i < e.posnrs.size(); ++i) {
      values.push_back(q);
      q += step;
      // The first animal of a pair takes the step back, so the second gets the same position: 20,
      // 20, 40 for three animals at step 20. Any value of tiers other than 2 counts as one tier.
      if (tiers == 2) {
        ++pair;
        if (pair == 1) q -= step;
        else pair = 0;
      }
    }
  }
  // The width can be known only after all values are computed, hence the second pass over them.
  std::size_t width = 4;
  for (long long v : values) width = std::max(width, std::to_string(v).size());
  std::vector<std::string> positions;
  positions.reserve(values.size());
  for (long long v : values) positions.push_back(Padded(v, width));
  return positions;
}

std::vector<TMixClass> TMixing::Count(const TMixingCondition& condition) {
  std::string select =
      "select KEY1_AUSNR, KEY1_POSNR, KEY2_ABT, KEY2_GRUPPE, KEY2_RASSE, KEY2_FARBE, KEY2_GESCHLECHT from AUSPOS ";
  // The condition's text goes in as it is; its values travel separately in condition.params.
  if (!condition.sql.empty()) select += "where " + condition.sql + " ";
  // The grouping below compares with the last entry only, so it depends on this order: the class
  // columns first, then the exhibitor, then the number.
  select += "order by KEY2_ABT, KEY2_GRUPPE, KEY2_RASSE, KEY2_FARBE, KEY2_GESCHLECHT, KEY1_AUSNR, KEY1_POSNR";
  std::vector<TMixClass> classes;
  for (const TSqlRow& r : executor_.Query(kAliasShow, select, condition.params)) {
    TClassKey key{cells::Text(r, 2), cells::Text(r, 3), cells::Text(r, 4), cells::Text(r, 5), cells::Text(r, 6)};
    if (classes.empty() || !(classes.back().key == key)) classes.push_back({std::move(key), {}});
    auto& exhibitors = classes.back().exhibitors;
    const int ausnr = cells::Int(r, 0);
    // A new class starts with no exhibitors, so an exhibitor who also closed the class before gets
    // a fresh entry here.
    if (exhibitors.empty() || exhibitors.back().ausnr != ausnr) exhibitors.push_back({ausnr, {}});
    exhibitors.back().posnrs.push_back(cells::Int(r, 1));
  }
  return classes;
}

int TMixing::Run(int tiers, const TMixingCondition& condition, const TProgress::TSink& progress) {
  // The scratch tables are renewed before Write opens its transaction, so a failure in Write does
  // not bring back the counts of the previous run.
  return Write(Prepare(condition), tiers, progress);
}

std::vector<TMixClass> TMixing::Prepare(const TMixingCondition& condition) {
  // A run before the first has no tables to drop.
  try {
    executor_.Execute(kAliasShow, kDropScratch);
  } catch (const std::exception&) {
  }
  // Covers the case that the script above threw at MISCHEN and did not get to this table.
  try {
    executor_.Execute(kAliasShow, "drop table MISCHENAUSNR");
  } catch (const std::exception&) {
  }
  // Not caught: without both tables the inserts in Write could not work.
  executor_.Execute(kAliasShow, kCreateScratch);
  return Count(condition);
}

int TMixing::Write(const std::vector<TMixClass>& classes, int tiers, const TProgress::TSink& progress) {
  TProgress shown(progress);
  int written = 0;
  // Leaving by an exception skips Commit, and the counts and positions of all classes are rolled
  // back together.
  TTransactionGuard transaction(executor_, kAliasShow);
  {
    const auto class_row = executor_.Prepare(
        kAliasShow,
        "insert into MISCHEN (MIABT, MIGRUPPE, MIRASSE, MIFARBE, MIGESCHLECHT, MITIERE) values (:a, :g, :r, :f, :s, :n)");
    const auto exhibitor_row =
        executor_.Prepare(kAliasShow,
                          "insert into MISCHENAUSNR (MIAUSABT, MIAUSGRUPPE, MIAUSRASSE, MIAUSFARBE, MIAUSGESCHLECHT, "
                          "MIAUSAUSNR, MIAUSTIERE) values (:a, :g, :r, :f, :s, :ausnr, :n)");
    const auto position = executor_.Prepare(
        kAliasShow, "update AUSPOS set KEY2_FOLGE = :folge where KEY1_AUSNR = :ausnr and KEY1_POSNR = :posnr");
    for (const TMixClass& klass : classes) {
      const TClassKey& k = klass.key;
      // The scratch tables key on all five parts, so a class with an empty part (a row without
      // an order department) is mixed but not counted there.
      const bool storable = !k.abt.empty() && !k.gruppe.empty() && !k.rasse.empty() && !k.farbe.empty() &&
                            !k.geschlecht.empty();
      if (storable) class_row->Execute({{"a", k.abt},
                          {"g", k.gruppe},
                          {"r", k.rasse},
                          {"f", k.farbe},
                          {"s", k.geschlecht},
                          {"n", std::to_string(klass.Animals())}});
      for (const TMixExhibitor& e : klass.exhibitors)
        if (storable) exhibitor_row->Execute({{"a", k.abt},
                                {"g", k.gruppe},
                                {"r", k.rasse},
                                {"f", k.farbe},
                                {"s", k.geschlecht},
                                {"ausnr", std::to_string(e.ausnr)},
                                {"n", std::to_string(e.posnrs.size())}});
      const std::vector<std::string> positions = MixPositions(klass, tiers);
      // Runs on across the exhibitors of the class. The loops below must keep the nesting of
      // MixPositions, or rows would get the positions of others.
      std::size_t at = 0;
      for (const TMixExhibitor& e : klass.exhibitors)
        for (int posnr : e.posnrs) {
          position->Execute(
              {{"folge", positions[at++]}, {"ausnr", std::to_string(e.ausnr)}, {"posnr", std::to_string(posnr)}});
          // Counts rows of classes that are not storable too, since they also get positions.
          ++written;
        }
      shown.Step([&] { return k.Display(); });
    }
    transaction.Commit();
  }
  // back() needs at least one class, and a condition may match no row.
  if (!classes.empty()) shown.Finish(classes.back().key.Display());
  return written;
}

void TMixing::Undo() {
  TTransactionGuard transaction(executor_, kAliasShow);
  // Works at any time, because neither mixing nor re-keying writes to the columns on the right.
  executor_.Execute(kAliasShow,
                    "update AUSPOS set KEY2_ABT = ABT, KEY2_GRUPPE = GRUPPE, KEY2_RASSE = RASSE, KEY2_FARBE = FARBE");
  transaction.Commit();
}

}  // namespace kw
