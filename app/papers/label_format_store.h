// TLabelFormatStore: the label formats of the show (ADRAUFKLFORMAT): read in number order,
// added with the highest number + 1, changed and deleted by number. Every write is one
// statement with its values as parameters.
#pragma once

#include <vector>

#include "app/core/sql_executor.h"
#include "app/papers/papers_rules.h"

namespace kw {

struct TStoredLabelFormat {
  int nummer = 0;
  TLabelFormat format;
  double breite = 0;
  double hoehe = 0;
};

class TLabelFormatStore {
 public:
  explicit TLabelFormatStore(TSqlExecutor& executor) : executor_(executor) {}

  std::vector<TStoredLabelFormat> Formats();
  // Adds the format under the highest number + 1 (1 in an empty table); its number.
  int Add(const TStoredLabelFormat& format);
  void Change(const TStoredLabelFormat& format);
  void Delete(int nummer);

 private:
  TSqlParams Params(const TStoredLabelFormat& format, bool update) const;
  TSqlExecutor& executor_;
};

}  // namespace kw
