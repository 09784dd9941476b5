/*
 * Lays out and runs two sales reports: a slip page per animal, filled or blank, and a list with
 * running totals. Each constructor sets up the queries and builds the bands once; the bands hold
 * lambdas that read the current row and the members only while printing. Ausgeben then sets the
 * run's parameters and hands report and query to rpt::RunReport. The report's BeforePrint loads
 * the show lines and the commission rate into members, so the bands need no query of their own for
 * them. The list's options have to be stored before the run, since its band handlers consult them.
 */
#include "app/papers/sale_slips.h"

#include "app/core/aliases.h"
#include "app/papers/sale_report_parts.h"
#include "app/papers/sale_texts.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/string_list.h"

namespace kw {

namespace {

// The outer join keeps an animal whose number has no AUSKOPF row, so it still gets its slip,
// without seller data. Both ends of the cage range are inclusive. The text stops inside the where
// clause so that kForSale can follow; the closing line break keeps the appended piece apart.
constexpr const char* kSlipSql =
    "select AUSPOS.RASSETEXT, AUSPOS.FARBETEXT, AUSPOS.KEY2_GESCHLECHT, AUSPOS.KEY3_KAEFIGNR,\n"
    "  AUSPOS.KEY3_KAEFIGALPHA, AUSPOS.KEY1_AUSNR, AUSPOS.VK_PREIS, AUSKOPF.NAME as AUKNAME,\n"
    "  AUSKOPF.VORNAME as AUKVORNAME, AUSKOPF.STRASSE, AUSKOPF.PLZ, AUSKOPF.ORT\n"
    "from AUSPOS\n"
    "left outer join AUSKOPF on (AUSKOPF.AUSNR = AUSPOS.KEY1_AUSNR)\n"
    "where AUSPOS.KEY3_KAEFIGNR >= :pakaefignr_von and AUSPOS.KEY3_KAEFIGNR <= :pakaefignr_bis\n";
// Added for the filled slips only; blank ones are printed for animals without a price too.
constexpr const char* kForSale = "  and AUSPOS.VK_PREIS <> 0\n";
constexpr const char* kSlipOrder = "order by AUSPOS.KEY3_KAEFIGNR, AUSPOS.KEY3_KAEFIGALPHA";

// The ordering is the list's last line, replaced by one of two fixed texts.
constexpr const char* kListSql =
    "select AUSPOS.GRUPPE, AUSPOS.RASSE, AUSPOS.FARBE, AUSPOS.RASSETEXT, AUSPOS.FARBETEXT, AUSPOS.KEY2_GESCHLECHT,\n"
    "  AUSPOS.KEY3_KAEFIGNR, AUSPOS.KEY3_KAEFIGALPHA, AUSPOS.KEY1_AUSNR, AUSPOS.VK_PREIS, AUSKOPF.NAME as AUKNAME,\n"
    "  AUSKOPF.STRASSE, AUSKOPF.PLZ, AUSKOPF.ORT\n"
    "from AUSPOS\n"
    "left outer join AUSKOPF on (AUSKOPF.AUSNR = AUSPOS.KEY1_AUSNR)\n"
    "where AUSPOS.VERKAUFT <= :paverkauft and AUSPOS.VK_PREIS <> 0\n"
    "order by AUSPOS.KEY3_KAEFIGNR, AUSPOS.KEY3_KAEFIGALPHA";
constexpr int kListOrderLine = 6;
constexpr const char* kOrderByCage = "order by AUSPOS.KEY3_KAEFIGNR, AUSPOS.KEY3_KAEFIGALPHA";
constexpr const char* kOrderByBreed = "order by AUSPOS.RASSETEXT, AUSPOS.FARBETEXT";

// The commission in percent from the first KONDA1 row, or 0 when there is none. Closing before
// opening makes each run fetch the present value even if the query was left open.
double ReadRate(krb::TKRBQuery& konda1) {
  konda1.Close();
  konda1.Open();
  const double rate = konda1.IsEmpty() ? 0.0 : konda1.FieldByName("PROV_TVK").AsFloat();
  konda1.Close();
  return rate;
}

// Only assigns database and text; the queries are opened later by ReadRate and ReadShow, which
// look the columns up by the names selected here.
void Setup(krb::TKRBQuery& konda1, krb::TKRBQuery& konda4) {
  konda1.SetDatabaseName(kAliasShow);
  konda1.SetSQL("select PROV_TVK from KONDA1");
  konda4.SetDatabaseName(kAliasShow);
  konda4.SetSQL("select AUSSTELLUNG, VERANSTALER, ZEITRAUM from KONDA4");
}

}  // namespace

// The order of the two tests matters: "0" and "0" first gives an upper end of "0", which the
// second test then raises to 999999. "5" and "0" gives {5, 5}, "5" and "9" gives {5, 9}, and "0"
// and "7" gives {0, 999999}. An upper end below the lower one is passed on as it is and matches no
// cage.
std::pair<int, int> SlipRange(const std::string& von, const std::string& bis) {
  std::string to = bis == "0" ? von : bis;
  if (von == "0") to = "999999";
  return {rtl::StrToInt(von), rtl::StrToInt(to)};
}

// The report's name is chosen from the parameter because QRTvkBelege is declared ahead of neutral_
// and so is initialised before it. By the time the body calls BuildBands, neutral_ is set, which
// the band code relies on.
TFTvkBelege::TFTvkBelege(bool neutral)
    : QRTvkBelege(neutral ? "QRTVKBelegeNeutral" : "QRTvkBelege"), neutral_(neutral) {
  SQLTvkBelege.SetDatabaseName(kAliasShow);
  SQLTvkBelege.SetSQL(std::string(kSlipSql) + (neutral ? "" : kForSale) + kSlipOrder);
  Setup(SQLKonda1, SQLKonda4);
  QRTvkBelege.Page().SetPaperSize(rpt::psA4);
  QRTvkBelege.Page().SetOrientation(rpt::poPortrait);
  BuildBands();
  // Read at the start of each run, so a changed rate or show text appears on the next print
  // without rebuilding the bands. The handler keeps this object's address, which is one reason the
  // class must not be copied.
  QRTvkBelege.BeforePrint = [this](rpt::TQuickRep&, bool&) {
    ReadShow(SQLKonda4, show_);
    rate_ = ReadRate(SQLKonda1);
  };
  // The first living instance of each kind registers itself; a further one leaves the pointer
  // alone.
  TFTvkBelege*& global = neutral ? FTVKBelegeNeutral : FTvkBelege;
  if (!global) global = this;
}

TFTvkBelege::~TFTvkBelege() {
  // Only the registered instance clears the pointer, so destroying a second one leaves the first
  // reachable.
  TFTvkBelege*& global = neutral_ ? FTVKBelegeNeutral : FTvkBelege;
  if (global == this) global = nullptr;
}

// Both parts of the slip sit in one detail band, so a single query row yields both. Labels stay on
// the blank slip, while animal and seller values go through `value`, which decides once, while
// building, whether they print.
void TFTvkBelege::BuildBands() {
  rpt::TQRBand& detail = QRTvkBelege.AddBand("QRBdBeleg", rpt::rbDetail);
  detail.SetHeight(1000);  // one slip fills the page
  // On a blank slip the given function is replaced by one returning an empty text, so the row's
  // data is never read for it. The show lines bypass this wrapper and appear on both kinds.
  auto value = [this](std::function<std::string()> f) {
    return neutral_ ? std::function<std::string()>([] { return std::string(); }) : f;
  };
  // Captured by value in the expressions below: this lambda is local to BuildBands, while they run
  // long after it has returned.
  auto price = [this] { return static_cast<double>(SQLTvkBelege.FieldByName("VK_PREIS").AsInteger()); };
  // Part 0 starts at 0 and part 1 at 560, below the cut line at 510. The suffix 1 or 2 keeps the
  // element names apart; elements placed in just one part go without it.
  for (int part = 0; part < 2; ++part) {
    const double y = part * 560;
    const std::string s = std::to_string(part + 1);
    kSaleBands.Expr(detail, "QRSchau" + s, [this] { return show_[0] + " " + show_[1]; },
                    {0, y, 700}, {.size = 12, .bold = true});
    kSaleBands.Expr(detail, "QRZeitraum" + s, [this] { return show_[2]; }, {0, y + 20, 700});
    kSaleBands.Label(detail, "QRLMeldeNr" + s, "Melde-Nr:", {0, y + 50, 90});
    kSaleBands.Expr(detail, "QRMeldeNr" + s,
                    value([this] { return Field(SQLTvkBelege, "KEY1_AUSNR"); }), {95, y + 50, 100});
    kSaleBands.Label(detail, "QRLKatalogNr" + s, "Katalog-Nr:", {300, y + 50, 100});
    kSaleBands.Expr(detail, "QRKatalogNr" + s, value([this] {
                      return CageText(SQLTvkBelege.FieldByName("KEY3_KAEFIGNR").AsInteger(),
                                      Field(SQLTvkBelege, "KEY3_KAEFIGALPHA"));
                    }),
                    {405, y + 48, 150}, {.size = 12, .bold = true});
    if (neutral_) {
      kSaleBands.Label(detail, "QRLRasse" + s, "Rasse:", {0, y + 76, 90});
      kSaleBands.Label(detail, "QRLFarbe" + s, "Farbe:", {0, y + 94, 90});
      kSaleBands.Label(detail, "QRLGeschlecht" + s, "Geschlecht", {0, y + 112, 90});
    }
    kSaleBands.Expr(detail, "QRRasse" + s,
                    value([this] { return Field(SQLTvkBelege, "RASSETEXT"); }), {95, y + 76, 500});
    kSaleBands.Expr(detail, "QRFarbe" + s,
                    value([this] { return Field(SQLTvkBelege, "FARBETEXT"); }), {95, y + 94, 500});
    kSaleBands.Expr(detail, "QRGeschlecht" + s,
                    value([this] { return SexText(Field(SQLTvkBelege, "KEY2_GESCHLECHT")); }),
                    {95, y + 112, 500});
    kSaleBands.Label(detail, "QRLVerkaeufer" + s, "Verkäufer:", {0, y + 140, 90},
                     {.size = 10, .bold = true});
    if (neutral_) kSaleBands.Label(detail, "QRLVkName" + s, "Name:", {0, y + 158, 90});
    // The first name is added on the upper part only; the lower part shows AUKNAME alone.
    kSaleBands.Expr(detail, "QRVkName" + s, value([this, part] {
                      return Field(SQLTvkBelege, "AUKNAME") +
                             (part == 0 ? " " + Field(SQLTvkBelege, "AUKVORNAME") : "");
                    }),
                    {95, y + 158, 500});
    if (neutral_) kSaleBands.Label(detail, "QRLVkStrasse" + s, "Straße:", {0, y + 176, 90});
    kSaleBands.Expr(detail, "QRVkStrasse" + s,
                    value([this] { return Field(SQLTvkBelege, "STRASSE"); }), {95, y + 176, 500});
    if (neutral_) kSaleBands.Label(detail, "QRLVkOrt" + s, "PLZ / Ort", {0, y + 194, 90});
    kSaleBands.Expr(detail, "QRVkOrt" + s, value([this] {
                      return Field(SQLTvkBelege, "PLZ") + " " + Field(SQLTvkBelege, "ORT");
                    }),
                    {95, y + 194, 500});
    kSaleBands.Label(detail, "QRLVkPreis" + s, "Vk-Preis", {0, y + 222, 90});
    kSaleBands
        .Expr(detail, "QRVkPreis" + s, value([price] { return Euro(price()); }), {95, y + 222, 100},
              {.size = 10, .bold = true})
        .SetAlignment(rpt::taRightJustify);
    if (neutral_) kSaleBands.Label(detail, "QREuro" + s, "EURO", {200, y + 222, 60});
    if (part == 0) {
      // The blank slip leaves the commission line empty.
      kSaleBands.Expr(detail, "QRProv_Proz" + s, value([this, price] {
                        return Euro(rate_) + " % - " + Euro(price() * rate_ / 100.0);
                      }),
                      {95, y + 240, 300});
      kSaleBands.Label(detail, "QRLNetto", "Netto-Preis", {0, y + 258, 90});
      kSaleBands
          .Expr(detail, "QRNetto",
                value([this, price] { return Euro(price() - price() * rate_ / 100.0); }),
                {95, y + 258, 100})
          .SetAlignment(rpt::taRightJustify);
      if (neutral_) kSaleBands.Label(detail, "QREuroNetto", "EURO", {200, y + 258, 60});
      kSaleBands.Label(detail, "QRLKaeufer", "Käufer:", {0, y + 290, 90},
                       {.size = 10, .bold = true});
      const char* lines[] = {"Name:", "Strasse:", "PLZ / Ort"};
      for (int i = 0; i < 3; ++i) {
        kSaleBands.Label(detail, "QRLKf" + std::to_string(i), lines[i], {0, y + 314 + i * 30, 90});
        kSaleBands.Shape(detail, "QRKfLinie" + std::to_string(i), rpt::qrsHorLine,
                         {95, y + 330 + i * 30, 500, 2});
      }
      kSaleBands.CutLine(detail, "QRSchnitt", {0, 510, 700}, "hier  trennen", 100, true);
    } else {
      kSaleBands.Label(detail, "QRLErhalten", "Betrag erhalten:", {0, y + 260, 120});
      kSaleBands.Shape(detail, "QRUnterschrift", rpt::qrsHorLine, {130, y + 290, 400, 2});
      kSaleBands.Label(detail, "QRLUnterschrift", "Unterschrift der Ausstellungsleitung",
                       {130, y + 296, 400}, {.size = 9});
    }
  }
}

bool TFTvkBelege::Ausgeben(std::pair<int, int> range, rpt::TReportOutput output,
                           const std::function<void()>& on_empty) {
  rpt::TReportCall call;
  call.report = &QRTvkBelege;
  call.query = &SQLTvkBelege;
  // Captures `range` by reference, so it may be called only while Ausgeben is still running.
  call.set_params = [&] {
    SQLTvkBelege.ParamByName("pakaefignr_von").SetAsInteger(range.first);
    SQLTvkBelege.ParamByName("pakaefignr_bis").SetAsInteger(range.second);
  };
  call.on_empty = on_empty;
  call.output = output;
  return rpt::RunReport(call);
}

TFTvkListe::TFTvkListe() {
  SQLTvkListe.SetDatabaseName(kAliasShow);
  // A complete statement with the cage order; Ausgeben rebuilds it from kListSql before each run,
  // so no order carries over from an earlier one.
  SQLTvkListe.SetSQL(kListSql);
  Setup(SQLKonda1, SQLKonda4);
  QRTvkListe.Page().SetPaperSize(rpt::psA4);
  QRTvkListe.Page().SetOrientation(rpt::poPortrait);
  BuildBands();
  // Counter and totals restart here, not in Ausgeben, so that every pass that starts the report
  // begins at zero. Without this a second run would add to the first one's sums.
  QRTvkListe.BeforePrint = [this](rpt::TQuickRep&, bool&) {
    ReadShow(SQLKonda4, show_);
    rate_ = ReadRate(SQLKonda1);
    running_ = 0;
    FSumme = FProvision = FNetto = 0;
  };
  if (!FTvkListe) FTvkListe = this;
}

TFTvkListe::~TFTvkListe() {
  if (FTvkListe == this) FTvkListe = nullptr;
}

void TFTvkListe::BuildBands() {
  rpt::TQRBand& header = QRTvkListe.AddBand("QRBdKopf", rpt::rbPageHeader);
  header.SetHeight(76);
  kSaleBands.Expr(header, "QRSchau", [this] { return show_[0] + " " + show_[1]; }, {0, 0, 700},
                  {.size = 12, .bold = true});
  kSaleBands.Expr(header, "QRZeitraum", [this] { return show_[2]; }, {0, 20, 700});
  kSaleBands.Label(header, "QRLLfdNr", "lfd.Nr.", {0, 50, 50}, {.size = 10, .bold = true});
  rpt::TQRLabel& cage_head =
      kSaleBands.Label(header, "QRLKaefigNr", "KäfigNr.", {55, 50, 70}, {.size = 10, .bold = true});
  kSaleBands.Label(header, "QRLGeschl", "Geschl.", {150, 50, 70}, {.size = 10, .bold = true});
  kSaleBands.Label(header, "QRLRasseFarbe", "Rasse / Farbe", {230, 50, 300},
                   {.size = 10, .bold = true});
  kSaleBands.Label(header, "QRLVkPreis", "Vk-Preis", {600, 50, 100}, {.size = 10, .bold = true})
      .SetAlignment(rpt::taRightJustify);
  kSaleBands.Shape(header, "QRLinieKopf", rpt::qrsHorLine, {0, 72, 700, 2});
  // Bands are built once but the options change per run, so the cage heading is switched at print
  // time, together with the cage number in the detail band. The cage letter is not switched.
  header.BeforePrint = [this, &cage_head](rpt::TQRCustomBand&, bool&) { cage_head.SetEnabled(options_.with_cage); };

  rpt::TQRBand& detail = QRTvkListe.AddBand("QRBdTier", rpt::rbDetail);
  detail.SetHeight(18);
  auto price = [this] { return static_cast<double>(SQLTvkListe.FieldByName("VK_PREIS").AsInteger()); };
  // running_ counts the rows already printed, so the current one is one higher: the first row
  // shows 1 while running_ is still 0.
  kSaleBands.Expr(detail, "QRLfdNr", [this] { return std::to_string(running_ + 1); }, {0, 0, 40})
      .SetAlignment(rpt::taRightJustify);
  rpt::TQRExpr& cage = kSaleBands.Expr(
      detail, "QRKaefigNr",
      [this] { return std::to_string(SQLTvkListe.FieldByName("KEY3_KAEFIGNR").AsInteger()); },
      {55, 0, 60}, {.size = 10, .bold = true});
  cage.SetAlignment(rpt::taRightJustify);
  kSaleBands.Expr(detail, "QRKaefigAlpha",
                  [this] { return Field(SQLTvkListe, "KEY3_KAEFIGALPHA"); }, {120, 0, 20});
  kSaleBands.Expr(detail, "QRGeschl",
                  [this] { return SexText(Field(SQLTvkListe, "KEY2_GESCHLECHT")); }, {150, 0, 70});
  // Breed and colour of 40 characters each print smaller rather than run into the price.
  kSaleBands
      .Expr(detail, "QRRasseFarbe",
            [this] {
              return Field(SQLTvkListe, "RASSETEXT") + " " + Field(SQLTvkListe, "FARBETEXT");
            },
            {230, 0, 360})
      .SetFitFloor(6);
  kSaleBands
      .Expr(detail, "QRVkPreis", [price] { return Euro(price()); }, {600, 0, 100},
            {.size = 10, .bold = true})
      .SetAlignment(rpt::taRightJustify);
  detail.BeforePrint = [this, &cage](rpt::TQRCustomBand&, bool&) { cage.SetEnabled(options_.with_cage); };
  // Adding up after printing keeps the numbering and the sums to rows that really appeared; a
  // suppressed band changes neither.
  detail.AfterPrint = [this, price](rpt::TQRCustomBand&, bool printed) {
    if (!printed) return;
    ++running_;
    FSumme += price();
    // Fractions are kept per row and only the output is formatted: prices 25 and 50 at a rate of
    // 10 add 2.5 and 5, giving 7.5 commission and 67.5 net on a sum of 75.
    FProvision += price() * rate_ / 100.0;
    FNetto += price() - price() * rate_ / 100.0;
  };

  rpt::TQRBand& summary = QRTvkListe.AddBand("QRBdSumme", rpt::rbSummary);
  summary.SetHeight(64);
  kSaleBands.Shape(summary, "QRLinieSumme", rpt::qrsHorLine, {560, 2, 140, 2});
  kSaleBands
      .Expr(summary, "QRSumme", [this] { return Euro(FSumme); }, {560, 6, 140},
            {.size = 10, .bold = true})
      .SetAlignment(rpt::taRightJustify);
  kSaleBands.Expr(summary, "QRProvision", [this] { return Euro(FProvision); }, {560, 24, 140})
      .SetAlignment(rpt::taRightJustify);
  kSaleBands.Expr(summary, "QRNetto", [this] { return Euro(FNetto); }, {560, 42, 140})
      .SetAlignment(rpt::taRightJustify);
  // Only the band is suppressed; the totals are gathered either way and can be read from the
  // members after the run.
  summary.BeforePrint = [this](rpt::TQRCustomBand&, bool& print) { print = options_.with_sum; };
}

// Stores the options first because the band handlers read options_ during the run, then puts the
// chosen order into a fresh copy of the list text.
bool TFTvkListe::Ausgeben(const TOptions& options, rpt::TReportOutput output, const std::function<void()>& on_empty) {
  options_ = options;
  rtl::TStringList sql;
  sql.SetText(kListSql);
  sql.SetStrings(kListOrderLine, options.by_breed ? kOrderByBreed : kOrderByCage);
  SQLTvkListe.SetSQL(sql.Text());
  rpt::TReportCall call;
  call.report = &QRTvkListe;
  call.query = &SQLTvkListe;
  // The query compares VERKAUFT <= the parameter, and "J" sorts before "N". Passing "J" therefore
  // lets only sold animals through, while "N" admits both sold and unsold ones.
  call.set_params = [&] { SQLTvkListe.ParamByName("paverkauft").SetAsString(options.sold_only ? "J" : "N"); };
  call.on_empty = on_empty;
  call.output = output;
  return rpt::RunReport(call);
}

}  // namespace kw
