/*
 * Prints the judging cards, the stickers and the list of animals chosen by points and prize, all
 * on the common base TJudgingReport. A constructor lays out bands and named labels, and handlers
 * refill those labels by name for each record. Ausgeben sets the selection and goes through Run or
 * RunWith to RunReport. Settings such as margin offsets, font size and check boxes are read from
 * the menu window FBewert at print time, with defaults when it does not exist, so a change there
 * takes effect on the next print without rebuilding the report.
 */
#include "app/judging/judging_cards.h"

#include "app/core/aliases.h"
#include "app/judging/judging_menu.h"
#include "platform/report/report_bands.h"
#include "platform/report/units.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/utf8_string.h"

namespace kw {
namespace {

// Ends with a blank and without an order clause, because the callers append the one they need.
// Both cage bounds are inclusive.
constexpr const char* kNamedColumns =
    "select KEY2_ABT, KEY2_GRUPPE, KEY2_RASSE, KEY2_FARBE, KEY2_GESCHLECHT, KEY1_AUSNR, KEY3_KAEFIGNR, "
    "KEY3_KAEFIGALPHA, LFDNR_TVK, GRUPPE, RASSE, FARBE, RASSETEXT, FARBETEXT from AUSPOS "
    "where KEY3_KAEFIGNR >= :pakaefignr_von and KEY3_KAEFIGNR <= :pakaefignr_bis ";
// The letter is the second key, so cages that share a number follow one another by letter.
constexpr const char* kCageOrder = "order by KEY3_KAEFIGNR, KEY3_KAEFIGALPHA";

// Boxes and styles take report units; layouts given in millimetres pass through here, while the A4
// cards state their units directly.
double Mm(double mm) { return rpt::MmToUnits(mm); }
// A colour of 40 characters prints smaller, down to this size, and then on two lines.
constexpr double kColourFloor = 7;

constexpr const char* kNeutralSql =
    "select KEY3_KAEFIGNR, KEY3_KAEFIGALPHA from AUSPOS "
    "where KEY3_KAEFIGNR >= :pakaefignr_von and KEY3_KAEFIGNR <= :pakaefignr_bis "
    "order by KEY3_KAEFIGNR, KEY3_KAEFIGALPHA";

// The A4 sheet of four cards: no margins, two columns of two 148.4 x 105.0 mm cards.
void FourToASheet(rpt::TQuickRep& report, rpt::TQRCustomBand& card) {
  // The sheet only works without margins: two cards of 105.0 mm fill the 210 mm width, and two of
  // 148.4 mm take 296.8 of the 297 mm height. Any margin would push a card off the sheet.
  report.Page().SetPaperSize(rpt::psA4);
  report.Page().top_margin_mm = report.Page().bottom_margin_mm = 0;
  report.Page().left_margin_mm = report.Page().right_margin_mm = 0;
  report.Page().SetColumns(2);
  card.SetHeightMm(148.4);
  card.SetWidthMm(105.0);
}

// One card per continuous form of 152.4 mm (6 inches).
void OnePerForm(rpt::TQuickRep& report, rpt::TQRCustomBand& card, double width_mm, double top_mm) {
  report.Page().SetCustomPaper(width_mm, 152.4);
  report.Page().left_margin_mm = 10;
  report.Page().top_margin_mm = top_mm;
  report.Page().bottom_margin_mm = 10;
  report.Page().right_margin_mm = 0;
  // Needed because the callers' cards are only 53.7 mm high. With margins of 5 and 10 mm a form
  // has 137.4 mm left, room for two such cards, and the second would land on the same form.
  card.SetForceNewPage(true);
}

}  // namespace

// Ties the query to the report; the derived constructors or their Ausgeben supply the SQL.
TJudgingReport::TJudgingReport(const std::string& report_name) : Report(report_name) {
  Query.SetDatabaseName(kAliasShow);
  Report.SetDataSet(&Query);
}

const rpt::TBandWriter& TJudgingReport::Bands() {
  // One writer, created on first use, serves every report, so it must keep no state of a single
  // report.
  static const rpt::TBandWriter writer;
  return writer;
}

// Creates the label and also files its address under its name, which is how the print handlers
// find it. A name used twice in one report would leave only the later label reachable. Lookups use
// at(), which throws for a name that was never added here.
rpt::TQRLabel& TJudgingReport::Label(rpt::TQRCustomBand& band, const std::string& name, const std::string& caption,
                                     rpt::TBox box, const rpt::TTextStyle& style) {
  rpt::TQRLabel& label = Bands().Label(band, name, caption, box, style);
  labels_[name] = &label;
  return label;
}

// Reads from the current record, so it belongs in handlers that run while the query is open. Only
// trailing blanks are removed.
std::string TJudgingReport::Text(const std::string& field) { return rtl::TrimRight(Query.FieldByName(field).AsString()); }

// Uses a query of its own, so the report's cursor stays where it is. Without a row the result is
// an empty string; otherwise it is the first row's value, untrimmed and copied out before the
// query closes. The field must be among the selected columns.
std::string TJudgingReport::ReadFirst(const std::string& select, const std::string& field) {
  krb::TKRBQuery query;
  query.SetDatabaseName(kAliasShow);
  query.SetSQL(select);
  query.Open();
  const std::string value = query.Eof() ? std::string() : query.FieldByName(field).AsString();
  query.Close();
  return value;
}

// Shared by both named cards, so each of them must create these five labels under exactly these
// names. The query has to supply the five columns as well.
void TJudgingReport::FillNamedCard() {
  labels_.at("QRRasse")->SetCaption(Text("RASSETEXT"));
  labels_.at("QRFarbe")->SetCaption(Text("FARBETEXT"));
  labels_.at("QRGeschlecht")->SetCaption(SexKindText(Text("KEY2_GESCHLECHT")));
  labels_.at("QRKaefignr")->SetCaption(Text("KEY3_KAEFIGNR"));
  labels_.at("QRKaefigalpha")->SetCaption(Text("KEY3_KAEFIGALPHA"));
}

// For reports whose SQL has both cage parameters. The numbers are bound as text, and a range such
// as 5 to 5 selects a single cage number with all its letters.
bool TJudgingReport::Run(int from, int to, rpt::TReportOutput output, const std::function<void()>& on_empty) {
  return RunWith(
      [&] {
        Query.ParamByName("pakaefignr_von").SetAsString(std::to_string(from));
        Query.ParamByName("pakaefignr_bis").SetAsString(std::to_string(to));
      },
      output, on_empty);
}

// The common way into RunReport: the setter binds the parameters, on_empty handles a selection
// without rows, and the result is passed back unchanged. The setters built here refer to the
// caller's arguments, so they are valid only during this call.
bool TJudgingReport::RunWith(const std::function<void()>& set_params, rpt::TReportOutput output,
                             const std::function<void()>& on_empty) {
  rpt::TReportCall call;
  call.report = &Report;
  call.query = &Query;
  call.set_params = set_params;
  call.on_empty = on_empty;
  call.output = output;
  return rpt::RunReport(call);
}

// --- named A4 card ---

namespace {
// Holds a label's base position, kept apart from the label so that offsets can be applied afresh
// for every print.
struct TPlace {
  const char* name;
  double left, top, width, height, px;
  bool bold;
};
// Positions are report units measured from the card's corner. The cage number ends at 266 + 73 =
// 339, and its letter starts at 344.
constexpr TPlace kA4Labels[] = {{"QRAusstellung", 86, 100, 300, 17, 13, false},
                                {"QRRasse", 98, 116, 250, 17, 13, false},
                                {"QRFarbe", 98, 132, 151, 53, 13, false},
                                {"QRGeschlecht", 34, 140, 57, 21, 13, true},
                                {"QRKaefignr", 266, 133, 73, 28, 21, false},
                                {"QRKaefigalpha", 344, 133, 20, 24, 16, false}};
}  // namespace

TFBewKartA4::TFBewKartA4() : TJudgingReport("QRBewKartA4") {
  rpt::TQRBand& card = Report.AddBand("QRBdDetail", rpt::rbDetail);
  FourToASheet(Report, card);
  for (const TPlace& p : kA4Labels)
    Label(card, p.name, "", {p.left, p.top, p.width, p.height}, {.size = Px(p.px), .bold = p.bold});
  // The table has no columns for alignment or the smallest font size, so the two labels that need
  // them are adjusted after the loop.
  labels_.at("QRKaefignr")->SetAlignment(rpt::taRightJustify);
  labels_.at("QRFarbe")->SetFitFloor(kColourFloor);
  // Runs once per print, before the cards. The offsets are added to the table's values and not to
  // the labels' current ones: with a top offset of 5 the heading stands at 105 on every print,
  // where adding to the label would give 110 the second time.
  Report.BeforePrint = [this](rpt::TQuickRep&, bool&) {
    const std::string heading = ReadHeading();
    // Without the menu window the cards print at their base positions.
    const int down = FBewert ? FBewert->FRandOben : 0;
    const int right = FBewert ? FBewert->FRandLinks : 0;
    for (const TPlace& p : kA4Labels) {
      labels_.at(p.name)->SetLeft(p.left + right);
      labels_.at(p.name)->SetTop(p.top + down);
    }
    labels_.at("QRAusstellung")->SetCaption(heading);
  };
  card.BeforePrint = [this](rpt::TQRCustomBand&, bool&) { FillNamedCard(); };
  Register(FBewKartA4, this);
}

bool TFBewKartA4::Ausgeben(int from, int to, bool stack_order, rpt::TReportOutput output,
                           const std::function<void()>& on_empty) {
  // The SQL is chosen anew for each print because the order depends on the argument, and it must
  // be in place before Run binds the cage parameters. Stack order sorts by LFDNR_TVK, otherwise by
  // cage.
  Query.SetSQL(std::string(kNamedColumns) + (stack_order ? "order by LFDNR_TVK" : kCageOrder));
  return Run(from, to, output, on_empty);
}

// --- named continuous card ---

TFBewKart::TFBewKart() : TJudgingReport("QRBewKart") {
  rpt::TQRBand& card = Report.AddBand("QRBdDetail", rpt::rbDetail);
  OnePerForm(Report, card, 140.0, 5);
  card.SetHeightMm(53.7);
  card.SetWidthMm(134.9);
  Query.SetSQL(std::string(kNamedColumns) + kCageOrder);
  // Label returns a reference to the new label, so the four text lines can be created and given
  // the same font in one loop. The cage number and letter below are left out and keep the default
  // font.
  for (rpt::TQRLabel* l : {&Label(card, "QRAusstellung", "", {Mm(16.4), Mm(16.4), Mm(100), Mm(5)}, {.size = Px(13)}),
                           &Label(card, "QRRasse", "", {Mm(19.6), Mm(20.6), Mm(100), Mm(5)}, {.size = Px(13)}),
                           &Label(card, "QRFarbe", "", {Mm(19.6), Mm(25.9), Mm(40.0), Mm(9.3)},
                                  {.size = Px(13), .fit_floor = kColourFloor}),
                           &Label(card, "QRGeschlecht", "", {Mm(4.8), Mm(8.7), Mm(30), Mm(5)}, {.size = Px(13)})})
    l->Font().name = "Roman 12cpi";
  // The number is set flush right and ends at 64.0 + 19.3 = 83.3 mm, just before the letter at
  // 83.6 mm, so the two read as one whatever the number's length.
  Label(card, "QRKaefignr", "", {Mm(64.0), Mm(24.9), Mm(19.3), Mm(8)},
        {.size = Px(26), .alignment = rpt::taRightJustify});
  Label(card, "QRKaefigalpha", "", {Mm(83.6), Mm(24.9), Mm(8), Mm(8)}, {.size = Px(26)});
  Report.BeforePrint = [this](rpt::TQuickRep&, bool&) { labels_.at("QRAusstellung")->SetCaption(ReadHeading()); };
  card.BeforePrint = [this](rpt::TQRCustomBand&, bool&) { FillNamedCard(); };
  Register(FBewKart, this);
}

bool TFBewKart::Ausgeben(int from, int to, rpt::TReportOutput output, const std::function<void()>& on_empty) {
  return Run(from, to, output, on_empty);
}

// --- neutral cards ---

namespace {
// False when the menu window does not exist, so the neutral cards then print without numbers.
bool Numbered() { return FBewert && FBewert->CBNeutralNum.Checked(); }
}  // namespace

// Called from the constructors of both neutral cards after the card band exists. The flag picks
// between two label layouts; the SQL and handlers are shared.
void TJudgingReport::BuildNeutralCard(rpt::TQRCustomBand& card, bool a4) {
  if (a4) {
    Label(card, "QRAusstellung", "", {86, 100, 300, 17}, {.size = Px(13)});
    Label(card, "QRKaefignr", "", {266, 133, 73, 28}, {.size = Px(21), .alignment = rpt::taRightJustify});
  } else {
    Label(card, "QRAusstellung", "", {Mm(12.7), Mm(16.4), Mm(100), Mm(5)}, {.size = Px(13)});
    Label(card, "QRKaefignr", "", {Mm(61.9), Mm(24.9), Mm(19.3), Mm(8)},
          {.size = Px(26), .alignment = rpt::taRightJustify});
  }
  Query.SetSQL(kNeutralSql);
  // The flag is captured by value because the handler runs long after this call has returned.
  Report.BeforePrint = [this, a4](rpt::TQuickRep&, bool&) {
    if (a4) {
      const int down = FBewert ? FBewert->FRandOben : 0;
      // 100 and 133 repeat the tops given to these labels above and have to change with them.
      // Starting from the fixed numbers keeps the offset from adding up over several prints.
      labels_.at("QRAusstellung")->SetTop(100 + down);
      labels_.at("QRKaefignr")->SetTop(133 + down);
    }
    labels_.at("QRAusstellung")->SetCaption(ReadHeading());
    labels_.at("QRKaefignr")->SetCaption("");
  };
  card.BeforePrint = [this](rpt::TQRCustomBand&, bool&) {
    // The box is asked for each card, and a blank caption is written when it is off, so no number
    // from an earlier card remains.
    labels_.at("QRKaefignr")->SetCaption(Numbered() ? Text("KEY3_KAEFIGNR") : "");
  };
}

TFBewKartNeutralA4::TFBewKartNeutralA4() : TJudgingReport("QRBewKartNeutralA4") {
  rpt::TQRBand& card = Report.AddBand("QRBdDetail", rpt::rbDetail);
  FourToASheet(Report, card);
  BuildNeutralCard(card, true);
  Register(FBewKartNeutralA4, this);
}

bool TFBewKartNeutralA4::Ausgeben(int from, int to, rpt::TReportOutput output, const std::function<void()>& on_empty) {
  return Run(from, to, output, on_empty);
}

TFBewKartNeutral::TFBewKartNeutral() : TJudgingReport("QRBewKartNeutral") {
  rpt::TQRBand& card = Report.AddBand("QRBdDetail", rpt::rbDetail);
  OnePerForm(Report, card, 120.0, 10);
  card.SetHeightMm(53.7);
  BuildNeutralCard(card, false);
  Register(FBewKartNeutral, this);
}

bool TFBewKartNeutral::Ausgeben(int from, int to, rpt::TReportOutput output, const std::function<void()>& on_empty) {
  return Run(from, to, output, on_empty);
}

// --- stickers ---

TFBewKartAufkl::TFBewKartAufkl() : TJudgingReport("QRBewKartAufkl") {
  // A second query looks up the exhibitor by number for each sticker, and like groups in other
  // reports it needs its own alias.
  exhibitor_.SetDatabaseName(kAliasShow);
  exhibitor_.SetSQL("select AUSNR, NAME, VORNAME, STRASSE, PLZ, ORT, TELEFON from AUSKOPF where AUSNR = :paausnr");
  Query.SetSQL(
      "select KEY1_AUSNR, KEY2_ABT, KEY2_GRUPPE, KEY2_RASSE, KEY2_FARBE, KEY2_GESCHLECHT, VK_PREIS, KEY3_KAEFIGNR, "
      "KEY3_KAEFIGALPHA, GRUPPE, RASSE, FARBE, RASSETEXT, FARBETEXT from AUSPOS "
      "where KEY3_KAEFIGNR between :pakaefignr_von and :pakaefignr_bis order by KEY3_KAEFIGNR, KEY3_KAEFIGALPHA");
  rpt::TQRBand& sticker = Report.AddBand("QRBdDetail", rpt::rbDetail);
  Report.Page().SetPaperSize(rpt::psA4);
  // The margins make the stickers fit: 210 mm less 10 on the right leaves two columns of 100.0 mm,
  // and seven stickers of 42.3 mm take 296.1 of the 297 mm height.
  Report.Page().top_margin_mm = Report.Page().bottom_margin_mm = Report.Page().left_margin_mm = 0;
  Report.Page().right_margin_mm = 10;
  Report.Page().SetColumns(2);
  sticker.SetHeightMm(42.3);
  sticker.SetWidthMm(100.0);
  Label(sticker, "QRAusstellung", "", {Mm(1.6), Mm(3.7), Mm(95), Mm(4.5)}, {.size = Px(13)});
  Label(sticker, "QRVeranstaler", "", {Mm(1.6), Mm(7.9), Mm(95), Mm(4.5)}, {.size = Px(13)});
  Label(sticker, "QRAusnr", "", {Mm(1.6), Mm(13.8), Mm(9), Mm(4.5)}, {.size = Px(13)});
  // Name and first name (up to 61 characters) share their line with the telephone or the price,
  // which keeps to the right edge: both print smaller when long, and a name still too long at
  // the smallest size that reads well wraps onto a second line.
  Label(sticker, "QRName", "", {Mm(11.1), Mm(13.8), Mm(58.4), Mm(4.5)},
        {.size = Px(13), .bold = true, .fit_floor = kListFloor});
  // This label serves two purposes, the telephone number or the selling price. The name before it
  // ends at 11.1 + 58.4 = 69.5 mm, half a millimetre short of this box.
  Label(sticker, "QRTelefon", "", {Mm(70.0), Mm(13.8), Mm(28), Mm(4.5)},
        {.size = Px(13), .alignment = rpt::taRightJustify, .fit_floor = 7});
  Label(sticker, "QRAdresse", "", {Mm(1.6), Mm(18.5), Mm(95), Mm(4.5)}, {.size = Px(13), .fit_floor = 7});
  Label(sticker, "QRRasse", "", {Mm(1.6), Mm(23.3), Mm(95), Mm(5.5)}, {.size = Px(16), .bold = true});
  // A five-digit cage number at its size reaches left of its box: the colour ends before it.
  Label(sticker, "QRFarbe", "", {Mm(1.6), Mm(29.1), Mm(58.4), Mm(9.3)}, {.size = Px(13), .fit_floor = kColourFloor});
  Label(sticker, "QRKaefignr", "", {Mm(63.5), Mm(28.6), Mm(21.4), Mm(9)},
        {.size = Px(32), .alignment = rpt::taRightJustify});
  Label(sticker, "QRKaefigalpha", "", {Mm(85.2), Mm(30.7), Mm(8), Mm(8)}, {.size = Px(26)});
  Report.BeforePrint = [this](rpt::TQuickRep&, bool&) {
    // Heading and organiser are the same on every sticker, so they are read once per print and not
    // per record.
    labels_.at("QRAusstellung")->SetCaption(ReadFirst("select AUSSTELLUNG from KONDA4", "AUSSTELLUNG"));
    labels_.at("QRVeranstaler")->SetCaption(ReadFirst("select VERANSTALER from KONDA4", "VERANSTALER"));
    // Bold marks the price, so the font is set again on every print in case the choice has changed
    // since the last one.
    labels_.at("QRTelefon")->Font().bold = FBewert && FBewert->RBVkPreis.Checked();
  };
  sticker.BeforePrint = [this](rpt::TQRCustomBand&, bool&) {
    // Labels keep their captions from one record to the next. Without this reset, a sticker whose
    // exhibitor is not found would carry the name and address of the one before.
    for (const char* name : {"QRAusnr", "QRName", "QRTelefon", "QRAdresse"}) labels_.at(name)->SetCaption("");
    if (FBewert && FBewert->CBAusName.Checked()) {
      // Closing at the end of the block lets the next sticker open the query with its own
      // exhibitor number. When no row is found, the captions stay empty from the reset above.
      exhibitor_.ParamByName("paausnr").SetAsString(Text("KEY1_AUSNR"));
      exhibitor_.Open();
      if (!exhibitor_.Eof()) {
        auto field = [this](const char* name) { return rtl::TrimRight(exhibitor_.FieldByName(name).AsString()); };
        labels_.at("QRAusnr")->SetCaption(field("AUSNR"));
        labels_.at("QRName")->SetCaption(field("NAME") + " " + field("VORNAME"));
        labels_.at("QRTelefon")->SetCaption("Tel.: " + field("TELEFON"));
        labels_.at("QRAdresse")->SetCaption(field("STRASSE") + ", " + field("PLZ") + " " + field("ORT"));
      }
      exhibitor_.Close();
    }
    // Must come after the exhibitor block, since it overwrites the telephone number in the shared
    // label. With the price chosen, the telephone never shows, even if the names are switched on.
    if (FBewert && FBewert->RBVkPreis.Checked()) {
      // Empty or non-numeric text counts as 0, and 0 prints nothing: "25" gives "VK-Preis: 25 €",
      // while "" leaves the place blank.
      const int price = rtl::StrToIntDef(Text("VK_PREIS"), 0);
      labels_.at("QRTelefon")->SetCaption(price != 0 ? "VK-Preis: " + std::to_string(price) + " €" : "");
    }
    labels_.at("QRRasse")->SetCaption(Text("RASSETEXT"));
    labels_.at("QRFarbe")->SetCaption(Text("FARBETEXT") + " " + SexKindText(Text("KEY2_GESCHLECHT")));
    labels_.at("QRKaefignr")->SetCaption(Text("KEY3_KAEFIGNR"));
    labels_.at("QRKaefigalpha")->SetCaption(Text("KEY3_KAEFIGALPHA"));
  };
  Register(FBewKartAufkl, this);
}

bool TFBewKartAufkl::Ausgeben(int from, int to, rpt::TReportOutput output, const std::function<void()>& on_empty) {
  return Run(from, to, output, on_empty);
}

// --- V-animal and ribbon list ---

TFVTiere::TFVTiere() : TJudgingReport("QRVTiere") {
  // All four limits are inclusive. A row with a null in PUNKTE or PREIS satisfies no comparison
  // and is left out.
  Query.SetSQL(
      "select KEY1_AUSNR, KEY3_KAEFIGNR, GRUPPE, RASSE, FARBE, RASSETEXT, FARBETEXT, NAME, VORNAME from AUSPOS "
      "where PUNKTE >= :papunkte_von and PUNKTE <= :papunkte_bis and PREIS >= :papreis_von and "
      "PREIS <= :papreis_bis order by KEY3_KAEFIGNR");
  Report.Page().SetPaperSize(rpt::psA4);
  rpt::TQRBand& header = Report.AddBand("QRBdKopf", rpt::rbPageHeader);
  header.SetHeightMm(8.7);
  // The heading is centred over the full column, so the paper size has to be set before the width
  // is read here.
  Label(header, "QRUeberschrift", "", {0, 0, Report.Page().ColumnWidth(), Mm(8.7)},
        {.size = Px(27), .bold = true, .alignment = rpt::taCenter});
  rpt::TQRBand& detail = Report.AddBand("QRBdDetail", rpt::rbDetail);
  Label(detail, "QRKaefignr", "", {Mm(2.1), 0, Mm(16.1), 16},
        {.size = Px(12), .bold = true, .alignment = rpt::taRightJustify});
  Label(detail, "QRRasseFarbe", "", {Mm(19.6), 0, Mm(95.0), 16}, {.size = Px(12), .bold = true, .fit_floor = 6});
  Label(detail, "QRName", "", {Mm(116.4), 0, Mm(73), 16}, {.size = Px(12), .bold = true, .fit_floor = 6});
  rpt::TQRBand& footer = Report.AddBand("QRBdFuss", rpt::rbPageFooter);
  footer.SetHeightMm(6);
  Label(footer, "QRSeite", "", {Mm(84.7), 0, Mm(11.9), Mm(5)}, {.size = Px(13), .alignment = rpt::taRightJustify});
  // Applies the menu's settings before the first row prints. The band's address is captured by
  // value because the local reference ends with the constructor.
  Report.BeforePrint = [this, band = &detail](rpt::TQuickRep&, bool&) {
    labels_.at("QRUeberschrift")->SetCaption(FBewert ? FBewert->FUeberschrift : "");
    // Starts one below the wanted page because the footer counts up before it prints: "5" gives 4
    // here and 5 on the first page. Text that is no number counts as 1.
    page_counter_ = (FBewert ? rtl::StrToIntDef(FBewert->EdBeginnmitSeite.Text(), 1) : 1) - 1;
    const int px = FBewert ? rtl::StrToIntDef(FBewert->EdSchriftgroesse.Text(), 12) : 12;
    const int height = FBewert ? rtl::StrToIntDef(FBewert->EdZeilenhoehe.Text(), 12) : 12;
    // The three labels and the band get the same height, so the row spacing follows the setting; a
    // band left at its old height would keep the old spacing.
    for (const char* name : {"QRKaefignr", "QRRasseFarbe", "QRName"}) {
      labels_.at(name)->Font().size = Px(px);
      labels_.at(name)->SetHeight(height);
    }
    band->SetHeight(height);
  };
  detail.BeforePrint = [this](rpt::TQRCustomBand&, bool&) {
    labels_.at("QRKaefignr")->SetCaption(Text("KEY3_KAEFIGNR"));
    labels_.at("QRRasseFarbe")->SetCaption(Text("RASSETEXT") + " " + Text("FARBETEXT"));
    labels_.at("QRName")->SetCaption(Text("NAME") + " " + Text("VORNAME"));
  };
  footer.BeforePrint = [this](rpt::TQRCustomBand&, bool&) {
    ++page_counter_;
    // The exact text "0" switches page numbers off, while the counter runs on unseen. Without the
    // menu window, pages are numbered from 1.
    const bool numbered = !FBewert || FBewert->EdBeginnmitSeite.Text() != "0";
    labels_.at("QRSeite")->SetCaption(numbered ? std::to_string(page_counter_) : "");
  };
  Register(FVTiere, this);
}

bool TFVTiere::Ausgeben(int points_from, int points_to, const std::string& prize_from, const std::string& prize_to,
                        rpt::TReportOutput output, const std::function<void()>& on_empty) {
  // Uses RunWith directly because this query is limited by points and prize and has no cage
  // parameters for Run to bind.
  return RunWith(
      [&] {
        Query.ParamByName("papunkte_von").SetAsString(std::to_string(points_from));
        Query.ParamByName("papunkte_bis").SetAsString(std::to_string(points_to));
        Query.ParamByName("papreis_von").SetAsString(prize_from);
        Query.ParamByName("papreis_bis").SetAsString(prize_to);
      },
      output, on_empty);
}

}  // namespace kw
