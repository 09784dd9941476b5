// TCsvExport: the show's exhibitors ("Ausstellerdaten.txt") or entered animals ("Tierdaten.txt")
// as ";"-separated files in cp1252 with CRLF lines for other programs, with the columns the
// user ticks. The look-ups per row (countries, clubs, championship entries, exhibitors' rows)
// are each read once and kept by key.
#pragma once

#include <functional>
#include <string>

#include "app/core/sql_executor.h"

namespace kw {

inline constexpr const char* kExportFolder = "C:\\ZRW\\Veradirad\\Schriftverkehr";
inline constexpr const char* kExhibitorFile = "Ausstellerdaten.txt";
inline constexpr const char* kAnimalFile = "Tierdaten.txt";

struct TExhibitorExport {
  bool ausnr = false, name = false, street = false, postcode = false, town = false, country = false,
       telephone = false, email = false, bank = false, bank_clear = false, regvet = false, club = false;
  std::string championship;  // only the entries of this championship kind, one line each
  std::string where, order;  // the maker mode's lines; empty: all rows, by postcode
};

struct TAnimalExport {
  bool department = false, ausnr = false, cage = false, exhibitor = false, address = false, sex = false,
       breed = false, price = false, points = false, note = false;
  std::string where, order;  // the maker mode's lines; empty: all rows, by cage
};

// The animal file's order by the ticked "Sortierung" boxes, in the boxes' order (department,
// entry-form number, cage, exhibitor's name); empty when none is ticked (then by cage).
std::string AnimalSortOrder(bool department, bool ausnr, bool cage, bool exhibitor);

class TCsvExport {
 public:
  // Called with each line as it is written (UTF-8, without its line end).
  using TProgress = std::function<void(const std::string& line)>;

  explicit TCsvExport(TSqlExecutor& executor) : executor_(executor) {}

  // The file's text (UTF-8, CRLF lines) and its writing; raise rtl::Exception for a maker-mode
  // line that is not one condition or one order list (before anything is written), the
  // engine's error, or the file's error (the previous file then stays).
  std::string ExhibitorText(const TExhibitorExport& options, const TProgress& progress = {});
  std::string AnimalText(const TAnimalExport& options, const TProgress& progress = {});
  void WriteExhibitors(const TExhibitorExport& options, const TProgress& progress = {});
  void WriteAnimals(const TAnimalExport& options, const TProgress& progress = {});

 private:
  std::string Select(const char* table, const char* columns, const std::string& where, const std::string& order,
                     const char* default_order);
  TSqlExecutor& executor_;
};

// "DE1XXXXXXXXXXXXXXX3000": the first three characters, fifteen X and characters 19 to 22.
std::string MaskedIban(const std::string& iban);
// The path of an export file, its folder created when missing.
std::string ExportPath(const char* file);

}  // namespace kw
