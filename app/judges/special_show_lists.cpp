/*
 * Prints two lists of the clubs that hold a special show at this show. Both reports walk over all
 * clubs in SONDERVEREIN of the judges' database and look up each one in SONDERSCHAUEN of the show
 * database just before its detail band is printed, dropping the band when there is no row.
 * Ausgeben fills a report call and passes it to a shared helper, which first checks that at least
 * one club will match. The labels are created once in the constructors and get new captions for
 * each printed club.
 */
#include "app/judges/special_show_lists.h"

#include <set>

#include "app/core/aliases.h"
#include "app/judges/judging_list.h"
#include "platform/report/report_bands.h"
#include "platform/rtl/convert.h"
#include "platform/ui/application.h"

namespace kw {

// Returns the first row if a club has several; the query sets no order among them.
std::optional<std::pair<std::string, std::string>> SpecialShowOf(TSqlExecutor& executor, int club) {
  const auto rows = executor.Query(kAliasShow, "select HSS_SCHAUART, HSS_VEREINNAME from SONDERSCHAUEN where HSS_SOVID = :pasovid",
                                   {{"pasovid", std::to_string(club)}});
  if (rows.empty()) return std::nullopt;
  return std::make_pair(rows.front()[0], rows.front()[1]);
}

std::string SpecialShowShortKind(const std::string& kind) {
  if (kind == "Hauptsonderschau") return "HSS";
  if (kind == "Sonderschau") return "SS";
  return {};
}

// Ids are compared as the texts the two queries return. Show rows whose club is missing from
// SONDERVEREIN do not count, since the reports only walk over that table.
bool AnySpecialShow(TSqlExecutor& executor) {
  std::set<std::string> shows;
  for (const TSqlRow& row : executor.Query(kAliasShow, "select HSS_SOVID from SONDERSCHAUEN")) shows.insert(row[0]);
  // With no special show entered, the club table need not be read.
  if (shows.empty()) return false;
  for (const TSqlRow& row : executor.Query(kAliasJudges, "select SOV_ID from SONDERVEREIN"))
    if (shows.count(row[0])) return true;
  return false;
}

namespace {

// Runs the list; with clubs but none holding a special show here, the empty message as well.
bool RunSpecialShowList(TSqlExecutor& executor, rpt::TReportCall call, const char* message) {
  call.on_empty = [message] { ui::ShowMessage(message); };
  // The report's query returns all clubs, so it has rows even when each detail band would be
  // dropped; without this check such a run would produce a list with no club on it.
  if (!AnySpecialShow(executor)) {
    call.on_empty();
    return false;
  }
  return rpt::RunReport(call);
}

}  // namespace

TFQR_Sonderschauen::TFQR_Sonderschauen(TSqlExecutor& executor) : executor_(executor) {
  SQLSOV_L.SetDatabaseName(kAliasJudges);
  SQLSOV_L.SetSQL("select * from SONDERVEREIN\norder by SOV_PRIMAERRASSE");
  QRSonderschauen.SetDataSet(&SQLSOV_L);
  QRSonderschauen.Page().SetPaperSize(rpt::psA4);
  rpt::TQRBand& detail = QRSonderschauen.AddBand("DetailBand1", rpt::rbDetail);
  detail.SetHeightMm(6);
  kind_ = &PrintBands().Label(detail, "QRLSchauart", "", {0, 0.5, 45}, {.size = PrintPx(15), .fit_floor = 7});
  club_ = &PrintBands().Label(detail, "QRLVereinname", "", {47, 0.5, 140}, {.size = PrintPx(15)});
  // Setting print to false leaves the club out; the captions then keep the previous club's text,
  // which is not seen as the band is not printed.
  detail.BeforePrint = [this](rpt::TQRCustomBand&, bool& print) {
    const auto show = SpecialShowOf(executor_, SQLSOV_L.FieldByName("SOV_ID").AsInteger());
    print = show.has_value();
    if (!show) return;
    kind_->SetCaption(show->first);
    club_->SetCaption(show->second);
  };
  if (!FQR_Sonderschauen) FQR_Sonderschauen = this;
}

TFQR_Sonderschauen::~TFQR_Sonderschauen() {
  if (FQR_Sonderschauen == this) FQR_Sonderschauen = nullptr;
}

// The settings stay unnamed because this list has a fixed order and no address to switch on.
bool TFQR_Sonderschauen::Ausgeben(const TJudgePrintSettings&, rpt::TReportOutput output) {
  rpt::TReportCall call;
  call.report = &QRSonderschauen;
  call.query = &SQLSOV_L;
  call.output = output;
  return RunSpecialShowList(executor_, call, "keine Daten vorhanden");
}

TFQR_SSGemeldet::TFQR_SSGemeldet(TSqlExecutor& executor) : executor_(executor) {
  SQLSOV_L.SetDatabaseName(kAliasJudges);
  QRSSGemeldet.SetDataSet(&SQLSOV_L);
  rpt::TPageSetup& page = QRSSGemeldet.Page();
  page.SetPaperSize(rpt::psA4);
  page.top_margin_mm = 7;
  page.SetColumns(2);
  rpt::TQRBand& header = QRSSGemeldet.AddBand("PageHeaderBand1", rpt::rbPageHeader);
  header.SetHeightMm(9);
  PrintBands().Label(header, "QRLTitel", "Sonder- und Hauptsonderschauen ", {0, 1, 120},
                     {.size = PrintPx(16), .bold = true});
  PrintBands().Rule(header, "QRShapeTitel", 0, 8, 190);
  rpt::TQRBand& detail = QRSSGemeldet.AddBand("DetailBand1", rpt::rbDetail);
  detail.SetHeightMm(5.5);
  club_ = &PrintBands().Label(detail, "QRLVereinname", "", {0, 0.5, 80},
                              {.size = PrintPx(13), .bold = true, .fit_floor = 7});
  kind_ = &PrintBands().Label(detail, "QRLArt", "", {82, 0.5, 10}, {.size = PrintPx(13)});
  PrintBands().VerticalRule(detail, "QRShapeSpalte", 94, 0, 5.5);
  detail.BeforePrint = [this](rpt::TQRCustomBand&, bool& print) {
    const auto show = SpecialShowOf(executor_, SQLSOV_L.FieldByName("SOV_ID").AsInteger());
    // Kept for the address band below, which belongs to the same club and must not appear when the
    // club's own line is left out.
    printed_ = print = show.has_value();
    if (!show) return;
    club_->SetCaption(show->second);
    kind_->SetCaption(SpecialShowShortKind(show->first));
  };
  rpt::TQRChildBand& address = QRSSGemeldet.AddChildBand("ChildBandAdresse", detail);
  address.SetHeightMm(10);
  // The name with the street takes the column's width (printed smaller when long); the club's
  // number stands beside the shorter place line.
  name_ = &PrintBands().Label(address, "QRLName", "", {0, 0.3, 93}, {.size = PrintPx(13), .fit_floor = 6});
  town_ = &PrintBands().Label(address, "QRLOrt", "", {0, 5, 75}, {.size = PrintPx(13)});
  number_ = &PrintBands().Label(address, "QRLSVNr", "", {77, 5, 14}, {.size = PrintPx(13)});
  number_->SetAlignment(rpt::taRightJustify);
  address.BeforePrint = [this](rpt::TQRCustomBand&, bool& print) {
    print = printed_ && settings_.with_address;
    if (!print) return;
    const auto field = [this](const char* name) { return SQLSOV_L.FieldByName(name).AsString(); };
    name_->SetCaption(field("SOV_VORNAME") + " " + field("SOV_NAME") + " " + field("SOV_STRASSE"));
    town_->SetCaption(field("SOV_PLZ") + " " + field("SOV_ORT"));
    // Clearing the caption matters when the same object prints again without numbers, as the label
    // would otherwise keep its last text.
    number_->SetCaption(settings_.with_club_number ? field("SOV_ID") : std::string());
  };
  if (!FQR_SSGemeldet) FQR_SSGemeldet = this;
}

TFQR_SSGemeldet::~TFQR_SSGemeldet() {
  if (FQR_SSGemeldet == this) FQR_SSGemeldet = nullptr;
}

bool TFQR_SSGemeldet::Ausgeben(const TJudgePrintSettings& settings, rpt::TReportOutput output) {
  // Copied into a member because the address band's handler reads it while the report runs.
  settings_ = settings;
  SQLSOV_L.SetSQL(std::string("select * from SONDERVEREIN\n\n\n\n\n\n") +
                  (settings.by_club_number ? "order by SOV_ID" : "order by SOV_PRIMAERRASSE"));
  rpt::TReportCall call;
  call.report = &QRSSGemeldet;
  call.query = &SQLSOV_L;
  call.output = output;
  return RunSpecialShowList(executor_, call, "Es wurde noch keine Sonderschau angemeldet");
}

}  // namespace kw
