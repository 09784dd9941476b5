#include "app/judges/assignment_report.h"

#include "app/core/aliases.h"
#include "platform/report/report_bands.h"
#include "platform/report/report_call.h"
#include "platform/report/report_controls.h"
#include "platform/ui/application.h"

namespace kw {
namespace {

// Layout units are 1/96 inch: one millimetre is 96 / 25.4 units.
constexpr double Mm(double mm) { return mm * 96.0 / 25.4; }

rpt::TQRLabel& Label(rpt::TQRCustomBand& band, const std::string& name, const std::string& caption, double left_mm,
                     double top_mm, int size) {
  rpt::TQRLabel& label = band.Add<rpt::TQRLabel>(name);
  label.SetCaption(caption);
  label.Font().size = size;
  label.SetBounds(Mm(left_mm), Mm(top_mm), Mm(70), Mm(size * 0.5));
  return label;
}

}  // namespace

TFPRPruef::TFPRPruef() {
  SQLPRPruef.SetDatabaseName(kAliasShow);
  SQLPRPruef.SetSQL("select PREINT_NAME, KAEFIG_VON, KAEFIG_BIS from PREINT\norder by KAEFIG_VON, KAEFIG_BIS");
  QRPrPruef.Page().SetPaperSize(rpt::psA4);
  QRPrPruef.Page().SetOrientation(rpt::poPortrait);

  rpt::TQRBand& header = QRPrPruef.AddBand("QRBand1", rpt::rbPageHeader);
  header.SetHeightMm(40);
  Label(header, "QRLTitel", "Prüfen der Preisrichter-Einteilung", 0, 2, 12).Font().bold = true;
  Label(header, "QRLLegende1", "Lücken oder Überschneidungen werden", 0, 12, 12);
  Label(header, "QRLLegende2", "* * *", 85, 12, 14);
  Label(header, "QRLLegende3", "so", 105, 12, 12);
  Label(header, "QRLLegende4", "gekennzeichnet", 115, 12, 12);
  Label(header, "QRLName", "Name", 0, 28, 10);
  Label(header, "QRLKaefig", "Käfig-Nummern", 70, 24, 10);
  Label(header, "QRLVon", "von", 70, 30, 10);
  Label(header, "QRLBis", "bis", 95, 30, 10);

  rpt::TQRBand& detail = QRPrPruef.AddBand("QRBand2", rpt::rbDetail);
  detail.SetHeightMm(6);
  const auto field = [&](const char* name, double left_mm, double width_mm, bool right) {
    rpt::TQRDBText& text = detail.Add<rpt::TQRDBText>(std::string("QR") + name);
    text.SetDataSet(&SQLPRPruef);
    text.SetDataField(name);
    text.Font().size = 10;
    text.SetBounds(Mm(left_mm), Mm(0.5), Mm(width_mm), Mm(5));
    if (right) text.SetAlignment(rpt::taRightJustify);
  };
  field("PREINT_NAME", 0, 60, false);
  field("KAEFIG_VON", 60, 20, true);
  field("KAEFIG_BIS", 85, 20, true);
  stars_ = &Label(detail, "QR3Sterne", "", 115, 0, 12);
  QRPrPruef.BeforePrint = [this](rpt::TQuickRep&, bool&) { check_ = TGapCheck(); };
  detail.BeforePrint = [this](rpt::TQRCustomBand&, bool&) {
    const bool flag = check_.Flag(SQLPRPruef.FieldByName("KAEFIG_VON").AsInteger(),
                                  SQLPRPruef.FieldByName("KAEFIG_BIS").AsInteger());
    stars_->SetCaption(flag ? "* * *" : "");
  };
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
