// The show layout on a small numbered show, laid out into pages without a printer.
#include "app/catalogue/show_layout_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/catalogue/catalogue_test_support.h"
#include "app/catalogue/run_check_report.h"
#include "platform/report/headless_report_host.h"

namespace kw {
namespace {

using ::testing::Contains;
using ::testing::Not;
using Strings = std::vector<std::string>;

// Strips trailing blanks and drops texts that are then empty; for an all-blank text
// find_last_not_of gives npos, and npos + 1 is 0, so everything is erased. Labels with an empty
// caption thus vanish from the sequences compared below.
Strings PageTexts(const rpt::TPage& page) {
  Strings texts;
  for (std::string text : page.Texts()) {
    text.erase(text.find_last_not_of(' ') + 1);
    if (!text.empty()) texts.push_back(text);
  }
  return texts;
}

// The `n` texts that follow `first` on the page (first included).
Strings From(const Strings& texts, const std::string& first, std::size_t n) {
  const auto at = std::find(texts.begin(), texts.end(), first);
  // Too few texts yield a single marker entry, so the comparison fails with a readable message and
  // no iterator runs past the end.
  if (at == texts.end() || static_cast<std::size_t>(texts.end() - at) < n) return {"<" + first + " missing>"};
  return Strings(at, at + static_cast<std::ptrdiff_t>(n));
}

// The texts from `before` places ahead of `anchor` to `after` places behind it.
Strings Around(const Strings& texts, const std::string& anchor, std::size_t before, std::size_t after) {
  const auto at = std::find(texts.begin(), texts.end(), anchor);
  // The anchor itself takes one place, hence <= here: with the anchor last on the page and `after`
  // 1, the distance to the end is 1 and the text behind it is missing.
  if (at == texts.end() || static_cast<std::size_t>(at - texts.begin()) < before ||
      static_cast<std::size_t>(texts.end() - at) <= after)
    return {"<" + anchor + " missing>"};
  return Strings(at - static_cast<std::ptrdiff_t>(before), at + static_cast<std::ptrdiff_t>(after) + 1);
}

class ShowLayoutTest : public kwtest::TCatalogueSuite {
 protected:
  void SetUp() override {
    Run("delete from AUSPOS");
    // Runs on across all calls of `add`: department 1 gets cages 1 to 11 and department 2 cages 12
    // to 15. Each animal also gets an exhibitor number of its own, from 201 on.
    int cage = 0;
    auto add = [&](const char* abt, const char* gruppe, const char* rasse, const char* farbe, const char* sex, int n) {
      for (int i = 0; i < n; ++i) {
        ++cage;
        AddAnimal({200 + cage, 1, abt, gruppe, rasse, farbe, sex}, "10", cage);
      }
    };
    add("1", "030", "010", "012", "1", 3);  // Italiener (060): cages 1-3 1,0 jung
    add("1", "030", "010", "012", "3", 2);  //                  cages 4-5 0,1 jung
    add("1", "030", "010", "013", "1", 4);  //                  cages 6-9
    add("1", "050", "100", "001", "1", 1);  // Tauben, no breed in the standard: no size
    add("1", "081", "001", "001", "1", 1);  // no kind
    add("2", "020", "020", "001", "V", 1);  // Laufenten as aviary: the whole breed counts as aviary
    add("2", "020", "020", "001", "1", 1);
    add("2", "610", "001", "001", "1", 1);  // Ziergeflügel
    add("2", "030", "010", "012", "E", 1);  // eggs
  }
  // Runs the whole report against a host that collects the pages. The host is created first and
  // read before it goes out of scope, and the pages are returned by value.
  std::vector<rpt::TPage> Layout(const std::string& breakdown) {
    rpt::THeadlessReportHost host;
    TFSAS report(Engine());
    report.FGeschlecht = breakdown;
    int empty = 0;
    EXPECT_TRUE(report.Ausgeben(rpt::TReportOutput::kPreview, [&] { ++empty; }));
    EXPECT_EQ(empty, 0);
    return host.Pages();
  }
};

TEST_F(ShowLayoutTest, ColoursWithTheirCageRangesCountsAndKinds) {
  const auto pages = Layout("Nein");
  ASSERT_EQ(pages.size(), 3u) << "a page per department and one for the summary";
  const Strings first = PageTexts(pages[0]);
  // The colour holds two sexes, in cages 1 to 3 and 4 to 5; without the breakdown they share one
  // line from 1 to 5.
  EXPECT_EQ(From(first, "1 030 010 012", 5), (Strings{"1 030 010 012", "1", "5", "Farbe 012", "5"}));
  EXPECT_EQ(From(first, "1 030 010 013", 5), (Strings{"1 030 010 013", "6", "9", "Farbe 013", "4"}));
  // The breed's count is 5 + 4 = 9, printed after its last colour.
  EXPECT_EQ(From(first, "Farbe 013", 3), (Strings{"Farbe 013", "4", "9"})) << "the breed's count follows";
  EXPECT_THAT(first, Contains("060")) << "the size filled from the standard shows in the same run";
  EXPECT_THAT(first, Not(Contains("gesamt:")));
  EXPECT_EQ(From(first, "Hühner", 2), (Strings{"Hühner", "9"}));
  EXPECT_EQ(From(first, "Tauben", 2), (Strings{"Tauben", "1"}));
  EXPECT_EQ(From(first, "Eier", 2), (Strings{"Eier", "0"})) << "the department's eggs";
  // Eleven animals stand in this department, but the one in group 081 has no kind and is left out
  // of the total.
  EXPECT_EQ(From(first, "Gesamtsumme", 2), (Strings{"Gesamtsumme", "10"}));

  const Strings second = PageTexts(pages[1]);
  EXPECT_THAT(second, Contains("Voliere"));
  EXPECT_EQ(From(second, "Enten", 2), (Strings{"Enten", "2"}));
  EXPECT_EQ(From(second, "Ziergeflügel", 2), (Strings{"Ziergeflügel", "1"}));
  EXPECT_EQ(From(second, "Eier", 2), (Strings{"Eier", "1"}));
  // Two ducks and one ornamental bird; the egg entry has its own line and is not added.
  EXPECT_EQ(From(second, "Gesamtsumme", 2), (Strings{"Gesamtsumme", "3"}));

  const Strings summary = PageTexts(pages[2]);
  // Department 2 is named "Volieren": the summary's header shows no department.
  EXPECT_EQ(std::count(summary.begin(), summary.end(), "Volieren"), 1);
  EXPECT_EQ(From(summary, "benötigte Käfige", 1), Strings{"benötigte Käfige"});
  // "Summe Käfige" covers all 15 entries, including the pigeon for which no size is known.
  // "Gesamtsumme" is 9 + 1 + 2 + 1 birds plus 1 egg entry, so 14. The caption's trailing blank has
  // been stripped by PageTexts.
  for (const auto& [line, count] : std::vector<std::pair<std::string, std::string>>{
           {"Volieren", "2"}, {"Stämme", "0"}, {"60er", "9"}, {"80er", "0"}, {"Summe Käfige:", "15"},
           {"Hühner", "9"}, {"Tauben", "1"}, {"Enten", "2"}, {"Gesamtsumme", "14"}})
    EXPECT_EQ(From(summary, line, 2), (Strings{line, count}));
  // Ten rows carry the size but the summary shows nine under 60er: the egg entry is of the same
  // breed and gets the size too, yet is counted as eggs.
  EXPECT_EQ(Rows("select count(*) as N from AUSPOS where KAEFIGGROESSE = '060'").at(0).at(0), "10");
}

TEST_F(ShowLayoutTest, BreakdownBySexCarriesTheRanges) {
  // The pages are a temporary that lasts until the end of this statement; PageTexts copies the
  // strings out in time.
  const Strings first = PageTexts(Layout("Ja")[0]);
  // The anchor is found at its first place, so this is the line of colour 012, although 013 holds
  // the same sex.
  EXPECT_EQ(Around(first, "1,0 jung", 3, 1), (Strings{"1", "3", "Farbe 012", "1,0 jung", "3"}));
  EXPECT_EQ(Around(first, "0,1 jung", 3, 1), (Strings{"4", "5", "Farbe 012", "0,1 jung", "2"}));
  // The colour line then has no range, but "gesamt:".
  EXPECT_EQ(From(first, "1 030 010 012", 4), (Strings{"1 030 010 012", "Farbe 012", "gesamt:", "5"}));
}

// With no row, Ausgeben returns false, runs the callback exactly once and hands nothing to the
// host.
TEST_F(ShowLayoutTest, EmptyShowPrintsNothing) {
  Run("delete from AUSPOS");
  rpt::THeadlessReportHost host;
  TFSAS report(Engine());
  int empty = 0;
  EXPECT_FALSE(report.Ausgeben(rpt::TReportOutput::kPreview, [&] { ++empty; }));
  EXPECT_EQ(empty, 1);
  EXPECT_TRUE(host.Calls().empty());
}

// After the failure no row may keep a size, so the next attempt starts from the same state and
// fills all ten.
TEST_F(ShowLayoutTest, CageSizeFillIsOneStepThatAFailureLeavesUndone) {
  kwtest::TFailingExecutor& failing = Failing();
  failing.FailAt(2);
  EXPECT_THROW(FillCageSizes(failing), rtl::Exception);
  EXPECT_EQ(Rows("select count(*) as N from AUSPOS where KAEFIGGROESSE = '060'").at(0).at(0), "0");
  failing.FailAt(0);
  // Six breed blocks stand in the show, but group 030 breed 010 occurs in both departments and is
  // looked up once, which leaves five.
  EXPECT_EQ(FillCageSizes(failing), 5) << "one lookup per breed";
  EXPECT_EQ(Rows("select count(*) as N from AUSPOS where KAEFIGGROESSE = '060'").at(0).at(0), "10");
  EXPECT_EQ(FillCageSizes(failing), 0) << "a show with sizes is left alone";
}

TEST_F(ShowLayoutTest, RunCheckReportPrintsTheThirdCageOfARunOn) {
  // One class: exhibitor 8 in cage 1, 9 in cage 2, then exhibitor 5 in cages 10 to 14.
  Run("delete from AUSPOS");
  int cage = 9, posnr = 0;
  // Exhibitors 8 and 9 get cages 8 - 7 = 1 and 9 - 7 = 2; the five animals of exhibitor 5 count up
  // from 10. Of that run the first two cages, 10 and 11, must not be printed.
  for (int ausnr : {8, 9, 5, 5, 5, 5, 5})
    AddAnimal({ausnr, ++posnr, "1", "030", "010", "012", "1"}, "10", ausnr == 5 ? ++cage : ausnr - 7);
  rpt::THeadlessReportHost host;
  TFMehrals3inFolge report(Engine());
  ASSERT_TRUE(report.Ausgeben(rpt::TReportOutput::kPreview, [] {}));
  Strings cages;
  for (const rpt::TPage& page : host.Pages())
    for (const std::string& text : PageTexts(page))
      if (text == "10" || text == "11" || text == "12" || text == "13" || text == "14") cages.push_back(text);
  EXPECT_EQ(cages, (Strings{"12", "13", "14"}));
}

// Includes codes that belong to no kind, 081 and 600, the latter close to 610, which does have
// one.
TEST(ShowLayoutCountsTest, KindsOfGroupCodes) {
  EXPECT_EQ(KindOfGroup("050"), kTauben);
  EXPECT_EQ(KindOfGroup("081"), kNoKind);
  EXPECT_EQ(KindOfGroup("610"), kZiergefluegel);
  EXPECT_EQ(KindOfGroup("007"), kGrossgefluegel);
  EXPECT_EQ(KindOfGroup("600"), kNoKind);
}

}  // namespace
}  // namespace kw
