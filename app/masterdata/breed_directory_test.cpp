// The breed directory on the sample breed file, laid out into pages without a printer.
#include "app/core/aliases.h"
#include "app/masterdata/breed_directory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "app/masterdata/test_master_data.h"
#include "platform/report/headless_report_host.h"
#include "platform/report/layout_check.h"

#ifdef KW_HAVE_QT
#include "platform/qt/report_painter.h"
#include "platform/qt/report_qt_test_support.h"
#include "platform/testing/snapshot_support.h"
#endif

namespace kw {
namespace {

using ::testing::Contains;
using ::testing::Not;

// The texts of every page, trailing blanks of the fixed-width columns cut off.
std::vector<std::string> PageTexts(const rpt::THeadlessReportHost& host) {
  // Takes a copy of each text, so that cutting the blanks leaves the pages held by the host as
  // they were laid out.
  std::vector<std::string> texts;
  for (const rpt::TPage& page : host.Pages())
    for (std::string text : page.Texts()) {
      // For a text of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
      // whole text goes and an empty string is kept; "Enten  " is cut at index 5.
      text.erase(text.find_last_not_of(' ') + 1);
      texts.push_back(text);
    }
  return texts;
}

// Runs the directory against a breed file that the whole suite shares, while the report host, the
// directory and the counter of empty runs are new for each test. Rows that a test adds to the
// folder are therefore seen by the tests after it unless it removes them.
class BreedDirectoryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { folder_ = new kwtest::TMasterDataFolder(); }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  bool Run(const std::string& von, const std::string& bis, rpt::TReportOutput output = rpt::TReportOutput::kPreview) {
    // The callback only counts, so a test can tell a run that found no rows from one that showed a
    // report.
    return directory_.Ausgeben(von, bis, output, [this] { ++empty_; });
  }

  static kwtest::TMasterDataFolder* folder_;
  // Declared before the directory, so the host is built first and destroyed last.
  rpt::THeadlessReportHost host_;
  TFRasseVerz directory_;
  int empty_ = 0;
};

kwtest::TMasterDataFolder* BreedDirectoryTest::folder_ = nullptr;

TEST_F(BreedDirectoryTest, OneGroupWithItsBreedsAndColours) {
  ASSERT_TRUE(Run("030", "030"));
  EXPECT_EQ(empty_, 0);
  // One page is expected, so the order checks below compare positions within a single run of
  // texts.
  ASSERT_EQ(host_.Pages().size(), 1u);
  const auto texts = PageTexts(host_);
  for (const char* text : {"Rasse-Verzeichnis", "Seite 1", "Käfiggröße", "Hühner", "Italiener", "Orpington", "060",
                           "weiß", "rebhuhnfarbig", "silber-schwarzgesäumt"})
    EXPECT_THAT(texts, Contains(text));
  // Groups next to 030 and texts that belong to them must stay out, which shows that both ends of
  // the range limit the rows.
  for (const char* text : {"Gänse", "Enten", "Zwerghühner", "Laufenten", "forellenfarbig", "blau-gesäumt"})
    EXPECT_THAT(texts, Not(Contains(text)));
  // Group, breeds in key order, and each breed's colours below it.
  const auto at = [&](const char* text) { return std::find(texts.begin(), texts.end(), text) - texts.begin(); };
  // Positions are those of the first occurrence, so the chain reads group, first breed, its
  // colour, second breed, its colour.
  EXPECT_LT(at("Hühner"), at("Italiener"));
  EXPECT_LT(at("Italiener"), at("rebhuhnfarbig"));
  EXPECT_LT(at("rebhuhnfarbig"), at("Orpington"));
  EXPECT_LT(at("Orpington"), at("gelb"));
  // ElementsAre compares the whole list: a preview must not touch the printer setup.
  EXPECT_THAT(host_.Calls(), ::testing::ElementsAre("Vorschau QRRasseVerz"));
  EXPECT_FALSE(directory_.QRasseVerz.Active());
}

TEST_F(BreedDirectoryTest, OnlyBreedsLeavesOutEveryColourLine) {
  directory_.FNurRasse = true;
  // The range spans several groups, and both its first group 020 and its last group 040 must
  // appear, so the bounds are inclusive.
  ASSERT_TRUE(Run("020", "040", rpt::TReportOutput::kPrint));
  const auto texts = PageTexts(host_);
  for (const char* text : {"Enten", "Pekingenten", "Laufenten", "Hühner", "Orpington", "Zwerghühner"})
    EXPECT_THAT(texts, Contains(text));
  for (const char* text : {"weiß", "forellenfarbig", "wildfarbig", "schwarz", "gelb", "blau-gesäumt"})
    EXPECT_THAT(texts, Not(Contains(text)));
  // Looks at the bands as well as the texts, because a colour band printed with empty texts would
  // still take up space on the page.
  for (const rpt::TPage& page : host_.Pages())
    for (const rpt::TBandPlacement& band : page.bands) EXPECT_NE(band.band, "QRBdFarbe");
  // Printing goes through the printer setup first, then the printout, in this order.
  EXPECT_THAT(host_.Calls(), ::testing::ElementsAre("Druckereinrichtung QRRasseVerz", "Druck QRRasseVerz"));
}

TEST_F(BreedDirectoryTest, EmptyFieldsOrARangeWithoutBreedsFindNothing) {
  EXPECT_FALSE(Run("", ""));
  EXPECT_FALSE(Run("900", "999"));
  // A reversed range is not swapped round: no key is both at least 040 and at most 030.
  EXPECT_FALSE(Run("040", "030"));
  // Each of the three runs has to report its empty result exactly once, and none may reach the
  // host.
  EXPECT_EQ(empty_, 3);
  EXPECT_TRUE(host_.Calls().empty());
  EXPECT_FALSE(directory_.QRasseVerz.Active());
}

// A group whose texts are as long as the breed file holds them, umlauts included, with more
// colours than a page holds: every text keeps to its column, with the test metrics and with the
// printed fonts, and the directory prints the same pages when laid out a second time (as saving or
// printing from the preview does).
TEST_F(BreedDirectoryTest, TheLongestTextsKeepToTheirColumns) {
  folder_->Execute(kw::kAliasBreeds, "insert into GRUPPE (GRUPPE_KEY1_GRUPPE, GRUPPE_TEXT_GRUPPE) values ('990', "
                            "'Großgeflügel Hühnervögel ')");
  // Two breeds with 50 colours each give 100 colour lines, enough to force a page break.
  for (int r = 1; r <= 2; ++r) {
    folder_->Execute(kw::kAliasBreeds, "insert into RASSE (RASSE_KEY1_GRUPPE, RASSE_KEY1_RASSE, RASSE_KEY2_TEXT_RASSE, "
                              "RASSE_KAEFIGGROESSE) values ('990', '00" + std::to_string(r) +
                                  "', 'Thüringer Zwerg-Barthühner goldbraun wei', 'VOL')");
    // Starting at 100 keeps the colour keys at three digits without padding, from 100 to 149.
    for (int f = 100; f < 150; ++f)
      folder_->Execute(kw::kAliasBreeds, "insert into FARBE (FARBE_KEY1_GRUPPE, FARBE_KEY1_RASSE, FARBE_KEY1_FARBE, "
                                "FARBE_TEXT_FARBE) values ('990', '00" + std::to_string(r) + "', '" +
                                    std::to_string(f) + "', 'Millefleurs blau-weiß gescheckt gesäumtW')");
  }
  auto check = [&](const char* picture) {
    // A failed ASSERT inside the lambda leaves only the lambda, so the deletes at the end of the
    // test still run.
    ASSERT_TRUE(Run("990", "990"));
    ASSERT_GE(host_.Pages().size(), 2u);
    const std::vector<std::string> faults = rpt::CheckLayout(host_.Pages(), directory_.QRRasseVerz.LayoutAllowances());
    EXPECT_TRUE(faults.empty()) << rpt::SummariseFaults(faults);
    EXPECT_EQ(host_.SecondRunDifference(), "");
#ifdef KW_HAVE_QT
    if (picture != nullptr) {
      EXPECT_TRUE(qtfe::SaveReportPagePng(host_.Pages().front(), (kwtest::SnapshotDir() / picture).string()));
    }
#else
    (void)picture;
#endif
  };
  // Has to be set before the first run, since SecondRunDifference compares the two layouts of that
  // run.
  host_.lay_out_twice = true;
  check(nullptr);
#ifdef KW_HAVE_QT
  // Lives to the end of the test, so the second check is laid out with the printed fonts.
  qtfe::testing::TPrintedFonts printed_fonts;
  check("QRRasseVerz_lang.png");
#endif
  // The folder is shared, and group 990 lies in the range 900 to 999 that another test expects to
  // be empty. Colours go first, then breeds, then the group, so no row is left without its parent
  // on the way.
  for (const char* table : {"FARBE where FARBE_KEY1_GRUPPE", "RASSE where RASSE_KEY1_GRUPPE", "GRUPPE where GRUPPE_KEY1_GRUPPE"})
    folder_->Execute(kw::kAliasBreeds, std::string("delete from ") + table + " = '990'");
}

}  // namespace
}  // namespace kw
