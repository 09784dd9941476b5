/*
 * Builds the run check's report and decides for each row whether its line prints. SQLAuspos feeds
 * the detail band, while the flags come from a separate read of the same select when the report
 * starts. row_ ties the two together by position alone, so both reads must give the same rows in
 * the same order.
 */
#include "app/catalogue/run_check_report.h"

#include "app/core/aliases.h"
#include "platform/db/field.h"
#include "platform/report/report_bands.h"
#include "platform/report/report_controls.h"
#include "platform/rtl/utf8_string.h"

namespace kw {

TFMehrals3inFolge::TFMehrals3inFolge(TSqlExecutor& executor) : executor_(executor) {
  SQLAuspos.SetDatabaseName(kAliasShow);
  // The same rows in the same order as ReadRunRows, so that the flags match row by row.
  SQLAuspos.SetSQL(kRunCheckSelect);
  QRMehrals3inFolge.Page().SetPaperSize(rpt::psA4);
  QRMehrals3inFolge.Page().SetOrientation(rpt::poPortrait);
  rpt::TQRBand& band = QRMehrals3inFolge.AddBand("QRBand1", rpt::rbDetail);
  band.SetHeight(18);
  double left = 0;
  for (const char* field : {"KEY3_KAEFIGNR", "KEY2_GRUPPE", "KEY2_RASSE", "KEY2_FARBE"}) {
    rpt::TQRDBText& text = band.Add<rpt::TQRDBText>(std::string("QR") + field);
    text.SetDataSet(&SQLAuspos);
    text.SetDataField(field);
    text.SetBounds(left, 0, 60, 16);
    left += 70;
  }
  rpt::TQRLabel& name = band.Add<rpt::TQRLabel>("QRLName");
  name.SetBounds(left, 0, 400, 16);
  band.BeforePrint = [this, &name](rpt::TQRCustomBand&, bool& print) {
    name.SetCaption(rtl::TrimRight(SQLAuspos.FieldByName("NAME").AsString()) + " " +
                    rtl::TrimRight(SQLAuspos.FieldByName("VORNAME").AsString()));
    print = row_ < prints_.size() && prints_[row_];
    // Counts suppressed rows too. Advancing only on printed lines would shift the flags against
    // the query's rows.
    ++row_;
  };
  QRMehrals3inFolge.BeforePrint = [this](rpt::TQuickRep&, bool&) {
    // The flags are computed anew and row_ goes back to 0 at each start of the report, so a
    // repeated run begins with the first row's flag again.
    prints_ = RunCheck(ReadRunRows(executor_));
    row_ = 0;
  };
  if (!FMehrals3inFolge) FMehrals3inFolge = this;
}

TFMehrals3inFolge::~TFMehrals3inFolge() {
  if (FMehrals3inFolge == this) FMehrals3inFolge = nullptr;
}

bool TFMehrals3inFolge::Ausgeben(rpt::TReportOutput output, const std::function<void()>& on_empty) {
  rpt::TReportCall call;
  call.report = &QRMehrals3inFolge;
  call.query = &SQLAuspos;
  call.on_empty = on_empty;
  call.output = output;
  return rpt::RunReport(call);
}

}  // namespace kw
