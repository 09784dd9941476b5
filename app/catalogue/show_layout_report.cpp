/*
 * Prints the show layout from one pass over a query sorted by cage number. Nested groups for
 * department, group, breed, colour and sex break as the rows pass. Header events remember the
 * first cage and the breed's cage size, the detail event hands the row to counts_, and footer
 * events read the group's last row and take the counts gathered so far. The handlers share their
 * state through members, so they rely on the report firing them in that order. Ausgeben fills the
 * cage sizes before the query opens, and SchauaufstellungAusgeben runs it on the instance
 * registered in FSAS.
 */
#include "app/catalogue/show_layout_report.h"

#include "app/catalogue/catalogue_order.h"
#include "app/core/aliases.h"
#include "platform/db/field.h"
#include "platform/report/band_writer.h"
#include "platform/report/report_bands.h"
#include "platform/report/report_controls.h"
#include "platform/rtl/utf8_string.h"
#include "platform/ui/application.h"

namespace kw {
namespace {

// The cage number leads the sort, so a group's first row holds its lowest cage and its last row
// its highest; the von and bis columns rest on that. A class whose cages are interrupted by
// another class therefore gets one line per stretch, each with its own range and count. The outer
// join keeps animals whose department has no entry in ABTEILUNG.
constexpr const char* kSql =
    "select GRUPPE, RASSE, FARBE, RASSETEXT, FARBETEXT, GRUPPETEXT, KEY2_ABT, KEY2_GRUPPE, KEY2_RASSE, KEY2_FARBE,\n"
    "  KEY2_GESCHLECHT, KEY2_FOLGE, KEY1_AUSNR, KEY1_POSNR, KEY3_KAEFIGNR, KEY3_KAEFIGALPHA, KAEFIGGROESSE, ABTNR, TEXT\n"
    "from AUSPOS left outer join ABTEILUNG on (ABTEILUNG.ABTNR = AUSPOS.KEY2_ABT)\n"
    "order by KEY3_KAEFIGNR, KEY3_KAEFIGALPHA, KEY2_ABT, KEY2_GRUPPE, KEY2_RASSE, KEY2_FARBE, KEY2_GESCHLECHT";

// Columns of the colour lines, in layout units from the left margin.
constexpr double kKeys = 0, kVon = 150, kBis = 205, kText = 265, kGesamt = 480, kFarbe = 540, kRasse = 600,
                 kGruppe = 660;
// Long texts print smaller, down to this size, and then on further lines.
constexpr double kFitFloor = 6;

// Texts stand in layout units, each line 8 units higher than its size.
const rpt::TBandWriter kShowBands({.line_height = [](double points) { return points + 8; }});

// Adds an empty, right-aligned label 50 units wide for an event to fill. The width has to fit the
// column constants: von covers 150 to 200, bis 205 to 255, and the text starts at 265.
rpt::TQRLabel& Number(rpt::TQRCustomBand& band, const std::string& name, double left, double top, bool bold = false) {
  rpt::TQRLabel& label = kShowBands.Label(band, name, "", {left, top, 50}, {.bold = bold});
  label.SetAlignment(rpt::taRightJustify);
  return label;
}

}  // namespace

TFSAS::TFSAS(TSqlExecutor& executor) : executor_(executor) {
  SQLSAS.SetDatabaseName(kAliasShow);
  SQLSAS.SetSQL(kSql);
  QRSAS.Page().SetPaperSize(rpt::psA4);
  QRSAS.Page().SetOrientation(rpt::poPortrait);
  for (double* margin : {&QRSAS.Page().top_margin_mm, &QRSAS.Page().bottom_margin_mm,
                         &QRSAS.Page().left_margin_mm, &QRSAS.Page().right_margin_mm})
    *margin = 10;
  BuildBands();
  // The first instance alive becomes the one the windows print with; a later one, such as a second
  // report object, does not replace it.
  if (!FSAS) FSAS = this;
}

// Clears the global pointer only if it points to this object, so destroying a second instance
// leaves the registered one in place.
TFSAS::~TFSAS() {
  if (FSAS == this) FSAS = nullptr;
}

// Cuts trailing blanks, so that padded column values can be joined and compared: the key line
// reads "1 030 010 012" with single blanks between the parts.
std::string TFSAS::Field(const char* name) { return rtl::TrimRight(SQLSAS.FieldByName(name).AsString()); }
int TFSAS::IntField(const char* name) { return SQLSAS.FieldByName(name).AsInteger(); }

// Runs once, from the constructor. It creates the bands and hangs the events on them; the texts
// that depend on rows are set later, during each run. The handlers keep pointers or references to
// labels that live in QRSAS, so they must not outlive the report.
void TFSAS::BuildBands() {
  rpt::TQRBand& header = QRSAS.AddBand("QRBdKopfzeile", rpt::rbPageHeader);
  header.SetHeight(92);
  kShowBands.Label(header, "QRLSchauaufstellung", "Schauaufstellung", {0, 0, 300},
               {.size = 14, .bold = true});
  rpt::TQRSysData& page = header.Add<rpt::TQRSysData>("QRSysSeite");
  page.SetText("Seite: ");
  page.SetAlignment(rpt::taRightJustify);
  page.SetBounds(518, 0, 200, 20);
  rpt::TQRDBText& department = header.Add<rpt::TQRDBText>("QRDBTextAbt");
  department.SetDataSet(&SQLSAS);
  department.SetDataField("TEXT");
  department.SetBounds(0, 24, 400, 22);
  department.Font().bold = true;
  department.Font().size = 14;
  page_department_ = &department;
  kShowBands.Label(header, "QRLSpalten", "Abt Gruppe Rasse Farbe", {kKeys, 52, 145});
  kShowBands.Label(header, "QRLKaefig", "Käfig-Nr von bis", {kVon + 10, 52, 110}, {.bold = true});
  // Starts empty. The breed header fills it and the breed footer empties it again, so a page
  // header printed in between, after a page break inside a breed, carries the breed's name.
  page_breed_ = &kShowBands.Label(header, "QRLRasseKopf", "", {kText, 52, 230}, {.bold = true});
  QRSAS.LayoutAllowances().AllowEmptyTitle("QRLRasseKopf", "names the breed only while one runs on from the page before");
  kShowBands.Label(header, "QRLAnzahl", "A  n  z  a  h  l", {kFarbe, 46, 170});
  kShowBands.Label(header, "QRLAnzahlSpalten", "Farbe   Rasse  Gruppe  ", {kFarbe, 64, 170});

  rpt::TQRGroup& abt = QRSAS.AddGroup("QRBdAbtKopf");
  abt.SetExpression("KEY2_ABT");
  abt.SetForceNewPage(true);
  abt.SetHeight(28);
  kShowBands.Label(abt, "QRLAbteilung", "Abteilung:", {0, 4, 80});
  rpt::TQRDBText& abt_key = abt.Add<rpt::TQRDBText>("QRDBAbt");
  abt_key.SetDataSet(&SQLSAS);
  abt_key.SetDataField("KEY2_ABT");
  abt_key.SetBounds(84, 4, 30, 18);
  abt_key.Font().bold = true;
  rpt::TQRDBText& abt_text = abt.Add<rpt::TQRDBText>("QRDBAbtText");
  abt_text.SetDataSet(&SQLSAS);
  abt_text.SetDataField("TEXT");
  abt_text.SetBounds(120, 2, 400, 22);
  abt_text.Font().bold = true;
  abt_text.Font().size = 14;

  // Builds a function that joins the current row's fields into one group key. The "|" after each
  // value keeps different splits apart: "1" and "23" give "1|23|", while "12" and "3" give
  // "12|3|". Each inner group lists the outer fields as well, so breed 001 of group 081 followed
  // by breed 001 of group 610 still starts a new breed.
  auto key = [this](std::vector<const char*> fields) {
    return [this, fields = std::move(fields)] {
      std::string value;
      for (const char* f : fields) value += SQLSAS.FieldByName(f).AsString() + "|";
      return value;
    };
  };
  rpt::TQRGroup& grp = QRSAS.AddGroup("QRBdGrpKopf");
  grp.SetExpressionFunc(key({"KEY2_ABT", "KEY2_GRUPPE"}));
  grp.SetHeight(22);
  grp.SetKeepWithNext(true);
  kShowBands.Label(grp, "QRLGruppe", "Gruppe", {0, 2, 60});
  rpt::TQRLabel& grp_text = kShowBands.Label(grp, "QRLGruppeText", "", {64, 2, 400}, {.bold = true});
  // The capture by reference binds to the label itself, not to the local name, so it stays valid
  // after BuildBands returns.
  grp.BeforePrint = [this, &grp_text](rpt::TQRCustomBand&, bool&) { grp_text.SetCaption(Field("GRUPPETEXT")); };

  rpt::TQRGroup& rasse = QRSAS.AddGroup("QRBdRasseKopf");
  rasse.SetExpressionFunc(key({"KEY2_ABT", "KEY2_GRUPPE", "KEY2_RASSE"}));
  rasse.SetHeight(20);
  rasse.SetKeepWithNext(true);
  kShowBands.Label(rasse, "QRLKaefigGroesse", "Käfig-Größe:", {20, 2, 90});
  rpt::TQRLabel& size = kShowBands.Label(rasse, "QRLGroesse", "", {112, 2, 60});
  rpt::TQRLabel& breed = kShowBands.Label(rasse, "QRLRasseText", "", {kText, 2, 300}, {.bold = true});
  // The breed's first row, the one with the lowest cage, decides the cage size for the whole
  // breed. size_text_ keeps it for the detail rows that follow: if a breed starts with an aviary
  // row, its other animals are counted under aviaries too.
  rasse.BeforePrint = [this, &size, &breed](rpt::TQRCustomBand&, bool&) {
    breed.SetCaption(Field("RASSETEXT"));
    page_breed_->SetCaption(Field("RASSETEXT"));
    size_text_ = CageSizeText(Field("KAEFIGGROESSE"), Field("KEY2_GESCHLECHT"));
    size.SetCaption(size_text_);
  };

  rpt::TQRGroup& farbe = QRSAS.AddGroup("QRBdFarbeKopf");
  farbe.SetExpressionFunc(key({"KEY2_ABT", "KEY2_GRUPPE", "KEY2_RASSE", "KEY2_FARBE"}));
  // This header exists for its event only. It notes the colour's first cage and assumes that the
  // colour line will show the range, until a printed sex line takes that over.
  farbe.BeforePrint = [this](rpt::TQRCustomBand&, bool& print) {
    range_start_ = IntField("KEY3_KAEFIGNR");
    colour_range_ = true;
    print = false;
  };
  rpt::TQRGroup& sex = QRSAS.AddGroup("QRBdGeschlechtKopf");
  sex.SetExpressionFunc(key({"KEY2_ABT", "KEY2_GRUPPE", "KEY2_RASSE", "KEY2_FARBE", "KEY2_GESCHLECHT"}));
  sex.BeforePrint = [this](rpt::TQRCustomBand&, bool& print) {
    // With the breakdown, each sex starts a range of its own: cages 1 to 5 of one colour become 1
    // to 3 and 4 to 5. Without it, the start set by the colour header must stand, or the colour
    // line would begin at its last sex, here at 4.
    if (FGeschlecht == "Ja") range_start_ = IntField("KEY3_KAEFIGNR");
    print = false;
  };

  rpt::TQRBand& detail = QRSAS.AddBand("QRBdDetail", rpt::rbDetail);
  // Counts the row although nothing prints. The breed header has to run first, because size_text_
  // must already belong to this row's breed.
  detail.BeforePrint = [this](rpt::TQRCustomBand&, bool& print) {
    counts_.Row(Field("GRUPPE"), Field("KEY2_GESCHLECHT"), size_text_);
    print = false;
  };

  rpt::TQRBand& sex_foot = QRSAS.AddBand("QRBdGeschlechtFuss", rpt::rbGroupFooter);
  sex.SetFooterBand(&sex_foot);
  sex_foot.SetHeight(16);
  sex_foot.SetKeepWithNext(true);
  // Held as pointers because the handler captures by value: [=] on a reference would copy the
  // label, and the captions would go to the copy.
  rpt::TQRLabel* sex_von = &Number(sex_foot, "QRLGeschlVon", kVon, 0);
  rpt::TQRLabel* sex_bis = &Number(sex_foot, "QRLGeschlBis", kBis, 0);
  // A long colour prints smaller rather than run into the sex or the count beside it.
  rpt::TQRLabel* sex_colour = &kShowBands.Label(sex_foot, "QRLGeschlFarbe", "", {kText, 0, 160});
  sex_colour->SetFitFloor(kFitFloor);
  // The colour ends at 265 + 160 = 425, the sex covers 430 to 500, and the count starts at 540.
  rpt::TQRLabel* sex_text = &kShowBands.Label(sex_foot, "QRLGeschlText", "", {kText + 165, 0, 70});
  rpt::TQRLabel* sex_count = &Number(sex_foot, "QRLGeschlAnzahl", kFarbe, 0);
  sex_foot.BeforePrint = [=, this](rpt::TQRCustomBand&, bool& print) {
    sex_colour->SetCaption(Field("FARBETEXT"));
    sex_text->SetCaption(SexKindText(Field("KEY2_GESCHLECHT")));
    sex_von->SetCaption(std::to_string(range_start_));
    sex_bis->SetCaption(std::to_string(IntField("KEY3_KAEFIGNR")));
    // Taken even when the line is not printed, so that a take covers the rows of one sex group in
    // both modes.
    sex_count->SetCaption(std::to_string(counts_.TakeSexGroup()));
    print = FGeschlecht != "Nein";
    // The sex lines have shown the cage ranges, so the colour line that follows leaves its own von
    // and bis empty.
    if (print) colour_range_ = false;
  };

  rpt::TQRBand& colour_foot = QRSAS.AddBand("QRBdFarbeFuss", rpt::rbGroupFooter);
  farbe.SetFooterBand(&colour_foot);
  colour_foot.SetKeepWithNext(true);
  rpt::TQRLabel* keys = &kShowBands.Label(colour_foot, "QRLFarbeKeys", "", {kKeys, 0, 145});
  rpt::TQRLabel* von = &Number(colour_foot, "QRLFarbeVon", kVon, 0, true);
  rpt::TQRLabel* bis = &Number(colour_foot, "QRLFarbeBis", kBis, 0, true);
  rpt::TQRLabel* colour_text = &kShowBands.Label(colour_foot, "QRLFarbeText", "", {kText, 0, 238});
  colour_text->SetFitFloor(kFitFloor);
  rpt::TQRLabel* gesamt = &kShowBands.Label(colour_foot, "QRLGesamt", "gesamt:", {kGesamt, 0, 55});
  rpt::TQRLabel* colour_count = &Number(colour_foot, "QRLFarbeAnzahl", kFarbe, 0);
  // Sets height, widths and caption for both modes on each call, because the same band serves
  // later runs with the other setting. With the breakdown the colour text ends at 265 + 181 = 446,
  // clear of "gesamt:" at 480. Without it the text may run to 503, so "gesamt:" shrinks to width 0
  // and loses its caption. The doubled height leaves a gap below the block of sex lines.
  colour_foot.BeforePrint = [=, this](rpt::TQRCustomBand& band, bool&) {
    const bool breakdown = FGeschlecht != "Nein";
    band.SetHeight(breakdown ? 32 : 16);
    colour_text->SetWidth(breakdown ? 181 : 238);
    gesamt->SetWidth(breakdown ? 55 : 0);
    gesamt->SetCaption(breakdown ? "gesamt:" : "");
    keys->SetCaption(Field("KEY2_ABT") + " " + Field("KEY2_GRUPPE") + " " + Field("KEY2_RASSE") + " " +
                    Field("KEY2_FARBE"));
    von->SetCaption(colour_range_ ? std::to_string(range_start_) : "");
    bis->SetCaption(colour_range_ ? std::to_string(IntField("KEY3_KAEFIGNR")) : "");
    colour_text->SetCaption(Field("FARBETEXT"));
    colour_count->SetCaption(std::to_string(counts_.TakeColour()));
  };

  rpt::TQRBand& breed_foot = QRSAS.AddBand("QRBdRasseFuss", rpt::rbGroupFooter);
  rasse.SetFooterBand(&breed_foot);
  breed_foot.SetHeight(16);
  breed_foot.SetKeepWithNext(true);
  rpt::TQRLabel& breed_count = Number(breed_foot, "QRLRasseAnzahl", kRasse, 0);
  breed_foot.BeforePrint = [&breed_count, this](rpt::TQRCustomBand&, bool&) {
    breed_count.SetCaption(std::to_string(counts_.TakeBreed()));
  };
  // Emptied after printing, not before: if the footer itself moves to a new page, that page's
  // header still names the breed it belongs to.
  breed_foot.AfterPrint = [this](rpt::TQRCustomBand&, bool) { page_breed_->SetCaption(""); };

  rpt::TQRBand& grp_foot = QRSAS.AddBand("QRBdGrpFuss", rpt::rbGroupFooter);
  grp.SetFooterBand(&grp_foot);
  grp_foot.SetHeight(18);
  rpt::TQRLabel& grp_count = Number(grp_foot, "QRLGruppeAnzahl", kGruppe, 0, true);
  grp_foot.BeforePrint = [&grp_count, this](rpt::TQRCustomBand&, bool&) {
    grp_count.SetCaption(std::to_string(counts_.TakeGroup()));
  };

  rpt::TQRBand& abt_foot = QRSAS.AddBand("QRBdAbtFuss", rpt::rbGroupFooter);
  abt.SetFooterBand(&abt_foot);
  abt_foot.SetHeight(200);
  rpt::TQRLabel* abt_sum = &kShowBands.Label(abt_foot, "QRLSummeAbt", "", {0, 4, 500}, {.bold = true});
  std::vector<rpt::TQRLabel*> abt_counts;
  // Shared by the department footer and the summary. The first kKinds captions must stand in the
  // order of TKindCounts::kinds; places 7 and 8 are fixed for eggs and the total.
  const char* lines[] = {"Großgeflügel", "Gänse", "Enten", "Hühner", "Zwerghühner", "Tauben", "Ziergeflügel", "Eier",
                         "Gesamtsumme"};
  for (int i = 0; i < 9; ++i) {
    kShowBands.Label(abt_foot, std::string("QRLAbtArt") + std::to_string(i), lines[i],
                 {40, 26 + 18.0 * i, 120}, {.bold = i == 8});
    abt_counts.push_back(&Number(abt_foot, "QRLAbtAnzahl" + std::to_string(i), 170, 26 + 18.0 * i, i == 8));
  }
  // Reads the department's counts while they are still there; AfterPrint restarts them. The total
  // leaves out eggs and animals of no kind: two ducks, one ornamental bird and one egg entry give
  // 3.
  abt_foot.BeforePrint = [=, this](rpt::TQRCustomBand&, bool&) {
    abt_sum->SetCaption("Summe der Abteilung: " + Field("KEY2_ABT") + " " + Field("TEXT"));
    const TKindCounts& d = counts_.Department();
    for (int i = 0; i < kKinds; ++i) abt_counts[static_cast<std::size_t>(i)]->SetCaption(std::to_string(d.kinds[static_cast<std::size_t>(i)]));
    abt_counts[7]->SetCaption(std::to_string(d.eggs));
    abt_counts[8]->SetCaption(std::to_string(d.total));
  };
  abt_foot.AfterPrint = [this](rpt::TQRCustomBand&, bool) { counts_.StartDepartment(); };

  rpt::TQRBand& summary = QRSAS.AddBand("QRBdGesamt", rpt::rbSummary);
  summary.SetForceNewPage(true);
  summary.SetHeight(240);
  kShowBands.Label(summary, "QRLBenoetigt", "benötigte Käfige", {0, 0, 200}, {.bold = true});
  kShowBands.Label(summary, "QRLSummeAusstellung", "Summe der Ausstellung", {360, 0, 250},
               {.bold = true});
  // The first nine captions pair by position with `order` in the summary event below, so a change
  // to one needs the same change to the other. Places 9 and 10 hold the eggs and the sum.
  const char* sizes[] = {"Volieren", "Stämme", "Ziergeflügel", "100er", "80er", "70er", "60er", "50er", "40er", "Eier",
                         "Summe Käfige: "};
  std::vector<rpt::TQRLabel*> size_counts, show_counts;
  for (int i = 0; i < 11; ++i) {
    kShowBands.Label(summary, "QRLGroesse" + std::to_string(i), sizes[i], {0, 24 + 18.0 * i, 120},
                 {.bold = i == 10});
    size_counts.push_back(&Number(summary, "QRLGroesseAnzahl" + std::to_string(i), 130, 24 + 18.0 * i, i == 10));
  }
  for (int i = 0; i < 9; ++i) {
    kShowBands.Label(summary, "QRLArt" + std::to_string(i), lines[i], {360, 24 + 18.0 * i, 120},
                 {.bold = i == 8});
    show_counts.push_back(&Number(summary, "QRLArtAnzahl" + std::to_string(i), 490, 24 + 18.0 * i, i == 8));
  }
  summary.BeforePrint = [=, this](rpt::TQRCustomBand&, bool&) {
    // Switched off before the summary's page header is printed, which would otherwise show the
    // name of the last department.
    page_department_->SetEnabled(false);
    const auto& s = counts_.Sizes();
    // "Ziergeflügel" stands for the 200 cages.
    const int order[] = {kVoliere, kStamm, k200, k100, k080, k070, k060, k050, k040};
    for (int i = 0; i < 9; ++i) size_counts[static_cast<std::size_t>(i)]->SetCaption(std::to_string(s[static_cast<std::size_t>(order[i])]));
    size_counts[9]->SetCaption(std::to_string(counts_.Show().eggs));
    size_counts[10]->SetCaption(std::to_string(counts_.CagesWithEggs()));
    for (int i = 0; i < kKinds; ++i) show_counts[static_cast<std::size_t>(i)]->SetCaption(std::to_string(counts_.Show().kinds[static_cast<std::size_t>(i)]));
    show_counts[7]->SetCaption(std::to_string(counts_.Show().eggs));
    // Unlike the department footers, this total includes the eggs: 13 animals and 1 egg entry
    // print as 14.
    show_counts[8]->SetCaption(std::to_string(counts_.ShowTotalWithEggs()));
  };

  // Puts the state back before each run, since the same object is previewed and printed
  // repeatedly. Without this the counts would add up from run to run, and the department name,
  // disabled by the last summary, would stay missing.
  QRSAS.BeforePrint = [this](rpt::TQuickRep&, bool&) {
    page_department_->SetEnabled(true);
    page_breed_->SetCaption("");
    counts_ = TShowLayoutCounts{};
    size_text_.clear();
    range_start_ = 0;
    colour_range_ = true;
  };
}

bool TFSAS::Ausgeben(rpt::TReportOutput output, const std::function<void()>& on_empty) {
  // Has to finish before RunReport opens the query, or the rows read would still lack the new
  // sizes. If it throws, no report is started.
  FillCageSizes(executor_);
  rpt::TReportCall call;
  call.report = &QRSAS;
  call.query = &SQLSAS;
  call.on_empty = on_empty;
  call.output = output;
  return rpt::RunReport(call);
}

// Does nothing when no report object is registered. The breakdown setting stays in FSAS after the
// call, so it is set anew each time. Exceptions from filling the sizes or from the report end here
// in the application's error handler and do not reach the calling window.
void SchauaufstellungAusgeben(bool geschlecht, rpt::TReportOutput output) {
  if (!FSAS) return;
  FSAS->FGeschlecht = geschlecht ? "Ja" : "Nein";
  try {
    FSAS->Ausgeben(output, [] { ui::ShowMessage("keine Ausstellungsdaten vorhanden"); });
  } catch (const std::exception& error) {
    ui::Application().HandleException(error);
  }
}

}  // namespace kw
