// The print window and the three-column catalogue on a small numbered show, laid out into
// pages without a printer.
#include "app/catalogue/catalogue_layout.h"
#include "app/catalogue/catalogue_members.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/catalogue/catalogue_print_window.h"
#include "app/catalogue/catalogue_test_support.h"
#include "app/catalogue/contents_list.h"
#include "app/catalogue/heading_window.h"
#include "app/core/aliases.h"
#include "platform/rtl/codepage.h"
#include "app/catalogue/show_layout_report.h"
#include "platform/report/headless_report_host.h"
#include "platform/report/jpeg_test_support.h"
#include "platform/report/units.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/utf8_string.h"
#include "platform/ui/headless_driver.h"

namespace kw {
namespace {

using Strings = std::vector<std::string>;

// Compares whole texts, not parts, so the checks for a lone "0" are not fooled by "250" or "1500".
// The texts usually come from Trimmed, because a field that carries trailing blanks would not
// match here.
bool Has(const Strings& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Copies the texts in the page's order and strips blanks at the end only. For a text of nothing
// but blanks find_last_not_of answers npos, and npos + 1 wraps to 0, so erase(0) empties it and it
// is dropped. Leading blanks stay and would make a later comparison fail.
Strings Trimmed(const rpt::TPage& page) {
  Strings texts;
  for (std::string t : page.Texts()) {
    t.erase(t.find_last_not_of(' ') + 1);
    if (!t.empty()) texts.push_back(t);
  }
  return texts;
}

// Finds the first item whose untrimmed text is equal, and is for checks that need the position or
// font and not just the wording. The pointer leads into `page.items`, so it may be used only while
// that page is alive. nullptr when nothing matches.
const rpt::TTextItem* TextItem(const rpt::TPage& page, const std::string& text) {
  for (const rpt::TPageItem& item : page.items)
    if (const auto* t = std::get_if<rpt::TTextItem>(&item); t != nullptr && t->text == text) return t;
  return nullptr;
}

int Images(const rpt::TPage& page) {
  int n = 0;
  for (const rpt::TPageItem& item : page.items) n += std::holds_alternative<rpt::TImageItem>(item) ? 1 : 0;
  return n;
}

// The columns in which a band printed on a page.
std::vector<int> BandColumns(const rpt::TPage& page, const std::string& band) {
  // One entry per placement in the order of printing, so a band that prints twice in the same
  // column gives {0, 0}. An empty vector means that the band did not print on this page, which
  // several tests rely on.
  std::vector<int> columns;
  for (const rpt::TBandPlacement& b : page.bands)
    if (b.band == band) columns.push_back(b.column);
  return columns;
}

// Tops of the vertical divider lines of a page.
std::vector<double> DividerTops(const rpt::TPage& page) {
  // A line counts when both ends share one x and it runs down more than 500 units, so short
  // vertical strokes are passed over. Three columns have two gaps between them, hence the two
  // equal tops that the tests expect per page.
  std::vector<double> tops;
  for (const rpt::TPageItem& item : page.items)
    if (const auto* l = std::get_if<rpt::TLineItem>(&item); l != nullptr && l->x1 == l->x2 && l->y2 - l->y1 > 500)
      tops.push_back(std::min(l->y1, l->y2));
  return tops;
}

TEST(CatalogueLayoutRules, ResultTexts) {
  struct Case {
    TKatalogErgebnis e;
    std::string text;
    int size;
  };
  // The sizes follow from the length of the finished text: "v 97 EB-VHGW 3" has 14 characters and
  // drops to 7, "hv 96 EB-VZV" has 12 and stays at 8, and "ZB12345/sg 95 EB-VHGW 4 f.R." has 28
  // and drops to 6. Points and prize numbers of 0 are left out, and a ring text in front of the
  // grade is joined to it with "/".
  const std::vector<Case> cases = {
      {{"", "sg", "E", " ", 95, 12}, "sg 95 E 12", 8},
      {{"", "l.", " ", "f.Kl.", 0, 0}, "leer f.Kl.", 8},
      {{"", "v", "VHGWB", " ", 97, 3}, "v 97 EB-VHGW 3", 7},
      {{"", "hv", "VZVB", " ", 96, 0}, "hv 96 EB-VZV", 8},
      {{"ZB1", "g", "Z", " ", 92, 0}, "ZB1/g 92 Z", 8},
      {{"ZB12345", "sg", "VHGWB", "f.R.", 95, 4}, "ZB12345/sg 95 EB-VHGW 4 f.R.", 6},
      {{"", " ", " ", " ", 0, 0}, "", 8},  // not judged: nothing, in every layout
      {{"", "", "", "", 0, 0}, "", 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KatalogErgebnisText(c.e), c.text);
    EXPECT_EQ(KatalogErgebnisSchrift(KatalogErgebnisText(c.e)), c.size) << c.text;
  }
  // The edges of the size rule: 13 characters still print at 8, the 14th brings 7, and 18 bring 6.
  // The umlaut text has 13 characters in 26 bytes, so counting bytes would give 6 instead of 8.
  EXPECT_EQ(KatalogErgebnisSchrift("1234567890123"), 8);
  EXPECT_EQ(KatalogErgebnisSchrift("12345678901234"), 7);
  EXPECT_EQ(KatalogErgebnisSchrift("123456789012345678"), 6);
  EXPECT_EQ(KatalogErgebnisSchrift("äöüäöüäöüäöüä"), 8) << "characters, not bytes";
}

TEST(CatalogueLayoutRules, NameShortening) {
  // Four units a character, as 8 pt in the fixed metrics.
  auto width = [](std::string_view s) { return 4.0 * static_cast<double>(rtl::Utf8Length(s)); };
  const std::string name = "Meier-Schulz Karl-Heinz";  // 23 characters, 92 units
  struct Case {
    std::string name;
    double allowed;
    std::string shown;
  };
  // At 4 units a character the full name needs 92. Allowed 87, the last hyphen is cut first:
  // "Meier-Schulz Karl-H." has 20 characters, 80 units. Allowed 64, the blank before "Karl"
  // follows: 15 characters, 60 units. Allowed 40, the first hyphen gives "Meier-S." with 32.
  // "Öztürk-Müller J." is 16 characters, exactly 64, so an equal width fits. The "ü" replaced
  // there is two bytes long, so a cut by bytes would break the text.
  const std::vector<Case> cases = {
      {name, 113, name},                        // price 0
      {name, 99, name},                         // below 100
      {name, 87, "Meier-Schulz Karl-H."},       // from 1000
      {name, 64, "Meier-Schulz K."},
      {name, 40, "Meier-S."},
      {name, 10, "Meier-S."},                   // never fits: its shortest form
      {"Al Bu", 8, "Al Bu"},                    // no separator with three characters after it
      {"Öztürk-Müller Jürgen", 64, "Öztürk-Müller J."},
  };
  for (const Case& c : cases) EXPECT_EQ(KatalogNameKuerzen(c.name, c.allowed, width), c.shown) << c.allowed;
}

TEST(CatalogueLayoutRules, SexTextsAndPictureNames) {
  EXPECT_EQ(KatalogGeschlechtText("1"), "1,0 jung");
  EXPECT_EQ(KatalogGeschlechtText("4"), "0,1 alt");
  EXPECT_EQ(KatalogGeschlechtText("Z"), "Paar");
  EXPECT_EQ(KatalogGeschlechtText("L"), "Stamm");
  EXPECT_EQ(KatalogGeschlechtText("X"), "");
  // ".." is refused as a whole name, while "Rasse..jpg" below passes, because two dots inside a
  // longer name do not lead out of the folder. The empty name is refused as well; joined to the
  // folder it would name the folder itself.
  for (const char* bad : {"../Daten", "a/b", "a\\b", "..", ""}) EXPECT_FALSE(KatalogBildnameErlaubt(bad)) << bad;
  for (const char* good : {"Italiener.jpg", "Rasse..jpg", "Deutsche Zwerg-Wyandotten W.jpg"})
    EXPECT_TRUE(KatalogBildnameErlaubt(good)) << good;
}

TEST(CatalogueLayoutRules, LayoutChoice) {
  using K = TKatalogKnopf;
  using L = TKatalogLayout;
  // The second argument stands for A5 paper. It switches between the two members of the one-column
  // and two-column buttons, whereas the three-column button gives the same layout for both values.
  EXPECT_EQ(KatalogLayoutWahl(K::kEinspaltig, false), L::kDinA41spaltig);
  EXPECT_EQ(KatalogLayoutWahl(K::kEinspaltig, true), L::kDinA51spaltig);
  EXPECT_EQ(KatalogLayoutWahl(K::kZweispaltig, false), L::kDinA42spaltig);
  EXPECT_EQ(KatalogLayoutWahl(K::kZweispaltig, true), L::kDinA52spaltig);
  EXPECT_EQ(KatalogLayoutWahl(K::kDreispaltig, false), L::kDinA4);
  EXPECT_EQ(KatalogLayoutWahl(K::kDreispaltig, true), L::kDinA4) << "three columns stay A4";
  EXPECT_EQ(KatalogLayoutWahl(K::kSchmal, true), L::kSchmal);
}

// One row of AUSPOS in short form. `alpha` defaults to a single blank, so the cages without a
// letter can leave it out, and only the second animal in cage 7 sets it.
struct TCage {
  int nr;
  const char *abt, *gruppe, *rasse, *farbe, *sex, *rassetext, *name, *vorname, *judge, *note;
  int punkte;
  const char* preis;
  int preisnr, vk;
  const char* alpha = " ";
};

// Fixture for the printing tests: it fills the show with eight animals, writes the picture files
// and brings up the print window. Members are built in the order of declaration and destroyed in
// reverse, so `driver` is there before `window` is built and outlasts it. Tests change headings,
// options or rows first and print afterwards, since a run reads its headings once.
class CatalogueLayoutTest : public kwtest::TCatalogueSuite {
 protected:
  void SetUp() override {
    // The base SetUp is not called, so the three tables are emptied here. Any row left over would
    // add cages, department names or breaks and shift the columns and pages that the tests count.
    Run("delete from AUSPOS");
    Run("delete from ABTEILUNG");
    Run("delete from KATUEBSCHR");
    Run("insert into ABTEILUNG (ZEILE, ABTNR, TEXT) values (1, '1', 'Hauptabteilung')");
    Run("insert into ABTEILUNG (ZEILE, ABTNR, TEXT) values (2, '2', 'Jugendabteilung')");
    // The rows cover different cases. Cages 1 and 3 have a long name beside a price, cage 2 a
    // short name and no result. Between cages 2 and 3 judge and sex change together. Cage 4
    // belongs to the breed with the damaged picture, cage 5 to the one without a file. Department
    // 2 lies in group "610", above "600", so its picture comes from the other folder. Cage 7
    // appears twice, the second time with the letter "a".
    const std::vector<TCage> cages = {
        {1, "1", "030", "005", "012", "1", "Italiener", "Meier-Schulz", "Karl-Heinz", "Richter Eins", "sg", 95, "E", 12,
         1500},
        {2, "1", "030", "005", "012", "1", "Italiener", "Al", "Bu", "Richter Eins", " ", 0, " ", 0, 0},
        {3, "1", "030", "005", "012", "3", "Italiener", "Meier-Schulz", "Karl-Heinz", "Richter Zwei", "l.", 0, " ", 0,
         250},
        {4, "1", "030", "007", "001", "1", "Kaputt", "Hahn", "Otto", "Richter Zwei", "v", 97, "VHGWB", 3, 50},
        {5, "1", "030", "008", "001", "1", "Ohnebild", "Hahn", "Otto", "Richter Zwei", " ", 0, " ", 0, 0},
        {6, "2", "610", "001", "001", "1", "Zierente", "Huhn", "Anna", "Richter Eins", "g", 92, " ", 0, 0},
        {7, "2", "610", "001", "001", "2", "Zierente", "Huhn", "Anna", "Richter Eins", " ", 0, " ", 0, 0},
        {7, "2", "610", "001", "001", "2", "Zierente", "Huhn", "Anna", "Richter Eins", " ", 0, " ", 0, 0, "a"},
    };
    int pos = 0;
    for (const TCage& c : cages) {
      // The position counts up from 1 under exhibitor number 300, which keeps the two animals of
      // cage 7 apart although they share their cage number.
      ++pos;
      // `:abt`, `:g`, `:r` and `:f` are each used twice, for the KEY2_ order key and for the
      // standard key, so both start out equal. A test that wants them to differ updates KEY2_RASSE
      // alone afterwards. The class text is "f.Kl." for the grade "l." and a blank for the others.
      Engine().Execute(
          kw::kAliasShow,
          "insert into AUSPOS (KEY1_AUSNR, KEY1_POSNR, KEY2_ABT, KEY2_GRUPPE, KEY2_RASSE, KEY2_FARBE, KEY2_GESCHLECHT, "
          "KEY2_FOLGE, KEY3_KAEFIGNR, KEY3_KAEFIGALPHA, ABT, GRUPPE, RASSE, FARBE, RASSETEXT, FARBETEXT, NAME, VORNAME, "
          "PR_NAME, NOTE, PUNKTE, PREIS, PREISNR, F_KLASSE, VK_PREIS) values (300, :pos, :abt, :g, :r, :f, :s, '10', "
          ":nr, :alpha, :abt, :g, :r, :f, :rt, 'Farbe', :name, :vorname, :judge, :note, :punkte, :preis, :preisnr, "
          ":fk, :vk)",
          {{"pos", std::to_string(pos)},
           {"abt", c.abt},
           {"g", c.gruppe},
           {"r", c.rasse},
           {"f", c.farbe},
           {"s", c.sex},
           {"nr", std::to_string(c.nr)},
           {"alpha", c.alpha},
           {"rt", c.rassetext},
           {"name", c.name},
           {"vorname", c.vorname},
           {"judge", c.judge},
           {"note", c.note},
           {"punkte", std::to_string(c.punkte)},
           {"preis", c.preis},
           {"preisnr", std::to_string(c.preisnr)},
           {"fk", std::string(c.note) == "l." ? "f.Kl." : " "},
           {"vk", std::to_string(c.vk)}});
    }
    Pictures();
    // Showing the window puts the cage range at 1 to 999999 and the start page at "0", so a test
    // that changes nothing prints the whole show without page numbers.
    Show();
  }
  // Headings are removed before the base cleans up, so that the breaks of one test do not act on
  // the next one that uses these tables.
  void TearDown() override {
    Run("delete from KATUEBSCHR");
    kwtest::TCatalogueSuite::TearDown();
  }

  // Puts one picture into each state a run can meet: a readable file, a file cut off after 30
  // bytes, and no file at all for "Ohnebild". The streams truncate what is there, so running this
  // before each test restores the contents. "Zierente" is written to the second folder only, which
  // shows that the group decides where a picture is looked for.
  static void Pictures() {
    const std::string jpeg = rpt::testing::MakeJpeg(40, 20);
    namespace fs = std::filesystem;
    const fs::path bilder = rtl::MapPath("C:\\ZRW\\Veradirad\\Bilder");
    const fs::path zg = rtl::MapPath("C:\\ZRW\\Veradirad\\ZGBilder");
    fs::create_directories(bilder);
    fs::create_directories(zg);
    std::ofstream(bilder / "ITALIENER.JPG", std::ios::binary) << jpeg;  // found ignoring case
    std::ofstream(bilder / "Kaputt.jpg", std::ios::binary) << jpeg.substr(0, 30);
    std::ofstream(zg / "Zierente.jpg", std::ios::binary) << jpeg;
  }

  // Adds one heading row. "000" in a key part means that the row belongs to the level above it:
  // ("1", "030", "000", "000") is the row of a group, ("1", "030", "007", "000") that of a breed.
  // `npc` is the break code, "P", "C" or empty.
  void Heading(const char* abt, const char* g, const char* r, const char* f, const char* text, const char* npc) {
    Engine().Execute(kw::kAliasShow,
                     "insert into KATUEBSCHR (KUABT, KUGRUPPE, KURASSE, KUFARBE, KUTEXT, KUNPC) values (:a, :g, :r, "
                     ":f, :t, :n)",
                     {{"a", abt}, {"g", g}, {"r", r}, {"f", f}, {"t", text}, {"n", npc}});
  }

  // Prints through the window as a user would, with a host of its own so that the pages belong to
  // this run alone. It also expects that no message appeared, so tests that provoke a message call
  // PrintCatalogue directly. The checks are EXPECT because the ASSERT macros need a function
  // returning void.
  std::vector<rpt::TPage> Layout() {
    rpt::THeadlessReportHost host;
    EXPECT_TRUE(window.PrintCatalogue(TKatalogLayout::kDinA4, rpt::TReportOutput::kPreview));
    EXPECT_TRUE(driver.Messages().empty()) << ::testing::PrintToString(driver.MessageTexts());
    return host.Pages();
  }

  ui::THeadlessDriver driver;
  TFKatalogDruckAufruf window{Engine()};
  TFKatDinA4 layout{Engine()};
  void Show() { window.FormShow(); }
};

TEST_F(CatalogueLayoutTest, PrintWindowChecksTheRangeAndResetsItsEdits) {
  rpt::THeadlessReportHost host;
  window.CBmitBildern.SetChecked(true);
  window.RBDINA5.SetChecked(true);
  window.RBGeschlechtJa.SetChecked(true);
  window.EdBeginnmitSeite.SetText("7");
  window.EdKatDruckKaefignr_von.SetText("5");
  // Showing the window again resets the edits but not the boxes and buttons: start page and range
  // return to their defaults, while pictures, paper size and sex breakdown keep what was chosen.
  Show();
  EXPECT_EQ(window.EdBeginnmitSeite.Text(), "0");
  EXPECT_EQ(window.EdKatDruckKaefignr_von.Text(), "1");
  EXPECT_EQ(window.EdKatDruckKaefignr_bis.Text(), "999999");
  EXPECT_TRUE(window.CBmitBildern.Checked());
  EXPECT_TRUE(window.RBDINA5.Checked());
  EXPECT_TRUE(window.RBGeschlechtJa.Checked());

  // The three messages are announced before the calls that raise them, in the order in which they
  // appear: a reversed range 9 to 3, a range that is no number, and a show without numbered cages.
  driver.ExpectMessage("keine Druckdaten vorhanden");
  driver.ExpectMessage("'abc' ist kein gültiger Integerwert");
  driver.ExpectMessage("keine Druckdaten vorhanden");
  window.EdKatDruckKaefignr_von.SetText("9");
  window.EdKatDruckKaefignr_bis.SetText("3");
  EXPECT_FALSE(window.PrintCatalogue(TKatalogLayout::kDinA4, rpt::TReportOutput::kPreview));
  window.EdKatDruckKaefignr_von.SetText("abc");
  EXPECT_FALSE(window.PrintCatalogue(TKatalogLayout::kDinA4, rpt::TReportOutput::kPreview));
  Run("update AUSPOS set KEY3_KAEFIGNR = 0");
  // Without this the edit would still hold "abc", and the next call would fail on the number
  // before it could find that no cage is numbered.
  Show();
  EXPECT_FALSE(window.PrintCatalogue(TKatalogLayout::kDinA4, rpt::TReportOutput::kPreview));
  EXPECT_EQ(driver.MessageTexts(), (Strings{"keine Druckdaten vorhanden", "'abc' ist kein gültiger Integerwert",
                                            "keine Druckdaten vorhanden"}));
  // None of the three refused runs reached the report host, so neither a preview nor a printer
  // setup was opened for them.
  EXPECT_TRUE(host.Calls().empty());

  // The show layout starts from here too, with the window's sex breakdown.
  TFSAS sas(Engine());
  window.BtnSASVorschauClick();
  // Preview leads to one host call. Printing leads to two, the printer setup first and the print
  // after it. "Ja" comes from the sex breakdown chosen at the start of the test, which survived
  // both showings of the window.
  window.BtNSASDruckClick();
  EXPECT_EQ(sas.FGeschlecht, "Ja");
  EXPECT_EQ(host.Calls(), (Strings{"Vorschau QRSAS", "Druckereinrichtung QRSAS", "Druck QRSAS"}));
}

TEST_F(CatalogueLayoutTest, WithoutHeadingsEachLaterDepartmentStartsANewColumn) {
  const auto pages = Layout();
  ASSERT_EQ(pages.size(), 1u);
  // The first department opens column 0 and the second moves on to column 1 although no row asks
  // for it. With KATUEBSCHR empty there is no text for a sub-heading or a group heading, so the
  // bands checked next do not print.
  EXPECT_EQ(BandColumns(pages[0], "QRBdAbtKopf"), (std::vector<int>{0, 1}));
  EXPECT_TRUE(BandColumns(pages[0], "QRBdChAbt").empty());
  EXPECT_TRUE(BandColumns(pages[0], "QRBdGruppeKopf").empty());
  EXPECT_TRUE(BandColumns(pages[0], "QRBdPHCh").empty());
  const Strings texts = Trimmed(pages[0]);
  for (const char* t : {"Hauptabteilung", "Jugendabteilung", "Italiener", "Zierente", "1,0 jung", "0,1 jung",
                        "sg 95 E 12", "leer f.Kl.", "v 97 EB-VHGW 3", "Meier-Schulz K.", "Al Bu", "1500", "250",
                        "50", "a", "Richter Eins", "Richter Zwei"})
    EXPECT_TRUE(Has(texts, t)) << t;
  // 16/3 units a character at 8 pt: with 1500 and with 250 only "K." fits.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Meier-Schulz K."), 2);
  EXPECT_EQ(Images(pages[0]), 0) << "pictures only with \"mit Bildern\"";
  EXPECT_EQ(DividerTops(pages[0]), (std::vector<double>{66, 66}));
  // "1. Seite Nr" "0": the footer carries no number.
  for (const rpt::TBandPlacement& band : pages[0].bands)
    if (band.band == "QRBdFooter")
      for (const rpt::TPageItem& item : pages[0].items)
        if (const auto* t = std::get_if<rpt::TTextItem>(&item); t != nullptr && t->y >= band.y)
          EXPECT_TRUE(t->text.empty()) << t->text;
  const rpt::TTextItem* zero = TextItem(pages[0], "0");
  EXPECT_EQ(zero, nullptr) << "price 0 and unjudged results print nothing";
}

TEST_F(CatalogueLayoutTest, JudgeNamesAndASecondRun) {
  // The last cages of the show are judged by "Richter Eins", who also judges cage 1. If the last
  // printed judge were carried over into the second run, his name would be missing at its first
  // sex heading.
  for (int run = 0; run < 2; ++run) {
    const Strings texts = Trimmed(Layout()[0]);
    // The first judge stands at the first sex heading in both runs, though he also ends run one.
    const auto first = std::find(texts.begin(), texts.end(), "Richter Eins");
    ASSERT_NE(first, texts.end());
    EXPECT_EQ(*(first + 1), "1,0 jung") << run;
    // He is named at cage 1 and again at cage 6, after the change back from the other judge.
    // "Richter Zwei" is named once at cage 3 and not again at cages 4 and 5, although breed and
    // sex change there, because the judge stays the same.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Richter Eins"), 2) << run;
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Richter Zwei"), 1) << run;
  }
}

TEST_F(CatalogueLayoutTest, PageHeadingOfADepartmentWithP) {
  // Rows for three levels in one run: two departments, a group and a breed. They are inserted out
  // of key order, which has no effect because each heading is looked up by its key.
  Heading("2", "000", "000", "000", "Jugend stellt aus", "P");
  Heading("1", "000", "000", "000", "", "C");
  Heading("1", "030", "000", "000", "Hühner", "C");
  Heading("1", "030", "007", "000", "Nach Kaputt", "C");
  const auto pages = Layout();
  ASSERT_EQ(pages.size(), 2u);
  const Strings one = Trimmed(pages[0]), two = Trimmed(pages[1]);
  EXPECT_TRUE(Has(one, "Hauptabteilung")) << "\"C\" with empty text: name, no sub-heading";
  EXPECT_TRUE(BandColumns(pages[0], "QRBdChAbt").empty());
  EXPECT_TRUE(Has(one, "Hühner"));
  EXPECT_TRUE(Has(one, "Nach Kaputt"));
  // Column 2 means that the page has already moved on twice when "Nach Kaputt" prints. Pictures
  // are off in this test, so the break of the breed acts at its heading band and not at a picture
  // band.
  EXPECT_EQ(BandColumns(pages[0], "QRBdChRasseUeberschrift"), (std::vector<int>{2})) << "the breed's \"C\" acts here";
  EXPECT_FALSE(Has(one, "Jugend stellt aus"));
  EXPECT_EQ(DividerTops(pages[0]), (std::vector<double>{66, 66}));

  EXPECT_TRUE(Has(two, "Jugend stellt aus"));
  // The text of a department with "P" becomes the page heading and takes the place of the
  // department's own name. On the first page the row has no text, so the name "Hauptabteilung"
  // stands.
  EXPECT_FALSE(Has(two, "Jugendabteilung"));
  const rpt::TTextItem* heading = TextItem(pages[1], "Jugend stellt aus");
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(heading->font.size, 16);
  EXPECT_TRUE(heading->font.underline);
  // The dividers start 48 units lower than the 66 of a page without such a heading, so that they
  // do not run through the large heading above the columns.
  EXPECT_EQ(DividerTops(pages[1]), (std::vector<double>{114, 114}));
}

TEST_F(CatalogueLayoutTest, RowsOfTheHeadingWindowAndARekeyedBreed) {
  TFKatUeb headings(Engine());
  headings.FormShow();  // each department: its name, "C"
  Heading("1", "030", "005", "000", "Kopf der Italiener", "");
  // Changes the order key only; RASSE stays "005". The breed now sorts as "900", but its heading
  // row was stored under "005", so it is found only if the lookup uses the standard key.
  Run("update AUSPOS set KEY2_RASSE = '900' where RASSE = '005'");
  const auto pages = Layout();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(BandColumns(pages[0], "QRBdAbtKopf"), (std::vector<int>{0, 1}));
  // Name and sub-heading of a department stand in the same column. The "C" of the row therefore
  // breaks once for both bands; a second break between them would put the sub-heading one column
  // further.
  EXPECT_EQ(BandColumns(pages[0], "QRBdChAbt"), (std::vector<int>{0, 1}));
  const Strings texts = Trimmed(pages[0]);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Hauptabteilung"), 2) << "name and sub-heading";
  EXPECT_TRUE(Has(texts, "Kopf der Italiener")) << "found by the standard key after re-keying";
}

TEST(CatalogueLayoutRules, MemberResultRules) {
  struct Case {
    TKatalogErgebnis e;
    std::string eins, zwei;
  };
  // The members differ from the three-column layout and from one another. A grade with 0 points
  // prints "u 0" in one column and "u" in two. "l." becomes "leer" without the class text "f.Kl.",
  // whereas "gek." is printed. An animal not judged gives an empty text in both, so the 0 appears
  // only behind a grade.
  const std::vector<Case> cases = {
      {{"", "sg", "E", " ", 95, 12}, "sg 95 E 12", "sg 95 E 12"},
      {{"", "u", " ", " ", 0, 0}, "u 0", "u"},
      {{"", "g", " ", " ", 92, 0}, "g 92", "g 92"},
      {{"", "l.", " ", "f.Kl.", 0, 0}, "leer", "leer"},
      {{"", " ", " ", " ", 0, 0}, "", ""},  // not judged: no " 0 " before judging
      {{"", "sg", "Z", "gek.", 94, 7}, "sg 94 Z 7 gek.", "sg 94 Z 7 gek."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KatalogErgebnisEinspaltig(c.e), c.eins);
    EXPECT_EQ(KatalogErgebnisZweispaltig(c.e), c.zwei);
  }
  auto width = [](std::string_view s) { return 4.0 * static_cast<double>(rtl::Utf8Length(s)); };
  // This rule cuts the name off and adds no full stop, unlike KatalogNameKuerzen. "Müller" has 6
  // characters, 24 units, and so just fits; counted by bytes it would be 28 and too wide.
  EXPECT_EQ(KatalogNameAbschneiden("Müller Jürgen", 24, width), "Müller");
  EXPECT_EQ(KatalogNameAbschneiden("Al Bu", 100, width), "Al Bu");
}

TEST_F(CatalogueLayoutTest, TheFiveMembers) {
  // The loop below never names these five objects but picks the layouts by their enum value, so
  // they stay alive in this scope while it runs.
  TFKatDinA51spaltig a51(Engine());
  TFKatDinA41spaltig a41(Engine());
  TFKatDinA52spaltig a52(Engine());
  TFKatDinA42spaltig a42(Engine());
  TFKatSchmal schmal(Engine());
  struct Case {
    TKatalogLayout layout;
    double paper_width;
    std::size_t pages;             // without rows only the two-column members break
    std::vector<int> abt_columns;  // where the department names print
    bool second_sex_heading;
  };
  const double a4 = rpt::MmToUnits(210), a5 = rpt::MmToUnits(148);
  // {0, 0} means that both department names print in the single column, the second further down.
  // {0, 1} is the column break before the second department in the two-column members. The narrow
  // layout uses A5 paper width.
  const std::vector<Case> cases = {
      {TKatalogLayout::kDinA51spaltig, a5, 1, {0, 0}, true},
      {TKatalogLayout::kDinA41spaltig, a4, 1, {0, 0}, true},
      {TKatalogLayout::kDinA52spaltig, a5, 1, {0, 1}, true},
      {TKatalogLayout::kDinA42spaltig, a4, 1, {0, 1}, true},
      {TKatalogLayout::kSchmal, a5, 1, {0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(KatalogMitglied(c.layout)->Daten().report);
    // The host lives only inside this lambda, so each layout is printed against a fresh one and
    // its pages are taken out before it ends.
    const auto pages = [&] {
      rpt::THeadlessReportHost host;
      EXPECT_TRUE(window.PrintCatalogue(c.layout, rpt::TReportOutput::kPreview));
      return host.Pages();
    }();
    // ASSERT, because the next line reads pages[0] and would be out of range if the layout had
    // produced no page.
    ASSERT_EQ(pages.size(), c.pages);
    EXPECT_NEAR(pages[0].width, c.paper_width, 1);
    // Columns and texts are gathered over all pages before they are compared, so the checks do not
    // depend on which page a band or text landed on.
    std::vector<int> abt;
    Strings texts;
    for (const rpt::TPage& page : pages) {
      for (int col : BandColumns(page, "QRBdAbtKopf")) abt.push_back(col);
      for (const std::string& t : Trimmed(page)) texts.push_back(t);
    }
    EXPECT_EQ(abt, c.abt_columns);
    EXPECT_TRUE(Has(texts, "Hauptabteilung"));
    EXPECT_TRUE(Has(texts, "sg 95 E 12"));
    EXPECT_TRUE(Has(texts, "leer"));
    EXPECT_TRUE(Has(texts, "250"));
    EXPECT_FALSE(Has(texts, "0")) << "price 0 and unjudged results print nothing";
    EXPECT_EQ(Has(texts, "0,1 jung"), c.second_sex_heading);
  }
}

TEST_F(CatalogueLayoutTest, EveryLayoutPrintsEachCageUnderItsColourAndSex) {
  TFKatDinA51spaltig a51(Engine());
  TFKatDinA41spaltig a41(Engine());
  TFKatDinA52spaltig a52(Engine());
  TFKatDinA42spaltig a42(Engine());
  TFKatSchmal schmal(Engine());
  // One breed, two colours, the four sexes of the first colour and two of the second.
  const std::string rebhuhn = "Rebhuhnfarbig", weiss = "Weiß-Schwarzcolumbia";
  // Seven cages of one breed in which first the sex and then the colour changes. From cage 5 to
  // cage 6 both change at once, so a layout must print the new colour as well as the new sex
  // before the number.
  const struct {
    int cage;
    const std::string* farbetext;
    const char *farbe, *sex;
  } cages[] = {{1, &rebhuhn, "012", "1"}, {2, &rebhuhn, "012", "1"}, {3, &rebhuhn, "012", "2"},
               {4, &rebhuhn, "012", "3"}, {5, &rebhuhn, "012", "4"}, {6, &weiss, "013", "1"},
               {7, &weiss, "013", "4"}};
  Run("delete from AUSPOS");
  // Even cages belong to exhibitor 301 and odd ones to 302. Sorted by exhibitor the cages would
  // come as 2, 4, 6, 1, 3, 5, 7, so the comparison at the end also shows that the query goes by
  // cage.
  for (const auto& c : cages)
    Engine().Execute(kw::kAliasShow,
                     "insert into AUSPOS (KEY1_AUSNR, KEY1_POSNR, KEY2_ABT, KEY2_GRUPPE, KEY2_RASSE, KEY2_FARBE, "
                     "KEY2_GESCHLECHT, KEY2_FOLGE, KEY3_KAEFIGNR, KEY3_KAEFIGALPHA, ABT, GRUPPE, RASSE, FARBE, "
                     "RASSETEXT, FARBETEXT, NAME, VORNAME, PR_NAME, NOTE, PUNKTE, PREIS, PREISNR, F_KLASSE, VK_PREIS) "
                     "values (:a, :p, '1', '030', '005', :f, :s, '10', :nr, ' ', '1', '030', '005', :f, 'Italiener', "
                     ":ft, :name, 'Jürgen', 'Richter Eins', ' ', 0, ' ', 0, ' ', 0)",
                     {{"a", c.cage % 2 == 0 ? "301" : "302"},
                      {"p", std::to_string(c.cage)},
                      {"f", c.farbe},
                      {"s", c.sex},
                      {"nr", std::to_string(c.cage)},
                      {"ft", *c.farbetext},
                      {"name", c.cage % 2 == 0 ? "Müller" : "Öztürk"}});
  const Strings sexes = {"1,0 jung", "0,1 jung", "1,0 alt", "0,1 alt"};
  for (TKatalogLayout layout : {TKatalogLayout::kDinA4, TKatalogLayout::kDinA51spaltig, TKatalogLayout::kDinA41spaltig,
                                TKatalogLayout::kDinA52spaltig, TKatalogLayout::kDinA42spaltig, TKatalogLayout::kSchmal}) {
    rpt::THeadlessReportHost host;
    ASSERT_TRUE(window.PrintCatalogue(layout, rpt::TReportOutput::kPreview));
    // Under which colour and sex heading each cage number stands.
    std::string colour, sex;
    Strings seen;
    // Replays the pages as a reader sees them: bands in printing order, and within a band the
    // slice of items from `first_item` on. `colour` and `sex` keep their value across bands,
    // columns and pages, so a cage number is paired with the last headings printed before it.
    for (const rpt::TPage& page : host.Pages())
      for (const rpt::TBandPlacement& band : page.bands)
        for (std::size_t i = band.first_item; i < band.first_item + band.item_count; ++i) {
          const auto* item = std::get_if<rpt::TTextItem>(&page.items[i]);
          if (item == nullptr) continue;
          std::string text = item->text;
          text.erase(text.find_last_not_of(' ') + 1);
          // The headings are taken up before the number check, so that a heading printed in the
          // same band ahead of the cage number already counts for it.
          if (text == rebhuhn || text == weiss) colour = text;
          if (Has(sexes, text)) sex = text;
          // In a detail band a text of digits alone is the cage number: these animals have neither
          // price nor points, and a 0 is not printed. The digits test keeps exhibitor names out of
          // the list.
          if ((band.band == "QRBdDetail" || band.band == "QRBdEinzel") && !text.empty() &&
              text.find_first_not_of("0123456789") == std::string::npos)
            seen.push_back(text + " " + colour + " " + sex);
        }
    // Entries look like "1 Rebhuhnfarbig 1,0 jung". Comparing the whole lists also catches a cage
    // that is left out, printed twice or out of order.
    Strings expected;
    for (const auto& c : cages)
      expected.push_back(std::to_string(c.cage) + " " + *c.farbetext + " " + KatalogGeschlechtText(c.sex));
    EXPECT_EQ(seen, expected) << "layout " << static_cast<int>(layout);
  }
}

TEST_F(CatalogueLayoutTest, MemberBreaksAndPictures) {
  TFKatDinA51spaltig a51(Engine());
  TFKatDinA52spaltig a52(Engine());
  auto run = [&](TKatalogLayout layout) {
    rpt::THeadlessReportHost host;
    EXPECT_TRUE(window.PrintCatalogue(layout, rpt::TReportOutput::kPreview));
    return host.Pages();
  };
  // One column, pictures off: a breed's "P" has no effect, a department's "P" has.
  Heading("1", "030", "007", "000", "Vor Kaputt", "P");
  EXPECT_EQ(run(TKatalogLayout::kDinA51spaltig).size(), 1u);
  Heading("2", "000", "000", "000", "", "P");
  // Both rows are in the table for this run, so the second page comes from the department's "P"
  // alone; the run before showed that the breed's row adds none.
  EXPECT_EQ(run(TKatalogLayout::kDinA51spaltig).size(), 2u);
  Run("delete from KATUEBSCHR");

  // A5 one column with pictures: one picture at 150, or both at 60 and 250.
  window.CBmitBildern.SetChecked(true);
  // Left edges of the pictures in the order of the page's items, so index 0 and 1 are the pictures
  // of "Italiener" and the last one is that of "Zierente".
  auto lefts = [](const rpt::TPage& page) {
    std::vector<double> x;
    for (const rpt::TPageItem& item : page.items)
      if (const auto* i = std::get_if<rpt::TImageItem>(&item)) x.push_back(i->x);
    return x;
  };
  const double margin = rpt::MmToUnits(10);
  auto first = run(TKatalogLayout::kDinA51spaltig);
  ASSERT_EQ(lefts(first[0]).size(), 2u) << "Italiener and Zierente, one picture each";
  EXPECT_NEAR(lefts(first[0])[0], margin + 150 + 75, 1) << "one picture at 150 (centred in its box)";
  // The file appears between two runs and is found by the next one, although the same name had no
  // file before. This works because the pictures of a run, including the names that were not
  // found, are let go when it ends.
  std::ofstream(std::filesystem::path(rtl::MapPath("C:\\ZRW\\Veradirad\\Bilder")) / "Italiener W.jpg",
                std::ios::binary)
      << rpt::testing::MakeJpeg(40, 20);
  first = run(TKatalogLayout::kDinA51spaltig);
  // Two pictures for "Italiener" side by side and one for "Zierente". The two checks after this
  // show that the pair moves outwards: the first starts left of the single position, the second
  // beyond 250.
  ASSERT_EQ(lefts(first[0]).size(), 3u);
  EXPECT_LT(lefts(first[0])[0], margin + 150);
  EXPECT_GT(lefts(first[0])[1], margin + 250);
  // Removed again, since otherwise the count of the next run would be 4 instead of 3.
  std::filesystem::remove(std::filesystem::path(rtl::MapPath("C:\\ZRW\\Veradirad\\Bilder")) / "Italiener W.jpg");

  // The colour picture of the A5 one-column member, from "Bilder\\Farben".
  const std::filesystem::path farben = std::filesystem::path(rtl::MapPath("C:\\ZRW\\Veradirad\\Bilder")) / "Farben";
  std::filesystem::create_directories(farben);
  // The name is made of breed text, a blank and colour text. All animals of the fixture have the
  // colour text "Farbe", but a file exists for "Italiener" alone, so exactly one picture is added.
  std::ofstream(farben / "Italiener Farbe.jpg", std::ios::binary) << rpt::testing::MakeJpeg(40, 20);
  std::size_t images = 0;
  for (const rpt::TPage& page : run(TKatalogLayout::kDinA51spaltig)) images += lefts(page).size();
  EXPECT_EQ(images, 3u) << "Italiener, its colour \"Farbe\", Zierente";
  // The folder would outlast this test and add a picture to later runs of the same member, so it
  // is removed here.
  std::filesystem::remove_all(farben);

  // Two columns with the rows the headings window creates: the first row has "C", so no
  // department name prints; each sub-heading prints its text and breaks the column.
  window.CBmitBildern.SetChecked(false);
  TFKatUeb headings(Engine());
  headings.FormShow();
  const auto two = run(TKatalogLayout::kDinA52spaltig);
  ASSERT_EQ(two.size(), 1u);
  EXPECT_TRUE(BandColumns(two[0], "QRBdAbtKopf").empty());
  EXPECT_EQ(BandColumns(two[0], "QRBdChAbt"), (std::vector<int>{0, 1}));
  EXPECT_TRUE(Has(Trimmed(two[0]), "Jugendabteilung"));
}

TEST_F(CatalogueLayoutTest, GroupRowAndABreedBreakAtThePicture) {
  // A group row with "P" prints its heading on a new page.
  Heading("2", "610", "000", "000", "Ziergeflügel", "P");
  auto pages = Layout();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(BandColumns(pages[1], "QRBdGruppeKopf"), (std::vector<int>{0}));
  EXPECT_TRUE(Has(Trimmed(pages[1]), "Ziergeflügel"));
  Run("delete from KATUEBSCHR");

  // A breed row "C": with its picture printed the break acts at the picture band, without a
  // picture (damaged file) at the heading band.
  window.CBmitBildern.SetChecked(true);
  Heading("1", "030", "005", "000", "", "C");
  Heading("1", "030", "007", "000", "Kaputt-Kopf", "C");
  // A row with neither text nor break is not the same as no row: it switches off the column break
  // that a later department gets by default. Without it department 2 would leave column 2, the
  // last one, and need a second page.
  Heading("2", "000", "000", "000", "", "");
  pages = Layout();
  ASSERT_EQ(pages.size(), 1u);
  // Department 1 (no row) spends the run's first column break; Italiener's "C" then moves its
  // picture to column 1, Kaputt's heading takes column 2, department 2 (no break) stays there.
  EXPECT_EQ(BandColumns(pages[0], "QRBdRasseKopf"), (std::vector<int>{1, 2})) << "Italiener, Zierente";
  // The entries belong to "Italiener" and "Kaputt". The heading band of "Italiener" follows its
  // picture in column 1 without another break, so its "C" is used once although two bands could
  // carry it.
  EXPECT_EQ(BandColumns(pages[0], "QRBdChRasseUeberschrift"), (std::vector<int>{1, 2}));
  EXPECT_EQ(BandColumns(pages[0], "QRBdAbtKopf"), (std::vector<int>{0, 2}));
}

TEST_F(CatalogueLayoutTest, PicturesAndPageNumbers) {
  window.CBmitBildern.SetChecked(true);
  window.CBohneNamen.SetChecked(true);
  window.EdBeginnmitSeite.SetText("5");
  // The "P" gives a second page, which is needed to see the number go from 5 to 6 and to check the
  // pictures of the two folders on separate pages.
  Heading("2", "000", "000", "000", "Jugend", "P");
  const auto pages = Layout();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(Images(pages[0]), 1) << "Italiener from Bilder; Kaputt damaged, Ohnebild missing";
  EXPECT_EQ(Images(pages[1]), 1) << "Zierente from ZGBilder";
  EXPECT_TRUE(Has(Trimmed(pages[0]), "5"));
  EXPECT_TRUE(Has(Trimmed(pages[1]), "6"));
  // "Hahn Otto" is short enough to print whole next to the price of 50, so its absence comes from
  // the option and not from shortening.
  EXPECT_FALSE(Has(Trimmed(pages[0]), "Hahn Otto")) << "ohne die Namen der Aussteller";

  driver.ExpectMessage("'x' ist kein gültiger Integerwert");
  window.EdBeginnmitSeite.SetText("x");
  rpt::THeadlessReportHost host;
  EXPECT_FALSE(window.PrintCatalogue(TKatalogLayout::kDinA4, rpt::TReportOutput::kPreview));
  EXPECT_EQ(driver.MessageTexts(), (Strings{"'x' ist kein gültiger Integerwert"}));
}

}  // namespace
}  // namespace kw

namespace kw {
namespace {

// Fixture for the contents list and the breed count. The tests use the buttons of `window` only;
// `report` and `count` are kept as members so that they exist while the buttons are pressed.
class ContentsListTest : public kwtest::TCatalogueSuite {
 protected:
  void SetUp() override {
    Run("delete from AUSPOS");
    Run("delete from INHALTVERZ");
    // The braces hold exhibitor, position, department, group, breed, colour and sex; the last
    // argument is the cage number. Breed 005 appears in three separate stretches: cages 1 and 2,
    // cage 4 after another breed, and cage 5 in the next department.
    AddAnimal({400, 1, "1", "030", "001", "001", "1"}, "10", 0);  // not numbered: first
    AddAnimal({401, 1, "1", "030", "005", "001", "1"}, "10", 1);
    AddAnimal({401, 2, "1", "030", "005", "002", "3"}, "10", 2);  // colour and sex do not split
    AddAnimal({402, 1, "1", "030", "007", "001", "1"}, "10", 3);
    AddAnimal({403, 1, "1", "030", "005", "001", "1"}, "10", 4);
    AddAnimal({403, 2, "1", "030", "005", "001", "1"}, "10", 4);
    AddAnimal({403, 3, "1", "030", "005", "001", "1"}, "10", 4);
    AddAnimal({404, 1, "2", "030", "005", "001", "1"}, "10", 5);  // another department
    // Cage 4 now holds three animals, 4, 4a and 4b, which tells the number of animals in an entry
    // from the number of cages.
    Run("update AUSPOS set KEY3_KAEFIGALPHA = 'a' where KEY1_AUSNR = 403 and KEY1_POSNR = 2");
    Run("update AUSPOS set KEY3_KAEFIGALPHA = 'b' where KEY1_AUSNR = 403 and KEY1_POSNR = 3");
    Run("update AUSPOS set KAEFIGGROESSE = '060'");
    // The text contains the separator of the output file, quotation marks and umlauts, so one row
    // tests the quoting and the encoding together.
    Run("update AUSPOS set RASSETEXT = 'Größe; \"Süß\"' where RASSE = '007'");
    window.FormShow();
  }
  // The fields are joined with "|" because a breed text here contains ";". Sorting by the counter
  // makes the comparison cover the numbering as well.
  static Strings Table() {
    Strings rows;
    for (const TSqlRow& r : Rows("select IHV_ZAEHLER, IHV_RASSETEXT, IHV_KAEFIGGROESSE, IHV_KAEFIG_VON, IHV_KAEFIG_BIS, "
                                 "IHV_ANZAHL from INHALTVERZ order by IHV_ZAEHLER"))
      rows.push_back(r.at(0) + "|" + r.at(1) + "|" + r.at(2) + "|" + r.at(3) + "|" + r.at(4) + "|" + r.at(5));
    return rows;
  }
  // Opened in binary mode so that line ends and cp1252 bytes come back as they were written. A
  // file that does not exist gives an empty string.
  static std::string FileBytes() {
    std::ifstream in(rtl::MapPath(TFInhaltVerz::kDatei), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  ui::THeadlessDriver driver;
  TFKatalogDruckAufruf window{Engine()};
  TFInhaltVerz report{Engine()};
  TFQR_InhaltverzFarbe count;
};

TEST_F(ContentsListTest, BuildGivesOneEntryPerRunOfCages) {
  // Entry 2 spans cages 1 to 2 with 2 animals, although colour and sex differ. Entry 4 has cage 4
  // at both ends and counts 3, for the letters. Breed 005 gets three entries, because another
  // breed or another department in between ends a run. The unnumbered animal comes first with 0 to
  // 0.
  const Strings expected = {"1|Rasse 001|060|0|0|1", "2|Rasse 005|060|1|2|2", "3|Größe; \"Süß\"|060|3|3|1",
                            "4|Rasse 005|060|4|4|3", "5|Rasse 005|060|5|5|1"};
  // The second round presses the button on a filled table. The list must be replaced, not appended
  // to, and the counter has to start at 1 again.
  for (int run = 0; run < 2; ++run) {
    window.BtnInhaltverzClick();
    EXPECT_EQ(Table(), expected) << "run " << run;
    EXPECT_EQ(window.LInhaltVerz.Caption(), "fertig");
  }
  EXPECT_TRUE(window.BtnEnde.Enabled());

  // A failing insert keeps the previous list and says so.
  TFKatalogDruckAufruf failing(Failing());
  Failing().FailAt(3);
  driver.ExpectMessage("");
  failing.BtnInhaltverzClick();
  // The old entries are still complete after a build that broke off part way, so the table is
  // never left half filled. The button is enabled again, so the user can retry.
  EXPECT_EQ(Table(), expected);
  EXPECT_TRUE(failing.BtnInhaltverz.Enabled());

  // With no animals the build still succeeds: it clears the old list and reports "fertig" instead
  // of leaving outdated entries behind.
  Run("delete from AUSPOS");
  window.BtnInhaltverzClick();
  EXPECT_TRUE(Table().empty());
  EXPECT_EQ(window.LInhaltVerz.Caption(), "fertig");
}

TEST_F(ContentsListTest, ReportWritesTheFileInItsOrder) {
  window.BtnInhaltverzClick();
  window.EdBeginnmitSeite.SetText("5");
  rpt::THeadlessReportHost host;
  window.RBKR.SetChecked(true);
  window.BtnInhaltVerzDruckClick();  // prints in the order the buttons choose
  ASSERT_EQ(host.Pages().size(), 1u);
  EXPECT_TRUE(Has(Trimmed(host.Pages()[0]), "5"));
  const std::string crlf = "\r\n";
  const std::string sz = rtl::Utf8ToCp1252("\"Größe");
  // Each line ends with a semicolon before CR LF. The text containing ";" is enclosed in quotation
  // marks and its own marks are doubled; the plain breed names stay unquoted. The order is that of
  // the cages, as chosen by the button before.
  EXPECT_EQ(FileBytes(), rtl::Utf8ToCp1252("Rasse;K-Größe;von Nummer;bis Nummer;Anzahl;") + crlf +
                             "Rasse 001;060;0;0;1;" + crlf + "Rasse 005;060;1;2;2;" + crlf +
                             rtl::Utf8ToCp1252("\"Größe; \"\"Süß\"\"\"") + ";060;3;3;1;" + crlf +
                             "Rasse 005;060;4;4;3;" + crlf + "Rasse 005;060;5;5;1;" + crlf);
  EXPECT_NE(FileBytes().find('\xF6'), std::string::npos) << "ö in cp1252";

  window.RBRB.SetChecked(true);
  window.BtnInhaltVerzVorschauClick();
  // Kept as the reference for the failed run below. "Größe" sorts before "Rasse", so the quoted
  // line has moved ahead of "Rasse 001" compared with the first file.
  const std::string bytes = FileBytes();
  EXPECT_LT(bytes.find(sz), bytes.find("Rasse 001")) << "by breed name";

  // A run that cannot write its file leaves the old one whole and names the file.
  std::filesystem::permissions(std::filesystem::path(rtl::MapPath(TFInhaltVerz::kDatei)).parent_path(),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const std::string probe = rtl::MapPath(TFInhaltVerz::kDatei) + ".probe";
  if (!std::ofstream(probe)) {  // (a superuser writes anyway)
    driver.ExpectMessage("Inhaltverz.txt");
    window.BtnInhaltVerzVorschauClick();
  }
  std::filesystem::remove(probe);
  // The permission is restored before the last comparison, and the checks above are EXPECT, so a
  // failure there does not leave the folder closed for later tests.
  std::filesystem::permissions(std::filesystem::path(rtl::MapPath(TFInhaltVerz::kDatei)).parent_path(),
                               std::filesystem::perms::owner_all);
  EXPECT_EQ(FileBytes(), bytes);
}

TEST_F(ContentsListTest, CountPerBreedAndColour) {
  Run("update AUSPOS set RASSETEXT = 'Rasse 005' where RASSE = '001'");  // equal texts, other code: merged
  rpt::THeadlessReportHost host;
  window.BitBtn1Click();
  Strings texts = Trimmed(host.Pages().at(0));
  // Counts per colour come first, then the total of the breed. For "Rasse 005" with "Farbe 001"
  // these are cage 1, three animals in cage 4, cage 5 and the renamed unnumbered one, 6 in all;
  // with the one of "Farbe 002" the total is 7. Departments do not split the count.
  EXPECT_EQ(texts, (Strings{"Rasse-Verzeichnis", "1", "Größe; \"Süß\" Farbe 001", "1", "Größe; \"Süß\"", "6",
                            "Rasse 005 Farbe 001", "1", "Rasse 005 Farbe 002", "7", "Rasse 005"}));
  window.CBnurRasse.SetChecked(true);
  window.BitBtn2Click();
  texts = Trimmed(host.Pages().at(0));
  // With breeds only, the colour lines fall away and the totals 1 and 7 stay the same.
  EXPECT_EQ(texts, (Strings{"Rasse-Verzeichnis", "1", "Größe; \"Süß\"", "7", "Rasse 005"}));
}

}  // namespace
}  // namespace kw

namespace kw {
namespace {

class HeadingWindowTest : public kwtest::TCatalogueSuite {
 protected:
  void SetUp() override {
    // Unlike the other two fixtures this one runs the base SetUp, because the test works with the
    // animals it supplies. The headings and departments are then replaced by its own.
    kwtest::TCatalogueSuite::SetUp();
    Run("delete from KATUEBSCHR");
    Run("delete from ABTEILUNG");
    for (const char* row : {"(1, '1', 'Hauptabteilung')", "(2, '2', 'Jugend')", "(3, '3', 'Tauben')"})
      Run(std::string("insert into ABTEILUNG (ZEILE, ABTNR, TEXT) values ") + row);
    AddAnimal({107, 1, "3", "400", "020", "001", "1"}, "10", 0);
    // Re-keyed: the order key of breed 005 in department 1 differs from its standard key.
    Run("update AUSPOS set KEY2_RASSE = '900' where KEY2_ABT = '1' and RASSE = '005'");
    // Comes last because showing the window creates the department rows from ABTEILUNG, which must
    // hold its three departments by then.
    window.FormShow();
  }
  void TearDown() override {
    Run("delete from KATUEBSCHR");
    kwtest::TCatalogueSuite::TearDown();
  }
  static Strings Table() {
    Strings rows;
    for (const TSqlRow& r : Rows("select KUABT, KUGRUPPE, KURASSE, KUFARBE, KUTEXT, KUNPC from KATUEBSCHR order by "
                                 "KUABT, KUGRUPPE, KURASSE"))
      rows.push_back(r.at(0) + " " + r.at(1) + " " + r.at(2) + " " + r.at(3) + " " + r.at(4) + " " + r.at(5));
    return rows;
  }
  // Moves the query to the row and then fires the click, as a user would in the grid; it is the
  // click that loads the row into the edits. `index` counts from 0 in the order of the query.
  void Department(int index) {
    window.SQLAbteilung.First();
    for (int i = 0; i < index; ++i) window.SQLAbteilung.Next();
    window.DBGridAbteilungCellClick();
  }
  void Breed(int index) {
    window.SQLRasse.First();
    for (int i = 0; i < index; ++i) window.SQLRasse.Next();
    window.DBGridRasseCellClick();
  }
  ui::THeadlessDriver driver;
  TFKatUeb window{Engine()};
};

TEST_F(HeadingWindowTest, DepartmentRowsBreedRowsAndBoxes) {
  const Strings created = {"1 000 000 000 Hauptabteilung C", "2 000 000 000 Jugend C", "3 000 000 000 Tauben C"};
  EXPECT_EQ(Table(), created);

  // Department 1, a breed of it, then department 2: saving changes department 2's row.
  Department(0);
  EXPECT_EQ(window.EdUebschr.Text(), "Hauptabteilung");
  EXPECT_TRUE(window.CBSpalte.Checked());
  Breed(0);
  // Choosing a department has to drop the breed chosen before. If it did not, the text saved next
  // would go to a breed row instead of the row of department 2.
  Department(1);
  window.EdUebschr.SetText("Die Jugend");
  window.CBSpalte.SetChecked(false);
  window.BtnSpeichernClick();
  EXPECT_EQ(Table().at(1), "2 000 000 000 Die Jugend C") << "unticked keeps \"C\"";
  // After saving the choice is cleared, so the test must pick a department again before the next
  // save.
  EXPECT_EQ(window.Abt(), "0");

  // A breed row under the breed's standard key, both boxes: "P".
  Department(0);
  Breed(0);
  window.EdUebschr.SetText("Italiener");
  window.CBSpalte.SetChecked(true);
  window.CBSeite.SetChecked(true);
  window.BtnSpeichernClick();
  // The row is stored under "005" although the order key of this breed is "900", which is the key
  // the catalogue later looks it up by. With both boxes ticked the page break wins over the column
  // break.
  EXPECT_TRUE(Has(Table(), "1 030 005 000 Italiener P")) << ::testing::PrintToString(Table());
  Department(0);
  Breed(0);
  EXPECT_EQ(window.EdUebschr.Text(), "Italiener");
  EXPECT_TRUE(window.CBSeite.Checked());

  // Deleted, the department row comes back on the next showing.
  Department(2);
  window.BtnLoeschenClick();
  EXPECT_FALSE(Has(Table(), "3 000 000 000 Tauben C"));
  window.FormShow();
  EXPECT_TRUE(Has(Table(), "3 000 000 000 Tauben C"));

  // No department chosen: nothing is written.
  const Strings before = Table();
  driver.ExpectMessage("Abteilung Nummer 0 ist nicht erlaubt");
  driver.ExpectMessage("Abteilung Nummer 0 ist nicht erlaubt");
  window.BtnSpeichernClick();
  window.BtnLoeschenClick();
  EXPECT_EQ(Table(), before);
}

}  // namespace
}  // namespace kw
