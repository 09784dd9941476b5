#include "platform/report/report_controls.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/report/jpeg_test_support.h"
#include "platform/report/layout_check.h"
#include "platform/report/quick_rep.h"
#include "platform/report/report_test_support.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/testing/temp_folder.h"

namespace rpt {
namespace {

using testing::MakeData;

// Renders one band of `report` for the first record and returns the page's items.
std::vector<TPageItem> RenderOnce(TQuickRep& report) {
  TPageCollector pages;
  report.Run(pages);
  return pages.Pages().at(0).items;
}

TEST(ReportControls, DatabaseTextWithDisplayMasks) {
  auto data = MakeData({{"A", "", 1234, 1234.5}, {"", "", 0, 0}});
  struct Case {
    const char* field;
    const char* mask;
    const char* first;
    const char* second;
  } cases[] = {
      {"BETRAG", "0.00", "1234,50", "0,00"},     {"BETRAG", "#,##0.00", "1.234,50", "0,00"},
      {"N", "#,###", "1.234", ""},               {"N", "#", "1234", ""},
      {"BETRAG", "", "1234,5", "0"},             {"G1", "", "A", ""},
  };
  for (const Case& c : cases) {
    TQuickRep report;
    testing::SmallPage(report, 1);
    report.SetDataSet(data.get());
    TQRBand& detail = report.AddBand("D", rbDetail);
    TQRDBText& text = detail.Add<TQRDBText>("T");
    text.SetDataSet(data.get());
    text.SetDataField(c.field);
    text.SetMask(c.mask);
    TPageCollector pages;
    report.Run(pages);
    EXPECT_THAT(pages.Pages().at(0).Texts(), ::testing::ElementsAre(c.first, c.second)) << c.field << " " << c.mask;
  }
}

TEST(ReportControls, LabelsAutoSizeAndAlign) {
  TQuickRep report;
  testing::SmallPage(report, 1);
  TQRBand& detail = report.AddBand("D", rbDetail);
  TQRLabel& left = detail.Add<TQRLabel>("L");
  left.SetCaption("abcd");  // 10 pt: 6.67 units a character
  left.SetAutoSize(true);
  left.SetLeft(10);
  TQRLabel& right = detail.Add<TQRLabel>("R");
  right.SetCaption("ab");
  right.SetAutoSize(true);
  right.SetAlignment(taRightJustify);
  right.SetBounds(100, 0, 50, 10);
  TQRLabel& centred = detail.Add<TQRLabel>("C");
  centred.SetCaption("Mitte");
  centred.SetAlignToBand(true);
  centred.SetAlignment(taCenter);
  std::vector<TPageItem> items = RenderOnce(report);
  const auto& a = std::get<TTextItem>(items[0]);
  EXPECT_NEAR(a.width, 4 * 20.0 / 3, 1e-9);
  const auto& b = std::get<TTextItem>(items[1]);
  EXPECT_NEAR(b.x + b.width, 150, 1e-9);
  const auto& c = std::get<TTextItem>(items[2]);
  EXPECT_DOUBLE_EQ(c.width, 288);
  EXPECT_EQ(c.alignment, taCenter);
  EXPECT_NEAR(report.TextWidth(TFont{}, "äöü"), 20, 1e-9);  // characters, not bytes
}

TEST(ReportControls, ALongTextIsFittedToItsBox) {
  struct Case {
    std::string text;
    double size;       // the size it prints at
    size_t lines;      // text items, one a line
  };
  const std::vector<Case> cases = {
      {"Zwerg", 10, 1},
      {"Zwerg-Wyandotten gelb", 7.0, 1},                                  // 21 characters: 140 at 10 pt
      {"Zwerg-Wyandotten blaugesäumt", 7.0, 2},  // still too wide at the floor
      {"Zwerg-Wyandotten-weiß-schwarzcolumbia-gesäumt-gestreift", 7.0, 3},  // no blank: cut by characters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TQuickRep report;
    testing::SmallPage(report, 1);
    TQRBand& detail = report.AddBand("D", rbDetail);
    detail.SetHeight(16);
    TQRLabel& label = detail.Add<TQRLabel>("L");
    label.SetBounds(20, 2, 100, 14);
    label.SetAlignment(taCenter);
    label.SetFitFloor(7);
    label.SetCaption(c.text);
    TPageCollector pages;
    report.Run(pages);
    const TPage& page = pages.Pages().at(0);
    ASSERT_EQ(page.items.size(), c.lines);
    std::string joined;
    for (const TPageItem& item : page.items) {
      const auto& t = std::get<TTextItem>(item);
      EXPECT_DOUBLE_EQ(t.font.size, c.size);
      EXPECT_GE(t.ink_x, 20 - 1e-6);
      EXPECT_LE(t.ink_x + t.ink_width, 120 + 1e-6);
      joined += t.text;
    }
    std::string expected = c.text;
    std::erase(expected, ' ');
    std::erase(joined, ' ');
    EXPECT_EQ(joined, expected) << "nothing is lost";
    const double printed = c.lines > 1 ? 2 + c.lines * PointsToUnits(c.size) * 1.25 : 0;
    EXPECT_NEAR(page.bands.at(0).height, std::max(16.0, printed), 1e-6) << "the band grows to hold the lines";
    EXPECT_THAT(CheckLayout(page), ::testing::IsEmpty());
  }
}

TEST(ReportControls, AMemosLinesAreFittedToItsBoxAtOneSize) {
  struct Case {
    std::string second;  // the first line is "Kreisschau"
    double size;
    size_t lines;
  };
  const std::vector<Case> cases = {
      {"Zwerg", 10, 2},
      {"Zwerg-Wyandotten gelb", 7.0, 2},         // 140 at 10 pt: both lines smaller
      {"Zwerg-Wyandotten blaugesäumt", 7.0, 3},  // still too wide at the floor: wrapped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    TQuickRep report;
    testing::SmallPage(report, 1);
    TQRBand& detail = report.AddBand("D", rbDetail);
    detail.SetHeight(60);
    TQRMemo& memo = detail.Add<TQRMemo>("M");
    memo.SetBounds(20, 2, 100, 40);
    memo.SetAlignment(taCenter);
    memo.SetFitFloor(7);
    memo.SetLines("Kreisschau\n" + c.second);
    TPageCollector pages;
    report.Run(pages);
    const TPage& page = pages.Pages().at(0);
    ASSERT_EQ(page.items.size(), c.lines);
    for (const TPageItem& item : page.items) EXPECT_DOUBLE_EQ(std::get<TTextItem>(item).font.size, c.size);
    EXPECT_THAT(CheckLayout(page), ::testing::IsEmpty());
  }
}

TEST(ReportControls, SystemDataShapesAndImages) {
  rtl::SetClockForTests(rtl::EncodeDate(2026, 3, 7));
  TQuickRep report;
  testing::SmallPage(report, 1);
  TQRBand& detail = report.AddBand("D", rbDetail);
  detail.Add<TQRSysData>("P").SetText("Seite: ");
  detail.Add<TQRSysData>("T").SetData(qrsDate);
  TQRShape& line = detail.Add<TQRShape>("H");
  line.SetShape(qrsHorLine);
  line.SetBounds(0, 10, 100, 4);
  TQRShape& box = detail.Add<TQRShape>("B");
  box.SetBounds(5, 6, 7, 8);
  TQRImage& image = detail.Add<TQRImage>("I");
  image.SetBounds(0, 0, 230, 101);
  image.SetCenter(true);
  image.SetPicture(TPicture::FromJpeg(testing::MakeJpeg(400, 100)));
  std::vector<TPageItem> items = RenderOnce(report);
  rtl::ResetClockForTests();
  EXPECT_EQ(std::get<TTextItem>(items[0]).text, "Seite: 1");
  EXPECT_EQ(std::get<TTextItem>(items[1]).text, "07.03.2026");
  const auto& l = std::get<TLineItem>(items[2]);
  EXPECT_DOUBLE_EQ(l.y1, 12);
  EXPECT_DOUBLE_EQ(l.x2, 100);
  EXPECT_DOUBLE_EQ(std::get<TBoxItem>(items[3]).height, 8);
  // 400 x 100 shrinks to 230 x 57.5, centred in the box.
  const auto& i = std::get<TImageItem>(items[4]);
  EXPECT_DOUBLE_EQ(i.width, 230);
  EXPECT_DOUBLE_EQ(i.height, 57.5);
  EXPECT_DOUBLE_EQ(i.y, (101 - 57.5) / 2);
}

// A dashed rule, across or down, prints as its dashes; the last one ends with the rule.
TEST(ReportControls, DashedRulesPrintTheirDashes) {
  TQuickRep report;
  testing::SmallPage(report, 1);
  TQRBand& detail = report.AddBand("D", rbDetail);
  TQRShape& across = detail.Add<TQRShape>("H");
  across.SetShape(qrsHorLine);
  across.SetBounds(0, 10, 23, 2);
  across.SetDashed(true);
  TQRShape& down = detail.Add<TQRShape>("V");
  down.SetShape(qrsVertLine);
  down.SetBounds(40, 0, 2, 12);
  down.SetDashed(true);
  std::vector<std::string> dashes;
  for (const TPageItem& item : RenderOnce(report))
    if (const auto* l = std::get_if<TLineItem>(&item))
      dashes.push_back(std::to_string(static_cast<int>(l->x1)) + "," +
                       std::to_string(static_cast<int>(l->y1)) + "-" +
                       std::to_string(static_cast<int>(l->x2)) + "," +
                       std::to_string(static_cast<int>(l->y2)));
  EXPECT_EQ(dashes, (std::vector<std::string>{"0,11-6,11", "10,11-16,11", "20,11-23,11",
                                              "41,0-41,6", "41,10-41,12"}));
}

TEST(ReportControls, PictureFromFileAndItsFailures) {
  const kwtest::ScopedTempFolder folder("rpt_pic_");
  const std::filesystem::path dir = folder.Path();
  std::string jpeg = testing::MakeJpeg(30, 20);
  std::ofstream((dir / "Rasse.jpg").string(), std::ios::binary) << jpeg;
  std::ofstream((dir / "kaputt.jpg").string(), std::ios::binary) << jpeg.substr(0, jpeg.size() / 2);
  std::ofstream((dir / "text.jpg").string(), std::ios::binary) << "kein Bild";
  TQRImage image("I");
  image.LoadFromFile((dir / "Rasse.jpg").string());
  ASSERT_TRUE(image.Picture());
  EXPECT_EQ(image.Picture()->Width(), 30);
  EXPECT_EQ(image.Picture()->Height(), 20);
  EXPECT_EQ(image.Picture()->DecodeRgb().size(), 30u * 20 * 3);
  for (const char* bad : {"fehlt.jpg", "kaputt.jpg", "text.jpg"}) {
    EXPECT_THROW(image.LoadFromFile((dir / bad).string()), rtl::Exception) << bad;
    EXPECT_EQ(image.Picture()->Width(), 30) << "a failed load keeps the previous picture";
  }
}

}  // namespace
}  // namespace rpt
