/*
 * Turns one take-over into AUSPOS rows and those rows into insert statements. TakeOverRows works
 * out the values shared by the whole take-over once, then builds a row per position; RowValue lets
 * a caller change a single value afterwards. Both insert forms come from the same Insert, so they
 * list the columns in the row's own order.
 */
#include "app/core/take_over_rows.h"

#include <string_view>

#include "app/core/number_param.h"
#include "platform/rtl/exceptions.h"

namespace kw {

std::string MasterColour(const std::string& group, const std::string& breed, const std::string& colour) {
  // Group 051, breed 065 and colour 321 give 300. An empty colour is returned as it is, since the
  // cut below would turn it into the key 00.
  const bool together = (group == "051" && breed == "065") || (group == "055" && (breed == "270" || breed == "271"));
  if (!together || colour.empty()) return colour;
  return colour.substr(0, 1) + "00";
}

std::vector<std::string> FolgeValues(int n) {
  std::vector<std::string> values;
  int folge = 10;
  int pair = 0;
  for (int i = 0; i < n; ++i) {
    // pair counts the uses of the current number: the third use becomes the first of the next
    // number. For n = 5 the result is 10, 10, 20, 20, 30; for n = 0 it is empty.
    if (++pair == 3) {
      pair = 1;
      folge += 10;
    }
    values.push_back(std::to_string(folge));
  }
  return values;
}

std::vector<TRowValues> TakeOverRows(const TTakeOver& t) {
  using V = TColumnValue;
  const std::vector<std::string> folge = FolgeValues(t.count);
  const std::string master_colour = MasterColour(t.group, t.breed, t.colour);
  const std::string fee = NumberParam(t.fee);
  std::vector<TRowValues> rows;
  // With first_row 4 and count 3 the positions are 4, 5 and 6. Unused text columns get a blank
  // rather than an empty text, which the dialect would store as NULL.
  for (int i = 0; i < t.count; ++i)
    rows.push_back({{"KEY1_AUSNR", std::to_string(t.ausnr), V::kInteger},
                    {"KEY1_POSNR", std::to_string(t.first_row + i), V::kInteger},
                    {"KEY2_ABT", t.department},
                    {"KEY2_GRUPPE", t.group},
                    {"KEY2_RASSE", t.breed},
                    {"KEY2_FARBE", t.colour},
                    {"KEY2_GESCHLECHT", t.code},
                    {"KEY2_FOLGE", folge[static_cast<std::size_t>(i)]},
                    {"KEY3_KAEFIGNR", "0", V::kInteger},
                    {"KEY3_KAEFIGALPHA", " "},
                    {"ABT", t.department},
                    {"GRUPPE", t.group},
                    {"RASSE", t.breed},
                    {"FARBE", t.colour},
                    {"MSTR_FARBE", master_colour},
                    {"GRUPPETEXT", t.group_text},
                    {"RASSETEXT", t.breed_text},
                    {"FARBETEXT", t.colour_text},
                    {"NAME", t.name},
                    {"VORNAME", t.vorname},
                    {"KAEFIGGROESSE", t.cage_size},
                    {"STANDGELD", fee, V::kFloat},
                    {"VK_PREIS", "0", V::kInteger},
                    {"PREISNR", "0", V::kInteger},
                    {"PUNKTE", "0", V::kInteger},
                    {"PREISGELD", "0", V::kFloat},
                    {"PR_NAME", " "},
                    {"NOTE", " "},
                    {"PREIS", " "},
                    {"F_KLASSE", " "},
                    {"SONDERSCHAU", " "},
                    {"VERKAUFT", "N"}});
  return rows;
}

// Returns a reference into the row, so assigning to it changes what is inserted; it holds only
// while the row's vector is not resized. The names are compared by content and case-sensitively.
std::string& RowValue(TRowValues& row, const char* column) {
  for (TColumnValue& v : row)
    if (std::string_view(v.column) == column) return v.value;
  throw rtl::Exception(std::string("Die Zeile hat keine Spalte ") + column);
}

std::string SqlText(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    // An apostrophe is doubled so that it does not end the literal: O'Neil becomes 'O''Neil'.
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

namespace {

std::string Insert(const char* table, const TRowValues& row, bool with_params) {
  std::string columns, values;
  for (std::size_t i = 0; i < row.size(); ++i) {
    const TColumnValue& v = row[i];
    const std::string separator = i == 0 ? "" : ", ";
    columns += separator + v.column;
    std::string value = v.value;
    if (with_params) {
      // The parameter is named after the column's index, v0, v1 and so on. InsertParams must
      // number the same way, and rows sharing one prepared statement must keep the same column
      // order.
      value = ":v" + std::to_string(i);
      // The engine reads a float parameter's decimal point only through a cast.
      if (v.kind == TColumnValue::kFloat) value = "cast(" + value + " as float)";
    } else if (v.kind == TColumnValue::kText) {
      // Only texts are quoted; integers and floats go into the script as they stand, so their
      // value must already be a valid SQL number.
      value = SqlText(v.value);
    }
    values += separator + value;
  }
  return std::string("insert into ") + table + " (" + columns + ") values (" + values + ")";
}

}  // namespace

std::string InsertWithParams(const char* table, const TRowValues& row) { return Insert(table, row, true); }

TSqlParams InsertParams(const TRowValues& row) {
  TSqlParams params;
  for (std::size_t i = 0; i < row.size(); ++i) params.emplace_back("v" + std::to_string(i), row[i].value);
  return params;
}

std::string InsertWithValues(const char* table, const TRowValues& row) { return Insert(table, row, false); }

}  // namespace kw
