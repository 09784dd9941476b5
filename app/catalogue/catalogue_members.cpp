/*
 * Prints the catalogue of caged entries in five page layouts from one band description, with the
 * differences taken from constant tables. A member sets up its query and page, builds its bands
 * once in the constructor and enters itself in a registry by layout; Ausgeben then runs the
 * report. During a run the band hooks read the current record of SQLKatDruck, so headings,
 * pictures and cage lines depend on the query's position. The report's own BeforePrint has to come
 * first, because it loads the options and headings and resets the page and break flags the band
 * hooks share.
 */
#include "app/catalogue/catalogue_members.h"

#include <array>
#include <vector>

#include "app/core/aliases.h"
#include "platform/db/field.h"
#include "platform/report/band_writer.h"
#include "platform/report/report_bands.h"
#include "platform/report/report_controls.h"
#include "platform/report/units.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/utf8_string.h"

namespace kw {
namespace {

// The rows come in cage order, not class order, so a class heading comes again if its cages are
// not consecutive. Both cage bounds are inclusive, and the outer join keeps entries whose
// department has no row in ABTEILUNG.
constexpr const char* kMembersSql =
    "select KEY2_ABT, KEY2_GRUPPE, KEY2_RASSE, KEY2_FARBE, GRUPPE, RASSE, FARBE, RASSETEXT, FARBETEXT, LATEINTEXT,\n"
    "  KEY2_GESCHLECHT, KEY3_KAEFIGNR, KEY3_KAEFIGALPHA, PR_NAME, NAME, VORNAME, NOTE, PREIS, PREISNR, F_KLASSE,\n"
    "  PUNKTE, VK_PREIS, TEXT, KEY1_AUSNR\n"
    "from AUSPOS left outer join ABTEILUNG on (ABTEILUNG.ABTNR = AUSPOS.KEY2_ABT)\n"
    "where KEY3_KAEFIGNR >= :pakaefignr_von and KEY3_KAEFIGNR <= :pakaefignr_bis\n"
    "order by KEY3_KAEFIGNR, KEY3_KAEFIGALPHA";
constexpr const char* kFarben = "C:\\ZRW\\Veradirad\\Bilder\\Farben\\";

using K = TKatalogArt;
using L = TKatalogLayout;
//                                layout  report  art  a5  cols  margins  title  divider  abt  sub  grp  picture  2nd
//                                colourpic  breed  text  latin  colour  sex  detail  result  fields
const TKatalogMitgliedDaten kA51 = {L::kDinA51spaltig, "QRKatDinA51spaltig", K::kEinspaltig, true, 1, 10, 10, 10, 0, 0,
                                    18, 18, 4, 190, 100, 250, true, 12, 12, 10, 10, 9, 9, 9,
                                    {10, 135}, {144, 57}, {202, 18}, {222, 211}, {434, 40}};
const TKatalogMitgliedDaten kA41 = {L::kDinA41spaltig, "QRKatDinA41spaltig", K::kEinspaltig, false, 1, 10, 10, 10, 0,
                                    0, 18, 18, 12, 190, 100, 370, false, 18, 18, 16, 16, 14, 12, 12,
                                    {40, 198}, {240, 55}, {296, 22}, {328, 303}, {646, 48}};
const TKatalogMitgliedDaten kA52 = {L::kDinA52spaltig, "QRKatDinA52spaltig", K::kZweispaltig, true, 2, 5, 5, 8, 276,
                                    680, 14, 11, 0, 250, 101, 0, false, 10, 10, 10, 10, 9, 9, 9,
                                    {4, 78}, {80, 42}, {122, 12}, {134, 96}, {231, 25}};
const TKatalogMitgliedDaten kA42 = {L::kDinA42spaltig, "QRKatDinA42spaltig", K::kZweispaltig, false, 2, 10, 10, 10, 394,
                                    1010, 14, 14, 0, 345, 101, 0, false, 12, 12, 12, 11, 10, 11, 10,
                                    {8, 100}, {104, 42}, {146, 12}, {158, 156}, {318, 34}};
const TKatalogMitgliedDaten kSchmal = {L::kSchmal, "QRKatSchmal", K::kSchmal, true, 1, 10, 10, 10, 0, 0, 14, 12, 12,
                                       230, 101, 0, false, 11, 11, 11, 10, 10, 8, 9,
                                       {0, 89}, {90, 39}, {133, 7}, {145, 115}, {262, 30}};

// The slots are indexed by the layout's enum value, so a value of 6 or more would run past the
// array. They start as null and do not own the members they point to.
std::array<TKatalogMitglied*, 6>& Members() {
  static std::array<TKatalogMitglied*, 6> members{};
  return members;
}

// Positions in layout units; a text line a third higher than its size and four units more.
const rpt::TBandWriter kMemberBands({.line_height = [](double points) { return points * 4 / 3 + 4; }});

struct TResultParts {
  std::string note, preis, fk;
};
// Trims once for both result rules, so a grade of blanks compares as empty and a padded "l." still
// matches.
TResultParts Parts(const TKatalogErgebnis& e) { return {rtl::Trim(e.note), rtl::Trim(e.preis), rtl::Trim(e.f_klasse)}; }

}  // namespace

// Members keep a reference to these tables instead of a copy, which works because the tables have
// static lifetime.
const TKatalogMitgliedDaten& KatDinA51spaltigDaten() { return kA51; }
const TKatalogMitgliedDaten& KatDinA41spaltigDaten() { return kA41; }
const TKatalogMitgliedDaten& KatDinA52spaltigDaten() { return kA52; }
const TKatalogMitgliedDaten& KatDinA42spaltigDaten() { return kA42; }
const TKatalogMitgliedDaten& KatSchmalDaten() { return kSchmal; }

TKatalogMitglied* KatalogMitglied(TKatalogLayout layout) { return Members()[static_cast<std::size_t>(layout)]; }

// Points appear whenever there is a grade, even 0, and are dropped without one. Grade "sg", 95
// points, prize "E" and number 3 give "sg 95 E 3".
std::string KatalogErgebnisEinspaltig(const TKatalogErgebnis& e) {
  const TResultParts p = Parts(e);
  std::string text;
  if (!p.note.empty()) text = p.note + " " + std::to_string(e.punkte) + " " + p.preis;
  if (e.preisnr != 0) text += " " + std::to_string(e.preisnr);
  if (!p.fk.empty()) text += " " + p.fk;
  // Comes last so that it replaces whatever points and prizes were put together before.
  if (p.note == "l.") text = "leer";
  return rtl::TrimRight(text);
}

// Parts bring their own leading blank, and the final Trim removes the one left in front when there
// is no grade: 95 points and prize "E" alone give "95 E". Unlike the one-column rule, points
// depend on being non-zero, not on the grade.
std::string KatalogErgebnisZweispaltig(const TKatalogErgebnis& e) {
  const TResultParts p = Parts(e);
  std::string text = p.note;
  if (e.punkte != 0) text += " " + std::to_string(e.punkte);
  if (!p.preis.empty()) text += " " + p.preis;
  if (e.preisnr != 0) text += " " + std::to_string(e.preisnr);
  if (!p.fk.empty()) text += " " + p.fk;
  if (p.note == "l.") text = "leer";
  return rtl::Trim(text);
}

std::string KatalogNameAbschneiden(const std::string& name, double allowed,
                                   const std::function<double(std::string_view)>& width_of) {
  // Counts characters, not bytes, so an umlaut is not split. Each pass cuts the original name one
  // character shorter and measures again: at 10 units a character and 35 allowed, "Müller" shrinks
  // from 60 units to "Mül". If nothing fits, the loop ends at 0 with an empty text.
  std::size_t n = rtl::Utf8Length(name);
  std::string shown = name;
  while (n > 0 && width_of(shown) > allowed) shown = rtl::Utf8LeftStr(name, static_cast<int64_t>(--n));
  return shown;
}

// The band hooks capture this, so the object has to stay at its address; that is why the class
// cannot be copied. BuildBands reads daten_ and adds to report_, which are both initialised by
// then.
TKatalogMitglied::TKatalogMitglied(TSqlExecutor& executor, const TKatalogMitgliedDaten& daten)
    : executor_(executor), daten_(daten), report_(daten.report) {
  SQLKatDruck.SetDatabaseName(kAliasShow);
  SQLKatDruck.SetSQL(kMembersSql);
  rpt::TPageSetup& page = report_.Page();
  page.SetPaperSize(daten.a5 ? rpt::psA5 : rpt::psA4);
  page.SetOrientation(rpt::poPortrait);
  page.top_margin_mm = page.bottom_margin_mm = 10;
  page.left_margin_mm = daten.margin_left_mm;
  page.right_margin_mm = daten.margin_right_mm;
  page.SetColumns(daten.columns);
  BuildBands();
  // A second member of the same layout works but is not registered, so KatalogMitglied keeps
  // returning the first.
  auto& slot = Members()[static_cast<std::size_t>(daten.layout)];
  if (slot == nullptr) slot = this;
}

// Clears the slot only if it holds this object, so destroying an unregistered member leaves the
// registered one in place. Another living member does not move up; the slot stays empty until a
// new one is constructed.
TKatalogMitglied::~TKatalogMitglied() {
  auto& slot = Members()[static_cast<std::size_t>(daten_.layout)];
  if (slot == this) slot = nullptr;
}

// Strips trailing blanks so that the hooks can test for empty texts and compare keys such as "010"
// directly.
std::string TKatalogMitglied::Field(const char* name) {
  return rtl::TrimRight(SQLKatDruck.FieldByName(name).AsString());
}
// A null number becomes 0, which the result rules and the price take as nothing to print for a
// prize number or sale price.
int TKatalogMitglied::IntField(const char* name) {
  const db::TField& field = SQLKatDruck.FieldByName(name);
  return field.IsNull() ? 0 : field.AsInteger();
}
// Finds the heading row for the current record's department. The colour key is fixed at "000", so
// headings of single colours are not found here; callers pass "000" for group and breed to get the
// department's own row, and have to expect null.
const TKatalogUeberschriften::TZeile* TKatalogMitglied::Lookup(const std::string& gruppe, const std::string& rasse) {
  return headings_.Suchen(Field("KEY2_ABT"), gruppe, rasse, "000");
}

// Runs once per object; what changes from record to record is left to the BeforePrint hooks. These
// capture references to controls that belong to report_, not to this function's locals, so they
// stay valid after it returns. Groups are added from the outermost, department, to the innermost,
// judge.
void TKatalogMitglied::BuildBands() {
  const TKatalogMitgliedDaten& d = daten_;
  const bool zwei = d.art == K::kZweispaltig, schmal = d.art == K::kSchmal, eins = d.art == K::kEinspaltig;
  const double margin = rpt::MmToUnits(d.margin_left_mm);
  // Apart from the narrow strip this comes down to the right edge of the price, as result.left
  // cancels out: 434 + 40 = 474 for kA51. Headings are centred in this width.
  const double width = schmal ? 290 : d.result.left + d.price.left + d.price.width - d.result.left;

  // Titles: a column header (one and two columns) or a page header (narrow).
  if (zwei) {
    // The divider hangs from the lower edge of this band, at 19, down over the columns. Its x is
    // given from the paper's edge, so the margin comes off: for kA52, 276 - 18.9 - 1 is about 256,
    // just right of the column's 256 units of text.
    rpt::TQRBand& page_header = report_.AddBand("QRBdPageHeader", rpt::rbPageHeader);
    page_header.SetHeight(19);
    kMemberBands.Shape(page_header, "QRShapeTrenner", rpt::qrsVertLine,
                 {d.divider_x - margin - 1, 19, 3, d.divider_height});
  }
  rpt::TQRBand& titles = report_.AddBand(schmal ? "QRBdHeader" : "QRBdColumnHeader",
                                         schmal ? rpt::rbPageHeader : rpt::rbColumnHeader);
  const double ts = d.title_size, small = schmal ? 8 : ts;
  // Room for two lines of title and the rule: size 10 gives 2 * (13.3 + 2) + 6, about 36.7 units,
  // with the second line starting at 15.3.
  titles.SetHeight(2 * (ts * 4 / 3 + 2) + 6);
  kMemberBands.Label(titles, "QRLTBewertung", "Bewertung", {d.result.left, 0, 120}, {.size = ts});
  kMemberBands.Label(titles, "QRLTPreisrichter", "Preisrichter", {d.result.left, ts * 4 / 3 + 2, 120},
               {.size = ts, .italic = true});
  if (zwei) {
    kMemberBands.Label(titles, "QRLTKaefig", "Käfig-Nr.", {d.cage.left - 10, ts * 4 / 3 + 2, 60},
                 {.size = ts, .italic = d.a5});
  }
  kMemberBands.Label(titles, "QRLTAussteller", "Aussteller", {d.name.left, ts * 4 / 3 + 2, 90},
               {.size = small, .italic = zwei && d.a5});
  // Occupies the last 60 units before the price's right edge, so the title ends flush with the
  // right-justified prices below.
  kMemberBands.Label(titles, "QRLTVkPreis", "Vk-Preis", {d.price.left + d.price.width - 60, ts * 4 / 3 + 2, 60},
               {.size = small, .italic = zwei && d.a5, .alignment = rpt::taRightJustify});
  rpt::TQRShape& rule = kMemberBands.Shape(titles, "QRShapeLinie", rpt::qrsHorLine, {0, titles.Height() - 4, width, 3});
  rule.SetPenWidth(zwei ? 1 : 2);

  // Department heading and sub-heading.
  rpt::TQRGroup& abt = report_.AddGroup("QRBdAbtKopf");
  abt.SetExpression("KEY2_ABT");
  abt.SetHeight(zwei ? 50 : d.abt_size * 4 / 3 + 10);
  abt.SetKeepWithNext(!zwei);
  rpt::TQRLabel& abt_text = kMemberBands.Label(
      abt, "QRLAbtText", "", {0, 4, width},
      {.size = d.abt_size, .bold = true, .alignment = rpt::taCenter, .fit_floor = kKatalogUeberschriftMinimum});
  // With two columns the department name prints here only if the department has no heading row;
  // otherwise the band shrinks to 0 and serves to carry a page or column break, while the child
  // band shows the heading. The other layouts print the name in either case.
  abt.BeforePrint = [this, &abt_text, zwei](rpt::TQRCustomBand& band, bool& print) {
    // The same band object serves all departments, so a break set for an earlier one has to be
    // cleared first.
    KatalogBruecheLoeschen(band);
    abt_text.SetCaption(Field("TEXT"));
    const auto* row = Lookup("000", "000");
    if (!zwei) {
      if (row != nullptr) KatalogBruchSetzen(band, row->npc);
      return;
    }
    // An earlier department may have left the height at 0.
    band.SetHeight(50);
    print = false;
    if (row == nullptr) {
      band.SetForceNewColumn(true);
      print = true;
      return;
    }
    band.SetHeight(0);
    // The flag lets this happen once in a run: the first "P" department breaks the page here and
    // clears it, and later ones find it false. "C" works the same way with FSpalteFrei.
    if (row->npc == "P" && FSeiteFrei) {
      band.SetForceNewPage(true);
      FSeiteFrei = false;
      print = true;
    } else if (row->npc == "C" && FSpalteFrei) {
      band.SetForceNewColumn(true);
      FSpalteFrei = false;
      print = true;
    }
  };
  rpt::TQRChildBand& ch_abt = report_.AddChildBand("QRBdChAbt", abt);
  ch_abt.SetHeight(d.abt_ueb_size * 4 / 3 + 8);
  ch_abt.SetKeepWithNext(!zwei);
  rpt::TQRLabel& abt_ueb = kMemberBands.Label(
      ch_abt, "QRLAbtUeberschrift", "", {0, 3, width},
      {.size = d.abt_ueb_size, .bold = true, .alignment = rpt::taCenter, .fit_floor = kKatalogUeberschriftMinimum});
  ch_abt.BeforePrint = [this, &abt_ueb, zwei](rpt::TQRCustomBand& band, bool& print) {
    KatalogBruecheLoeschen(band);
    const auto* row = Lookup("000", "000");
    // With two columns the band prints even when the heading text is empty, because it also
    // carries the break; the other layouts would only gain a blank line.
    print = row != nullptr && (zwei || !row->text.empty());
    if (!print) return;
    abt_ueb.SetCaption(row->text);
    if (zwei) KatalogBruchSetzen(band, row->npc);
  };

  // Has no controls or hook: it just leaves white space where the group changes, 18 units in the
  // one-column layouts.
  rpt::TQRGroup& grp = report_.AddGroup("QRBdGrpKopf");
  grp.SetExpression("KEY2_GRUPPE");
  grp.SetHeight(d.group_height);
  grp.SetKeepWithNext(true);

  // Breed pictures and the breed chain.
  rpt::TQRGroup& rasse = report_.AddGroup("QRBdRasseKopf");
  rasse.SetExpression("KEY2_RASSE");
  rasse.SetHeight(d.picture_height + 6);
  rasse.SetKeepWithNext(true);
  rpt::TQRImage& image1 = rasse.Add<rpt::TQRImage>("QRImage1");
  image1.SetBounds(eins ? 60 : 4, 3, d.picture_width, d.picture_height);
  image1.SetCenter(true);
  rpt::TQRImage* image2 = nullptr;
  if (eins) {
    image2 = &rasse.Add<rpt::TQRImage>("QRImage2");
    image2->SetBounds(d.second_picture_left, 3, d.picture_width, d.picture_height);
    image2->SetCenter(true);
  }
  // Runs before the heading band chained below it, which relies on FBildFehlt being set here for
  // the current breed. When pictures are switched off the flag keeps its old value, so the heading
  // band tests that option first.
  rasse.BeforePrint = [this, &image1, image2, eins, zwei, schmal](rpt::TQRCustomBand& band, bool& print) {
    KatalogBruecheLoeschen(band);
    const auto* row = Lookup(Field("GRUPPE"), Field("RASSE"));
    if (!options_.mit_bildern) {
      print = false;
      return;
    }
    if (row != nullptr) KatalogBruchSetzen(band, row->npc);
    // This compares strings, which matches numeric order only while the keys have three digits:
    // "600" still takes kBilder, "601" takes kZGBilder.
    const std::string folder = Field("GRUPPE") > "600" ? kZGBilder : kBilder;
    const std::string text = Field("RASSETEXT");
    FBildFehlt = false;
    auto picture = pictures_.Bild(folder, text + ".jpg");
    if (!picture) {
      FBildFehlt = true;
      print = false;
      return;
    }
    if (schmal) {
      // Width and stretch are set for each picture shown, since the same control is used again and
      // would otherwise keep the narrow setting for the next breed.
      const bool narrow = Field("GRUPPE") == "010" && Field("RASSE") == "110";
      image1.SetWidth(narrow ? 180 : 230);
      image1.SetHeight(101);
      image1.SetStretch(narrow);
    }
    image1.SetPicture(std::move(picture));
    if (eins) {
      auto second = pictures_.Bild(folder, text + " W.jpg");
      // With two pictures the first starts at 60 and, 190 wide, ends at 250, where kA51 puts the
      // second. A single picture moves to 150, nearer the middle.
      image1.SetLeft(second ? 60 : 150);
      // Assigned even when null, because the control still refers to the previous breed's picture.
      image2->SetPicture(second);
    }
    (void)zwei;
  };
  rpt::TQRChildBand& rasse_ueb_band = report_.AddChildBand("QRBdChRasseUeberschrift", rasse);
  rasse_ueb_band.SetKeepWithNext(true);
  rasse_ueb_band.SetHeight(zwei ? 26 : d.breed_size * 4 / 3 + 8);
  rpt::TQRLabel& rasse_ueb = kMemberBands.Label(
      rasse_ueb_band, "QRLRasseUeberschrift", "", {0, 3, width},
      {.size = d.breed_size, .bold = true, .alignment = rpt::taCenter, .fit_floor = kKatalogUeberschriftMinimum});
  rasse_ueb_band.BeforePrint = [this, &rasse_ueb, zwei](rpt::TQRCustomBand& band, bool& print) {
    KatalogBruecheLoeschen(band);
    const auto* row = Lookup(Field("GRUPPE"), Field("RASSE"));
    print = row != nullptr;
    // Sets the height both ways, as a breed without a heading leaves it at 0 for the next one.
    if (zwei) band.SetHeight(print ? 26 : 0);
    if (!print) return;
    rasse_ueb.SetCaption(row->text);
    // The picture band normally carries the break. If it does not print, this heading takes it
    // over; setting it in both would break twice for one breed.
    if (zwei && (!options_.mit_bildern || FBildFehlt)) KatalogBruchSetzen(band, row->npc);
  };
  rpt::TQRChildBand& rasse_text_band = report_.AddChildBand("QRBdChRasseText", rasse_ueb_band);
  rasse_text_band.SetKeepWithNext(true);
  rasse_text_band.SetHeight(d.breed_text_size * 4 / 3 + 8);
  rpt::TQRLabel& rasse_text = kMemberBands.Label(
      rasse_text_band, "QRLTextRasse_Rasse", "", {0, 3, width},
      {.size = d.breed_text_size, .bold = true, .alignment = rpt::taCenter, .fit_floor = kKatalogUeberschriftMinimum});
  rasse_text_band.BeforePrint = [this, &rasse_text](rpt::TQRCustomBand&, bool&) {
    rasse_text.SetCaption(Field("RASSETEXT"));
  };
  rpt::TQRChildBand& latein_band = report_.AddChildBand("QRBdChLatein", rasse_text_band);
  latein_band.SetKeepWithNext(true);
  const double latein_height = zwei ? 26 : d.latin_size * 4 / 3 + 8;
  latein_band.SetHeight(latein_height);
  rpt::TQRLabel& latein = kMemberBands.Label(
      latein_band, "QRLTextLatein", "", {0, 3, width},
      {.size = d.latin_size, .bold = true, .alignment = rpt::taCenter, .fit_floor = kKatalogUeberschriftMinimum});
  // The caption gets its brackets before the test, so a missing Latin name must suppress the band
  // or "()" would print.
  latein_band.BeforePrint = [this, &latein, zwei](rpt::TQRCustomBand& band, bool& print) {
    const std::string text = Field("LATEINTEXT");
    latein.SetCaption("(" + text + ")");
    print = !text.empty();
    if (zwei) band.SetHeight(print ? 26 : 0);
  };

  // Colour and sex: a heading at each change, in every member (the narrow one too, so that no cage
  // stands under another colour's or sex's heading).
  rpt::TQRGroup& farbe = report_.AddGroup("QRBdFarbeKopf");
  farbe.SetExpression("KEY2_FARBE");
  rpt::TQRCustomBand* farbe_band = &farbe;
  farbe_band->SetKeepWithNext(true);
  farbe_band->SetHeight(d.colour_size * 4 / 3 + 6);
  if (d.colour_picture) {
    // A5 one column: the colour picture in the group band, the colour name in its child.
    farbe_band->SetHeight(116);
    rpt::TQRImage& image3 = farbe_band->Add<rpt::TQRImage>("QRImage3");
    image3.SetBounds((width - 362) / 2, 3, 362, 110);
    image3.SetCenter(true);
    // Prints only with a picture at hand; the colour name has a band of its own with its own test,
    // so it does not hang on the picture file.
    farbe_band->BeforePrint = [this, &image3](rpt::TQRCustomBand&, bool& print) {
      print = false;
      if (!options_.mit_bildern) return;
      auto picture = pictures_.Bild(kFarben, Field("RASSETEXT") + " " + Field("FARBETEXT") + ".jpg");
      print = picture != nullptr;
      image3.SetPicture(std::move(picture));
    };
    rpt::TQRChildBand& ueb = report_.AddChildBand("QRBdChFarbeUeberschrift", *farbe_band);
    ueb.SetKeepWithNext(true);
    ueb.SetHeight(d.colour_size * 4 / 3 + 6);
    rpt::TQRLabel& text = kMemberBands.Label(
        ueb, "QRLTextFarbe_Farbe", "", {0, 2, width},
        {.size = d.colour_size, .bold = true, .alignment = rpt::taCenter, .fit_floor = kKatalogUeberschriftMinimum});
    ueb.BeforePrint = [this, &text](rpt::TQRCustomBand&, bool& print) {
      text.SetCaption(Field("FARBETEXT"));
      print = !Field("FARBETEXT").empty();
    };
  } else {
    rpt::TQRLabel& text = kMemberBands.Label(
        *farbe_band, "QRLTextFarbe_Farbe", "", {0, 2, width},
        {.size = d.colour_size, .bold = true, .alignment = rpt::taCenter, .fit_floor = kKatalogUeberschriftMinimum});
    // Only kA41 drops the band for an empty colour; the other layouts on this branch keep its
    // height as a gap.
    const bool suppress_empty = d.layout == L::kDinA41spaltig;
    farbe_band->BeforePrint = [this, &text, suppress_empty](rpt::TQRCustomBand&, bool& print) {
      text.SetCaption(Field("FARBETEXT"));
      if (suppress_empty) print = !Field("FARBETEXT").empty();
    };
  }
  rpt::TQRGroup& sex = report_.AddGroup("QRBdGeschlechtKopf");
  sex.SetExpression("KEY2_GESCHLECHT");
  rpt::TQRCustomBand* sex_band = &sex;
  sex_band->SetKeepWithNext(true);
  // The narrow strip sets the sex in 10 points although its sex_size is 8, so the height follows
  // the larger: 10 * 4 / 3 + 6, about 19.3.
  sex_band->SetHeight(std::max(d.sex_size, schmal ? 10.0 : d.sex_size) * 4 / 3 + 6);
  rpt::TQRLabel& pr_name =
      kMemberBands.Label(*sex_band, "QRLPR_Name", "", {d.result.left, 2, d.name.left - d.result.left - 4},
                   {.size = schmal ? 8 : d.sex_size, .bold = true});
  pr_name.Font().italic = true;
  rpt::TQRLabel& sex_text = kMemberBands.Label(*sex_band, "QRLGeschlecht", "", {d.name.left, 2, 120},
                                         {.size = schmal ? 10 : d.sex_size, .bold = true});
  rpt::TQRGroup& judge = report_.AddGroup("QRBdPRKopf");
  judge.SetExpression("PR_NAME");
  judge.SetKeepWithNext(true);
  judge.SetHeight((schmal ? 8 : d.sex_size) * 4 / 3 + 4);
  rpt::TQRLabel& judge_name =
      kMemberBands.Label(judge, "QRDBPR_Name", "", {d.result.left, 1, 250}, {.size = schmal ? 8 : d.sex_size, .bold = true});
  judge_name.Font().italic = true;
  // The judge's name has two places, beside the sex and in a band of its own. The shared rules get
  // both, together with richter_, the state that is reset at the start of a run.
  KatalogRichterRegeln(*sex_band, pr_name, sex_text, judge, judge_name, [this](const char* f) { return Field(f); },
                       richter_);

  // The cage line.
  rpt::TQRBand& detail = report_.AddBand(schmal ? "QRBdDetail" : "QRBdEinzel", rpt::rbDetail);
  detail.SetHeight(std::max(d.detail_size, d.result_size) * 4 / 3 + 3);
  const bool result_bold = d.layout == L::kDinA51spaltig || d.layout == L::kDinA41spaltig || schmal;
  // The result ends where the cage number's box begins: a five-digit number fills its box.
  rpt::TQRLabel& result = kMemberBands.Label(detail, "QRLBewertung", "",
                                       {d.result.left, 0, std::min(d.result.width, d.cage.left - d.result.left)},
                                       {.size = d.result_size, .bold = result_bold});
  result.SetFitFloor(kKatalogErgebnisMinimum);
  rpt::TQRLabel& cage =
      kMemberBands.Label(detail, "QRDBKaefigNr", "", {d.cage.left, 0, d.cage.width},
                   {.size = d.detail_size, .bold = d.layout == L::kDinA51spaltig, .alignment = rpt::taRightJustify});
  rpt::TQRLabel& letter = kMemberBands.Label(detail, "QRLKAlpha", "", {d.letter.left, 0, d.letter.width},
                                       {.size = schmal ? 6 : d.detail_size, .bold = d.layout == L::kDinA51spaltig});
  rpt::TQRLabel& name =
      kMemberBands.Label(detail, "QRLName", "", {d.name.left, 0, d.name.width}, {.size = d.detail_size, .bold = true});
  rpt::TQRLabel& price =
      kMemberBands.Label(detail, "QRLVk_Preis", "", {d.price.left, 0, d.price.width},
                   {.size = d.detail_size, .bold = d.layout == L::kDinA51spaltig, .alignment = rpt::taRightJustify});
  // Fills the line from the current record. The narrow strip shares the two-column result rule,
  // since only kEinspaltig selects the other.
  detail.BeforePrint = [this, &result, &cage, &letter, &name, &price, eins](rpt::TQRCustomBand&, bool&) {
    TKatalogErgebnis e;
    e.note = Field("NOTE");
    e.preis = Field("PREIS");
    e.f_klasse = Field("F_KLASSE");
    e.punkte = IntField("PUNKTE");
    e.preisnr = IntField("PREISNR");
    result.SetCaption(eins ? KatalogErgebnisEinspaltig(e) : KatalogErgebnisZweispaltig(e));
    cage.SetCaption(std::to_string(IntField("KEY3_KAEFIGNR")));
    letter.SetCaption(Field("KEY3_KAEFIGALPHA"));
    // The name has to be measured in the font it is printed in, or the cut would not match the
    // label's width.
    const rpt::TFont font = name.Font();
    name.SetCaption(KatalogNameAbschneiden(Field("NAME") + " " + Field("VORNAME"), name.Width(),
                                           [&](std::string_view s) { return report_.TextWidth(font, s); }));
    const int vk = IntField("VK_PREIS");
    price.SetCaption(vk != 0 ? std::to_string(vk) : "");
  };

  rpt::TQRBand& footer = report_.AddBand("QRBdFooter", rpt::rbPageFooter);
  footer.SetHeight(18);
  rpt::TQRLabel& seite =
      kMemberBands.Label(footer, "QRSeite", "", {0, 2, width},
                   {.size = schmal ? 8.0 : 10.0, .alignment = rpt::taCenter, .fit_floor = kKatalogUeberschriftMinimum});
  // Centred on the page (the footer spans both columns), the narrow strip's under the strip.
  seite.SetAlignToBand(!schmal);
  // Counts pages by being called for each footer. With "0" as start page the count still runs but
  // no number is shown.
  footer.BeforePrint = [this, &seite](rpt::TQRCustomBand&, bool&) {
    ++FSeite;
    seite.SetCaption(options_.beginn_mit_seite == "0" ? "" : std::to_string(FSeite));
  };

  // Resets what the last run left behind, so that a second run of the same object starts with
  // fresh options, headings, pictures and flags.
  report_.BeforePrint = [this, zwei](rpt::TQuickRep&, bool&) {
    options_ = KatalogDruckOptionen();
    // One less than the start page, because the footer counts up before it prints: "5" gives 4
    // here and 5 on the first page.
    FSeite = rtl::StrToInt(options_.beginn_mit_seite) - 1;
    richter_ = {};
    FBildFehlt = false;
    headings_.Laden(executor_);
    pictures_.Leeren();
    FSeiteFrei = FSpalteFrei = true;
    // If the table's first heading asks for a break, its flag is used up in advance, so the
    // department band does not break before anything has been printed.
    if (zwei) {
      // The table's first row: a row of the lowest department number.
      const auto rows = executor_.Query(kAliasShow, "select KUNPC from KATUEBSCHR order by KUABT, KUGRUPPE, KURASSE, KUFARBE");
      if (!rows.empty()) {
        const std::string npc = rtl::Trim(rows[0].at(0));
        if (npc == "P") FSeiteFrei = false;
        if (npc == "C") FSpalteFrei = false;
      }
    }
  };
}

// Hands over the query along with the report, because the band hooks read their fields from that
// same query object.
bool TKatalogMitglied::Ausgeben(int kaefignr_von, int kaefignr_bis, rpt::TReportOutput output,
                                const std::function<void()>& on_empty) {
  return KatalogAusgeben(report_, SQLKatDruck, pictures_, kaefignr_von, kaefignr_bis, output, on_empty);
}

}  // namespace kw
