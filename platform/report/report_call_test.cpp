/*
 * Runs RunReport against a headless host that records its calls and pages, and checks the order of
 * the steps, the return values and that the query ends up closed. The fixture supplies a one-band
 * report, a four-line SQL text and callbacks that write to a log. It never calls SetReportHost
 * itself, so the tests rely on host_ being installed once it is constructed. A last test drives
 * the mode string without any report.
 */
#include "platform/report/report_call.h"

#include "platform/report/headless_report_host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/report/report_test_support.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/string_list.h"

namespace rpt {
namespace {

class ReportCallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::SmallPage(report_, 1);
    report_.AddBand("D", rbDetail);
    sql_.SetText("select *\nfrom AUSPOS\n/* Zeile 2 */\norder by 1");
  }
  // Both callbacks write to log_, which shows whether and in what order they ran. They capture
  // this, so a call must not outlive its fixture.
  TReportCall Call(db::TDataSet& query, TReportOutput output) {
    TReportCall call;
    call.report = &report_;
    call.query = &query;
    call.sql = &sql_;
    call.replace_lines = {{2, "and KATALOG_DM <> 0"}};
    call.set_params = [this] { log_.push_back("params"); };
    call.on_empty = [this] { log_.push_back("keine Daten vorhanden"); };
    call.output = output;
    return call;
  }

  THeadlessReportHost host_;
  TQuickRep report_{"QRListe"};
  rtl::TStringList sql_;
  std::vector<std::string> log_;
};

TEST_F(ReportCallTest, EmptyResultGivesTheCallersMessageAndNoReport) {
  auto query = testing::MakeData({});
  EXPECT_FALSE(RunReport(Call(*query, TReportOutput::kPreview)));
  // Parameters are set before the query opens, so they are logged even when no rows come back.
  EXPECT_THAT(log_, ::testing::ElementsAre("params", "keine Daten vorhanden"));
  EXPECT_TRUE(host_.Calls().empty());
  EXPECT_EQ(sql_[2], "and KATALOG_DM <> 0");
  EXPECT_FALSE(query->Active());
}

TEST_F(ReportCallTest, PreviewOrPrinterSetupThenPrint) {
  auto query = testing::MakeData(testing::Numbered(3));
  EXPECT_TRUE(RunReport(Call(*query, TReportOutput::kPreview)));
  EXPECT_EQ(host_.Pages().size(), 1u);
  EXPECT_EQ(host_.Pages()[0].bands.size(), 3u);
  EXPECT_TRUE(RunReport(Call(*query, TReportOutput::kPrint)));
  host_.accept_printer_setup = false;
  EXPECT_FALSE(RunReport(Call(*query, TReportOutput::kPrint)));
  // The third run was cancelled: its set-up entry has no print entry after it.
  EXPECT_THAT(host_.Calls(), ::testing::ElementsAre("Vorschau QRListe", "Druckereinrichtung QRListe", "Druck QRListe",
                                                    "Druckereinrichtung QRListe"));
  EXPECT_FALSE(query->Active());
}

TEST_F(ReportCallTest, ALineTheTextDoesNotHaveRaises) {
  auto query = testing::MakeData(testing::Numbered(1));
  TReportCall call = Call(*query, TReportOutput::kPreview);
  call.replace_lines = {{9, "x"}};
  EXPECT_THROW(RunReport(call), rtl::Exception);
  EXPECT_TRUE(host_.Calls().empty());
}

TEST_F(ReportCallTest, WithoutAHostNothingIsShown) {
  // The host is global, so the test puts it back at the end.
  TReportHost* saved = ReportHost();
  SetReportHost(nullptr);
  // One row is needed here: an empty result would return before the host is looked up.
  auto query = testing::MakeData(testing::Numbered(1));
  EXPECT_THROW(RunReport(Call(*query, TReportOutput::kPreview)), rtl::Exception);
  EXPECT_FALSE(query->Active());
  SetReportHost(saved);
}

// A sum the detail band adds to must start afresh at each run, or the preview's saved or printed
// pages show it grown: the report's start event is where such running values are reset.
TEST_F(ReportCallTest, TheSecondRunOfAPreviewShowsASumThatWasNotResetAtTheStartOfTheRun) {
  double sum = 0;
  report_.FindBand("D")->BeforePrint = [&](TQRCustomBand&, bool&) { sum += report_.DataSet()->FieldByName("BETRAG").AsFloat(); };
  TQRCustomBand& summary = report_.AddBand("S", rbSummary);
  summary.SetHeight(16);
  TQRLabel& total = summary.Add<TQRLabel>("Summe");
  total.SetBounds(0, 0, 90, 16);
  // The cast makes the text "9"; to_string of a double would give "9.000000".
  summary.BeforePrint = [&](TQRCustomBand&, bool&) { total.SetCaption(std::to_string(static_cast<int>(sum))); };
  auto query = testing::MakeData(testing::Numbered(3));
  host_.lay_out_twice = true;

  // The three rows add up to 9. The second layout carries on from there and reaches 18.
  ASSERT_TRUE(RunReport(Call(*query, TReportOutput::kPreview)));
  EXPECT_EQ(host_.SecondRunDifference(),
            "QRListe: page 1, item 1 (band S): text \"18\" at 0,60 where the first run had text \"9\" at 0,60");

  report_.BeforePrint = [&](TQuickRep&, bool&) { sum = 0; };
  sum = 0;
  ASSERT_TRUE(RunReport(Call(*query, TReportOutput::kPrint)));
  EXPECT_EQ(host_.SecondRunDifference(), "");
  EXPECT_EQ(host_.Pages()[0].Texts(), std::vector<std::string>{"9"});
}

TEST(OutputMode, DruckSetsPrintAndRunsThePreviewHandlerWhichEmptiesTheMode) {
  std::string mode;
  std::vector<TReportOutput> runs;
  auto vorschau = [&] {
    runs.push_back(BeginOutput(mode));
    EndOutput(mode);
  };
  // The click runs the handler with "D", and EndOutput then empties the mode, so the direct call
  // after it is a preview again.
  PrintButtonClick(mode, vorschau);
  vorschau();
  EXPECT_THAT(runs, ::testing::ElementsAre(TReportOutput::kPrint, TReportOutput::kPreview));
  EXPECT_EQ(mode, "");
}

}  // namespace
}  // namespace rpt
