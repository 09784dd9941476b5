#include "app/judging/points_window.h"

#include <exception>

#include "app/core/field_routines.h"
#include "app/judging/judging_window_support.h"
#include "platform/report/report_bands.h"
#include "platform/report/units.h"
#include "platform/rtl/convert.h"
#include "platform/ui/application.h"

namespace kw {

TFVereinsmeister::TFVereinsmeister(TSqlExecutor& executor)
    : ui::TForm("FVereinsmeister"), evaluation_(executor), clubs_(executor) {
  SetCaption("Punkteauswertung für große Preise (je Aussteller) und Meisterschaft gesamte Vereine");
  SetWidth(820);
  SetHeight(660);
  GBVerein.SetCaption("Meisterschaft summiert je Verein");
  GBVerein.SetAlign(ui::alTop);
  GBVerein.SetLayoutKind(ui::lkGrid);
  LAnzahl.SetCaption("Anzahl Tiere, die je Verein in die Auswertung kommen");
  EdAnzahl.SetText("0");
  RBVereinJung.SetCaption("nur Jungtiere");
  RBVereinJung.SetChecked(true);
  RBVereinJungundAlt.SetCaption("Jung und Alttiere");
  LVerNr.SetCaption("Verein-Nummer von / bis");
  EdVerNr_von.SetText("0");
  EdVerNr_bis.SetText("9999");
  BtnGesamtpunkte.SetCaption("&Vereinsmeisterschaft Start");
  BtnVorschau.SetCaption("Vorsc&hau");
  Btndruck.SetCaption("Dr&uck");
  PlaceAt(LAnzahl, 0, 0, 0, 2);
  PlaceAt(EdAnzahl, 0, 2, 40);
  PlaceAt(RBVereinJung, 0, 3);
  PlaceAt(RBVereinJungundAlt, 0, 4);
  PlaceAt(LVerNr, 1, 0);
  PlaceAt(EdVerNr_von, 1, 1, 50);
  PlaceAt(EdVerNr_bis, 1, 2, 50);
  PlaceAt(BtnGesamtpunkte, 2, 0);
  PlaceAt(LZaehler, 2, 1);
  PlaceAt(BtnVorschau, 2, 3);
  PlaceAt(Btndruck, 2, 4);

  GBEinzel.SetCaption("Einzelmeisterschaft je Aussteller mit den besten Tieren");
  GBEinzel.SetAlign(ui::alClient);
  GBEinzel.SetLayoutKind(ui::lkGrid);
  RBSenioren.SetCaption("Senioren");
  RBSenioren.SetChecked(true);
  RBJugend.SetCaption("Jugendgruppe");
  LAnzahltiere.SetCaption("Anzahl der besten Tiere, die in die Auswahl kommen");
  EdAnzahltiere.SetMaxLength(2);
  EdAnzahltiere.SetText("0");
  CBmitVolieren.SetCaption("mit Punktzahl der Volieren");
  CBmitStaemmen.SetCaption("mit Punktzahl der Stämme");
  LZucht.SetCaption("aktivieren bei Zucht- und Leistungspreisen");
  RBEinzelJungundAlt.SetCaption("Jung und Alttiere");
  RBEinzelJung.SetCaption("Jungtiere");
  RBEinzelJung.SetChecked(true);
  L24erlaubt.SetCaption("aber so viele Alttiere erlaubt");
  Ed24erlaubt.SetMaxLength(1);
  Ed24erlaubt.SetText("0");
  GBSparten.SetCaption("Auswahl nach Geflügel-Sparten");
  GBSparten.SetLayoutKind(ui::lkRow);
  CBAlle.SetCaption("Alle Sparten");
  CBGG.SetCaption("Großgefl.");
  CBWG.SetCaption("Wassergefl.");
  CBH.SetCaption("Hühner");
  CBZ.SetCaption("Zwergh.");
  CBT.SetCaption("Tauben");
  LMstrArt.SetCaption("Auswahl Meisterschaft DM / LM / JM  - keine Eingabe = Alle Aussteller");
  EdMstrArt.SetMaxLength(2);
  EdMstrArt.SetCharCase(ui::ecUpperCase);
  BtnPunkteRasseundFarbe.SetCaption("nach Rasse und &Farbe");
  BtnPunktenurRasse.SetCaption("nur nach &Rasse");
  RBGesamtleistung.SetCaption("Gesamtleistung");
  RBGesamtleistung.SetChecked(true);
  RBDurchschnitt.SetCaption("Durchschnitt");
  BtnPunkte_Gesamtleistung.SetCaption("der ausgewählten Tiere");
  EdAnzeige.SetReadOnly(true);
  EdAnzeige.SetTabStop(false);
  LMindestpunkte.SetCaption("Mindestpunktzahl");
  EdMindestpunkte.SetMaxLength(3);
  EdMindestpunkte.SetText("0");
  RBAbsolut.SetCaption("absteigend absolut");
  RBAbsolut.SetChecked(true);
  RBGRF.SetCaption("absteigend nach Gruppe/Rasse/Farbe");
  BtnVPunktespiegel.SetCaption("V&orschau");
  BtnDPunktespiegel.SetCaption("Druc&k");
  for (ui::TPanel* group : {&PnlAbteilung, &PnlAlter, &PnlLeistung}) group->SetLayoutKind(ui::lkGrid);
  GBSortierung.SetCaption("Sortierung:");
  GBSortierung.SetLayoutKind(ui::lkGrid);
  PlaceAt(RBSenioren, 0, 0);
  PlaceAt(RBJugend, 0, 1);
  PlaceAt(PnlAbteilung, 0, 0, 0, 2);
  PlaceAt(LAnzahltiere, 1, 0, 0, 2);
  PlaceAt(EdAnzahltiere, 1, 2, 40);
  PlaceAt(CBmitVolieren, 2, 0);
  PlaceAt(CBmitStaemmen, 2, 1);
  PlaceAt(LZucht, 2, 2, 0, 2);
  PlaceAt(RBEinzelJungundAlt, 0, 0);
  PlaceAt(RBEinzelJung, 0, 1);
  PlaceAt(PnlAlter, 3, 0, 0, 2);
  PlaceAt(L24erlaubt, 3, 2);
  PlaceAt(Ed24erlaubt, 3, 3, 30);
  PlaceAt(GBSparten, 4, 0, 0, 4);
  PlaceAt(LMstrArt, 5, 0, 0, 2);
  PlaceAt(EdMstrArt, 5, 2, 40);
  PlaceAt(BtnPunkteRasseundFarbe, 6, 0);
  PlaceAt(BtnPunktenurRasse, 6, 1);
  PlaceAt(RBGesamtleistung, 0, 0);
  PlaceAt(RBDurchschnitt, 0, 1);
  PlaceAt(PnlLeistung, 7, 0, 0, 2);
  PlaceAt(BtnPunkte_Gesamtleistung, 7, 2);
  PlaceAt(EdAnzeige, 8, 0, 300, 3);
  PlaceAt(LMindestpunkte, 9, 0);
  PlaceAt(EdMindestpunkte, 9, 1, 50);
  PlaceAt(RBAbsolut, 0, 0);
  PlaceAt(RBGRF, 0, 1);
  PlaceAt(GBSortierung, 10, 0, 0, 3);
  PlaceAt(BtnVPunktespiegel, 11, 0);
  PlaceAt(BtnDPunktespiegel, 11, 1);

  PanelKnoepfe.SetAlign(ui::alBottom);
  PanelKnoepfe.SetLayoutKind(ui::lkRow);
  BtnEnde.SetCaption("&Ende");

  OnShow = [this](ui::TObject&) { FormShow(); };
  for (ui::TEdit* field : {&EdAnzahl, &EdAnzahltiere, &EdVerNr_von, &EdVerNr_bis, &EdMindestpunkte})
    field->OnExit = [field](ui::TObject&) { FFn->GanzzahlPruefen(*field); };
  Ed24erlaubt.OnExit = [this](ui::TObject&) {
    FFn->GanzzahlPruefen(Ed24erlaubt);
    FAlttiereErlaubt = rtl::StrToIntDef(Ed24erlaubt.Text(), 0);
  };
  EdMstrArt.OnExit = [this](ui::TObject&) { EdMstrArtExit(); };
  BtnGesamtpunkte.OnClick = [this](ui::TObject&) { BtnGesamtpunkteClick(); };
  BtnPunkteRasseundFarbe.OnClick = [this](ui::TObject&) { PunktePass(TPointsPass::BreedAndColour); };
  BtnPunktenurRasse.OnClick = [this](ui::TObject&) { PunktePass(TPointsPass::Breed); };
  BtnPunkte_Gesamtleistung.OnClick = [this](ui::TObject&) { PunktePass(TPointsPass::Exhibitor); };
  BtnVorschau.OnClick = [this](ui::TObject&) { ClubList(rpt::TReportOutput::kPreview); };
  Btndruck.OnClick = [this](ui::TObject&) { ClubList(rpt::TReportOutput::kPrint); };
  BtnVPunktespiegel.OnClick = [this](ui::TObject&) { ProposalList(rpt::TReportOutput::kPreview); };
  BtnDPunktespiegel.OnClick = [this](ui::TObject&) { ProposalList(rpt::TReportOutput::kPrint); };
  BtnEnde.OnClick = [this](ui::TObject&) { Close(); };
  if (!FVereinsmeister) FVereinsmeister = this;
}

TFVereinsmeister::~TFVereinsmeister() {
  if (FVereinsmeister == this) FVereinsmeister = nullptr;
}

void TFVereinsmeister::FormShow() { evaluation_.Clear(); }

void TFVereinsmeister::BtnGesamtpunkteClick() {
  int summed = 0;
  try {
    summed = clubs_.Run(rtl::StrToIntDef(EdVerNr_von.Text(), 0), rtl::StrToIntDef(EdVerNr_bis.Text(), 0),
                        rtl::StrToIntDef(EdAnzahl.Text(), 0), RBVereinJung.Checked());
  } catch (const std::exception& error) {
    ShowJudgingNote({"Die Vereinsmeisterschaft wurde nicht gespeichert:", error.what()}, {ui::clWindow, ui::clRed});
    return;
  }
  LZaehler.SetCaption(std::to_string(summed));
  ShowJudgingNote({"Punkteliste Meisterschaft der Vereine kann angewählt werden"});
}

TPointsSettings TFVereinsmeister::Settings() {
  TPointsSettings s;
  s.n = rtl::StrToIntDef(EdAnzahltiere.Text(), 0);
  s.young_only = RBEinzelJung.Checked();
  s.old_allowed = FAlttiereErlaubt;
  s.with_aviaries = CBmitVolieren.Checked();
  s.with_groups = CBmitStaemmen.Checked();
  s.youth_group = RBJugend.Checked();
  s.average = RBDurchschnitt.Checked();
  s.kind = EdMstrArt.Text();
  s.divisions = {CBAlle.Checked(), CBGG.Checked(), CBWG.Checked(), CBH.Checked(), CBZ.Checked(), CBT.Checked()};
  // The window shows the choice the pass makes.
  const TDivisions kept = DivisionCondition(s.divisions).ticked;
  CBAlle.SetChecked(kept.all);
  CBGG.SetChecked(kept.large);
  CBWG.SetChecked(kept.water);
  CBH.SetChecked(kept.chickens);
  CBZ.SetChecked(kept.bantams);
  CBT.SetChecked(kept.pigeons);
  return s;
}

void TFVereinsmeister::PunktePass(TPointsPass pass) {
  if (pass == TPointsPass::Exhibitor) {
    if (EdAnzahltiere.Text() == "0") EdAnzahltiere.SetText("99");
  } else {
    if (EdAnzahltiere.Text() == "0") {
      ui::ShowMessage("Anzahl Tiere muss erfasst werden");
      EdAnzahltiere.SetFocus();
      return;
    }
    RBGesamtleistung.SetChecked(true);
  }
  const TPointsSettings settings = Settings();
  int rows = 0;
  try {
    rows = evaluation_.Run(pass, settings, [this](const TPointsRow& row) {
      EdAnzeige.SetText(row.group + " " + row.breed + " " + row.colour + " " + std::to_string(row.ausnr));
      ui::Application().ProcessMessages();
    });
  } catch (const std::exception& error) {
    ShowJudgingNote({"Die Punktetabelle wurde nicht aufgebaut, die bisherige bleibt erhalten:", error.what()},
                    {ui::clWindow, ui::clRed});
    return;
  }
  if (rows == 0) {
    ui::ShowMessage("keine Daten vorhanden");
    return;
  }
  ShowJudgingNote({"Punktetabelle ist aufgebaut - Punkte-Liste Einzelmeister kann angewählt werden"});
}

void TFVereinsmeister::EdMstrArtExit() {
  if (ChampionshipKindAllowed(EdMstrArt.Text())) return;
  ShowJudgingNote({"Es sind nur die Eingaben DM, LM, JM oder keine Eingabe erlaubt"});
  EdMstrArt.SetFocus();
  EdMstrArt.SelectAll();
}

void TFVereinsmeister::ClubList(rpt::TReportOutput output) {
  try {
    FQRVereinsmeister->Ausgeben(output, [] { ui::ShowMessage("Keine Sätze gefunden"); });
  } catch (const std::exception& error) {
    ShowJudgingError(error);
  }
}

void TFVereinsmeister::ProposalList(rpt::TReportOutput output) {
  try {
    FGrossePreise->Ausgeben(rtl::StrToIntDef(EdMindestpunkte.Text(), 0), RBGRF.Checked(), output,
                            [] { ui::ShowMessage("keine Daten vorhanden"); });
  } catch (const std::exception& error) {
    ShowJudgingError(error);
  }
}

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
  Label(detail, "QRLRasseFarbe", "", {360, 0, 358, 18}, {.size = Px(13)});
  Label(detail, "QRLNameOrt", "", {360, 18, 358, 18}, {.size = Px(13)});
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
    labels_.at("QRLAnzTiere")->SetCaption("mit " + (FVereinsmeister ? FVereinsmeister->EdAnzahl.Text() : "0") +
                                          " Tieren");
    labels_.at("QRLJungAlttiere")->SetCaption(FVereinsmeister && FVereinsmeister->RBVereinJung.Checked()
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
  Label(header, "QRLMeldeNr", "Melde-Nummer", {1000, 44, 60, 36}, {.size = Px(13), .bold = true});

  rpt::TQRBand& detail = Report.AddBand("QRBdDetail", rpt::rbDetail);
  detail.SetHeight(56);
  Label(detail, "QRPunkteTiere", "", {0, 0, 60, 18}, {.size = Px(13), .bold = true, .alignment = rpt::taRightJustify});
  for (int i = 0; i < 8; ++i) {
    const double x = 70 + i * 40;
    for (int kind = 0; kind < 3; ++kind)
      Label(detail, std::string("QRC") + PointsCounterColumns()[i * 3 + kind], "", {x, kind * 18.0, 36, 18},
            {.size = Px(12), .alignment = rpt::taRightJustify});
  }
  Label(detail, "QRLName", "", {410, 0, 300, 18}, {.size = Px(13), .bold = true});
  Label(detail, "QRLAdresse", "", {410, 18, 300, 18}, {.size = Px(13)});
  Label(detail, "QRLRasse", "", {720, 0, 280, 18}, {.size = Px(13)});
  Label(detail, "QRLFarbe", "", {720, 18, 280, 18}, {.size = Px(13)});
  Label(detail, "QRAusnr", "", {1000, 0, 60, 18}, {.size = Px(13), .alignment = rpt::taRightJustify});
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
    labels_.at("QRJungAlt")->SetCaption((w ? w->EdAnzahltiere.Text() : "0") +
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
  sql += ", AK.NAME, AK.VORNAME, AK.STRASSE, AK.PLZ, AK.ORT, AK.VER_NR from PUNKTE PU join AUSKOPF AK on "
         "AK.AUSNR = PU.AUSNR where PU.PUNKTETIERE >= :pamindestpunkte ";
  sql += by_group ? "order by PU.GRUPPE, PU.RASSE, PU.FARBE, PU.PUNKTETIERE desc"
                  : "order by PU.PUNKTETIERE desc, PU.GRUPPE, PU.RASSE, PU.FARBE";
  Query.SetSQL(sql);
  return RunWith([&] { Query.ParamByName("pamindestpunkte").SetAsString(std::to_string(minimum)); }, output,
                 on_empty);
}

}  // namespace kw
