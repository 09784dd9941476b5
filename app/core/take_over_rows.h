// The AUSPOS rows of one take-over of the entry form ("Übernehmen" in the animal window):
// `count` positions of one code, breed and colour numbered from `first_row` on, each with its
// catalogue keys, the colour key of the championship evaluation, the group, breed and colour
// texts and the cage size of the breed file, its cage fee, and every judging column empty.
//
// The entry form writes them, and so does the show generator: a generated show holds what the
// entry form would have written for the same input, and every later step (the grand-prize
// proposal, the championship ring cards, the show layout) finds what it reads.
#pragma once

#include <string>
#include <vector>

#include "app/core/sql_executor.h"

namespace kw {

struct TTakeOver {
  int ausnr = 0;
  // The position number of the first row; the entry form's store sets it from the stored rows.
  int first_row = 1;
  int count = 0;
  std::string code;
  std::string department;  // KEY2_ABT and ABT, by PositionDepartment
  std::string group, breed, colour;
  std::string group_text, breed_text, colour_text, cage_size;
  std::string name, vorname;
  float fee = 0;
};

// The colour key for the championship evaluation: breeds whose colours all compete together
// (group 051 breed 065, group 055 breeds 270 and 271) keep only its first digit.
std::string MasterColour(const std::string& group, const std::string& breed, const std::string& colour);

// KEY2_FOLGE of the n positions of one take-over: "10", "10", "20", "20", ...
std::vector<std::string> FolgeValues(int n);

// One column of a row: its value as a query parameter's text (numbers with a decimal point),
// and how it stands in SQL.
struct TColumnValue {
  enum TKind { kText, kInteger, kFloat };
  const char* column;
  std::string value;
  TKind kind = kText;
};
using TRowValues = std::vector<TColumnValue>;

// The take-over's rows, one per position, all with the same columns in the same order.
std::vector<TRowValues> TakeOverRows(const TTakeOver& take_over);

// The value of a column of the row; raises rtl::Exception for a column the row does not have.
std::string& RowValue(TRowValues& row, const char* column);

// "insert into TABLE (...) values (...)" for rows of the columns of `row`, with a parameter per
// column (InsertParams gives their values), to be prepared once for all rows.
std::string InsertWithParams(const char* table, const TRowValues& row);
TSqlParams InsertParams(const TRowValues& row);
// The same insert with the values written into it, for a script.
std::string InsertWithValues(const char* table, const TRowValues& row);
// A text as an SQL literal (an empty text is NULL in the dialect anyway).
std::string SqlText(const std::string& text);

}  // namespace kw
