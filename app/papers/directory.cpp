#include "app/papers/directory.h"

#include "app/core/aliases.h"
#include "app/papers/paper_bands.h"
#include "app/papers/papers_menu.h"
#include "platform/report/report_bands.h"
#include "platform/report/report_controls.h"
#include "platform/rtl/convert.h"

namespace kw {
namespace {

using paper::Expr;
using paper::Label;

constexpr const char* kSelectOne = "select AUSNR, NAME, VORNAME, STRASSE, PLZ, ORT, LAND, TELEFON, ABTJUG, MEISTER_DM, VER_NR";
constexpr const char* kSelectTwo = "select AUSNR, NAME, VORNAME, STRASSE, PLZ, ORT, LAND, TELEFON, VER_NR";

}  // namespace

TAusverBase::TAusverBase(TSqlExecutor& executor, const char* report_name, const char* select)
    : QRAusver(report_name), store_(executor) {
  SQLAusver.SetDatabaseName(kAliasShow);
  SQLAusver.SQL().SetLines({select, "", "", "from AUSKOPF", "/*  where   Zeile 4 kommt aus AusFormulare  */",
                            "order by NAME, VORNAME"});
  QRAusver.Page().SetPaperSize(rpt::psA4);
  QRAusver.Page().SetOrientation(rpt::poPortrait);
}

std::string TAusverBase::Field(const std::string& name) { return paper::Text(SQLAusver, name); }

void TAusverBase::ReadBreeds() {
  if (!with_breeds_) {
    FRassen.clear();
    return;
  }
  static const std::vector<std::string> none;
  const auto found = breeds_.find(paper::Integer(SQLAusver, "AUSNR"));
  FRassen = RassenLesen(found == breeds_.end() ? none : found->second);
}

void TAusverBase::AddPageFooter() {
  rpt::TQRBand& footer = QRAusver.AddBand("QRBdSeitenfuss", rpt::rbPageFooter);
  footer.SetHeight(24);
  rpt::TQRExpr& number = Expr(footer, "QRLSeite", [this] { return numbered_ ? std::to_string(FSeite) : ""; }, 0, 4, 718,
                              {10, false, rpt::taCenter});
  (void)number;
  footer.BeforePrint = [this](rpt::TQRCustomBand&, bool&) { ++FSeite; };
}

bool TAusverBase::Ausgeben(const std::string& order_line, const std::string* condition_line, rpt::TReportOutput output,
                           const std::function<void()>& on_empty) {
  const TFAusFormulare* menu = FAusFormulare;
  with_breeds_ = menu == nullptr || menu->RBmitRasse.Checked();
  const std::string start = menu == nullptr ? "0" : menu->EdBeginnmitSeite.Text();
  numbered_ = start != "0";
  FSeite = rtl::StrToInt(start) - 1;
  breeds_.clear();
  if (with_breeds_) breeds_ = store_.BreedTexts();
  SQLAusver.Close();
  if (condition_line) SQLAusver.SQL().Set(kConditionLine, *condition_line);
  SQLAusver.SQL().Set(kOrderLine, order_line);
  rpt::TReportCall call;
  call.report = &QRAusver;
  call.query = &SQLAusver;
  call.on_empty = on_empty;
  call.output = output;
  return rpt::RunReport(call);
}

TFAusver::TFAusver(TSqlExecutor& executor) : TAusverBase(executor, "QRAusver", kSelectOne) {
  rpt::TQRBand& title = QRAusver.AddBand("QRBdTitel", rpt::rbTitle);
  title.SetHeight(32);
  Label(title, "QRLTitel", "Aussteller-Verzeichnis", 0, 0, 400, {14, true});
  rpt::TQRBand& detail = QRAusver.AddBand("QRBdDetail", rpt::rbDetail);
  detail.SetHeight(22);
  Expr(detail, "QRAusnr", [this] { return Field("AUSNR"); }, 0, 0, 52, {12, false, rpt::taRightJustify});
  // A name and first name of 30 characters each print smaller, not into the address.
  Expr(detail, "QRLName", [this] { return Field("NAME") + " " + Field("VORNAME"); }, 60, 2, 205, {10}).SetFitFloor(6);
  Expr(detail, "QRLAdresse", [this] {
    return Field("STRASSE") + ", " + Field("PLZ") + " " + Field("ORT") + " " + Field("LAND") + ", Tel: " +
           Field("TELEFON") + FRassen;
  }, 269, 0, 449, {12}).SetFitFloor(8);  // with all the exhibitor's breeds it may need more lines
  detail.BeforePrint = [this](rpt::TQRCustomBand&, bool&) { ReadBreeds(); };
  AddPageFooter();
  if (!FAusver) FAusver = this;
}

TFAusver::~TFAusver() {
  if (FAusver == this) FAusver = nullptr;
}

std::string TFAusver::RassenLesen(const std::vector<std::string>& breeds) const {
  std::string text;
  for (const std::string& breed : breeds) text += ", " + breed;
  return text;
}

TFAusver2spaltig::TFAusver2spaltig(TSqlExecutor& executor) : TAusverBase(executor, "QRAusver2spaltig", kSelectTwo) {
  QRAusver.Page().SetColumns(2);
  rpt::TQRBand& header = QRAusver.AddBand("QRBdSeitenkopf", rpt::rbPageHeader);
  header.SetHeight(60);
  Label(header, "QRLTitel", "A u s s t e l l e r - V e r z e i c h n i s", 0, 0, 718, {14, true, rpt::taCenter});
  for (int column = 0; column < 2; ++column) {
    const double left = 359.0 * column;
    const std::string n = std::to_string(column + 1);
    Label(header, "QRLName" + n, "Name", left, 28, 100, {8, true});
    Label(header, "QRLMeldeNr" + n, "Melde-Nr", left, 42, 100, {8, true});
    Label(header, "QRLAdresse" + n, "Adresse", left + 110, 28, 200, {8});
    Label(header, "QRLTelefon" + n, "Telefon und Rassen", left + 110, 42, 200, {8});
  }
  rpt::TQRBand& detail = QRAusver.AddBand("QRBdDetail", rpt::rbDetail);
  detail.SetHeight(30);
  rpt::TQRLabel& name = Label(detail, "QRLName", "", 0, 0, 100, {9, true});
  name.SetAutoSize(true);
  rpt::TQRLabel& address = Label(detail, "QRLAdresse", "", 0, 1, 100, {8});
  address.SetAutoSize(true);
  Expr(detail, "QRAusnr", [this] { return Field("AUSNR"); }, 0, 15, 30, {8, true});
  // Address, phone and breeds go on in further lines rather than into the next column.
  rpt::TQRLabel& phone = Label(detail, "QRLTelefon", "", 34, 15, 325, {8});
  phone.SetFitFloor(7);
  detail.BeforePrint = [this, &name, &address, &phone](rpt::TQRCustomBand&, bool&) {
    ReadBreeds();
    name.SetCaption(Field("NAME") + " " + Field("VORNAME"));
    const double w = QRAusver.TextWidth(name.Font(), name.Caption());
    address.SetLeft(w + 12);
    const std::string land = Field("LAND");
    std::string street = Field("STRASSE") + ", " + Field("PLZ") + " " + Field("ORT");
    address.SetCaption(street + (land.empty() ? "" : " " + land));
    std::string line2;
    if (w + QRAusver.TextWidth(address.Font(), address.Caption()) + 12 > 360) {
      // The address moves to the second line; the country stays after the name.
      line2 = street + " ";
      address.SetCaption(land.empty() ? "" : " " + land);
    }
    phone.SetCaption(line2 + Field("TELEFON") + " " + FRassen);
  };
  AddPageFooter();
  if (!FAusver2spaltig) FAusver2spaltig = this;
}

TFAusver2spaltig::~TFAusver2spaltig() {
  if (FAusver2spaltig == this) FAusver2spaltig = nullptr;
}

std::string TFAusver2spaltig::RassenLesen(const std::vector<std::string>& breeds) const {
  std::string text = "  ";
  for (size_t i = 0; i < breeds.size(); ++i) text += (i == 0 ? "" : ", ") + breeds[i];
  return text;
}

}  // namespace kw
