#include "platform/qt/report_painter.h"

#include <QPen>
#include <mutex>
#include <unordered_map>

#include "platform/qt/report_font_metrics.h"
#include "platform/report/units.h"
#include "platform/rtl/paths.h"

namespace qtfe {

namespace {

constexpr int kTextPixels = 1000;  // as TQtFontMetrics measures

QColor ToColor(std::uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

QImage Decode(const gfx::TPicture& picture) {
  std::vector<std::uint8_t> rgb = picture.DecodeRgb();
  if (rgb.empty()) return QImage();
  QImage image(rgb.data(), picture.Width(), picture.Height(), picture.Width() * 3, QImage::Format_RGB888);
  return image.copy();  // detach from the buffer that goes out of scope
}

// Equal pictures (a logo on every letter, a breed picture loaded once per breed) become the
// same QImage, which the PDF writer then embeds once.
QImage ToImage(const gfx::TPicture& picture) {
  static std::mutex mutex;
  static std::unordered_map<std::string, QImage> cache;
  constexpr size_t kCacheSize = 32;
  std::lock_guard lock(mutex);
  auto it = cache.find(picture.JpegBytes());
  if (it != cache.end()) return it->second;
  if (cache.size() >= kCacheSize) cache.clear();
  QImage image = Decode(picture);
  cache.emplace(picture.JpegBytes(), image);
  return image;
}

struct Painter {
  QPainter& painter;
  double scale;

  QRectF Rect(double x, double y, double w, double h) const { return QRectF(x * scale, y * scale, w * scale, h * scale); }
  QPen Pen(double width, std::uint32_t color) const {
    QPen pen(ToColor(color));
    pen.setWidthF(std::max(0.0, width) * scale);
    return pen;
  }

  void operator()(const rpt::TTextItem& item) const {
    // Text is drawn at the size the layout measured it at (1000 pixels, no hinting) and
    // scaled down, so glyph advances are not rounded to device pixels and runs of different
    // fonts meet where the layout put them.
    QFont font = ReportQFont(item.font);
    font.setPixelSize(kTextPixels);
    const double k = rpt::PointsToUnits(item.font.size > 0 ? item.font.size : 1) * scale / kTextPixels;
    painter.save();
    painter.setFont(font);
    painter.setPen(ToColor(item.font.color));
    painter.translate(item.x * scale, item.y * scale);
    painter.scale(k, k);
    int flags = Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine;
    flags |= item.alignment == rpt::taRightJustify ? Qt::AlignRight
             : item.alignment == rpt::taCenter     ? Qt::AlignHCenter
                                                   : Qt::AlignLeft;
    painter.drawText(QRectF(0, 0, item.width * scale / k, item.height * scale / k), flags,
                     QString::fromStdString(item.text));
    painter.restore();
  }
  void operator()(const rpt::TLineItem& item) const {
    painter.setPen(Pen(item.pen_width, item.color));
    painter.drawLine(QPointF(item.x1 * scale, item.y1 * scale), QPointF(item.x2 * scale, item.y2 * scale));
  }
  void operator()(const rpt::TBoxItem& item) const {
    painter.setPen(Pen(item.pen_width, item.pen_color));
    painter.setBrush(item.filled ? QBrush(ToColor(item.fill_color)) : QBrush(Qt::NoBrush));
    painter.drawRect(Rect(item.x, item.y, item.width, item.height));
    painter.setBrush(Qt::NoBrush);
  }
  void operator()(const rpt::TImageItem& item) const {
    if (!item.picture) return;
    QImage image = ToImage(*item.picture);
    if (!image.isNull()) painter.drawImage(Rect(item.x, item.y, item.width, item.height), image);
  }
};

}  // namespace

void PaintReportPage(QPainter& painter, const rpt::TPage& page, double scale) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  Painter paint{painter, scale};
  for (const rpt::TPageItem& item : page.items) std::visit(paint, item);
  painter.restore();
}

QImage RenderReportPage(const rpt::TPage& page, double dpi) {
  const double scale = dpi / 96.0;
  QImage image(static_cast<int>(page.width * scale + 0.5), static_cast<int>(page.height * scale + 0.5),
               QImage::Format_RGB32);
  const int dots_per_meter = static_cast<int>(dpi / 0.0254 + 0.5);
  image.setDotsPerMeterX(dots_per_meter);
  image.setDotsPerMeterY(dots_per_meter);
  image.fill(Qt::white);
  QPainter painter(&image);
  PaintReportPage(painter, page, scale);
  return image;
}

bool SaveReportPagePng(const rpt::TPage& page, const std::string& path, double dpi) {
  return RenderReportPage(page, dpi).save(QString::fromStdString(rtl::MapPath(path)), "PNG");
}

}  // namespace qtfe
