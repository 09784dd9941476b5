/*
 * Builds the ring card report once and prints it for a range of exhibitors. The constructor sets
 * up the query and the page, then BuildBands wires bands whose closures read the current row and
 * the object's state at print time. As a page prints, the header notes the exhibitor and starts
 * the slots anew, the breed, detail and child bands hand over their rows, and the footer copies
 * the collected slots into its fixed labels. The footer thus relies on the other handlers having
 * run first.
 */
#include "app/papers/ring_card.h"

#include "app/core/aliases.h"
#include "app/papers/exhibitor_range_report.h"
#include "app/papers/paper_bands.h"
#include "app/papers/papers_menu.h"
#include "platform/report/report_bands.h"
#include "platform/report/rtf.h"

namespace kw {
namespace {

using paper::kBands;

// Lines count from 0, so the SQL comment is entry 14, kConditionLine, which Ausgeben overwrites on
// each run; adding or removing a line above it would make the condition replace something else.
// Despite the left join, a position without its AUSKOPF row drops out, because the where clause
// tests AK.AUSNR.
const std::vector<std::string>& RingCardSqlLines() {
  static const std::vector<std::string> lines = {
      "select AP.KEY1_AUSNR, AP.KEY1_POSNR, AP.KEY2_GESCHLECHT,",
      "  AP.KEY3_KAEFIGNR, AP.KEY3_KAEFIGALPHA,",
      "  AP.GRUPPE, AP.RASSE, AP.FARBE,",
      "  AP.RASSETEXT, AP.FARBETEXT,",
      "  AK.AUSNR, AK.NAME, AK.VORNAME,",
      "  AK.STRASSE, AK.LAND, AK.PLZ, AK.ORT,",
      "  AK.VER_NR, AK.REGVETNR,",
      "  AK.KATALOG_DM",
      "",
      "from AUSPOS AP",
      "  left join AUSKOPF AK on AK.AUSNR = AP.KEY1_AUSNR",
      "",
      "where AK.AUSNR >= :paausnr_von",
      "  and AK.AUSNR <= :paausnr_bis",
      "/* Zeile 14 kommt aus  Aufruf  and  KATALOG_DM  <> 0 and VER_NR = 0 */",
      "",
      "order by AP.KEY1_AUSNR, AP.KEY1_POSNR",
      "",
  };
  return lines;
}

// Two columns make the 718 units that the cut line and the footer's sentences span. The last cell
// edge, 357, leaves a gap of 2 between the two tables.
constexpr double kColumn = 359;
constexpr double kRow = 24;  // 6,35 mm

// The cells of one table column: "Katalog-Nr", "Geschl", "Buchst./Ring-Nr", "ja", "nein".
constexpr double kCell[] = {0, 64, 150, 290, 324, kColumn - 2};

// kCell holds edges, not widths: six edges give five cells, the third from 150 to 290 and so 140
// wide.
void Cells(rpt::TQRCustomBand& band, const std::string& prefix, double left, double top, double height) {
  for (size_t i = 0; i + 1 < std::size(kCell); ++i)
    kBands.Shape(band, prefix + std::to_string(i), rpt::qrsRectangle,
                 {left + kCell[i], top, kCell[i + 1] - kCell[i], height});
}

// Each cell's title over its cell, and "eigene Zucht" over the two cells it asks about.
void TableTitles(rpt::TQRCustomBand& band, const std::string& prefix, double left, double top) {
  kBands.Label(band, prefix + "Eigen", "eigene Zucht", {left + kCell[3], top, kCell[5] - kCell[3]},
               {.size = 8, .alignment = rpt::taCenter});
  const char* titles[] = {"Katalog-Nr", "Geschl", "Buchst./Ring-Nr", "ja", "nein"};
  for (size_t i = 0; i < std::size(titles); ++i)
    kBands.Label(band, prefix + "Titel" + std::to_string(i), titles[i],
                 {left + kCell[i], top + 14, kCell[i + 1] - kCell[i]},
                 {.size = 8, .bold = true, .alignment = rpt::taCenter, .fit_floor = 6});
}

// Draws the head of both cards, so a field moved here moves on both; prefix keeps the control
// names apart. The functions are stored and evaluated when the band prints.
void CardHead(rpt::TQRCustomBand& band, const std::string& prefix, const std::string& caption, double top,
              std::function<std::string()> show, std::function<std::string()> period,
              std::function<std::string()> number, std::function<std::string()> name,
              std::function<std::string()> street, std::function<std::string()> town,
              std::function<std::string()> regvetnr) {
  // Show and organiser (up to 81 characters) print smaller rather than into "Melde-Nr.:".
  kBands.Expr(band, prefix + "Ausstellung", std::move(show), {0, top, 470},
              {.size = 10, .bold = true, .fit_floor = 6});
  kBands.Expr(band, prefix + "Zeitraum", std::move(period), {0, top + 16, 470},
              {.size = 10, .bold = true});
  kBands.Label(band, prefix + "Ringkarte", caption, {0, top + 36, 200}, {.size = 14, .bold = true});
  kBands.Label(band, prefix + "MeldeNr", "Melde-Nr.:", {480, top + 2, 100},
               {.size = 14, .bold = false, .alignment = rpt::taRightJustify});
  kBands.Shape(band, prefix + "ShAusnr", rpt::qrsRectangle, {590, top, 100, 30});
  kBands.Expr(band, prefix + "Ausnr", std::move(number), {592, top + 4, 96},
              {.size = 14, .bold = true, .alignment = rpt::taCenter});
  // The address reaches to the registration box; a name line of title, name and first name up
  // to 77 characters prints smaller rather than into it.
  kBands
      .Expr(band, prefix + "Name", std::move(name), {220, top + 40, 316},
            {.size = 10, .bold = true})
      .SetFitFloor(6);
  kBands
      .Expr(band, prefix + "Strasse", std::move(street), {220, top + 56, 316},
            {.size = 10, .bold = true})
      .SetFitFloor(6);
  kBands
      .Expr(band, prefix + "Ort", std::move(town), {220, top + 72, 316}, {.size = 10, .bold = true})
      .SetFitFloor(6);
  kBands.Shape(band, prefix + "ShRegvet", rpt::qrsRectangle, {540, top + 40, 170, 26});
  kBands.Expr(band, prefix + "Regvetnr", std::move(regvetnr), {542, top + 44, 166},
              {.size = 10, .bold = false, .alignment = rpt::taCenter});
  kBands.Label(band, prefix + "LRegvet", "Registrierungs-Nummer", {540, top + 68, 170},
               {.size = 8, .bold = false, .alignment = rpt::taCenter});
  // The lower titles stand at top + 160. For the second card, whose top is 60, that is 220, and
  // its slots begin at kSlotTop, 236; whoever moves that head must move kSlotTop with it.
  TableTitles(band, prefix + "L", 0, top + 146);
  TableTitles(band, prefix + "R", kColumn, top + 146);
}

}  // namespace

// The closures made in BuildBands hold this, so they stay valid only because the class cannot be
// copied. A second form leaves FRingkarte pointing to the first.
TFRingkarte::TFRingkarte(TSqlExecutor& executor) : store_(executor) {
  SQLRingkarte.SetDatabaseName(kAliasShow);
  SQLRingkarte.SQL().SetLines(RingCardSqlLines());
  QRRingkarte.Page().SetPaperSize(rpt::psA4);
  QRRingkarte.Page().SetOrientation(rpt::poPortrait);
  QRRingkarte.Page().SetColumns(2);
  BuildBands();
  if (!FRingkarte) FRingkarte = this;
}

TFRingkarte::~TFRingkarte() {
  // A form that was not the registered one must leave the other's pointer alone.
  if (FRingkarte == this) FRingkarte = nullptr;
}

std::string TFRingkarte::Field(const std::string& name) { return paper::Text(SQLRingkarte, name); }

void TFRingkarte::BuildBands() {
  // Reads texts_ at print time, so the texts loaded by Ausgeben appear without rebuilding the
  // bands.
  auto show = [this] { return texts_.ausstellung + " " + texts_.veranstalter; };
  auto period = [this] { return texts_.zeitraum; };

  rpt::TQRBand& header = QRRingkarte.AddBand("QRBdPageHeader", rpt::rbPageHeader);
  // Header and footer take 47.4 + 161.4 = 208.8 of A4's 297 mm. What remains, less the margins,
  // must hold ten rows (63.5 mm) and no more, or the upper card falls out of step with the lower
  // card's slots.
  header.SetHeightMm(47.4);
  CardHead(header, "QRO", "1. Ringkarte", 0, show, period, [this] { return number_; }, [this] { return name_; },
           [this] { return street_; }, [this] { return town_; }, [this] { return regvetnr_; });
  header.BeforePrint = [this](rpt::TQRCustomBand&, bool&) {
    number_ = Field("AUSNR");
    name_ = Field("NAME") + " " + Field("VORNAME");
    street_ = Field("STRASSE");
    town_ = Field("PLZ") + " " + Field("ORT");
    regvetnr_ = Field("REGVETNR");
    slots_.NewPage();
  };

  // Has no height and prints nothing; it only forces the page change that keeps a page to one
  // exhibitor.
  rpt::TQRGroup& exhibitor = QRRingkarte.AddGroup("QRGrpAusnr");
  exhibitor.SetExpression("KEY1_AUSNR");
  exhibitor.SetForceNewPage(true);
  exhibitor.SetHeight(0);

  rpt::TQRGroup& breed = QRRingkarte.AddGroup("QRBdGrpRasse");
  // The exhibitor number makes a new exhibitor start with a heading even if the breed stays the
  // same. The bars keep group 1 with breed 12 apart from group 11 with breed 2.
  breed.SetExpressionFunc([this] { return Field("KEY1_AUSNR") + "|" + Field("GRUPPE") + "|" + Field("RASSE"); });
  breed.SetHeight(kRow);
  // Keeps a heading with its first animal: due on row 10, it moves to the top of the second
  // column.
  breed.SetKeepWithNext(true);
  kBands.Expr(breed, "QRRassetext", [this] { return Field("RASSETEXT"); }, {4, 4, kColumn - 8},
              {.size = 9, .bold = true});
  breed.BeforePrint = [this](rpt::TQRCustomBand&, bool&) { slots_.Heading(Field("RASSETEXT")); };

  rpt::TQRBand& detail = QRRingkarte.AddBand("QRBdDetail", rpt::rbDetail);
  detail.SetHeight(kRow);
  Cells(detail, "QRShZelle", 0, 0, kRow);
  kBands.Expr(detail, "QRKaefignr",
              [this] { return std::to_string(paper::Integer(SQLRingkarte, "KEY3_KAEFIGNR")); },
              {2, 4, 44}, {.size = 10, .bold = false, .alignment = rpt::taRightJustify});
  kBands.Expr(detail, "QRKaefigalpha", [this] { return Field("KEY3_KAEFIGALPHA"); }, {48, 4, 14});
  kBands.Expr(detail, "QRLGeschlecht", [this] { return FGeschlecht; },
              {kCell[1] + 3, 4, kCell[2] - kCell[1] - 4}, {.size = 9});
  // Runs before the band's fields print, so QRLGeschlecht shows the text set here.
  detail.BeforePrint = [this](rpt::TQRCustomBand&, bool&) {
    if (auto text = SexTextRingCard(Field("KEY2_GESCHLECHT"))) FGeschlecht = *text;
    slots_.Row(std::to_string(paper::Integer(SQLRingkarte, "KEY3_KAEFIGNR")), Field("KEY3_KAEFIGALPHA"), FGeschlecht);
  };

  // Second row of an entry that is not a single animal, such as a pair; it repeats cage number and
  // letter but no sex text.
  rpt::TQRChildBand& second = QRRingkarte.AddChildBand("ChildBand1", detail);
  second.SetHeight(kRow);
  Cells(second, "QRShZelle2", 0, 0, kRow);
  kBands.Expr(second, "QRKaefignr2",
              [this] { return std::to_string(paper::Integer(SQLRingkarte, "KEY3_KAEFIGNR")); },
              {2, 4, 44}, {.size = 10, .bold = false, .alignment = rpt::taRightJustify});
  kBands.Expr(second, "QRKaefigalpha2", [this] { return Field("KEY3_KAEFIGALPHA"); }, {48, 4, 14});
  // The last band of an animal's block: the block takes its slots now.
  second.BeforePrint = [this](rpt::TQRCustomBand&, bool& print) {
    print = !IsSingleAnimal(Field("KEY2_GESCHLECHT"));
    if (print) slots_.Row(std::to_string(paper::Integer(SQLRingkarte, "KEY3_KAEFIGNR")), Field("KEY3_KAEFIGALPHA"), "");
    // Outside the condition, because a single animal's block also ends here although this band is
    // not printed.
    slots_.Place();
  };

  rpt::TQRBand& footer = QRRingkarte.AddBand("QRBdPageFooter", rpt::rbPageFooter);
  footer.SetHeightMm(161.4);
  // Kept in text_ so that Ausgeben can load another text. Without stretching it ends at 22, above
  // the cut line at 32.
  text_ = &footer.Add<rpt::TQRRichText>("QRRichText");
  text_->SetBounds(0, 4, 718, 18);
  text_->SetAutoStretch(false);
  text_->SetDocument(rpt::TRichDocument::FromPlainText(
      "Diesen Abschnitt bitte nach dem Einsetzen bei der Ausstellungsleitung abgeben.", rpt::TFont{}));
  kBands.CutLine(footer, "QRSchnitt", {0, 32, 718}, "hier  trennen", 118, false, {.size = 9});
  CardHead(footer, "QRU", "2. Ringkarte", 60, show, period, [this] { return number_; }, [this] { return name_; },
           [this] { return street_; }, [this] { return town_; }, [this] { return regvetnr_; });
  // Slots run down the left column, then the right: i = 12 gives left 359, top 236 + 2 * 22 = 280
  // and names ending in 13.
  for (size_t i = 0; i < TRingCardSlots::kSlots; ++i) {
    const double left = i < 10 ? 0 : kColumn;
    const double top = kSlotTop + kSlotHeight * static_cast<double>(i % 10);
    const std::string n = std::to_string(i + 1);
    for (size_t c = 0; c + 1 < std::size(kCell); ++c)
      slot_cells_[i][c] =
          &kBands.Shape(footer, "QRShSlot" + n + "_" + std::to_string(c), rpt::qrsRectangle,
                        {left + kCell[c], top, kCell[c + 1] - kCell[c], kSlotHeight});
    slot_cage_[i] = &kBands.Label(footer, "QRLSlotNr" + n, "", {left + 2, top + 3, 44},
                                  {.size = 10, .bold = false, .alignment = rpt::taRightJustify});
    slot_letter_[i] = &kBands.Label(footer, "QRLSlotBuchst" + n, "", {left + 48, top + 3, 14});
    slot_sex_[i] = &kBands.Label(footer, "QRLSlotGeschl" + n, "",
                                 {left + kCell[1] + 3, top + 3, 200}, {.size = 9});
    slot_sex_[i]->SetFitFloor(6);
  }
  // The slot grid ends at 456, so the sentences start at 464.
  const double below = kSlotTop + 10 * kSlotHeight + 8;
  kBands.Label(footer, "QRLText1",
               "Dieser Abschnitt verbleibt im Transportbehälter und muss nach dem Aussetzen am "
               "Ausgang abgegeben",
               {0, below, 718}, {.size = 9, .bold = true});
  kBands.Label(footer, "QRLText2",
               "werden. Mit der Abgabe erklärt der Aussteller den vollzähligen Erhalt seiner Tiere "
               "(ausser den verkauften",
               {0, below + 15, 718}, {.size = 9, .bold = true});
  kBands.Label(footer, "QRLText3", "Tieren). Spätere Reklamationen sind zwecklos.",
               {0, below + 30, 718}, {.size = 9, .bold = true});
  kBands.Label(footer, "QRLUnterschrift",
               "Unterschrift des Ausstellers  _____________________________", {0, below + 60, 718});
  // The same labels serve every page, so each property is set for both kinds of slot; otherwise a
  // heading's bold type and hidden cells would stay for the next page.
  footer.BeforePrint = [this](rpt::TQRCustomBand&, bool&) {
    for (size_t i = 0; i < TRingCardSlots::kSlots; ++i) {
      const TCardSlot& slot = slots_.Slots()[i];
      slot_cage_[i]->SetCaption(slot.cage);
      slot_letter_[i]->SetCaption(slot.letter);
      slot_sex_[i]->SetCaption(slot.sex);
      slot_sex_[i]->Font().bold = slot.bold;
      // A breed heading spans the first three cells of its row, open like the first card's
      // heading line, so that a long breed text crosses no cell wall.
      const double left = i < 10 ? 0 : kColumn;
      // A heading runs from 3 to 287, just short of the "ja" cell at 290; a sex text starts at 67,
      // inside the second cell.
      slot_sex_[i]->SetLeft(left + (slot.bold ? 3 : kCell[1] + 3));
      slot_sex_[i]->SetWidth(slot.bold ? kCell[3] - 6 : 200);
      for (size_t c = 0; c < 3; ++c) slot_cells_[i][c]->SetEnabled(!slot.bold);
    }
  };
}

bool TFRingkarte::Ausgeben(const TExhibitorRange& range, const std::string& condition, rpt::TReportOutput output,
                           const std::function<void()>& on_empty) {
  // Without a papers menu, or with its box unticked, the text is left as it stands.
  const TFAusFormulare* menu = FAusFormulare;
  if (menu != nullptr && menu->CBVarTextRK.Checked()) {
    text_->Clear();
    text_->LoadFromFile(kTextBlockRingkarte);
  }
  texts_ = store_.ShowTexts();
  // Drops the rows of an earlier run. FGeschlecht is cleared too, since it keeps its last text
  // when a sex code yields none.
  slots_ = TRingCardSlots();
  FGeschlecht.clear();
  SQLRingkarte.Close();
  SQLRingkarte.SQL().Set(kConditionLine, condition);
  return RunExhibitorRangeReport(QRRingkarte, SQLRingkarte, range, output, on_empty);
}

}  // namespace kw
