/*
 * Prints the championship ring cards through one report, laid out once by the constructor and run
 * by Ausgeben for a range of exhibitors. BuildBands hangs lambdas on the bands; they read the
 * current query row through Field and the run's settings from members, so Ausgeben has to fill
 * those members before it starts the report. A change of the card key brings a new group header,
 * its child band adds the stamp area, the breed and the column heads, and the detail band gives
 * one line per joined animal.
 */
#include "app/papers/championship_card.h"

#include "app/core/aliases.h"
#include "app/papers/exhibitor_range_report.h"
#include "app/papers/paper_bands.h"
#include "app/papers/papers_menu.h"
#include "platform/report/report_bands.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/utf8_string.h"

namespace kw {
namespace {

using paper::kBands;

// The show line, the heading, the name and the address print smaller when long, down to this size.
constexpr double kFitFloor = 7;

// Entries are joined to animals by exhibitor, group, breed and championship colour. The joins are
// inner ones, so an entry with no matching animal yields no row and no card. The sort keeps the
// rows of one card together, which the group in BuildBands relies on: sorted by cage alone, a card
// could break into several. Columns of AP and AK that share a name with AM have an alias, so
// Field("GRUPPE") reads the entry's value.
const std::vector<std::string>& ChampionshipSqlLines() {
  static const std::vector<std::string> lines = {
      "select AM.AUSNR, AM.ART, AM.GRUPPE, AM.RASSE, AM.FARBE,",
      "  AK.AUSNR as AUSNR_1, AK.NAME, AK.VORNAME, AK.STRASSE,",
      "  AK.LAND, AK.PLZ, AK.ORT, AK.TELEFON,",
      "  AP.GRUPPE as GRUPPE_1, AP.RASSE as RASSE_1, AP.MSTR_FARBE,",
      "  AP.KEY1_POSNR, AP.KEY1_AUSNR,",
      "  AP.KEY2_GESCHLECHT,",
      "  AP.KEY3_KAEFIGNR, AP.KEY3_KAEFIGALPHA,",
      "  AP.RASSETEXT, AP.FARBETEXT",
      "",
      "from AUSMSTR AM",
      "  join AUSKOPF AK on AK.AUSNR = AM.AUSNR",
      "  join AUSPOS AP on AP.KEY1_AUSNR = AM.AUSNR",
      "    and AP.GRUPPE = AM.GRUPPE",
      "    and AP.RASSE = AM.RASSE",
      "    and AP.MSTR_FARBE = AM.FARBE",
      "",
      "where AM.AUSNR >= :paausnr_von",
      "  and AM.AUSNR <= :paausnr_bis",
      "  and AM.ART = :paart",
      "/* and (AP.KEY2_GESCHLECHT = '1' or AP.KEY2_GESCHLECHT = '3') */",
      "",
      "order by AM.AUSNR, AM.GRUPPE, AM.RASSE,",
      "  AM.FARBE, AP.KEY3_KAEFIGNR",
  };
  return lines;
}

}  // namespace

TFRingkarteMstr::TFRingkarteMstr(TSqlExecutor& executor) : store_(executor) {
  SQLRingkarte.SetDatabaseName(kAliasShow);
  SQLRingkarte.SQL().SetLines(ChampionshipSqlLines());
  QRRingkarteMstr.Page().SetPaperSize(rpt::psA4);
  QRRingkarteMstr.Page().SetOrientation(rpt::poPortrait);
  BuildBands();
  // The first live instance takes the global pointer; a further one leaves it as it is.
  if (!FRingkarteMstr) FRingkarteMstr = this;
}

TFRingkarteMstr::~TFRingkarteMstr() {
  // An instance that never held the pointer must not clear it for the one that does.
  if (FRingkarteMstr == this) FRingkarteMstr = nullptr;
}

std::string TFRingkarteMstr::Field(const std::string& name) { return paper::Text(SQLRingkarte, name); }

// The lambdas capture this and run later, during printing. The object therefore has to stay where
// it was built, and each value comes from the row being printed.
void TFRingkarteMstr::BuildBands() {
  const rpt::TTextStyle bold{.size = 10, .bold = true};
  // Every card (exhibitor, group, breed and colour of the entry) starts a new page.
  rpt::TQRGroup& card = QRRingkarteMstr.AddGroup("QRBdGrpFarbe");
  // Exhibitor 4 with group 010, breed 020 and colour 001 gives the key "4|010|020|001". The bars
  // keep neighbouring values apart: without them "1" and "11" would join to the same text as "11"
  // and "1".
  card.SetExpressionFunc([this] {
    return Field("AUSNR") + "|" + Field("GRUPPE") + "|" + Field("RASSE") + "|" + Field("FARBE");
  });
  card.SetForceNewPage(true);
  card.SetHeight(330);
  kBands
      .Expr(
          card, "QRLAusstellung",
          [this] {
            // The period is cut by position, counted from 1: ten characters, one separator, ten
            // characters. "08.01.2027-10.01.2027" gives "08.01.2027" and "10.01.2027".
            return texts_.ausstellung + " " + texts_.veranstalter + " vom " +
                   rtl::Utf8Copy(texts_.zeitraum, 1, 10) + " bis " +
                   rtl::Utf8Copy(texts_.zeitraum, 12, 10);
          },
          {0, 0, 718}, bold)
      .SetFitFloor(kFitFloor);
  kBands
      .Expr(
          card, "QRLUeberschrift", [this] { return "Ringkarte zur Bewerbung " + heading_; },
          {0, 20, 718}, bold)
      .SetFitFloor(kFitFloor);
  kBands.Label(card, "QRLAbgeben",
               "Diese Ringkarte muss beim Einliefern der Tiere bei der AL abgegeben werden",
               {0, 40, 718}, bold);
  kBands
      .Expr(card, "QRLName", [this] { return Field("NAME") + " " + Field("VORNAME"); },
            {0, 68, 420}, {.size = 12, .bold = true})
      .SetFitFloor(kFitFloor);
  kBands.Label(card, "QRLMeldeNr", "Melde-Nr.", {480, 66, 100}, {.size = 14, .bold = true});
  kBands.Expr(card, "QRAusnr", [this] { return Field("AUSNR"); }, {590, 66, 100},
              {.size = 14, .bold = true});
  kBands
      .Expr(
          card, "QRLAdresse",
          [this] { return Field("STRASSE") + ", " + Field("PLZ") + " " + Field("ORT"); },
          {0, 90, 500}, bold)
      .SetFitFloor(kFitFloor);
  kBands.Label(card, "QRLLV", "Landesverband:", {0, 120, 120});
  kBands.Expr(
      card, "QRLLVName", [this] { return association_; }, {124, 120, 300}, bold);
  kBands.Label(card, "QRLLVAngeben", "unbedingt angeben", {440, 122, 150},
               {.size = 8, .bold = true});
  kBands.Label(card, "QRLKV", "Kreisverband", {0, 144, 120});
  kBands.Rule(card, "QRKVLinie", 124, 158, 300);
  kBands.Label(card, "QRLKVAngeben", "unbedingt angeben", {440, 146, 150},
               {.size = 8, .bold = true});
  rpt::TQRLabel& district = kBands.Label(card, "QRLBezirk", "Bezirksverband:", {0, 168, 120});
  rpt::TQRShape& district_line = kBands.Rule(card, "QRBezirkLinie", 124, 182, 300);
  rpt::TQRLabel& district_note = kBands.Label(card, "QRLBezirkAngeben", "unbedingt angeben",
                                              {440, 170, 150}, {.size = 8, .bold = true});
  // Six lines, as many as the loop below places. They stand 16 apart from y = 196, so the last one
  // is at 196 + 16 * 5 = 276; the empty texts keep rows free for writing.
  const char* declaration[] = {"Die unten aufgeführten deutschen Bundesringe wurden",
                               "von dem genannten Züchter über folgenden Verein bezogen:", "", "",
                               "_________________________________________________________________________",
                               "(Name des Vereins eintragen)                                Unterschrift"};
  std::vector<rpt::TQRLabel*> standard;
  for (int i = 0; i < 6; ++i)
    standard.push_back(&kBands.Label(card, "QRLBedingung" + std::to_string(i + 1), declaration[i],
                                     {0, 196 + 16.0 * i, 600}));
  // The show's own conditions use the same area as the six lines, from 196 to 292. Stretching is
  // off, so a long text does not push the box past the card's height of 330.
  conditions_ = &card.Add<rpt::TQRRichText>("QRRichText");
  conditions_->SetBounds(0, 196, 718, 96);
  conditions_->SetAutoStretch(false);
  // The choice is made at print time because Ausgeben sets the flags long after the bands were
  // built. The controls are held by reference and by pointer, so they must live as long as this
  // handler.
  card.BeforePrint = [this, &district, &district_line, &district_note, standard](rpt::TQRCustomBand&, bool&) {
    for (rpt::TQRLabel* label : standard) label->SetEnabled(!own_conditions_);
    conditions_->SetEnabled(own_conditions_);
    for (rpt::TQRPrintable* item : std::initializer_list<rpt::TQRPrintable*>{&district, &district_line, &district_note})
      item->SetEnabled(district_);
  };

  rpt::TQRChildBand& breed = QRRingkarteMstr.AddChildBand("QRBdRasse", card);
  breed.SetHeight(150);
  rpt::TQRShape& circle = kBands.Shape(breed, "QRShStempel", rpt::qrsRectangle, {0, 0, 90, 60});
  // The caption is inset by 4 on either side of the box: 4 + 82 + 4 = 90.
  rpt::TQRLabel& stamp = kBands.Label(breed, "QRLStempel", "Vereinsstempel", {4, 22, 82},
                                      {.size = 8, .bold = false, .alignment = rpt::taCenter});
  rpt::TQRMemo& memo = breed.Add<rpt::TQRMemo>("QRMUnterschrift");
  memo.SetBounds(110, 0, 600, 50);
  memo.SetAutoStretch(false);
  memo.SetLines("Vereinsstempel und Unterschrift des 1. Vors. wird nicht mehr gebraucht\n"
                "___________________________________________________\n"
                "(Datum und Unterschrift des 1. Vorsitzenden oder des Ringwartes");
  kBands.Expr(breed, "QRLRasseFarbe",
              [this] { return Field("RASSETEXT") + " " + Field("FARBETEXT"); }, {0, 70, 718},
              {.size = 12, .bold = true, .alignment = rpt::taCenter});
  kBands.Label(breed, "QRLAusfuellen", "d i e s e    F e l d e r    b i t t e    a u s f ü l l e n",
               {0, 100, 500}, {.size = 8, .bold = true});
  kBands.Label(breed, "QRLNichtAusfuellen", "diese Felder", {560, 94, 150},
               {.size = 8, .bold = true});
  kBands.Label(breed, "QRLNichtAusfuellen2", "nicht ausfüllen", {560, 106, 150},
               {.size = 8, .bold = true});
  // The heads are one string spaced with blanks, while the detail fields below have fixed
  // positions (0, 54, 76, 112, 150). Moving a field means respacing this text as well. The columns
  // from the ring size on have no detail field and stay empty for filling in by hand.
  kBands.Label(breed, "QRLTitel",
               "Katalog-Nr   1,0    0,1  Jahrgang   Ringgröße   Buchstaben     Zahl         Note   "
               "Punkte   Preis   ",
               {0, 124, 718}, {.size = 9, .bold = true});
  // Box, caption and signature lines follow one flag; the breed and the column heads on this band
  // print either way.
  breed.BeforePrint = [this, &circle, &stamp, &memo](rpt::TQRCustomBand&, bool&) {
    circle.SetEnabled(stamp_);
    stamp.SetEnabled(stamp_);
    memo.SetEnabled(stamp_);
  };

  rpt::TQRBand& detail = QRRingkarteMstr.AddBand("QRBdDetail", rpt::rbDetail);
  detail.SetHeight(22);
  kBands.Expr(detail, "QRKaefignr", [this] { return Field("KEY3_KAEFIGNR"); }, {0, 2, 50},
              {.size = 10, .bold = false, .alignment = rpt::taRightJustify});
  kBands.Expr(detail, "QRKaefigalpha", [this] { return Field("KEY3_KAEFIGALPHA"); }, {54, 2, 14});
  // Builds the expression for one sex column, which marks either of two codes. Code "4" leaves the
  // 1,0 column blank and puts the X under 0,1.
  auto mark = [this](const char* first, const char* second) {
    return [this, first, second] {
      const std::string code = Field("KEY2_GESCHLECHT");
      return code == first || code == second ? std::string(" X") : std::string();
    };
  };
  kBands.Expr(detail, "QRL10", mark("1", "2"), {76, 2, 30});
  kBands.Expr(detail, "QRL01", mark("3", "4"), {112, 2, 30});
  kBands.Expr(detail, "QRLJahrgang",
              [this] {
                // Codes "1" and "3" get the year of the run; "2" and "4" have a sex mark but no
                // year.
                const std::string code = Field("KEY2_GESCHLECHT");
                return code == "1" || code == "3" ? year_ : std::string();
              },
              {150, 2, 60});
  kBands.Rule(detail, "QRLinie", 0, 21, 718);
}

// Copies the menu's settings into the members the bands read, then hands over to the range report
// and returns its result.
bool TFRingkarteMstr::Ausgeben(const TExhibitorRange& range, const std::string& art, rpt::TReportOutput output,
                               const std::function<void()>& on_empty) {
  // With no papers menu the flags are false and both texts empty, so the card carries the standard
  // declaration and neither district nor stamp.
  const TFAusFormulare* menu = FAusFormulare;
  own_conditions_ = menu != nullptr && menu->CBBedingung.Checked();
  district_ = menu != nullptr && menu->CBBezirk.Checked();
  stamp_ = menu != nullptr && menu->CBStempel.Checked();
  heading_ = menu != nullptr ? menu->EdRKUeberschrift.Text() : "";
  association_ = menu != nullptr ? menu->EdRKLVName.Text() : "";
  if (own_conditions_) {
    // The text block is read anew in each run that uses it, so an edited file shows on the next
    // run.
    conditions_->Clear();
    conditions_->LoadFromFile(kTextBlockRingkarteMstr);
  }
  int year = 0, month = 0, day = 0;
  rtl::DecodeDate(rtl::Date(), year, month, day);
  year_ = std::to_string(year);
  texts_ = store_.ShowTexts();
  // A query left open by an earlier run is closed before new parameters are bound.
  SQLRingkarte.Close();
  // The lambda holds art by reference, so it has to run before this call returns.
  return RunExhibitorRangeReport(QRRingkarteMstr, SQLRingkarte, range, output, on_empty, [&] {
    SQLRingkarte.ParamByName("paart").SetAsString(art);
  });
}

}  // namespace kw
