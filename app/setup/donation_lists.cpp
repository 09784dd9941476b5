/*
 * Builds and runs the printed lists of donations: one of all prizes, one of the clubs' gifts, and
 * one that serves both exhibitors and other donors. The constructors lay out the bands once and
 * attach BeforePrint handlers, which later fill the labels from the current row of the list's
 * query. Ausgeben sets the state of the run, gives the query its SQL and starts the report, so
 * such state must be set before that call. RunDonationLists reaches the lists through global
 * pointers that the constructors fill in, and passes over a list that has not been created.
 */
#include "app/setup/donation_lists.h"

#include "app/core/aliases.h"
#include "platform/db/field.h"
#include "platform/report/band_writer.h"
#include "platform/report/report_bands.h"
#include "platform/report/report_controls.h"
#include "platform/rtl/float_format.h"
#include "platform/rtl/utf8_string.h"

namespace kw {
namespace {

// Layout units from the left margin; an A4 page with 10 mm margins is 718 wide.
constexpr double kPageWidth = 718;
// Half of the page less the 5 mm gap set in TwoColumns: 718 units for 190 mm make 5 mm about 19
// units, and (718 - 19) / 2 is about 349. Change the gap and this width together.
constexpr double kColumnWidth = 349;
// A text longer than its column prints smaller, down to this size, and then on further lines.
constexpr double kFitFloor = 6;

// Trailing blanks are cut so that padded columns compare equal to "J" and count as empty where the
// handlers test for that.
std::string Text(db::TDataSet& data, const char* field) { return rtl::TrimRight(data.FieldByName(field).AsString()); }
int Int(db::TDataSet& data, const char* field) { return data.FieldByName(field).AsInteger(); }
double Float(db::TDataSet& data, const char* field) { return data.FieldByName(field).AsFloat(); }

// Texts stand in layout units, each line 16 units high unless it says otherwise.
const rpt::TBandWriter kDonationBands({.line_height = [](double) { return 16.0; }});

void PageFooter(rpt::TQuickRep& report) {
  rpt::TQRBand& footer = report.AddBand("QRBdPF", rpt::rbPageFooter);
  footer.SetHeight(20);
  rpt::TQRSysData& page = footer.Add<rpt::TQRSysData>("QRSeite");
  page.SetText("Seite ");
  // The box ends at the right margin (518 + 200 = 718), so the number stays flush there however
  // many digits it has.
  page.SetAlignment(rpt::taRightJustify);
  page.SetBounds(kPageWidth - 200, 2, 200, 16);
}

// Two columns divided by a vertical line drawn from the page header down the page.
void TwoColumns(rpt::TQuickRep& report) {
  report.Page().SetColumns(2);
  report.Page().column_space_mm = 5;
  rpt::TQRBand& header = report.AddBand("QRBdPH", rpt::rbPageHeader);
  header.SetHeight(4);
  // The line starts at 358, inside the gap between the columns, which runs from 349 to about 368.
  // Its height far exceeds the 4 units of the header band, so the band takes almost no room from
  // the columns.
  kDonationBands.Shape(header, "QRTrenner", rpt::qrsVertLine, {kPageWidth / 2 - 1, 0, 2, 1040});
}

// The prize numbers of the donor lists: "7", "7-9", or nothing for an unnumbered donation.
std::string NumberRange(db::TDataSet& data) {
  const int from = Int(data, "ABWPREISNRVON");
  const int to = Int(data, "ABWPREISNRBIS");
  if (from <= 0) return "";
  // An upper number that is missing or below the first is ignored: 7 and 0 give "7", not "7-0".
  return to > from ? std::to_string(from) + "-" + std::to_string(to) : std::to_string(from);
}

std::string PiecesAndName(db::TDataSet& data) {
  const std::string bez = Text(data, "ABWBEZ");
  // Three pieces of "SE" give "3 SE". Without a short name the count is dropped too, as it would
  // stand alone.
  return bez.empty() ? "" : std::to_string(Int(data, "ABWANZAHL")) + " " + bez;
}

bool Run(rpt::TQuickRep& report, krb::TKRBQuery& query, const std::string& select, rpt::TReportOutput output,
         const std::function<void()>& on_empty) {
  // The same query object serves every run of its list, so it is closed before its SQL is
  // replaced.
  query.Close();
  query.SetSQL(select);
  rpt::TReportCall call;
  call.report = &report;
  call.query = &query;
  call.on_empty = on_empty;
  call.output = output;
  return rpt::RunReport(call);
}

}  // namespace

// --- TFQR_Spendlist ----------------------------------------------------------------------------

TFQR_Spendlist::TFQR_Spendlist() {
  QSpendlist.SetDatabaseName(kAliasShow);
  QHoechsteNr.SetDatabaseName(kAliasShow);
  // Looks at the whole table and not at the selection being printed, so a filtered list shows its
  // number columns as soon as one donation in the table is numbered.
  QHoechsteNr.SetSQL("select max(ABWPREISNRBIS) as HOECHSTE from ABWPREISGELD");
  QRSpendlist.Page().SetPaperSize(rpt::psA4);
  QRSpendlist.Page().SetOrientation(rpt::poPortrait);
  BuildBands();
  // The first instance becomes the one RunDonationLists uses; a later one does not displace it.
  if (!FQR_Spendlist) FQR_Spendlist = this;
}

TFQR_Spendlist::~TFQR_Spendlist() {
  // Clears the pointer only if it refers to this instance, so destroying a second one leaves the
  // registered list reachable.
  if (FQR_Spendlist == this) FQR_Spendlist = nullptr;
}

void TFQR_Spendlist::BuildBands() {
  rpt::TQRBand& header = QRSpendlist.AddBand("QRBdPH", rpt::rbPageHeader);
  header.SetHeight(56);
  rpt::TQRLabel& title = kDonationBands.Label(header, "QRLTitel", "Preise", {0, 0, 300, 24});
  title.Font().size = 14;
  title.Font().bold = true;
  kDonationBands.Shape(header, "QRLinie", rpt::qrsHorLine, {0, 26, kPageWidth, 4});
  rpt::TQRLabel& numbers = kDonationBands.Label(header, "QRLNrVonBis", "Nr. von - bis", {0, 36, 100});
  kDonationBands.Label(header, "QRLGestiftet", "gestiftet / bereitgestellt von:", {104, 36, 250});
  kDonationBands.Label(header, "QRLVerwendung", "Verwendung", {440, 36, 200});
  kDonationBands.Label(header, "QRLWert", "Wert", {650, 36, 68}).SetAlignment(rpt::taRightJustify);
  // Runs after all the header's controls have been added; a label added below this loop would not
  // become bold.
  for (const auto& control : header.Controls())
    if (control.get() != &title) control->Font().bold = true;

  rpt::TQRBand& detail = QRSpendlist.AddBand("QRBdDetail", rpt::rbDetail);
  detail.SetHeight(18);
  rpt::TQRLabel& von = kDonationBands.Label(detail, "QRLVon", "", {0, 1, 40});
  rpt::TQRLabel& bis = kDonationBands.Label(detail, "QRLBis", "", {50, 1, 40});
  rpt::TQRLabel& name = kDonationBands.Label(detail, "QRLName", "", {104, 1, 250});
  rpt::TQRLabel& stueck = kDonationBands.Label(detail, "QRLAnzahlBez", "", {360, 1, 76});
  rpt::TQRLabel& use = kDonationBands.Label(detail, "QRLText", "", {440, 1, 200});
  use.SetFitFloor(kFitFloor);
  rpt::TQRLabel& value = kDonationBands.Label(detail, "QRLWert", "", {650, 1, 68});
  value.SetAlignment(rpt::taRightJustify);
  // Runs for a donation's row and reads the query's current record. The label references stay
  // valid because the band owns its controls. The value shown here is that of one piece, whereas
  // TFQR_SpendlistAussteller prints pieces times value.
  detail.BeforePrint = [this, &von, &bis, &name, &stueck, &use, &value](rpt::TQRCustomBand&, bool&) {
    db::TDataSet& q = QSpendlist;
    name.SetCaption(Text(q, "ABWNAME"));
    value.SetCaption(rtl::FormatFloat("0.00", Float(q, "ABWWERT")) + " €");
    stueck.SetCaption(PiecesAndName(q));
    const int from = Int(q, "ABWPREISNRVON");
    const int to = Int(q, "ABWPREISNRBIS");
    von.SetCaption(show_numbers_ ? std::to_string(from) : "");
    // The upper number appears only when it differs: 7 to 9 fills both cells, 7 to 7 just the
    // first.
    bis.SetCaption(show_numbers_ && to != from ? std::to_string(to) : "");
    use.SetCaption((Text(q, "ABWABT") == "J" ? "Jugendgruppe " : "") + Text(q, "ABWTEXT"));
  };

  rpt::TQRChildBand& counts = QRSpendlist.AddChildBand("ChildBand1", detail);
  counts.SetHeight(16);
  rpt::TQRLabel& gestiftet = kDonationBands.Label(counts, "QRLGestiftetAnz", "", {104, 0, 120});
  rpt::TQRLabel& vergeben = kDonationBands.Label(counts, "QRLVergeben", "", {230, 0, 120});
  rpt::TQRLabel& offen = kDonationBands.Label(counts, "QRLOffen", "", {356, 0, 120});
  counts.BeforePrint = [this, &gestiftet, &vergeben, &offen](rpt::TQRCustomBand&, bool& print) {
    // The counts line belongs to the list of open donations. FNichtVergeben is read while
    // printing, so it must be set before Ausgeben.
    print = FNichtVergeben;
    if (!print) return;
    db::TDataSet& q = QSpendlist;
    const int pieces = Int(q, "ABWANZAHL");
    const int given = Int(q, "ABWVERGEBEN");
    gestiftet.SetCaption("gestiftet: " + std::to_string(pieces));
    vergeben.SetCaption("vergeben: " + std::to_string(given));
    // With 5 pieces given by the donor and 2 awarded, 3 are open.
    offen.SetCaption("offen: " + std::to_string(pieces - given));
  };
  PageFooter(QRSpendlist);

  // Runs before the bands print, so the detail handler finds show_numbers_ already set. The query
  // is opened afresh for each run and closed again, so a numbering done between two runs is
  // noticed.
  QRSpendlist.BeforePrint = [this, &numbers](rpt::TQuickRep&, bool&) {
    // Until the donations are numbered the list shows no numbers.
    QHoechsteNr.Open();
    show_numbers_ = QHoechsteNr.FieldByName("HOECHSTE").AsInteger() != 0;
    QHoechsteNr.Close();
    numbers.SetEnabled(show_numbers_);
  };
}

bool TFQR_Spendlist::Ausgeben(const std::string& select, rpt::TReportOutput output,
                              const std::function<void()>& on_empty) {
  // The caller supplies the whole select. It must deliver the columns the detail handler reads,
  // and also ABWVERGEBEN when the counts line is on.
  return Run(QRSpendlist, QSpendlist, select, output, on_empty);
}

// --- TFQR_SpendlistSOV -------------------------------------------------------------------------

TFQR_SpendlistSOV::TFQR_SpendlistSOV() {
  QSpendlistSOV.SetDatabaseName(kAliasShow);
  QRSpendlistSOV.Page().SetPaperSize(rpt::psA4);
  QRSpendlistSOV.Page().SetOrientation(rpt::poPortrait);
  BuildBands();
  if (!FQR_SpendlistSOV) FQR_SpendlistSOV = this;
}

TFQR_SpendlistSOV::~TFQR_SpendlistSOV() {
  if (FQR_SpendlistSOV == this) FQR_SpendlistSOV = nullptr;
}

void TFQR_SpendlistSOV::BuildBands() {
  TwoColumns(QRSpendlistSOV);
  rpt::TQRBand& column = QRSpendlistSOV.AddBand("QRBdCH", rpt::rbColumnHeader);
  column.SetHeight(28);
  rpt::TQRLabel& heading =
      kDonationBands.Label(column, "QRLUeberschrift", "Stiftungen der Sondervereine", {0, 0, 300, 20});
  heading.Font().bold = true;
  heading.Font().size = 12;
  kDonationBands.Shape(column, "QRLinie", rpt::qrsHorLine, {0, 22, kColumnWidth - 10, 2});

  rpt::TQRGroup& club = QRSpendlistSOV.AddGroup("QRBdGrpSOV");
  // A new heading starts whenever the club number changes from one row to the next, so the query
  // has to deliver a club's rows next to each other.
  club.SetExpression("ABWSOVNR");
  club.SetHeight(22);
  // Keeps a club's name from being left at the foot of a column without a donation below it.
  club.SetKeepWithNext(true);
  rpt::TQRLabel& club_name = kDonationBands.Label(club, "QRLVerein", "", {0, 4, kColumnWidth - 10});
  club_name.Font().bold = true;
  club.BeforePrint = [this, &club_name](rpt::TQRCustomBand&, bool&) {
    // The name is taken from the row that opens the group; a different spelling in the club's
    // later rows does not show.
    club_name.SetCaption(Text(QSpendlistSOV, "ABWNAME"));
  };

  rpt::TQRBand& detail = QRSpendlistSOV.AddBand("QRBdDetail", rpt::rbDetail);
  detail.SetHeight(16);
  rpt::TQRLabel& text = kDonationBands.Label(detail, "QRLText", "", {0, 0, 270});
  text.SetFitFloor(kFitFloor);
  rpt::TQRLabel& numbers = kDonationBands.Label(detail, "QRLNummern", "", {274, 0, 66});
  numbers.SetAlignment(rpt::taRightJustify);
  detail.BeforePrint = [this, &text, &numbers](rpt::TQRCustomBand&, bool&) {
    db::TDataSet& q = QSpendlistSOV;
    // One piece "SE" for Zwerghühner gives "1 SE Zwerghühner", with " (Jugendgruppe)" added for
    // department "J".
    text.SetCaption(std::to_string(Int(q, "ABWANZAHL")) + " " + Text(q, "ABWBEZ") + " " + Text(q, "ABWTEXT") +
                    (Text(q, "ABWABT") == "J" ? " (Jugendgruppe)" : ""));
    numbers.SetCaption(NumberRange(q));
  };
  PageFooter(QRSpendlistSOV);
}

bool TFQR_SpendlistSOV::Ausgeben(bool by_club_number, rpt::TReportOutput output,
                                 const std::function<void()>& on_empty) {
  // Both orders sort by ABWSOVNR ahead of the value, as the group needs. In the second, the
  // primary breed comes first, so a club whose donations differ in it gets a heading for each
  // breed. Within a club the dearest gifts come first, and ABWID settles ties so that repeated
  // prints agree.
  return Run(QRSpendlistSOV, QSpendlistSOV,
             std::string("select ABWID, ABWBEZ, ABWWERT, ABWANZAHL, ABWSOVNR, ABWAUSNR, ABWTEXT, ABWNAME, "
                         "ABWPREISNRVON, ABWPREISNRBIS, ABWVERGEBEN, ABWABT, ABWPRIMAERRASSE from ABWPREISGELD "
                         "where ABWSOVNR <> 0 ") +
                 (by_club_number ? "order by ABWSOVNR, ABWWERT desc, ABWBEZ, ABWID"
                                 : "order by ABWPRIMAERRASSE, ABWSOVNR, ABWWERT desc, ABWBEZ, ABWID"),
             output, on_empty);
}

// --- TFQR_SpendlistAussteller ------------------------------------------------------------------

TFQR_SpendlistAussteller::TFQR_SpendlistAussteller() {
  QSpendlistAussteller.SetDatabaseName(kAliasShow);
  QAuskopf.SetDatabaseName(kAliasShow);
  // The parameter is filled by the donor band's handler, which runs this query for one exhibitor
  // at a time.
  QAuskopf.SetSQL("select NAME, VORNAME, ORT from AUSKOPF where AUSNR = :ausnr");
  QRSpendlistAussteller.Page().SetPaperSize(rpt::psA4);
  QRSpendlistAussteller.Page().SetOrientation(rpt::poPortrait);
  BuildBands();
  if (!FQR_SpendlistAussteller) FQR_SpendlistAussteller = this;
}

TFQR_SpendlistAussteller::~TFQR_SpendlistAussteller() {
  if (FQR_SpendlistAussteller == this) FQR_SpendlistAussteller = nullptr;
}

void TFQR_SpendlistAussteller::BuildBands() {
  TwoColumns(QRSpendlistAussteller);
  rpt::TQRBand& column = QRSpendlistAussteller.AddBand("QRBdCH", rpt::rbColumnHeader);
  column.SetHeight(40);
  rpt::TQRLabel& heading =
      kDonationBands.Label(column, "QRLUeberschrift", "", {0, 0, kColumnWidth - 10, 20});
  heading.Font().bold = true;
  heading.Font().size = 12;
  kDonationBands.Shape(column, "QRLinie", rpt::qrsHorLine, {0, 22, kColumnWidth - 10, 2});
  rpt::TQRLabel& nr = kDonationBands.Label(column, "QRLNr", "Nr.", {0, 24, 40});

  rpt::TQRGroup& letter = QRSpendlistAussteller.AddGroup("QRBdName");
  // The group breaks at each new donor name, not at each new letter. The handler below decides
  // whether the letter is printed for that break, and the child band carries the donor's own line.
  letter.SetExpression("ABWNAME");
  letter.SetHeight(24);
  letter.SetKeepWithNext(true);
  rpt::TQRLabel& initial = kDonationBands.Label(letter, "QRLBuchstabe", "", {0, 2, 60, 20});
  initial.Font().bold = true;
  initial.Font().size = 14;
  letter.BeforePrint = [this, &initial](rpt::TQRCustomBand&, bool& print) {
    // Copies one character and not one byte, so a name beginning with "Ö" gets a whole letter.
    std::string first = rtl::Utf8Copy(Text(QSpendlistAussteller, "ABWNAME"), 1, 1);
    // Names with a small "von" share the heading of the capital V: "Vogel" followed by "von Berg"
    // prints one "V".
    if (first == "v") first = "V";
    // Each letter heads its donors once; a donor without a name gets no heading.
    print = exhibitors_ && !first.empty() && first != letter_;
    // Remembers printed letters only. A nameless donor between two names with "A" therefore does
    // not cause a second "A".
    if (print) letter_ = first;
    initial.SetCaption(first);
  };

  rpt::TQRChildBand& donor = QRSpendlistAussteller.AddChildBand("QRBdCHName", letter);
  donor.SetHeight(18);
  donor.SetKeepWithNext(true);
  rpt::TQRLabel& donor_line = kDonationBands.Label(donor, "QRLSpender", "", {0, 1, kColumnWidth - 10});
  donor_line.Font().bold = true;
  donor_line.SetFitFloor(kFitFloor);
  donor.BeforePrint = [this, &donor_line](rpt::TQRCustomBand&, bool&) {
    // The name stored with the donation is the fallback: it stays when the donor is no exhibitor
    // or when the exhibitor's number finds no record.
    std::string line = Text(QSpendlistAussteller, "ABWNAME");
    const int exhibitor = Int(QSpendlistAussteller, "ABWAUSNR");
    if (exhibitor != 0) {
      QAuskopf.Close();
      QAuskopf.ParamByName("ausnr").SetAsInteger(exhibitor);
      QAuskopf.Open();
      // Being at the end straight after opening means that no exhibitor has this number.
      if (!QAuskopf.Eof())
        line = Text(QAuskopf, "NAME") + " " + Text(QAuskopf, "VORNAME") + " " + Text(QAuskopf, "ORT");
      QAuskopf.Close();
    }
    donor_line.SetCaption(line);
  };

  rpt::TQRBand& detail = QRSpendlistAussteller.AddBand("QRBdDetail", rpt::rbDetail);
  detail.SetHeight(16);
  rpt::TQRLabel& numbers = kDonationBands.Label(detail, "QRLNummern", "", {0, 0, 56});
  numbers.SetFitFloor(kFitFloor);
  rpt::TQRLabel& text = kDonationBands.Label(detail, "QRLText", "", {60, 0, 210});
  text.SetFitFloor(kFitFloor);
  rpt::TQRLabel& value = kDonationBands.Label(detail, "QRLWert", "", {272, 0, 66});
  value.SetAlignment(rpt::taRightJustify);
  detail.BeforePrint = [this, &numbers, &text, &value](rpt::TQRCustomBand&, bool&) {
    db::TDataSet& q = QSpendlistAussteller;
    numbers.SetCaption(NumberRange(q));
    // The value of the whole gift: 3 pieces at 5 print as 15.00 €, with the decimal sign the
    // formatting uses. A total of zero leaves the cell blank.
    const double total = Int(q, "ABWANZAHL") * Float(q, "ABWWERT");
    value.SetCaption(total > 0 ? rtl::FormatFloat("0.00", total) + " €" : "");
    const std::string bez = Text(q, "ABWBEZ");
    // Without a short name the use text stands alone and the number of pieces is left out.
    text.SetCaption((bez.empty() ? Text(q, "ABWTEXT")
                                 : std::to_string(Int(q, "ABWANZAHL")) + " " + bez + " " + Text(q, "ABWTEXT")) +
                    (Text(q, "ABWABT") == "J" ? " Jugendgruppe" : ""));
  };
  PageFooter(QRSpendlistAussteller);

  // The bands are built once but this object prints two different lists, so whatever depends on
  // the run is set here and not in BuildBands.
  QRSpendlistAussteller.BeforePrint = [this, &heading, &nr](rpt::TQuickRep&, bool&) {
    heading.SetCaption(FUeberschrift);
    nr.SetEnabled(!exhibitors_);
    // Without this a run whose first letter equals the last one printed before would lack its
    // first heading.
    letter_.clear();
  };
}

bool TFQR_SpendlistAussteller::Ausgeben(bool exhibitors, rpt::TReportOutput output,
                                        const std::function<void()>& on_empty) {
  // Both members are set before Run because the handlers read them during printing: exhibitors_
  // switches the letter headings, FUeberschrift is the column heading.
  exhibitors_ = exhibitors;
  FUeberschrift = exhibitors ? "Stiftungen der Aussteller" : "Stiftungen von Institutionen und Gönnern";
  // The other donors are those with neither an exhibitor nor a club number; the clubs' gifts are
  // left to TFQR_SpendlistSOV. The exhibitor run does not look at the club number, so a donation
  // carrying both numbers appears in both lists. ABWREIHENFOLGE sorts ahead of the name, so letter
  // headings follow the alphabet only as far as that column does.
  return Run(QRSpendlistAussteller, QSpendlistAussteller,
             std::string("select * from ABWPREISGELD where ") +
                 (exhibitors ? "ABWAUSNR <> 0" : "ABWAUSNR = 0 and ABWSOVNR = 0") +
                 " order by ABWREIHENFOLGE, ABWNAME, ABWBEZ, ABWID",
             output, on_empty);
}

// --- The run -----------------------------------------------------------------------------------

void RunDonationLists(const TDonationListChoice& choice, const std::function<void(const std::string&)>& tell) {
  // The single list uses order and only_open; the three lists by kind of donor use neither, only
  // clubs_by_number and the output.
  if (!choice.by_donor_kind) {
    if (!FQR_Spendlist) return;
    // Set on every run, also to false, because the list object lives on and would otherwise keep
    // the choice of the run before.
    FQR_Spendlist->FNichtVergeben = choice.only_open;
    const char* order = choice.order == TDonationOrder::kNumber      ? "order by ABWPREISNRVON"
                        : choice.order == TDonationOrder::kExhibitor ? "order by ABWAUSNR, ABWNAME, ABWBEZ"
                        : choice.order == TDonationOrder::kText      ? "order by ABWTEXT"
                                                                     : "order by ABWNAME, ABWID";
    // The open ones are those with fewer pieces awarded than given: 4 of 5 is listed, 5 of 5 is
    // not. An order that matches no named case falls back to the donor's name.
    FQR_Spendlist->Ausgeben(std::string("select * from ABWPREISGELD ") +
                                (choice.only_open ? "where ABWVERGEBEN < ABWANZAHL " : "") + order,
                            choice.output, [&] { tell("keine Daten vorhanden"); });
    return;
  }
  // The three lists run one after the other and their results are not looked at, so an empty list
  // gives its own message and the next still runs.
  if (FQR_SpendlistAussteller)
    FQR_SpendlistAussteller->Ausgeben(false, choice.output, [&] { tell("keine Gönner-Spenden vorhanden"); });
  if (FQR_SpendlistSOV)
    FQR_SpendlistSOV->Ausgeben(choice.clubs_by_number, choice.output,
                               [&] { tell("keine Sonderverein-Spenden vorhanden"); });
  // The same object as in the first of the three runs, now with true; Ausgeben replaces its
  // heading, its filter and its letter state.
  if (FQR_SpendlistAussteller)
    FQR_SpendlistAussteller->Ausgeben(true, choice.output, [&] { tell("keine Aussteller-Spenden vorhanden"); });
}

}  // namespace kw
