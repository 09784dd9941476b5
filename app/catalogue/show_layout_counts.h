// The counting of the show layout ("Schauaufstellung"): animals per sex group, colour, breed and
// group; per department and for the show the animals of each kind (by the entered group code)
// and the eggs; the animals per cage size. And the fill of the cage sizes from the breed
// standard, which runs before the report reads its rows.
#pragma once

#include "app/core/sex_kind_text.h"

#include <array>
#include <string>

#include "app/core/sql_executor.h"

namespace kw {

enum TKind { kGrossgefluegel, kGaense, kEnten, kHuehner, kZwerghuehner, kTauben, kZiergefluegel, kKinds, kNoKind = kKinds };
inline constexpr std::array<const char*, kKinds> kKindNames = {"Großgeflügel", "Gänse", "Enten", "Hühner",
                                                               "Zwerghühner",  "Tauben", "Ziergeflügel"};
// The kind of an entered group code ("050" Tauben, "081" none, "610" Ziergeflügel).
TKind KindOfGroup(const std::string& gruppe);

// Cage sizes in the order of the summary's counts.
enum TCageSize { kVoliere, kStamm, k200, k100, k080, k070, k060, k050, k040, kSizes, kNoSize = kSizes };
// The cage-size text of a breed: "Voliere" when its first row is an aviary ("V"), "Stamm" for
// a pen ("S", "P", "L", "A"), else the breed's size.
std::string CageSizeText(const std::string& kaefiggroesse, const std::string& first_sex);
TCageSize CageSizeOf(const std::string& size_text);

struct TKindCounts {
  std::array<int, kKinds> kinds{};
  int total = 0;
  int eggs = 0;
};

class TShowLayoutCounts {
 public:
  // A row of the breed whose size text is `size_text`.
  void Row(const std::string& gruppe, const std::string& sex, const std::string& size_text);
  // The footers take their count and start it anew.
  int TakeSexGroup() { return Take(sex_group_); }
  int TakeColour() { return Take(colour_); }
  int TakeBreed() { return Take(breed_); }
  int TakeGroup() { return Take(group_); }
  const TKindCounts& Department() const { return department_; }
  void StartDepartment() { department_ = {}; }
  const TKindCounts& Show() const { return show_; }
  const std::array<int, kSizes>& Sizes() const { return sizes_; }
  // The summary's counts include the eggs.
  int ShowTotalWithEggs() const { return show_.total + show_.eggs; }
  int CagesWithEggs() const { return cages_ + show_.eggs; }

 private:
  static int Take(int& counter) { return std::exchange(counter, 0); }
  int sex_group_ = 0, colour_ = 0, breed_ = 0, group_ = 0;
  TKindCounts department_, show_;
  std::array<int, kSizes> sizes_{};
  int cages_ = 0;
};

// Fills KAEFIGGROESSE of every AUSPOS row from RASSE_KAEFIGGROESSE of its breed, one lookup and
// one write per breed in one transaction, when the show's first row has no size yet. Returns
// the number of breeds looked up.
int FillCageSizes(TSqlExecutor& executor);

}  // namespace kw
