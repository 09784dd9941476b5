/*
 * Builds and prints two lists from stored evaluation results: the club championship ranking and
 * the proposal list for grand prizes. Each constructor lays out the bands and their named labels
 * once and hooks BeforePrint handlers, which fill those labels from the current record and from
 * the settings in the points window. Ausgeben then runs the query and the output through RunWith.
 * The club list also carries a place and an animal count from handler to handler, so it depends on
 * the page header being prepared before the club's animals. The grand prize list keeps no such
 * state; its rows stand on their own. When no window exists, the settings fall back to fixed
 * defaults.
 */
#include "app/judging/points_lists.h"

#include <exception>

#include "app/core/field_routines.h"
#include "app/judging/judging_window_support.h"
#include "app/judging/points_window.h"
#include "platform/report/report_bands.h"
#include "platform/report/units.h"
#include "platform/rtl/convert.h"
#include "platform/ui/application.h"

namespace kw {

// --- club championship list ---

TFQRVereinsmeister::TFQRVereinsmeister() : TJudgingReport("QRVereinsmeister") {
  // The animals the evaluation counted, in its order: F_KLASSE blank, more points first, on equal
  // points the lower code first.
  Query.SetSQL(
      "select K.VER_NR, K.ORT, V.VER_NAME, V.GESPUNKTE, P.PUNKTE, P.PREIS, P.KEY2_GESCHLECHT, P.KEY3_KAEFIGNR, "
      "P.GRUPPE, P.RASSE, P.FARBE, P.NAME, P.VORNAME, P.RASSETEXT, P.FARBETEXT "
      "from AUSKOPF K left join VEREINE V on V.VER_NR = K.VER_NR left join AUSPOS P on P.KEY1_AUSNR = K.AUSNR "
      "where P.PUNKTE between 90 and 97 and P.KEY2_GESCHLECHT between '1' and '4' and P.F_KLASSE = ' ' "
      "and V.GESPUNKTE > 0 order by V.GESPUNKTE desc, K.VER_NR, P.PUNKTE desc, P.KEY2_GESCHLECHT");
  Report.Page().SetPaperSize(rpt::psA4);
  rpt::TQRBand& header = Report.AddBand("QRBdPH", rpt::rbPageHeader);
  header.SetHeight(76);
  Label(header, "QRLPlatz", "", {0, 0, 30, 20}, {.size = Px(16), .bold = true, .alignment = rpt::taRightJustify});
  Label(header, "QRLPlatzText", ". Platz", {32, 0, 60, 20}, {.size = Px(16), .bold = true});
  Label(header, "QRLFuer", "für ", {100, 0, 30, 20}, {.size = Px(16), .bold = true});
  Label(header, "QRLVerName", "", {132, 0, 400, 20}, {.size = Px(16), .bold = true});
  Label(header, "QRLAnzTiere", "", {0, 24, 120, 18}, {.size = Px(13)});
  Label(header, "QRLGesamt", "und der Gesamt-Punktzahl: von:", {124, 24, 240, 18}, {.size = Px(13)});
  Label(header, "QRLGesPunkte", "", {368, 24, 60, 18}, {.size = Px(13), .bold = true});
  Label(header, "QRLJungAlttiere", "", {0, 46, 500, 18}, {.size = Px(13)});
  Bands().Shape(header, "QRLinie", rpt::qrsHorLine, {0, 70, 718, 3});

  // The query sorts by total and then by club number, so clubs with equal totals do not interleave
  // and each club forms one unbroken group.
  rpt::TQRGroup& group = Report.AddGroup("QRBGroupHeader");
  group.SetExpression("VER_NR");
  // Place, club name and total stand in the page header, so two clubs must not share a page. The
  // animal count is also reset there, which makes the page break part of the counting.
  group.SetForceNewPage(true);
  group.SetHeight(40);
  double left = 0;
  for (const char* heading : {"Käfig-Nr", "Geschlecht", "Punkte", "Preis", "Rasse / Farbe"}) {
    Label(group, std::string("QRLH") + heading, heading, {left, 0, 100, 18}, {.size = Px(13), .bold = true});
    // The step of 90 puts the headings at 0, 90, 180, 270 and 360, the same left edges as the
    // detail labels below. Moving a column means changing both.
    left += left < 300 ? 90 : 0;
  }
  Label(group, "QRLHAussteller", "Aussteller", {360, 18, 200, 18}, {.size = Px(13), .bold = true});

  rpt::TQRBand& detail = Report.AddBand("QRDetail", rpt::rbDetail);
  detail.SetHeight(38);
  Label(detail, "QRKaefignr", "", {0, 0, 70, 18}, {.size = Px(13), .alignment = rpt::taRightJustify});
  Label(detail, "QRLGeschlecht", "", {90, 0, 80, 18}, {.size = Px(13)});
  Label(detail, "QRPunkte", "", {180, 0, 50, 18}, {.size = Px(13), .alignment = rpt::taRightJustify});
  Label(detail, "QRPreis", "", {270, 0, 60, 18}, {.size = Px(13)});
  Label(detail, "QRLRasseFarbe", "", {360, 0, 358, 18}, {.size = Px(13), .fit_floor = kListFloor});
  Label(detail, "QRLNameOrt", "", {360, 18, 358, 18}, {.size = Px(13), .fit_floor = kListFloor});
  // Attached to the detail band so that it can follow a single animal, the N-th, and divide the
  // summed animals from the reserves.
  rpt::TQRChildBand& note = Report.AddChildBand("QRChildNote", detail);
  note.SetHeight(44);
  Label(note, "QRLNote1", "die angegebene Punktzahl wurde aus den bisher gedruckten Tieren errechnet", {0, 4, 700, 18},
        {.size = Px(13), .bold = true});
  // The 5 in this text is the same 5 that is added to FAnzahl for FGrenze; change them together.
  Label(note, "QRLNote2", "Jetzt noch 5 Reservetiere - diese sind in der Punktzahl nicht enthalten", {0, 22, 700, 18},
        {.size = Px(13), .bold = true});

  // Clears what an earlier run of the same report object left behind; otherwise places and counts
  // would carry on from there.
  Report.BeforePrint = [this](rpt::TQuickRep&, bool&) {
    // An empty or non-numeric field counts as 0. With N = 0 the note never appears, because a
    // counted animal has at least number 1.
    FAnzahl = FVereinsmeister ? rtl::StrToIntDef(FVereinsmeister->EdAnzahl.Text(), 0) : 0;
    FGrenze = FAnzahl + 5;
    FPlatz = 0;
    FGedruckt = 0;
    club_.clear();
  };
  header.BeforePrint = [this](rpt::TQRCustomBand&, bool&) {
    // The place belongs to the club of the page: a club that fills two pages keeps it.
    if (Text("VER_NR") != club_) {
      // The first record of a new club brings the next place and restarts its count. Clubs with
      // equal totals therefore get successive places, in order of club number, not a shared one.
      club_ = Text("VER_NR");
      ++FPlatz;
      FGedruckt = 0;
    }
    labels_.at("QRLPlatz")->SetCaption(std::to_string(FPlatz));
    labels_.at("QRLVerName")->SetCaption(Text("VER_NAME"));
    // The total is the stored one, while N and the choice of young animals come from the window as
    // it stands now. Heading and note fit the total only if the window still holds the settings of
    // that evaluation.
    labels_.at("QRLGesPunkte")->SetCaption(Text("GESPUNKTE"));
    labels_.at("QRLAnzTiere")
        ->SetCaption("mit " + (FVereinsmeister ? FVereinsmeister->EdAnzahl.Text() : "0") + " Tieren");
    labels_.at("QRLJungAlttiere")
        ->SetCaption(FVereinsmeister && FVereinsmeister->RBVereinJung.Checked()
                         ? "Die Auswertung erfolgte nur über Jungtiere"
                         : "Die Auswertung erfolgte über Jung- und Alttiere");
  };
  // Decides per animal whether it is printed. With N = 10 the limit is 15: animals 1 to 10 make up
  // the total, the note follows the 10th, 11 to 15 are the reserves, and from the 16th on rows are
  // counted but suppressed.
  detail.BeforePrint = [this](rpt::TQRCustomBand&, bool& print) {
    counted_ = false;
    const std::string code = Text("KEY2_GESCHLECHT");
    // Old animals leave before the count goes up, as ClubTotals skips them too, so they use up
    // none of the N places or the reserves.
    if (FVereinsmeister && FVereinsmeister->RBVereinJung.Checked() && (code == "2" || code == "4")) {
      print = false;
      return;
    }
    ++FGedruckt;
    counted_ = true;
    print = FGedruckt <= FGrenze;
    labels_.at("QRKaefignr")->SetCaption(Text("KEY3_KAEFIGNR"));
    labels_.at("QRLGeschlecht")->SetCaption(SexKindText(code));
    labels_.at("QRPunkte")->SetCaption(Text("PUNKTE"));
    labels_.at("QRPreis")->SetCaption(Text("PREIS"));
    labels_.at("QRLRasseFarbe")->SetCaption(Text("RASSETEXT") + " " + Text("FARBETEXT"));
    labels_.at("QRLNameOrt")->SetCaption(Text("NAME") + " " + Text("VORNAME") + ", " + Text("ORT"));
  };
  // After a skipped old animal FGedruckt still holds the number of the animal before it. Without
  // counted_ the note would qualify again when an old animal comes directly after the N-th.
  note.BeforePrint = [this](rpt::TQRCustomBand&, bool& print) { print = counted_ && FGedruckt == FAnzahl; };
  Register(FQRVereinsmeister, this);
}

bool TFQRVereinsmeister::Ausgeben(rpt::TReportOutput output, const std::function<void()>& on_empty) {
  return RunWith([] {}, output, on_empty);
}

// --- proposal list for grand prizes ---

namespace {
// The columns of the portrait page's 718 printable units: the points sum, eight points columns
// of three counters, the exhibitor's and the breed's texts, the exhibitor's number.
constexpr double kWidth = 718, kPoints = 50, kColumn = 30;
// Comes to 50 + 6 + 240 + 6 = 302. The texts are then 652 - 302 - 4 = 346 wide, and the number
// column keeps the last 66 units.
constexpr double kText = kPoints + 6 + 8 * kColumn + 6, kNumber = 652;
}  // namespace

TFGrossePreise::TFGrossePreise() : TJudgingReport("QRGrossePreise") {
  Report.Page().SetPaperSize(rpt::psA4);
  Report.Page().SetOrientation(rpt::poPortrait);
  rpt::TQRBand& header = Report.AddBand("QRBdKopf", rpt::rbPageHeader);
  header.SetHeight(114);
  Label(header, "QRLTitel", "Vorschlagsliste für große Preise:", {0, 0, 400, 22}, {.size = Px(18), .bold = true});
  Label(header, "QRLSeniorenJugend", "", {0, 24, 100, 18}, {.size = Px(13), .bold = true});
  Label(header, "QRJungAlt", "", {104, 24, 220, 18}, {.size = Px(13), .fit_floor = kListFloor});
  Label(header, "QRLdavon", "", {328, 24, 208, 18}, {.size = Px(13), .fit_floor = kListFloor});
  Label(header, "QRLMindest", "Mindestpunkte", {540, 24, 108, 18}, {.size = Px(13)});
  Label(header, "QRLMindestPunkte", "", {kNumber, 24, kWidth - kNumber, 18},
        {.size = Px(13), .bold = true, .alignment = rpt::taRightJustify});
  Label(header, "QRLPunkte", "Punkte", {0, 48, kPoints, 18}, {.size = Px(13), .bold = true});
  Label(header, "QRLDurch", "Durch-", {0, 66, kPoints, 18}, {.size = Px(13)});
  Label(header, "QRLSchnitt", "schnitt", {0, 84, kPoints, 18}, {.size = Px(13)});
  // A column's points, its three lines' titles and, in the detail, its counters all keep to the
  // right edge of one box: each counter stands under its points.
  const auto column = [](int i) { return kPoints + 6 + i * kColumn; };
  // Column i stands for 97 - i points, the same descending order as PointsCounterColumns. The last
  // column, 90 points, starts at 266 and ends at 292, clear of the texts at 302.
  for (int i = 0; i < 8; ++i) {
    const int points = 97 - i;
    const double x = column(i);
    const rpt::TAlignment right = rpt::taRightJustify;
    Label(header, "QRLP" + std::to_string(points), std::to_string(points), {x, 48, kColumn - 4, 16},
          {.size = Px(12), .bold = true, .alignment = right});
    Label(header, "QRL10_" + std::to_string(points), "1,0", {x, 64, kColumn - 4, 16},
          {.size = Px(11), .alignment = right});
    Label(header, "QRL01_" + std::to_string(points), "0,1", {x, 80, kColumn - 4, 16},
          {.size = Px(11), .alignment = right});
    // Left blank here, since the caption depends on whether aviaries and groups are ticked when
    // the list is printed.
    Label(header, "QRLVS" + std::to_string(points), "", {x, 96, kColumn - 4, 16},
          {.size = Px(11), .alignment = right});
  }
  // Over the detail's lines: name and address, then breed and colour.
  Label(header, "QRLAussteller", "Aussteller-Name, Straße, PLZ  Ort",
        {kText, 48, kNumber - kText - 4, 18},
        {.size = Px(13), .bold = true, .fit_floor = kListFloor});
  Label(header, "QRLRasseFarbe", "Rasse und Farbe", {kText, 84, kNumber - kText - 4, 18},
        {.size = Px(13), .bold = true});
  Label(header, "QRLMeldeNr", "Melde-Nummer", {kNumber, 48, kWidth - kNumber, 36},
        {.size = Px(13), .bold = true, .fit_floor = kListFloor});

  // Name and address, then breed and colour, each on a line of its own beside the counters.
  rpt::TQRBand& detail = Report.AddBand("QRBdDetail", rpt::rbDetail);
  // Room for the four text lines of 18 units, 72 in all; the counters need only three.
  detail.SetHeight(76);
  Label(detail, "QRPunkteTiere", "", {0, 0, kPoints, 18},
        {.size = Px(13), .bold = true, .alignment = rpt::taRightJustify});
  // The index i * 3 + kind follows the order 1,0, 0,1, VS within each points value: i = 7 and kind
  // = 1 give 22, the 0,1 counter at 90 points. Each label is named after its PUNKTE column, and
  // the print handler finds it again by that name.
  for (int i = 0; i < 8; ++i)
    for (int kind = 0; kind < 3; ++kind)
      Label(detail, std::string("QRC") + PointsCounterColumns()[i * 3 + kind], "",
            {column(i), kind * 18.0, kColumn - 4, 18},
            {.size = Px(12), .alignment = rpt::taRightJustify});
  const double text_width = kNumber - kText - 4;
  Label(detail, "QRLName", "", {kText, 0, text_width, 18},
        {.size = Px(13), .bold = true, .fit_floor = kListFloor});
  Label(detail, "QRLAdresse", "", {kText, 18, text_width, 18},
        {.size = Px(13), .fit_floor = kListFloor});
  Label(detail, "QRLRasse", "", {kText, 36, text_width, 18},
        {.size = Px(13), .fit_floor = kListFloor});
  Label(detail, "QRLFarbe", "", {kText, 54, text_width, 18},
        {.size = Px(13), .fit_floor = kListFloor});
  Label(detail, "QRAusnr", "", {kNumber, 0, kWidth - kNumber, 18},
        {.size = Px(13), .alignment = rpt::taRightJustify});
  rpt::TQRBand& summary = Report.AddBand("QRBdSumme", rpt::rbSummary);
  summary.SetHeight(30);
  Label(summary, "QRLEnde", "Ende der Liste", {0, 6, 200, 18}, {.size = Px(13), .bold = true});

  Report.BeforePrint = [this](rpt::TQuickRep&, bool&) {
    const TFVereinsmeister* w = FVereinsmeister;
    const bool average = w && w->RBDurchschnitt.Checked();
    labels_.at("QRLDurch")->SetEnabled(average);
    labels_.at("QRLSchnitt")->SetEnabled(average);
    labels_.at("QRLSeniorenJugend")->SetCaption(w && w->RBJugend.Checked() ? "Jugendgruppe" : "Senioren");
    // This shows the window's field, whereas the rows are filtered by the minimum passed to
    // Ausgeben; the caller has to pass the same value.
    labels_.at("QRLMindestPunkte")->SetCaption(w ? w->EdMindestpunkte.Text() : "0");
    labels_.at("QRJungAlt")
        ->SetCaption((w ? w->EdAnzahltiere.Text() : "0") +
                     (w && w->RBEinzelJung.Checked() ? " Jungtiere" : " Jung- und Alttiere"));
    const std::string allowed = w ? w->Ed24erlaubt.Text() : "0";
    labels_.at("QRLdavon")->SetCaption(allowed != "0" ? allowed + " Alttiere erlaubt" : "");
    const bool v = w && w->CBmitVolieren.Checked(), s = w && w->CBmitStaemmen.Checked();
    // Names what the third counter line includes: "VS" with both boxes ticked, "V" or "S" with
    // one, nothing with neither.
    const std::string vs = v && s ? "VS" : v ? "V" : s ? "S" : "";
    for (int points = 90; points <= 97; ++points) labels_.at("QRLVS" + std::to_string(points))->SetCaption(vs);
  };
  detail.BeforePrint = [this](rpt::TQRCustomBand&, bool&) {
    labels_.at("QRPunkteTiere")->SetCaption(Text("PUNKTETIERE"));
    for (const char* column : PointsCounterColumns()) labels_.at(std::string("QRC") + column)->SetCaption(Text(column));
    labels_.at("QRLName")->SetCaption(Text("NAME") + " " + Text("VORNAME"));
    labels_.at("QRLAdresse")->SetCaption(Text("STRASSE") + ", " + Text("PLZ") + " " + Text("ORT"));
    labels_.at("QRLRasse")->SetCaption(Text("PURASSETEXT"));
    labels_.at("QRLFarbe")->SetCaption(Text("PUFARBETEXT"));
    labels_.at("QRAusnr")->SetCaption(Text("AUSNR"));
  };
  Register(FGrossePreise, this);
}

bool TFGrossePreise::Ausgeben(int minimum, bool by_group, rpt::TReportOutput output,
                              const std::function<void()>& on_empty) {
  std::string sql = "select PU.PUNKTETIERE, PU.AUSNR, PU.GRUPPE, PU.RASSE, PU.FARBE, PU.PURASSETEXT, PU.PUFARBETEXT";
  // Selects the counters under the very names the detail handler reads, so a change in
  // PointsCounterColumns reaches query and layout alike.
  for (const char* column : PointsCounterColumns()) sql += std::string(", PU.") + column;
  sql +=
      ", AK.NAME, AK.VORNAME, AK.STRASSE, AK.PLZ, AK.ORT, AK.VER_NR from PUNKTE PU join AUSKOPF AK on "
      "AK.AUSNR = PU.AUSNR where PU.PUNKTETIERE >= :pamindestpunkte ";
  // By group, the exhibitors of one breed and colour stand together, best first; otherwise the sum
  // ranks the whole list. After a whole-exhibitor pass the three keys are "0" in each row, so both
  // orders come down to the sum, descending.
  sql += by_group ? "order by PU.GRUPPE, PU.RASSE, PU.FARBE, PU.PUNKTETIERE desc"
                  : "order by PU.PUNKTETIERE desc, PU.GRUPPE, PU.RASSE, PU.FARBE";
  Query.SetSQL(sql);
  // The lambda holds minimum by reference, so it may only be called while this call is still
  // running.
  return RunWith([&] { Query.ParamByName("pamindestpunkte").SetAsString(std::to_string(minimum)); }, output, on_empty);
}

}  // namespace kw
