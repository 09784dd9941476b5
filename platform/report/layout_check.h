// The layout check: what every printed page must keep, read from the page model. No two
// printed texts overlap; no text crosses a vertical rule, the edge of the column (or band) it
// was laid out in, or the printable area; no line of a multi-line text leaves its control's
// box; no title label of a heading band is empty. A report
// whose design puts texts on one spot on purpose says so, with the reason, in its
// TLayoutAllowances; the check then lets exactly that pass.
#pragma once

#include <string>
#include <vector>

#include "platform/report/page_model.h"

namespace rpt {

class TLayoutAllowances {
 public:
  // Texts of band `a` may overlap texts of band `b` (the same name: texts of one band).
  void AllowOverlap(std::string band_a, std::string band_b, std::string reason);
  // The texts of `band` may stand outside the band's own height (not outside its column).
  void AllowOutsideBand(std::string band, std::string reason);
  // The title label `label` may print nothing.
  void AllowEmptyTitle(std::string label, std::string reason);

  bool OverlapAllowed(const std::string& band_a, const std::string& band_b) const;
  bool OutsideBandAllowed(const std::string& band) const;
  bool EmptyTitleAllowed(const std::string& label) const;

 private:
  struct TAllowance {
    std::string a, b, reason;
  };
  static void Add(std::vector<TAllowance>& list, std::string a, std::string b, std::string reason);
  std::vector<TAllowance> overlaps_, outside_, empty_titles_;
};

// One line per fault, "page 2: ..." naming the texts and their bands; empty when the pages
// keep every rule.
std::vector<std::string> CheckLayout(const TPage& page, const TLayoutAllowances& allowances = {});
std::vector<std::string> CheckLayout(const std::vector<TPage>& pages, const TLayoutAllowances& allowances = {});

// The faults told briefly for a test's message: how many, and the first `shown` different ones
// with the page each was first seen on (a long list repeats one fault on every line).
std::string SummariseFaults(const std::vector<std::string>& faults, size_t shown = 5);

}  // namespace rpt
