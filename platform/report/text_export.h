// Text and CSV (";") export of a run, written in cp1252 with CRLF line ends. The file is
// written under a temporary name beside the target and renamed when the run completes, so
// a failed run leaves no half-written file and an older file stays as it was.
#pragma once

#include <fstream>
#include <string>
#include <string_view>

#include "platform/report/page_model.h"

namespace rpt {

// A field of a ";"-separated file: a value holding ";", '"' or a line break is quoted, inner
// quotes doubled; any other value stands as it is.
std::string CsvField(std::string_view value);

class TFileExportSink : public TPageSink {
 public:
  // `path` is a program path (mapped through rtl::MapPath).
  explicit TFileExportSink(const std::string& path);
  ~TFileExportSink() override;
  void BeginRun(double, double) override;
  void AddPage(TPage page) override;
  void EndRun() override;

 protected:
  virtual std::string PageText(const TPage& page) const = 0;

 private:
  std::string path_;
  std::string temp_;
  std::ofstream out_;
  bool finished_ = false;
};

// Lines laid out in characters of a 12-cpi grid, so columns stay where they printed.
class TTextExportSink : public TFileExportSink {
 public:
  using TFileExportSink::TFileExportSink;

 protected:
  std::string PageText(const TPage& page) const override;
};

// One record per printed line, fields in their left-to-right order separated by ";"; a field
// holding ";", '"' or a line break is quoted with doubled quotes.
class TCsvExportSink : public TFileExportSink {
 public:
  using TFileExportSink::TFileExportSink;

 protected:
  std::string PageText(const TPage& page) const override;
};

}  // namespace rpt
