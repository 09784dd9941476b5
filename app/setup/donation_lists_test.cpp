// The three donation lists laid out into pages without a printer, over a small fixture: numbers
// hidden until numbered, amounts and ranges, the initial letters, the open counts, the three
// lists with an empty one, and the page numbers of each run.
#include "app/setup/donation_lists.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "app/setup/setup_test_support.h"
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

// Members are destroyed in reverse order, so the three lists go before the host they print to.
// RunLists goes through RunDonationLists, as the window does, while a test that needs one list
// alone calls Ausgeben on `one`, `clubs` or `donors`. The checks rely on host.Pages() holding the
// latest run only, whereas `told` gathers the messages of all runs in a test.
class DonationListsTest : public kwtest::TSetupSuite {
 protected:
  void SetUp() override {
    TSetupSuite::SetUp();
    // Without this, exhibitors left over from the suite's set-up could lend a name and a town to a
    // test's donor numbers; now only rows that a test inserts itself can.
    Run("delete from AUSKOPF");
  }
  // With exhibitor and club both left at 0 the donation is a patron's. `value` is pasted in as a
  // bare SQL number, so it needs a decimal point ("999.99"), and the texts go between single
  // quotes as they are, so they must not contain one.
  void Donation(int id, const std::string& name, const std::string& bez, int pieces, const std::string& value,
                int from, int to, int exhibitor = 0, int club = 0, int given = 0, const std::string& abt = "S",
                const std::string& text = "Hühner") {
    Run("insert into ABWPREISGELD (ABWID, ABWNAME, ABWBEZ, ABWANZAHL, ABWWERT, ABWPREISNRVON, ABWPREISNRBIS, "
        "ABWAUSNR, ABWSOVNR, ABWVERGEBEN, ABWABT, ABWTEXT, ABWPRIMAERRASSE) values (" +
        std::to_string(id) + ", '" + name + "', '" + bez + "', " + std::to_string(pieces) + ", " + value + ", " +
        std::to_string(from) + ", " + std::to_string(to) + ", " + std::to_string(exhibitor) + ", " +
        std::to_string(club) + ", " + std::to_string(given) + ", '" + abt + "', '" + text + "', '030010')");
  }
  // Flattens the pages into one list in page order, so a check can ask for a text without knowing
  // its page, and can count how often it was printed.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const rpt::TPage& page : host.Pages())
      for (std::string text : page.Texts()) {
        // Contains compares whole strings, so padding at the end would hide a match. For a text of
        // blanks only, find_last_not_of gives npos, npos + 1 wraps to 0, and the text becomes
        // empty.
        text.erase(text.find_last_not_of(' ') + 1);
        texts.push_back(text);
      }
    return texts;
  }
  // The output stays at preview and the order at donor name, the defaults of TDonationListChoice.
  void RunLists(bool by_kind, bool only_open = false) {
    TDonationListChoice choice;
    choice.by_donor_kind = by_kind;
    choice.only_open = only_open;
    RunDonationLists(choice, [this](const std::string& message) { told.push_back(message); });
  }

  rpt::THeadlessReportHost host;
  TFQR_Spendlist one;
  TFQR_SpendlistSOV clubs;
  TFQR_SpendlistAussteller donors;
  std::vector<std::string> told;
};

TEST_F(DonationListsTest, OneListShowsNumbersOnlyOnceNumbered) {
  Donation(1, "GZV Musterstadt", "SE", 2, "10", 0, 0);
  RunLists(false);
  auto texts = Texts();
  for (const char* text : {"Preise", "GZV Musterstadt", "2 SE", "10,00 €", "Hühner", "Seite 1"})
    EXPECT_THAT(texts, Contains(text));
  EXPECT_THAT(texts, Not(Contains("Nr. von - bis")));
  // Both numbers are stored as 0, which stands for "not numbered" and must not be printed as a
  // figure.
  EXPECT_THAT(texts, Not(Contains("0")));
  // No condition is needed, as the table holds one row at this point; the second donation comes
  // afterwards with its own numbers.
  Run("update ABWPREISGELD set ABWPREISNRVON = 7, ABWPREISNRBIS = 9");
  Donation(2, "Zoo", "", 1, "0", 7, 7, 0, 0, 0, "J");
  RunLists(false);
  texts = Texts();
  EXPECT_THAT(texts, Contains("Nr. von - bis"));
  EXPECT_THAT(texts, Contains("9"));
  EXPECT_THAT(texts, Contains("Jugendgruppe Hühner"));
  // One 7 is the start of 7 to 9, the other belongs to the donation from 7 to 7. A single number
  // is thus printed once; repeating it as the end of its range would make three.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "7"), 2);
  EXPECT_THAT(host.Calls(), ::testing::ElementsAre("Vorschau QRSpendlist", "Vorschau QRSpendlist"));
}

// Of 3 pieces 1 is given, which leaves 2 open; the second donation has 2 of 2 given and must drop
// out.
TEST_F(DonationListsTest, OnlyTheOpenOnesWithTheirCounts) {
  Donation(1, "Offen", "E", 3, "0", 0, 0, 0, 0, 1);
  Donation(2, "Vergeben", "E", 2, "0", 0, 0, 0, 0, 2);
  RunLists(false, true);
  const auto texts = Texts();
  for (const char* text : {"Offen", "gestiftet: 3", "vergeben: 1", "offen: 2"}) EXPECT_THAT(texts, Contains(text));
  EXPECT_THAT(texts, Not(Contains("Vergeben")));
  Run("delete from ABWPREISGELD");
  RunLists(false);
  // Exactly one message also proves that the first run, which found a row, told nothing.
  EXPECT_EQ(told, std::vector<std::string>{"keine Daten vorhanden"});
}

// Donor 12 has an AUSKOPF row and is shown with first name and town; donor 13 has none and appears
// under the name stored with the donation. Donor 14 has neither.
TEST_F(DonationListsTest, ThreeListsByKindOfDonor) {
  Donation(1, "Sparkasse", "SE", 2, "10", 7, 9);
  Donation(2, "Vogel", "SZ", 1, "5", 0, 0, 12);
  Donation(3, "von Berg", "", 1, "0", 0, 0, 13, 0, 0, "J", "Pokal");
  Donation(4, "", "E", 1, "0", 0, 0, 14);
  Run("insert into AUSKOPF (AUSNR, NAME, VORNAME, ORT) values (12, 'Vogel', 'Anna', 'Musterstadt')");
  RunLists(true);
  // No club donated: its list says so, and the exhibitors' list follows.
  EXPECT_EQ(told, std::vector<std::string>{"keine Sonderverein-Spenden vorhanden"});
  EXPECT_THAT(host.Calls(), ::testing::ElementsAre("Vorschau QRSpendlistAussteller", "Vorschau QRSpendlistAussteller"));
  const auto texts = Texts();
  for (const char* text : {"Stiftungen der Aussteller", "V", "Vogel Anna Musterstadt", "1 SZ Hühner", "5,00 €",
                           "von Berg", "Pokal Jugendgruppe", "Seite 1"})
    EXPECT_THAT(texts, Contains(text));
  // Vogel and von Berg under one "V"; the donor without a name gets no letter.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "V"), 1);
  // The patrons' list ran earlier in the same call, so this also shows that its pages were
  // replaced by those of the exhibitors' list.
  EXPECT_THAT(texts, Not(Contains("Nr.")));
  // The patrons' list of the same run, with its "Nr." heading and the range 7-9 at 20,00 €.
  donors.Ausgeben(false, rpt::TReportOutput::kPreview, [] {});
  const auto patrons = Texts();
  // The amount here is the total, 2 pieces at 10 each, while the one list shows the value of a
  // single piece for the same kind of donation.
  for (const char* text : {"Stiftungen von Institutionen und Gönnern", "Nr.", "Sparkasse", "7-9", "20,00 €",
                           "2 SE Hühner"})
    EXPECT_THAT(patrons, Contains(text));
  // Initial letters belong to the exhibitors' list; Sparkasse would otherwise have brought an "S".
  EXPECT_THAT(patrons, Not(Contains("S")));
}

TEST_F(DonationListsTest, ClubsListGroupsByClub) {
  Donation(1, "SV der Italienerzüchter", "SE", 2, "10", 7, 7, 0, 101);
  Donation(2, "SV der Italienerzüchter", "E", 1, "0", 8, 9, 0, 101, 0, "J", "Italiener");
  Donation(3, "SV der Modeneserzüchter", "SZ", 1, "5", 0, 0, 0, 102);
  // Asserted because the checks below read the pages of this run. Printing, unlike the preview,
  // makes two calls on the host: the printer set-up, then the print.
  ASSERT_TRUE(clubs.Ausgeben(true, rpt::TReportOutput::kPrint, [] {}));
  const auto texts = Texts();
  for (const char* text : {"Stiftungen der Sondervereine", "SV der Italienerzüchter", "2 SE Hühner", "7",
                           "1 E Italiener (Jugendgruppe)", "8-9", "SV der Modeneserzüchter", "Seite 1"})
    EXPECT_THAT(texts, Contains(text));
  // Two donations of club 101 share one heading.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "SV der Italienerzüchter"), 1);
  EXPECT_THAT(host.Calls(), ::testing::ElementsAre("Druckereinrichtung QRSpendlistSOV", "Druck QRSpendlistSOV"));
}

TEST_F(DonationListsTest, PagesAreNumberedFromOneInEveryRun) {
  // Adding 1000 keeps the names at four digits, so the order by name is also the order of entry.
  for (int i = 1; i <= 90; ++i) Donation(i, "Spender " + std::to_string(1000 + i), "E", 1, "0", 0, 0);
  RunLists(false);
  ASSERT_GE(host.Pages().size(), 2u);
  EXPECT_THAT(Texts(), Contains("Seite 2"));
  EXPECT_THAT(host.Pages().front().Texts(), Contains("Seite 1"));
  RunLists(false);
  EXPECT_THAT(host.Pages().front().Texts(), Contains("Seite 1"));
}

// Donations whose texts are as long as their columns hold, umlauts included, from exhibitors,
// clubs and patrons, more than a page of each: the three lists keep their texts apart and inside
// their columns, with the test metrics and with the printed fonts, and each prints the same pages
// when laid out a second time (as saving or printing from the preview does).
TEST_F(DonationListsTest, TheLongestTextsKeepToTheirColumns) {
  // Each kind gets 150 donations. Those of the clubs fall on 102, 105 and 108, 50 each, so a
  // club's group is long as well, while every exhibitor donation has a donor of its own.
  for (int i = 1; i <= 450; ++i) {
    const int kind = i % 3;  // patron, exhibitor, club
    Donation(i, "Kreissparkasse Großbottwar-Höpf", "SEHRG", 99, "999.99", 8000 + i, 8002 + i,
             kind == 1 ? 100 + i : 0, kind == 2 ? 100 + i % 9 : 0, 998, i % 2 ? "J" : "S",
             "Thüringer Zwerg-Barthühner goldbraun wei");
    if (kind == 1)
      Run("insert into AUSKOPF (AUSNR, NAME, VORNAME, ORT) values (" + std::to_string(100 + i) +
          ", 'Müller-Lüdenscheidt-Großhäuser', 'Hans-Jürgen Maximilian Ödönä', 'Dresden-Weißer Hirsch Süd')");
  }
  one.FNichtVergeben = true;
  // This select has no condition on the pieces given, so all 450 rows appear, each with the count
  // lines that FNichtVergeben switches on.
  const std::string all = "select * from ABWPREISGELD order by ABWNAME, ABWID";
  // The donors' report stands here twice because one report object produces both lists; the name
  // keeps their traces and pictures apart.
  struct TList {
    const char* name;
    rpt::TQuickRep& report;
    std::function<bool()> run;
  } lists[] = {
      {"QRSpendlist", one.QRSpendlist, [&] { return one.Ausgeben(all, rpt::TReportOutput::kPreview, [] {}); }},
      {"QRSpendlistSOV", clubs.QRSpendlistSOV, [&] { return clubs.Ausgeben(true, rpt::TReportOutput::kPreview, [] {}); }},
      {"QRSpendlistAussteller", donors.QRSpendlistAussteller,
       [&] { return donors.Ausgeben(true, rpt::TReportOutput::kPreview, [] {}); }},
      {"QRSpendlistGoenner", donors.QRSpendlistAussteller,
       [&] { return donors.Ausgeben(false, rpt::TReportOutput::kPreview, [] {}); }},
  };
  // An ASSERT that fails inside the lambda leaves only the lambda, so the second call of `check`
  // still runs.
  auto check = [&](const char* picture_suffix) {
    for (TList& list : lists) {
      SCOPED_TRACE(list.name);
      ASSERT_TRUE(list.run());
      ASSERT_GE(host.Pages().size(), 2u);
      const std::vector<std::string> faults = rpt::CheckLayout(host.Pages(), list.report.LayoutAllowances());
      EXPECT_TRUE(faults.empty()) << rpt::SummariseFaults(faults);
      // Means something only while host.lay_out_twice is set, which happens before the first call.
      EXPECT_EQ(host.SecondRunDifference(), "");
#ifdef KW_HAVE_QT
      if (picture_suffix != nullptr) {
        EXPECT_TRUE(qtfe::SaveReportPagePng(host.Pages().front(),
                                            (kwtest::SnapshotDir() / (list.name + std::string(picture_suffix))).string()));
      }
#else
      (void)picture_suffix;
#endif
    }
  };
  host.lay_out_twice = true;
  check(nullptr);
#ifdef KW_HAVE_QT
  // Created after the first check, so that one is measured with the test metrics and the next with
  // the printed fonts. Only the second saves pictures, such as QRSpendlistSOV_lang.png.
  qtfe::testing::TPrintedFonts printed_fonts;
  check("_lang.png");
#endif
}

}  // namespace
}  // namespace kw
