// Output of the page model through Qt: PDF checked with pdftotext, PNG, fonts, preview.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/qt/pdf_writer.h"
#include "platform/qt/preview_window.h"
#include "platform/qt/report_font_metrics.h"
#include "platform/qt/report_painter.h"
#include "platform/qt/report_printer.h"
#include "platform/qt/report_qt_test_support.h"
#include "platform/report/jpeg_test_support.h"
#include "platform/report/sample_catalogue.h"
#include "platform/report/units.h"
#include "platform/testing/snapshot_support.h"

namespace qtfe {
namespace {

using kwtest::RunCommand;

class ReportOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::EnsureQtApplication();
    dir_ = std::filesystem::temp_directory_path() / ("rpt_qt_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    picture_ = (dir_ / "Rasse.jpg").string();
    std::ofstream(picture_, std::ios::binary) << rpt::testing::MakeJpeg(230, 101, 0xC08040);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
  std::string picture_;
};

TEST_F(ReportOutputTest, QtMetricsMeasureTheLiberationFonts) {
  TQtFontMetrics metrics;
  rpt::TFont arial;
  EXPECT_EQ(ReportFontFamily("Arial"), "Liberation Sans");
  EXPECT_EQ(ReportFontFamily("Times New Roman"), "Liberation Serif");
  EXPECT_EQ(ReportFontFamily("Roman 10cpi"), "Liberation Mono");
  const double w10 = metrics.TextWidth(arial, "Meier-Schulz Karl-Heinz");
  arial.size = 20;
  const double w20 = metrics.TextWidth(arial, "Meier-Schulz Karl-Heinz");
  EXPECT_GT(w10, 100);
  EXPECT_LT(w10, 160);
  EXPECT_NEAR(w20, 2 * w10, 0.01 * w10);
  EXPECT_LT(metrics.TextWidth(arial, "iiii"), metrics.TextWidth(arial, "WWWW"));
  EXPECT_GT(metrics.LineHeight(arial), rpt::PointsToUnits(20));
}

TEST_F(ReportOutputTest, PdfCarriesUmlautsAmountsEmbeddedFontsAndThePicture) {
  rpt::testing::SampleCatalogue sample(200, 20, picture_);
  sample.report.SetFontMetrics(std::make_shared<TQtFontMetrics>());
  const std::string pdf = (dir_ / "katalog.pdf").string();
  TPdfSink sink(pdf);
  const int pages = sample.report.Run(sink);
  ASSERT_GE(pages, 2);
  EXPECT_FALSE(std::filesystem::exists(pdf + ".tmp"));
  const std::string text = RunCommand("pdftotext -layout '" + pdf + "' -");
  EXPECT_NE(text.find("Katalog der Geflügelausstellung"), std::string::npos) << text.substr(0, 500);
  EXPECT_NE(text.find("Müller Jürgen"), std::string::npos);
  EXPECT_NE(text.find("Groß Heinz-Günter"), std::string::npos);
  EXPECT_NE(text.find("1.234,50"), std::string::npos);
  EXPECT_NE(text.find("Seite: " + std::to_string(pages)), std::string::npos);
  const std::string info = RunCommand("pdfinfo '" + pdf + "'");
  EXPECT_THAT(info, ::testing::ContainsRegex("Pages: +" + std::to_string(pages) + "\n"));
  EXPECT_THAT(info, ::testing::HasSubstr("595 x 842 pts (A4)"));
  // pdffonts: name, type, encoding, then "emb" yes/no for each font.
  const std::string fonts = RunCommand("pdffonts '" + pdf + "'");
  EXPECT_THAT(fonts, ::testing::ContainsRegex("LiberationSans-Bold +CID TrueType +Identity-H +yes"));
  EXPECT_THAT(fonts, ::testing::ContainsRegex("LiberationSans +CID TrueType +Identity-H +yes"));
  EXPECT_THAT(fonts, ::testing::Not(::testing::ContainsRegex("Identity-H +no")));
  EXPECT_NE(RunCommand("pdfimages -list '" + pdf + "'").find("image"), std::string::npos);
}

TEST_F(ReportOutputTest, PagePngShowsTextPictureAndLines) {
  rpt::testing::SampleCatalogue sample(60, 20, picture_);
  sample.report.SetFontMetrics(std::make_shared<TQtFontMetrics>());
  rpt::TPageCollector pages;
  sample.report.Run(pages);
  const rpt::TPage& page = pages.Pages().at(0);
  const std::string png = (dir_ / "seite1.png").string();
  ASSERT_TRUE(SaveReportPagePng(page, png, 96));
  if (const char* keep = std::getenv("KW_REPORT_PNG")) std::filesystem::copy_file(png, keep,
                                                       std::filesystem::copy_options::overwrite_existing);
  QImage image(QString::fromStdString(png));
  ASSERT_EQ(image.width(), 794);  // 210 mm at 96 dpi
  ASSERT_EQ(image.height(), 1123);
  // The picture of the first breed stands at (38 + 4, 38 + 30 + 4) in its colour.
  QColor inside = image.pixelColor(38 + 4 + 115, 38 + 30 + 4 + 50);
  EXPECT_NEAR(inside.red(), 0xC0, 12);
  EXPECT_NEAR(inside.blue(), 0x40, 12);
  // The divider line at 274 is dark; text makes the first column's lines non-white.
  EXPECT_LT(image.pixelColor(274, 600).lightness(), 128);
  int dark = 0;
  for (int y = 180; y < 400; ++y) {
    for (int x = 40; x < 270; ++x) dark += image.pixelColor(x, y).lightness() < 128;
  }
  EXPECT_GT(dark, 300);
}

TEST_F(ReportOutputTest, PreviewBrowsesZoomsAndSaves) {
  rpt::testing::SampleCatalogue sample(400, 25, picture_);
  TPreviewWindow preview(sample.report);
  EXPECT_EQ(preview.PageCount(), 0);
  ASSERT_TRUE(preview.LayOut());
  ASSERT_GE(preview.PageCount(), 2);
  preview.ShowPage(99);
  EXPECT_EQ(preview.CurrentPage(), preview.PageCount() - 1);
  preview.ShowPage(-1);
  EXPECT_EQ(preview.CurrentPage(), 0);
  preview.SetZoom(2);
  EXPECT_EQ(preview.Zoom(), 2);
  for (const char* name : {"liste.csv", "liste.txt", "liste.xlsx", "liste.pdf"}) {
    preview.SaveAs((dir_ / name).string());
    EXPECT_GT(std::filesystem::file_size(dir_ / name), 100u) << name;
  }
  EXPECT_THROW(preview.SaveAs((dir_ / "liste.doc").string()), rtl::Exception);
}

TEST_F(ReportOutputTest, PrinterGetsEveryPageOnTheReportsPaper) {
  // A printer that prints into a PDF file stands in for a real one.
  rpt::testing::SampleCatalogue sample(300, 25, picture_);
  sample.report.Page().SetPaperSize(rpt::psA5);
  sample.report.Page().SetColumns(1);
  const std::string pdf = (dir_ / "drucker.pdf").string();
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf));
  TPrinterSink sink(printer);
  const int pages = sample.report.Run(sink);
  const std::string info = RunCommand("pdfinfo '" + pdf + "'");
  EXPECT_THAT(info, ::testing::ContainsRegex("Pages: +" + std::to_string(pages) + "\n"));
  EXPECT_THAT(info, ::testing::HasSubstr("420 x 595 pts (A5)"));
  EXPECT_THAT(RunCommand("pdftotext '" + pdf + "' -"), ::testing::HasSubstr("Weiß Dörte"));
}

TEST_F(ReportOutputTest, SpreadsheetHoldsTextsAndAmountsAsNumbers) {
  rpt::testing::SampleCatalogue sample(30, 25, picture_);
  TPreviewWindow preview(sample.report);
  ASSERT_TRUE(preview.LayOut());
  const std::string xlsx = (dir_ / "liste.xlsx").string();
  preview.SaveAs(xlsx);
  // Streaming (constant-memory) workbooks keep their strings inline in the sheet.
  const std::string sheet = RunCommand("unzip -p '" + xlsx + "' xl/worksheets/sheet1.xml");
  EXPECT_THAT(sheet, ::testing::HasSubstr("Müller Jürgen"));
  EXPECT_THAT(sheet, ::testing::HasSubstr("<v>1234.5</v>"));
  EXPECT_THAT(sheet, ::testing::Not(::testing::HasSubstr("1.234,50")));
}

TEST_F(ReportOutputTest, ClosingThePreviewDuringTheLayoutStopsTheRun) {
  rpt::testing::SampleCatalogue sample(3000, 25, picture_);
  TPreviewWindow preview(sample.report);
  int pages_when_closed = 0;
  sample.report.FindBand("QRBdFooter")->AfterPrint = [&](rpt::TQRCustomBand&, bool) {
    if (sample.report.PageNumber() == 3) {
      preview.reject();
      pages_when_closed = 3;
    }
  };
  EXPECT_FALSE(preview.LayOut());
  EXPECT_EQ(pages_when_closed, 3);
  EXPECT_EQ(preview.PageCount(), 3);
}

}  // namespace
}  // namespace qtfe
