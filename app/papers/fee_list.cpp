/*
 * Lays out the fee list once, when the object is built, and fills it from the current row of
 * SQLEinzahlListe while printing. Ausgeben first fixes what holds for the whole run (payment
 * filter, breakdown, show texts, order line) and then hands report and query to
 * RunExhibitorRangeReport. The bands' closures read these members: the detail band decides whether
 * a line appears, adds it to sums_ and leaves its decision in line_printed_ for the child band,
 * and the summary prints sums_. Money is added as whole cents and turned into a decimal number
 * only for formatting.
 */
#include "app/papers/fee_list.h"

#include <cmath>

#include "app/core/aliases.h"
#include "app/papers/exhibitor_range_report.h"
#include "app/papers/paper_bands.h"
#include "app/papers/papers_menu.h"
#include "platform/report/report_bands.h"
#include "platform/report/report_controls.h"
#include "platform/rtl/float_format.h"
#include "platform/rtl/utf8_string.h"

namespace kw {
namespace {

using paper::kBands;

// The order line stands at index 13, counted from 0, which is kOrderLine; Ausgeben overwrites it.
// A line added or removed above it must move that constant too, or the replacement hits another
// part of the statement.
const std::vector<std::string>& FeeListSqlLines() {
  static const std::vector<std::string> lines = {
      "select AUSNR, NAME, VORNAME, STRASSE, PLZ, ORT, ZAHLART, IBAN,",
      "  STANDGELD_ERR, STANDGELD, STANDGELD_POS,",
      "  KATALOG_DM, UNKOSTEN_DM, MEISTER_DM, STIFTDM1,",
      "  DIVK1_DM, DIVK2_DM, DIVK3_DM,",
      "  DIVK4_DM, DIVK5_DM",
      "",
      "",
      "from AUSKOPF",
      "",
      "where AUSNR >= :paausnr_von",
      "  and AUSNR <= :paausnr_bis",
      "",
      "",
      "/* order by */",
  };
  return lines;
}

// The last column starts at 970 and is 76 wide, so it ends at 1046, just inside this width.
constexpr double kWidth = 1047;
// Left edge and width of the amount columns: stand fees, catalogue, cost contribution,
// donations, championship, various, computed and declared total.
constexpr double kColumn[] = {444, 518, 592, 666, 740, 814, 888, 970};
// The first seven columns stand 74 apart, so 70 leaves a gap of 4. The two totals use 76 instead;
// the computed one ends at 964, before the declared one at 970.
constexpr double kAmountWidth = 70;

std::string Amount(std::int64_t cents) { return PaperAmount(static_cast<double>(cents) / 100.0); }

}  // namespace

TFEinzahlListe::TFEinzahlListe(TSqlExecutor& executor) : store_(executor) {
  SQLEinzahlListe.SetDatabaseName(kAliasShow);
  SQLEinzahlListe.SQL().SetLines(FeeListSqlLines());
  QREinzahlListe.Page().SetPaperSize(rpt::psA4);
  QREinzahlListe.Page().SetOrientation(rpt::poLandscape);
  BuildBands();
  // The global keeps the first instance. A later one leaves it alone, and the destructor clears it
  // only for the instance it points to.
  if (!FEinzahlListe) FEinzahlListe = this;
}

TFEinzahlListe::~TFEinzahlListe() {
  if (FEinzahlListe == this) FEinzahlListe = nullptr;
}

// Rounds instead of truncating, because most decimal amounts are not exact in binary: 0.29 * 100
// comes out just below 29, which truncation would turn into 28 cents.
std::int64_t TFEinzahlListe::Cents(const std::string& field) {
  return std::llround(paper::Number(SQLEinzahlListe, field) * 100.0);
}

// With 2.50 in DIVK2_DM, 1.00 in DIVK4_DM and the rest 0 this gives 250 + 100 = 350 cents.
std::int64_t TFEinzahlListe::VariousCents() {
  std::int64_t cents = 0;
  for (int n = 1; n <= 5; ++n) cents += Cents("DIVK" + std::to_string(n) + "_DM");
  return cents;
}

void TFEinzahlListe::BuildBands() {
  const rpt::TTextStyle right{.size = 9, .bold = false, .alignment = rpt::taRightJustify};
  const rpt::TTextStyle right_bold{.size = 9, .bold = true, .alignment = rpt::taRightJustify};
  // The inner closure holds its own copy of the field name, since it outlives this call and reads
  // the field of whichever row is current when it runs.
  auto text = [this](std::string name) { return [this, name] { return paper::Text(SQLEinzahlListe, name); }; };

  rpt::TQRBand& header = QREinzahlListe.AddBand("QRBdSeitenkopf", rpt::rbPageHeader);
  header.SetHeight(70);
  kBands.Expr(
      header, "QRLAusstellung",
      [this] { return texts_.ausstellung + " " + texts_.veranstalter + " " + texts_.zeitraum; },
      {0, 0, kWidth}, {.size = 11, .bold = true, .alignment = rpt::taCenter});
  rpt::TQRSysData& page = header.Add<rpt::TQRSysData>("QRSeite");
  page.SetText("Seite: ");
  page.SetAlignment(rpt::taRightJustify);
  page.SetBounds(kWidth - 150, 0, 150, 18);
  const struct {
    const char* top;
    const char* middle;
    const char* bottom;
    double left;
    double width;
    bool right;
  } titles[] = {{"Melde-", "Nr.", "", 0, 40, true},
                {"", "Name", "", 48, 200, false},
                {"", "IBAN", "", 252, 170, false},
                {"", "Standgeld", "", kColumn[0], kAmountWidth, true},
                {"", "Katalog", "", kColumn[1], kAmountWidth, true},
                {"", "Kostenb.", "", kColumn[2], kAmountWidth, true},
                {"", "Spenden", "", kColumn[3], kAmountWidth, true},
                {"", "Meister", "", kColumn[4], kAmountWidth, true},
                {"", "Diverse", "", kColumn[5], kAmountWidth, true},
                {"Gesamt-", "Betrag", "errechnet", kColumn[6], 76, true},
                {"", "Betrag", "gemeldet", kColumn[7], 76, true}};
  int n = 0;
  // A title has up to three labels, stacked at 24, 38 and 52; an empty part gets none. The first
  // one yields QRLTitel1a and QRLTitel1b, but no QRLTitel1c.
  for (const auto& t : titles) {
    const rpt::TTextStyle style{
        .size = 9, .bold = false, .alignment = t.right ? rpt::taRightJustify : rpt::taLeftJustify};
    const std::string base = "QRLTitel" + std::to_string(++n);
    if (*t.top) kBands.Label(header, base + "a", t.top, {t.left, 24, t.width}, style);
    kBands.Label(header, base + "b", t.middle, {t.left, 38, t.width}, style);
    if (*t.bottom) kBands.Label(header, base + "c", t.bottom, {t.left, 52, t.width}, style);
  }
  rpt::TQRShape& header_rule = kBands.Rule(header, "QRLinieKopf", 0, 68, kWidth);
  // Decided at print time, because broken_down_ is set only in Ausgeben, after the bands are
  // built. With the breakdown the header continues in the child band, whose own rule closes it.
  header.BeforePrint = [this, &header_rule](rpt::TQRCustomBand&, bool&) { header_rule.SetEnabled(!broken_down_); };

  rpt::TQRChildBand& various_titles = QREinzahlListe.AddChildBand("QRBdDiverseTitel", header);
  various_titles.SetHeight(20);
  kBands.Label(various_titles, "QRLKontoNr", "Konto-Nr.", {252, 0, 170}, {.size = 9});
  // The five names head the first five amount columns, which the breakdown line reuses. Each box
  // starts 4 further left and is 4 wider, so the first still ends at 514 and the text gains the
  // gap between columns.
  for (size_t i = 0; i < 5; ++i)
    kBands.Expr(
        various_titles, "QRLDivText" + std::to_string(i + 1),
        [this, i] { return texts_.divers[i]; }, {kColumn[i] - 4, 0, kAmountWidth + 4}, right);
  kBands.Rule(various_titles, "QRLinieDiverse", 0, 18, kWidth);
  various_titles.BeforePrint = [this](rpt::TQRCustomBand&, bool& print) { print = broken_down_; };

  rpt::TQRBand& line = QREinzahlListe.AddBand("QRBdFussAusnr", rpt::rbDetail);
  line.SetHeight(18);
  kBands.Expr(line, "QRAusnr", text("AUSNR"), {0, 0, 40}, right);
  kBands
      .Expr(line, "QRName",
            [this] {
              return paper::Text(SQLEinzahlListe, "NAME") + " " +
                     paper::Text(SQLEinzahlListe, "VORNAME");
            },
            {48, 0, 200}, {.size = 9})
      .SetFitFloor(
          6);  // a name and first name of 30 characters each print smaller, not over the IBAN
  kBands.Expr(line, "QRIban", text("IBAN"), {252, 0, 170}, {.size = 9});
  kBands.Expr(line, "QRZahlart", text("ZAHLART"), {426, 0, 14}, {.size = 9});
  kBands.Expr(
      line, "QRStandgeldPos", [this] { return Amount(Cents("STANDGELD_POS")); },
      {kColumn[0], 0, kAmountWidth}, right);
  // The order is that of kColumn from index 1, with donations before championship, unlike in the
  // select list. The pattern for the other three has no thousands grouping: 12345.67 is ungrouped
  // here, but its column sum goes through Amount and reads 12.345,67.
  const char* masked[] = {"KATALOG_DM", "UNKOSTEN_DM", "STIFTDM1", "MEISTER_DM"};
  for (size_t i = 0; i < 4; ++i) {
    const std::string field = masked[i];
    kBands.Expr(
        line, "QR" + field,
        [this, field] {
          return field == "STIFTDM1"
                     ? Amount(Cents(field))
                     : rtl::FormatFloat("#0.00", static_cast<double>(Cents(field)) / 100.0);
        },
        {kColumn[i + 1], 0, kAmountWidth}, right);
  }
  kBands.Expr(
      line, "QRLDiverse", [this] { return broken_down_ ? std::string() : Amount(VariousCents()); },
      {kColumn[5], 0, kAmountWidth}, right);
  kBands.Expr(
      line, "QRStandgeldErr", [this] { return Amount(Cents("STANDGELD_ERR")); },
      {kColumn[6], 0, 76}, right_bold);
  kBands.Expr(
      line, "QRStandgeld", [this] { return Amount(Cents("STANDGELD")); }, {kColumn[7], 0, 76},
      right);
  rpt::TQRShape& line_rule = kBands.Rule(line, "QRLinieZeile", 0, 17, kWidth);
  line.BeforePrint = [this, &line_rule](rpt::TQRCustomBand&, bool& print) {
    print = filter_ == "A" || paper::Text(SQLEinzahlListe, "ZAHLART") == filter_;
    // Kept for the breakdown band, which does not test the filter itself and would otherwise have
    // no sign that its line was left out.
    line_printed_ = print;
    line_rule.SetEnabled(!broken_down_);
    if (!print) return;
    // Must keep the order of sum_titles and of the first seven entries of kColumn, as the summary
    // picks all three by one index. The various fees are added even when the breakdown leaves
    // their column blank on the line. The declared total has no sum.
    const std::int64_t parts[] = {Cents("STANDGELD_POS"), Cents("KATALOG_DM"), Cents("UNKOSTEN_DM"), Cents("STIFTDM1"),
                                  Cents("MEISTER_DM"),    VariousCents(),      Cents("STANDGELD_ERR")};
    for (size_t i = 0; i < sums_.size(); ++i) sums_[i] += parts[i];
  };

  rpt::TQRChildBand& breakdown = QREinzahlListe.AddChildBand("QRBdDiverse", line);
  breakdown.SetHeight(18);
  for (int i = 1; i <= 5; ++i) {
    const std::string field = "DIVK" + std::to_string(i) + "_DM";
    // Fee i goes into column i - 1, below its name. A zero fee stays blank here, whereas the main
    // line prints zero amounts.
    kBands.Expr(
        breakdown, "QR" + field,
        [this, field] { return Cents(field) != 0 ? Amount(Cents(field)) : std::string(); },
        {kColumn[i - 1], 0, kAmountWidth}, right);
  }
  kBands.Rule(breakdown, "QRLinieDiverseZeile", 0, 17, kWidth);
  breakdown.BeforePrint = [this](rpt::TQRCustomBand&, bool& print) { print = broken_down_ && line_printed_; };

  rpt::TQRBand& summary = QREinzahlListe.AddBand("QRBdSumme", rpt::rbSummary);
  summary.SetHeight(44);
  const char* sum_titles[] = {"Standgeld", "Katalog", "Kostenb.", "Spenden", "Meister", "Diverse", "Gesamt-"};
  for (size_t i = 0; i < 7; ++i) {
    kBands.Label(summary, "QRLSummeTitel" + std::to_string(i + 1), sum_titles[i],
                 {kColumn[i], 2, i == 6 ? 76 : kAmountWidth}, right);
    // Sums can be longer than single amounts, so the box grows by 10 to the left only: the first
    // runs from 434 to 514, the same right edge as its column.
    kBands.Expr(
        summary, "QRLSumme" + std::to_string(i + 1), [this, i] { return Amount(sums_[i]); },
        {kColumn[i] - 10, 26, (i == 6 ? 76 : kAmountWidth) + 10}, right_bold);
  }
  kBands.Label(summary, "QRLSummeBetrag", "Betrag", {kColumn[6], 14, 76}, right);

  // Saving or printing from the preview runs the list again: its sums start at 0 in every run.
  QREinzahlListe.BeforePrint = [this](rpt::TQuickRep&, bool&) {
    sums_.fill(0);
    line_printed_ = false;
  };
}

// Takes the menu's choices once, so a rerun from the preview filters as the first run did even if
// the menu has changed since. Without a menu everyone is listed and nothing is broken down. "B =
// Bankeinzug" gives the filter "B". The query is closed before its text changes, and order_line
// goes in as SQL text just as it stands.
bool TFEinzahlListe::Ausgeben(const TExhibitorRange& range, const std::string& order_line, rpt::TReportOutput output,
                              const std::function<void()>& on_empty) {
  const TFAusFormulare* menu = FAusFormulare;
  filter_ = menu == nullptr ? "A" : rtl::Utf8Copy(menu->CBZahlart.Text(), 1, 1);
  broken_down_ = menu != nullptr && menu->CBDiverse.Checked();
  texts_ = store_.ShowTexts();
  SQLEinzahlListe.Close();
  SQLEinzahlListe.SQL().Set(kOrderLine, order_line);
  return RunExhibitorRangeReport(QREinzahlListe, SQLEinzahlListe, range, output, on_empty);
}

}  // namespace kw
