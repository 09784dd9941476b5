// The rules of an entry form's animals: the sex and kind codes with their department, sign and
// printed text, the catalogue keys a take-over writes, and the checks and normalisation of the
// animal grid before "Bogen ist fertig" writes it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/core/take_over_rows.h"

namespace kw {

// The eleven codes of "Spalte": "1"-"4" single animals, "V" aviary, "Z" pair of ornamental fowl,
// "S", "P", "L", "A" groups, "E" eggs.
bool IsPositionCode(const std::string& code);

// KEY2_ABT of a position: the form's department for the single animals, else the ABTNR of the
// second (V), third (Z), fourth (groups) or sixth (E) department row.
std::string PositionDepartment(const std::string& code, const std::string& form_department,
                               const std::array<std::string, 9>& departments);

// The code's text in the confirmation ("1,0 jung", "Voliere", ...); empty for an unknown code.
std::string CodeText(const std::string& code);

// The grid's column of the sign (3 = "1,0j" ... 6 = "0,1a") and the sign itself.
int SignColumn(const std::string& code);
std::string SignOf(const std::string& code);

// The animal grid: header row plus this many rows.
constexpr int kPositionGridRows = 298;
// Why positions from row `first` on cannot all be taken over: the form is full before.
std::string FormFullText(int first);
enum TPositionColumn {
  kLkz = 0,
  kKaefig,
  kPos,
  kSign1,
  kSign2,
  kSign3,
  kSign4,
  kRasse,
  kFarbe,
  kVkPreis,
  kStandgeld
};
using TPositionCells = std::array<std::string, 11>;

// A grid row after the check pass, ready for the saving pass.
struct TCheckedPosition {
  int row = 0;  // grid row, equal to the stored KEY1_POSNR
  bool delete_flag = false;
  std::string code;  // KEY2_GESCHLECHT from the signs
  int vk_preis = 0;
  std::optional<float> typed_fee;  // a fee typed into "Standgeld"
};

struct TGridRefusal {
  int row = 0;
  int column = 0;
  std::string message;
  bool beep = false;  // sale price and fee: warning beep and ShowMessage; signs: TFNR
};

struct TGridCheck {
  std::vector<TCheckedPosition> positions;
  std::optional<TGridRefusal> refusal;
};

// The check pass over the rows from 1 while "Pos" is filled. Normalises the cells in place
// (sale price as an integer, fee with two decimals, capital letters) and stops at the first
// refusal, leaving the rows before it normalised.
TGridCheck CheckPositionGrid(std::vector<TPositionCells>& rows);

}  // namespace kw
