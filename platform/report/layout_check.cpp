#include "platform/report/layout_check.h"

#include <algorithm>
#include <cmath>

#include "platform/report/units.h"
#include "platform/rtl/exceptions.h"

namespace rpt {

namespace {

// Sub-pixel touches of neighbouring texts and rules are no fault.
constexpr double kTolerance = 0.5;

struct TPlacedText {
  const TTextItem* item;
  const TBandPlacement* band;  // nullptr: printed outside any recorded band
  double left, right, top, bottom;
};

std::string Quote(const TPlacedText& t) {
  std::string text = t.item->text;
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return "\"" + text + "\" (" + (t.band != nullptr ? t.band->band : std::string("no band")) + ")";
}

std::vector<TPlacedText> PrintedTexts(const TPage& page) {
  std::vector<const TBandPlacement*> owner(page.items.size(), nullptr);
  for (const TBandPlacement& band : page.bands) {
    for (size_t i = band.first_item; i < band.first_item + band.item_count && i < owner.size(); ++i)
      owner[i] = &band;
  }
  std::vector<TPlacedText> texts;
  for (size_t i = 0; i < page.items.size(); ++i) {
    const auto* item = std::get_if<TTextItem>(&page.items[i]);
    if (item == nullptr || item->ink_width <= 0) continue;
    // The glyphs of a line take about one em; the line gap below them is free.
    const double em = PointsToUnits(item->font.size);
    texts.push_back({item, owner[i], item->ink_x, item->ink_x + item->ink_width, item->y, item->y + em});
  }
  return texts;
}

bool Apart(double a_low, double a_high, double b_low, double b_high) {
  return a_high <= b_low + kTolerance || b_high <= a_low + kTolerance;
}

}  // namespace

void TLayoutAllowances::Add(std::vector<TAllowance>& list, std::string a, std::string b, std::string reason) {
  if (reason.empty()) throw rtl::Exception("a layout allowance needs its reason");
  list.push_back({std::move(a), std::move(b), std::move(reason)});
}

void TLayoutAllowances::AllowOverlap(std::string band_a, std::string band_b, std::string reason) {
  Add(overlaps_, std::move(band_a), std::move(band_b), std::move(reason));
}
void TLayoutAllowances::AllowOutsideBand(std::string band, std::string reason) {
  Add(outside_, std::move(band), std::string(), std::move(reason));
}
void TLayoutAllowances::AllowEmptyTitle(std::string label, std::string reason) {
  Add(empty_titles_, std::move(label), std::string(), std::move(reason));
}

bool TLayoutAllowances::OverlapAllowed(const std::string& band_a, const std::string& band_b) const {
  return std::any_of(overlaps_.begin(), overlaps_.end(), [&](const TAllowance& a) {
    return (a.a == band_a && a.b == band_b) || (a.a == band_b && a.b == band_a);
  });
}
bool TLayoutAllowances::OutsideBandAllowed(const std::string& band) const {
  return std::any_of(outside_.begin(), outside_.end(), [&](const TAllowance& a) { return a.a == band; });
}
bool TLayoutAllowances::EmptyTitleAllowed(const std::string& label) const {
  return std::any_of(empty_titles_.begin(), empty_titles_.end(), [&](const TAllowance& a) { return a.a == label; });
}

std::vector<std::string> CheckLayout(const TPage& page, const TLayoutAllowances& allowances) {
  std::vector<std::string> faults;
  const std::string at = "page " + std::to_string(page.number) + ": ";
  const std::vector<TPlacedText> texts = PrintedTexts(page);

  // Vertical lines and the sides of boxes (table cells, frames): x, top, bottom.
  struct TRule {
    double x, top, bottom;
  };
  std::vector<TRule> rules;
  for (const TPageItem& item : page.items) {
    const auto* line = std::get_if<TLineItem>(&item);
    if (line != nullptr && std::abs(line->x1 - line->x2) < kTolerance)
      rules.push_back({line->x1, std::min(line->y1, line->y2), std::max(line->y1, line->y2)});
    if (const auto* box = std::get_if<TBoxItem>(&item)) {
      rules.push_back({box->x, box->y, box->y + box->height});
      rules.push_back({box->x + box->width, box->y, box->y + box->height});
    }
  }

  const double area_left = page.left_margin, area_right = page.width - page.right_margin;
  const double area_top = page.top_margin, area_bottom = page.height - page.bottom_margin;
  for (size_t i = 0; i < texts.size(); ++i) {
    const TPlacedText& t = texts[i];
    if (t.left < area_left - kTolerance || t.right > area_right + kTolerance || t.top < area_top - kTolerance ||
        t.bottom > area_bottom + kTolerance)
      faults.push_back(at + Quote(t) + " leaves the printable area");
    if (t.band != nullptr) {
      if (t.left < t.band->x - kTolerance || t.right > t.band->x + t.band->width + kTolerance)
        faults.push_back(at + Quote(t) + " crosses the edge of its column");
      else if (!allowances.OutsideBandAllowed(t.band->band) &&
               (t.top < t.band->y - kTolerance || t.bottom > t.band->y + t.band->height + kTolerance))
        faults.push_back(at + Quote(t) + " stands outside its band");
    }
    // Every line of a multi-line text is measured against its control's box, which the band
    // edges alone do not show (a too-wide line of a memo, a block that outgrows its height).
    const TTextItem& item = *t.item;
    if (item.box_right > item.box_left &&
        (t.left < item.box_left - kTolerance || t.right > item.box_right + kTolerance ||
         t.bottom > item.box_bottom + kTolerance))
      faults.push_back(at + Quote(t) + " leaves the box of its text");
    for (const TRule& rule : rules) {
      const bool across = rule.x > t.left + kTolerance && rule.x < t.right - kTolerance;
      if (across && !Apart(t.top, t.bottom, rule.top, rule.bottom)) {
        faults.push_back(at + Quote(t) + " runs over a rule");
        break;
      }
    }
    for (size_t j = i + 1; j < texts.size(); ++j) {
      const TPlacedText& u = texts[j];
      if (Apart(t.left, t.right, u.left, u.right) || Apart(t.top, t.bottom, u.top, u.bottom)) continue;
      if (t.band != nullptr && u.band != nullptr && allowances.OverlapAllowed(t.band->band, u.band->band)) continue;
      faults.push_back(at + Quote(t) + " overlaps " + Quote(u));
    }
  }
  for (const std::string& label : page.empty_titles) {
    if (!allowances.EmptyTitleAllowed(label)) faults.push_back(at + "the title " + label + " is empty");
  }
  return faults;
}

std::vector<std::string> CheckLayout(const std::vector<TPage>& pages, const TLayoutAllowances& allowances) {
  std::vector<std::string> faults;
  for (const TPage& page : pages) {
    std::vector<std::string> more = CheckLayout(page, allowances);
    faults.insert(faults.end(), more.begin(), more.end());
  }
  return faults;
}

std::string SummariseFaults(const std::vector<std::string>& faults, size_t shown) {
  std::vector<std::string> seen;
  std::string text = std::to_string(faults.size()) + " faults";
  for (const std::string& fault : faults) {
    const size_t colon = fault.find(": ");
    const std::string what = colon == std::string::npos ? fault : fault.substr(colon + 2);
    if (seen.size() >= shown || std::find(seen.begin(), seen.end(), what) != seen.end()) continue;
    seen.push_back(what);
    text += "\n" + fault;
  }
  return text;
}

}  // namespace rpt
