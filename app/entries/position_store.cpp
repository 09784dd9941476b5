#include "app/entries/position_store.h"

#include <map>

#include "app/core/aliases.h"
#include "app/core/row_reader.h"
#include "app/entries/header_store.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf8_string.h"

namespace kw {
namespace {

constexpr TColumnList kPositionColumns(
    "KEY1_POSNR, KEY2_GESCHLECHT, KEY3_KAEFIGNR, KEY3_KAEFIGALPHA, GRUPPE, RASSE, FARBE, "
    "RASSETEXT, FARBETEXT, VK_PREIS, STANDGELD, NOTE");

}  // namespace

void TPositionStore::HoldForm(int ausnr) {
  // A read inside a transaction does not keep another workplace's transaction out; its first
  // write does, until it ends. So the form's header row is written first, unchanged: a
  // workplace saving positions of the same form at the same moment waits here until the other
  // one has committed, and the positions read afterwards include the other one's.
  executor_.Execute(kAliasShow, "update AUSKOPF set AUSNR = AUSNR where AUSNR = :a", {{"a", std::to_string(ausnr)}});
}

int TPositionStore::FirstFreePosition(int ausnr) {
  HoldForm(ausnr);
  const auto rows = executor_.Query(kAliasShow, "select max(KEY1_POSNR) from AUSPOS where KEY1_AUSNR = :a",
                                    {{"a", std::to_string(ausnr)}});
  return (rows.empty() ? 0 : cells::Int(rows.front(), 0)) + 1;
}

std::vector<TStoredPosition> TPositionStore::Load(int ausnr) {
  std::vector<TStoredPosition> positions;
  for (const TSqlRow& row : executor_.Query(
           kAliasShow, kPositionColumns.Select("AUSPOS where KEY1_AUSNR = :a order by KEY1_POSNR"),
           {{"a", std::to_string(ausnr)}})) {
    const TRowReader r(kPositionColumns, row);
    TStoredPosition& p = positions.emplace_back();
    p.posnr = r.Int("KEY1_POSNR");
    p.code = r.Text("KEY2_GESCHLECHT");
    p.kaefignr = r.Int("KEY3_KAEFIGNR");
    p.kaefigalpha = r.Text("KEY3_KAEFIGALPHA");
    p.group = r.Text("GRUPPE");
    p.breed = r.Text("RASSE");
    p.colour = r.Text("FARBE");
    p.breed_text = r.Text("RASSETEXT");
    p.colour_text = r.Text("FARBETEXT");
    p.vk_preis = r.Int("VK_PREIS");
    p.standgeld = r.Float("STANDGELD");
    p.note = r.Text("NOTE");
  }
  return positions;
}

int TPositionStore::TakeOver(const TTakeOver& take_over) {
  TTransactionGuard transaction(executor_, kAliasShow);
  TTakeOver t = take_over;
  t.first_row = FirstFreePosition(t.ausnr);
  if (t.first_row + t.count - 1 > kPositionGridRows) throw rtl::Exception(FormFullText(t.first_row));
  const std::vector<TRowValues> rows = TakeOverRows(t);
  if (!rows.empty()) {
    // Parsed once for the batch.
    const auto insert = executor_.Prepare(kAliasShow, InsertWithParams("AUSPOS", rows.front()));
    for (const TRowValues& row : rows) insert->Execute(InsertParams(row));
  }
  transaction.Commit();
  return t.first_row;
}

TFinishedForm TPositionStore::Finish(const TFormTotals& form,
                                     const std::vector<TCheckedPosition>& positions,
                                     const TGebuehren& fees) {
  struct TStored {
    std::string note;
    int kaefignr = 0;
    int group = 0;
    std::string code;
    float standgeld = 0;
  };
  TFinishedForm result;
  result.summe_errechnet = form.summe_errechnet;
  const std::string ausnr = std::to_string(form.ausnr);
  TTransactionGuard transaction(executor_, kAliasShow);
  HoldForm(form.ausnr);
  // One read of the form's positions instead of one per grid row, inside the transaction: it
  // includes positions that another workplace added to the form since this window loaded it.
  std::map<int, TStored> stored;
  for (const TSqlRow& r : executor_.Query(kAliasShow,
                                          "select KEY1_POSNR, NOTE, KEY3_KAEFIGNR, KEY2_GRUPPE, "
                                          "KEY2_GESCHLECHT, STANDGELD from AUSPOS where KEY1_AUSNR = :a",
                                          {{"a", ausnr}}))
    stored[cells::Int(r, 0)] = {cells::Text(r, 1), cells::Int(r, 2), cells::Int(r, 3), cells::Text(r, 4),
                                cells::Float(r, 5)};
  // The grid's rows by their position number; a row whose position is gone is not saved.
  std::map<int, const TCheckedPosition*> in_grid;
  for (const TCheckedPosition& pos : positions)
    if (stored.count(pos.row)) in_grid[pos.row] = &pos;

  int new_posnr = 0;
  // Each statement parsed once for the whole grid, when first needed.
  std::map<std::string, std::unique_ptr<TSqlStatement>> prepared;
  auto run = [&](const char* sql, const TSqlParams& params) {
    auto& statement = prepared[sql];
    if (!statement) statement = executor_.Prepare(kAliasShow, sql);
    statement->Execute(params);
  };
  // In the order of the position numbers, so that each renumbered position moves down onto a
  // number that no position holds any more.
  for (const auto& [posnr, known] : stored) {
    const auto grid = in_grid.find(posnr);
    if (grid == in_grid.end()) {
      // Not in this window's grid (another workplace added it): kept as it is, numbered on, and
      // counted in the form's totals.
      result.summe_errechnet += known.standgeld;
      result.standgeld_pos += known.standgeld;
      run("update AUSPOS set KEY1_POSNR = :n where KEY1_AUSNR = :a and KEY1_POSNR = :p",
          {{"a", ausnr}, {"p", std::to_string(posnr)}, {"n", std::to_string(++new_posnr)}});
      continue;
    }
    const TCheckedPosition& pos = *grid->second;
    bool delete_it = pos.delete_flag;
    if (delete_it && !known.note.empty() && known.kaefignr > 10) {
      result.refused_deletions.push_back(pos.row);
      delete_it = false;
    }
    if (delete_it) {
      run("delete from AUSPOS where KEY1_AUSNR = :a and KEY1_POSNR = :p",
          {{"a", ausnr}, {"p", std::to_string(pos.row)}});
      continue;
    }
    // A kept row flagged "L" has no signs of its own: it keeps its stored code.
    const std::string code = pos.code.empty() ? known.code : pos.code;
    const std::string sign = code.empty() || code <= "4" ? "" : code;
    const float fee = CageFee(fees, known.group, sign, form.jugend, pos.typed_fee);
    result.summe_errechnet += fee;
    const double rounded = Cents(fee);
    result.standgeld_pos += static_cast<float>(rounded);
    TSqlParams p = {{"a", ausnr},
                    {"p", std::to_string(pos.row)},
                    {"n", std::to_string(++new_posnr)},
                    {"name", form.name},
                    {"vorname", form.vorname},
                    {"vk", std::to_string(pos.vk_preis)},
                    {"fee", NumberParam(rounded)}};
    if (pos.code.empty()) {
      run("update AUSPOS set KEY1_POSNR = :n, NAME = :name, VORNAME = :vorname, VK_PREIS = :vk, "
          "STANDGELD = cast(:fee as float) where KEY1_AUSNR = :a and KEY1_POSNR = :p",
          p);
    } else {
      p.emplace_back("code", pos.code);
      run("update AUSPOS set KEY1_POSNR = :n, KEY2_GESCHLECHT = :code, NAME = :name, "
          "VORNAME = :vorname, VK_PREIS = :vk, STANDGELD = cast(:fee as float) where "
          "KEY1_AUSNR = :a and "
          "KEY1_POSNR = :p",
          p);
    }
  }
  result.summe_errechnet = static_cast<float>(Cents(result.summe_errechnet));
  executor_.Execute(kAliasShow,
                    "update AUSKOPF set STANDGELD_POS = cast(:pos as float), STANDGELD_ERR = "
                    "cast(:err as float), MEISTER_DM = cast(:m as float) where AUSNR = :a",
                    {{"a", ausnr},
                     {"pos", NumberParam(Cents(result.standgeld_pos))},
                     {"err", NumberParam(result.summe_errechnet)},
                     {"m", NumberParam(form.meister_betrag)}});
  transaction.Commit();
  return result;
}

}  // namespace kw
