// TDonatedPrizeRow: one row of ABWPREISGELD, the show's donated prizes, as it is stored. The
// set-up keeps the donations in it and the judges hand its prizes out, so both read the table
// through this one reader: a column added to the select reaches both.
#pragma once

#include <string>
#include <vector>

#include "app/core/sql_executor.h"

namespace kw {

// The texts keep their stored blanks (a caller that writes them back writes them as read); an
// empty number reads as 0.
struct TDonatedPrizeRow {
  int id = 0;                          // ABWID
  std::string department;              // ABWABT
  std::string designation;             // ABWBEZ, the short name
  std::string text;                    // ABWTEXT, the use text
  std::string group, breed, colour;    // ABWGRUPPE, ABWRASSE, ABWFARBE
  std::string primary_breed;           // ABWPRIMAERRASSE
  std::string donor;                   // ABWNAME
  int count = 0;                       // ABWANZAHL
  int given = 0;                       // ABWVERGEBEN
  int number_from = 0, number_to = 0;  // ABWPREISNRVON, ABWPREISNRBIS
  int exhibitor = 0;                   // ABWAUSNR
  int club = 0;                        // ABWSOVNR
  double value = 0;                    // ABWWERT, one piece
  int last_judge = 0;                  // ABWDRUFO
};

// The donated prizes that `where_and_order` picks ("where ABWID = :id order by ABWID"; its
// values are parameters).
std::vector<TDonatedPrizeRow> ReadDonatedPrizes(TSqlExecutor& executor, const std::string& where_and_order,
                                                const TSqlParams& params = {});

}  // namespace kw
