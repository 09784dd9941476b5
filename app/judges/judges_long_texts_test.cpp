// The judges' lists and letters with texts as long as their columns hold: judges' names, titles,
// streets, places and e-mail addresses, breeds and colours of 40 characters, exhibitors of 30,
// prize texts of 40, clubs of 60, umlauts, two judges in two departments and more than a page of
// cages. Every list must keep the layout check, with the test metrics and with the printed fonts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/core/aliases.h"
#include "app/judges/judges_test_support.h"
#include "platform/report/layout_check.h"
#include "platform/testing/long_text.h"

#ifdef KW_HAVE_QT
#include "platform/qt/report_qt_test_support.h"
#endif

namespace kw {
namespace {

using ::testing::IsEmpty;

using kwtest::LongText;

// One judge of the test show: his register data, the first of his 72 consecutive cages and the
// department his animals are put in.
struct TLongJudge {
  int id;
  std::string surname, first_name;
  int first_cage;
  const char* abt;
};
// The ranges are 29701 to 29772 and 29801 to 29872, so they do not overlap and every cage number
// has five digits. LongText runs here during static initialisation and must not depend on objects
// another source file sets up at that time.
const TLongJudge kJudges[] = {
    {1, LongText("Wöhrle-Schüßlerhäuser", 20), LongText("Hans-Jürgen Maximilian", 20), 29701, "1"},
    {2, LongText("Krähenbühl-Schäferin", 20), LongText("Anna-Lena Friederike", 20), 29801, "2"}};

// SetUp fills the show once per test with long data, and EachReport then runs the reports over it.
// The tests differ in how the pages are laid out and in what they do with them afterwards.
class JudgesLongTextsTest : public kwtest::TJudgesWindowSuite {
 protected:
  void SetUp() override {
    // The base class comes first, because the windows and databases used below belong to it.
    TJudgesWindowSuite::SetUp();
    PreparePrinting();
    In(text_blocks, [&] { driver.Click(text_blocks.BtnSpeichernEnde); });
    // Both club tables are emptied so that the seventy clubs inserted later, numbered 1 to 70, are
    // the only ones in them.
    Folder().Execute(kw::kAliasJudges, "delete from SONDERVEREIN");
    Run("delete from SONDERSCHAUEN");

    // These texts are written into the animals' rows further down, after the cages have been
    // created with breed and colour numbers.
    const std::string breeds[] = {LongText("Thüringer Zwerg-Barthühner goldbraun", 40),
                                  LongText("Deutsche Langschan schwarz-weißgescheckt", 40)};
    const std::string colours[] = {LongText("Gold-Porzellanfarbig weiß gesäumt", 40),
                                   LongText("Millefleurs blau-weiß gescheckt", 40)};
    for (const TLongJudge& j : kJudges) {
      // The texts are bound as parameters, so their length and characters need no quoting in the
      // statement.
      Folder().databases.Executor().Execute(
          kw::kAliasJudges,
          "insert into PREISRICHTER (PRR_ID, PRR_LVNR, PRR_ANREDE, PRR_TITEL, PRR_NAME, PRR_VORNAME, PRR_STRASSE, "
          "PRR_PLZ,"
          " PRR_ORT, PRR_LAND, PRR_PV, PRR_TELEFON, PRR_FAX, PRR_HANDY, PRR_EMAIL) values (:i, 0, 'Frau', :t, :n, :v,"
          " :s, '97828', :o, 'DE', :pv, '0171 234567890', '0931 234567890', '0160 987654321', :e)",
          {{"i", std::to_string(j.id)},
           {"t", LongText("Prof. Dr. habil.", 15)},
           {"n", j.surname},
           {"v", j.first_name},
           {"s", LongText("Große Schäferstraße 123 Hinterhaus links", 40)},
           {"o", LongText("Märkische Heide-Süd am See", 25)},
           {"pv", LongText("Landesverband Württemberg-Süd", 30)},
           {"e", LongText("hans-juergen.woehrle-schuesslerhaeuser@example.org", 50)}});
      // The assignment uses the same 20-character limit as a judge's show name.
      const std::string assigned = LongText(j.surname + " " + j.first_name, 20);
      // Two breeds of two colours each, 18 cages apiece: more than a page for each judge.
      for (int i = 0; i < 72; ++i) {
        const int cage = j.first_cage + i;
        // The first 36 cages get breed 005, the rest 007, and within each half the colour changes
        // after 18. For judge 1, i = 40 is cage 29741 with key "1 030 007 001", since 40 is past
        // 36 and 40 % 36 = 4 is below 18.
        const std::string key =
            std::string(j.abt) + " 030 " + (i < 36 ? "005" : "007") + " " + (i % 36 < 18 ? "001" : "002");
        // The first argument alternates between 500 and 501, and every fifth cage gets the "a".
        Animal(500 + i % 2, cage, cage, i % 5 == 4 ? "a" : "", key);
        // Splits each block of 18 cages of one colour into nine with "1" and nine with "3", so the
        // value also changes inside a colour.
        Run("update AUSPOS set KEY2_GESCHLECHT = '" + std::string(i % 18 < 9 ? "1" : "3") +
            "' where KEY3_KAEFIGNR = " + std::to_string(cage));
      }
      // The end is first_cage + 71 because both ends count: 29701 to 29772 are 72 cages.
      Run("insert into PREINT (PREINT_NAME, KAEFIG_VON, KAEFIG_BIS, PRID) values ('" + assigned + "', " +
          std::to_string(j.first_cage) + ", " + std::to_string(j.first_cage + 71) + ", " + std::to_string(j.id) + ")");
    }
    // Runs a statement with bound values on the show's database. The register and address tables
    // lie under other aliases and are written directly.
    const auto set = [&](const std::string& sql, const TSqlParams& params) {
      Folder().databases.Executor().Execute(kw::kAliasShow, sql, params);
    };
    set("update AUSPOS set RASSETEXT = :r where KEY2_RASSE = '005'", {{"r", breeds[0]}});
    set("update AUSPOS set RASSETEXT = :r where KEY2_RASSE = '007'", {{"r", breeds[1]}});
    set("update AUSPOS set FARBETEXT = :f where KEY2_FARBE = '001'", {{"f", colours[0]}});
    set("update AUSPOS set FARBETEXT = :f where KEY2_FARBE = '002'", {{"f", colours[1]}});
    set("update AUSPOS set NAME = :n, VORNAME = :v",
        {{"n", LongText("Müller-Lüdenscheidt-Großhäuser", 30)}, {"v", LongText("Hans-Jürgen Maximilian Ödön", 30)}});
    // Comes after the ranges and the breed and colour texts are in place, so the assignment is
    // built from the finished animals.
    TAssignmentStore(Executor()).Rebuild();

    set("insert into AUSSTELLUNG (AUS_NAME, AUS_VORNAME, AUS_STRASSE, AUS_PLZ, AUS_ORT, AUS_TELEFON, AUS_FAX, "
        "AUS_EMAIL,"
        " AUS_ABSENDER, AUS_BRIEFKOPF) values (:n, :v, :s, '54321', :o, :t, :t, :e, :a, :b)",
        {{"n", LongText("Schäfer-Großmann", 20)},
         {"v", LongText("Karl-Heinz Ödön", 20)},
         {"s", LongText("Züchterheimstraße 17 Vereinsheim", 40)},
         {"o", LongText("Bad Königshofen im Grabfeld", 25)},
         {"t", LongText("09761 1234567 / 8901", 25)},
         {"e", LongText("ausstellungsleitung.kreisschau@kleintierzucht.de", 50)},
         {"a", LongText("Kleintierzuchtverein Bad Königshofen e.V., Postfach 12 34 56", 60)},
         {"b", LongText("GEFLÜGELZUCHTVEREIN BAD KÖNIGSHOFEN IM GRABFELD E.V.", 60) + "\n" +
                   LongText("Kreisschau für Geflügel, Tauben und Kaninchen", 60)}});
    // Every kind of prize line per judge, with long texts and five-digit numbers; 60 honour prizes
    // run the distribution list over its first page.
    const struct {
      // The suffix completes the row id, and from is the first prize number. The last one is from
      // + count - 1, so the 60 honour prizes run from 29101 to 29160.
      const char* suffix;
      int count;
      const char* bez;
      int from;
    } prizes[] = {{"01", 2, "VPR", 29911}, {"02", 3, "SE-GP", 29921}, {"03", 60, "E", 29101}, {"04", 12, "Z", 29301}};
    // Both judges get the same four lines with the same numbers; the ids, such as "1-03" and
    // "2-03", keep the rows apart.
    for (const TLongJudge& j : kJudges)
      for (const auto& p : prizes)
        set("insert into PRPREISE (PRP_ID, PRP_PRID, PRP_ANZAHL, PRP_BEZ, PRP_PREISNR, PRP_PREISNRBIS, PRP_TEXT) values"
            " (:id, :j, :n, :b, :v, :bis, :t)",
            {{"id", std::to_string(j.id) + "-" + p.suffix},
             {"j", std::to_string(j.id)},
             {"n", std::to_string(p.count)},
             {"b", p.bez},
             {"v", std::to_string(p.from)},
             {"bis", std::to_string(p.from + p.count - 1)},
             {"t", LongText("Siegerehrenpreis des Landesverbandes Württemberg", 40)}});
    // An existing row for DE is removed first, so the long country name is the one found for the
    // judges' addresses.
    Folder().Execute(kw::kAliasAddresses, "delete from LAND where LAN_KUERZEL = 'DE'");
    Folder().databases.Executor().Execute(kw::kAliasAddresses, "insert into LAND (LAN_KUERZEL, LAN_NAME) values ('DE', :n)",
                                          {{"n", LongText("Bundesrepublik Deutschland (Süddeutschland)", 40)}});
    // The subject is set on the window object itself, so it has to be in place before EachReport
    // prints the commitment letter.
    letter.FBetreff = LongText("Ihre Zusage für die Kreisschau in Bad Königshofen im Grabfeld", 80);
    set("insert into PRVORVERPFLICHTET (PVV_ID, PVV_PRID, PVV_SOVID, PVV_NAME, PVV_VORNAME, PVV_VEREINNAME)"
        " values ('0000001', 1, 0, :n, :v, :c)",
        {{"n", kJudges[0].surname}, {"v", kJudges[0].first_name}, {"c", LongText("Sonderverein der Züchter", 60)}});
    // Seventy clubs holding a special show: the lists run over a page.
    for (int club = 1; club <= 70; ++club) {
      // The clubs share their name and address and differ by number. Each also gets a special show
      // below, whose kind alternates between odd and even clubs, so both long texts appear in the
      // lists.
      Folder().databases.Executor().Execute(
          kw::kAliasJudges,
          "insert into SONDERVEREIN (SOV_ID, SOV_VEREINNAME, SOV_PRIMAERRASSE, SOV_VORNAME, SOV_NAME, SOV_STRASSE, "
          "SOV_PLZ,"
          " SOV_ORT) values (:i, :c, 'B00001', :v, :n, :s, '97828', :o)",
          {{"i", std::to_string(club)},
           {"c", LongText("Sonderverein der Züchter des Thüringer Zwerg-Barthuhns", 60)},
           {"v", kJudges[1].first_name},
           {"n", kJudges[1].surname},
           {"s", LongText("Große Schäferstraße 123 Hinterhaus links", 40)},
           {"o", LongText("Märkische Heide-Süd am See", 25)}});
      set("insert into SONDERSCHAUEN (HSS_SOVID, HSS_SCHAUART, HSS_VEREINNAME) values (:i, :a, :c)",
          {{"i", std::to_string(club)},
           {"a", LongText(club % 2 ? "Hauptsonderschau mit Jugendschau" : "Sonderschau mit Ehrenpreisen", 30)},
           {"c", LongText("Sonderverein der Züchter des Thüringer Zwerg-Barthuhns", 60)}});
    }
  }

  // Runs every list and letter, checks each run's pages and hands them to `more`.
  void EachReport(const std::function<void(const std::string&, const std::vector<rpt::TPage>&)>& more) {
    // Keeps the default options apart from the long subject, so the reports are first tried in
    // their simple form.
    TJudgePrintSettings plain;
    plain.subject = LongText("Ihr Bewertungsauftrag für die Kreisschau in Bad Königshofen im Grabfeld", 80);
    TJudgePrintSettings full = plain;
    // The chained assignment switches on all six options at once. The directory is run with both
    // settings, because the added blocks and addresses give it a different layout.
    full.with_phone_mail = full.by_animal_count = full.with_blocks = full.with_address = full.by_club_number =
        full.with_club_number = true;
    const auto preview = rpt::TReportOutput::kPreview;
    const struct {
      std::string name;
      // Held by reference, because the layout allowances are asked for after the run, from the
      // same report that produced the pages.
      const rpt::TQuickRep& report;
      std::function<bool()> run;
      std::size_t pages;  // at least
      // The show's name comes from the main window, which this test has not.
      bool without_show_name = false;
    } runs[] = {
        {"assignment check", check.QRPrPruef,
         [&] {
           // Zeigen is not used for a result here, so the lambda returns true itself to fit the
           // common signature.
           check.Zeigen();
           return true;
         },
         1},
        {"commitment letter", letter.QRVvpfl, [&] { return letter.Ausgeben(1, preview); }, 1},
        {"judge's letter", judge_letter.QRPRAnzRasseFarbe, [&] { return judge_letter.Ausgeben(plain, preview); }, 2},
        {"animals per judge", counts.QRPRAnzTiere, [&] { return counts.Ausgeben(plain, preview); }, 1},
        {"directory", directory.QRPRVerzeichnis, [&] { return directory.Ausgeben(plain, preview); }, 1},
        {"directory with blocks", directory.QRPRVerzeichnis, [&] { return directory.Ausgeben(full, preview); }, 1},
        {"judging list A4", list_a4.QRPRList, [&] { return list_a4.Ausgeben(plain, preview); }, 2},
        {"judging list continuous", list_12.QRPRList, [&] { return list_12.Ausgeben(plain, preview); }, 2},
        {"prize sheet", prize_sheet.QRPRPreise, [&] { return prize_sheet.Ausgeben(plain, preview); }, 2, true},
        {"distribution list", distribution_list.QRPRPVListe, [&] { return distribution_list.Ausgeben(plain, preview); },
         4, true},
        {"distribution variant", distribution_variant.QRPRPVListeKolmsee,
         [&] { return distribution_variant.Ausgeben(plain, preview); }, 2},
        {"special shows", special_shows.QRSonderschauen, [&] { return special_shows.Ausgeben(plain, preview); }, 2},
        {"special shows reported", special_shows_2.QRSSGemeldet,
         [&] { return special_shows_2.Ausgeben(full, preview); }, 2},
    };
    for (const auto& r : runs) {
      // Adds the report's name to the failures below, which would otherwise look alike for all
      // runs.
      SCOPED_TRACE(r.name);
      // A failed ASSERT leaves EachReport at once, so the remaining reports are not run; the
      // EXPECT checks below let the loop go on.
      ASSERT_TRUE(r.run());
      // A lower limit, since the long texts must really cause page breaks; with one short page the
      // check of the following pages would prove nothing.
      EXPECT_GE(host.Pages().size(), r.pages);
      // The allowances come from the report itself, so an exception granted to one list does not
      // loosen the check for another.
      std::vector<std::string> faults = rpt::CheckLayout(host.Pages(), r.report.LayoutAllowances());
      if (r.without_show_name)
        std::erase_if(faults, [](const std::string& f) { return f.ends_with("the title QRLAusstellung is empty"); });
      // Matching against an empty list prints the faults that remain, not just their number.
      EXPECT_THAT(faults, IsEmpty());
      EXPECT_EQ(host.SecondRunDifference(), "");
      // Called after the checks, while the host still holds the pages of this run.
      more(r.name, host.Pages());
    }
  }
};

TEST_F(JudgesLongTextsTest, EveryListKeepsItsTextsApartAndInsideTheirColumns) {
  // The callback is empty because the checks of this test are those inside EachReport.
  EachReport([](const std::string&, const std::vector<rpt::TPage>&) {});
}

// Saving or printing from the preview lays the report out again: the same pages, counts and
// running numbers included.
TEST_F(JudgesLongTextsTest, EveryListPrintsTheSamePagesWhenLaidOutASecondTime) {
  // Must be set before the reports run; SecondRunDifference then has a second layout to compare
  // with the first.
  host.lay_out_twice = true;
  EachReport([](const std::string&, const std::vector<rpt::TPage>&) {});
}

#ifdef KW_HAVE_QT
// The same pages measured with the fonts they print in, and the first page of each saved as a
// PNG to be looked at.
TEST_F(JudgesLongTextsTest, WithThePrintedFontsAndAsPictures) {
  // The object stays in scope until EachReport has returned, so the printed fonts cover every
  // report of this test.
  qtfe::testing::TPrintedFonts fonts;
  EachReport([](const std::string& name, const std::vector<rpt::TPage>& pages) {
    // The run's name is passed along to tell the pictures apart, so a new entry in runs needs a
    // name of its own.
    EXPECT_TRUE(qtfe::testing::SaveLongTextPicture(name, pages));
  });
}
#endif

}  // namespace
}  // namespace kw
