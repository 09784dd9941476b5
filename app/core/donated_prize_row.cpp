/*
 * Turns rows of ABWPREISGELD into structs. One column list both builds the select and tells the
 * row reader which cell belongs to which name, so the two cannot drift apart. The caller supplies
 * the rest of the statement, and the result keeps the order in which the query returns its rows.
 */
#include "app/core/donated_prize_row.h"

#include "app/core/aliases.h"
#include "app/core/row_reader.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/utf8_string.h"

namespace kw {
namespace {

// RowOf looks its cells up by these names, so a column it reads has to stand here.
constexpr TColumnList kColumns(
    "ABWID, ABWABT, ABWBEZ, ABWTEXT, ABWGRUPPE, ABWRASSE, ABWFARBE, ABWPRIMAERRASSE, ABWNAME, ABWANZAHL,\n"
    "ABWVERGEBEN, ABWPREISNRVON, ABWPREISNRBIS, ABWAUSNR, ABWSOVNR, ABWWERT, ABWDRUFO");

TDonatedPrizeRow RowOf(const TSqlRow& row) {
  const TRowReader r(kColumns, row);
  TDonatedPrizeRow p;
  p.id = r.Int("ABWID");
  p.department = r.Raw("ABWABT");
  p.designation = r.Raw("ABWBEZ");
  p.text = r.Raw("ABWTEXT");
  p.group = r.Raw("ABWGRUPPE");
  p.breed = r.Raw("ABWRASSE");
  p.colour = r.Raw("ABWFARBE");
  p.primary_breed = r.Raw("ABWPRIMAERRASSE");
  p.donor = r.Raw("ABWNAME");
  p.count = r.Int("ABWANZAHL");
  p.given = r.Int("ABWVERGEBEN");
  p.number_from = r.Int("ABWPREISNRVON");
  p.number_to = r.Int("ABWPREISNRBIS");
  p.exhibitor = r.Int("ABWAUSNR");
  p.club = r.Int("ABWSOVNR");
  // A float column: kept as double, where the cell reader's float would round a sum of money.
  p.value = rtl::StrToFloatDef(rtl::Trim(r.Raw("ABWWERT")), 0);
  p.last_judge = r.Int("ABWDRUFO");
  return p;
}

}  // namespace

std::vector<TDonatedPrizeRow> ReadDonatedPrizes(TSqlExecutor& executor, const std::string& where_and_order,
                                                const TSqlParams& params) {
  std::vector<TDonatedPrizeRow> prizes;
  // The caller's text is joined on behind the table name, so an empty one reads the whole table.
  for (const TSqlRow& row : executor.Query(kAliasShow, kColumns.Select("ABWPREISGELD " + where_and_order), params))
    prizes.push_back(RowOf(row));
  return prizes;
}

}  // namespace kw
