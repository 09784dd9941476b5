/*
 * Maps a prize designation to a range of slots by exact name or by prefix. Both section functions
 * share the E and Z tests and differ in the start of the Z range and in what they do with an
 * unknown designation.
 */
#include "app/judges/prize_sections.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace kw {
namespace {

bool StartsWith(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

bool IsEPrize(const std::string& d) { return StartsWith(d, "SE") || d == "SVE" || d == "SEW" || d == "RE"; }
bool IsZPrize(const std::string& d) { return StartsWith(d, "SZ") || d == "SVZ" || d == "RZ"; }

}  // namespace

// Tests from the highest start down, so Z sections starting at 21 or 22 give the same message.
std::string TSlotSection::FullMessage() const {
  if (first >= 21) return "SZ.. usw konnten nicht untergebracht werden";
  if (first >= 11) return "SE.. usw konnten nicht untergebracht werden";
  return "SVB.. usw konnten nicht untergebracht werden";
}

std::optional<TSlotSection> CorrectionSection(const std::string& d) {
  // The size must equal the number of names: spare elements would be empty and match an empty
  // designation.
  static constexpr std::array<std::string_view, 18> kBands = {
      "BLP", "BM",  "BMJ", "EB",  "LJVEB", "BJLP",  "LP",    "LVPW",  "LPW",
      "LVEB", "SVB", "SVG", "VDRPB", "VHGEB", "VHGJB", "VHGWM", "VZVEB", "VZVTB"};
  if (std::find(kBands.begin(), kBands.end(), d) != kBands.end()) return TSlotSection{1, 10};
  if (IsEPrize(d)) return TSlotSection{11, 20};
  if (IsZPrize(d)) return TSlotSection{21, 30};
  return std::nullopt;
}

TSlotSection DistributionSection(const std::string& d) {
  if (IsEPrize(d)) return {11, 20};
  if (IsZPrize(d)) return {22, 30};
  return {1, 10};
}

}  // namespace kw
