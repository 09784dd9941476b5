/*
 * Builds three printed lists: prizes and sales per exhibitor, the exhibitors' stored totals with
 * their bank details, and a count of awarded prizes. The constructors lay out bands and labels and
 * attach BeforePrint handlers; the Ausgeben methods start a print through RunWith. During printing
 * the handlers copy the current record of Query into labels, which they find by name in `labels_`,
 * so a label's name must match wherever it is used. Sums are members that live across bands: the
 * report's handler clears them, the detail adds to them, and the footer or summary prints them.
 */
#include "app/judging/prize_money_lists.h"

#include <exception>

#include "app/core/aliases.h"
#include "app/core/field_routines.h"
#include "app/judging/judging_window_support.h"
#include "app/judging/prize_money_window.h"
#include "platform/report/report_bands.h"
#include "platform/report/units.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/float_format.h"
#include "platform/rtl/utf8_string.h"
#include "platform/ui/application.h"

namespace kw {

// --- position list ---

TFPreisgeld::TFPreisgeld() : TJudgingReport("QRPreisgeld") {
  // The order by KEY1_AUSNR is what the grouping below rests on: an exhibitor's animals must
  // follow one another or he would get several groups. The left join keeps animals that have no
  // AUSKOPF row. An animal qualifies by a prize or by a sale, so a sold animal without a prize is
  // listed too.
  Query.SetSQL(
      "select AP.KEY3_KAEFIGNR, AP.PREIS, AP.PREISNR, AP.PREISGELD, AP.VERKAUFT, AP.VK_PREIS, AP.KEY1_AUSNR, "
      "AP.NAME, AK.STANDGELD_ERR, AK.BANKNAME, AK.IBAN, AK.BIC from AUSPOS AP left join AUSKOPF AK on "
      "AK.AUSNR = AP.KEY1_AUSNR where AP.PREIS <> ' ' or AP.VERKAUFT = 'J' order by AP.KEY1_AUSNR, AP.KEY3_KAEFIGNR");
  Report.Page().SetPaperSize(rpt::psA4);
  rpt::TQRGroup& group = Report.AddGroup("QRBdGruppe");
  group.SetExpression("KEY1_AUSNR");
  // Each exhibitor starts on a new page, so his part can be handed out separately.
  group.SetForceNewPage(true);
  group.SetHeight(60);
  Label(group, "QRLMeldeNr", "Melde-Nr.:", {0, 0, 80, 20}, {.size = Px(16), .bold = true});
  Label(group, "QRAusnr", "", {84, 0, 60, 20}, {.size = Px(16), .bold = true});
  Label(group, "QRName", "", {150, 0, 400, 20}, {.size = Px(16), .bold = true});
  // Captions, animal lines, group sums and end sums share these left edges, so a column is moved
  // in one place and stays aligned through all bands.
  constexpr double kCage = 0, kPrize = 100, kNumber = 180, kMoney = 260, kSale = 400, kWidth = 120;
  Label(group, "QRLKatalog", "Katalog-Nr:", {kCage, 36, 90, 18}, {.size = Px(13), .bold = true});
  Label(group, "QRLPreis", "Preis", {kPrize, 36, 70, 18}, {.size = Px(13), .bold = true});
  Label(group, "QRLNr", "Nr.", {kNumber, 36, 60, 18}, {.size = Px(13), .bold = true});
  Label(group, "QRLPreisgeld", "Preisgeld", {kMoney, 36, kWidth, 18}, {.size = Px(13), .bold = true});
  Label(group, "QRLTierverkauf", "Tierverkauf", {kSale, 36, kWidth, 18}, {.size = Px(13), .bold = true});
  labels_.at("QRLPreisgeld")->SetAlignment(rpt::taRightJustify);
  labels_.at("QRLTierverkauf")->SetAlignment(rpt::taRightJustify);

  rpt::TQRBand& detail = Report.AddBand("QRBdDetail", rpt::rbDetail);
  detail.SetHeight(20);
  Label(detail, "QRKaefignr", "", {kCage, 0, 70, 18}, {.size = Px(13), .alignment = rpt::taRightJustify});
  Label(detail, "QRPreis", "", {kPrize, 0, 70, 18}, {.size = Px(13)});
  Label(detail, "QRPreisnr", "", {kNumber, 0, 60, 18}, {.size = Px(13)});
  Label(detail, "QRPreisgeld_DM", "", {kMoney, 0, kWidth, 18}, {.size = Px(13), .alignment = rpt::taRightJustify});
  Label(detail, "QRTierverkauf_DM", "", {kSale, 0, kWidth, 18}, {.size = Px(13), .alignment = rpt::taRightJustify});

  rpt::TQRBand& footer = Report.AddBand("QRBdFooter1", rpt::rbGroupFooter);
  // Ties the footer to the exhibitor's group, so that it closes each group with that exhibitor's
  // sums.
  group.SetFooterBand(&footer);
  footer.SetHeight(100);
  Label(footer, "QRLGesamt", "Gesamt", {560, 4, kWidth, 18}, {.size = Px(13), .bold = true});
  labels_.at("QRLGesamt")->SetAlignment(rpt::taRightJustify);
  // These two captions and the amounts QRSG_DM and QRAN_DM belong to the deduction of the stand
  // fee and are switched together before each print.
  Label(footer, "QRLStandgeld", "-Standgeld", {540, 24, 100, 18}, {.size = Px(13), .bold = true});
  Label(footer, "QRANText", "", {540, 44, 100, 18}, {.size = Px(13), .bold = true});
  Label(footer, "QRLSumme", "Summe:", {kPrize, 64, 70, 18}, {.size = Px(13), .bold = true});
  Label(footer, "QRPreisgeldSumme_DM", "", {kMoney, 64, kWidth, 18},
        {.size = Px(13), .bold = true, .alignment = rpt::taRightJustify});
  Label(footer, "QRTierverkaufSumme_DM", "", {kSale, 64, kWidth, 18},
        {.size = Px(13), .bold = true, .alignment = rpt::taRightJustify});
  Label(footer, "QRGesamtSumme_DM", "", {560, 64, kWidth, 18},
        {.size = Px(13), .bold = true, .alignment = rpt::taRightJustify});
  Label(footer, "QRSG_DM", "", {640, 24, 78, 18}, {.size = Px(13), .alignment = rpt::taRightJustify});
  Label(footer, "QRAN_DM", "", {640, 44, 78, 18}, {.size = Px(13), .bold = true, .alignment = rpt::taRightJustify});
  Label(footer, "QRBankname", "", {0, 84, 240, 18}, {.size = Px(13)});
  Label(footer, "QRIban", "", {250, 84, 240, 18}, {.size = Px(13)});
  Label(footer, "QRBic", "", {500, 84, 160, 18}, {.size = Px(13)});

  rpt::TQRBand& summary = Report.AddBand("QRBdEndSumme", rpt::rbSummary);
  // The end sums cover the whole show and get a page of their own, apart from the last
  // exhibitor's.
  summary.SetForceNewPage(true);
  summary.SetHeight(60);
  Label(summary, "QRLEndsummen", "Endsummen", {0, 0, 120, 18}, {.size = Px(13), .bold = true});
  Label(summary, "QRLEPreisgeld", "Preisgeld", {kMoney, 0, kWidth, 18}, {.size = Px(13), .bold = true});
  Label(summary, "QRLETierverkauf", "Tierverkauf", {kSale, 0, kWidth, 18}, {.size = Px(13), .bold = true});
  Label(summary, "QRLEGesamt", "Gesamt", {560, 0, kWidth, 18}, {.size = Px(13), .bold = true});
  Label(summary, "QRLEuro", "EURO", {0, 24, 120, 18}, {.size = Px(13), .bold = true});
  Label(summary, "QRPreisgeldEndsumme_DM", "", {kMoney, 24, kWidth, 18},
        {.size = Px(13), .bold = true, .alignment = rpt::taRightJustify});
  Label(summary, "QRTierverkaufEndsumme_DM", "", {kSale, 24, kWidth, 18},
        {.size = Px(13), .bold = true, .alignment = rpt::taRightJustify});
  Label(summary, "QRGesamtEndsumme_DM", "", {560, 24, kWidth, 18},
        {.size = Px(13), .bold = true, .alignment = rpt::taRightJustify});

  Report.BeforePrint = [this](rpt::TQuickRep&, bool&) {
    // Read again for each print, so a commission changed since the last one takes effect. A
    // missing or unreadable value counts as 0 per cent.
    FProvision = rtl::StrToFloatDef(ReadFirst("select PROV_TVK from KONDA1", "PROV_TVK"), 0.0);
    // The report object can be printed more than once; without this a second print would add to
    // the end sums of the first.
    FSummePreisgeld = FSummeTvk = FSummeGesamt = FEndPreisgeld = FEndTvk = FEndGesamt = 0;
    // The deduction depends on a check box in the prize money window. If that window does not
    // exist, nothing is deducted.
    const bool deduct = FBewertPG && FBewertPG->CBSGAbzug.Checked();
    // Set in both directions, because the footer fills the deduction amounts only when the box is
    // checked, and captions from an earlier print would otherwise still be there.
    for (const char* name : {"QRLStandgeld", "QRANText", "QRSG_DM", "QRAN_DM"}) labels_.at(name)->SetEnabled(deduct);
  };
  group.BeforePrint = [this](rpt::TQRCustomBand&, bool&) {
    labels_.at("QRAusnr")->SetCaption(Text("KEY1_AUSNR"));
    labels_.at("QRName")->SetCaption(Text("NAME"));
  };
  detail.BeforePrint = [this](rpt::TQRCustomBand&, bool&) {
    // Captions keep their text from one animal to the next. The amounts below are set only when
    // there is one, so without clearing them an animal without prize money would show the amount
    // of the animal before it.
    labels_.at("QRPreisgeld_DM")->SetCaption("");
    labels_.at("QRTierverkauf_DM")->SetCaption("");
    labels_.at("QRKaefignr")->SetCaption(Text("KEY3_KAEFIGNR"));
    labels_.at("QRPreis")->SetCaption(Text("PREIS"));
    const std::string number = Text("PREISNR");
    // A prize number of 0 stands for none and is left blank.
    labels_.at("QRPreisnr")->SetCaption(number == "0" ? "" : number);
    // The prize money is the amount stored by the calculation and is not worked out again here,
    // unlike the sale proceeds below.
    const double money = Query.FieldByName("PREISGELD").AsFloat();
    if (money != 0) {
      labels_.at("QRPreisgeld_DM")->SetCaption(AmountText(money));
      FSummePreisgeld += money;
    }
    if (Text("VERKAUFT") == "J") {
      // Worked out afresh from the sale price with the commission read at the start of the print:
      // a price of 80 at 10 per cent gives 72. A commission changed after the calculation
      // therefore shows here, but not in the stored totals.
      const double proceeds = SaleProceeds(Query.FieldByName("VK_PREIS").AsInteger(), FProvision);
      labels_.at("QRTierverkauf_DM")->SetCaption(AmountText(proceeds));
      FSummeTvk += proceeds;
    }
  };
  footer.BeforePrint = [this](rpt::TQRCustomBand&, bool&) {
    // The group sums must go into the end sums before they are cleared at the bottom of this
    // handler. With 30 prize money and 72 from sales the group total is 102, and the three end
    // sums grow by 30, 72 and 102.
    FSummeGesamt = FSummePreisgeld + FSummeTvk;
    FEndPreisgeld += FSummePreisgeld;
    FEndTvk += FSummeTvk;
    FEndGesamt += FSummeGesamt;
    labels_.at("QRPreisgeldSumme_DM")->SetCaption(AmountText(FSummePreisgeld));
    labels_.at("QRTierverkaufSumme_DM")->SetCaption(AmountText(FSummeTvk));
    labels_.at("QRGesamtSumme_DM")->SetCaption(AmountText(FSummeGesamt));
    if (FBewertPG && FBewertPG->CBSGAbzug.Checked()) {
      // The stand fee comes from the joined AUSKOPF row, so it is the same on all of an
      // exhibitor's records and is taken once per group, not per animal.
      FStandgeld = Query.FieldByName("STANDGELD_ERR").AsFloat();
      labels_.at("QRSG_DM")->SetCaption(AmountText(-FStandgeld));
      // A total of 102 less a fee of 20 leaves 82 as "Auszahlung"; with a fee of 110 the result is
      // -8, and the caption turns to "Nachzahlung" while the amount keeps its minus sign. The fee
      // does not touch the end sums, which were added up before it.
      FAuszahlung = FSummeGesamt - FStandgeld;
      labels_.at("QRAN_DM")->SetCaption(AmountText(FAuszahlung));
      labels_.at("QRANText")->SetCaption(FAuszahlung < 0 ? "Nachzahlung" : "Auszahlung");
    }
    labels_.at("QRBankname")->SetCaption(Text("BANKNAME"));
    labels_.at("QRIban")->SetCaption(Text("IBAN"));
    labels_.at("QRBic")->SetCaption(Text("BIC"));
    // The next exhibitor starts from 0; otherwise his sums would include those of the exhibitors
    // before him.
    FSummePreisgeld = FSummeTvk = FSummeGesamt = 0;
  };
  summary.BeforePrint = [this](rpt::TQRCustomBand&, bool&) {
    labels_.at("QRPreisgeldEndsumme_DM")->SetCaption(AmountText(FEndPreisgeld));
    labels_.at("QRTierverkaufEndsumme_DM")->SetCaption(AmountText(FEndTvk));
    labels_.at("QRGesamtEndsumme_DM")->SetCaption(AmountText(FEndGesamt));
  };
  Register(FPreisgeld, this);
}

bool TFPreisgeld::Ausgeben(rpt::TReportOutput output, const std::function<void()>& on_empty) {
  // The query has no parameters, hence the empty preparation step.
  return RunWith([] {}, output, on_empty);
}

// --- list of totals ---

namespace {
// A bank payer whose account the transfer cannot reach stands out where his IBAN would be.
std::string TransferIban(const std::string& zahlart, const std::string& iban) {
  // Only payment type "B" is checked; for other types the IBAN is printed as stored, even if
  // blank.
  if (zahlart != "B") return iban;
  // Tested before the validity check, so that a blank IBAN reads as missing and not as invalid.
  if (rtl::Trim(iban).empty()) return "keine IBAN";
  return IsValidIban(iban) ? iban : "IBAN ungültig";
}
}  // namespace

TFPreisgeldList::TFPreisgeldList() : TJudgingReport("QRPreisgeldList") {
  Report.Page().SetPaperSize(rpt::psA4);
  rpt::TQRBand& header = Report.AddBand("QRBdKopf", rpt::rbPageHeader);
  header.SetHeight(44);
  struct TColumn {
    const char* name;
    double left, width;
  };
  // Each exhibitor takes two printed lines, so the header has two rows of captions, at heights 0
  // and 20. The detail labels below repeat these positions by hand, so a column moved here must be
  // moved there too.
  const TColumn first[] = {
      {"Melde-Nr", 0, 60}, {"Name", 70, 220}, {"Straße", 300, 180}, {"PLZ", 490, 50}, {"Ort", 550, 168}};
  const TColumn second[] = {{"Bank", 70, 150},      {"IBAN", 230, 170},   {"BIC", 410, 90},
                            {"Preisgeld", 500, 70}, {"Tier-Vk", 575, 70}, {"Gesamt", 648, 70}};
  // The label names are put together from row and caption, for example "QRLH1Name" and
  // "QRLH2Bank". The row number keeps the names of the two rows apart.
  for (const TColumn& c : first)
    Label(header, std::string("QRLH1") + c.name, "", {c.left, 0, c.width, 18}, {.size = Px(13), .bold = true})
        .SetCaption(c.name);
  for (const TColumn& c : second)
    Label(header, std::string("QRLH2") + c.name, "", {c.left, 20, c.width, 18}, {.size = Px(13), .bold = true})
        .SetCaption(c.name);
  rpt::TQRBand& detail = Report.AddBand("QRBdDetail", rpt::rbDetail);
  detail.SetHeight(42);
  Label(detail, "QRAusnr", "", {0, 0, 60, 18}, {.size = Px(12), .alignment = rpt::taRightJustify});
  Label(detail, "QRLName", "", {70, 0, 220, 18}, {.size = Px(12), .fit_floor = kListFloor});
  Label(detail, "QRStrasse", "", {300, 0, 180, 18}, {.size = Px(12)});
  Label(detail, "QRPlz", "", {490, 0, 50, 18}, {.size = Px(12)});
  Label(detail, "QROrt", "", {550, 0, 168, 18}, {.size = Px(12)});
  Label(detail, "QRBankname", "", {70, 20, 150, 18}, {.size = Px(12), .fit_floor = kListFloor});
  Label(detail, "QRIban", "", {230, 20, 170, 18}, {.size = Px(12)});
  Label(detail, "QRBic", "", {410, 20, 90, 18}, {.size = Px(12)});
  // The three amounts stand in the columns of their captions; the last ends at the margin.
  constexpr double kAmounts[] = {500, 575, 648};
  int i = 0;
  for (const char* name : {"QRPreisgeld", "QRTvkgeld", "QRGesamt"})
    Label(detail, name, "", {kAmounts[i++], 20, 70, 18}, {.size = Px(12), .alignment = rpt::taRightJustify});
  rpt::TQRBand& summary = Report.AddBand("QRBdSumme", rpt::rbSummary);
  summary.SetHeight(44);
  Label(summary, "QRLSGesamt", "Gesamt", {410, 20, 80, 18}, {.size = Px(12), .bold = true});
  // The counter is shared with the loop over the detail amounts, which left it at 3, so it must
  // start again at 0.
  i = 0;
  for (const char* caption : {"Preisgeld", "Tierverkauf", "Gesamt"}) {
    // The "Titel" at the end keeps the caption for "Gesamt" from taking the name "QRLSGesamt",
    // which the row caption above already has.
    Label(summary, std::string("QRLS") + caption + "Titel", caption, {kAmounts[i], 0, 70, 18},
          {.size = Px(12), .bold = true});
    // Named by index, "QRLS0" to "QRLS2", to match the index into `sums_` that the summary handler
    // uses.
    Label(summary, std::string("QRLS") + std::to_string(i), "", {kAmounts[i], 20, 70, 18},
          {.size = Px(12), .bold = true, .alignment = rpt::taRightJustify});
    ++i;
  }
  // The sums outlive a print, so a repeated print must start them at 0 again.
  Report.BeforePrint = [this](rpt::TQuickRep&, bool&) { sums_[0] = sums_[1] = sums_[2] = 0; };
  detail.BeforePrint = [this](rpt::TQRCustomBand&, bool&) {
    labels_.at("QRAusnr")->SetCaption(Text("AUSNR"));
    labels_.at("QRLName")->SetCaption(Text("NAME") + " " + Text("VORNAME"));
    labels_.at("QRStrasse")->SetCaption(Text("STRASSE"));
    labels_.at("QRPlz")->SetCaption(Text("PLZ"));
    labels_.at("QROrt")->SetCaption(Text("ORT"));
    labels_.at("QRBankname")->SetCaption(Text("BANKNAME"));
    labels_.at("QRIban")->SetCaption(TransferIban(Text("ZAHLART"), Text("IBAN")));
    labels_.at("QRBic")->SetCaption(Text("BIC"));
    // The two arrays run in parallel, and their order also fixes which sum lands under which
    // caption in the summary: prize money, sales, total.
    const char* fields[] = {"PREISGELD", "TVKGELD", "PREISUNDTVKGELD"};
    const char* names[] = {"QRPreisgeld", "QRTvkgeld", "QRGesamt"};
    for (int k = 0; k < 3; ++k) {
      // All three amounts are read as stored, the total included; it is not added up from the
      // other two. The list therefore shows the state of the last calculation.
      const double value = Query.FieldByName(fields[k]).AsFloat();
      sums_[k] += value;
      labels_.at(names[k])->SetCaption(AmountText(value));
    }
  };
  summary.BeforePrint = [this](rpt::TQRCustomBand&, bool&) {
    for (int k = 0; k < 3; ++k) labels_.at("QRLS" + std::to_string(k))->SetCaption(AmountText(sums_[k]));
  };
  Register(FPreisgeldList, this);
}

bool TFPreisgeldList::Ausgeben(int from, int to, const std::string& payment, bool by_name, rpt::TReportOutput output,
                               const std::function<void()>& on_empty) {
  // The statement is put together for each call, since filter and order depend on the arguments.
  // The pieces end in a blank so that the next one can follow directly.
  std::string sql =
      "select PREISGELD, TVKGELD, PREISUNDTVKGELD, AUSNR, NAME, VORNAME, STRASSE, PLZ, ORT, BANKNAME, IBAN, BIC, "
      "ZAHLART "
      "from AUSKOPF where AUSNR >= :paausnr_von and AUSNR <= :paausnr_bis ";
  // "B" keeps the bank payers and "N" the others; any other value adds no condition and lists
  // both. The value itself is only compared and does not go into the SQL.
  if (payment == "B") sql += "and ZAHLART = 'B' ";
  if (payment == "N") sql += "and ZAHLART <> 'B' ";
  sql += by_name ? "order by NAME" : "order by AUSNR";
  Query.SetSQL(sql);
  return RunWith(
      [&] {
        // Both bounds belong to the range, so from 5 to 5 lists exhibitor 5 alone, and a `from`
        // above `to` matches nobody.
        Query.ParamByName("paausnr_von").SetAsString(std::to_string(from));
        Query.ParamByName("paausnr_bis").SetAsString(std::to_string(to));
      },
      output, on_empty);
}

// --- prize overview ---

TFPreisAnzahl::TFPreisAnzahl() : TJudgingReport("QRPreisAnzahl") {
  // Sorted by prize so that equal prizes stand together and form one group. Blank prizes are left
  // out here, so they are not counted either.
  Query.SetSQL("select PREIS, KEY1_AUSNR from AUSPOS where PREIS <> ' ' order by PREIS");
  // A query of its own, because the footer looks up donated prizes while the main query is still
  // being read.
  donated_.SetDatabaseName(kAliasShow);
  // A prize name can be donated in several entries, whose numbers are added: entries of 3 and 2
  // count as 5.
  donated_.SetSQL("select sum (ABWANZAHL) as ANZAHL from ABWPREISGELD where ABWBEZ = :paabwbez");
  Report.Page().SetPaperSize(rpt::psA4);
  rpt::TQRBand& header = Report.AddBand("QRBdKopf", rpt::rbPageHeader);
  header.SetHeight(56);
  Label(header, "QRLTitel", "", {0, 0, 700, 22}, {.size = Px(18), .bold = true});
  Label(header, "QRLPreis", "Preis:", {0, 30, 100, 18}, {.size = Px(13), .bold = true});
  Label(header, "QRLVergeben", "vergeben:", {110, 30, 90, 18}, {.size = Px(13), .bold = true});
  Label(header, "QRLVorhanden", "vorhanden:", {210, 30, 90, 18}, {.size = Px(13), .bold = true});
  Label(header, "QRLBemerkungen", "Bemerkungen:", {320, 30, 200, 18}, {.size = Px(13), .bold = true});
  labels_.at("QRLVergeben")->SetAlignment(rpt::taRightJustify);
  labels_.at("QRLVorhanden")->SetAlignment(rpt::taRightJustify);
  Bands().Shape(header, "QRLinie", rpt::qrsHorLine, {0, 52, 718, 2});
  rpt::TQRGroup& group = Report.AddGroup("QRBdGruppe");
  group.SetExpression("PREIS");
  // Group header and detail have no height and print nothing; they exist for their handlers, which
  // start and carry the count that the footer prints.
  group.SetHeight(0);
  rpt::TQRBand& detail = Report.AddBand("QRBdDetail", rpt::rbDetail);
  detail.SetHeight(0);
  rpt::TQRBand& footer = Report.AddBand("QRBdFuss", rpt::rbGroupFooter);
  group.SetFooterBand(&footer);
  footer.SetHeight(24);
  Label(footer, "QRPreis", "", {0, 2, 100, 18}, {.size = Px(13)});
  Label(footer, "QRAnzahl", "", {110, 2, 90, 18}, {.size = Px(13), .alignment = rpt::taRightJustify});
  Label(footer, "QRVorhanden", "", {210, 2, 90, 18}, {.size = Px(13), .alignment = rpt::taRightJustify});
  Bands().Shape(footer, "QRLinieFuss", rpt::qrsHorLine, {0, 22, 718, 1});
  Report.BeforePrint = [this](rpt::TQuickRep&, bool&) {
    // The title takes the show's name at print time, so a changed name appears without building
    // the report again.
    labels_.at("QRLTitel")->SetCaption("Preisspiegel " + ReadFirst("select AUSSTELLUNG from KONDA4", "AUSSTELLUNG"));
  };
  group.BeforePrint = [this](rpt::TQRCustomBand&, bool& print) {
    // Also serves as the footer's note of which prize the group is about, since the footer looks
    // up the donations by this caption.
    labels_.at("QRPreis")->SetCaption(Text("PREIS"));
    count_ = 0;
    print = false;
  };
  detail.BeforePrint = [this](rpt::TQRCustomBand&, bool& print) {
    // One record is one awarded prize: three animals with the same prize make three passes and a
    // count of 3.
    ++count_;
    print = false;
  };
  footer.BeforePrint = [this](rpt::TQRCustomBand&, bool&) {
    labels_.at("QRAnzahl")->SetCaption(std::to_string(count_));
    donated_.ParamByName("paabwbez").SetAsString(labels_.at("QRPreis")->Caption());
    donated_.Open();
    // A sum over no matching rows still returns one row, with a null in it, so the end-of-data
    // test alone would not do; the default of 0 covers text that is no number.
    const int donated = donated_.Eof() ? 0 : rtl::StrToIntDef(donated_.FieldByName("ANZAHL").AsString(), 0);
    // Closed after each group, so that the next one opens it again with its own prize name.
    donated_.Close();
    // A prize that was not donated leaves the column blank instead of showing 0.
    labels_.at("QRVorhanden")->SetCaption(donated == 0 ? "" : std::to_string(donated));
  };
  Register(FPreisAnzahl, this);
}

bool TFPreisAnzahl::Ausgeben(rpt::TReportOutput output, const std::function<void()>& on_empty) {
  return RunWith([] {}, output, on_empty);
}

}  // namespace kw
