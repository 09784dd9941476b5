#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/report/quick_rep.h"
#include "platform/report/report_test_support.h"
#include "platform/report/text_export.h"
#include "platform/report/xlsx_export.h"
#include "platform/rtl/exceptions.h"
#include "platform/testing/temp_folder.h"

namespace rpt {
namespace {

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = testing::MakeData({{"Müller", "", 1, 1234.5}, {"Bär; \"Hans\"", "", 2, 7}});
    testing::SmallPage(report_, 1);
    report_.SetDataSet(data_.get());
    TQRBand& detail = report_.AddBand("D", rbDetail);
    TQRDBText& name = detail.Add<TQRDBText>("NAME");
    name.SetDataSet(data_.get());
    name.SetDataField("G1");
    name.SetBounds(8, 0, 80, 16);
    TQRDBText& amount = detail.Add<TQRDBText>("BETRAG");
    amount.SetDataSet(data_.get());
    amount.SetDataField("BETRAG");
    amount.SetMask("#,##0.00");
    amount.SetAlignment(taRightJustify);
    amount.SetBounds(120, 0, 80, 16);
  }
  std::string Read(const std::string& name) {
    std::ifstream in((dir_ / name).string(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  kwtest::ScopedTempFolder folder_{"rpt_export_"};
  std::filesystem::path dir_ = folder_.Path();
  std::unique_ptr<db::TMemoryDataSet> data_;
  TQuickRep report_;
};

TEST_F(ExportTest, TextKeepsColumnsInCp1252WithCrLf) {
  TTextExportSink sink((dir_ / "liste.txt").string());
  report_.Run(sink);
  // Name from character 1, amount right-aligned to end at character 25 (200 units / 8).
  EXPECT_EQ(Read("liste.txt"), " M\xfcller          1.234,50\r\n B\xe4r; \"Hans\"         7,00\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "liste.txt.tmp"));
}

TEST_F(ExportTest, CsvSeparatesWithSemicolonsAndQuotesWhereNeeded) {
  TCsvExportSink sink((dir_ / "liste.csv").string());
  report_.Run(sink);
  EXPECT_EQ(Read("liste.csv"), "M\xfcller;1.234,50\r\n\"B\xe4r; \"\"Hans\"\"\";7,00\r\n");
}

TEST_F(ExportTest, FailedRunLeavesTheOldFileAlone) {
  std::ofstream((dir_ / "liste.csv").string()) << "alt";
  report_.FindBand("D")->BeforePrint = [](TQRCustomBand&, bool&) { throw rtl::Exception("Abbruch"); };
  {
    TCsvExportSink sink((dir_ / "liste.csv").string());
    EXPECT_THROW(report_.Run(sink), rtl::Exception);
  }
  EXPECT_EQ(Read("liste.csv"), "alt");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "liste.csv.tmp"));
}

TEST_F(ExportTest, SpreadsheetIsWrittenAsXlsx) {
  TXlsxExportSink sink((dir_ / "liste.xlsx").string());
  report_.Run(sink);
  std::string bytes = Read("liste.xlsx");
  ASSERT_GT(bytes.size(), 100u);
  EXPECT_EQ(bytes.substr(0, 2), "PK");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "liste.xlsx.tmp"));
}

TEST(XlsxExport, GermanAmountsBecomeNumbers) {
  struct Case {
    const char* text;
    bool number;
    double value;
    int decimals;
  } cases[] = {{"1.234,50", true, 1234.5, 2}, {"12", true, 12, 0},       {"-0,5", true, -0.5, 1},
               {"1.234.567", true, 1234567, 0}, {"1.23", false, 0, 0},    {"1234.567", false, 0, 0},
               {"12,", false, 0, 0},            {"A-12", false, 0, 0},    {"", false, 0, 0},
               {"0012", true, 12, 0},           {"1,234567", false, 0, 0}};
  for (const Case& c : cases) {
    double value = 0;
    int decimals = -1;
    EXPECT_EQ(TXlsxExportSink::ParseAmount(c.text, value, decimals), c.number) << c.text;
    if (c.number) {
      EXPECT_DOUBLE_EQ(value, c.value) << c.text;
      EXPECT_EQ(decimals, c.decimals) << c.text;
    }
  }
}

}  // namespace
}  // namespace rpt
