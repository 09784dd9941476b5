/*
 * Drives two windows that give cage numbers: the hub, which plans and writes a numbering pass, and
 * a modal range window, which collects the bounds of a partial pass. RBTeilweiseClick opens the
 * range window, whose BIS button calls TeilUebernehmen on the hub before it closes; partial_ then
 * tells the hub that the range fields count. BtnKatalogClick checks start number, lock, plan and
 * collisions in that order before KatalogNummerieren writes. After a successful pass the hub's
 * boxes stay disabled until BtnKatOKClick releases them. The windows reach each other through the
 * globals FKatalog and FKatalogisieren.
 */
#include "app/catalogue/catalogue_hub.h"

#include <exception>
#include <optional>

#include "app/catalogue/catalogue_messages.h"
#include "app/catalogue/post_numbering_menu.h"
#include "app/catalogue/preparation_window.h"
#include "app/core/field_routines.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/format.h"
#include "platform/ui/application.h"

namespace kw {
namespace {

constexpr const char* kKatalogKomplett = "komplette Ausstellung katalogisieren (nummerieren)";
constexpr const char* kKatalogTeil = "ausgewählten Teil katalogisieren (nummerieren)";

void WrappedCaption(ui::TLabel& label, const char* text) {
  label.SetCaption(text);
  label.SetWordWrap(true);
}

}  // namespace

// ---- TFKatalog ----

TFKatalog::TFKatalog(TSqlExecutor& executor) : ui::TForm("FKatalog"), executor_(executor) {
  SetCaption("Katalogisieren und Schauspezifische Veränderungen ");
  SetPosition(ui::poScreenCenter);
  SetWidth(760);
  SetHeight(640);
  LHinweis.SetCaption("Bitte lesen Sie das Dokument Katalogisieren im Verzeichnis Beschreibung !");
  LHinweis.SetColor(ui::clYellow);
  LHinweis.SetFontBold(true);
  LHinweis.SetAlign(ui::alTop);
  GBNummerieren.SetCaption("Katalogisieren (Käfig-Nummern vergeben)");
  RBKomplett.SetCaption("Gesamte Ausstellung");
  RBTeilweise.SetCaption("nur einenTeil der Ausstellung");
  LBeginn.SetCaption("Beginn mit Käfig-Nr");
  EdKatBeginn_Kaefignr.SetText("1");
  EdKatBeginn_Kaefignr.SetWidth(80);
  BtnKatalog.SetCaption(kKatalogKomplett);
  BtnKatalog.SetWidth(380);
  EdKaefignr.SetText("Anzeigefeld");
  // Display field: KatalogNummerieren hands it to ShowProgressIn while the cages are written.
  EdKaefignr.SetEnabled(false);
  EdKaefignr.SetReadOnly(true);
  EdKaefignr.SetWidth(120);
  PlaceStatusLine(LKatfehlerfrei);
  PlaceStatusLine(LNichtNummeriert);
  BtnKatOK.SetCaption("OK");
  // Stays disabled until a pass has succeeded; BtnKatOKClick disables it again.
  BtnKatOK.SetEnabled(false);
  GBVorKat.SetCaption("Vorbereitungen zur Katalogisierung");
  WrappedCaption(LVorKat1, "Reihenfolge verändern z.B. nach Käfiggrößen oder für SS usw.");
  WrappedCaption(LVorKat2, "Mischen der Tiere: 1-reihiger oder 2-reihiger Käafig-Aufbau");
  BtnKatalogVorbereitung.SetCaption("Aufrufen");
  GBNachKat.SetCaption("Katalog nachträglich verändern");
  WrappedCaption(LNachKat1, "Käfig-Nummern tauschen");
  WrappedCaption(LNachKat2, "a,b,c -Nummern dazwischen schieben");
  BtnKatalogNacharbeiten.SetCaption("Aufrufen");
  GBKatDruckAufruf.SetCaption("Katalog-Druckprogramme vorbereiten");
  WrappedCaption(LDruck1, "Schauaufstellung - Anzahl der Tiere je Rasse/Farbe der Abteilungen");
  WrappedCaption(LDruck2, "Individuelle Katalog-Überschriften einfügen");
  WrappedCaption(LDruck3, "Kataloge in verschiedenen Layouts drucken");
  WrappedCaption(LDruck4, "Inhaltsverzeichnis der Katalogisierung erstellen und drucken");
  BtnKatalogDruckAufruf.SetCaption("Aufrufen");
  BtnEnde.SetCaption("&E N D E");
  BtnEnde.SetCancel(true);
  BtnEnde.SetAlign(ui::alBottom);
  BtnEnde.SetFontBold(true);

  OnShow = [this](ui::TObject&) { FormShow(); };
  RBKomplett.OnClick = [this](ui::TObject&) { RBKomplettClick(); };
  RBTeilweise.OnClick = [this](ui::TObject&) { RBTeilweiseClick(); };
  BtnKatalog.OnClick = [this](ui::TObject&) { BtnKatalogClick(); };
  BtnKatOK.OnClick = [this](ui::TObject&) { BtnKatOKClick(); };
  BtnKatalogVorbereitung.OnClick = [this](ui::TObject&) { BtnKatalogVorbereitungClick(); };
  BtnKatalogNacharbeiten.OnClick = [this](ui::TObject&) { BtnKatalogNacharbeitenClick(); };
  BtnKatalogDruckAufruf.OnClick = [this](ui::TObject&) { BtnKatalogDruckAufrufClick(); };
  BtnEnde.OnClick = [this](ui::TObject&) { Close(); };
  // The first instance claims the global; a second one leaves it as it is.
  if (!FKatalog) FKatalog = this;
}

TFKatalog::~TFKatalog() {
  // Clears the global just when it points here, so destroying a second window does not cut the
  // others off from the first.
  if (FKatalog == this) FKatalog = nullptr;
}

// Showing the window starts over with the whole show: a default TNumberingRange fills the bounds
// and ShowChoice(false) drops a partial choice from an earlier showing. The start number field
// keeps its text.
void TFKatalog::FormShow() {
  const TNumberingRange whole;
  FAbtVon = whole.abt_von, FAbtBis = whole.abt_bis;
  FGruppeVon = whole.gruppe_von, FGruppeBis = whole.gruppe_bis;
  FRasseVon = whole.rasse_von, FRasseBis = whole.rasse_bis;
  FFarbeVon = whole.farbe_von, FFarbeBis = whole.farbe_bis;
  ShowChoice(false);
  // The hook is tested at the showing rather than in the constructor, so the program may register
  // it after the window was built.
  BtnKatalogDruckAufruf.SetEnabled(static_cast<bool>(FKatalogDruckAufrufZeigen));
}

// partial_ decides, not the contents of the fields: they can still hold an old range after the
// user went back to the whole show, and that range must not reach the plan.
TNumberingRange TFKatalog::Range() const {
  if (!partial_) return {};
  return {FAbtVon, FAbtBis, FGruppeVon, FGruppeBis, FRasseVon, FRasseBis, FFarbeVon, FFarbeBis};
}

// Brings tick, caption and partial_ into line. showing_choice_ is up while the box is ticked from
// code, so a click event raised by SetChecked returns at once in the handlers instead of opening
// the range window again.
void TFKatalog::ShowChoice(bool partial) {
  partial_ = partial;
  showing_choice_ = true;
  (partial ? RBTeilweise : RBKomplett).SetChecked(true);
  showing_choice_ = false;
  BtnKatalog.SetCaption(partial ? kKatalogTeil : kKatalogKomplett);
}

void TFKatalog::RBKomplettClick() {
  if (!showing_choice_) ShowChoice(false);
}

// Called from BtnAuswahlBisClick while RBTeilweiseClick still waits in ShowModal. It leaves tick
// and caption alone, because ShowChoice sets them from partial_ once the modal call returns. The
// start number is taken over as text and is converted when the numbering button is pressed.
void TFKatalog::TeilUebernehmen(const TNumberingRange& range, const std::string& start) {
  FAbtVon = range.abt_von, FAbtBis = range.abt_bis;
  FGruppeVon = range.gruppe_von, FGruppeBis = range.gruppe_bis;
  FRasseVon = range.rasse_von, FRasseBis = range.rasse_bis;
  FFarbeVon = range.farbe_von, FFarbeBis = range.farbe_bis;
  EdKatBeginn_Kaefignr.SetText(start);
  partial_ = true;
}

// Both ways into a numbered show end here, the partial choice and the numbering button. The hook
// runs after a yes, and without a registered hook the answer has no further effect.
void TFKatalog::LockQuestion() {
  if (AskCatalogueLock() && FKonda1Zeigen) FKonda1Zeigen();
}

// Locks the hub's work areas during a pass and until its OK. The print button has a condition of
// its own, so after enabling, its state is set from the hook again.
void TFKatalog::SetBoxesEnabled(bool enabled) {
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{&GBVorKat, &GBNachKat, &GBKatDruckAufruf, &BtnKatalog,
                                                              &RBKomplett, &RBTeilweise, &EdKatBeginn_Kaefignr})
    c->SetEnabled(enabled);
  if (enabled) BtnKatalogDruckAufruf.SetEnabled(static_cast<bool>(FKatalogDruckAufrufZeigen));
}

// Opens the range window and lets its outcome decide the choice. A handover sets partial_ through
// TeilUebernehmen; closing the window without one leaves it false, which also drops a range handed
// over earlier. With no range window registered the whole show is chosen as well.
void TFKatalog::RBTeilweiseClick() {
  if (showing_choice_) return;
  // Until the partial-range window hands a range over, the whole show stays the choice.
  const bool was_partial = partial_;
  partial_ = false;
  try {
    if (TCageNumbering(executor_).IsNumbered()) {
      // A numbered show cannot be numbered again, so the range window stays shut and the earlier
      // choice is put back before the lock question.
      partial_ = was_partial;
      LockQuestion();
    } else if (FKatalogisieren) {
      FKatalogisieren->ShowModal();
    }
  } catch (const std::exception& error) {
    // A failed check or window also leaves the earlier choice standing.
    partial_ = was_partial;
    ui::Application().HandleException(error);
  }
  // The user's click has already ticked the partial box; this moves the tick back when no range is
  // in force.
  ShowChoice(partial_);
}

// Takes a pass from the button to the stored numbers. Each early return leaves the cages
// unwritten, and a lock that was taken is given up when the local variable goes out of scope
// without Keep.
void TFKatalog::BtnKatalogClick() {
  // A refused start number says so once and takes the user back to it; nothing is set.
  const auto refuse_start = [this](const std::function<void()>& say) {
    say();
    EdKatBeginn_Kaefignr.SetFocus();
    EdKatBeginn_Kaefignr.SelectAll();
  };
  int start = 0;
  try {
    // Text that is no whole number, such as "12a", throws here and takes the same way back to the
    // field as a refused number.
    start = rtl::StrToInt(EdKatBeginn_Kaefignr.Text());
  } catch (const std::exception& error) {
    // The platform's conversion message.
    return refuse_start([&error] { ui::Application().HandleException(error); });
  }
  // A start the numbering refuses is refused before the lock and its question.
  if (const auto problem = StartProblem(start)) return refuse_start([&problem] { ui::ShowMessage(*problem); });
  // The lock is taken at the press, with its check: a second workplace pressing at the same
  // moment gets the lock question. It is given back when the pass does not run or fails.
  std::optional<TNumberingLock> lock;
  // Lock and plan are declared before the try because both are needed after it: the lock has to be
  // held through the collision question and the write, or another workplace could start numbering
  // in between.
  TNumberingPlan plan;
  try {
    lock.emplace(executor_);
    // Not taken means the show is numbered already or another workplace was faster.
    if (!lock->Taken()) return LockQuestion();
    plan = TCageNumbering(executor_).Plan(Range(), start);
  } catch (const std::exception& error) {
    return ui::Application().HandleException(error);
  }
  if (const auto problem = plan.Problem()) {
    // Refused before any cage is written.
    return refuse_start([&problem] { ui::ShowMessage(*problem); });
  }
  // The whole show leaves out the animals without an order department, and such an animal may
  // carry a number given by hand: it keeps it, so a new cage would be shared.
  if (plan.collisions > 0 &&
      !ShowNote({{rtl::Format(plan.whole_show ? "Die neuen Käfig-Nummern sind bei %d nicht nummerierten %s schon "
                                                "vergeben. Trotzdem katalogisieren?"
                                              : "Die neuen Käfig-Nummern sind bei %d %s außerhalb der Auswahl schon "
                                                "vergeben. Trotzdem katalogisieren?",
                              {plan.collisions, plan.collisions == 1 ? "Tier" : "Tieren"})},
                 0,
                 ui::clWindow,
                 false,
                 true}))
    return;
  // Keep comes last, after the write has succeeded. A false result skips it, so the lock is
  // released on leaving and the user can try again.
  if (KatalogNummerieren(plan)) lock->Keep();
}

// Writes the plan with the boxes disabled, so nothing can change the choice or start a second pass
// meanwhile. A failure enables them again and returns false; a success leaves them disabled until
// OK, and the caller then keeps the lock.
bool TFKatalog::KatalogNummerieren(const TNumberingPlan& plan) {
  SetBoxesEnabled(false);
  try {
    TCageNumbering(executor_).Write(plan, ShowProgressIn(EdKaefignr));
  } catch (const std::exception& error) {
    SetBoxesEnabled(true);
    ShowStepFailed("Es ist ein Fehler beim Katalogisieren aufgetreten", error);
    return false;
  }
  // The number a run without gaps ends on: start 101 with 40 planned rows gives 101 - 1 + 40 =
  // 140. With no rows it is start - 1.
  FKaefigNr = plan.start - 1 + static_cast<int>(plan.rows.size());
  // Left-out animals are reported for the whole show; in a partial pass this status line is not
  // set.
  if (plan.whole_show && plan.left_out > 0) {
    ShowStatus(LNichtNummeriert,
               plan.left_out == 1 ? std::string("1 Tier konnte nicht nummeriert werden")
                                  : rtl::Format("%d Tiere konnten nicht nummeriert werden", {plan.left_out}),
               ui::clYellow);
  }
  ShowStatus(LKatfehlerfrei, "Katalogisierung ist fertig, bitte mit OK bestätigen", ui::clYellow);
  BtnKatOK.SetEnabled(true);
  // The run took the focus with the disabled controls; the keyboard's Return or Space confirms
  // on OK, as the text asks.
  if (BtnKatOK.CanFocus()) BtnKatOK.SetFocus();
  return true;
}

// Ends the state a successful pass leaves behind. The choice goes back to the whole show, so the
// range just numbered is not offered again by default. The boxes are enabled before the focus
// moves, because the print button sits in a group that the pass disabled.
void TFKatalog::BtnKatOKClick() {
  ShowChoice(false);
  SetBoxesEnabled(true);
  ShowStatus(LKatfehlerfrei, "");
  ShowStatus(LNichtNummeriert, "");
  BtnKatOK.SetEnabled(false);
  // What is left is printing the catalogue, or the way back.
  for (ui::TButton* next : {&BtnKatalogDruckAufruf, &BtnEnde})
    if (next->CanFocus()) return next->SetFocus();
}

// The preparation and post-numbering windows are reached by global pointers; while one is null its
// button does nothing.
void TFKatalog::BtnKatalogVorbereitungClick() {
  if (FKatalogVorarbeiten) FKatalogVorarbeiten->ShowModal();
}

void TFKatalog::BtnKatalogNacharbeitenClick() {
  if (FKatalogNacharbeiten) FKatalogNacharbeiten->ShowModal();
}

void TFKatalog::BtnKatalogDruckAufrufClick() {
  if (FKatalogDruckAufrufZeigen) FKatalogDruckAufrufZeigen();
}

// ---- TFKatalogisieren ----

TFKatalogisieren::TFKatalogisieren() : ui::TForm("FKatalogisieren") {
  SetCaption("Auswahl zur teilweisen Katalogisierung");
  SetPosition(ui::poScreenCenter);
  SetWidth(900);
  SetHeight(720);
  PnlListen.SetAlign(ui::alTop);
  PnlListen.SetLayoutKind(ui::lkRow);
  PnlListen.SetHeight(TOrderKeyLists::kPanelHeight);
  // Clicks in the four grids arrive as levels 0 to 3: department, group, breed, colour. The same
  // order is used in Side and in the rows of edit fields.
  Lists.Bind(DBGridAbteilung, DBGridGruppe, DBGridRasse, DBGridFarbe, [this](int level) { ListClick(level); });
  PnlAuswahl.SetAlign(ui::alClient);
  PnlAuswahl.SetLayoutKind(ui::lkGrid);
  LVon.SetCaption("Von  -  Wo soll die neue Nummerierung  beginnen");
  LBis.SetCaption("Bis einschließlich  -  Wie weit soll die neue Nummerierung gehen");
  LVon.SetLayoutCell(0, 0, 4);
  int column = 0;
  // The edits take columns 0 to 3 of their grid row; the counter is set back to 0 before the upper
  // bounds are placed below.
  for (ui::TEdit* e : {&EdAbt_von, &EdGruppe_von, &EdRasse_von, &EdFarbe_von}) e->SetLayoutCell(1, column++);
  LBis.SetLayoutCell(2, 0, 4);
  column = 0;
  for (ui::TEdit* e : {&EdAbt_bis, &EdGruppe_bis, &EdRasse_bis, &EdFarbe_bis}) e->SetLayoutCell(3, column++);
  for (ui::TEdit* e : {&EdAbt_von, &EdGruppe_von, &EdRasse_von, &EdFarbe_von, &EdAbt_bis, &EdGruppe_bis, &EdRasse_bis,
                       &EdFarbe_bis}) {
    // Bounds are picked in the lists and not typed, so these fields are read-only and skipped by
    // the Tab key.
    e->SetReadOnly(true);
    e->SetWidth(190);
    e->SetTabStop(false);
  }
  LBeginn.SetCaption("Beginn mit Käfig-Nr");
  LBeginn.SetLayoutCell(4, 0);
  EdKatBeginn_Kaefignr.SetLayoutCell(4, 1);
  EdKatBeginn_Kaefignr.SetWidth(80);
  MRegeln.SetAlign(ui::alBottom);
  MRegeln.SetReadOnly(true);
  MRegeln.SetHeight(70);
  MRegeln.Lines().Add(
      "Eine oder mehrere (hintereinander stehende) Farbe(n) können nur innerhalb einer Rasse ausgewählt werden.");
  MRegeln.Lines().Add(
      "Eine oder mehrere (hintereinander stehende) Rasse(n) können nur innerhalb einer Gruppe ausgewählt werden.");
  MRegeln.Lines().Add("Mehrere Abteilungen können nicht ausgewählt werden.");
  PnlKnoepfe.SetAlign(ui::alBottom);
  PnlKnoepfe.SetLayoutKind(ui::lkRow);
  BtnAuswahlVon.SetCaption("Auswahl VON ist abgeschlossen");
  BtnAuswahlBis.SetCaption("Auswahl BIS ist abgeschlossen");
  BtnAbbruch.SetCaption("Abbrechen");
  BtnEnde.SetCaption("&Ende");

  OnShow = [this](ui::TObject&) { FormShow(); };
  OnClose = [this](ui::TObject&, ui::TCloseAction&) { FormClose(); };
  // Checks the start number on leaving the field, provided the shared field routines exist.
  EdKatBeginn_Kaefignr.OnExit = [this](ui::TObject&) {
    if (FFn) FFn->GanzzahlPruefen(EdKatBeginn_Kaefignr);
  };
  BtnAuswahlVon.OnClick = [this](ui::TObject&) { BtnAuswahlVonClick(); };
  BtnAuswahlBis.OnClick = [this](ui::TObject&) { BtnAuswahlBisClick(); };
  // Cancelling empties the choice and keeps the window open, while the end button also closes it.
  // Neither hands a range to the hub.
  BtnAbbruch.OnClick = [this](ui::TObject&) { AuswahlZuruecksetzen(); };
  BtnEnde.OnClick = [this](ui::TObject&) {
    AuswahlZuruecksetzen();
    Close();
  };
  if (!FKatalogisieren) FKatalogisieren = this;
}

TFKatalogisieren::~TFKatalogisieren() {
  if (FKatalogisieren == this) FKatalogisieren = nullptr;
}

void TFKatalogisieren::ListColours(ui::TColor color) {
  for (ui::TDBGrid* g : {&DBGridAbteilung, &DBGridGruppe, &DBGridRasse, &DBGridFarbe}) g->SetColor(color);
}

// Puts the window back into its first phase, the choice of the lower bounds: white, enabled lists,
// empty fields, and VON as the one of the two finishing buttons that can be pressed.
void TFKatalogisieren::AuswahlZuruecksetzen() {
  for (ui::TDBGrid* g : {&DBGridAbteilung, &DBGridGruppe, &DBGridRasse, &DBGridFarbe}) g->SetEnabled(true);
  ListColours(ui::clWhite);
  for (ui::TEdit* e : {&EdAbt_von, &EdGruppe_von, &EdRasse_von, &EdFarbe_von, &EdAbt_bis, &EdGruppe_bis, &EdRasse_bis,
                       &EdFarbe_bis})
    e->Clear();
  // "0" marks a start number not yet entered; BtnAuswahlBisClick refuses to finish while it
  // stands.
  EdKatBeginn_Kaefignr.SetText("0");
  FPhase = 0;
  BtnAuswahlVon.SetEnabled(true);
  BtnAuswahlBis.SetEnabled(false);
}

void TFKatalogisieren::FormShow() {
  AuswahlZuruecksetzen();
  Lists.OpenAbteilungen();
}

void TFKatalogisieren::FormClose() { Lists.CloseAll(); }

// Tells Lists.Pick where a choice goes: phase 0 fills the lower keys and fields, later the upper
// ones. "000" and "999" are the lowest and highest three-digit keys; BtnAuswahlVonClick reads
// "000" as a level left open and starts the upper keys at "999".
TKeySide TFKatalogisieren::Side() {
  if (FPhase == 0)
    return {{&FAbtVon, &FGruppeVon, &FRasseVon, &FFarbeVon}, {&EdAbt_von, &EdGruppe_von, &EdRasse_von, &EdFarbe_von}, "000"};
  return {{&FAbtBis, &FGruppeBis, &FRasseBis, &FFarbeBis}, {&EdAbt_bis, &EdGruppe_bis, &EdRasse_bis, &EdFarbe_bis}, "999"};
}

// Handles a choice in a list for whichever side is being filled. Department 0 is refused in both
// phases, and a department can be changed in the first phase only, since the range may not span
// several.
void TFKatalogisieren::ListClick(int level) {
  if (level == 0) {
    if (Lists.Key(0) == "0") {
      ShowNote({{"Abteilung Nummer 0 ist nicht erlaubt"}, 12, ui::clRed});
      return;
    }
    // Only one department: its choice is the start and the end of the range.
    if (FPhase != 0) return;
  }
  // When Pick reports false, nothing further is copied. After a department was picked its key goes
  // to the upper bound too: department "3" gives the range "3" to "3".
  if (!Lists.Pick(level, Side())) return;
  if (level == 0) {
    FAbtBis = FAbtVon;
    EdAbt_bis.SetText(EdAbt_von.Text());
  }
}

void TFKatalogisieren::DBGridAbteilungCellClick() { ListClick(0); }
void TFKatalogisieren::DBGridGruppeCellClick() { ListClick(1); }
void TFKatalogisieren::DBGridRasseCellClick() { ListClick(2); }
void TFKatalogisieren::DBGridFarbeCellClick() { ListClick(3); }

// Switches from lower to upper bounds. FPhase has to be 1 before the next click, or Side would
// overwrite the lower keys.
void TFKatalogisieren::BtnAuswahlVonClick() {
  Lists.CloseBelow(0);
  FPhase = 1;
  BtnAuswahlVon.SetEnabled(false);
  BtnAuswahlBis.SetEnabled(true);
  for (ui::TEdit* e : {&EdGruppe_bis, &EdRasse_bis, &EdFarbe_bis}) e->Clear();
  // An upper level the user does not pick stays at "999". With just a department chosen, the
  // groups run from "000" to "999", which is the entire department.
  FGruppeBis = FRasseBis = FFarbeBis = "999";
  Lists.OpenGruppen(FAbtBis);
  DBGridAbteilung.SetEnabled(false);
  std::string message =
      "Wählen Sie nun aus, bis zu welcher Abteilung, Gruppe, Rasse und Farbe neu katalogisiert werden soll";
  // A level left open at the start cannot be limited at the end, so its list is disabled. The
  // tests go from colour up to group and the last match sets the message: with a group chosen but
  // breed and colour at "000", both lists are disabled and the text asks for department and group.
  if (FFarbeVon == "000") {
    DBGridFarbe.SetEnabled(false);
    message = "Wählen Sie nun aus, bis zu welcher Abteilung, Gruppe und Rasse neu katalogisiert werden soll";
  }
  if (FRasseVon == "000") {
    DBGridRasse.SetEnabled(false);
    message = "Wählen Sie nun aus, bis zu welcher Abteilung und Gruppe neu katalogisiert werden soll";
  }
  if (FGruppeVon == "000") {
    DBGridGruppe.SetEnabled(false);
    message = "Die gesamte ausgewählte Abteilung wird neu katalogisiert";
  }
  ShowNote({{message}, 12, ui::clYellow, true});
  // The changed colour shows that the lists now choose the upper bounds.
  ListColours(ui::clAqua);
}

void TFKatalogisieren::BtnAuswahlBisClick() {
  if (EdKatBeginn_Kaefignr.Text() == "0") {
    ShowNote({{"Die Käfig-Nummer für den Beginn der Katalogisierung muss eingegeben werden"}});
    EdKatBeginn_Kaefignr.SetFocus();
    return;
  }
  // The handover has to come before Close: the hub evaluates partial_ as soon as its ShowModal
  // returns.
  if (FKatalog)
    FKatalog->TeilUebernehmen({FAbtVon, FAbtBis, FGruppeVon, FGruppeBis, FRasseVon, FRasseBis, FFarbeVon, FFarbeBis},
                              EdKatBeginn_Kaefignr.Text());
  Lists.CloseAll();
  Lists.OpenAbteilungen();
  Close();
}

}  // namespace kw
