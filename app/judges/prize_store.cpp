/*
 * Reads and writes donated prizes and judges' slots through one shared executor, turning rows into
 * structs by column name. Slots and given counts are separate tables: writing a slot does not
 * touch ABWVERGEBEN, so a caller that hands out or removes a prize must also call AddGiven or
 * TakeBack. No method here opens a transaction, so grouping such steps is up to the caller. The
 * free functions read breeds, prize values and register names.
 */
#include "app/judges/prize_store.h"

#include "app/core/row_reader.h"
#include "app/core/schema_upgrade.h"
#include "app/judges/judge_register.h"
#include "platform/rtl/convert.h"

namespace kw {
namespace {

// Parameters reach the engine as text: arithmetic on them names their type, or "+" would join text.
constexpr TColumnList kSlotColumns(
    "PRP_ID, PRP_PRID, PRP_ABWID, PRP_ANZAHL, PRP_BEZ, PRP_PREISNR, PRP_PREISNRBIS, PRP_TEXT, PRP_BEMERKUNG");

// The values fill TPrizeSlot by position, so their order must follow its fields; two swapped
// integers would still compile.
TPrizeSlot SlotFrom(const TSqlRow& row) {
  const TRowReader r(kSlotColumns, row);
  return {r.Raw("PRP_ID"),        r.Int("PRP_PRID"),       r.Int("PRP_ABWID"),
          r.Int("PRP_ANZAHL"),    r.Raw("PRP_BEZ"),        r.Int("PRP_PREISNR"),
          r.Int("PRP_PREISNRBIS"), r.Raw("PRP_TEXT"),      r.Raw("PRP_BEMERKUNG")};
}

// Serves both the update and the insert. A new column has to be added here, in kSlotColumns, in
// SlotFrom and in both statements.
TSqlParams SlotParams(const TPrizeSlot& s) {
  return {{"id", s.id},
          {"p", std::to_string(s.judge)},
          {"abw", std::to_string(s.prize)},
          {"n", std::to_string(s.count)},
          {"bez", s.designation},
          {"von", std::to_string(s.number_from)},
          {"bis", std::to_string(s.number_to)},
          {"t", s.text},
          {"bem", s.note}};
}

}  // namespace

std::optional<TDonatedPrize> TPrizeStore::Prize(int id) const {
  const auto rows = Prizes("ABWID = :abwid", {{"abwid", std::to_string(id)}}, "ABWID");
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

// `condition` and `order` become part of the SQL text and neither may be empty; values belong in
// `params`.
std::vector<TDonatedPrize> TPrizeStore::Prizes(const std::string& condition, const TSqlParams& params,
                                               const std::string& order) const {
  std::vector<TDonatedPrize> out;
  // The reference is not const so that each row can be moved into the base part of its
  // TDonatedPrize.
  for (TDonatedPrizeRow& row : ReadDonatedPrizes(executor_, "where " + condition + "\norder by " + order, params))
    out.push_back({std::move(row)});
  return out;
}

// Sorting by the text id gives slot order because the ids are padded with zeros: "0003002" comes
// before "0003011". The result is empty when the judge has no slots.
std::vector<TPrizeSlot> TPrizeStore::Slots(int judge) const {
  std::vector<TPrizeSlot> out;
  for (const TSqlRow& r : executor_.Query(kAliasShow, kSlotColumns.Select("PRPREISE where PRP_PRID = :p order by PRP_ID"),
                                          {{"p", std::to_string(judge)}}))
    out.push_back(SlotFrom(r));
  return out;
}

// A judge without slots has no entry in the map, so look a judge up with find rather than at().
std::map<int, std::vector<TPrizeSlot>> TPrizeStore::AllSlots() const {
  std::map<int, std::vector<TPrizeSlot>> out;
  for (const TSqlRow& r :
       executor_.Query(kAliasShow, kSlotColumns.Select("PRPREISE order by PRP_PRID, PRP_ID"))) {
    TPrizeSlot slot = SlotFrom(r);
    out[slot.judge].push_back(std::move(slot));
  }
  return out;
}

std::optional<TPrizeSlot> TPrizeStore::Slot(const std::string& id) const {
  const auto rows =
      executor_.Query(kAliasShow, kSlotColumns.Select("PRPREISE where PRP_ID = :id"), {{"id", id}});
  if (rows.empty()) return std::nullopt;
  return SlotFrom(rows.front());
}

// Overwrites the whole row, so change a slot that was read before, or its other columns are lost.
// An unknown id matches no row and changes nothing.
void TPrizeStore::WriteSlot(const TPrizeSlot& s) {
  executor_.Execute(kAliasShow,
                    "update PRPREISE set PRP_PRID = :p, PRP_ABWID = :abw, PRP_ANZAHL = :n, PRP_BEZ = :bez,\n"
                    "  PRP_PREISNR = :von, PRP_PREISNRBIS = :bis, PRP_TEXT = :t, PRP_BEMERKUNG = :bem where PRP_ID = :id",
                    SlotParams(s));
}

void TPrizeStore::InsertSlot(const TPrizeSlot& s) {
  executor_.Execute(kAliasShow,
                    "insert into PRPREISE (PRP_ID, PRP_PRID, PRP_ABWID, PRP_ANZAHL, PRP_BEZ, PRP_PREISNR,\n"
                    "  PRP_PREISNRBIS, PRP_TEXT, PRP_BEMERKUNG) values (:id, :p, :abw, :n, :bez, :von, :bis, :t, :bem)",
                    SlotParams(s));
}

// The database does the sum, so no earlier read is needed: 2 given and a change of 1 make 3. A
// negative change lowers the count. The result is not compared with the number of pieces, so check
// Open() first.
void TPrizeStore::AddGiven(int prize, int change, int last_judge) {
  executor_.Execute(kAliasShow, "update ABWPREISGELD set ABWVERGEBEN = ABWVERGEBEN + CAST(:c AS INTEGER), ABWDRUFO = :d where ABWID = :abwid",
                    {{"c", std::to_string(change)}, {"d", std::to_string(last_judge)}, {"abwid", std::to_string(prize)}});
}

// Takes the count as a positive number: 2 given less 2 leaves 0.
void TPrizeStore::TakeBack(int prize, int count) {
  executor_.Execute(kAliasShow, "update ABWPREISGELD set ABWVERGEBEN = ABWVERGEBEN - CAST(:c AS INTEGER) where ABWID = :abwid",
                    {{"c", std::to_string(count)}, {"abwid", std::to_string(prize)}});
}

namespace {

// PRB_PRID is there for AllJudgeBreeds, which groups by it; BreedFrom does not read it.
constexpr TColumnList kBreedColumns(
    "PRB_PRID, PRB_RASSEFARBETEXT, PRB_ANZAHL, PRB_GESAMT, PRB_GRUPPE, PRB_RASSE, PRB_ABT");
constexpr const char* kBreedOrder = "order by PRB_GRUPPE, PRB_RASSE, PRB_FARBE";

TJudgeBreed BreedFrom(const TRowReader& r) {
  return {r.Raw("PRB_RASSEFARBETEXT"), r.Int("PRB_ANZAHL"), r.Int("PRB_GESAMT"),
          r.Raw("PRB_GRUPPE"),         r.Raw("PRB_RASSE"),  r.Raw("PRB_ABT")};
}

}  // namespace

// Its order is that of kBreedOrder with the judge in front, so change both together; otherwise a
// print run and a single judge's list would differ.
std::map<int, std::vector<TJudgeBreed>> AllJudgeBreeds(TSqlExecutor& executor) {
  std::map<int, std::vector<TJudgeBreed>> out;
  for (const TSqlRow& row :
       executor.Query(kAliasShow, kBreedColumns.Select("PRBRASSEN\norder by PRB_PRID, PRB_GRUPPE, PRB_RASSE, PRB_FARBE"))) {
    const TRowReader r(kBreedColumns, row);
    out[r.Int("PRB_PRID")].push_back(BreedFrom(r));
  }
  return out;
}

std::vector<TJudgeBreed> JudgeBreeds(TSqlExecutor& executor, int judge) {
  std::vector<TJudgeBreed> out;
  const std::string rest = std::string("PRBRASSEN where PRB_PRID = :p\n") + kBreedOrder;
  for (const TSqlRow& row : executor.Query(kAliasShow, kBreedColumns.Select(rest), {{"p", std::to_string(judge)}}))
    out.push_back(BreedFrom(TRowReader(kBreedColumns, row)));
  return out;
}

// One missing value is enough: WERT1 of 5 with an empty WERT2 gives true, because text that is not
// a number counts as 0. The test for no rows must come first, since front() needs a row.
bool PrizeValuesMissing(TSqlExecutor& executor) {
  const auto rows = executor.Query(kAliasShow, "select WERT1, WERT2 from KONDA2");
  return rows.empty() || rtl::StrToFloatDef(rows.front()[0], 0) == 0 || rtl::StrToFloatDef(rows.front()[1], 0) == 0;
}

// Looks the judge up anew on each call and joins the surname and first name with a space, as in
// "Adler Anton".
std::string RegisterName(TSqlExecutor& executor, int judge) {
  const auto j = TJudgeRegister(executor).Find(judge);
  return j ? j->surname + " " + j->first_name : std::string();
}

}  // namespace kw
