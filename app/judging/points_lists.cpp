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

  rpt::TQRGroup& group = Report.AddGroup("QRBGroupHeader");
  group.SetExpression("VER_NR");
  group.SetForceNewPage(true);
  group.SetHeight(40);
  double left = 0;
  for (const char* heading : {"Käfig-Nr", "Geschlecht", "Punkte", "Preis", "Rasse / Farbe"}) {
    Label(group, std::string("QRLH") + heading, heading, {left, 0, 100, 18}, {.size = Px(13), .bold = true});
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
  rpt::TQRChildBand& note = Report.AddChildBand("QRChildNote", detail);
  note.SetHeight(44);
  Label(note, "QRLNote1", "die angegebene Punktzahl wurde aus den bisher gedruckten Tieren errechnet", {0, 4, 700, 18},
        {.size = Px(13), .bold = true});
  Label(note, "QRLNote2", "Jetzt noch 5 Reservetiere - diese sind in der Punktzahl nicht enthalten", {0, 22, 700, 18},
        {.size = Px(13), .bold = true});

  Report.BeforePrint = [this](rpt::TQuickRep&, bool&) {
    FAnzahl = FVereinsmeister ? rtl::StrToIntDef(FVereinsmeister->EdAnzahl.Text(), 0) : 0;
    FGrenze = FAnzahl + 5;
    FPlatz = 0;
    FGedruckt = 0;
    club_.clear();
  };
  header.BeforePrint = [this](rpt::TQRCustomBand&, bool&) {
    // The place belongs to the club of the page: a club that fills two pages keeps it.
    if (Text("VER_NR") != club_) {
      club_ = Text("VER_NR");
      ++FPlatz;
      FGedruckt = 0;
    }
    labels_.at("QRLPlatz")->SetCaption(std::to_string(FPlatz));
    labels_.at("QRLVerName")->SetCaption(Text("VER_NAME"));
    labels_.at("QRLGesPunkte")->SetCaption(Text("GESPUNKTE"));
    labels_.at("QRLAnzTiere")
        ->SetCaption("mit " + (FVereinsmeister ? FVereinsmeister->EdAnzahl.Text() : "0") + " Tieren");
    labels_.at("QRLJungAlttiere")
        ->SetCaption(FVereinsmeister && FVereinsmeister->RBVereinJung.Checked()
                         ? "Die Auswertung erfolgte nur über Jungtiere"
                         : "Die Auswertung erfolgte über Jung- und Alttiere");
  };
  detail.BeforePrint = [this](rpt::TQRCustomBand&, bool& print) {
    counted_ = false;
    const std::string code = Text("KEY2_GESCHLECHT");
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
  note.BeforePrint = [this](rpt::TQRCustomBand&, bool& print) { print = counted_ && FGedruckt == FAnzahl; };
  Register(FQRVereinsmeister, this);
}

bool TFQRVereinsmeister::Ausgeben(rpt::TReportOutput output, const std::function<void()>& on_empty) {
  return RunWith([] {}, output, on_empty);
}

// --- proposal list for grand prizes ---

TFGrossePreise::TFGrossePreise() : TJudgingReport("QRGrossePreise") {
  Report.Page().SetPaperSize(rpt::psA4);
  Report.Page().SetOrientation(rpt::poLandscape);
  rpt::TQRBand& header = Report.AddBand("QRBdKopf", rpt::rbPageHeader);
  header.SetHeight(110);
  Label(header, "QRLTitel", "Vorschlagsliste für große Preise:", {0, 0, 400, 22}, {.size = Px(18), .bold = true});
  Label(header, "QRLSeniorenJugend", "", {420, 0, 150, 18}, {.size = Px(13), .bold = true});
  Label(header, "QRJungAlt", "", {580, 0, 200, 18}, {.size = Px(13)});
  Label(header, "QRLdavon", "", {800, 0, 200, 18}, {.size = Px(13)});
  Label(header, "QRLMindest", "Mindestpunkte", {420, 20, 120, 18}, {.size = Px(13)});
  Label(header, "QRLMindestPunkte", "", {540, 20, 60, 18}, {.size = Px(13), .bold = true});
  Label(header, "QRLPunkte", "Punkte", {0, 44, 60, 18}, {.size = Px(13), .bold = true});
  Label(header, "QRLDurch", "Durch-", {0, 62, 60, 18}, {.size = Px(13)});
  Label(header, "QRLSchnitt", "schnitt", {0, 80, 60, 18}, {.size = Px(13)});
  for (int i = 0; i < 8; ++i) {
    const int points = 97 - i;
    const double x = 70 + i * 40;
    Label(header, "QRLP" + std::to_string(points), "", {x, 44, 36, 16}, {.size = Px(12), .bold = true})
        .SetCaption(std::to_string(points));
    Label(header, "QRL10_" + std::to_string(points), "1,0", {x, 60, 36, 16}, {.size = Px(11)});
    Label(header, "QRL01_" + std::to_string(points), "0,1", {x, 76, 36, 16}, {.size = Px(11)});
    Label(header, "QRLVS" + std::to_string(points), "", {x, 92, 36, 16}, {.size = Px(11)});
  }
  Label(header, "QRLAussteller", "Aussteller-Name, Straße, PLZ  Ort", {410, 44, 300, 18},
        {.size = Px(13), .bold = true});
  Label(header, "QRLRasseFarbe", "Rasse und Farbe", {410, 62, 300, 18}, {.size = Px(13), .bold = true});
  // The number's column ends at the printable width of the landscape page (277 mm).
  constexpr double kNumber = 980, kNumberWidth = 66;
  Label(header, "QRLMeldeNr", "Melde-Nummer", {kNumber, 44, kNumberWidth, 36},
        {.size = Px(13), .bold = true, .fit_floor = kListFloor});

  rpt::TQRBand& detail = Report.AddBand("QRBdDetail", rpt::rbDetail);
  detail.SetHeight(56);
  Label(detail, "QRPunkteTiere", "", {0, 0, 60, 18}, {.size = Px(13), .bold = true, .alignment = rpt::taRightJustify});
  for (int i = 0; i < 8; ++i) {
    const double x = 70 + i * 40;
    for (int kind = 0; kind < 3; ++kind)
      Label(detail, std::string("QRC") + PointsCounterColumns()[i * 3 + kind], "", {x, kind * 18.0, 36, 18},
            {.size = Px(12), .alignment = rpt::taRightJustify});
  }
  Label(detail, "QRLName", "", {410, 0, 300, 18}, {.size = Px(13), .bold = true, .fit_floor = kListFloor});
  Label(detail, "QRLAdresse", "", {410, 18, 300, 18}, {.size = Px(13), .fit_floor = kListFloor});
  Label(detail, "QRLRasse", "", {720, 0, kNumber - 730, 18}, {.size = Px(13), .fit_floor = kListFloor});
  Label(detail, "QRLFarbe", "", {720, 18, kNumber - 730, 18}, {.size = Px(13), .fit_floor = kListFloor});
  Label(detail, "QRAusnr", "", {kNumber, 0, kNumberWidth, 18}, {.size = Px(13), .alignment = rpt::taRightJustify});
  rpt::TQRBand& summary = Report.AddBand("QRBdSumme", rpt::rbSummary);
  summary.SetHeight(30);
  Label(summary, "QRLEnde", "Ende der Liste", {0, 6, 200, 18}, {.size = Px(13), .bold = true});

  Report.BeforePrint = [this](rpt::TQuickRep&, bool&) {
    const TFVereinsmeister* w = FVereinsmeister;
    const bool average = w && w->RBDurchschnitt.Checked();
    labels_.at("QRLDurch")->SetEnabled(average);
    labels_.at("QRLSchnitt")->SetEnabled(average);
    labels_.at("QRLSeniorenJugend")->SetCaption(w && w->RBJugend.Checked() ? "Jugendgruppe" : "Senioren");
    labels_.at("QRLMindestPunkte")->SetCaption(w ? w->EdMindestpunkte.Text() : "0");
    labels_.at("QRJungAlt")
        ->SetCaption((w ? w->EdAnzahltiere.Text() : "0") +
                     (w && w->RBEinzelJung.Checked() ? " Jungtiere" : " Jung- und Alttiere"));
    const std::string allowed = w ? w->Ed24erlaubt.Text() : "0";
    labels_.at("QRLdavon")->SetCaption(allowed != "0" ? allowed + " Alttiere erlaubt" : "");
    const bool v = w && w->CBmitVolieren.Checked(), s = w && w->CBmitStaemmen.Checked();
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
  for (const char* column : PointsCounterColumns()) sql += std::string(", PU.") + column;
  sql +=
      ", AK.NAME, AK.VORNAME, AK.STRASSE, AK.PLZ, AK.ORT, AK.VER_NR from PUNKTE PU join AUSKOPF AK on "
      "AK.AUSNR = PU.AUSNR where PU.PUNKTETIERE >= :pamindestpunkte ";
  sql += by_group ? "order by PU.GRUPPE, PU.RASSE, PU.FARBE, PU.PUNKTETIERE desc"
                  : "order by PU.PUNKTETIERE desc, PU.GRUPPE, PU.RASSE, PU.FARBE";
  Query.SetSQL(sql);
  return RunWith([&] { Query.ParamByName("pamindestpunkte").SetAsString(std::to_string(minimum)); }, output, on_empty);
}

}  // namespace kw
