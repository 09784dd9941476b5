// The three sections of a judge's 30 prize slots and which section a designation belongs to.
#pragma once

#include <optional>
#include <string>

namespace kw {

struct TSlotSection {
  int first = 0;
  int last = 0;
  // The message when the section has no free slot left.
  std::string FullMessage() const;
  bool operator==(const TSlotSection&) const = default;
};

// Where the correction window copies a donated prize: its named band, medal and plaque prizes to
// slots 1-10, the SE prizes to 11-20, the SZ prizes to 21-30; any other designation is not copied.
std::optional<TSlotSection> CorrectionSection(const std::string& designation);

// Where the distribution puts a donated prize: SE prizes to 11-20, SZ prizes to 22-30 (slot 21
// holds the show's own Z), every other designation to 1-10.
TSlotSection DistributionSection(const std::string& designation);

}  // namespace kw
