/*
 * Lays out and prints the judging list for both paper forms from one Build, whose flag selects
 * paper, margins, positions and fonts. Build sets the query, the bands and their handlers once, in
 * the constructor; Ausgeben then only binds the name range and runs the report. While printing,
 * the handler of the block group decides for each block break whether a page starts and which
 * headings may print, and leaves that in heading_. The heading groups read these flags, and the
 * detail band sets them back after each row.
 */
#include "app/judges/judging_list.h"

#include "app/core/aliases.h"
#include "platform/report/report_bands.h"
#include "platform/report/units.h"
#include "platform/ui/application.h"

namespace kw {

// The writer is built on the first call and shared by all later ones, so its settings hold for
// each print program that uses it. A length of 25.4 mm becomes 96 layout units.
const rpt::TBandWriter& PrintBands() {
  static const rpt::TBandWriter writer({.length = PrintMm,
                                        .line_height = [](double points) { return rpt::PointsToUnits(points) * 1.2; },
                                        .font = kPrintSans});
  return writer;
}

TFPRListA4::TFPRListA4(bool continuous) { Build(continuous); }

// Gives up the global only if it points to this object, so destroying a second instance leaves the
// first one reachable.
TFPRListA4::~TFPRListA4() {
  if (FPRListA4 == this) FPRListA4 = nullptr;
}

// The base constructor does the whole layout; with true it leaves FPRListA4 alone, so this object
// registers only as FPRList, and only if no earlier instance has.
TFPRList::TFPRList() : TFPRListA4(true) {
  if (!FPRList) FPRList = this;
}

TFPRList::~TFPRList() {
  if (FPRList == this) FPRList = nullptr;
}

void TFPRListA4::Build(bool continuous) {
  // The sort by PR_NAME comes first because the groups and the page header rely on a judge's rows
  // standing together. Rows without a matching block start carry a null KAEFIG_VON, which the
  // block group tests.
  SQLPRList.SetDatabaseName(kAliasShow);
  // A block start joins only the judge's own range, so a cage where two ranges start is listed
  // once and another judge's range start breaks no page.
  SQLPRList.SetSQL(
      "select KEY2_GRUPPE, KEY2_RASSE, KEY2_FARBE, KEY2_GESCHLECHT, KEY3_KAEFIGNR, KEY3_KAEFIGALPHA,\n"
      " GRUPPE, RASSE, FARBE, RASSETEXT, FARBETEXT, PR_NAME, PREINT_NAME, KAEFIG_VON\n"
      "from AUSPOS left join PREINT on KAEFIG_VON = KEY3_KAEFIGNR and PREINT_NAME = PR_NAME\n"
      "where PR_NAME >= :paprname_von and PR_NAME <= :paprname_bis\n"
      "order by PR_NAME, KEY3_KAEFIGNR, KEY3_KAEFIGALPHA");
  QRPRList.SetDataSet(&SQLPRList);
  rpt::TPageSetup& page = QRPRList.Page();
  if (continuous) {
    page.SetCustomPaper(210, 304.8);
    page.top_margin_mm = 10;
    page.bottom_margin_mm = 30;
    page.left_margin_mm = 0;
    page.right_margin_mm = 10;
  } else {
    page.SetPaperSize(rpt::psA4);
    page.top_margin_mm = page.bottom_margin_mm = page.left_margin_mm = page.right_margin_mm = 10;
  }
  page.SetOrientation(rpt::poPortrait);
  page.SetColumns(2);
  // Half the printable width: 210 less 10 on the right leaves 200, so 100 for the continuous form;
  // 210 less 10 on both sides leaves 190, so 95 for A4.
  const double column_mm = continuous ? 100 : 95;

  rpt::TQRBand& header = QRPRList.AddBand("PageHeaderBand1", rpt::rbPageHeader);
  header.SetHeightMm(continuous ? 10 : 12);
  if (continuous) {
    PrintBands().Field(header, "QRPR_NAME", SQLPRList, "PR_NAME", {0, 1, 80}, {.size = PrintPx(19), .bold = true});
  } else {
    PrintBands().Label(header, "QRLPreisrichter", "Preisrichter-", {0, 1, 35}, {.size = PrintPx(19), .bold = true});
    PrintBands().Label(header, "QRLBewertungsliste", "Bewertungsliste", {35, 1, 45},
                       {.size = PrintPx(19), .bold = true});
    PrintBands().Field(header, "QRPR_NAME", SQLPRList, "PR_NAME", {90, 1, 90}, {.size = PrintPx(19), .bold = true});
    PrintBands().Rule(header, "QRShapeKopf", 0, 10, 190);
  }

  // Group on the block start: prints (no height) only at a block start, and then starts a page.
  rpt::TQRGroup& block = QRPRList.AddGroup("QRGroupKaefigVon");
  block.SetExpression("KAEFIG_VON");
  block.SetHeight(0);
  block.SetForceNewPage(true);
  // With a block from cage 1, KAEFIG_VON is 1 at cage 1 and null at cage 2, so the group breaks at
  // both. At cage 1 the four keys are stored, all headings are allowed and a page starts. At cage
  // 2 print is false, so no page starts, and a heading is allowed only where its key differs from
  // cage 1: with the same breed and another colour, breed stays off and colour prints.
  block.BeforePrint = [this](rpt::TQRCustomBand&, bool& print) {
    static const char* const kKeys[] = {"KEY2_GRUPPE", "KEY2_RASSE", "KEY2_FARBE", "KEY2_GESCHLECHT"};
    const bool start = !SQLPRList.FieldByName("KAEFIG_VON").IsNull();
    for (int i = 0; i < 4; ++i) {
      const std::string key = SQLPRList.FieldByName(kKeys[i]).AsString();
      if (start) block_keys_[i] = key;
      // The row after a block start breaks the group again: its headings printed already.
      heading_[i] = start || key != block_keys_[i];
    }
    print = start;
  };
  // The flag is the index into heading_ and must match the position of the same key in kKeys
  // above. The groups are added after the block group, whose handler has to set the flags first.
  const auto heading_group = [&](const char* name, const char* field, int flag) -> rpt::TQRGroup& {
    rpt::TQRGroup& group = QRPRList.AddGroup(name);
    group.SetExpression(field);
    group.SetKeepWithNext(true);
    group.BeforePrint = [this, flag](rpt::TQRCustomBand&, bool& print) { print = heading_[flag]; };
    return group;
  };
  rpt::TQRGroup& group = heading_group("QRGroupGruppe", "KEY2_GRUPPE", 0);
  // Without height or text, this level serves for its break only and shows no heading.
  group.SetHeight(0);
  const double heading_px = 13;
  const auto centred = [&](rpt::TQRCustomBand& band, const std::string& field) {
    rpt::TQRDBText& text = PrintBands().Field(band, "QR" + field, SQLPRList, field, {0, 0.5, column_mm},
                                              {.size = PrintPx(heading_px), .bold = true});
    text.SetAlignment(rpt::taCenter);
    if (continuous) text.Font().name = kPrintMono;
  };
  rpt::TQRGroup& breed = heading_group("QRGroupRasse", "KEY2_RASSE", 1);
  breed.SetHeightMm(5.5);
  centred(breed, "RASSETEXT");
  rpt::TQRGroup& colour = heading_group("QRGroupFarbe", "KEY2_FARBE", 2);
  colour.SetHeightMm(5.5);
  centred(colour, "FARBETEXT");
  rpt::TQRGroup& sex = heading_group("QRGroupGeschlecht", "KEY2_GESCHLECHT", 3);
  sex.SetHeightMm(5.5);
  // Created empty, since the text depends on the row; the handler below fills it before each
  // print.
  sex_text_ = &PrintBands().Label(sex, "QRLGeschlecht", "", {continuous ? 0 : 8.5, 0.5, column_mm},
                                  {.size = PrintPx(heading_px), .bold = true});
  if (continuous) {
    sex_text_->SetAlignment(rpt::taCenter);
    sex_text_->Font().name = kPrintMono;
  }
  // Replaces the handler that heading_group installed, so it has to repeat the test of the flag
  // itself.
  sex.BeforePrint = [this](rpt::TQRCustomBand&, bool& print) {
    sex_text_->SetCaption(SexKindText(SQLPRList.FieldByName("KEY2_GESCHLECHT").AsString()));
    print = heading_[3];
  };

  rpt::TQRBand& detail = QRPRList.AddBand("DetailBand1", rpt::rbDetail);
  detail.SetHeightMm(6);
  rpt::TQRDBText& cage = PrintBands().Field(detail, "QRKEY3_KAEFIGNR", SQLPRList, "KEY3_KAEFIGNR",
                                            {continuous ? 2.1 : 8.5, 0.5, 15}, {.size = PrintPx(13)});
  cage.Font().name = kPrintMono;
  rpt::TQRDBText& letter = PrintBands().Field(detail, "QRKEY3_KAEFIGALPHA", SQLPRList, "KEY3_KAEFIGALPHA",
                                              {continuous ? 20.1 : 26.5, 0.5, 6}, {.size = PrintPx(13)});
  letter.Font().name = kPrintMono;
  if (!continuous) {
    // The line near the bottom of the 6 mm row and the two side lines over its full height join
    // from row to row into a ruled table.
    PrintBands().Rule(detail, "QRShapeZeile", 0, 5.8, column_mm);
    PrintBands().VerticalRule(detail, "QRShapeLinks", 0, 0, 6);
    PrintBands().VerticalRule(detail, "QRShapeRechts", column_mm, 0, 6);
  }
  // Limits the suppression to the one row after a block start. From the next row on, a change of
  // key alone brings its heading, even back to the key the block began with.
  detail.AfterPrint = [this](rpt::TQRCustomBand&, bool) {
    for (bool& flag : heading_) flag = true;
  };
  // The continuous form passes here too, through its base constructor, and must not be taken for
  // the A4 list.
  if (!continuous && !FPRListA4) FPRListA4 = this;
}

bool TFPRListA4::Ausgeben(const TJudgePrintSettings& settings, rpt::TReportOutput output) {
  // Widened in a copy, so the caller's settings keep their empty range.
  TJudgePrintSettings range = settings;
  range.WidenEmptyRange();
  rpt::TReportCall call;
  call.report = &QRPRList;
  call.query = &SQLPRList;
  // Captures the local range by reference, so the call is usable only until this method returns.
  // Both bounds are inclusive: the same name in both selects one judge.
  call.set_params = [&] {
    SQLPRList.ParamByName("paprname_von").SetAsString(range.name_from);
    SQLPRList.ParamByName("paprname_bis").SetAsString(range.name_to);
  };
  call.on_empty = [] { ui::ShowMessage("keine Daten vorhanden"); };
  call.output = output;
  return rpt::RunReport(call);
}

}  // namespace kw
