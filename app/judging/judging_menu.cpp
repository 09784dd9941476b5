/*
 * Builds the window that prints the judging cards, their stickers and the list of V- and ribbon
 * animals, and that opens the windows for scores, championships and prize money. The constructor
 * lays out the controls and wires the events once, while FormShow resets most of the choices at
 * each showing. The exit handlers check the fields and turn margins into shifts. The preview
 * handlers then read the fields and start a report, which reads further settings back through the
 * global FBewert as it prints. A print button runs the same handler as its preview button, with
 * FAusgabe carrying the choice of output between them.
 */
#include "app/judging/judging_menu.h"

#include <exception>

#include "app/core/aliases.h"
#include "app/core/field_routines.h"
#include "app/core/registered_window.h"
#include "app/judging/judging_cards.h"
#include "app/judging/judging_window_support.h"
#include "app/judging/championship_window.h"
#include "app/judging/points_window.h"
#include "app/judging/prize_money_window.h"
#include "app/judging/score_entry_window.h"
#include "platform/rtl/convert.h"
#include "platform/ui/application.h"

namespace kw {

// The stack order described here matches cards filled column by column. With eight cards on two
// sheets, 1-2 come top left, 3-4 bottom left, 5-6 top right and 7-8 bottom right, so the cut piles
// laid together in that order run from 1 to 8. The millimetres and signs promised for the margins
// are what EdRandExit converts, so text and factor have to change together.
TFHilfe_BewKartA4::TFHilfe_BewKartA4()
    : THilfeDialog("FHilfe_BewKartA4", "Hilfe zum Einstellen des oberen Randes der A4-Bewertungskarte", 560, 360,
                   {"Beim Stapeldruck kommt das erste Viertel der Käfig-Nummern auf die Karten oben links, das zweite "
                    "auf die Karten unten links, das dritte auf die Karten oben rechts und das vierte auf die Karten "
                    "unten rechts.",
                    "So ergeben die geschnittenen Blätter vier Stapel mit fortlaufenden Nummern.",
                    "",
                    "Der Druck wird mit einem Wert in Millimetern mit \"+\" oder ohne Vorzeichen nach unten bzw. nach "
                    "rechts verschoben, mit \"-\" nach oben bzw. nach links.",
                    "",
                    "Die Duplex-Funktion des Druckers muss in den Einstellungen des Druckertreibers ausgeschaltet "
                    "sein."}) {}

// These texts describe the rules of BtnVVTiereClick: a score selects by points, a prize
// abbreviation selects by prize, and a prize name changes only the heading. A change to the
// selection there needs a change here.
TFHilfe_VTiere::TFHilfe_VTiere()
    : THilfeDialog("FHilfe_VTiere", "Hilfe Druck V-Tiere, Ehrenband-Tiere usw.", 560, 340,
                   {"V-Tiere werden mit 97 Punkten aufgerufen, HV-Tiere mit 96 Punkten usw.; das Feld Preis bleibt "
                    "dabei leer.",
                    "",
                    "Wird ein Preis so eingegeben, wie er in der Preistabelle steht (BAND, VPR, KRUG ...), werden alle "
                    "Tiere mit diesem Preis gedruckt; das Feld Punkte steht dabei auf 0.",
                    "",
                    "Eine Preisbezeichnung wird anstelle der Abkürzung gedruckt; sie ersetzt auch \"VORZÜGLICH\" "
                    "oder \"HERVORRAGEND\"."}) {}

// Sets what stays the same for the life of the window. Values that must be fresh at each opening
// belong in FormShow, because the same instance can be shown many times.
TFBewert::TFBewert(TSqlExecutor& executor) : ui::TForm("FBewert"), stacks_(executor), heading_(executor) {
  SetCaption("Bewertungskarten drucken,Bewertung erfassen aufrufen, Meisterschaften aufrufen");
  SetWidth(760);
  SetHeight(640);
  GBKarten.SetCaption("Bewertungskarten");
  GBKarten.SetAlign(ui::alTop);
  GBKarten.SetLayoutKind(ui::lkGrid);
  LKaefignr.SetCaption("Käfignummer von / bis");
  EdKaefignr_von.SetMaxLength(5);
  EdKaefignr_bis.SetMaxLength(5);
  LUeberschrift.SetCaption("Überschrift");
  EdBewKText.SetMaxLength(40);
  // Ties the field to the column from which TJudgingReport::ReadHeading selects the card heading.
  EdBewKText.SetDataColumn(std::string(kAliasShow) + ":KONDA4.BEWKARTENTEXT");
  LTextlaenge.SetCaption("über die Vorschau die Textlänge prüfen");
  LTextlaenge.SetColor(ui::clYellow);
  RBA4.SetCaption("DIN-A 4");
  RB6Zoll.SetCaption("Endlos");
  CBNeutralNum.SetCaption("neutrale fortlaufend nummerieren");
  CBStapel.SetCaption("Stapeldruck");
  BtnStapel.SetCaption("die Stapel neu bilden");
  LRand.SetCaption("Rand");
  LOben.SetCaption("oben");
  LLinks.SetCaption("links");
  EdTop.SetMaxLength(3);
  EdLeft.SetMaxLength(3);
  EdTop.SetText("0");
  EdLeft.SetText("0");
  BtnHilfeBKA4.SetCaption("Hilfe");
  BtnBewKartVorschau.SetCaption("Vorschau");
  BtnBewKartDruck.SetCaption("Druck");
  BtnBewKartNeutralVorschau.SetCaption("Neutrale Vorschau");
  BtnBewKartNeutralDruck.SetCaption("Neutrale Druck");
  Place(LKaefignr, 0, 0);
  Place(EdKaefignr_von, 0, 1, 60);
  Place(EdKaefignr_bis, 0, 2, 60);
  Place(LUeberschrift, 1, 0);
  // The numbers read as row, column, width and columns spanned. This field starts in column 1 and
  // spans three, so the next control of the row goes to column 4.
  Place(EdBewKText, 1, 1, 300, 3);
  Place(LTextlaenge, 1, 4, 0, 2);
  Place(RBA4, 2, 0);
  Place(RB6Zoll, 2, 1);
  Place(CBNeutralNum, 2, 2, 0, 2);
  Place(CBStapel, 3, 0);
  Place(BtnStapel, 3, 1);
  Place(LRand, 3, 2);
  Place(LOben, 3, 3);
  Place(EdTop, 3, 4, 40);
  Place(LLinks, 3, 5);
  Place(EdLeft, 3, 6, 40);
  Place(BtnHilfeBKA4, 3, 7);
  Place(BtnBewKartVorschau, 4, 0);
  Place(BtnBewKartDruck, 4, 1);
  Place(BtnBewKartNeutralVorschau, 4, 2);
  Place(BtnBewKartNeutralDruck, 4, 3);

  GBVTiere.SetCaption("V-/ Band-Tiere für Katalog");
  GBVTiere.SetAlign(ui::alTop);
  GBVTiere.SetLayoutKind(ui::lkGrid);
  LPunkte.SetCaption("Punkte");
  EdPunkte.SetMaxLength(2);
  EdPunkte.SetHint("z.B. 97 für die V-Tiere");
  LPreis.SetCaption("Preis");
  EdPreis.SetMaxLength(5);
  EdPreis.SetHint("die Abkürzung des entsprechenden Preises eingeben");
  LOder.SetCaption("oder");
  LPreisbezeichnung.SetCaption("Preisbezeichnung");
  EdPreisbezeichnung.SetMaxLength(20);
  EdPreisbezeichnung.SetHint("die Abkürzung des entsprechenden Preises eingeben");
  LBeginn.SetCaption("Beginn im Katalog mit Seite-Nr.:");
  EdBeginnmitSeite.SetMaxLength(3);
  EdBeginnmitSeite.SetHint("Beginn der Paginierung mit dieser Zahl");
  LOhneSeite.SetCaption("0 ist ohne Seiten-Nummer");
  LSchriftgroesse.SetCaption("Schriftgröße: ");
  EdSchriftgroesse.SetMaxLength(2);
  EdSchriftgroesse.SetText("12");
  LZeilenhoehe.SetCaption("Zeilenhöhe:");
  EdZeilenhoehe.SetMaxLength(2);
  EdZeilenhoehe.SetText("12");
  BtnVVTiere.SetCaption("Vorschau");
  BtnDVTiere.SetCaption("Druck");
  BtnHilfeVTiere.SetCaption("Hilfe");
  Place(LPunkte, 0, 0);
  Place(EdPunkte, 0, 1, 40);
  Place(LPreis, 0, 2);
  Place(EdPreis, 0, 3, 60);
  Place(LOder, 0, 4);
  Place(LPreisbezeichnung, 0, 5);
  Place(EdPreisbezeichnung, 0, 6, 150);
  Place(LBeginn, 1, 0, 0, 2);
  Place(EdBeginnmitSeite, 1, 2, 40);
  Place(LOhneSeite, 1, 3, 0, 2);
  Place(LSchriftgroesse, 2, 0);
  Place(EdSchriftgroesse, 2, 1, 40);
  Place(LZeilenhoehe, 2, 2);
  Place(EdZeilenhoehe, 2, 3, 40);
  Place(BtnVVTiere, 3, 0);
  Place(BtnDVTiere, 3, 1);
  Place(BtnHilfeVTiere, 3, 2);

  GBAufkleber.SetCaption("Aufkleber für die Bewertugskarten");
  GBAufkleber.SetAlign(ui::alTop);
  GBAufkleber.SetLayoutKind(ui::lkGrid);
  LAufklFormat.SetCaption("DIN-A 4  /  2-spaltig, jeSpalte 7 Aufkleber");
  LAufklEndlos.SetCaption("Endlos nicht möglich");
  CBAusName.SetCaption("mit Adresse der Aussteller");
  RBTelefon.SetCaption("mit Telefon-Nr oder");
  // One of the two sticker extras is chosen from the start, and FormShow leaves this choice alone,
  // so it survives closing and reopening the window.
  RBTelefon.SetChecked(true);
  RBVkPreis.SetCaption("Verkaufspreis");
  BtnBewKartAufklV.SetCaption("Vorschau");
  BtnBewKartAufklD.SetCaption("Druck");
  Place(LAufklFormat, 0, 0, 0, 2);
  Place(LAufklEndlos, 0, 2);
  Place(CBAusName, 1, 0);
  Place(RBTelefon, 1, 1);
  Place(RBVkPreis, 1, 2);
  Place(BtnBewKartAufklV, 2, 0);
  Place(BtnBewKartAufklD, 2, 1);

  PanelKnoepfe.SetAlign(ui::alClient);
  PanelKnoepfe.SetLayoutKind(ui::lkGrid);
  LPreise.SetCaption("        Zucht-/ Leistungspreise und");
  BtnMeisterschaft.SetCaption("Meisterschaften errechnen");
  BtnBewertung.SetCaption("Bewertungen erfassen ");
  BtnPG.SetCaption("Preisgeld ermitteln und drucken");
  BtnVDTMeister.SetCaption("VHGW /VZV / VDT-Meisterschaft errechnen");
  BtnVDTMeister.SetVisible(false);
  BtnEnde.SetCaption("&Ende");
  BtnEnde.SetCancel(true);
  Place(LPreise, 0, 0);
  Place(BtnMeisterschaft, 0, 1);
  Place(BtnBewertung, 1, 0);
  Place(BtnPG, 1, 1);
  Place(BtnVDTMeister, 2, 0);
  Place(BtnEnde, 2, 1);
  Place(LAnzeige, 3, 0, 0, 2);

  OnShow = [this](ui::TObject&) { FormShow(); };
  EdKaefignr_von.OnExit = [this](ui::TObject&) { EdKaefignrExit(EdKaefignr_von); };
  EdKaefignr_bis.OnExit = [this](ui::TObject&) { EdKaefignrExit(EdKaefignr_bis); };
  EdBewKText.OnExit = [this](ui::TObject&) { EdBewKTextExit(); };
  RBA4.OnClick = [this](ui::TObject&) { RBA4Click(); };
  RB6Zoll.OnClick = [this](ui::TObject&) { RB6ZollClick(); };
  CBStapel.OnClick = [this](ui::TObject&) { CBStapelClick(); };
  // Each margin field is paired with its own shift, which EdRandExit receives by reference.
  // Swapping the two would move the cards sideways for the upper margin.
  EdTop.OnExit = [this](ui::TObject&) { EdRandExit(EdTop, FRandOben); };
  EdLeft.OnExit = [this](ui::TObject&) { EdRandExit(EdLeft, FRandLinks); };
  BtnStapel.OnClick = [this](ui::TObject&) { BtnStapelClick(); };
  BtnBewKartVorschau.OnClick = [this](ui::TObject&) { BtnBewKartVorschauClick(); };
  // Printing goes through the preview handler, so the checks and the range are the same for both
  // outputs. Only FAusgabe tells the handler which of the two is wanted.
  BtnBewKartDruck.OnClick = [this](ui::TObject&) {
    rpt::PrintButtonClick(FAusgabe, [this] { BtnBewKartVorschauClick(); });
  };
  BtnBewKartNeutralVorschau.OnClick = [this](ui::TObject&) { BtnBewKartNeutralVorschauClick(); };
  BtnBewKartNeutralDruck.OnClick = [this](ui::TObject&) {
    rpt::PrintButtonClick(FAusgabe, [this] { BtnBewKartNeutralVorschauClick(); });
  };
  BtnBewKartAufklV.OnClick = [this](ui::TObject&) { BtnBewKartAufklVClick(); };
  BtnBewKartAufklD.OnClick = [this](ui::TObject&) {
    rpt::PrintButtonClick(FAusgabe, [this] { BtnBewKartAufklVClick(); });
  };
  BtnVVTiere.OnClick = [this](ui::TObject&) { BtnVVTiereClick(); };
  BtnDVTiere.OnClick = [this](ui::TObject&) { rpt::PrintButtonClick(FAusgabe, [this] { BtnVVTiereClick(); }); };
  EdPunkte.OnEnter = [this](ui::TObject&) { EdPunkteEnter(); };
  EdPreis.OnEnter = [this](ui::TObject&) { EdPreisEnter(); };
  BtnBewertung.OnClick = [](ui::TObject&) {
    Registered(FBewErf, "FBewErf").ShowModal();
  };
  BtnMeisterschaft.OnClick = [](ui::TObject&) {
    Registered(FVereinsmeister, "FVereinsmeister").ShowModal();
  };
  BtnPG.OnClick = [](ui::TObject&) {
    Registered(FBewertPG, "FBewertPG").ShowModal();
  };
  BtnVDTMeister.OnClick = [](ui::TObject&) {
    Registered(FMeisterschaft, "FMeisterschaft").ShowModal();
  };
  BtnHilfeBKA4.OnClick = [this](ui::TObject&) { help_cards_.ShowModal(); };
  BtnHilfeVTiere.OnClick = [this](ui::TObject&) { help_list_.ShowModal(); };
  BtnEnde.OnClick = [this](ui::TObject&) { Close(); };
  // The first instance becomes the one the reports read. A second one leaves the pointer as it is,
  // and the destructor clears it only for the instance that set it.
  if (!FBewert) FBewert = this;
}

TFBewert::~TFBewert() {
  if (FBewert == this) FBewert = nullptr;
}

// Every exception caught in this class ends here, so a failed database access or number conversion
// becomes a message and the window stays usable.
void TFBewert::Melden(const std::exception& error) { ShowJudgingError(error); }

// A heading that cannot be read is reported, but the resets below still run, so the window does
// not open with choices from its last showing. Afterwards no paper is chosen, and CheckCardChoices
// refuses to print cards until one is.
void TFBewert::FormShow() {
  try {
    EdBewKText.SetText(heading_.Read());
  } catch (const std::exception& error) {
    Melden(error);
  }
  EdKaefignr_von.SetText("0");
  // The largest number the five-character field can hold, so the untouched range of 0 to 99999
  // takes in every cage number up to five digits.
  EdKaefignr_bis.SetText("99999");
  EdPunkte.SetText("0");
  EdBeginnmitSeite.SetText("1");
  // The paper, the stack print and the margins live only while the window is open: a paper left
  // chosen from the last showing would keep its margins disabled (a click on the chosen paper
  // changes nothing), and margin fields left showing a shift that is no longer applied.
  RBA4.SetChecked(false);
  RB6Zoll.SetChecked(false);
  CBStapel.SetChecked(false);
  EdTop.SetText("0");
  EdLeft.SetText("0");
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{&CBStapel, &BtnStapel, &EdTop, &EdLeft})
    c->SetEnabled(false);
  LAnzeige.SetCaption("");
  // The shifts have to return to zero together with the fields that show them, since the reports
  // use the shifts and not the texts.
  FRandOben = FRandLinks = 0;
}

// An empty field becomes "0", so that RangeFrom and RangeTo have a number to convert. A rejected
// entry stays in the field, selected, and the focus returns to it.
void TFBewert::EdKaefignrExit(ui::TEdit& field) {
  if (field.Text().empty()) field.SetText("0");
  // The check compares texts, as designed: "12a" passes, "-5" and "A" do not.
  if (field.Text() < "0" || field.Text() > "999999") {
    ui::MessageBeep(0);
    field.SetFocus();
    field.SelectAll();
  }
}

// The heading is stored on leaving the field, before a card report can look for it in KONDA4.
// CheckCardChoices looks only at the text in the field and does not store it.
void TFBewert::EdBewKTextExit() {
  try {
    heading_.Write(EdBewKText.Text());
  } catch (const std::exception& error) {
    Melden(error);
  }
}

// BtnStapel is left out on purpose of order: it becomes available only with a click on CBStapel.
void TFBewert::RBA4Click() {
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{&CBStapel, &EdTop, &EdLeft}) c->SetEnabled(true);
}

// The fields are only disabled and keep their contents. The stack tick has no effect here, because
// the continuous reports are not given it.
void TFBewert::RB6ZollClick() {
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{&CBStapel, &BtnStapel, &EdTop, &EdLeft})
    c->SetEnabled(false);
}

void TFBewert::CBStapelClick() { BtnStapel.SetEnabled(true); }

// Turns whole millimetres into layout units, four to the millimetre: "5" gives 20, down or to the
// right, and "-3" gives -12, up or to the left. If the text is no integer, `shift` keeps its last
// valid value and the focus goes back to the field.
void TFBewert::EdRandExit(ui::TEdit& field, int& shift) {
  int value = 0;
  if (!rtl::TryStrToInt(field.Text(), value)) {
    ShowJudgingNote({"Erlaubt ist nur eines der Vorzeichen + oder - und eine Ganzzahl"});
    field.SetFocus();
    return;
  }
  shift = value * 4;
}

void TFBewert::BtnStapelClick() {
  LAnzeige.SetCaption("");
  try {
    // Build calls back with a running number. ProcessMessages lets the window redraw the caption
    // meanwhile, as the build otherwise keeps the thread busy until it ends.
    stacks_.Build([this](int n) {
      LAnzeige.SetCaption(std::to_string(n));
      ui::Application().ProcessMessages();
    });
  } catch (const std::exception& error) {
    // Nothing of the new numbering is stored.
    LAnzeige.SetCaption("");
    return Melden(error);
  }
  LAnzeige.SetCaption("Vierer Gruppen sind erstellt");
}

// Both conversions throw on text that is no integer. An entry such as "12a", which passes
// EdKaefignrExit, is stopped here, so callers need these calls inside their try block.
int TFBewert::RangeFrom() const { return rtl::StrToInt(EdKaefignr_von.Text()); }
int TFBewert::RangeTo() const { return rtl::StrToInt(EdKaefignr_bis.Text()); }

// Shared by the named and neutral cards. The stickers do without it, since they exist only on A4
// and do not depend on the paper choice.
bool TFBewert::CheckCardChoices() {
  if (!RBA4.Checked() && !RB6Zoll.Checked()) {
    ui::ShowMessage("Bitte Papierformat auswählen");
    return false;
  }
  if (EdBewKText.Text().empty()) {
    ui::ShowMessage("Bitte Bewertungskarten-Überschrift eingeben");
    EdBewKText.SetFocus();
    return false;
  }
  return true;
}

// An instance of the chosen report must already be registered behind FBewKart or FBewKartA4, as
// both pointers start out null. Only the A4 report takes the stack tick, which switches it from
// cage order to stack-number order.
void TFBewert::BtnBewKartVorschauClick() {
  const rpt::TReportOutput output = rpt::BeginOutput(FAusgabe);
  try {
    if (CheckCardChoices()) {
      if (RB6Zoll.Checked())
        FBewKart->Ausgeben(RangeFrom(), RangeTo(), output, [] { ui::ShowMessage("keine BewKart-Daten vorhanden"); });
      else
        FBewKartA4->Ausgeben(RangeFrom(), RangeTo(), CBStapel.Checked(), output,
                             [] { ui::ShowMessage("keine BewKartA4-Daten vorhanden"); });
    }
  } catch (const std::exception& error) {
    Melden(error);
  }
  // Reached on success, after a refused choice and after a caught exception alike, so each
  // BeginOutput gets its EndOutput. An early return above would break that pairing.
  rpt::EndOutput(FAusgabe);
}

void TFBewert::BtnBewKartNeutralVorschauClick() {
  const rpt::TReportOutput output = rpt::BeginOutput(FAusgabe);
  try {
    if (CheckCardChoices()) {
      const auto empty = [] { ui::ShowMessage("keine BewertungsKarten-Daten vorhanden"); };
      if (RB6Zoll.Checked())
        FBewKartNeutral->Ausgeben(RangeFrom(), RangeTo(), output, empty);
      else
        FBewKartNeutralA4->Ausgeben(RangeFrom(), RangeTo(), output, empty);
    }
  } catch (const std::exception& error) {
    Melden(error);
  }
  rpt::EndOutput(FAusgabe);
}

void TFBewert::BtnBewKartAufklVClick() {
  const rpt::TReportOutput output = rpt::BeginOutput(FAusgabe);
  try {
    // An upper bound of "0" means a single cage: 120 and 0 become 120 to 120, and the field is
    // rewritten to show it.
    if (EdKaefignr_bis.Text() == "0") EdKaefignr_bis.SetText(EdKaefignr_von.Text());
    int from = RangeFrom(), to = RangeTo();
    // A lower bound of "0" asks for all stickers, whatever the upper field holds: 0 and 99999 run
    // as 0 to 999999.
    if (EdKaefignr_von.Text() == "0") to = 999999;
    FBewKartAufkl->Ausgeben(from, to, output, [] { ui::ShowMessage("keine BewertungsKarten-Daten vorhanden"); });
  } catch (const std::exception& error) {
    Melden(error);
  }
  rpt::EndOutput(FAusgabe);
}

void TFBewert::BtnVVTiereClick() {
  const rpt::TReportOutput output = rpt::BeginOutput(FAusgabe);
  try {
    // Cleared first, so that a run which sets no heading, such as one for 95 points, does not
    // print the one from the run before.
    FUeberschrift.clear();
    // The list prints what its fields show: a first page, font size or line height that is no
    // integer stops the run with the conversion error instead of printing with a default.
    for (const ui::TEdit* field : {&EdBeginnmitSeite, &EdSchriftgroesse, &EdZeilenhoehe}) rtl::StrToInt(field->Text());
    const std::string p = EdPunkte.Text(), r = EdPreis.Text(), b = EdPreisbezeichnung.Text();
    int points_from = rtl::StrToInt(p), points_to = points_from;
    std::string prize_from = r, prize_to = r;
    // A comparison of texts, which works for two-digit scores: "96" to "99" pass, "95" and "9" do
    // not. The prize bounds then open wide enough for an abbreviation such as "BAND" to lie
    // between them, and 97 selects points 97 to 97.
    if (p > "95") {
      prize_from = " ";
      prize_to = "zzzzz";
      if (p == "97") FUeberschrift = "Herzlichen Glückwunsch zur Note VORZÜGLICH";
      if (p == "96") FUeberschrift = "Herzlichen Glückwunsch zur Note HERVORRAGEND";
    }
    // A prize overrides the score. "BAND" narrows both prize bounds to BAND, widens the points to
    // 0 to 97 and replaces any heading set above.
    if (!r.empty()) {
      prize_from = prize_to = r;
      points_from = 0;
      points_to = 97;
      FUeberschrift = "Herzlichen Glückwunsch zum " + r;
    }
    // Comes last because the prize name wins over both other headings. It leaves the selection
    // untouched, so it needs a score or a prize beside it.
    if (!b.empty()) FUeberschrift = "Herzlichen Glückwunsch " + b;
    FVTiere->Ausgeben(points_from, points_to, prize_from, prize_to, output,
                      [] { ui::ShowMessage("keine BewertungsKarten-Daten vorhanden"); });
  } catch (const std::exception& error) {
    Melden(error);
  }
  rpt::EndOutput(FAusgabe);
}

// Entering the field is enough to drop the prize and its name, so a leftover prize cannot override
// the score about to be typed.
void TFBewert::EdPunkteEnter() {
  EdPreis.Clear();
  EdPreisbezeichnung.Clear();
}

// The score goes to "0" and not to empty, because BtnVVTiereClick converts it even when a prize is
// given. The prize name is cleared here too, so it has to be typed after the prize.
void TFBewert::EdPreisEnter() {
  EdPunkte.SetText("0");
  EdPreisbezeichnung.Clear();
}

}  // namespace kw
