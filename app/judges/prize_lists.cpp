/*
 * Lays out and prints three reports about the judges: their prize lines, a distribution list to be
 * signed, and a variant of that list with another layout. The constructors build the bands once
 * and keep pointers to the labels whose text changes; BeforePrint handlers fill these for the
 * current query row. Ausgeben sets the name range and runs the report. For the two distribution
 * lists it first loads the lines, finds the longest list in the range and adds the bands for that
 * many pages; a judge who needs fewer has the surplus bands suppressed while printing.
 */
#include "app/judges/prize_lists.h"

#include <algorithm>

#include "app/core/aliases.h"
#include "app/core/main_window.h"
#include "app/core/message_box.h"
#include "app/judges/judging_list.h"
#include "app/judges/prize_store.h"
#include "platform/report/report_bands.h"
#include "platform/rtl/convert.h"
#include "platform/ui/application.h"

namespace kw {

// Gives an empty title when there is no main window. The reports call it from BeforePrint, so a
// title changed after construction is still printed correctly.
std::string ShowTitle() { return FVeradirad ? FVeradirad->LAusstellung.Caption() : std::string(); }

namespace {

// "Sie bewerten folgende Rassen/Farben: insgesamt" with the judge's total and his breeds.
struct TBreedSummary {
  int total = 0;
  // Entries joined as "Rasse020 Farbe030 (10), ", with the separator after the last one too.
  std::string text;
};

// A judge without an entry yields a total of 0 and an empty text, so his page prints without
// breeds.
TBreedSummary BreedSummary(const std::map<int, std::vector<TJudgeBreed>>& breeds, int judge) {
  TBreedSummary summary;
  const auto found = breeds.find(judge);
  if (found == breeds.end()) return summary;
  for (const TJudgeBreed& breed : found->second) {
    summary.total += breed.animals;
    summary.text += breed.text + " (" + std::to_string(breed.animals) + "), ";
  }
  return summary;
}

// Hands back the two controls whose content differs from judge to judge; the rest is fixed text.
// The total sits right-justified between the two captions so that they read as one sentence.
void AddBreedLines(rpt::TQRCustomBand& band, rpt::TQRLabel*& total, rpt::TQRMemo*& breeds) {
  PrintBands().Label(band, "QRLSieBewerten", "Sie bewerten folgende Rassen/Farben: insgesamt", {0, 1, 110},
                     {.size = PrintPx(15)});
  total = &PrintBands().Label(band, "QRLGesamt", "", {112, 1, 14}, {.size = PrintPx(15), .bold = true});
  total->SetAlignment(rpt::taRightJustify);
  PrintBands().Label(band, "QRLTiere", "Tiere.", {128, 1, 20}, {.size = PrintPx(15)});
  breeds = &band.Add<rpt::TQRMemo>("QRMRassen");
  // Five millimetres is only the starting height: with word wrap and auto stretch on, a long breed
  // text grows downwards.
  breeds->SetBounds(PrintMm(0), PrintMm(7), PrintMm(190), PrintMm(5));
  breeds->Font().name = kPrintSans;
  breeds->Font().size = PrintPx(13);
  breeds->SetWordWrap(true);
  breeds->SetAutoStretch(true);
}

// Every judge's prize lines with a designation, by judge.
std::map<int, std::vector<TPrizeSlot>> DesignatedLines(TSqlExecutor& executor) {
  // Slots without a designation are removed, but the judge's entry stays, possibly with an empty
  // list. The order of the remaining slots is unchanged, as erase_if keeps it.
  std::map<int, std::vector<TPrizeSlot>> lines = TPrizeStore(executor).AllSlots();
  for (auto& [judge, slots] : lines)
    std::erase_if(slots, [](const TPrizeSlot& slot) { return slot.designation.empty(); });
  return lines;
}

// Widens a copy, so the caller's settings keep what the user entered. PagesInRange widens in the
// same way; if the two differed, the pages would be counted for other judges than those printed.
void SetJudgeRange(krb::TKRBQuery& query, const TJudgePrintSettings& settings, const char* from, const char* to) {
  TJudgePrintSettings range = settings;
  range.WidenEmptyRange();
  query.ParamByName(from).SetAsString(range.name_from);
  query.ParamByName(to).SetAsString(range.name_to);
}

}  // namespace

// Prints one page or more per judge: the group band with his name, a child band with his breeds, a
// child band with the column titles, then a detail line per slot. The order by name and PRP_ID
// keeps a judge's rows together, which the group on PRP_PRID relies on. A slot whose judge is not
// in PRVERPFLICHTET has a null name, fails the range test and is left out despite the left join.
TFQR_PRPreise::TFQR_PRPreise(TSqlExecutor& executor) : executor_(executor) {
  SQLPRP_L.SetDatabaseName(kAliasShow);
  SQLPRP_L.SetSQL(
      "select PRP_ID, PRP_PRID, PRP_ANZAHL, PRP_BEZ, PRP_PREISNR, PRP_PREISNRBIS, PRP_TEXT, PRV_NAME\n"
      "from PRPREISE left join PRVERPFLICHTET on PRV_PRID = PRP_PRID\n"
      "where PRV_NAME >= :paname_von and PRV_NAME <= :paname_bis\n"
      "order by PRV_NAME, PRP_ID");
  QRPRPreise.SetDataSet(&SQLPRP_L);
  QRPRPreise.Page().SetPaperSize(rpt::psA4);

  rpt::TQRBand& header = QRPRPreise.AddBand("PageHeaderBand1", rpt::rbPageHeader);
  header.SetHeightMm(9);
  show_ = &PrintBands().Label(header, "QRLAusstellung", "", {0, 1, 190}, {.size = PrintPx(16), .bold = true});
  header.BeforePrint = [this](rpt::TQRCustomBand&, bool&) { show_->SetCaption(ShowTitle()); };

  rpt::TQRGroup& judge = QRPRPreise.AddGroup("QRGroupPR");
  judge.SetExpression("PRP_PRID");
  judge.SetForceNewPage(true);
  judge.SetHeightMm(8);
  PrintBands().Label(judge, "QRLPreisrichter", "Preisrichter: ", {0, 1, 30}, {.size = PrintPx(16), .bold = true});
  PrintBands().Field(judge, "QRPRV_NAME", SQLPRP_L, "PRV_NAME", {32, 1, 100}, {.size = PrintPx(16), .bold = true});
  rpt::TQRChildBand& breeds = QRPRPreise.AddChildBand("ChildBand1", judge);
  breeds.SetHeightMm(14);
  AddBreedLines(breeds, total_, breeds_memo_);
  // Fills controls that stand in the following child band, so it has to run before that band
  // prints. The judge is taken from the query row the group starts with.
  judge.BeforePrint = [this](rpt::TQRCustomBand&, bool&) {
    const TBreedSummary summary = BreedSummary(breeds_, SQLPRP_L.FieldByName("PRP_PRID").AsInteger());
    total_->SetCaption(std::to_string(summary.total));
    breeds_memo_->SetLines(summary.text);
  };
  // Loads the breeds of all judges once per run, so the group handler looks them up in memory and
  // a repeated print sees fresh data.
  QRPRPreise.BeforePrint = [this](rpt::TQuickRep&, bool&) { breeds_ = AllJudgeBreeds(executor_); };
  rpt::TQRChildBand& titles = QRPRPreise.AddChildBand("ChildBand2", breeds);
  titles.SetHeightMm(7);
  PrintBands().Label(titles, "QRLAnzahl", "Anzahl", {0, 1, 18}, {.size = PrintPx(13), .bold = true});
  PrintBands().Label(titles, "QRLPreis", "Preis", {20, 1, 18}, {.size = PrintPx(13), .bold = true});
  PrintBands().Label(titles, "QRLPreisNr", "Preis-Nr.", {40, 1, 40}, {.size = PrintPx(13), .bold = true});
  PrintBands().Label(titles, "QRLErklaerung", "Erklärung", {85, 1, 100}, {.size = PrintPx(13), .bold = true});
  PrintBands().Rule(titles, "QRShapeTitel", 0, 6.5, 190);

  rpt::TQRBand& detail = QRPRPreise.AddBand("DetailBand1", rpt::rbDetail);
  detail.SetHeightMm(5.5);
  PrintBands()
      .Field(detail, "QRPRP_ANZAHL", SQLPRP_L, "PRP_ANZAHL", {0, 0.5, 15}, {.size = PrintPx(13)})
      .SetAlignment(rpt::taCenter);
  PrintBands().Field(detail, "QRPRP_BEZ", SQLPRP_L, "PRP_BEZ", {20, 0.5, 18}, {.size = PrintPx(13), .bold = true});
  number_ = &PrintBands().Label(detail, "QRLNrVon", "", {40, 0.5, 14}, {.size = PrintPx(13)});
  bis_ = &PrintBands().Label(detail, "QRLBis", "bis", {55, 0.5, 7}, {.size = PrintPx(13)});
  number_to_ = &PrintBands().Label(detail, "QRLNrBis", "", {63, 0.5, 14}, {.size = PrintPx(13)});
  PrintBands().Field(detail, "QRPRP_TEXT", SQLPRP_L, "PRP_TEXT", {85, 0.5, 105}, {.size = PrintPx(13)});
  // Hides blank slots here and not in the query, so their rows still reach the report. Numbers 203
  // and 204 print as "203 bis 204", 203 and 203 as "203", and a zero start leaves the number
  // empty.
  detail.BeforePrint = [this](rpt::TQRCustomBand&, bool& print) {
    print = !SQLPRP_L.FieldByName("PRP_BEZ").AsString().empty();
    const int from = SQLPRP_L.FieldByName("PRP_PREISNR").AsInteger();
    const int to = SQLPRP_L.FieldByName("PRP_PREISNRBIS").AsInteger();
    number_->SetCaption(from != 0 ? std::to_string(from) : std::string());
    const bool range = to != 0 && to != from;
    bis_->SetEnabled(range);
    number_to_->SetCaption(range ? std::to_string(to) : std::string());
  };
  if (!FQR_PRPreise) FQR_PRPreise = this;
}

// Clears the global pointer only if it refers to this report, since a second instance did not take
// it over.
TFQR_PRPreise::~TFQR_PRPreise() {
  if (FQR_PRPreise == this) FQR_PRPreise = nullptr;
}

bool TFQR_PRPreise::Ausgeben(const TJudgePrintSettings& settings, rpt::TReportOutput output) {
  rpt::TReportCall call;
  call.report = &QRPRPreise;
  call.query = &SQLPRP_L;
  // The callback holds the settings by reference, so the call object must not outlive this method.
  call.set_params = [&] { SetJudgeRange(SQLPRP_L, settings, "paname_von", "paname_bis"); };
  call.on_empty = [] {
    ShowNR({"Den ausgewählten Preisrichtern wurden noch keine Preise zugeteilt", "Bitte im Menü Preisrichter die Funktion",
            "\"Preise für alle PR vorbelegen\" aufrufen"});
  };
  call.output = output;
  return rpt::RunReport(call);
}

// ---- distribution list ----

namespace {

constexpr const char* kNotCommitted = "der ausgewählte Preisrichter wurde nicht verpflichtet, bitte Status prüfen";
// Row heights used both to place the slots and to compute the band heights, so a change here moves
// the two together.
constexpr double kGeneralRowMm = 6, kDetailRowMm = 5;

// The pages the longest list of a judge in the settings' range needs.
template <typename TFill>
std::size_t PagesInRange(TSqlExecutor& executor, const TJudgePrintSettings& settings,
                         std::map<int, std::vector<TPrizeSlot>>& lines, TFill fill) {
  // Runs the same fill function that prints later and takes the maximum: lists of 1, 3 and 2 pages
  // give 3. The result is at least 1, even if no judge is in the range. The lookup with [] adds an
  // empty list for a judge without lines.
  TJudgePrintSettings range = settings;
  range.WidenEmptyRange();
  std::size_t pages = 1;
  for (const TSqlRow& row : executor.Query(
           kAliasShow, "select PRV_PRID from PRVERPFLICHTET where prv_name >= :v and prv_name <= :b",
           {{"v", range.name_from}, {"b", range.name_to}}))
    pages = std::max(pages, fill(lines[rtl::StrToIntDef(row[0], 0)]).size());
  return pages;
}

void AddSignatureFooter(rpt::TQuickRep& report, bool memo) {
  rpt::TQRBand& footer = report.AddBand("PageFooterBand1", rpt::rbPageFooter);
  footer.SetHeightMm(18);
  if (memo)
    PrintBands().Label(footer, "QRMHinweis", "Es dürfen nur Preise der AL zurückgegeben werden!", {0, 1, 120},
                       {.size = PrintPx(13), .bold = true});
  PrintBands().Rule(footer, "QRShapeUnterschrift", 0, 12, 70);
  PrintBands().Rule(footer, "QRShapeGeprueft", 110, 12, 70);
  PrintBands().Label(footer, "QRLUnterschrift", "Unterschrift des PR", {0, 13, 70}, {.size = PrintPx(11)});
  PrintBands().Label(footer, "QRLGeprueft", "geprüft durch", {110, 13, 70}, {.size = PrintPx(11)});
}

}  // namespace

// Adds twelve slots in two columns of six, numbered down the first column and then the second:
// with first 13, column 1 and row 2 give slot 13 + 6 + 2 = 21. Labels are appended in that order,
// so position 0 of the vector belongs to slot `first`, as Fill expects.
void TFQR_PRPVListe::AddGeneralBlock(rpt::TQRCustomBand& band, std::vector<rpt::TQRLabel*>& slots, int first,
                                     double top_mm) {
  for (int column = 0; column < 2; ++column) {
    const double left = column * 95.0;
    const std::string suffix = std::to_string(first) + "_" + std::to_string(column);
    PrintBands().Label(band, "QRLGPPreis" + suffix, "Preis / Nr.", {left, top_mm, 30},
                       {.size = PrintPx(13), .bold = true});
    PrintBands().Label(band, "QRLGPKaefig" + suffix, "Käfig-Nr.", {left + 35, top_mm, 25},
                       {.size = PrintPx(13), .bold = true});
    PrintBands().Label(band, "QRLGPBR" + suffix, "BR-Nr.", {left + 62, top_mm, 25},
                       {.size = PrintPx(13), .bold = true});
    for (int row = 0; row < 6; ++row) {
      const int slot = first + column * 6 + row;
      const double top = top_mm + 6 + row * kGeneralRowMm;
      slots.push_back(&PrintBands().Label(band, "QRLGP" + std::to_string(slot) + "_" + band.Name(), "", {left, top, 33},
                                          {.size = PrintPx(13)}));
      // The rule lies 0.8 mm above the end of the row, so it stays clear of the next row's label.
      PrintBands().Rule(band, "QRShapeGP" + std::to_string(slot) + "_" + band.Name(), left, top + kGeneralRowMm - 0.8,
                        88);
    }
  }
}

// Adds 51 slots in three columns of seventeen, numbered column by column from 1: column 2, row 16
// is 2 * 17 + 16 + 1 = 51. The prefix tells the controls of one page from those of another.
void TFQR_PRPVListe::AddDetailBlock(rpt::TQRCustomBand& band, std::vector<rpt::TQRLabel*>& slots,
                                    const std::string& prefix, double top_mm) {
  for (int column = 0; column < 3; ++column) {
    const double left = column * 63.0;
    PrintBands().Label(band, prefix + "Preis" + std::to_string(column), "Preis / Nr.", {left, top_mm, 30},
                       {.size = PrintPx(13), .bold = true});
    PrintBands().Label(band, prefix + "Kaefig" + std::to_string(column), "Käfig-Nr.", {left + 32, top_mm, 28},
                       {.size = PrintPx(13), .bold = true});
    for (int row = 0; row < 17; ++row) {
      const int slot = column * 17 + row + 1;
      const double top = top_mm + 6 + row * kDetailRowMm;
      slots.push_back(
          &PrintBands().Label(band, prefix + std::to_string(slot), "", {left, top, 31}, {.size = PrintPx(13)}));
      PrintBands().Rule(band, prefix + "Linie" + std::to_string(slot), left, top + kDetailRowMm - 0.8, 58);
    }
  }
}

// Builds the first page of a judge: the group band with general slots 1 to 12, a child band with
// 13 to 24 that prints when needed, and the detail band with 51 slots. Later pages are hung on by
// EnsurePages.
TFQR_PRPVListe::TFQR_PRPVListe(TSqlExecutor& executor) : executor_(executor) {
  SQLPRV_L.SetDatabaseName(kAliasShow);
  SQLPRV_L.SetSQL(
      "select * from PRVERPFLICHTET\n"
      "where prv_name >= :paname_von and prv_name <= :paname_bis\n"
      "order by prv_name");
  QRPRPVListe.SetDataSet(&SQLPRV_L);
  QRPRPVListe.Page().SetPaperSize(rpt::psA4);
  QRPRPVListe.Page().top_margin_mm = 5;

  rpt::TQRBand& header = QRPRPVListe.AddBand("PageHeaderBand1", rpt::rbPageHeader);
  header.SetHeightMm(10);
  rpt::TQRLabel* show =
      &PrintBands().Label(header, "QRLAusstellung", "", {0, 1, 100}, {.size = PrintPx(15), .bold = true});
  PrintBands().Label(header, "QRLPreisrichter", "Preisrichter: ", {105, 1, 25}, {.size = PrintPx(15), .bold = true});
  PrintBands().Field(header, "QRPRV_NAME", SQLPRV_L, "PRV_NAME", {131, 1, 60}, {.size = PrintPx(15), .bold = true});
  header.BeforePrint = [show](rpt::TQRCustomBand&, bool&) { show->SetCaption(ShowTitle()); };
  AddSignatureFooter(QRPRPVListe, true);

  rpt::TQRGroup& judge = QRPRPVListe.AddGroup("QRGroupPR");
  judge.SetExpression("PRV_PRID");
  judge.SetForceNewPage(true);
  // Heading 6 mm, six rows of 6 mm and 2 mm of space make 44 mm. The height has to follow the
  // number of rows in AddGeneralBlock.
  judge.SetHeightMm(6 + 6 * kGeneralRowMm + 2);
  AddGeneralBlock(judge, first_general_, 1, 0);
  // Computes the judge's pages once and fills the labels of the two following bands as well,
  // because this handler runs before them. It needs FillDistribution to return at least one page,
  // with 24 general and 51 detail texts.
  judge.BeforePrint = [this](rpt::TQRCustomBand&, bool&) {
    pages_ = FillDistribution(lines_[SQLPRV_L.FieldByName("PRV_PRID").AsInteger()]);
    // Reset for each judge. Further pages count from index 1, so the first of their bands to print
    // finds a different value and starts a new page.
    started_page_ = 0;
    Fill(first_general_, pages_[0].general.data(), 12);
    Fill(continuation_general_, pages_[0].general.data() + 12, 12);
    Fill(first_detail_, pages_[0].detail.data(), 51);
  };
  rpt::TQRChildBand& continuation = QRPRPVListe.AddChildBand("ChildBandGP13", judge);
  continuation.SetForceNewPage(true);
  continuation.SetHeightMm(6 + 6 * kGeneralRowMm + 2);
  AddGeneralBlock(continuation, continuation_general_, 13, 0);
  // A judge who gets by with twelve general slots skips this band, and with it the page break it
  // forces.
  continuation.BeforePrint = [this](rpt::TQRCustomBand&, bool& print) { print = pages_[0].continuation; };

  rpt::TQRBand& detail = QRPRPVListe.AddBand("DetailBand1", rpt::rbDetail);
  detail.SetHeightMm(6 + 17 * kDetailRowMm + 2);
  AddDetailBlock(detail, first_detail_, "QRLD", 0);
  // Marks where the next page is attached; EnsurePages moves it on with each page it adds.
  last_band_ = &detail;
  if (!FQR_PRPVListe) FQR_PRPVListe = this;
}

TFQR_PRPVListe::~TFQR_PRPVListe() {
  if (FQR_PRPVListe == this) FQR_PRPVListe = nullptr;
}

// Copies as many texts as both sides hold. Blank texts are written too, which removes what the
// previous judge left in the labels.
void TFQR_PRPVListe::Fill(std::vector<rpt::TQRLabel*>& slots, const std::string* texts, std::size_t count) {
  for (std::size_t i = 0; i < count && i < slots.size(); ++i) slots[i]->SetCaption(texts[i]);
}

// Adds the bands missing for the given number of pages. Page 1 comes from the constructor, so
// further_.size() + 1 pages exist: a call with 3 on a new report adds "ChildBandSeite2" and
// "ChildBandSeite3", and a later call with 2 adds nothing. Bands are not removed again; their
// handlers suppress them when a judge has fewer pages.
void TFQR_PRPVListe::EnsurePages(std::size_t pages) {
  while (further_.size() + 1 < pages) {
    const std::size_t index = further_.size() + 1;
    const std::string name = "ChildBandSeite" + std::to_string(index + 1);
    further_.emplace_back();
    // Used only while this page is being built. The handlers below look up further_[index - 1]
    // when printing, so they do not depend on where the element lies after further_ has grown.
    TSlots& slots = further_.back();
    // A further page holds the blocks it fills and no empty ones: the general slots 1-12, the
    // general slots 13-24 (only when slot 13 is needed, as on the first page) and the detail
    // slots; the first of them that prints starts the page.
    rpt::TQRChildBand& general = QRPRPVListe.AddChildBand(name, *last_band_);
    general.SetHeightMm(6 + 6 * kGeneralRowMm + 2);
    AddGeneralBlock(general, slots.general, 1, 0);
    rpt::TQRChildBand& continuation = QRPRPVListe.AddChildBand(name + "GP13", general);
    continuation.SetHeightMm(6 + 6 * kGeneralRowMm + 2);
    AddGeneralBlock(continuation, slots.general, 13, 0);
    rpt::TQRChildBand& detail = QRPRPVListe.AddChildBand(name + "Detail", continuation);
    detail.SetHeightMm(6 + 17 * kDetailRowMm + 2);
    AddDetailBlock(detail, slots.detail, "QRLD" + std::to_string(index + 1) + "_", 0);
    const auto filled = [](const std::string* texts, std::size_t count) {
      return std::any_of(texts, texts + count, [](const std::string& text) { return !text.empty(); });
    };
    // Lets the first printing band of a page force the break and the others follow on it. If page
    // index 1 has no general texts, its detail band finds started_page_ 0 and breaks; if the
    // general band has printed, started_page_ is 1 and the detail band stays on the same page. The
    // flag is set both ways because the band is used again for the next judge.
    const auto place = [this, index](rpt::TQRCustomBand& band, bool& print, bool needed) {
      print = needed;
      if (!print) return;
      band.SetForceNewPage(started_page_ != index);
      started_page_ = index;
    };
    // Fills the labels of the whole page, including those of the two bands chained after it, and
    // does so even when this band itself stays out. It therefore has to remain the first band of
    // the page.
    general.BeforePrint = [this, index, place, filled](rpt::TQRCustomBand& band, bool& print) {
      if (index >= pages_.size()) return place(band, print, false);
      Fill(further_[index - 1].general, pages_[index].general.data(), 24);
      Fill(further_[index - 1].detail, pages_[index].detail.data(), 51);
      place(band, print, filled(pages_[index].general.data(), 12));
    };
    // Tests the index again: the general band's handler returns early for a page this judge does
    // not have, and pages_[index] would then be out of range.
    continuation.BeforePrint = [this, index, place](rpt::TQRCustomBand& band, bool& print) {
      place(band, print, index < pages_.size() && pages_[index].continuation);
    };
    detail.BeforePrint = [this, index, place, filled](rpt::TQRCustomBand& band, bool& print) {
      place(band, print, index < pages_.size() && filled(pages_[index].detail.data(), 51));
    };
    last_band_ = &detail;
  }
}

bool TFQR_PRPVListe::Ausgeben(const TJudgePrintSettings& settings, rpt::TReportOutput output) {
  // The order matters: the page count needs the loaded lines, and the bands have to exist before
  // the report runs. The group handler later reads the same lines_, so the count and the print
  // rest on one reading.
  lines_ = DesignatedLines(executor_);
  EnsurePages(PagesInRange(executor_, settings, lines_, FillDistribution));
  rpt::TReportCall call;
  call.report = &QRPRPVListe;
  call.query = &SQLPRV_L;
  call.set_params = [&] { SetJudgeRange(SQLPRV_L, settings, "paname_von", "paname_bis"); };
  call.on_empty = [] { ui::ShowMessage(kNotCommitted); };
  call.output = output;
  return rpt::RunReport(call);
}

// ---- the variant ----

TFQR_PRPVListeKolmsee::TFQR_PRPVListeKolmsee(TSqlExecutor& executor) : executor_(executor) {
  SQLPRV_L.SetDatabaseName(kAliasShow);
  SQLPRV_L.SetSQL(
      "select * from PRVERPFLICHTET\n"
      "where prv_name >= :paname_von and prv_name <= :paname_bis\n"
      "order by prv_name");
  QRPRPVListeKolmsee.SetDataSet(&SQLPRV_L);
  rpt::TPageSetup& page = QRPRPVListeKolmsee.Page();
  page.SetPaperSize(rpt::psA4);
  // Margins of 5 mm on the left and 10 mm on the right leave 195 mm of the 210 mm A4 width, which
  // the second footer label (100 + 95) uses to the end.
  page.top_margin_mm = page.bottom_margin_mm = page.left_margin_mm = 5;
  page.right_margin_mm = 10;

  rpt::TQRBand& footer = QRPRPVListeKolmsee.AddBand("PageFooterBand1", rpt::rbPageFooter);
  footer.SetHeightMm(12);
  PrintBands().Label(footer, "QRLUnterschrift", "Unterschrift Preisrichter ___________________________", {0, 4, 95},
                     {.size = PrintPx(13)});
  PrintBands().Label(footer, "QRLGeprueft", "geprüft durch: _________________________________", {100, 4, 95},
                     {.size = PrintPx(13)});

  rpt::TQRGroup& judge = QRPRPVListeKolmsee.AddGroup("QRGroupPR");
  judge.SetExpression("PRV_PRID");
  judge.SetForceNewPage(true);
  judge.SetHeightMm(16);
  PrintBands().Label(judge, "QRLPreisrichter", "Preisrichter: ", {0, 0, 25}, {.size = PrintPx(15), .bold = true});
  PrintBands().Field(judge, "QRPRV_NAME", SQLPRV_L, "PRV_NAME", {26, 0, 80}, {.size = PrintPx(15), .bold = true});
  rpt::TQRChildBand& breeds = QRPRPVListeKolmsee.AddChildBand("ChildBandRassen", judge);
  breeds.SetHeightMm(14);
  AddBreedLines(breeds, total_, breeds_memo_);
  // Prepares the judge's whole first page: the breeds in the next child band and the slots in the
  // general and detail bands after it. first_ spans both of those bands, so one Fill serves them.
  judge.BeforePrint = [this](rpt::TQRCustomBand&, bool&) {
    const int id = SQLPRV_L.FieldByName("PRV_PRID").AsInteger();
    TBreedSummary summary = BreedSummary(breeds_, id);
    // Cuts the ", " left after the last breed. The size test keeps an empty text from making the
    // subtraction wrap round.
    if (summary.text.size() >= 2) summary.text.resize(summary.text.size() - 2);
    total_->SetCaption(std::to_string(summary.total));
    breeds_memo_->SetLines(summary.text);
    pages_ = FillDistributionVariant(lines_[id]);
    first_.Fill(pages_[0]);
  };
  QRPRPVListeKolmsee.BeforePrint = [this](rpt::TQuickRep&, bool&) { breeds_ = AllJudgeBreeds(executor_); };
  rpt::TQRChildBand& general = QRPRPVListeKolmsee.AddChildBand("ChildBandGP", breeds);
  // Room for seven rows: the block starts at 13 mm, its rows 10 mm lower, and they end at 23 + 42
  // = 65 of 66 mm. More general slots need a higher band.
  general.SetHeightMm(24 + 7 * kGeneralRowMm);
  PrintBands().Label(general, "QRLPreiszuteilung", "Preiszuteilung und Dokumentation der Preisvergabe", {0, 1, 120},
                     {.size = PrintPx(15), .bold = true});
  PrintBands().Label(general, "QRLHinweis",
                     "Die Preisnummern auf der Bewertungskarte und in der Bewertungsliste angeben !!", {0, 7, 190},
                     {.size = PrintPx(13)});
  AddGeneralBlock(general, first_, "", 13);

  rpt::TQRBand& detail = QRPRPVListeKolmsee.AddBand("DetailBand1", rpt::rbDetail);
  // The rows start at 11 mm and ten of them end at 61 of 62 mm.
  detail.SetHeightMm(12 + 10 * kDetailRowMm);
  AddPrizeBlock(detail, first_, "", 0);
  // Headings and five rules with no data behind them. No label is kept, so the lines print blank
  // for every judge.
  rpt::TQRChildBand& donated = QRPRPVListeKolmsee.AddChildBand("ChildBandGestiftet", detail);
  donated.SetHeightMm(40);
  PrintBands().Label(donated, "QRLGestiftet", "gestiftete Preise", {0, 1, 60}, {.size = PrintPx(13), .bold = true});
  const std::pair<const char*, double> donated_columns[] = {
      {"Preis", 0}, {"Preis-Nr.", 30}, {"zu vergeben auf", 55}, {"Käfig-Nr.", 110}, {"Bemerkung", 140}};
  int n = 0;
  for (auto [caption, left] : donated_columns)
    PrintBands().Label(donated, "QRLGestSpalte" + std::to_string(++n), caption, {left, 6, 35},
                       {.size = PrintPx(11), .bold = true});
  for (int row = 0; row < 5; ++row)
    PrintBands().Rule(donated, "QRShapeGest" + std::to_string(row), 0, 16 + row * 6, 190);
  // Further pages are attached after the blank donated lines, so these stand on the first page
  // part and are not repeated.
  last_band_ = &donated;
  if (!FQR_PRPVListeKolmsee) FQR_PRPVListeKolmsee = this;
}

TFQR_PRPVListeKolmsee::~TFQR_PRPVListeKolmsee() {
  if (FQR_PRPVListeKolmsee == this) FQR_PRPVListeKolmsee = nullptr;
}

// Writes through the stored label pointers, so AddGeneralBlock and AddPrizeBlock must both have
// run for these slots. The loops go by the number of labels, and the page must supply at least as
// many texts.
void TFQR_PRPVListeKolmsee::TSlots::Fill(const TDistributionVariant& page) const {
  for (std::size_t i = 0; i < general.size(); ++i) {
    general[i]->SetCaption(page.general[i]);
    general_text[i]->SetCaption(page.general_text[i]);
  }
  for (std::size_t i = 0; i < honour.size(); ++i) honour[i]->SetCaption(page.honour[i]);
  for (std::size_t i = 0; i < extra.size(); ++i) extra[i]->SetCaption(page.extra[i]);
}

// Draws the headings and one ruled row per general slot. Only the prize and its explanation get
// labels that are filled; the columns for recipient, cage and BR number have a heading and stay
// blank.
void TFQR_PRPVListeKolmsee::AddGeneralBlock(rpt::TQRCustomBand& band, TSlots& slots, const std::string& prefix,
                                            double top_mm) {
  PrintBands().Label(band, prefix + "QRLGrossePreise", "Große Preise (auch Sachpreise)", {0, top_mm, 80},
                     {.size = PrintPx(13), .bold = true});
  const std::pair<const char*, double> columns[] = {{"Preis", 0},           {"Preis-Nr.", 22}, {"Erklärung", 40},
                                                    {"zu vergeben auf", 95}, {"Käfig-Nr.", 135}, {"BR-Nr.", 160}};
  int n = 0;
  for (auto [caption, left] : columns)
    PrintBands().Label(band, prefix + "QRLGPSpalte" + std::to_string(++n), caption, {left, top_mm + 5, 35},
                       {.size = PrintPx(11), .bold = true});
  for (std::size_t i = 0; i < slots.general.size(); ++i) {
    const double top = top_mm + 10 + i * kGeneralRowMm;
    const std::string row = std::to_string(i + 1);
    // At 38 mm the label covers both the "Preis" and the "Preis-Nr." column, so one text serves
    // the two; the explanation starts at 40 mm.
    slots.general[i] = &PrintBands().Label(band, prefix + "QRLGP" + row, "", {0, top, 38}, {.size = PrintPx(13)});
    slots.general_text[i] =
        &PrintBands().Label(band, prefix + "QRLGPText" + row, "", {40, top, 54}, {.size = PrintPx(13)});
    PrintBands().Rule(band, prefix + "QRShapeGP" + row, 0, top + kGeneralRowMm - 0.8, 190);
  }
}

// Draws three columns of ten slots: the first belongs to honour, the other two to extra.
void TFQR_PRPVListeKolmsee::AddPrizeBlock(rpt::TQRCustomBand& band, TSlots& slots, const std::string& prefix,
                                          double top_mm) {
  PrintBands().Label(band, prefix + "QRLEhrenpreise", "Ehrenpreise (E)", {0, top_mm + 1, 60},
                     {.size = PrintPx(13), .bold = true});
  PrintBands().Label(band, prefix + "QRLZuschlagspreise", "Zuschlagspreise (Z)", {65, top_mm + 1, 60},
                     {.size = PrintPx(13), .bold = true});
  for (int column = 0; column < 3; ++column) {
    const double left = column * 65.0;
    PrintBands().Label(band, prefix + "QRLBez" + std::to_string(column), "Preis-Bez.", {left, top_mm + 6, 28},
                       {.size = PrintPx(11), .bold = true});
    PrintBands().Label(band, prefix + "QRLKaefig" + std::to_string(column), "Käfig-Nr.", {left + 30, top_mm + 6, 28},
                       {.size = PrintPx(11), .bold = true});
    for (int row = 0; row < 10; ++row) {
      const double top = top_mm + 11 + row * kDetailRowMm;
      const std::string name = std::to_string(column) + "_" + std::to_string(row);
      rpt::TQRLabel* slot =
          &PrintBands().Label(band, prefix + "QRLSlot" + name, "", {left, top, 28}, {.size = PrintPx(13)});
      PrintBands().Rule(band, prefix + "QRShapeSlot" + name, left, top + kDetailRowMm - 0.8, 58);
      // Columns 1 and 2 run on in one array: column 2, row 3 is extra[(2 - 1) * 10 + 3], that is
      // 13. Both arrays have to be completely set before Fill uses them.
      if (column == 0) slots.honour[row] = slot;
      else slots.extra[(column - 1) * 10 + row] = slot;
    }
  }
}

// Works like its namesake above, but a further page is a single band that breaks the page itself,
// so there is no need to track which band started it.
void TFQR_PRPVListeKolmsee::EnsurePages(std::size_t pages) {
  // Height of the general block: 10 mm of headings, seven rows of 6 mm and 2 mm of space, 54 mm
  // together. With 8 mm for the name the prize block starts at 62 mm and ends at 123 of the band's
  // 124 mm.
  constexpr double kGeneralMm = 10 + 7 * kGeneralRowMm + 2;
  while (further_.size() + 1 < pages) {
    const std::size_t index = further_.size() + 1;
    const std::string prefix = "Seite" + std::to_string(index + 1) + "_";
    rpt::TQRChildBand& band = QRPRPVListeKolmsee.AddChildBand("ChildBandSeite" + std::to_string(index + 1), *last_band_);
    band.SetForceNewPage(true);
    band.SetHeightMm(8 + kGeneralMm + 12 + 10 * kDetailRowMm);
    // A further page names its judge: the group band with his name stands on the first page only.
    PrintBands().Label(band, prefix + "QRLPreisrichter", "Preisrichter: ", {0, 0, 25},
                       {.size = PrintPx(15), .bold = true});
    PrintBands().Field(band, prefix + "QRPRV_NAME", SQLPRV_L, "PRV_NAME", {26, 0, 80},
                       {.size = PrintPx(15), .bold = true});
    further_.emplace_back();
    AddGeneralBlock(band, further_.back(), prefix, 8);
    AddPrizeBlock(band, further_.back(), prefix, 8 + kGeneralMm);
    // Suppresses the page for a judge who has fewer and fills it otherwise. Page index 1 uses
    // further_[0], since page 0 is held in first_.
    band.BeforePrint = [this, index](rpt::TQRCustomBand&, bool& print) {
      print = index < pages_.size();
      if (print) further_[index - 1].Fill(pages_[index]);
    };
    last_band_ = &band;
  }
}

bool TFQR_PRPVListeKolmsee::Ausgeben(const TJudgePrintSettings& settings, rpt::TReportOutput output) {
  lines_ = DesignatedLines(executor_);
  // Counts with FillDistributionVariant, the function the group handler prints with; another fill
  // function could give a page count that does not fit the bands.
  EnsurePages(PagesInRange(executor_, settings, lines_, FillDistributionVariant));
  rpt::TReportCall call;
  call.report = &QRPRPVListeKolmsee;
  call.query = &SQLPRV_L;
  call.set_params = [&] { SetJudgeRange(SQLPRV_L, settings, "paname_von", "paname_bis"); };
  call.on_empty = [] { ui::ShowMessage(kNotCommitted); };
  call.output = output;
  return rpt::RunReport(call);
}

}  // namespace kw
