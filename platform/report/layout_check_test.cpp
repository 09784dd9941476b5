// The layout check on small made-up pages: each fault it must catch, laid out by the real
// runner so that the measured extents and band records are what reports produce.
#include "platform/report/layout_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/report/report_test_support.h"
#include "platform/rtl/exceptions.h"

namespace rpt {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

TQRLabel& Text(TQRCustomBand& band, const std::string& name, const std::string& caption, double left, double width,
               TAlignment alignment = taLeftJustify) {
  TQRLabel& label = band.Add<TQRLabel>(name);
  label.SetBounds(left, 2, width, 12);
  label.Font().size = 8;  // 5.33 units a character with the fixed metrics
  label.SetCaption(caption);
  label.SetAlignment(alignment);
  return label;
}

// Two lines of a letterhead in a box of 100 x 28 below the detail line: the second 26 characters
// (139 units) long.
TQRMemo& Letterhead(TQRBand& detail) {
  TQRMemo& memo = detail.Add<TQRMemo>("Briefkopf");
  memo.SetBounds(4, 16, 100, 28);
  memo.Font().size = 8;
  memo.SetLines("Kreisschau\nKreisschau Bad Königshofen");
  detail.SetHeight(60);
  return memo;
}

// Two columns of 144 on a page of 288 x 192 without margins: titles over each column, a rule
// between the columns, and one detail line.
std::vector<TPage> Lay(const std::function<void(TQuickRep&, TQRBand& titles, TQRBand& detail)>& build) {
  TQuickRep report;
  testing::SmallPage(report, 2);
  TQRBand& header = report.AddBand("Kopf", rbPageHeader);
  header.SetHeight(0);
  TQRShape& rule = header.Add<TQRShape>("Trenner");
  rule.SetShape(qrsVertLine);
  rule.SetBounds(143, 0, 2, 192);
  TQRBand& titles = report.AddBand("Titel", rbColumnHeader);
  Text(titles, "Nummer", "Nr.", 0, 30);
  Text(titles, "Name", "Aussteller", 40, 100, taRightJustify);
  TQRBand& detail = report.AddBand("Zeile", rbDetail);
  Text(detail, "Wert", "Zwerg-Wyandotten", 4, 100, taCenter);
  build(report, titles, detail);
  TPageCollector pages;
  report.Run(pages);
  return pages.Pages();
}

TEST(LayoutCheck, CatchesEachFaultOnASmallPage) {
  struct Case {
    const char* name;
    std::function<void(TQuickRep&, TQRBand&, TQRBand&)> build;
    std::vector<std::string> faults;  // the start of each finding
  };
  const std::vector<Case> cases = {
      {"a clean page", [](TQuickRep&, TQRBand&, TQRBand&) {}, {}},
      {"two texts on one spot",
       [](TQuickRep&, TQRBand&, TQRBand& detail) { Text(detail, "Farbe", "blau", 70, 40); },
       {"page 1: \"Zwerg-Wyandotten\" (Zeile) overlaps \"blau\" (Zeile)"}},
      {"a right-aligned text into its neighbour",
       [](TQuickRep&, TQRBand& titles, TQRBand&) {
         static_cast<TQRLabel*>(titles.FindControl("Name"))->SetCaption("Name des Ausstellers, Ort");
       },
       {"page 1: \"Nr.\" (Titel) overlaps \"Name des Ausstellers, Ort\" (Titel)"}},
      {"a text over the column rule",
       [](TQuickRep&, TQRBand&, TQRBand& detail) { Text(detail, "Rasse", "Deutsche Reichshühner", 100, 200); },
       {"page 1: \"Deutsche Reichshühner\" (Zeile) crosses the edge of its column",
        "page 1: \"Deutsche Reichshühner\" (Zeile) runs over a rule"}},
      {"a text across a table cell",
       [](TQuickRep&, TQRBand&, TQRBand& detail) {
         detail.Add<TQRShape>("Zelle").SetBounds(4, 0, 40, 16);
       },
       {"page 1: \"Zwerg-Wyandotten\" (Zeile) runs over a rule"}},
      {"a text below its band",
       [](TQuickRep&, TQRBand&, TQRBand& detail) { Text(detail, "Unten", "Rest", 110, 30).SetTop(14); },
       {"page 1: \"Rest\" (Zeile) stands outside its band"}},
      {"a memo's second line wider than its box",
       [](TQuickRep&, TQRBand&, TQRBand& detail) { Letterhead(detail).SetWordWrap(false); },
       {"page 1: \"Kreisschau Bad Königshofen\" (Zeile) leaves the box of its text"}},
      {"a memo wrapped below its fixed box",
       [](TQuickRep&, TQRBand&, TQRBand& detail) { Letterhead(detail).SetAutoStretch(false); },
       {"page 1: \"Königshofen\" (Zeile) leaves the box of its text"}},
      {"a memo that grows with its lines",
       [](TQuickRep&, TQRBand&, TQRBand& detail) { Letterhead(detail); },
       {}},
      {"an empty title",
       [](TQuickRep&, TQRBand& titles, TQRBand&) { Text(titles, "QRLTKaefig", "", 20, 20); },
       {"page 1: the title QRLTKaefig is empty"}},
      {"blanks are no title",
       [](TQuickRep&, TQRBand& titles, TQRBand&) { Text(titles, "QRLTKaefig", "   ", 20, 20); },
       {"page 1: the title QRLTKaefig is empty"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> faults = CheckLayout(Lay(c.build));
    ASSERT_EQ(faults.size(), c.faults.size()) << ::testing::PrintToString(faults);
    for (size_t i = 0; i < faults.size(); ++i) EXPECT_THAT(faults[i], HasSubstr(c.faults[i]));
  }
}

TEST(LayoutCheck, DataLabelsMayBeEmptyAndDeclaredSpotsPass) {
  TLayoutAllowances allowances;
  const auto pages = Lay([&](TQuickRep& report, TQRBand& titles, TQRBand& detail) {
    titles.Add<TQRExpr>("Datum").SetBounds(20, 2, 20, 12);  // data, not a title
    Text(detail, "Farbe", "blau", 70, 40);
    Text(titles, "Leer", "", 20, 20);
    report.LayoutAllowances().AllowOverlap("Zeile", "Zeile", "the colour is printed over the breed as a stamp");
    report.LayoutAllowances().AllowEmptyTitle("Leer", "filled only on continuation pages");
    allowances = report.LayoutAllowances();
  });
  EXPECT_THAT(CheckLayout(pages, allowances), IsEmpty());
  EXPECT_THROW(allowances.AllowOverlap("Zeile", "Kopf", ""), rtl::Exception) << "an allowance names its reason";
}

TEST(LayoutCheck, TheSummaryTellsEachFaultOnceWithItsFirstPage) {
  EXPECT_EQ(SummariseFaults({"page 1: \"a\" (B) overlaps \"b\" (B)", "page 2: \"a\" (B) overlaps \"b\" (B)",
                             "page 2: \"c\" (B) leaves the printable area"}),
            "3 faults\npage 1: \"a\" (B) overlaps \"b\" (B)\npage 2: \"c\" (B) leaves the printable area");
  EXPECT_EQ(SummariseFaults({}), "0 faults");
}

}  // namespace
}  // namespace rpt
