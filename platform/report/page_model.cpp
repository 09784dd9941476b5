#include "platform/report/page_model.h"

#include <algorithm>
#include <sstream>

namespace rpt {

std::vector<std::string> TPage::Texts() const {
  std::vector<std::string> texts;
  for (const TPageItem& item : items) {
    if (const auto* text = std::get_if<TTextItem>(&item)) texts.push_back(text->text);
  }
  return texts;
}

namespace {

bool SameItem(const TTextItem& a, const TTextItem& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height && a.text == b.text &&
         a.font == b.font && a.alignment == b.alignment && a.ink_x == b.ink_x && a.ink_width == b.ink_width &&
         a.box_left == b.box_left && a.box_right == b.box_right && a.box_bottom == b.box_bottom;
}
bool SameItem(const TLineItem& a, const TLineItem& b) {
  return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.pen_width == b.pen_width &&
         a.color == b.color;
}
bool SameItem(const TBoxItem& a, const TBoxItem& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height && a.pen_width == b.pen_width &&
         a.pen_color == b.pen_color && a.filled == b.filled && a.fill_color == b.fill_color;
}
bool SameItem(const TImageItem& a, const TImageItem& b) {
  if (a.x != b.x || a.y != b.y || a.width != b.width || a.height != b.height) return false;
  if (a.picture == b.picture) return true;
  return a.picture && b.picture && a.picture->JpegBytes() == b.picture->JpegBytes();
}

bool SameItem(const TPageItem& a, const TPageItem& b) {
  if (a.index() != b.index()) return false;
  return std::visit(
      [&b](const auto& item) { return SameItem(item, std::get<std::decay_t<decltype(item)>>(b)); }, a);
}

std::string Describe(const TPageItem& item) {
  std::ostringstream out;
  if (const auto* text = std::get_if<TTextItem>(&item)) {
    out << "text \"" << text->text << "\" at " << text->x << "," << text->y;
  } else if (const auto* line = std::get_if<TLineItem>(&item)) {
    out << "line " << line->x1 << "," << line->y1 << "-" << line->x2 << "," << line->y2;
  } else if (const auto* box = std::get_if<TBoxItem>(&item)) {
    out << "box " << box->x << "," << box->y << " " << box->width << "x" << box->height;
  } else {
    const auto& image = std::get<TImageItem>(item);
    out << "picture " << image.x << "," << image.y << " " << image.width << "x" << image.height;
  }
  return out.str();
}

std::string BandOf(const TPage& page, size_t item) {
  for (const TBandPlacement& band : page.bands) {
    if (item >= band.first_item && item < band.first_item + band.item_count) return band.band;
  }
  return "-";
}

std::string Placement(const TBandPlacement& band) {
  std::ostringstream out;
  out << band.band << " column " << band.column << " at " << band.x << "," << band.y << " " << band.width << "x"
      << band.height << " items " << band.first_item << "+" << band.item_count;
  return out.str();
}

std::string PageDifference(const TPage& a, const TPage& b) {
  std::ostringstream out;
  if (a.number != b.number || a.width != b.width || a.height != b.height || a.left_margin != b.left_margin ||
      a.top_margin != b.top_margin || a.right_margin != b.right_margin || a.bottom_margin != b.bottom_margin) {
    return "number or paper differs";
  }
  const size_t items = std::min(a.items.size(), b.items.size());
  for (size_t i = 0; i < items; ++i) {
    if (!SameItem(a.items[i], b.items[i])) {
      out << "item " << i + 1 << " (band " << BandOf(b, i) << "): " << Describe(b.items[i]) << " where the first run had "
          << Describe(a.items[i]);
      return out.str();
    }
  }
  if (a.items.size() != b.items.size()) {
    out << b.items.size() << " items where the first run had " << a.items.size();
    return out.str();
  }
  const size_t bands = std::min(a.bands.size(), b.bands.size());
  for (size_t i = 0; i < bands; ++i) {
    const TBandPlacement& x = a.bands[i];
    const TBandPlacement& y = b.bands[i];
    if (x.band != y.band || x.column != y.column || x.x != y.x || x.y != y.y || x.height != y.height ||
        x.width != y.width || x.first_item != y.first_item || x.item_count != y.item_count) {
      return "band " + Placement(y) + " where the first run had " + Placement(x);
    }
  }
  if (a.bands.size() != b.bands.size()) {
    out << b.bands.size() << " bands where the first run had " << a.bands.size();
    return out.str();
  }
  if (a.empty_titles != b.empty_titles) return "other headings without text";
  return "";
}

}  // namespace

std::string FirstDifference(const std::vector<TPage>& first, const std::vector<TPage>& second) {
  const size_t pages = std::min(first.size(), second.size());
  for (size_t p = 0; p < pages; ++p) {
    const std::string difference = PageDifference(first[p], second[p]);
    if (!difference.empty()) return "page " + std::to_string(p + 1) + ", " + difference;
  }
  if (first.size() != second.size()) {
    return std::to_string(second.size()) + " pages where the first run had " + std::to_string(first.size());
  }
  return "";
}

}  // namespace rpt
