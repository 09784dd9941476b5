/*
 * Prints the show catalogue as an A4 report in three columns and supplies the text, picture and
 * judge rules for its bands. The constructor of TFKatDinA4 builds the bands once; during a run
 * their BeforePrint callbacks fill the labels from the current query row and decide on breaks and
 * heights. Ausgeben passes a cage range to KatalogAusgeben, which binds the query parameters, runs
 * the report and empties the picture cache. The report's own BeforePrint reloads options and
 * headings and resets the run state. The callbacks pass information on through members such as
 * FSeitenUeberschrift, FBildFehlt and richter_, so they depend on the order in which bands print.
 */
#include "app/catalogue/catalogue_layout.h"

#include <vector>

#include "app/catalogue/catalogue_print_window.h"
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

// Rows come in cage order, with the letter suffix deciding between equal numbers, and both bounds
// are included. The heading groups therefore follow the cages and not the sorted keys. The outer
// join keeps animals whose department has no ABTEILUNG row; their TEXT is null.
constexpr const char* kLayoutSql =
    "select KEY2_ABT, KEY2_GRUPPE, KEY2_RASSE, KEY2_FARBE, GRUPPE, RASSE, FARBE, RASSETEXT, FARBETEXT, LATEINTEXT,\n"
    "  KEY2_GESCHLECHT, KEY3_KAEFIGNR, KEY3_KAEFIGALPHA, PR_NAME, NAME, VORNAME, NOTE, PREIS, PREISNR, F_KLASSE,\n"
    "  PUNKTE, VK_PREIS, TEXT, BEWERT_ZB\n"
    "from AUSPOS left outer join ABTEILUNG on (ABTEILUNG.ABTNR = AUSPOS.KEY2_ABT)\n"
    "where KEY3_KAEFIGNR >= :pakaefignr_von and KEY3_KAEFIGNR <= :pakaefignr_bis\n"
    "order by KEY3_KAEFIGNR, KEY3_KAEFIGALPHA";

// Width of one print column in layout units; the full-width bands use three of them, 717.
constexpr double kColumn = 239;

// The characters of a UTF-8 text, each as its bytes.
std::vector<std::string> Characters(std::string_view s) {
  std::vector<std::string> chars;
  for (char c : s) {
    // A UTF-8 continuation byte has the top bits 10 and joins the character before it; other bytes
    // open a new one. "ä" is C3 A4: C3 opens an entry and A4 is added to it. A continuation byte
    // at the very start gets an entry of its own, as there is nothing to join.
    if (chars.empty() || (static_cast<unsigned char>(c) & 0xC0) != 0x80) chars.emplace_back();
    chars.back() += c;
  }
  return chars;
}

// Joins the first count characters; a count past the end yields the whole text.
std::string Joined(const std::vector<std::string>& chars, std::size_t count) {
  std::string s;
  for (std::size_t i = 0; i < count && i < chars.size(); ++i) s += chars[i];
  return s;
}

// Positions in layout units; a text line five units higher than its size.
const rpt::TBandWriter kLayoutBands({.line_height = [](double points) { return points + 5; }});

// Headings keep clear of the divider that stands just inside a column's right edge.
rpt::TQRLabel& Centred(rpt::TQRCustomBand& band, const std::string& name, double height, double size) {
  return kLayoutBands.Label(
      band, name, "", {0, 2, kColumn - 4, height - 4},
      {.size = size, .bold = true, .alignment = rpt::taCenter, .fit_floor = kKatalogUeberschriftMinimum});
}

}  // namespace

// A band keeps its break flags from one printing to the next, so callbacks clear them before
// deciding; otherwise one forced page would repeat at later headings.
void KatalogBruecheLoeschen(rpt::TQRCustomBand& band) {
  band.SetForceNewPage(false);
  band.SetForceNewColumn(false);
}

// "P" asks for a new page, "C" for a new column, and other codes change nothing. It sets flags
// without clearing them, so KatalogBruecheLoeschen belongs before it.
void KatalogBruchSetzen(rpt::TQRCustomBand& band, const std::string& npc) {
  if (npc == "P") band.SetForceNewPage(true);
  if (npc == "C") band.SetForceNewColumn(true);
}

// Builds the result text from the parts that are filled; blank texts and zero numbers are left
// out. Note "sg", 95 points, prize "VHGWB" and prize number 3 give "sg 95 EB-VHGW 3"; a BEWERT_ZB
// of "1" would put "1/" in front.
std::string KatalogErgebnisText(const TKatalogErgebnis& e) {
  const std::string zb = rtl::Trim(e.bewert_zb), note = rtl::Trim(e.note), preis = rtl::Trim(e.preis),
                    fk = rtl::Trim(e.f_klasse);
  std::string text;
  if (!zb.empty()) text = zb + "/";
  if (!note.empty()) text += note;
  // The note "l." replaces what was collected so far, including the part before the slash; points
  // and prizes are still appended.
  if (note == "l.") text = "leer";
  if (e.punkte != 0) text += " " + std::to_string(e.punkte);
  if (!preis.empty()) text += " " + (preis == "VHGWB" ? std::string("EB-VHGW") : preis == "VZVB" ? "EB-VZV" : preis);
  if (e.preisnr != 0) text += " " + std::to_string(e.preisnr);
  if (!fk.empty()) text += " " + fk;
  return text;
}

// Longer results get a smaller font: up to 13 characters size 8, 14 to 17 size 7, from 18 on size
// 6. Characters are counted, not bytes, so umlauts do not shrink the text early. "sg 95 EB-VHGW 3"
// has 15 and gets size 7.
int KatalogErgebnisSchrift(std::string_view text) {
  const std::size_t n = rtl::Utf8Length(text);
  return n > 17 ? 6 : n > 13 ? 7 : 8;
}

// Shortens a name from its end until width_of says it fits, cutting after the initial that follows
// a blank or hyphen. "Müller Hans-Peter" becomes "Müller Hans-P." and, if that is still too wide,
// "Müller H.". A name without a usable separator stays whole, and the shortest form is returned
// even when it does not fit.
std::string KatalogNameKuerzen(const std::string& name, double allowed,
                               const std::function<double(std::string_view)>& width_of) {
  std::vector<std::string> chars = Characters(name);
  std::string shown = name;
  if (width_of(shown) <= allowed) return shown;
  const std::size_t n = chars.size();
  // 1-based positions as the rule counts them.
  for (std::size_t i = n; i >= 1; --i) {
    const std::string& c = chars[i - 1];
    // At least three characters must follow the separator, as an initial and its full stop already
    // take two. "Li Jo" has 5 characters and its blank at position 3; 3 + 2 < 5 is false, so it is
    // not cut.
    if ((c == " " || c == "-") && i + 2 < n) {
      chars[i + 1] = ".";
      // The characters up to position i, the initial and the full stop remain: i + 2 in all.
      shown = Joined(chars, i + 2);
      if (width_of(shown) <= allowed) break;
    }
  }
  return shown;
}

// Codes are trimmed before the search. An unknown code yields an empty text, which
// KatalogRichterRegeln takes as a sign to keep the previous one.
std::string KatalogGeschlechtText(std::string_view code) {
  static const std::map<std::string, std::string, std::less<>> texts = {
      {"V", "Voliere"}, {"Z", "Paar"},     {"S", "Stamm"},    {"P", "Stamm"},    {"L", "Stamm"},   {"A", "Stamm"},
      {"E", "Eier"},    {"1", "1,0 jung"}, {"2", "1,0 alt"}, {"3", "0,1 jung"}, {"4", "0,1 alt"}};
  const auto at = texts.find(rtl::Trim(code));
  return at == texts.end() ? std::string() : at->second;
}

// Replaces the headings held from an earlier run. The four key columns are joined with "|", as in
// "1|010|000|000", exactly as read; just KUNPC is trimmed. Suchen has to be given keys in the same
// form.
void TKatalogUeberschriften::Laden(TSqlExecutor& executor) {
  rows_.clear();
  for (const TSqlRow& r : executor.Query(kAliasShow,
                                         "select KUABT, KUGRUPPE, KURASSE, KUFARBE, KUTEXT, KUNPC from KATUEBSCHR "
                                         "order by KUABT, KUGRUPPE, KURASSE, KUFARBE"))
    rows_.emplace(r.at(0) + "|" + r.at(1) + "|" + r.at(2) + "|" + r.at(3), TZeile{r.at(4), rtl::Trim(r.at(5))});
}

// Returns null when there is no heading. The pointer leads into rows_, so it must not be kept
// across the next Laden, which clears them. Callers pass "000" for levels below the one they ask
// about.
const TKatalogUeberschriften::TZeile* TKatalogUeberschriften::Suchen(const std::string& abt, const std::string& gruppe,
                                                                     const std::string& rasse,
                                                                     const std::string& farbe) const {
  const auto at = rows_.find(abt + "|" + gruppe + "|" + rasse + "|" + farbe);
  return at == rows_.end() ? nullptr : &at->second;
}

// Accepts plain file names only, because the name is appended to a folder: a separator or ".."
// would lead out of it. A breed text containing a slash therefore prints without a picture.
bool KatalogBildnameErlaubt(std::string_view name) {
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) return false;
  if (name.find('\0') != std::string_view::npos) return false;
  const std::string trimmed = rtl::Trim(name);
  return !trimmed.empty() && trimmed != "." && trimmed != "..";
}

// Returns the picture, or null when the name is refused or the file cannot be loaded. The key is
// the full path, so equal names in two folders stay apart.
std::shared_ptr<const gfx::TPicture> TKatalogBilder::Bild(const std::string& folder, const std::string& name) {
  if (!KatalogBildnameErlaubt(name)) return nullptr;
  const std::string path = folder + name;
  const auto at = cache_.find(path);
  if (at != cache_.end()) return at->second;
  std::shared_ptr<const gfx::TPicture> picture;
  try {
    picture = gfx::TPicture::LoadFromFile(path);
  } catch (const std::exception&) {
    picture = nullptr;  // missing or damaged: the picture is left out
  }
  // A null result is stored too, so a missing file is tried once and not again for later headings
  // until the cache is emptied.
  cache_.emplace(path, picture);
  return picture;
}

// Reads the print window's fields at the moment of the call. Without that window the defaults of
// the structure apply.
TKatalogDruckOptionen KatalogDruckOptionen() {
  TKatalogDruckOptionen options;
  if (FKatalogDruckAufruf != nullptr) {
    options.beginn_mit_seite = FKatalogDruckAufruf->EdBeginnmitSeite.Text();
    options.mit_bildern = FKatalogDruckAufruf->CBmitBildern.Checked();
    options.ohne_namen = FKatalogDruckAufruf->CBohneNamen.Checked();
  }
  return options;
}

// ---- TFKatDinA4 ----

TFKatDinA4::TFKatDinA4(TSqlExecutor& executor) : executor_(executor) {
  SQLKatDruck.SetDatabaseName(kAliasShow);
  SQLKatDruck.SetSQL(kLayoutSql);
  rpt::TPageSetup& page = QRKatDinA4.Page();
  page.SetPaperSize(rpt::psA4);
  page.SetOrientation(rpt::poPortrait);
  page.top_margin_mm = page.bottom_margin_mm = page.left_margin_mm = page.right_margin_mm = 10;
  page.SetColumns(3);
  QRKatDinA4.print_first_page_header = true;
  QRKatDinA4.print_last_page_footer = true;
  // The bands are built once and their callbacks hold this and references to labels, so later runs
  // reuse the same objects.
  BuildBands();
  if (!FKatDinA4) FKatDinA4 = this;
}

TFKatDinA4::~TFKatDinA4() {
  if (FKatDinA4 == this) FKatDinA4 = nullptr;
}

// Cuts trailing blanks so that heading keys match and tests for an empty text work.
std::string TFKatDinA4::Field(const char* name) { return rtl::TrimRight(SQLKatDruck.FieldByName(name).AsString()); }
// Null counts as 0, which the callers treat as nothing to print for points, prize number and
// price.
int TFKatDinA4::IntField(const char* name) {
  const db::TField& field = SQLKatDruck.FieldByName(name);
  return field.IsNull() ? 0 : field.AsInteger();
}

// The department is taken from the current row; callers choose the lower levels.
const TKatalogUeberschriften::TZeile* TFKatDinA4::Lookup(const std::string& gruppe, const std::string& rasse,
                                                         const std::string& farbe) {
  return headings_.Suchen(Field("KEY2_ABT"), gruppe, rasse, farbe);
}

// Adds the bands in printing order, the groups from department inwards to judge. Labels used by
// more than one callback, such as ph_text, have to exist before the callback that captures them.
void TFKatDinA4::BuildBands() {
  const double margin = rpt::MmToUnits(10);

  // Page header: the column titles of each column, a rule, and the two dividers.
  rpt::TQRBand& header = QRKatDinA4.AddBand("QRBdHeader", rpt::rbPageHeader);
  header.SetHeight(30);
  for (int c = 0; c < 3; ++c) {
    const double x = c * kColumn;
    const std::string n = std::to_string(c + 1);
    kLayoutBands.Label(header, "QRLBewertung" + n, "Bewertung", {x, 0, 80}, {.size = 8});
    kLayoutBands.Label(header, "QRLPreisrichter" + n, "Preisrichter", {x, 13, 80}, {.size = 8});
    kLayoutBands.Label(header, "QRLAussteller" + n, "Aussteller", {x + 124, 13, 70}, {.size = 8});
    kLayoutBands.Label(header, "QRLVkPreis" + n, "Vk-Preis", {x + 190, 13, 46},
                 {.size = 8, .alignment = rpt::taRightJustify});
  }
  kLayoutBands.Shape(header, "QRShapeLinie", rpt::qrsHorLine, {0, 27, 3 * kColumn, 3});
  std::vector<rpt::TQRShape*> dividers;
  // The positions are counted from the paper edge, so the margin is taken off. With a height of
  // 1000 the lines reach from the 30-unit header down through the columns.
  for (double x : {274.0, 514.0}) {
    rpt::TQRShape& divider = kLayoutBands.Shape(header, x < 300 ? "QRShapeSpalte1" : "QRShapeSpalte2", rpt::qrsVertLine,
                                          {x - margin - 1, 66 - margin, 3, 1000});
    dividers.push_back(&divider);
  }
  header.BeforePrint = [this, dividers, margin](rpt::TQRCustomBand&, bool&) {
    // The page heading, when one is due, pushes the dividers down below it.
    for (rpt::TQRShape* d : dividers) d->SetTop((FSeitenUeberschrift ? 114 : 66) - margin);
  };

  // Page heading above the columns, printed when a department with code "P" has asked for it. Its
  // AfterPrint drops the request, so the following pages go without; by then the header has
  // already used the flag to place its dividers.
  rpt::TQRChildBand& ph = QRKatDinA4.AddChildBand("QRBdPHCh", header);
  ph.SetHeight(37);
  rpt::TQRLabel& ph_text = kLayoutBands.Label(ph, "QRLPHChText", "", {0, 6, 3 * kColumn}, {.size = 16, .bold = true});
  ph_text.SetHeight(26);
  ph_text.Font().underline = true;
  ph_text.SetAlignment(rpt::taCenter);
  ph.BeforePrint = [this](rpt::TQRCustomBand&, bool& print) { print = FSeitenUeberschrift; };
  ph.AfterPrint = [this](rpt::TQRCustomBand&, bool) { FSeitenUeberschrift = false; };

  // Department heading and sub-heading.
  rpt::TQRGroup& abt = QRKatDinA4.AddGroup("QRBdAbtKopf");
  abt.SetExpression("KEY2_ABT");
  abt.SetHeight(34);
  abt.SetKeepWithNext(true);
  rpt::TQRLabel& abt_text = Centred(abt, "QRLAbtText", 34, 14);
  // Chooses how a department begins. No heading row or code "C" starts a new column. "P" starts a
  // new page and moves the heading into the page header, so this band shrinks to nothing. Another
  // code forces no break.
  abt.BeforePrint = [this, &abt_text, &ph_text](rpt::TQRCustomBand& band, bool&) {
    abt_text.SetCaption(Field("TEXT"));
    KatalogBruecheLoeschen(band);
    // Undoes the height 0 that an earlier department with code "P" may have left.
    band.SetHeight(34);
    const auto* row = Lookup("000", "000", "000");
    if (row == nullptr || row->npc == "C") {
      band.SetForceNewColumn(true);
    } else if (row->npc == "P") {
      band.SetForceNewPage(true);
      FSeitenUeberschrift = true;
      ph_text.SetCaption(row->text);
      abt_text.SetCaption("");
      band.SetHeight(0);
    }
  };
  rpt::TQRChildBand& ch_abt = QRKatDinA4.AddChildBand("QRBdChAbt", abt);
  ch_abt.SetHeight(24);
  ch_abt.SetKeepWithNext(true);
  rpt::TQRLabel& abt_ueb = Centred(ch_abt, "QRLAbtUeberschrift", 24, 12);
  ch_abt.BeforePrint = [this, &abt_ueb](rpt::TQRCustomBand& band, bool& print) {
    KatalogBruecheLoeschen(band);
    const auto* row = Lookup("000", "000", "000");
    // With "P" the text already stands in the page header and must not appear twice.
    print = row != nullptr && row->npc != "P" && !row->text.empty();
    if (print) abt_ueb.SetCaption(row->text);
  };

  // Group heading.
  rpt::TQRGroup& gruppe = QRKatDinA4.AddGroup("QRBdGruppeKopf");
  gruppe.SetExpression("KEY2_GRUPPE");
  gruppe.SetHeight(24);
  gruppe.SetKeepWithNext(true);
  rpt::TQRLabel& gruppe_ueb = Centred(gruppe, "QRLGruppeUeberschrift", 24, 12);
  // Without a heading row the band is not printed and asks for no break.
  gruppe.BeforePrint = [this, &gruppe_ueb](rpt::TQRCustomBand& band, bool& print) {
    KatalogBruecheLoeschen(band);
    const auto* row = Lookup(Field("KEY2_GRUPPE"), "000", "000");
    print = row != nullptr;
    if (!print) return;
    gruppe_ueb.SetCaption(row->text);
    KatalogBruchSetzen(band, row->npc);
  };

  // Breed picture, heading, name and Latin name.
  rpt::TQRGroup& rasse = QRKatDinA4.AddGroup("QRBdRasseKopf");
  rasse.SetExpression("KEY2_RASSE");
  rasse.SetHeight(107);
  rasse.SetKeepWithNext(true);
  rpt::TQRImage& image = rasse.Add<rpt::TQRImage>("QRImage1");
  image.SetBounds(4, 4, 230, 101);
  image.SetCenter(true);
  // Prints the breed picture when pictures are wanted and one can be loaded. FBildFehlt tells the
  // heading band below whether this band was left out for lack of a picture.
  rasse.BeforePrint = [this, &image](rpt::TQRCustomBand& band, bool& print) {
    FRassetext = Field("RASSETEXT");
    if (!options_.mit_bildern) {
      print = false;
      return;
    }
    FBildFehlt = false;
    // A text comparison, which for three-digit groups agrees with the numeric order: "600" still
    // uses kBilder, "601" uses kZGBilder.
    const std::string folder = Field("GRUPPE") > "600" ? kZGBilder : kBilder;
    auto picture = pictures_.Bild(folder, FRassetext + ".jpg");
    if (!picture) {
      FBildFehlt = true;
      print = false;
      return;
    }
    image.SetPicture(std::move(picture));
    KatalogBruecheLoeschen(band);
    // The breed's heading row is found by its standard key, as at the heading band.
    if (const auto* row = Lookup(Field("GRUPPE"), Field("RASSE"), "000")) KatalogBruchSetzen(band, row->npc);
  };
  // Restores the built height and image position for the next breed.
  rasse.AfterPrint = [&image](rpt::TQRCustomBand& band, bool) {
    band.SetHeight(107);
    image.SetTop(4);
  };
  rpt::TQRChildBand& rasse_ueb_band = QRKatDinA4.AddChildBand("QRBdChRasseUeberschrift", rasse);
  rasse_ueb_band.SetKeepWithNext(true);
  rpt::TQRLabel& rasse_ueb = Centred(rasse_ueb_band, "QRLRasseUeberschrift", 24, 11);
  rasse_ueb_band.BeforePrint = [this, &rasse_ueb](rpt::TQRCustomBand& band, bool& print) {
    KatalogBruecheLoeschen(band);
    const auto* row = Lookup(Field("GRUPPE"), Field("RASSE"), "000");
    if (row == nullptr) {
      band.SetHeight(0);
      print = false;
      return;
    }
    rasse_ueb.SetCaption(row->text);
    // The break belongs to the first band that prints for the breed. With a picture the band above
    // has carried it; setting it here as well would separate picture and heading.
    if (!options_.mit_bildern || FBildFehlt) KatalogBruchSetzen(band, row->npc);
    band.SetHeight(24);
  };
  rpt::TQRChildBand& rasse_text_band = QRKatDinA4.AddChildBand("QRBdChRasseText", rasse_ueb_band);
  rasse_text_band.SetHeight(24);
  rasse_text_band.SetKeepWithNext(true);
  rpt::TQRLabel& rasse_text = Centred(rasse_text_band, "QRLTextRasse_Rasse", 24, 11);
  rasse_text_band.BeforePrint = [this, &rasse_text](rpt::TQRCustomBand&, bool&) {
    rasse_text.SetCaption(Field("RASSETEXT"));
  };
  rpt::TQRChildBand& latein_band = QRKatDinA4.AddChildBand("QRBdChLatein", rasse_text_band);
  latein_band.SetKeepWithNext(true);
  rpt::TQRLabel& latein = Centred(latein_band, "QRLTextLatein", 24, 11);
  // Breeds without a Latin name take no space: the band is skipped and its height is 0.
  latein_band.BeforePrint = [this, &latein](rpt::TQRCustomBand& band, bool& print) {
    const std::string text = Field("LATEINTEXT");
    latein.SetCaption("(" + text + ")");
    band.SetHeight(text.empty() ? 0 : 24);
    print = !text.empty();
  };

  // Colour heading and name.
  rpt::TQRGroup& farbe = QRKatDinA4.AddGroup("QRBdFarbeKopf");
  farbe.SetExpression("KEY2_FARBE");
  // This group has no content of its own; it marks the change of colour so that its child bands
  // print.
  farbe.SetHeight(0);
  farbe.SetKeepWithNext(true);
  rpt::TQRChildBand& farbe_ueb_band = QRKatDinA4.AddChildBand("QRBdChFarbeText", farbe);
  farbe_ueb_band.SetKeepWithNext(true);
  rpt::TQRLabel& farbe_ueb = Centred(farbe_ueb_band, "QRLFarbeUeberschrift", 18, 10);
  farbe_ueb_band.BeforePrint = [this, &farbe_ueb](rpt::TQRCustomBand& band, bool& print) {
    const auto* row = Lookup(Field("KEY2_GRUPPE"), Field("KEY2_RASSE"), Field("KEY2_FARBE"));
    print = row != nullptr;
    // The height is set both ways, since a colour without a heading leaves 0 behind for the next
    // one.
    band.SetHeight(print ? 18 : 0);
    if (print) farbe_ueb.SetCaption(row->text);
  };
  rpt::TQRChildBand& farbe_text_band = QRKatDinA4.AddChildBand("QRBdChFarbeText2", farbe_ueb_band);
  farbe_text_band.SetHeight(18);
  farbe_text_band.SetKeepWithNext(true);
  rpt::TQRLabel& farbe_text = Centred(farbe_text_band, "QRLTextFarbe_Farbe", 18, 10);
  farbe_text_band.BeforePrint = [this, &farbe_text](rpt::TQRCustomBand&, bool&) {
    farbe_text.SetCaption(Field("FARBETEXT"));
  };

  // Sex heading with the judge, and the judge on a line of his own.
  rpt::TQRGroup& sex = QRKatDinA4.AddGroup("QRBdGeschlechtKopf");
  // Judge on the left, sex text from 124 on. The judge group below prints when the judge changes
  // within the same sex.
  sex.SetExpression("KEY2_GESCHLECHT");
  sex.SetHeight(16);
  sex.SetKeepWithNext(true);
  rpt::TQRLabel& pr_name = kLayoutBands.Label(sex, "QRLPR_Name", "", {6, 2, 117}, {.size = 8, .bold = true});
  pr_name.Font().italic = true;
  rpt::TQRLabel& sex_text = kLayoutBands.Label(sex, "QRLGeschlecht", "", {124, 2, 110}, {.size = 8, .bold = true});
  rpt::TQRGroup& judge = QRKatDinA4.AddGroup("QRBdPRKopf");
  judge.SetExpression("PR_NAME");
  judge.SetHeight(13);
  judge.SetKeepWithNext(true);
  rpt::TQRLabel& judge_name = kLayoutBands.Label(judge, "QRDBPR_Name", "", {6, 0, 200}, {.size = 8, .bold = true});
  judge_name.Font().italic = true;
  // The labels belong to the report and richter_ to this object, so the references the rules keep
  // stay valid between runs.
  KatalogRichterRegeln(sex, pr_name, sex_text, judge, judge_name, [this](const char* f) { return Field(f); }, richter_);

  // The cage line.
  rpt::TQRBand& detail = QRKatDinA4.AddBand("QRBdDetail", rpt::rbDetail);
  detail.SetHeight(13);
  rpt::TQRLabel& bewertung = kLayoutBands.Label(detail, "QRLBewertung", "", {4, 0, 84}, {.size = 8, .bold = true});
  bewertung.SetFitFloor(kKatalogErgebnisMinimum);
  rpt::TQRLabel& kaefig = kLayoutBands.Label(detail, "QRLKaefigNr", "", {84, 0, 33}, {.size = 8});
  kaefig.SetAlignment(rpt::taRightJustify);
  rpt::TQRLabel& alpha = kLayoutBands.Label(detail, "QRLKAlpha", "", {117, 1, 7}, {.size = 6});
  rpt::TQRLabel& name = kLayoutBands.Label(detail, "QRLName", "", {124, 0, 113}, {.size = 8, .bold = true});
  rpt::TQRLabel& price = kLayoutBands.Label(detail, "QRLVk_Preis", "", {236, 0, 0}, {.size = 8});
  price.SetAlignment(rpt::taRightJustify);
  // Fills one cage line. The font size follows the length of the result, and the width left for
  // the name depends on the price.
  detail.BeforePrint = [this, &bewertung, &kaefig, &alpha, &name, &price](rpt::TQRCustomBand&, bool&) {
    TKatalogErgebnis e;
    e.bewert_zb = Field("BEWERT_ZB");
    e.note = Field("NOTE");
    e.preis = Field("PREIS");
    e.f_klasse = Field("F_KLASSE");
    e.punkte = IntField("PUNKTE");
    e.preisnr = IntField("PREISNR");
    const std::string result = KatalogErgebnisText(e);
    bewertung.SetCaption(result);
    bewertung.Font().size = KatalogErgebnisSchrift(result);
    kaefig.SetCaption(std::to_string(IntField("KEY3_KAEFIGNR")));
    alpha.SetCaption(Field("KEY3_KAEFIGALPHA"));

    const int vk = IntField("VK_PREIS");
    // Wider prices take room from the name while the right edge stays at 236. A price of 150 gets
    // left 212 and width 24, and the name 93; 1200 gets 208 and 28, and the name 87. Without a
    // price the name has 113.
    double w = 113, left = 236, width = 0;
    if (vk >= 1000) w = 87, left = 208, width = 28;
    else if (vk >= 100) w = 93, left = 212, width = 24;
    else if (vk != 0) w = 99, left = 218, width = 18;
    price.SetLeft(left);
    price.SetWidth(width);
    price.SetEnabled(vk != 0);
    price.SetCaption(vk != 0 ? std::to_string(vk) : "");
    if (options_.ohne_namen) {
      name.SetCaption("");
    } else {
      const rpt::TFont font = name.Font();
      // Measured in the label's own font, so the shortening matches what is printed.
      name.SetCaption(KatalogNameKuerzen(Field("NAME") + " " + Field("VORNAME"), w, [&](std::string_view s) {
        return QRKatDinA4.TextWidth(font, s);
      }));
    }
    name.SetWidth(w);
  };

  rpt::TQRBand& footer = QRKatDinA4.AddBand("QRBdFooter", rpt::rbPageFooter);
  footer.SetHeight(15);
  rpt::TQRLabel& seite = kLayoutBands.Label(footer, "QRSeite", "", {0, 1, 3 * kColumn}, {.size = 8});
  seite.SetAlignment(rpt::taCenter);
  footer.BeforePrint = [this, &seite](rpt::TQRCustomBand&, bool&) {
    // Counts before it prints, which is why a run starts at one less than the chosen page. A start
    // of "0" suppresses the number on the pages of the run.
    ++FSeite;
    seite.SetCaption(options_.beginn_mit_seite == "0" ? "" : std::to_string(FSeite));
  };

  // Resets what the callbacks left behind, since the same report object can run again. Without
  // this the last judge of one run could suppress the first judge line of the next.
  QRKatDinA4.BeforePrint = [this](rpt::TQuickRep&, bool&) {
    options_ = KatalogDruckOptionen();
    // A first page of 5 sets FSeite to 4, and the first footer raises it to 5.
    FSeite = rtl::StrToInt(options_.beginn_mit_seite) - 1;
    FSeitenUeberschrift = false;
    richter_ = {};
    FRassetext.clear();
    FBildFehlt = false;
    headings_.Laden(executor_);
    pictures_.Leeren();
  };
}

bool TFKatDinA4::Ausgeben(int kaefignr_von, int kaefignr_bis, rpt::TReportOutput output,
                          const std::function<void()>& on_empty) {
  return KatalogAusgeben(QRKatDinA4, SQLKatDruck, pictures_, kaefignr_von, kaefignr_bis, output, on_empty);
}

// Installs the rules by which a judge is named once until he changes, either beside the sex text
// or on a line of his own. The callbacks keep references to the labels and to stand, so these must
// live as long as the bands; field is copied.
void KatalogRichterRegeln(rpt::TQRCustomBand& sex_band, rpt::TQRLabel& pr_name, rpt::TQRLabel& sex_text,
                          rpt::TQRCustomBand& judge_band, rpt::TQRLabel& judge_name,
                          std::function<std::string(const char*)> field, TKatalogRichterStand& stand) {
  sex_band.BeforePrint = [&pr_name, &sex_text, field, &stand](rpt::TQRCustomBand&, bool&) {
    const std::string judge = field("PR_NAME");
    if (judge != stand.letzter_preisrichter) {
      pr_name.SetCaption(judge);
      // Noting the judge here stops the judge band that follows from repeating him. If the judge
      // changes from A to B within one sex, this band does not print and the judge band shows B.
      stand.letzter_preisrichter = judge;
    }
    const std::string text = KatalogGeschlechtText(field("KEY2_GESCHLECHT"));
    // An unknown code leaves the last known sex text standing.
    if (!text.empty()) stand.geschlecht_text = text;
    sex_text.SetCaption(stand.geschlecht_text);
  };
  // Emptied after printing, so the next sex heading under the same judge shows no name.
  sex_band.AfterPrint = [&pr_name](rpt::TQRCustomBand&, bool) { pr_name.SetCaption(""); };
  judge_band.BeforePrint = [&judge_name, field, &stand](rpt::TQRCustomBand&, bool& print) {
    const std::string name = field("PR_NAME");
    print = name != stand.letzter_preisrichter;
    if (!print) return;
    stand.letzter_preisrichter = name;
    judge_name.SetCaption(name);
  };
}

// Runs a catalogue report for one cage range and returns what RunReport reports. Report, query and
// picture cache come from the caller, so nothing here is tied to one layout.
bool KatalogAusgeben(rpt::TQuickRep& report, krb::TKRBQuery& query, TKatalogBilder& pictures, int kaefignr_von,
                     int kaefignr_bis, rpt::TReportOutput output, const std::function<void()>& on_empty) {
  rpt::TReportCall call;
  call.report = &report;
  call.query = &query;
  // Captures by reference, which holds because RunReport is called before this function returns.
  call.set_params = [&] {
    query.ParamByName("pakaefignr_von").SetAsInteger(kaefignr_von);
    query.ParamByName("pakaefignr_bis").SetAsInteger(kaefignr_bis);
  };
  call.on_empty = on_empty;
  call.output = output;
  try {
    const bool shown = rpt::RunReport(call);
    pictures.Leeren();
    return shown;
  } catch (...) {
    // Empties the picture cache on failure as well, then passes the exception on to the caller.
    pictures.Leeren();
    throw;
  }
}

}  // namespace kw
