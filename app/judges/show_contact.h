// TShowContactStore: the show's contact data and judges' fee rates (the single row of
// AUSSTELLUNG in the show file), which the judges' letters and lists read.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "app/core/sql_executor.h"

namespace kw {

// The letters print the letterhead's lines as typed, each on one line; a line too wide for the
// letterhead's box prints them all smaller, down to this size in points.
inline constexpr double kLetterheadFloor = 8;

struct TShowContact {
  std::string surname, first_name, street, postcode, town, telephone, fax, mobile, email, judging_days, sender;
  std::string letterhead;      // two lines
  std::string subject1, subject2;  // AUS_REKLTEXT1/2, the judges' letter subject
  // Car per km, passenger, full day, half day, per order up to 80 numbers, per number above 80, night.
  std::array<double, 7> rates{};
};

class TShowContactStore {
 public:
  explicit TShowContactStore(TSqlExecutor& executor) : executor_(executor) {}
  std::optional<TShowContact> Load() const;
  // Writes every column the window edits into the row (inserted when the table is empty); the
  // subject columns keep their values. One transaction.
  void Save(const TShowContact& contact);
  // Writes the judges' letter subject into AUS_REKLTEXT1/2 of the row; false (and nothing
  // written) when the table has no row.
  bool SaveSubject(const std::string& subject);

 private:
  TSqlExecutor& executor_;
};

// Reads the seven rate edits as numbers with the decimal comma; raises rtl::EConvertError with
// the platform's text at the first that is no number, and in German at the first amount too
// large for the rate columns, before anything is stored.
std::array<double, 7> ParseRates(const std::array<std::string, 7>& texts);
// A rate as the window shows it: two decimals, decimal comma.
std::string FormatRate(double rate);

}  // namespace kw
