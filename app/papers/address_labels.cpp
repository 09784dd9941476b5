/*
 * Prints address labels, with one query and one label band per report. The base class holds both;
 * a subclass supplies its select, then calls BuildLabel and, after it, ApplyGeometry, which needs
 * the band. A run goes through Ausgeben to RunReport, and the label's fields read the current row
 * as each label prints. The address book report also writes the address file from its print
 * callbacks, so that file follows the labels row by row.
 */
#include "app/papers/address_labels.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/core/aliases.h"
#include "app/papers/paper_bands.h"
#include "platform/report/report_bands.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/paths.h"

namespace kw {
namespace {

using paper::Expr;

// Both ends count: 3 to 5 takes 3, 4 and 5. The text ends in a line break so that each report can
// append its own order.
constexpr const char* kExhibitorSql =
    "select NAME, VORNAME, STRASSE, PLZ, ORT, AUSNR from AUSKOPF\n"
    "where AUSNR >= :paausnr_von and AUSNR <= :paausnr_bis\n";

}  // namespace

TAddressLabels::TAddressLabels(const char* report_name, const std::string& alias, const std::string& sql)
    : QRAdrAufkl(report_name) {
  SQLAdrAufkl.SetDatabaseName(alias);
  SQLAdrAufkl.SetSQL(sql);
  QRAdrAufkl.Page().SetPaperSize(rpt::psA4);
  QRAdrAufkl.Page().SetOrientation(rpt::poPortrait);
}

std::string TAddressLabels::Field(const std::string& name) { return paper::Text(SQLAdrAufkl, name); }

// The field functions are kept and called at print time, so they hold `this` and the object must
// stay where it is. An empty `number` leaves the number field out altogether.
void TAddressLabels::BuildLabel(std::function<std::string()> number) {
  label_ = &QRAdrAufkl.AddBand("QRBdDetail", rpt::rbDetail);
  if (number) Expr(*label_, "QRNummer", std::move(number), 120, 4, 120, {10, false, rpt::taRightJustify});
  // A long name or place prints smaller so that it stays on its label.
  Expr(*label_, "QRLName", [this] { return Field("NAME") + " " + Field("VORNAME"); }, 8, 40, 230).SetFitFloor(6);
  Expr(*label_, "QRStrasse", [this] { return Field("STRASSE"); }, 8, 60, 230).SetFitFloor(6);
  Expr(*label_, "QRPlzOrt", [this] { return Field("PLZ") + " " + Field("ORT"); }, 8, 88, 230).SetFitFloor(6);
}

// Needs label_, so BuildLabel must have run. The default sheet fits A4 across: 10 + 3 * 64.8 + 5 =
// 209.4 of 210 mm.
void TAddressLabels::ApplyGeometry(const TLabelGeometry& geometry) {
  rpt::TPageSetup& page = QRAdrAufkl.Page();
  page.top_margin_mm = geometry.top;
  page.bottom_margin_mm = geometry.bottom;
  page.left_margin_mm = geometry.left;
  page.right_margin_mm = geometry.right;
  page.SetColumns(geometry.columns);
  label_->SetHeightMm(geometry.height);
  label_->SetWidthMm(geometry.width);
}

// A null range sets no parameters, which suits only a select without them, such as the address
// book's. The exhibitor selects need both bounds.
bool TAddressLabels::Ausgeben(const TExhibitorRange* range, rpt::TReportOutput output,
                              const std::function<void()>& on_empty) {
  rpt::TReportCall call;
  call.report = &QRAdrAufkl;
  call.query = &SQLAdrAufkl;
  if (range != nullptr) {
    call.set_params = [&] {
      SQLAdrAufkl.ParamByName("paausnr_von").SetAsInteger(range->von);
      SQLAdrAufkl.ParamByName("paausnr_bis").SetAsInteger(range->bis);
    };
  }
  call.on_empty = on_empty;
  call.output = output;
  return rpt::RunReport(call);
}

TFAdrAufkl::TFAdrAufkl() : TAddressLabels("QRAdrAufkl", kAliasShow, std::string(kExhibitorSql) + "order by AUSNR") {
  BuildLabel([this] { return Field("AUSNR"); });
  ApplyGeometry({});
  if (!FAdrAufkl) FAdrAufkl = this;
}

// A second window never took the pointer over, so it must not clear it for the first one.
TFAdrAufkl::~TFAdrAufkl() {
  if (FAdrAufkl == this) FAdrAufkl = nullptr;
}

TFAdrAufkl_Endlos::TFAdrAufkl_Endlos()
    : TAddressLabels("QRAdrAufkl_Endlos", kAliasShow, std::string(kExhibitorSql) + "order by NAME") {
  BuildLabel(nullptr);
  // Replaces the A4 paper set by the base class. One label fills a page: 1 mm margin + 36.2 mm
  // height = 37.2 of 38.1 mm, and 10 + 190 + 10 = 210 mm across.
  QRAdrAufkl.Page().SetCustomPaper(210, 38.1);
  ApplyGeometry({1, 1, 0, 10, 10, 36.2, 190.0});
  if (!FAdrAufkl_Endlos) FAdrAufkl_Endlos = this;
}

TFAdrAufkl_Endlos::~TFAdrAufkl_Endlos() {
  if (FAdrAufkl_Endlos == this) FAdrAufkl_Endlos = nullptr;
}

TFAdrAufklStamm::TFAdrAufklStamm()
    : TAddressLabels("QRAdrAufklStamm", kAliasAddresses,
                     "select NAME, VORNAME, STRASSE, PLZ, ORT from ADRESSE\norder by PLZ, NAME, VORNAME") {
  BuildLabel(nullptr);
  ApplyGeometry({});
  QRAdrAufkl.BeforePrint = [this](rpt::TQuickRep&, bool&) {
    // A run that broke off never reached AfterPrint; its open file and temporary name are cleared
    // here before the new run starts.
    Abandon();
    const std::string target = rtl::MapPath(kAddressFile);
    // Beside the target, so that the rename at the end stays within one folder and replaces the
    // old file in one step.
    temp_ = target + ".tmp";
    file_ = std::fopen(temp_.c_str(), "wb");
    if (file_ == nullptr) {
      // Read errno before any further call can change it.
      const std::string reason = std::strerror(errno);
      temp_.clear();
      throw rtl::Exception("Datei \"" + std::string(kAddressFile) + "\" kann nicht erstellt werden: " + reason);
    }
    const std::string head = rtl::Utf8ToCp1252(kAddressFileHead) + "\r\n";
    std::fwrite(head.data(), 1, head.size(), file_);
  };
  label_->BeforePrint = [this](rpt::TQRCustomBand&, bool&) {
    if (file_ == nullptr) return;
    const std::string line =
        rtl::Utf8ToCp1252(AddressFileLine({Field("NAME"), Field("VORNAME"), Field("STRASSE"), Field("PLZ"), Field("ORT")})) +
        "\r\n";
    std::fwrite(line.data(), 1, line.size(), file_);
  };
  QRAdrAufkl.AfterPrint = [this](rpt::TQuickRep&) {
    if (file_ == nullptr) return;
    // The data must be on the disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    const bool written = std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
    const bool closed = std::fclose(file_) == 0;
    // fclose gives up the stream even when it fails, so the pointer goes before Abandon could
    // close it again.
    file_ = nullptr;
    if (!written || !closed || std::rename(temp_.c_str(), rtl::MapPath(kAddressFile).c_str()) != 0) {
      Abandon();
      throw rtl::Exception("Datei \"" + std::string(kAddressFile) + "\" kann nicht geschrieben werden");
    }
    temp_.clear();
  };
  if (!FAdrAufklStamm) FAdrAufklStamm = this;
}

// Can be called at any time and repeatedly: without an open file or a temporary name it does
// nothing. The target itself is not touched.
void TFAdrAufklStamm::Abandon() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!temp_.empty()) std::remove(temp_.c_str());
  temp_.clear();
}

TFAdrAufklStamm::~TFAdrAufklStamm() {
  Abandon();
  if (FAdrAufklStamm == this) FAdrAufklStamm = nullptr;
}

// The blank lines hold the condition at index kConditionLine, counted from 0: select 0 and 1, from
// 2, join 3, blanks 4 to 6, where 7.
TFAdrAufklSachPreise::TFAdrAufklSachPreise()
    : TAddressLabels("QRAdrAufklSachPreise", kAliasShow,
                     "select AP.KEY1_AUSNR, AP.KEY1_POSNR, AP.KEY3_KAEFIGNR, AP.PREIS, AP.PREISNR, AP.PREISGELD,\n"
                     "  AK.NAME, AK.VORNAME, AK.STRASSE, AK.PLZ, AK.ORT\n"
                     "from AUSPOS AP\n"
                     "  left join AUSKOPF AK on AK.AUSNR = AP.KEY1_AUSNR\n"
                     "\n\n\n"
                     "where AP.PREIS = :papreis\n"
                     "order by AP.KEY1_AUSNR, AP.KEY1_POSNR") {
  BuildLabel([this] { return Field("KEY3_KAEFIGNR") + " " + Field("PREIS"); });
  ApplyGeometry({3, 0, 0, 0, 0, 41.8, 69.9});
  if (!FAdrAufklSachPreise) FAdrAufklSachPreise = this;
}

TFAdrAufklSachPreise::~TFAdrAufklSachPreise() {
  if (FAdrAufklSachPreise == this) FAdrAufklSachPreise = nullptr;
}

bool TFAdrAufklSachPreise::Ausgeben(const std::string& prize, rpt::TReportOutput output,
                                    const std::function<void()>& on_empty) {
  SQLAdrAufkl.Close();
  // The whole line is written on each call, so a run for one prize can follow a run for all and
  // the other way round.
  SQLAdrAufkl.SQL().Set(kConditionLine, prize.empty() ? "where AP.PREIS <> ' ' AND AP.PREISGELD = 0" : "where AP.PREIS = :papreis");
  rpt::TReportCall call;
  call.report = &QRAdrAufkl;
  call.query = &SQLAdrAufkl;
  // The condition for all object prizes has no :papreis, so the parameter is set only when a prize
  // is given.
  if (!prize.empty()) call.set_params = [&] { SQLAdrAufkl.ParamByName("papreis").SetAsString(prize); };
  call.on_empty = on_empty;
  call.output = output;
  return rpt::RunReport(call);
}

}  // namespace kw
