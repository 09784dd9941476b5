/*
 * Prints the ranges stored in PREINT, with stars beside those that TGapCheck flags. The
 * constructor sets up the query, the header labels and the detail fields, and hooks the check into
 * printing; Zeigen then passes the report and its query to the shared report runner. The check
 * keeps its state from row to row, so the flags are right only while the query sorts by first and
 * then last cage.
 */
#include "app/judges/assignment_report.h"

#include "app/core/aliases.h"
#include "platform/report/band_writer.h"
#include "platform/report/report_bands.h"
#include "platform/report/report_call.h"
#include "platform/report/report_controls.h"
#include "platform/report/units.h"
#include "platform/ui/application.h"

namespace kw {
namespace {

// Positions in millimetres; a text line half a millimetre per point high.
const rpt::TBandWriter kCheckBands({.length = rpt::MmToUnits,
                               .line_height = [](double points) { return rpt::MmToUnits(points * 0.5); }});

}  // namespace

TFPRPruef::TFPRPruef() {
  SQLPRPruef.SetDatabaseName(kAliasShow);
  SQLPRPruef.SetSQL("select PREINT_NAME, KAEFIG_VON, KAEFIG_BIS from PREINT\norder by KAEFIG_VON, KAEFIG_BIS");
  QRPrPruef.Page().SetPaperSize(rpt::psA4);
  QRPrPruef.Page().SetOrientation(rpt::poPortrait);

  rpt::TQRBand& header = QRPrPruef.AddBand("QRBand1", rpt::rbPageHeader);
  header.SetHeightMm(40);
  kCheckBands.Label(header, "QRLTitel", "Prüfen der Preisrichter-Einteilung", {0, 2, 70}, {.size = 12, .bold = true});
  kCheckBands.Label(header, "QRLLegende1", "Lücken oder Überschneidungen werden", {0, 12, 70}, {.size = 12});
  kCheckBands.Label(header, "QRLLegende2", "* * *", {85, 12, 70}, {.size = 14});
  kCheckBands.Label(header, "QRLLegende3", "so", {105, 12, 70}, {.size = 12});
  kCheckBands.Label(header, "QRLLegende4", "gekennzeichnet", {115, 12, 70}, {.size = 12});
  kCheckBands.Label(header, "QRLName", "Name", {0, 28, 70}, {.size = 10});
  kCheckBands.Label(header, "QRLKaefig", "Käfig-Nummern", {70, 24, 70}, {.size = 10});
  kCheckBands.Label(header, "QRLVon", "von", {70, 30, 70}, {.size = 10});
  kCheckBands.Label(header, "QRLBis", "bis", {95, 30, 70}, {.size = 10});

  rpt::TQRBand& detail = QRPrPruef.AddBand("QRBand2", rpt::rbDetail);
  detail.SetHeightMm(6);
  // The column's name also names its control, with "QR" in front.
  const auto field = [&](const char* name, double left_mm, double width_mm, bool right) {
    kCheckBands.Field(detail, std::string("QR") + name, SQLPRPruef, name, {left_mm, 0.5, width_mm, 5},
                 {.size = 10, .alignment = right ? rpt::taRightJustify : rpt::taLeftJustify});
  };
  field("PREINT_NAME", 0, 60, false);
  field("KAEFIG_VON", 60, 20, true);
  field("KAEFIG_BIS", 85, 20, true);
  stars_ = &kCheckBands.Label(detail, "QR3Sterne", "", {115, 0, 70}, {.size = 12});
  // Each run starts with a fresh check. With the state of an earlier run that ended at cage 30, a
  // correct first range 1-10 would be flagged, since 31 would be expected.
  QRPrPruef.BeforePrint = [this](rpt::TQuickRep&, bool&) { check_ = TGapCheck(); };
  detail.BeforePrint = [this](rpt::TQRCustomBand&, bool&) {
    const bool flag = check_.Flag(SQLPRPruef.FieldByName("KAEFIG_VON").AsInteger(),
                                  SQLPRPruef.FieldByName("KAEFIG_BIS").AsInteger());
    // The one label serves all rows, so the caption is also cleared for a range in order;
    // otherwise the stars of an earlier row would stay.
    stars_->SetCaption(flag ? "* * *" : "");
  };
  // The first live instance takes the global pointer; a later one leaves it alone, and the
  // destructor clears it only for the instance that holds it.
  if (!FPRPruef) FPRPruef = this;
}

TFPRPruef::~TFPRPruef() {
  if (FPRPruef == this) FPRPruef = nullptr;
}

void TFPRPruef::Zeigen() {
  rpt::TReportCall call;
  call.report = &QRPrPruef;
  call.query = &SQLPRPruef;
  call.on_empty = [] { ui::MessageDlg("Es wurden noch keine Preisrichter eingeteilt", ui::mtInformation, ui::mbOK); };
  rpt::RunReport(call);
}

}  // namespace kw
