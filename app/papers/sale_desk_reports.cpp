/*
 * Prints the two papers of a sale: a landscape certificate in two halves for one cage, and a
 * portrait receipt listing a buyer's animals with commission. Each form sets its SQL and builds
 * its bands once, in the constructor; the bands hold lambdas that read the query's current record
 * while printing. Drucken supplies the parameters and passes report and query to rpt::RunReport.
 * BeforePrint reloads what does not come from the main query, the show's details or the commission
 * rate. Both papers read what is stored, so the sale must be saved before they are printed.
 */
#include "app/papers/sale_desk_reports.h"

#include <string>

#include "app/core/aliases.h"
#include "app/papers/sale_report_parts.h"
#include "app/papers/sale_texts.h"
#include "platform/report/report_bands.h"
#include "platform/report/report_controls.h"

namespace kw {

namespace {

// Starts from the animal, and the outer joins keep its row even when the exhibitor or the buyer is
// missing. Number and letter together name the cage, so both belong in the join to VERKTIERE and
// in the condition.
constexpr const char* kCertificateSql =
    "select AUSPOS.GRUPPE, AUSPOS.RASSE, AUSPOS.FARBE, AUSPOS.KEY2_GESCHLECHT, AUSPOS.KEY3_KAEFIGNR,\n"
    "  AUSPOS.KEY3_KAEFIGALPHA, AUSPOS.KEY1_AUSNR, AUSPOS.VK_PREIS, AUSPOS.RASSETEXT, AUSPOS.FARBETEXT,\n"
    "  AUSKOPF.NAME as AUKNAME, AUSKOPF.VORNAME as AUKVORNAME, AUSKOPF.STRASSE, AUSKOPF.PLZ, AUSKOPF.ORT,\n"
    "  AUSKOPF.REGVETNR,\n"
    "  VERKTIERE.VTNAME, VERKTIERE.VTSTRASSE, VERKTIERE.VTPLZ, VERKTIERE.VTORT, VERKTIERE.VTKAEUFERNR\n"
    "from AUSPOS\n"
    "left outer join AUSKOPF on (AUSKOPF.AUSNR = AUSPOS.KEY1_AUSNR)\n"
    "left outer join VERKTIERE on (VERKTIERE.VTKAEFIGNR = AUSPOS.KEY3_KAEFIGNR and\n"
    "  VERKTIERE.VTKAEFIGALPHA = AUSPOS.KEY3_KAEFIGALPHA)\n"
    "where AUSPOS.KEY3_KAEFIGNR = :pakaefignr and AUSPOS.KEY3_KAEFIGALPHA = :pakaefigalpha";

// The inner join leaves out a sale whose animal is not in AUSPOS, as the price comes from there.
// Rows marked 'J' are skipped, so a receipt lists what is still unprinted for the buyer; by SQL's
// rules a null mark fails the <> test and is skipped too.
constexpr const char* kReceiptSql =
    "select VERKTIERE.VTKAEFIGNR, VERKTIERE.VTKAEFIGALPHA, VERKTIERE.VTGEDRUCKT, VERKTIERE.VTNAME,\n"
    "  VERKTIERE.VTSTRASSE, VERKTIERE.VTPLZ, VERKTIERE.VTORT, VERKTIERE.VTKAEUFERNR, AUSPOS.KEY3_KAEFIGNR,\n"
    "  AUSPOS.KEY3_KAEFIGALPHA, AUSPOS.VK_PREIS\n"
    "from VERKTIERE\n"
    "join AUSPOS on (AUSPOS.KEY3_KAEFIGNR = VERKTIERE.VTKAEFIGNR and AUSPOS.KEY3_KAEFIGALPHA = VERKTIERE.VTKAEFIGALPHA)\n"
    "where VERKTIERE.VTGEDRUCKT <> 'J' and VERKTIERE.VTKAEUFERNR = :pakaeufernr\n"
    "order by VERKTIERE.VTKAEFIGNR, VERKTIERE.VTKAEFIGALPHA";

// The names, addresses, breed and colour of a certificate half print smaller when long, so that
// they keep to their half.
constexpr double kFitFloor = 7;

}  // namespace

// Builds the bands once for all later prints. The first form created becomes the global one that
// the sales desk prints through.
TFTvkDirektBelegeA4::TFTvkDirektBelegeA4() {
  SQLAP_L.SetDatabaseName(kAliasShow);
  SQLAP_L.SetSQL(kCertificateSql);
  SQLKonda4.SetDatabaseName(kAliasShow);
  SQLKonda4.SetSQL("select AUSSTELLUNG, VERANSTALER, ZEITRAUM from KONDA4");
  QRTvkDirektBelegeA4.Page().SetPaperSize(rpt::psA4);
  QRTvkDirektBelegeA4.Page().SetOrientation(rpt::poLandscape);
  BuildBands();
  // Read anew at each print, so that changed show details appear without building the form again;
  // the QRSchau lines below take their text from show_.
  QRTvkDirektBelegeA4.BeforePrint = [this](rpt::TQuickRep&, bool&) { ReadShow(SQLKonda4, show_); };
  if (!FTvkDirektBelegeA4) FTvkDirektBelegeA4 = this;
}

TFTvkDirektBelegeA4::~TFTvkDirektBelegeA4() {
  if (FTvkDirektBelegeA4 == this) FTvkDirektBelegeA4 = nullptr;
}

// Draws the same animal twice on one sheet, the buyer's half on the left and the half to be handed
// over on the right. The expressions run at print time, once the query stands on a record, not
// while this method runs.
void TFTvkDirektBelegeA4::BuildBands() {
  rpt::TQRBand& detail = QRTvkDirektBelegeA4.AddBand("QRBdBeleg", rpt::rbDetail);
  detail.SetHeight(680);
  // The halves start at 0 and 524. With contents 480 wide they end at 480 and 1004, which leaves
  // 44 between them for the cut.
  constexpr double kHalf = 524;
  // The dashed cut between the halves.
  rpt::TQRShape& cut = detail.Add<rpt::TQRShape>("QRSchnitt");
  cut.SetShape(rpt::qrsVertLine);
  // The line runs between the two scissors at its ends.
  cut.SetBounds(kHalf - 10, 18, 2, 642);
  cut.SetDashed(true);
  // The scissors start at 506 and are 16 wide, so their middle is at 514, where the line begins.
  // The line goes from 18 down to 660, the top of the second pair.
  kSaleBands.Label(detail, "QRSchere1", "✂", {kHalf - 18, 0, 16});
  kSaleBands.Label(detail, "QRSchere2", "✂", {kHalf - 18, 660, 16});
  // Everything inside is placed relative to x, and s gives each control a name of its own, such as
  // QRTitel1 and QRTitel2. A field added here appears on both halves.
  for (int half = 0; half < 2; ++half) {
    const double x = half * kHalf;
    const std::string s = std::to_string(half + 1);
    kSaleBands.Label(detail, "QRTitel" + s, half == 0 ? "Besitzurkunde" : "Kaufbeleg zum Aussetzen",
                     {x, 0, 480}, {.size = 20, .bold = true});
    kSaleBands.Label(detail, "QRZweck" + s,
                     half == 0 ? "bleibt beim Käufer als Kauf-Nachweis bei der Ausgangskontrolle"
                               : "wird beim Aussetzen dem Beauftragten der AL ausgehändigt",
                     {x, 32, 480}, {.size = 9});
    // Three lines at 56, 74 and 92. The index is captured by value because the expression runs
    // long after the loop has ended.
    for (int i = 0; i < 3; ++i)
      kSaleBands
          .Expr(detail, "QRSchau" + std::to_string(i) + "_" + s, [this, i] { return show_[i]; },
                {x, 56 + i * 18, 480}, {.size = 10, .bold = true})
          .SetFitFloor(kFitFloor);
    // A label and a rule only: the ring number is written in by hand and comes from no field.
    kSaleBands.Label(detail, "QRRing" + s, "hier Ring-Nummer eintragen: ", {x, 118, 240});
    kSaleBands.Shape(detail, "QRRingLinie" + s, rpt::qrsHorLine, {x + 240, 132, 240, 2});
    kSaleBands.Label(detail, "QRLKaefig" + s, "Käfig-Nummer:", {x, 150, 130});
    // Number and letter are put together by CageText, as on the receipt, so that both papers name
    // a cage alike.
    kSaleBands.Expr(detail, "QRKaefig" + s,
                    [this] {
                      return CageText(SQLAP_L.FieldByName("KEY3_KAEFIGNR").AsInteger(),
                                      Field(SQLAP_L, "KEY3_KAEFIGALPHA"));
                    },
                    {x + 140, 144, 200}, {.size = 20, .bold = true});
    kSaleBands.Label(detail, "QRLRasse" + s, "Rasse:", {x, 180, 130});
    kSaleBands
        .Expr(detail, "QRRasse" + s, [this] { return Field(SQLAP_L, "RASSETEXT"); },
              {x + 140, 180, 340})
        .SetFitFloor(kFitFloor);
    kSaleBands.Label(detail, "QRLFarbe" + s, "Farbe:", {x, 198, 130});
    kSaleBands
        .Expr(detail, "QRFarbe" + s, [this] { return Field(SQLAP_L, "FARBETEXT"); },
              {x + 140, 198, 340})
        .SetFitFloor(kFitFloor);
    kSaleBands.Label(detail, "QRLGeschlecht" + s, "Geschlecht:", {x, 216, 130});
    // Turns the stored code into words with the same SexText as the desk's label, so screen and
    // paper agree.
    kSaleBands.Expr(detail, "QRGeschlecht" + s,
                    [this] { return SexText(Field(SQLAP_L, "KEY2_GESCHLECHT")); },
                    {x + 140, 216, 340});
    kSaleBands.Label(detail, "QRLPreis" + s, "Verkaufspreis:", {x, 238, 130});
    // The amount is right-aligned in a box ending at 300 from the half's edge; the word EURO
    // starts at 310, clear of it.
    kSaleBands
        .Expr(detail, "QRPreis" + s,
              [this] { return Euro(SQLAP_L.FieldByName("VK_PREIS").AsInteger()); },
              {x + 140, 234, 160}, {.size = 16, .bold = true})
        .SetAlignment(rpt::taRightJustify);
    kSaleBands.Label(detail, "QREuro" + s, "EURO", {x + 310, 238, 60});
    kSaleBands.Shape(detail, "QRLinie1_" + s, rpt::qrsHorLine, {x, 264, 480, 2});
    kSaleBands.Label(detail, "QRLVerkaeufer" + s, "Verkäufer:", {x, 272, 130});
    // The seller comes from AUSKOPF, the exhibitor's record joined by KEY1_AUSNR, whereas the
    // buyer below comes from VERKTIERE.
    kSaleBands
        .Expr(detail, "QRVerkaeufer" + s,
              [this] { return Field(SQLAP_L, "AUKNAME") + " " + Field(SQLAP_L, "AUKVORNAME"); },
              {x + 140, 272, 340})
        .SetFitFloor(kFitFloor);
    kSaleBands
        .Expr(detail, "QRVkStrasse" + s, [this] { return Field(SQLAP_L, "STRASSE"); },
              {x + 140, 290, 340})
        .SetFitFloor(kFitFloor);
    kSaleBands
        .Expr(detail, "QRVkOrt" + s,
              [this] { return Field(SQLAP_L, "PLZ") + " " + Field(SQLAP_L, "ORT"); },
              {x + 140, 308, 340})
        .SetFitFloor(kFitFloor);
    kSaleBands.Expr(detail, "QRRegVetNr" + s, [this] { return Field(SQLAP_L, "REGVETNR"); },
                    {x + 140, 326, 340});
    kSaleBands.Shape(detail, "QRLinie2_" + s, rpt::qrsHorLine, {x, 350, 480, 2});
    kSaleBands.Label(detail, "QRLKaeufer" + s, "Käufer:", {x, 358, 130},
                     {.size = 10, .bold = true});
    // These fields come from the animal's VERKTIERE row, which is why the desk calls Drucken after
    // Sell and not before.
    kSaleBands
        .Expr(detail, "QRKaeufer" + s, [this] { return Field(SQLAP_L, "VTNAME"); },
              {x + 140, 358, 340}, {.size = 10, .bold = true})
        .SetFitFloor(kFitFloor);
    kSaleBands
        .Expr(detail, "QRKfStrasse" + s, [this] { return Field(SQLAP_L, "VTSTRASSE"); },
              {x + 140, 376, 340}, {.size = 10, .bold = true})
        .SetFitFloor(kFitFloor);
    kSaleBands
        .Expr(detail, "QRKfOrt" + s,
              [this] { return Field(SQLAP_L, "VTPLZ") + " " + Field(SQLAP_L, "VTORT"); },
              {x + 140, 394, 340}, {.size = 10, .bold = true})
        .SetFitFloor(kFitFloor);
    kSaleBands.Expr(detail, "QRKaeuferNr" + s, [this] { return Field(SQLAP_L, "VTKAEUFERNR"); },
                    {x + 140, 414, 200}, {.size = 16, .bold = true});
    kSaleBands.Shape(detail, "QRLinie3_" + s, rpt::qrsHorLine, {x, 442, 480, 2});
  }
  // Outside the loop and placed at kHalf, so that receipt and signature appear on the right half
  // only, the one that is handed over.
  kSaleBands.Label(detail, "QREmpfang",
                   "Hiermit bestätigt der Käufer den Empfang des oben bezeichneten Tieres",
                   {kHalf, 460, 480}, {.size = 9});
  kSaleBands.Shape(detail, "QRUnterschrift", rpt::qrsHorLine, {kHalf, 530, 480, 2});
  kSaleBands.Label(detail, "QRLUnterschrift", "(Unterschrift des Käufers)", {kHalf, 536, 480},
                   {.size = 9});
}

// Prints the certificate of one cage. The parameters are set in a callback that captures by
// reference, which holds because RunReport is called before this method returns. The caller
// decides through on_empty what happens when no record is found.
bool TFTvkDirektBelegeA4::Drucken(const TCage& cage, const std::function<void()>& on_empty) {
  rpt::TReportCall call;
  call.report = &QRTvkDirektBelegeA4;
  call.query = &SQLAP_L;
  call.set_params = [&] {
    SQLAP_L.ParamByName("pakaefignr").SetAsInteger(cage.number);
    // A cage without a letter is looked up with one blank, matching what TFTvkDirekt::Cage
    // delivers; the SQL compares the letter for equality.
    SQLAP_L.ParamByName("pakaefigalpha").SetAsString(cage.letter.empty() ? " " : cage.letter);
  };
  call.on_empty = on_empty;
  call.output = rpt::TReportOutput::kDirectPrint;
  return rpt::RunReport(call);
}

// Like the certificate's form, it is set up once and used for many buyers, so whatever belongs to
// a single print is set in BeforePrint.
TFTvkDirektBelegeAL::TFTvkDirektBelegeAL() {
  SQLTvkBelege.SetDatabaseName(kAliasShow);
  SQLTvkBelege.SetSQL(kReceiptSql);
  SQLKonda1.SetDatabaseName(kAliasShow);
  SQLKonda1.SetSQL("select PROV_TVK from KONDA1");
  QRTvkDirektBelegeAL.Page().SetPaperSize(rpt::psA4);
  QRTvkDirektBelegeAL.Page().SetOrientation(rpt::poPortrait);
  BuildBands();
  // The sums are members and outlive a print; without this reset the next buyer's receipt would go
  // on adding to the last one's total.
  QRTvkDirektBelegeAL.BeforePrint = [this](rpt::TQuickRep&, bool&) {
    FSumme = 0;
    FSummeNetto = 0;
    // Closed before opening, so that the rate is fetched again and a change in KONDA1 counts from
    // the next receipt on.
    SQLKonda1.Close();
    SQLKonda1.Open();
    // Without a row in KONDA1 the rate is 0: the commission comes to nothing and the net price
    // equals the price.
    rate_ = SQLKonda1.IsEmpty() ? 0.0 : SQLKonda1.FieldByName("PROV_TVK").AsFloat();
    SQLKonda1.Close();
  };
  if (!FTvkDirektBelegeAL) FTvkDirektBelegeAL = this;
}

TFTvkDirektBelegeAL::~TFTvkDirektBelegeAL() {
  if (FTvkDirektBelegeAL == this) FTvkDirektBelegeAL = nullptr;
}

// The page header repeats buyer and column heads on each page, the detail band prints one line per
// animal, and the summary closes with the total. The buyer's data is read from the current sale
// row, as the query delivers no separate buyer record.
void TFTvkDirektBelegeAL::BuildBands() {
  rpt::TQRBand& header = QRTvkDirektBelegeAL.AddBand("QRBdKopf", rpt::rbPageHeader);
  header.SetHeight(170);
  kSaleBands.Label(header, "QRTitel", "Abrechnungsbeleg für die Ausstellungsleitung", {0, 0, 500},
                   {.size = 12, .bold = true});
  kSaleBands.Label(header, "QRLKaeufer", "Käufer:", {0, 30, 80}, {.size = 12, .bold = true});
  kSaleBands.Expr(header, "QRKaeuferNr", [this] { return Field(SQLTvkBelege, "VTKAEUFERNR"); },
                  {90, 30, 120}, {.size = 12, .bold = true});
  kSaleBands.Expr(header, "QRName", [this] { return Field(SQLTvkBelege, "VTNAME"); }, {0, 54, 400});
  kSaleBands.Expr(header, "QRStrasse", [this] { return Field(SQLTvkBelege, "VTSTRASSE"); },
                  {0, 72, 400});
  kSaleBands.Expr(
      header, "QROrt",
      [this] { return Field(SQLTvkBelege, "VTPLZ") + " " + Field(SQLTvkBelege, "VTORT"); },
      {0, 90, 400});
  kSaleBands.Label(header, "QRLDatum", "Verkaufsdatum:", {0, 114, 120});
  rpt::TQRSysData& date = header.Add<rpt::TQRSysData>("QRDatum");
  date.SetData(rpt::qrsDate);
  date.SetBounds(130, 114, 120, 18);
  const char* heads[] = {"Katalog-Nr:", "Verkaufspreis EUR", "Provision-Satz", "Provision", "Nettopreis"};
  // Columns start at 0, 140, 280, 420 and 560. The detail cells and the total repeat these
  // positions as plain numbers, so a column moved here has to be moved there as well.
  for (int i = 0; i < 5; ++i)
    kSaleBands.Label(header, "QRSpalte" + std::to_string(i), heads[i], {i * 140, 142, 136},
                     {.size = 10, .bold = true});
  kSaleBands.Shape(header, "QRLinieKopf", rpt::qrsHorLine, {0, 164, 700, 2});

  rpt::TQRBand& detail = QRTvkDirektBelegeAL.AddBand("QRBdTier", rpt::rbDetail);
  detail.SetHeight(20);
  // Reads the price of whichever record is current when it is called. The lambdas below copy it,
  // since this local is gone by the time they run.
  auto price = [this] { return static_cast<double>(SQLTvkBelege.FieldByName("VK_PREIS").AsInteger()); };
  kSaleBands.Expr(detail, "QRKaefig",
                  [this] {
                    return CageText(SQLTvkBelege.FieldByName("VTKAEFIGNR").AsInteger(),
                                    Field(SQLTvkBelege, "VTKAEFIGALPHA"));
                  },
                  {0, 0, 120});
  kSaleBands.Expr(detail, "QRPreis", [price] { return Euro(price()); }, {140, 0, 120})
      .SetAlignment(rpt::taRightJustify);
  // The rate goes through Euro merely for its number format: a rate of 10 prints as "- 10,00 %".
  kSaleBands.Expr(detail, "QRSatz", [this] { return "- " + Euro(rate_) + " %"; }, {280, 0, 120})
      .SetAlignment(rpt::taRightJustify);
  // The rate is a percentage: a price of 40 at a rate of 10 gives 40 * 10 / 100 = 4 commission,
  // and the next column shows 40 - 4 = 36.
  kSaleBands
      .Expr(detail, "QRProvision", [this, price] { return Euro(price() * rate_ / 100.0); },
            {420, 0, 120})
      .SetAlignment(rpt::taRightJustify);
  kSaleBands
      .Expr(detail, "QRNetto", [this, price] { return Euro(price() - price() * rate_ / 100.0); },
            {560, 0, 120})
      .SetAlignment(rpt::taRightJustify);
  // Adds an animal once its line is on paper; a band that was not printed is left out, so the
  // total matches the lines above it. Animals at 25 and 40 make FSumme 65.
  detail.AfterPrint = [this, price](rpt::TQRCustomBand&, bool printed) {
    if (!printed) return;
    FSumme += price();
    FSummeNetto += price() - price() * rate_ / 100.0;
  };

  // Printed after the last detail line, when FSumme is complete. The expression has to read it at
  // that moment, as its value is still 0 while the bands are built.
  rpt::TQRBand& summary = QRTvkDirektBelegeAL.AddBand("QRBdSumme", rpt::rbSummary);
  summary.SetHeight(30);
  kSaleBands.Shape(summary, "QRLinieSumme", rpt::qrsHorLine, {0, 2, 700, 2});
  kSaleBands.Label(summary, "QRLSumme", "Summe:", {0, 8, 120}, {.size = 12, .bold = true});
  kSaleBands
      .Expr(summary, "QRSumme", [this] { return Euro(FSumme); }, {140, 8, 120},
            {.size = 12, .bold = true})
      .SetAlignment(rpt::taRightJustify);
}

// Prints the unprinted sales of one buyer. It does not mark them itself: the desk calls
// MarkPrinted afterwards, because rows marked 'J' would no longer be found by the query.
bool TFTvkDirektBelegeAL::Drucken(int buyer_number, const std::function<void()>& on_empty) {
  rpt::TReportCall call;
  call.report = &QRTvkDirektBelegeAL;
  call.query = &SQLTvkBelege;
  call.set_params = [&] { SQLTvkBelege.ParamByName("pakaeufernr").SetAsInteger(buyer_number); };
  call.on_empty = on_empty;
  call.output = rpt::TReportOutput::kDirectPrint;
  return rpt::RunReport(call);
}

}  // namespace kw
