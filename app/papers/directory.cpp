/*
 * Prints the exhibitor directory in one or two columns. The base class owns the query, the breed
 * texts and the page counter; each layout adds its bands and says through RassenLesen how breeds
 * are written. A run goes through Ausgeben, which reads the menu and sets the query lines before
 * starting the report. Then, for each exhibitor, the detail band's BeforePrint calls ReadBreeds
 * first, because the printed texts include FRassen.
 */
#include "app/papers/directory.h"

#include <algorithm>

#include "app/core/aliases.h"
#include "app/papers/paper_bands.h"
#include "app/papers/papers_menu.h"
#include "platform/report/report_bands.h"
#include "platform/report/report_controls.h"
#include "platform/rtl/convert.h"

namespace kw {
namespace {

using paper::kBands;

constexpr const char* kSelectOne = "select AUSNR, NAME, VORNAME, STRASSE, PLZ, ORT, LAND, TELEFON, ABTJUG, MEISTER_DM, VER_NR";
// The width a line of the two-column directory may fill: its column less a small gap before the next.
constexpr double kColumnRoom = 355;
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

// Refreshes FRassen for the current row. It is emptied when breeds are off, so no text from an
// earlier run remains; an exhibitor without animals goes through RassenLesen with an empty list.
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
  rpt::TQRExpr& number =
      kBands.Expr(footer, "QRLSeite", [this] { return numbered_ ? std::to_string(FSeite) : ""; },
                  {0, 4, 718}, {.size = 10, .bold = false, .alignment = rpt::taCenter});
  (void)number;
  // The counter goes up before the number prints, which is why Ausgeben starts it one below the
  // first page.
  footer.BeforePrint = [this](rpt::TQRCustomBand&, bool&) { ++FSeite; };
}

bool TAusverBase::Ausgeben(const std::string& order_line, const std::string* condition_line, rpt::TReportOutput output,
                           const std::function<void()>& on_empty) {
  const TFAusFormulare* menu = FAusFormulare;
  with_breeds_ = menu == nullptr || menu->RBmitRasse.Checked();
  const std::string start = menu == nullptr ? "0" : menu->EdBeginnmitSeite.Text();
  numbered_ = start != "0";
  // Start page "17" sets the counter to 16 and the first footer raises it to 17. With "0" the
  // counter still runs, but numbered_ keeps the footer blank.
  FSeite = rtl::StrToInt(start) - 1;
  breeds_.clear();
  // The breeds of all exhibitors are fetched once here and looked up per row, instead of one query
  // for each printed line.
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
  kBands.Label(title, "QRLTitel", "Aussteller-Verzeichnis", {0, 0, 400},
               {.size = 14, .bold = true});
  rpt::TQRBand& detail = QRAusver.AddBand("QRBdDetail", rpt::rbDetail);
  detail.SetHeight(22);
  kBands.Expr(detail, "QRAusnr", [this] { return Field("AUSNR"); }, {0, 0, 52},
              {.size = 12, .bold = false, .alignment = rpt::taRightJustify});
  // Every entry keeps the layout's sizes: a name and first name of 30 characters each, or an
  // address with all the exhibitor's breeds, goes on in further lines of its column rather than
  // into the next column or at a size of its own.
  kBands
      .Expr(detail, "QRLName", [this] { return Field("NAME") + " " + Field("VORNAME"); },
            {60, 2, 205}, {.size = 10})
      .SetFitFloor(10);
  kBands
      .Expr(detail, "QRLAdresse",
            [this] {
              return Field("STRASSE") + ", " + Field("PLZ") + " " + Field("ORT") + " " +
                     Field("LAND") + ", Tel: " + Field("TELEFON") + FRassen;
            },
            {269, 0, 449}, {.size = 12})
      .SetFitFloor(12);
  // Has to run before the address expression, which appends FRassen.
  detail.BeforePrint = [this](rpt::TQRCustomBand&, bool&) { ReadBreeds(); };
  AddPageFooter();
  if (!FAusver) FAusver = this;
}

TFAusver::~TFAusver() {
  if (FAusver == this) FAusver = nullptr;
}

// Each breed brings its own leading comma because the text is joined straight to the phone number:
// "0123" becomes "0123, Italiener, Sebright". With no breeds nothing follows the number.
std::string TFAusver::RassenLesen(const std::vector<std::string>& breeds) const {
  std::string text;
  for (const std::string& breed : breeds) text += ", " + breed;
  return text;
}

TFAusver2spaltig::TFAusver2spaltig(TSqlExecutor& executor) : TAusverBase(executor, "QRAusver2spaltig", kSelectTwo) {
  QRAusver.Page().SetColumns(2);
  rpt::TQRBand& header = QRAusver.AddBand("QRBdSeitenkopf", rpt::rbPageHeader);
  header.SetHeight(60);
  kBands.Label(header, "QRLTitel", "A u s s t e l l e r - V e r z e i c h n i s", {0, 0, 718},
               {.size = 14, .bold = true, .alignment = rpt::taCenter});
  for (int column = 0; column < 2; ++column) {
    // Half of the full width of 718, so the second set of heads starts at 359, over the second
    // column.
    const double left = 359.0 * column;
    const std::string n = std::to_string(column + 1);
    kBands.Label(header, "QRLName" + n, "Name", {left, 28, 100}, {.size = 8, .bold = true});
    kBands.Label(header, "QRLMeldeNr" + n, "Melde-Nr", {left, 42, 100}, {.size = 8, .bold = true});
    kBands.Label(header, "QRLAdresse" + n, "Adresse", {left + 110, 28, 200}, {.size = 8});
    kBands.Label(header, "QRLTelefon" + n, "Telefon und Rassen", {left + 110, 42, 200},
                 {.size = 8});
  }
  rpt::TQRBand& detail = QRAusver.AddBand("QRBdDetail", rpt::rbDetail);
  detail.SetHeight(30);
  // The name is as wide as its text, but never wider than its column: a longer one prints smaller.
  rpt::TQRLabel& name = kBands.Label(detail, "QRLName", "", {0, 0, 100}, {.size = 9, .bold = true});
  name.SetFitFloor(7);
  rpt::TQRLabel& address = kBands.Label(detail, "QRLAdresse", "", {0, 1, 100}, {.size = 8});
  address.SetAutoSize(true);
  kBands.Expr(detail, "QRAusnr", [this] { return Field("AUSNR"); }, {0, 15, 30},
              {.size = 8, .bold = true});
  // Address, phone and breeds go on in further lines rather than into the next column.
  rpt::TQRLabel& phone = kBands.Label(detail, "QRLTelefon", "", {34, 15, 325}, {.size = 8});
  phone.SetFitFloor(7);
  // Lays out one entry. The captions come first because the widths are measured from them; then
  // the name gets its width and the address is placed 12 to its right.
  detail.BeforePrint = [this, &name, &address, &phone](rpt::TQRCustomBand&, bool&) {
    ReadBreeds();
    name.SetCaption(Field("NAME") + " " + Field("VORNAME"));
    double w = QRAusver.TextWidth(name.Font(), name.Caption());
    const std::string land = Field("LAND");
    std::string street = Field("STRASSE") + ", " + Field("PLZ") + " " + Field("ORT");
    address.SetCaption(street + (land.empty() ? "" : " " + land));
    std::string line2;
    // With a name of 150 and an address of 220, 150 + 220 + 12 = 382 exceeds 360, so the street,
    // postcode and town go in front of the phone number. At 150 and 180 the sum is 342 and all
    // stays on the first line.
    if (w + QRAusver.TextWidth(address.Font(), address.Caption()) + 12 > 360) {
      // The address moves to the second line; the country stays after the name.
      line2 = street + " ";
      address.SetCaption(land.empty() ? "" : " " + land);
    }
    // The room left for the name once the address and its gap are taken off. An address of 200
    // leaves 355 - 212 = 143, so a name of 146 is held to 143 and shrinks to fit. With no text
    // beside it the name may use all 355.
    const double room = kColumnRoom - (address.Caption().empty() ? 0 : QRAusver.TextWidth(address.Font(), address.Caption()) + 12);
    w = std::min(w, room);
    name.SetWidth(w);
    address.SetLeft(w + 12);
    phone.SetCaption(line2 + Field("TELEFON") + " " + FRassen);
  };
  AddPageFooter();
  if (!FAusver2spaltig) FAusver2spaltig = this;
}

TFAusver2spaltig::~TFAusver2spaltig() {
  if (FAusver2spaltig == this) FAusver2spaltig = nullptr;
}

// Two blanks lead in place of a comma, even with no breeds. With the blank that the detail band
// puts after the phone number, this gives "0123   Italiener, Sebright".
std::string TFAusver2spaltig::RassenLesen(const std::vector<std::string>& breeds) const {
  std::string text = "  ";
  for (size_t i = 0; i < breeds.size(); ++i) text += (i == 0 ? "" : ", ") + breeds[i];
  return text;
}

}  // namespace kw
