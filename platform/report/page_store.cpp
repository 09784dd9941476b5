#include "platform/report/page_store.h"

#include <functional>

#include "platform/rtl/byte_order.h"
#include "platform/rtl/exceptions.h"

namespace rpt {

namespace {

class Writer {
 public:
  void U8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void U32(std::uint32_t v) { rtl::AppendLE(out_, v); }
  void F64(double v) { rtl::AppendLE(out_, v); }
  void Str(const std::string& s) {
    U32(static_cast<std::uint32_t>(s.size()));
    out_ += s;
  }
  std::string& Bytes() { return out_; }

 private:
  std::string out_;
};

class Reader {
 public:
  explicit Reader(const std::string& data) : data_(data) {}
  std::uint8_t U8() {
    Need(1);
    return static_cast<std::uint8_t>(data_[pos_++]);
  }
  std::uint32_t U32() { return Value<std::uint32_t>(); }
  double F64() { return Value<double>(); }
  std::string Str() {
    const std::uint32_t length = U32();
    Need(length);
    std::string s = data_.substr(pos_, length);
    pos_ += length;
    return s;
  }
  // A count of records each at least `min_size` bytes long.
  std::uint32_t Count(size_t min_size) {
    const std::uint32_t count = U32();
    if (static_cast<std::uint64_t>(count) * min_size > data_.size() - pos_) Damaged();
    return count;
  }
  [[noreturn]] static void Damaged() { throw rtl::Exception("Seitenspeicher beschädigt"); }

 private:
  void Need(size_t n) const {
    if (n > data_.size() - pos_) Damaged();
  }
  template <typename T>
  T Value() {
    Need(sizeof(T));
    const T v = rtl::LoadLE<T>(data_.data() + pos_);
    pos_ += sizeof(T);
    return v;
  }
  const std::string& data_;
  size_t pos_ = 0;
};

}  // namespace

void TPageStore::BeginRun(double, double) {
  file_.reset();
  file_.emplace();
  offsets_.assign(1, 0);
  pictures_.clear();
  picture_hashes_.clear();
  complete_ = false;
}

std::uint32_t TPageStore::PictureIndex(const std::shared_ptr<const TPicture>& picture) {
  const std::size_t hash = std::hash<std::string>()(picture->JpegBytes());
  auto [first, last] = picture_hashes_.equal_range(hash);
  for (auto it = first; it != last; ++it) {
    if (pictures_[it->second]->JpegBytes() == picture->JpegBytes()) return it->second;
  }
  const auto index = static_cast<std::uint32_t>(pictures_.size());
  pictures_.push_back(picture);
  picture_hashes_.emplace(hash, index);
  return index;
}

void TPageStore::AddPage(TPage page) {
  if (!file_) BeginRun(page.width, page.height);
  Writer w;
  w.U32(static_cast<std::uint32_t>(page.number));
  w.F64(page.width);
  w.F64(page.height);
  w.U32(static_cast<std::uint32_t>(page.items.size()));
  for (const TPageItem& item : page.items) {
    if (const auto* t = std::get_if<TTextItem>(&item)) {
      w.U8(0);
      for (double v : {t->x, t->y, t->width, t->height}) w.F64(v);
      w.Str(t->text);
      w.Str(t->font.name);
      w.F64(t->font.size);
      w.U8(static_cast<std::uint8_t>((t->font.bold ? 1 : 0) | (t->font.italic ? 2 : 0) | (t->font.underline ? 4 : 0)));
      w.U32(t->font.color);
      w.U8(static_cast<std::uint8_t>(t->alignment));
    } else if (const auto* l = std::get_if<TLineItem>(&item)) {
      w.U8(1);
      for (double v : {l->x1, l->y1, l->x2, l->y2, l->pen_width}) w.F64(v);
      w.U32(l->color);
    } else if (const auto* b = std::get_if<TBoxItem>(&item)) {
      w.U8(2);
      for (double v : {b->x, b->y, b->width, b->height, b->pen_width}) w.F64(v);
      w.U32(b->pen_color);
      w.U8(b->filled ? 1 : 0);
      w.U32(b->fill_color);
    } else {
      const auto& i = std::get<TImageItem>(item);
      w.U8(3);
      for (double v : {i.x, i.y, i.width, i.height}) w.F64(v);
      w.U32(i.picture ? PictureIndex(i.picture) : 0xFFFFFFFFu);
    }
  }
  w.U32(static_cast<std::uint32_t>(page.bands.size()));
  for (const TBandPlacement& band : page.bands) {
    w.Str(band.band);
    w.U32(static_cast<std::uint32_t>(band.column));
    for (double v : {band.x, band.y, band.height}) w.F64(v);
  }
  const std::int64_t offset = offsets_.back();
  file_->WriteAt(offset, w.Bytes().data(), w.Bytes().size());
  offsets_.push_back(offset + static_cast<std::int64_t>(w.Bytes().size()));
}

TPage TPageStore::Page(int index) const {
  if (index < 0 || index + 1 >= static_cast<int>(offsets_.size())) {
    throw rtl::Exception("Seite " + std::to_string(index + 1) + " gibt es nicht");
  }
  const std::int64_t begin = offsets_[static_cast<size_t>(index)];
  std::string data(static_cast<size_t>(offsets_[static_cast<size_t>(index) + 1] - begin), '\0');
  if (file_->ReadAt(begin, data.data(), data.size()) != data.size()) Reader::Damaged();
  Reader r(data);
  TPage page;
  page.number = static_cast<int>(r.U32());
  page.width = r.F64();
  page.height = r.F64();
  const std::uint32_t items = r.Count(1);
  page.items.reserve(items);
  for (std::uint32_t n = 0; n < items; ++n) {
    switch (r.U8()) {
      case 0: {
        TTextItem t;
        t.x = r.F64();
        t.y = r.F64();
        t.width = r.F64();
        t.height = r.F64();
        t.text = r.Str();
        t.font.name = r.Str();
        t.font.size = r.F64();
        const std::uint8_t style = r.U8();
        t.font.bold = style & 1;
        t.font.italic = style & 2;
        t.font.underline = style & 4;
        t.font.color = r.U32();
        const std::uint8_t alignment = r.U8();
        if (alignment > taCenter) Reader::Damaged();
        t.alignment = static_cast<TAlignment>(alignment);
        page.items.emplace_back(std::move(t));
        break;
      }
      case 1: {
        TLineItem l;
        l.x1 = r.F64();
        l.y1 = r.F64();
        l.x2 = r.F64();
        l.y2 = r.F64();
        l.pen_width = r.F64();
        l.color = r.U32();
        page.items.emplace_back(l);
        break;
      }
      case 2: {
        TBoxItem b;
        b.x = r.F64();
        b.y = r.F64();
        b.width = r.F64();
        b.height = r.F64();
        b.pen_width = r.F64();
        b.pen_color = r.U32();
        b.filled = r.U8() != 0;
        b.fill_color = r.U32();
        page.items.emplace_back(b);
        break;
      }
      case 3: {
        TImageItem i;
        i.x = r.F64();
        i.y = r.F64();
        i.width = r.F64();
        i.height = r.F64();
        const std::uint32_t picture = r.U32();
        if (picture != 0xFFFFFFFFu) {
          if (picture >= pictures_.size()) Reader::Damaged();
          i.picture = pictures_[picture];
        }
        page.items.emplace_back(std::move(i));
        break;
      }
      default:
        Reader::Damaged();
    }
  }
  const std::uint32_t bands = r.Count(4 + 4 + 24);
  page.bands.reserve(bands);
  for (std::uint32_t n = 0; n < bands; ++n) {
    TBandPlacement band;
    band.band = r.Str();
    band.column = static_cast<int>(r.U32());
    band.x = r.F64();
    band.y = r.F64();
    band.height = r.F64();
    page.bands.push_back(std::move(band));
  }
  return page;
}

}  // namespace rpt
