/*
 * Lays out the B sheet, which lists for each exhibitor the animals, fees, total, donations and
 * championships, with an optional catalogue voucher. The constructor builds the bands once;
 * Ausgeben then reads the menu's choices, loads texts and lists, sets the condition and starts the
 * run. While it runs, the exhibitor head calls Kopf to reset the totals, the detail band adds each
 * animal to them, and the footer and its child bands print the result. These bands share their
 * state through members, so the order in which they print matters.
 */
#include "app/papers/b_sheet.h"

#include <cmath>

#include "app/core/aliases.h"
#include "app/papers/exhibitor_range_report.h"
#include "app/papers/paper_bands.h"
#include "app/papers/papers_menu.h"
#include "platform/report/report_bands.h"
#include "platform/report/report_controls.h"
#include "platform/report/rtf.h"
#include "platform/rtl/float_format.h"

namespace kw {
namespace {

using paper::kBands;

// The select's lines as the papers menu counts them: line 28 takes the maker's condition.
const std::vector<std::string>& BSheetSqlLines() {
  // Built once and handed out by reference. Ausgeben replaces a line by its position, so adding or
  // removing a line above the condition moves its place. The left joins keep an exhibitor without
  // animals or club: he comes as one row whose animal or club columns are null.
  static const std::vector<std::string> lines = {
      "select AK.AUSNR, AK.NAME, AK.VORNAME, AK.STRASSE, AK.LAND, AK.PLZ, AK.ORT,",
      "  AK.TITEL, AK.TELEFON, AK.EMAIL, AK.BANKNAME, AK.IBAN,",
      "  AK.UNKOSTEN_DM, AK.KATALOG_DM, AK.STANDGELD_ERR, AK.MEISTER_DM, AK.STIFTDM1,",
      "  AK.SACHESTATTE, AK.ZAHLART, AK.VER_NR,",
      "  AK.DIVK1, AK.DIVK2, AK.DIVK3, AK.DIVK4, AK.DIVK5,",
      "  AK.DIVK6, AK.DIVK7, AK.DIVK8, AK.DIVK9, AK.DIVK10,",
      "  AK.DIVK1_DM, AK.DIVK2_DM, AK.DIVK3_DM, AK.DIVK4_DM, AK.DIVK5_DM,",
      "  AK.DIVK6_DM, AK.DIVK7_DM, AK.DIVK8_DM, AK.DIVK9_DM, AK.DIVK10_DM,",
      "  AK.REGVETNR,",
      "  AP.GRUPPE, AP.RASSE, AP.FARBE,",
      "  AP.RASSETEXT, AP.FARBETEXT,",
      "  AP.VK_PREIS,",
      "  AP.KEY1_AUSNR, AP.KEY1_POSNR,",
      "  AP.KEY2_GESCHLECHT,",
      "  AP.KEY3_KAEFIGNR, AP.KEY3_KAEFIGALPHA,",
      "  AP.NOTE, AP.PUNKTE, AP.PREIS,",
      "  AP.STANDGELD as STANDGELD_1,",
      "  VE.VER_NR as VER_NR_1,",
      "  VE.VER_NAME",
      "",
      "",
      "",
      "from AUSKOPF AK",
      "  left join AUSPOS AP on AP.KEY1_AUSNR = AK.AUSNR",
      "  left join VEREINE VE on VE.VER_NR = AK.VER_NR",
      "",
      "where AK.AUSNR >= :paausnr_von",
      "  and AK.AUSNR <= :paausnr_bis",
      "/* Zeile 28 kommt aus Aufruf and KATALOG_DM  <> 0 and VER_NR = 0 */",
      "",
      // By the exhibitor's own number, so an exhibitor without animals keeps its place.
      "order by AK.AUSNR, AP.KEY1_POSNR",
  };
  return lines;
}

// The right column gets 718 - 440 = 278, and its values, which start 100 further in, get 178.
constexpr double kWidth = 718;
constexpr double kRight = 440;
// Where the values of the head's right column begin: clear of its longest caption.
constexpr double kValue = 100;

// Rounds instead of cutting off: 0.29 * 100 is 28.999999999999996 in binary and must give 29, not
// 28.
std::int64_t Cents(double value) { return std::llround(value * 100.0); }

}  // namespace

// The first sheet made registers itself in FBBogen; a later one leaves the pointer alone, and the
// destructor clears it only for the registered one.
TFBBogen::TFBBogen(TSqlExecutor& executor) : store_(executor) {
  SQLBBogen.SetDatabaseName(kAliasShow);
  SQLBBogen.SQL().SetLines(BSheetSqlLines());
  rpt::TPageSetup& page = QRBBogen.Page();
  page.SetPaperSize(rpt::psA4);
  page.SetOrientation(rpt::poPortrait);
  page.top_margin_mm = 5;
  page.bottom_margin_mm = 10;
  page.left_margin_mm = page.right_margin_mm = 10;
  BuildBands();
  if (!FBBogen) FBBogen = this;
}

TFBBogen::~TFBBogen() {
  if (FBBogen == this) FBBogen = nullptr;
}

std::string TFBBogen::Field(const std::string& name) { return paper::Text(SQLBBogen, name); }

// Runs once, while the callbacks set here run in every later print. Whatever differs by run or
// exhibitor is therefore read through `this` at print time and not copied now. A child band needs
// its parent, so the bands are made from top to bottom.
void TFBBogen::BuildBands() {
  // The returned functions outlive this method, so they hold the column name by value.
  auto field = [this](std::string name) { return [this, name] { return Field(name); }; };
  auto amount = [this](std::string name) { return [this, name] { return PaperAmount(paper::Number(SQLBBogen, name)); }; };
  const rpt::TTextStyle bold{.size = 10, .bold = true};

  // Column header, every page.
  rpt::TQRBand& header = QRBBogen.AddBand("QRBdColHeader", rpt::rbColumnHeader);
  header.SetHeight(140);
  kBands.Label(header, "QRLTitel", "B  -  B o g e n", {0, 0, 320}, {.size = 18, .bold = true});
  kBands.Label(header, "QRLMeldeNr", "Melde-Nummer:", {420, 4, 120},
               {.size = 12, .bold = true, .alignment = rpt::taRightJustify});
  kBands.Shape(header, "QRShAusnr", rpt::qrsRectangle, {548, 0, 90, 28});
  kBands.Expr(header, "QRAusnrKopf", field("AUSNR"), {550, 4, 86},
              {.size = 12, .bold = true, .alignment = rpt::taCenter});
  kBands.Expr(header, "QRLAusstellung", [this] { return texts_.ausstellung; }, {0, 40, 420});
  kBands.Expr(header, "QRLVeranstalter", [this] { return texts_.veranstalter; }, {0, 56, 420});
  kBands.Expr(header, "QRLZeitraum", [this] { return texts_.zeitraum; }, {0, 72, 420});
  kBands.Label(header, "QRLPruefen", "Bitte prüfen Sie diesen B-Bogen genau !", {0, 100, 420},
               bold);
  kBands.Label(header, "QRLReklamation",
               "Reklamationen zum B-Bogen an:", {kRight, 40, kWidth - kRight}, bold);
  // Five lines of 16 from 56 on end at 136, within the band's height of 140.
  for (size_t i = 0; i < 5; ++i)
    kBands.Expr(header, "QRLRekltext" + std::to_string(i + 1),
                [this, i] { return texts_.reklamation[i]; },
                {kRight, 56 + 16.0 * static_cast<double>(i), kWidth - kRight}, {.size = 9});
  // A page that the next exhibitor's head opens is his first page, whatever the count stood at.
  header.BeforePrint = [this](rpt::TQRCustomBand&, bool&) { FSeite = kopf_offen_ ? 1 : FSeite + 1; };
  // Every run counts its pages from the start: saving or printing from the preview runs it again.
  QRBBogen.BeforePrint = [this](rpt::TQuickRep&, bool&) {
    // The first column header counts this up to 1. The flag is lowered too, because a run that
    // broke off inside a head would leave it up, and the pages that follow would count as first
    // pages.
    FSeite = 0;
    kopf_offen_ = false;
  };

  // Shared by the two title bands so that their columns cannot drift apart. The band's name goes
  // in front of each control's name, which keeps the names distinct. The positions match the
  // detail band's: the Pos column, for one, ends at 36 in both.
  auto titles = [&](rpt::TQRCustomBand& band, bool strong) {
    const rpt::TTextStyle style{.size = 10, .bold = strong};
    kBands.Label(band, band.Name() + "Pos", "Pos", {0, 2, 36},
                 {.size = 10, .bold = strong, .alignment = rpt::taRightJustify});
    kBands.Label(band, band.Name() + "Kaefig", "Käfig-Nr", {44, 2, 64}, style);
    kBands.Label(band, band.Name() + "Geschl", "Geschl.", {112, 2, 64}, style);
    kBands.Label(band, band.Name() + "Rasse", "Rasse / Farbe", {180, 2, 280}, style);
    kBands.Label(band, band.Name() + "Standgeld", "Standgeld", {560, 2, 70},
                 {.size = 10, .bold = strong, .alignment = rpt::taRightJustify});
    kBands.Label(band, band.Name() + "VKPreis", "VK-Preis", {640, 2, 70},
                 {.size = 10, .bold = strong, .alignment = rpt::taRightJustify});
    kBands.Rule(band, band.Name() + "Linie", 0, 21, kWidth, 2);
    band.SetHeight(24);
  };
  rpt::TQRChildBand& continuation = QRBBogen.AddChildBand("QRBdChHeader", header);
  titles(continuation, false);
  // The header above it has just set FSeite. On an exhibitor's first page the titles come below
  // his head, from QRBdSpalten; from page 2 on there is no head and this band shows them instead.
  continuation.BeforePrint = [this](rpt::TQRCustomBand&, bool& print) { print = FSeite != 1; };

  // Exhibitor head: each exhibitor starts a new page.
  rpt::TQRGroup& head = QRBBogen.AddGroup("QRBdKopf");
  // Relies on the select's order by AUSNR: rows of one exhibitor must follow each other, or he
  // would get several heads and footers.
  head.SetExpression("AUSNR");
  head.SetForceNewPage(true);
  head.SetHeight(140);
  kBands.Expr(head, "QRLAbsender", [this] { return texts_.absender; }, {0, 0, 420}, {.size = 9});
  kBands.Expr(head, "QRLName", [this] { return name_line_; }, {0, 22, 420}, {.size = 12})
      .SetFitFloor(8);
  kBands.Expr(head, "QRStrasse", field("STRASSE"), {0, 42, 420}, {.size = 12});
  kBands.Expr(head, "QRPlzOrt", [this] { return Field("PLZ") + " " + Field("ORT"); }, {0, 62, 420},
              {.size = 12});
  kBands.Expr(head, "QRLLand", [this] { return country_; }, {0, 82, 420}, {.size = 12});
  const char* captions[] = {"Registrier-Nr.:", "TelefonNr.:", "E-Mail:", "Bankname:", "IBAN:"};
  for (int i = 0; i < 5; ++i)
    kBands.Label(head, std::string("QRLCaption") + std::to_string(i + 1), captions[i],
                 {kRight, 16.0 * i, 92});
  kBands.Expr(head, "QRRegvetnr", field("REGVETNR"),
              {kRight + kValue, 0, kWidth - kRight - kValue});
  kBands.Expr(head, "QRTelefon", field("TELEFON"), {kRight + kValue, 16, kWidth - kRight - kValue});
  // An address of 40 characters or a long bank name prints smaller rather than into the margin.
  kBands.Expr(head, "QREmail", field("EMAIL"), {kRight + kValue, 32, kWidth - kRight - kValue})
      .SetFitFloor(6);
  // Name of the bank, IBAN and BIC are left blank together when bank data is switched off; their
  // captions stay.
  kBands
      .Expr(head, "QRBankname", [this] { return bank_data_ ? Field("BANKNAME") : ""; },
            {kRight + kValue, 48, kWidth - kRight - kValue})
      .SetFitFloor(6);
  kBands
      .Expr(head, "QRLIban", [this] { return bank_data_ ? iban_text_ : ""; },
            {kRight + kValue, 64, kWidth - kRight - kValue})
      .SetFitFloor(6);
  kBands.Expr(head, "QRLBic", [this] { return bank_data_ ? bic_ : ""; },
              {kRight + kValue, 80, kWidth - kRight - kValue});
  kBands.Expr(head, "QRLSachestatte", [this] { return AwardText(Field("SACHESTATTE")); },
              {kRight, 96, kWidth - kRight}, {.size = 9});
  // An exhibitor without a club has no VER_NR above 0, so caption and club name both stay blank.
  kBands.Expr(head, "QRLLV",
              [this] { return paper::Integer(SQLBBogen, "VER_NR") > 0 ? "LV:" : ""; },
              {kRight, 116, 30});
  kBands.Expr(
      head, "QRLVerName",
      [this] { return paper::Integer(SQLBBogen, "VER_NR") > 0 ? Field("VER_NAME") : ""; },
      {kRight + 30, 116, kWidth - kRight - 30}, bold);
  // Kopf goes first, since the name, country and bank fields of this band print what it fills in.
  // The flag then tells the column header that a page opened now belongs to this exhibitor.
  head.BeforePrint = [this](rpt::TQRCustomBand&, bool&) {
    Kopf();
    kopf_offen_ = true;
  };
  // With the head out, column headers count on again: an exhibitor who runs over gets pages 2, 3
  // and so on.
  head.AfterPrint = [this](rpt::TQRCustomBand&, bool) { kopf_offen_ = false; };
  rpt::TQRChildBand& columns = QRBBogen.AddChildBand("QRBdSpalten", head);
  titles(columns, true);

  // Breed heading: whenever group or breed change from one position to the next.
  rpt::TQRGroup& breed = QRBBogen.AddGroup("QRBdRasse");
  // The exhibitor's number is part of the key, so the same breed at the next exhibitor gets its
  // heading again. The bars keep the parts apart: exhibitor 1 with group 12 and exhibitor 11 with
  // group 2 would otherwise both begin "112".
  breed.SetExpressionFunc([this] { return Field("AUSNR") + "|" + Field("GRUPPE") + "|" + Field("RASSE"); });
  breed.SetHeight(18);
  // Keeps a heading from standing alone at the foot of a page.
  breed.SetKeepWithNext(true);
  kBands.Expr(breed, "QRRassetext", field("RASSETEXT"), {180, 2, 380}, bold);
  // An exhibitor without animals still has one row, with an empty breed. The mark set here, before
  // that row's detail band, keeps it blank and out of the totals; it stays until Kopf clears it
  // for the next exhibitor.
  breed.AfterPrint = [this](rpt::TQRCustomBand&, bool) {
    if (Field("RASSE").empty()) FOhneRasse = true;
  };

  rpt::TQRBand& detail = QRBBogen.AddBand("QRBdFarbe", rpt::rbDetail);
  detail.SetHeight(16);
  // Wraps a field so that it prints nothing while FOhneRasse is set; without it the empty row
  // would show number fields such as a stand fee of 0.00.
  auto animal = [this](std::function<std::string()> text) {
    return [this, text] { return FOhneRasse ? std::string() : text(); };
  };
  kBands.Expr(detail, "QRPosnr", animal(field("KEY1_POSNR")), {0, 0, 36},
              {.size = 10, .bold = false, .alignment = rpt::taRightJustify});
  kBands.Expr(detail, "QRKaefignr", animal([this] {
                return rtl::FormatFloat("#,###", paper::Integer(SQLBBogen, "KEY3_KAEFIGNR"));
              }),
              {44, 0, 48}, {.size = 10, .bold = false, .alignment = rpt::taRightJustify});
  kBands.Expr(detail, "QRKaefigalpha", animal(field("KEY3_KAEFIGALPHA")), {94, 0, 14});
  kBands.Expr(detail, "QRLGeschlecht", [this] { return FGeschlecht; }, {112, 0, 64});
  kBands.Expr(detail, "QRFarbetext", field("FARBETEXT"), {180, 0, 280});
  kBands.Expr(detail, "QRPunkte", animal([this] {
                return judged_ ? rtl::FormatFloat("#", paper::Integer(SQLBBogen, "PUNKTE")) : "";
              }),
              {462, 0, 32}, {.size = 10, .bold = true, .alignment = rpt::taRightJustify});
  kBands.Expr(detail, "QRPreis", animal([this] { return judged_ ? Field("PREIS") : ""; }),
              {500, 0, 50}, bold);
  kBands.Expr(detail, "QRStandgeld", animal([this] {
                return rtl::FormatFloat("0.00", paper::Number(SQLBBogen, "STANDGELD_1"));
              }),
              {560, 0, 70}, {.size = 10, .bold = false, .alignment = rpt::taRightJustify});
  kBands.Expr(detail, "QRVKPreis", animal([this] {
                return rtl::FormatFloat("#", paper::Integer(SQLBBogen, "VK_PREIS"));
              }),
              {640, 0, 70}, {.size = 10, .bold = false, .alignment = rpt::taRightJustify});
  // Adds up as the rows print, so the footer finds finished totals. Fees are summed in whole cents
  // because repeated sums of fractions drift: two animals at 7.50 give 750 + 750 = 1500, printed
  // as 15.00. Points are added whether or not the judging is shown; judged_ only governs the
  // printing.
  detail.BeforePrint = [this](rpt::TQRCustomBand&, bool&) {
    if (FOhneRasse) {
      FGeschlecht.clear();
      return;
    }
    if (auto text = SexTextBSheet(Field("KEY2_GESCHLECHT"))) FGeschlecht = *text;
    stand_fee_cents_ += Cents(paper::Number(SQLBBogen, "STANDGELD_1"));
    FSummePunkte += paper::Integer(SQLBBogen, "PUNKTE");
  };

  // Exhibitor footer with its children.
  rpt::TQRBand& footer = QRBBogen.AddBand("QRBdFuss", rpt::rbGroupFooter);
  // Ties the footer to the exhibitor group and not to the breed group, so the totals come once per
  // exhibitor.
  head.SetFooterBand(&footer);
  kBands.Rule(footer, "QRFussLinie", 0, 0, kWidth, 2);
  kBands.Expr(footer, "QRLSummePunkte",
              [this] { return judged_ ? std::to_string(FSummePunkte) : ""; }, {0, 4, 36},
              {.size = 10, .bold = true, .alignment = rpt::taRightJustify});
  kBands.Expr(footer, "QRLPunkteGesamt", [this] { return judged_ ? "Punkte gesamt" : ""; },
              {44, 4, 120});
  // The first six lines stay 420 wide; the rest may reach 436, still clear of the amounts'
  // captions at 450.
  for (size_t i = 0; i < 10; ++i)
    kBands.Expr(footer, "QRLText" + std::to_string(i + 1), [this, i] { return texts_.texte[i]; },
                {0, 20 + 16.0 * static_cast<double>(i), i < 6 ? 420 : kRight - 4}, {.size = 9});
  const char* sums[] = {"Summe Standgeld", "Kostenbeitrag", "Pflichtkatalog", "Ehrenpreis-Stiftung"};
  for (int i = 0; i < 4; ++i)
    kBands.Label(footer, "QRLSumme" + std::to_string(i + 1), sums[i], {450, 4 + 16.0 * i, 148});
  kBands.Expr(footer, "QRLSummeStandgeld",
              [this] { return PaperAmount(static_cast<double>(stand_fee_cents_) / 100.0); },
              {600, 4, 110}, {.size = 10, .bold = false, .alignment = rpt::taRightJustify});
  kBands.Expr(footer, "QRUnkosten", amount("UNKOSTEN_DM"), {600, 20, 110},
              {.size = 10, .bold = false, .alignment = rpt::taRightJustify});
  kBands.Expr(footer, "QRKatalog", amount("KATALOG_DM"), {600, 36, 110},
              {.size = 10, .bold = false, .alignment = rpt::taRightJustify});
  kBands.Expr(footer, "QRStiftung", amount("STIFTDM1"), {600, 52, 110},
              {.size = 10, .bold = false, .alignment = rpt::taRightJustify});
  kBands.Expr(footer, "QRLMeister",
              [this] { return paper::Number(SQLBBogen, "MEISTER_DM") != 0 ? "Meisterschaft" : ""; },
              {450, 68, 148});
  kBands.Expr(footer, "QRMeister",
              [this] {
                const double value = paper::Number(SQLBBogen, "MEISTER_DM");
                return value != 0 ? PaperAmount(value) : "";
              },
              {600, 68, 110}, {.size = 10, .bold = false, .alignment = rpt::taRightJustify});
  // Works out the grand total here because ChBdStiftung, further down the chain of children,
  // prints it. The stand fees come from the running count, the other amounts from the exhibitor's
  // own columns.
  footer.BeforePrint = [this](rpt::TQRCustomBand& band, bool&) {
    std::vector<double> parts{static_cast<double>(stand_fee_cents_) / 100.0};
    for (const char* name : {"UNKOSTEN_DM", "KATALOG_DM", "MEISTER_DM", "STIFTDM1", "DIVK1_DM", "DIVK2_DM",
                             "DIVK3_DM", "DIVK4_DM", "DIVK5_DM"})
      parts.push_back(paper::Number(SQLBBogen, name));
    FEndsumme = CentSum(parts);
    // 100 holds the first five text lines, the last of them from 84 to 100. The last filled line
    // after those sets the height: the sixth gives 100 + 16 = 116, the tenth 100 + 80 = 180. An
    // empty line in between keeps its space.
    double height = 100;
    for (size_t i = 5; i < 10; ++i)
      if (!texts_.texte[i].empty()) height = 100 + 16.0 * static_cast<double>(i - 4);
    band.SetHeight(height);
  };

  // Each fee band hangs on the one before, and `parent` ends on the fifth, to which the donations
  // band is then attached. The order of printing follows this chain.
  rpt::TQRCustomBand* parent = &footer;
  for (int n = 1; n <= 5; ++n) {
    rpt::TQRChildBand& fee = QRBBogen.AddChildBand("ChBdDiv" + std::to_string(n), *parent);
    fee.SetHeight(16);
    const std::string count = "DIVK" + std::to_string(n);
    kBands.Expr(
        fee, "QRLDiv" + std::to_string(n),
        [this, count, n] { return Field(count) + " " + texts_.divers[static_cast<size_t>(n - 1)]; },
        {300, 0, 298}, {.size = 10, .bold = false, .alignment = rpt::taRightJustify});
    kBands.Expr(fee, "QRDiv" + std::to_string(n) + "DM", amount(count + "_DM"), {600, 0, 110},
                {.size = 10, .bold = false, .alignment = rpt::taRightJustify});
    // A fee line appears only when its count is above 0.
    fee.BeforePrint = [this, count](rpt::TQRCustomBand&, bool& print) { print = paper::Integer(SQLBBogen, count) > 0; };
    parent = &fee;
  }

  rpt::TQRChildBand& donations = QRBBogen.AddChildBand("ChBdStiftung", *parent);
  rpt::TQRLabel& donation_heading = kBands.Label(donations, "QRLStiftung", "", {0, 24, 420}, bold);
  rpt::TQRMemo& donation_list = donations.Add<rpt::TQRMemo>("QRMStiftung");
  donation_list.SetBounds(0, 40, 430, 8);
  kBands.Label(donations, "QRLEndsummeText", "Endsumme", {450, 4, 148}, bold);
  kBands.Expr(donations, "QRLEndsumme", [this] { return PaperAmount(FEndsumme); }, {600, 4, 110},
              {.size = 10, .bold = true, .alignment = rpt::taRightJustify});
  // One heading and one list serve all exhibitors, so both are emptied first, or the previous
  // exhibitor's lines would show. The band prints even without donations because it carries the
  // grand total.
  donations.BeforePrint = [this, &donation_heading, &donation_list](rpt::TQRCustomBand& band, bool&) {
    donation_heading.SetCaption("");
    donation_list.SetLines("");
    band.SetHeight(48);
    const auto found = donations_.find(paper::Integer(SQLBBogen, "AUSNR"));
    if (found == donations_.end()) {
      // Enough for the total line, which stands at 4; the heading at 24 and the list are not
      // needed.
      band.SetHeight(24);
      return;
    }
    donation_heading.SetCaption("Verwendung der Stiftungen");
    for (const std::string& line : found->second) donation_list.AddLine(line);
  };

  rpt::TQRChildBand& championships = QRBBogen.AddChildBand("ChBdMeister", donations);
  championships.SetHeight(40);
  kBands.Label(championships, "QRLMeisterschaft", "Meisterschaft mit folgenden Rassen/Farben",
               {0, 4, 420}, bold);
  rpt::TQRMemo& championship_list = championships.Add<rpt::TQRMemo>("QRMMeister");
  championship_list.SetBounds(0, 22, 600, 8);
  // Found by exhibitor number in the lists loaded at the start of the run. Without an entry the
  // whole band is left out, heading included.
  championships.BeforePrint = [this, &championship_list](rpt::TQRCustomBand&, bool& print) {
    championship_list.SetLines("");
    const auto found = championships_.find(paper::Integer(SQLBBogen, "AUSNR"));
    print = found != championships_.end();
    if (print)
      for (const std::string& line : found->second) championship_list.AddLine(line);
  };

  rpt::TQRChildBand& closing = QRBBogen.AddChildBand("ChBdVarText", championships);
  closing.SetHeight(24);
  rpt::TQRRichText& closing_text = closing.Add<rpt::TQRRichText>("QRRichText");
  closing_text.SetBounds(0, 4, kWidth, 16);
  closing.BeforePrint = [this](rpt::TQRCustomBand&, bool& print) { print = closing_text_; };

  rpt::TQRChildBand& voucher = QRBBogen.AddChildBand("ChBdKatGS", closing);
  // The voucher is cut off the sheet, so it sits at the foot of the page however far the bands
  // above it reach.
  voucher.SetAlignToBottom(true);
  voucher.SetHeight(96);
  kBands.CutLine(voucher, "QRGSSchnitt", {0, 2, kWidth}, "hier  trennen", 118, true, {.size = 9});
  kBands.Label(voucher, "QRLGutschein", "Katalog-Gutschein für Melde-Nummer:", {0, 30, 470},
               {.size = 18, .bold = false, .italic = true, .alignment = rpt::taLeftJustify});
  kBands.Shape(voucher, "QRShGutschein", rpt::qrsRectangle, {490, 28, 90, 32});
  kBands.Expr(voucher, "QRGSAusnr", field("AUSNR"), {492, 34, 86},
              {.size = 14, .bold = true, .alignment = rpt::taCenter});
  kBands.Expr(voucher, "QRLGSAusstellung",
              [this] { return texts_.ausstellung + " " + texts_.zeitraum; }, {0, 70, 600});
  // Needs both the menu's choice and a catalogue charge: an exhibitor with a KATALOG_DM of 0 gets
  // no voucher.
  voucher.BeforePrint = [this](rpt::TQRCustomBand&, bool& print) {
    print = voucher_ && paper::Number(SQLBBogen, "KATALOG_DM") != 0;
  };
}

// Starts a new exhibitor: clears all that the detail band and footer build up, then prepares the
// head's texts from the current row. Any new running total must be reset here, or it carries over
// into the next exhibitor's sheet.
void TFBBogen::Kopf() {
  // The head stands on the exhibitor's first page, whose column header has already printed.
  FSeite = 1;
  stand_fee_cents_ = 0;
  FEndsumme = 0;
  FSummePunkte = 0;
  FOhneRasse = false;
  FGeschlecht.clear();
  const std::string title = Field("TITEL");
  // The blank belongs to the title, so without a title the line does not begin with one.
  name_line_ = (title.empty() ? "" : title + " ") + Field("NAME") + " " + Field("VORNAME");
  const std::string iban = Field("IBAN");
  iban_text_ = MaskedIban(iban, with_iban_);
  // Without a BIC for this IBAN the field stays blank.
  bic_ = store_.Bic(iban).value_or("");
  country_ = store_.CountryName(Field("LAND"));
}

// Takes the menu's choices into members before the run, because the band callbacks read them
// there. Without a papers menu the sheet shows bank data, but no judging, closing text or voucher,
// and with_iban_ is false.
bool TFBBogen::Ausgeben(const TExhibitorRange& range, const std::string& condition, rpt::TReportOutput output,
                        const std::function<void()>& on_empty) {
  const TFAusFormulare* menu = FAusFormulare;
  bank_data_ = menu == nullptr || menu->CBBankdaten.Checked();
  with_iban_ = menu != nullptr && menu->CBmitIBAN.Checked();
  judged_ = menu != nullptr && menu->CBBewertung.Checked();
  closing_text_ = menu != nullptr && menu->CBVarText.Checked();
  voucher_ = menu != nullptr && menu->CBGutschein.Checked();
  if (closing_text_) {
    // The cast relies on BuildBands having added a rich text under exactly these two names. The
    // text is loaded at every run, so a changed text block takes effect with the next sheet.
    auto* text = static_cast<rpt::TQRRichText*>(QRBBogen.FindBand("ChBdVarText")->FindControl("QRRichText"));
    text->Clear();
    text->LoadFromFile(kTextBlockBBogen);
  }
  // Loaded once for the whole range; the bands then look up each exhibitor's lines by number
  // instead of asking the store again.
  texts_ = store_.ShowTexts();
  donations_ = store_.DonationLines(range.von, range.bis);
  championships_ = store_.ChampionshipLines(range.von, range.bis);
  SQLBBogen.Close();
  // Replaces the condition of the previous call. An empty one leaves a blank line, so only the
  // number range restricts the exhibitors.
  SQLBBogen.SQL().Set(kConditionLine, condition);
  return RunExhibitorRangeReport(QRBBogen, SQLBBogen, range, output, on_empty);
}

}  // namespace kw
