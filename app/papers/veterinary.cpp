/*
 * Prints a certificate that starts a new page for each exhibitor, with a line of males and females
 * per breed and colour and a grand total below. The constructor sets up query and page and builds
 * the bands once; Ausgeben then runs them over a range of exhibitors. The bands hold lambdas that
 * read the current query row, the papers menu and three shared counters while printing: group
 * bands clear the counters, the detail band adds to them and the group footers print them.
 */
#include "app/papers/veterinary.h"

#include "app/core/aliases.h"
#include "app/papers/exhibitor_range_report.h"
#include "app/papers/paper_bands.h"
#include "app/papers/papers_menu.h"
#include "platform/report/report_bands.h"

namespace kw {
namespace {

using paper::Expr;
using paper::Label;

// The sort order has to agree with the group keys in BuildBands: a group ends when its key
// changes, so unsorted rows would split one colour over several lines. The left join keeps animals
// whose exhibitor has no row in AUSKOPF.
constexpr const char* kSql =
    "select AK.AUSNR, AK.NAME, AK.STRASSE, AK.LAND, AK.PLZ, AK.ORT,\n"
    "  AP.GRUPPE, AP.RASSE, AP.FARBE, AP.RASSETEXT, AP.FARBETEXT, AP.KEY1_AUSNR, AP.KEY2_GESCHLECHT\n"
    "from AUSPOS AP\n"
    "  left join AUSKOPF AK on AK.AUSNR = AP.KEY1_AUSNR\n"
    "where AP.KEY1_AUSNR >= :paausnr_von and AP.KEY1_AUSNR <= :paausnr_bis\n"
    "order by AP.KEY1_AUSNR, AP.GRUPPE, AP.RASSE, AP.FARBE";

}  // namespace

TFVeterinaer::TFVeterinaer() {
  SQLVetBesch.SetDatabaseName(kAliasShow);
  SQLVetBesch.SetSQL(kSql);
  QRVeterinaerBesch.Page().SetPaperSize(rpt::psA4);
  QRVeterinaerBesch.Page().SetOrientation(rpt::poPortrait);
  BuildBands();
  // Only the first instance becomes the global one, and the destructor clears the pointer only if
  // it names this object.
  if (!FVeterinaer) FVeterinaer = this;
}

TFVeterinaer::~TFVeterinaer() {
  if (FVeterinaer == this) FVeterinaer = nullptr;
}

std::string TFVeterinaer::Field(const std::string& name) { return paper::Text(SQLVetBesch, name); }

// Called while printing, so later changes in the menu still reach the page; without a menu the
// text is empty. Any number outside 1 to 5, such as the footer's 6, gives the place of the show.
std::string TFVeterinaer::MenuText(int which) {
  const TFAusFormulare* menu = FAusFormulare;
  if (menu == nullptr) return "";
  switch (which) {
    case 1: return menu->EdVetName1.Text();
    case 2: return menu->EdVetName2.Text();
    case 3: return menu->EdVetName3.Text();
    case 4: return menu->EdVetName4.Text();
    case 5: return menu->EdVetDatum.Text();
    default: return menu->EdAusstOrt.Text();
  }
}

void TFVeterinaer::BuildBands() {
  rpt::TQRBand& header = QRVeterinaerBesch.AddBand("QRBdSeitenkopf", rpt::rbPageHeader);
  header.SetHeight(300);
  // The lambda copies i because it runs after the loop has ended. For i = 4 the line stands at 20
  // * 3 = 60.
  for (int i = 1; i <= 4; ++i)
    Expr(header, "QRLVetName" + std::to_string(i), [this, i] { return MenuText(i); }, 0, 20.0 * (i - 1), 500, {12});
  Label(header, "QRLTitel", "Tierärztliche Bescheinigung", 0, 110, 718, {16, true, rpt::taCenter});
  Label(header, "QRLBesitzer", "Tierbesitzer", 0, 150, 140, {12});
  Expr(header, "QRName", [this] { return Field("NAME"); }, 150, 150, 500, {12});
  Expr(header, "QRStrasse", [this] { return Field("STRASSE"); }, 150, 170, 500, {12});
  Expr(header, "QRPlzOrt", [this] { return Field("PLZ") + "  " + Field("ORT"); }, 150, 190, 500, {12});
  Expr(header, "QRLDatum", [this] { return "Datum der Untersuchung: " + MenuText(5); }, 0, 226, 600, {12});
  Label(header, "QRLAnzahl", "Anzahl, Rasse und Farbe:", 0, 266, 400, {12});

  rpt::TQRGroup& exhibitor = QRVeterinaerBesch.AddGroup("QRGrpAusnr");
  exhibitor.SetExpression("KEY1_AUSNR");
  // The page header shows one exhibitor's address, so two exhibitors must not share a page.
  exhibitor.SetForceNewPage(true);
  exhibitor.SetHeight(0);
  exhibitor.BeforePrint = [this](rpt::TQRCustomBand&, bool&) { FAnzahl10 = FAnzahl01 = FAnzahlGesamt = 0; };
  rpt::TQRGroup& colour = QRVeterinaerBesch.AddGroup("QRGrpFarbe");
  // The exhibitor number is in the key so that neighbouring exhibitors with the same colour stay
  // apart. The bars separate the fields: without them 1 and 12 would read like 11 and 2.
  colour.SetExpressionFunc([this] { return Field("KEY1_AUSNR") + "|" + Field("GRUPPE") + "|" + Field("RASSE") + "|" + Field("FARBE"); });
  colour.SetHeight(0);
  colour.BeforePrint = [this](rpt::TQRCustomBand&, bool&) { FAnzahl10 = FAnzahl01 = 0; };

  rpt::TQRBand& detail = QRVeterinaerBesch.AddBand("QRBdDetail", rpt::rbDetail);
  // This band has no height, it only counts. Two males and three females in one colour make the
  // footer print "2,3" and add 5 to the grand total.
  detail.SetHeight(0);
  detail.BeforePrint = [this](rpt::TQRCustomBand&, bool&) {
    const TVetCount count = VetCount(Field("KEY2_GESCHLECHT"), Field("GRUPPE"));
    FAnzahl10 += count.males;
    FAnzahl01 += count.females;
    FAnzahlGesamt += count.total;
  };

  rpt::TQRBand& colour_footer = QRVeterinaerBesch.AddBand("QRBdFussFarbe", rpt::rbGroupFooter);
  colour.SetFooterBand(&colour_footer);
  colour_footer.SetHeight(22);
  Expr(colour_footer, "QRLAnzahlTiere", [this] { return std::to_string(FAnzahl10) + "," + std::to_string(FAnzahl01); }, 0,
       0, 60, {12, false, rpt::taRightJustify});
  // Breed and colour hold 81 characters together: printed smaller, then on a further line.
  Expr(colour_footer, "QRLRasseFarbe", [this] { return Field("RASSETEXT") + " " + Field("FARBETEXT"); }, 80, 0, 638, {12})
      .SetFitFloor(8);

  rpt::TQRBand& exhibitor_footer = QRVeterinaerBesch.AddBand("QRBdFussAusnr", rpt::rbGroupFooter);
  exhibitor.SetFooterBand(&exhibitor_footer);
  exhibitor_footer.SetHeight(70);
  Label(exhibitor_footer, "QRLGesamt", "Gesamtzahl der Tiere: ", 0, 10, 200, {12});
  Expr(exhibitor_footer, "QRLAnzahlGesamt", [this] { return std::to_string(FAnzahlGesamt); }, 200, 10, 80, {12, true});
  Label(exhibitor_footer, "QRLGesund", "Die Tiere haben kein Anzeichen einer ansteckenden Krankheit.", 0, 40, 718, {12});

  rpt::TQRBand& footer = QRVeterinaerBesch.AddBand("QRBdSeitenfuss", rpt::rbPageFooter);
  footer.SetHeight(90);
  Expr(footer, "QRLAusstOrt", [this] { return MenuText(6); }, 0, 10, 400, {12});
  Label(footer, "QRLLinie", "____________________________", 420, 40, 298, {12});
  Label(footer, "QRLUnterschrift", "Stempel / Unterschrift des Tierarztes", 420, 62, 298, {10});
}

bool TFVeterinaer::Ausgeben(const TExhibitorRange& range, rpt::TReportOutput output,
                            const std::function<void()>& on_empty) {
  return RunExhibitorRangeReport(QRVeterinaerBesch, SQLVetBesch, range, output, on_empty);
}

}  // namespace kw
