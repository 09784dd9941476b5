/*
 * Changes order keys by first selecting the affected rows and then updating them one by one by
 * exhibitor and number. Rekey and Move differ in the columns they select by, the standard key or
 * the present order key, and share RowsOf and WriteOrderKeys. StepKey touches no data: it works
 * out the key before or after a target, which a caller can then pass to Move.
 */
#include "app/catalogue/order_changes.h"

#include "app/core/row_reader.h"
#include "app/core/schema_upgrade.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"

namespace kw {
namespace {

// The rows whose key columns start with the given parts, in the order of those columns.
std::vector<TRowKey> RowsOf(TSqlExecutor& executor, const char* const columns[4], const TOrderKey& key) {
  const std::string* parts[4] = {&key.abt, &key.gruppe, &key.rasse, &key.farbe};
  std::string where;
  TSqlParams params;
  for (int i = 0; i < 4; ++i) {
    // The first empty part ends the prefix, and later parts are ignored even if filled: 1, empty,
    // 005 selects by department alone. The department itself is used unchecked, so callers test it
    // first.
    if (i > 0 && parts[i]->empty()) break;
    where += std::string(i == 0 ? "" : " and ") + columns[i] + " = :k" + std::to_string(i);
    params.push_back({"k" + std::to_string(i), *parts[i]});
  }
  std::string select = "select KEY1_AUSNR, KEY1_POSNR from AUSPOS where " + where + " order by ";
  select += std::string(columns[0]) + ", " + columns[1] + ", " + columns[2] + ", " + columns[3];
  std::vector<TRowKey> rows;
  // The rows are all collected before any update starts, so changing the KEY2 columns cannot alter
  // the selection midway.
  for (const TSqlRow& r : executor.Query(kAliasShow, select, params)) rows.push_back({cells::Int(r, 0), cells::Int(r, 1)});
  return rows;
}

const char* LevelName(TMoveLevel level) {
  switch (level) {
    case TMoveLevel::Gruppe: return "Gruppe";
    case TMoveLevel::Rasse: return "Rasse";
    case TMoveLevel::Farbe: return "Farbe";
  }
  // Reached only by a value outside the enumeration.
  return "";
}

}  // namespace

void WriteOrderKeys(TSqlExecutor& executor, const std::vector<TRowKey>& rows, const TOrderKey& target,
                    const TProgress::TSink& progress) {
  std::string set = "KEY2_ABT = :abt";
  TSqlParams fixed = {{"abt", target.abt}};
  // The set text and the parameters must grow together, hence both in one statement. Department 1
  // with group 029 gives "KEY2_ABT = :abt, KEY2_GRUPPE = :gruppe".
  if (!target.gruppe.empty()) set += ", KEY2_GRUPPE = :gruppe", fixed.push_back({"gruppe", target.gruppe});
  if (!target.rasse.empty()) set += ", KEY2_RASSE = :rasse", fixed.push_back({"rasse", target.rasse});
  if (!target.farbe.empty()) set += ", KEY2_FARBE = :farbe", fixed.push_back({"farbe", target.farbe});
  TProgress shown(progress);
  TTransactionGuard transaction(executor, kAliasShow);
  {
    const auto update =
        executor.Prepare(kAliasShow, "update AUSPOS set " + set + " where KEY1_AUSNR = :ausnr and KEY1_POSNR = :posnr");
    int count = 0;
    for (const TRowKey& row : rows) {
      // A fresh copy for each row, so that the row's own two parameters do not pile up in the
      // fixed ones.
      TSqlParams params = fixed;
      params.push_back({"ausnr", std::to_string(row.ausnr)});
      params.push_back({"posnr", std::to_string(row.posnr)});
      update->Execute(params);
      ++count;
      shown.Step([&] { return std::to_string(count); });
    }
    transaction.Commit();
  }
  // Comes after the commit, so a failed walk does not report its end. With no rows it reports 0.
  shown.Finish(std::to_string(rows.size()));
}

int TRekeying::Rekey(const TOrderKey& standard, const TOrderKey& target, const TProgress::TSink& progress) {
  if (standard.abt.empty() || target.abt.empty()) throw rtl::Exception("Abteilung muss erfasst werden");
  // These columns are not written here, so a second re-keying finds the same rows by the same key.
  static const char* const kStandard[4] = {"ABT", "GRUPPE", "RASSE", "FARBE"};
  const std::vector<TRowKey> rows = RowsOf(executor_, kStandard, standard);
  WriteOrderKeys(executor_, rows, target, progress);
  return static_cast<int>(rows.size());
}

int TClassMove::Move(const TOrderKey& from, const TOrderKey& to, const TProgress::TSink& progress) {
  // An empty department moves nothing and, unlike in Rekey, is not an error.
  if (from.abt.empty()) return 0;
  static const char* const kOrder[4] = {"KEY2_ABT", "KEY2_GRUPPE", "KEY2_RASSE", "KEY2_FARBE"};
  const std::vector<TRowKey> rows = RowsOf(executor_, kOrder, from);
  WriteOrderKeys(executor_, rows, to, progress);
  return static_cast<int>(rows.size());
}

TStepResult StepKey(TMoveLevel level, TMoveSide side, const std::vector<std::string>& keys, std::size_t target) {
  TStepResult result;
  // at() throws for an index outside the list, which also makes the plain indexing further down
  // valid.
  const std::string own = keys.at(target);
  result.key = own;
  // A key that is not a number reads as 0: it is refused before the target and gives 001 behind
  // it.
  const int p = rtl::StrToIntDef(own, 0);
  const std::string name = LevelName(level);
  std::size_t neighbour = target;
  if (side == TMoveSide::Davor) {
    if (p < 2) {
      result.refused = true;
      result.message = "Umstellen der " + name + " nicht möglich, Schlüssel < 1 geht nicht";
      return result;
    }
    // Three digits with leading zeros, so 030 becomes 029 and stays comparable as text.
    result.key = rtl::Format("%.3d", {p - 1});
    if (target == 0) return result;
    neighbour = target - 1;
  } else {
    if (p + 1 >= 1000) {
      result.refused = true;
      result.message = "Umstellen der " + name + " nicht möglich, Schlüssel > 999 geht nicht";
      return result;
    }
    result.key = rtl::Format("%.3d", {p + 1});
    if (target + 1 >= keys.size()) return result;
    neighbour = target + 1;
  }
  // Only the adjacent entry is compared, which suffices because the list is in order. The result
  // is a warning: the key stays set and refused stays false.
  if (keys[neighbour] == result.key)
    result.neighbour_warning = {"Umstellen der " + name + " nicht möglich, weil der",
                                "Schlüssel Nr. " + result.key + "schon belegt ist"};
  return result;
}

}  // namespace kw
