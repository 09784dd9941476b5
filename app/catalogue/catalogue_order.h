// The catalogue order shared by the catalogue's steps: AUSPOS rows by department, group, breed,
// colour, sex (the order key KEY2_), then the position within the class KEY2_FOLGE, exhibitor
// and position number, all ascending; the index AUSPOS_KATALOG serves it. A class is the set of
// rows that share the first five columns.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "app/core/sql_executor.h"

namespace kw {

inline constexpr const char* kCatalogueOrder =
    "KEY2_ABT, KEY2_GRUPPE, KEY2_RASSE, KEY2_FARBE, KEY2_GESCHLECHT, KEY2_FOLGE, KEY1_AUSNR, KEY1_POSNR";

// The identity of an AUSPOS row.
struct TRowKey {
  int ausnr = 0;
  int posnr = 0;
  bool operator==(const TRowKey&) const = default;
  auto operator<=>(const TRowKey&) const = default;
};

// The five order columns that make a class.
struct TClassKey {
  std::string abt, gruppe, rasse, farbe, geschlecht;
  bool operator==(const TClassKey&) const = default;
  // "abt gruppe rasse farbe geschlecht", as the progress displays show a class.
  std::string Display() const;
};

// Reports progress to a display at most every 50 ms, and always at the end, so that a pass over
// 30,000 rows is not slowed down by repainting.
class TProgress {
 public:
  using TSink = std::function<void(const std::string&)>;
  explicit TProgress(TSink sink) : sink_(std::move(sink)) {}
  void Step(const std::function<std::string()>& text);
  void Finish(const std::string& text);

 private:
  TSink sink_;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace kw
