#include "platform/report/text_export.h"

#include <cmath>
#include <cstdio>

#include "platform/report/export_lines.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/utf8_string.h"

namespace rpt {

namespace {
constexpr double kUnitsPerChar = 8.0;  // 12 characters per inch

std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  }
  return text;
}
}  // namespace

std::string CsvField(std::string_view value) {
  if (value.find_first_of(";\"\r\n") == std::string_view::npos) return std::string(value);
  std::string out = "\"";
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

TFileExportSink::TFileExportSink(const std::string& path) : path_(rtl::MapPath(path)), temp_(path_ + ".tmp") {}

TFileExportSink::~TFileExportSink() {
  if (!finished_) {
    out_.close();
    std::remove(temp_.c_str());
  }
}

void TFileExportSink::BeginRun(double, double) {
  out_.open(temp_, std::ios::binary | std::ios::trunc);
  if (!out_) throw rtl::Exception("Datei \"" + path_ + "\" kann nicht angelegt werden");
}

void TFileExportSink::AddPage(TPage page) {
  out_ << rtl::Utf8ToCp1252(PageText(page));
  if (!out_) throw rtl::Exception("Datei \"" + path_ + "\" kann nicht geschrieben werden");
}

void TFileExportSink::EndRun() {
  if (!out_.is_open()) BeginRun(0, 0);  // an empty run still leaves an (empty) file
  out_.flush();
  const bool ok = static_cast<bool>(out_);
  out_.close();
  if (!ok || std::rename(temp_.c_str(), path_.c_str()) != 0) {
    std::remove(temp_.c_str());
    throw rtl::Exception("Datei \"" + path_ + "\" kann nicht geschrieben werden");
  }
  finished_ = true;
}

std::string TTextExportSink::PageText(const TPage& page) const {
  std::string out;
  for (const TExportLine& line : GatherLines(page)) {
    std::string text;
    size_t length = 0;  // in characters
    for (const TTextItem* item : line.items) {
      std::string value = OneLine(item->text);
      const long chars = static_cast<long>(rtl::Utf8Length(value));
      long start = std::lround(item->x / kUnitsPerChar);
      if (item->alignment == taRightJustify) start = std::lround((item->x + item->width) / kUnitsPerChar) - chars;
      if (item->alignment == taCenter) start = std::lround((item->x + item->width / 2) / kUnitsPerChar) - chars / 2;
      long min_start = length == 0 ? 0 : static_cast<long>(length) + 1;
      if (start < min_start) start = min_start;
      text.append(static_cast<size_t>(start) - length, ' ');
      text += value;
      length = static_cast<size_t>(start + chars);
    }
    out += text + "\r\n";
  }
  return out;
}

std::string TCsvExportSink::PageText(const TPage& page) const {
  std::string out;
  for (const TExportLine& line : GatherLines(page)) {
    for (size_t i = 0; i < line.items.size(); ++i) {
      if (i > 0) out += ';';
      out += CsvField(line.items[i]->text);
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace rpt
