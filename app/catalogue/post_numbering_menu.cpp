/*
 * Provides the windows for correcting cage numbers after numbering: a small menu opens a swap
 * window and a manual window through their global pointers. The swap window loads two cages,
 * compares them and reads both again right before TCageSwap exchanges them. The manual window
 * loads one registration into a grid, lets cage number and letter be typed, checks the rows and
 * hands them to TManualNumbers as one list. In both windows loading has to come before writing,
 * and a reset drops what was loaded. Exceptions from the database objects end in a message here
 * instead of leaving the event handlers.
 */
#include "app/catalogue/post_numbering_menu.h"

#include <algorithm>
#include <exception>

#include "app/catalogue/catalogue_messages.h"
#include "app/catalogue/catalogue_order.h"
#include "app/catalogue/run_check_report.h"
#include "app/core/help_dialogs.h"
#include "app/core/key_names.h"
#include "app/core/schema_upgrade.h"
#include "app/core/show_settings.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/format.h"
#include "platform/rtl/utf8_string.h"
#include "platform/ui/application.h"

namespace kw {
namespace {

// A setting that cannot be read counts as maker mode off: the error is shown and the caller goes
// on with false, so the window still opens, just without the extra group.
bool MakerMode(TSqlExecutor& executor) {
  try {
    return TShowSettings(executor).MakerMode();
  } catch (const std::exception& error) {
    ui::Application().HandleException(error);
    return false;
  }
}

}  // namespace

// ---- TFKatalogNacharbeiten ----

TFKatalogNacharbeiten::TFKatalogNacharbeiten(TSqlExecutor& executor)
    : ui::TForm("FKatalogNacharbeiten"), executor_(executor) {
  SetCaption("Nacharbeiten und Änderungen nach Katalogisierung");
  SetPosition(ui::poScreenCenter);
  SetWidth(560);
  SetHeight(420);
  GBNacharbeiten.SetCaption("Meldung / Katalog nachträglich verändern");
  GBNacharbeiten.SetLayoutKind(ui::lkGrid);
  LHinweis1.SetCaption("z.B. wenn die B-Bögen bereits versendet sind und evtl.");
  LHinweis2.SetCaption("a,b,c -Nummern dazwischen geschoben werden müssen");
  LHinweis1.SetLayoutCell(0, 0, 2);
  LHinweis2.SetLayoutCell(1, 0, 2);
  BtnTauschen.SetCaption("Katalog-Nummern tauschen");
  BtnTauschen.SetLayoutCell(2, 0);
  BtnHilfeTauschen.SetCaption("Hilfe");
  BtnHilfeTauschen.SetLayoutCell(2, 1);
  BtnManuell.SetCaption("Meldung nachträglich katalogisieren");
  BtnManuell.SetLayoutCell(3, 0);
  BtnHilfeManuell.SetCaption("Hilfe");
  BtnHilfeManuell.SetLayoutCell(3, 1);
  for (ui::TButton* b : {&BtnTauschen, &BtnManuell}) b->SetWidth(300);
  GBMehrals.SetCaption("Mehr als 3 in Folge  aktuell mehr als 2");
  GBMehrals.SetLayoutKind(ui::lkRow);
  // Hidden from the start; FormShow decides at each showing whether the group appears.
  GBMehrals.SetVisible(false);
  LMehrals.SetCaption("visible = False, wenn POSERFKEY1 = J , dann True");
  BtnMehralsdreiinFolgeVorschau.SetCaption("Vorschau");
  BtnMehrals3inFolgeDruck.SetCaption("Druck");
  BtnEnde.SetCaption("fertig zurück zum Katalog");
  BtnEnde.SetCancel(true);
  BtnEnde.SetAlign(ui::alBottom);

  OnShow = [this](ui::TObject&) { FormShow(); };
  BtnTauschen.OnClick = [this](ui::TObject&) { BtnTauschenClick(); };
  // The dialog lives on the handler's stack, which is enough because ShowModal returns only once
  // it has been closed. Nothing of the menu is needed, so the lambda captures nothing.
  BtnHilfeTauschen.OnClick = [](ui::TObject&) {
    TFHilfe_Tauschen hilfe;
    hilfe.ShowModal();
  };
  BtnManuell.OnClick = [this](ui::TObject&) { BtnManuellClick(); };
  BtnHilfeManuell.OnClick = [](ui::TObject&) {
    TFHilfe_Manuell hilfe;
    hilfe.ShowModal();
  };
  BtnMehralsdreiinFolgeVorschau.OnClick = [this](ui::TObject&) { ReportLongRuns(false); };
  BtnMehrals3inFolgeDruck.OnClick = [this](ui::TObject&) { ReportLongRuns(true); };
  BtnEnde.OnClick = [this](ui::TObject&) { Close(); };
  // The first instance becomes the global one. A second window built while it exists leaves the
  // pointer alone, and the destructor clears it only for the instance it names.
  if (!FKatalogNacharbeiten) FKatalogNacharbeiten = this;
}

TFKatalogNacharbeiten::~TFKatalogNacharbeiten() {
  if (FKatalogNacharbeiten == this) FKatalogNacharbeiten = nullptr;
}

// The setting is read again at each showing, so a change of the maker mode takes effect the next
// time the menu opens.
void TFKatalogNacharbeiten::FormShow() { GBMehrals.SetVisible(MakerMode(executor_)); }

void TFKatalogNacharbeiten::BtnTauschenClick() {
  if (FTauschen) FTauschen->ShowModal();
}

void TFKatalogNacharbeiten::BtnManuellClick() {
  if (FManuell) FManuell->ShowModal();
}

// Preview and print share this path and differ only in the output passed on. The callback supplies
// the message for a show without data, while exceptions from the report are shown by the
// application's handler.
void TFKatalogNacharbeiten::ReportLongRuns(bool print) {
  if (!FMehrals3inFolge) return;
  try {
    FMehrals3inFolge->Ausgeben(print ? rpt::TReportOutput::kPrint : rpt::TReportOutput::kPreview,
                               [] { ui::ShowMessage("keine Ausstellungsdaten vorhanden"); });
  } catch (const std::exception& error) {
    ui::Application().HandleException(error);
  }
}

// ---- TFTauschen ----

TFTauschen::TFTauschen(TSqlExecutor& executor) : ui::TForm("FTauschen"), executor_(executor) {
  SetCaption("Käfig-Nummern tauschen");
  SetPosition(ui::poScreenCenter);
  SetWidth(640);
  SetHeight(400);
  LTauschen.SetCaption("diese Käfig-Nr. tauschen gegen diese Käfig-Nr.");
  LTauschen.SetAlign(ui::alTop);
  PnlKaefige.SetAlign(ui::alTop);
  PnlKaefige.SetLayoutKind(ui::lkRow);
  BtnKaefig1.SetCaption("OK");
  BtnKaefig2.SetCaption("OK");
  for (ui::TEdit* e : {&EdKaefignr1, &EdKaefignr2}) e->SetWidth(80);
  PnlAnzeige.SetAlign(ui::alClient);
  PnlAnzeige.SetLayoutKind(ui::lkGrid);
  ui::TLabel* labels[] = {&LName, &LAusnr, &LPosnr, &LRasse, &LFarbe, &LGeschlecht};
  const char* captions[] = {"Name", "Ausnr", "Posnr", "Rasse", "Farbe", "Geschlecht"};
  ui::TEdit* first[] = {&EdName1, &EdAusnr1, &EdPosnr1, &EdRasse1, &EdFarbe1, &EdGeschlecht1};
  ui::TEdit* second[] = {&EdName2, &EdAusnr2, &EdPosnr2, &EdRasse2, &EdFarbe2, &EdGeschlecht2};
  // The four arrays run in parallel: index i is one grid row, with the caption in column 0, the
  // first cage in column 1 and the second in column 2. Index 3, for example, puts "Rasse",
  // EdRasse1 and EdRasse2 side by side. A new attribute needs an entry at the same index in each
  // array and a higher loop bound.
  for (int i = 0; i < 6; ++i) {
    labels[i]->SetCaption(captions[i]);
    labels[i]->SetLayoutCell(i, 0);
    first[i]->SetLayoutCell(i, 1);
    second[i]->SetLayoutCell(i, 2);
    for (ui::TEdit* e : {first[i], second[i]}) {
      // The displays show database values only. They are read-only and left out of the tab order,
      // so Tab moves between the number fields and the buttons.
      e->SetReadOnly(true);
      e->SetTabStop(false);
      e->SetWidth(220);
    }
  }
  PnlKnoepfe.SetAlign(ui::alBottom);
  PnlKnoepfe.SetLayoutKind(ui::lkRow);
  BtnOK.SetCaption("&OK");
  BtnAbbruch.SetCaption("&Abbruch");
  BtnEnde.SetCaption("&Ende");

  OnShow = [this](ui::TObject&) { FormShow(); };
  // Entering a number field makes the button next to it the default one, so Return loads the cage
  // just typed. BtnOK never becomes the default here, which keeps Return in a number field from
  // starting the swap.
  EdKaefignr1.OnEnter = [this](ui::TObject&) { BtnKaefig1.SetDefault(true); };
  EdKaefignr2.OnEnter = [this](ui::TObject&) { BtnKaefig2.SetDefault(true); };
  BtnKaefig1.OnClick = [this](ui::TObject&) { BtnKaefig1Click(); };
  BtnKaefig2.OnClick = [this](ui::TObject&) { BtnKaefig2Click(); };
  BtnOK.OnClick = [this](ui::TObject&) { BtnOKClick(); };
  BtnAbbruch.OnClick = [this](ui::TObject&) { TauschenZuruecksetzen(); };
  BtnEnde.OnClick = [this](ui::TObject&) { Close(); };
  if (!FTauschen) FTauschen = this;
}

TFTauschen::~TFTauschen() {
  if (FTauschen == this) FTauschen = nullptr;
}

void TFTauschen::FormShow() { TauschenZuruecksetzen(); }

// Returns the window to its empty state: both numbers "0", displays and loaded animals gone, swap
// button disabled. It serves each showing, the cancel button, an incompatible pair and the end of
// a swap attempt, so a loaded pair does not outlive any of these.
void TFTauschen::TauschenZuruecksetzen() {
  EdKaefignr1.SetText("0");
  EdKaefignr2.SetText("0");
  for (ui::TEdit* e : {&EdName1, &EdAusnr1, &EdPosnr1, &EdRasse1, &EdFarbe1, &EdGeschlecht1, &EdName2, &EdAusnr2,
                       &EdPosnr2, &EdRasse2, &EdFarbe2, &EdGeschlecht2})
    e->Clear();
  FPrName1.clear(), FPrName2.clear();
  first_.reset(), second_.reset();
  EdKaefignr1.SetFocus();
  BtnOK.SetEnabled(false);
}

// Text that is no number and a failing query both end in the catch block; a number no animal has
// gets its own message. The result is empty in either case. The parameter side must be 0 or 1,
// since it indexes the display table directly.
std::optional<TCageAnimal> TFTauschen::LoadCage(ui::TEdit& edit, int side) {
  int number = 0;
  std::optional<TCageAnimal> animal;
  try {
    number = rtl::StrToInt(edit.Text());
    animal = TCageSwap(executor_).Load(number);
  } catch (const std::exception& error) {
    ui::Application().HandleException(error);
    return std::nullopt;
  }
  if (!animal) {
    ui::ShowMessage(rtl::Format("Käfig-Nummer %d ist nicht vergeben", {number}));
    return std::nullopt;
  }
  // This order (Ausnr, Posnr, Name, ...) differs from the one in the constructor, where Name comes
  // first. It has to match the values array below, because the two are paired by index.
  ui::TEdit* displays[2][6] = {{&EdAusnr1, &EdPosnr1, &EdName1, &EdRasse1, &EdFarbe1, &EdGeschlecht1},
                               {&EdAusnr2, &EdPosnr2, &EdName2, &EdRasse2, &EdFarbe2, &EdGeschlecht2}};
  const std::string values[6] = {std::to_string(animal->key.ausnr), std::to_string(animal->key.posnr), animal->name,
                                 animal->rasse, animal->farbe, animal->geschlecht};
  for (int i = 0; i < 6; ++i) displays[side][i]->SetText(values[i]);
  (side == 0 ? FPrName1 : FPrName2) = animal->pr_name;
  return animal;
}

// A failed load empties first_, and BtnOKClick then refuses to swap even if its button was enabled
// by an earlier pair.
void TFTauschen::BtnKaefig1Click() {
  first_ = LoadCage(EdKaefignr1, 0);
  if (first_) EdKaefignr2.SetFocus();
}

bool TFTauschen::PaarLaden() {
  // The pair is the one the fields show now: a cage that no row carries is refused, and so is
  // a first field changed since it was loaded and not taken.
  second_.reset();
  // The assignment inside the condition stores the result and tests it at once, so first_ is empty
  // after a failure. The focus goes back to the field that caused it.
  if (!(first_ = LoadCage(EdKaefignr1, 0))) {
    EdKaefignr1.SetFocus();
    return false;
  }
  if (!(second_ = LoadCage(EdKaefignr2, 1))) {
    EdKaefignr2.SetFocus();
    return false;
  }
  if (!TCageSwap::Compatible(*first_, *second_)) {
    ShowNote({{"Achtung! Rasse, Farbe oder Geschlecht sind unterschiedlich",
               "deswegen können diese Käfig-Nummern nicht getauscht werden"},
              0,
              ui::clRed});
    // An incompatible pair clears both fields, unlike a cage that failed to load, where the
    // numbers stay for correction.
    TauschenZuruecksetzen();
    return false;
  }
  return true;
}

void TFTauschen::BtnKaefig2Click() {
  // "0" is what a reset puts into the field, so it means that no second cage was entered and
  // passes without a message.
  if (EdKaefignr2.Text() == "0") return;
  // Disabled before loading, so that any early return leaves the swap locked; only a pair that
  // passed the check enables it again.
  BtnOK.SetEnabled(false);
  if (!PaarLaden()) return;
  BtnOK.SetEnabled(true);
  BtnOK.SetFocus();
}

void TFTauschen::BtnOKClick() {
  if (!first_ || !second_) return;
  // The numbers in the fields may have been changed since they were loaded: the swap takes
  // what they show, checked again, or nothing.
  if (!PaarLaden()) {
    BtnOK.SetEnabled(false);
    return;
  }
  try {
    // Both optionals are filled here, because PaarLaden returns true only after loading both.
    // Dereferencing them relies on that.
    TCageSwap(executor_).Swap(*first_, *second_);
  } catch (const ECageTaken& taken) {
    ui::ShowMessage(taken.what());
  } catch (const std::exception& error) {
    ShowStepFailed("Die Käfig-Nummern wurden nicht getauscht.", error);
  }
  // Runs after a success and after a failure alike, since both catch blocks fall through to it.
  // Another attempt therefore begins with typing the numbers again.
  TauschenZuruecksetzen();
}

// ---- TFManuell ----

namespace {
// Least number of data rows in the grid; the header row is added on top, giving 99 rows. Longer
// forms enlarge the grid in MeldungLaden.
constexpr int kGridRows = 98;
}

TFManuell::TFManuell(TSqlExecutor& executor) : ui::TForm("FManuell"), executor_(executor) {
  SetCaption("Käfignummern selbst vergeben und evtl. mit a,b,c - usw. - Nummern ergänzen");
  SetPosition(ui::poScreenCenter);
  SetWidth(760);
  SetHeight(620);
  PnlKopf.SetAlign(ui::alTop);
  PnlKopf.SetLayoutKind(ui::lkRow);
  LAusnr.SetCaption("Melde-Nr");
  EdAusnr.SetMaxLength(30);
  EdAusnr.SetWidth(80);
  BtnOK.SetCaption("&OK");
  LName.SetCaption("Name:");
  EdName.SetReadOnly(true);
  EdName.SetEnabled(false);
  EdName.SetWidth(240);
  LWarnung1.SetCaption("die hier gemachten Änderungen können nicht geprüft werden - vorsichtshalber sollte die Datenbank");
  LWarnung2.SetCaption("vorher ausgelagert werden.");
  LWarnung3.SetCaption("Gleiche Käfig-Nummern müssen mit zusätzlichen Buchstaben wie a, b, c usw. eindeutig gemacht werden!");
  for (ui::TLabel* l : {&LWarnung1, &LWarnung2, &LWarnung3}) l->SetAlign(ui::alTop);
  SGrdAuspos.SetAlign(ui::alClient);
  SGrdAuspos.SetColCount(9);
  SGrdAuspos.SetRowCount(kGridRows + 1);
  SGrdAuspos.SetFixedRows(1);
  // Columns 0 to 6 (position, breed, colour and the four sex marks) are fixed and cannot be
  // edited. That leaves column 7, the cage number, and column 8, the letter, for typing.
  SGrdAuspos.SetFixedCols(7);
  ui::TGridOptions options = SGrdAuspos.Options();
  options.Editing = options.Tabs = options.AlwaysShowEditor = true;
  SGrdAuspos.SetOptions(options);
  PnlKnoepfe.SetAlign(ui::alBottom);
  PnlKnoepfe.SetLayoutKind(ui::lkRow);
  BtnUebernehmen.SetCaption("Käfig-Nummern übernehmen");
  BtnAbbruch.SetCaption("Abbrechen");
  BtnEnde.SetCaption("&E N D E");
  BtnEnde.SetCancel(true);

  OnShow = [this](ui::TObject&) { FormShow(); };
  EdAusnr.OnEnter = [this](ui::TObject&) { BtnOK.SetDefault(true); };
  BtnOK.OnClick = [this](ui::TObject&) { BtnOKClick(); };
  BtnUebernehmen.OnClick = [this](ui::TObject&) { BtnUebernehmenClick(); };
  BtnAbbruch.OnClick = [this](ui::TObject&) { ManuellZuruecksetzen(); };
  BtnEnde.OnClick = [this](ui::TObject&) { Close(); };
  if (!FManuell) FManuell = this;
}

TFManuell::~TFManuell() {
  if (FManuell == this) FManuell = nullptr;
}

// The header texts go into row 0, which ClearGrid does not touch, so the reset in front of them
// and later resets leave them standing. The highest cage number is fetched once per showing and
// then serves as the limit for the warning.
void TFManuell::FormShow() {
  // Shown anew, the window holds no form: what the last showing loaded is not taken over later.
  ManuellZuruecksetzen();
  const char* headers[] = {"Pos", "Rassebezeichnung", "Farbbezeichnung", "1,0j", "1,0a", "0,1j", "0,1a", "KäfigNr", "abc"};
  const int widths[] = {30, 200, 200, 30, 30, 30, 30, 80, 30};
  for (int c = 0; c < 9; ++c) {
    SGrdAuspos.SetCells(c, 0, headers[c]);
    SGrdAuspos.SetColWidths(c, widths[c]);
  }
  try {
    FKaefigNrMax = TManualNumbers(executor_).HighestCage();
  } catch (const std::exception& error) {
    ui::Application().HandleException(error);
  }
  EdAusnr.SetFocus();
}

// Empties the cells over the row count still in force and only then goes back to the standard
// size, so the rows of a long form are blanked before they are cut off. With loaded_rows_ at 0 the
// take-over finds no row to read.
void TFManuell::ClearGrid() {
  for (int r = 1; r < SGrdAuspos.RowCount(); ++r)
    for (int c = 0; c < 9; ++c) SGrdAuspos.SetCells(c, r, "");
  SGrdAuspos.SetRowCount(kGridRows + 1);
  // The next form's typing starts at its first cage number, not where the last form's ended.
  SGrdAuspos.SelectCell(SGrdAuspos.FixedCols(), 1);
  loaded_rows_ = 0;
}

void TFManuell::BtnOKClick() {
  // With the focus on the cancel or end button the user is leaving, so the number is not checked
  // and no message gets in the way.
  if (ActiveControl() == &BtnAbbruch || ActiveControl() == &BtnEnde) return;
  int ausnr = 0;
  if (EdAusnr.Text() == "0" || !rtl::TryStrToInt(EdAusnr.Text(), ausnr)) {
    ShowNote({{"Bitte eine gültige Melde-Nummer eingeben"}});
    EdAusnr.SetFocus();
    EdAusnr.SelectAll();
    return;
  }
  // Writes the number back in its plain form, so "0012" becomes "12". BtnUebernehmenClick compares
  // the field with std::to_string(loaded_ausnr_) as text and would otherwise reject the form just
  // loaded.
  EdAusnr.SetText(std::to_string(ausnr));
  MeldungLaden(ausnr);
}

// Passes the name on through FRassetext instead of returning it; MeldungLaden copies it into the
// grid right after the call.
void TFManuell::RassetextLesen(const std::string& gruppe, const std::string& rasse) {
  const std::optional<std::string> name = TKeyNames(executor_).Breed(gruppe, rasse);
  if (!name) return ui::ShowMessage("Rasse nicht gefunden");
  FRassetext = *name;
}

void TFManuell::FarbtextLesen(const std::string& gruppe, const std::string& rasse, const std::string& farbe) {
  const std::optional<std::string> name = TKeyNames(executor_).Colour(gruppe, rasse, farbe);
  if (!name) return ui::ShowMessage("Farbe nicht gefunden");
  FFarbtext = *name;
}

void TFManuell::MeldungLaden(int ausnr) {
  // A form loaded before leaves nothing behind that the take-over could write.
  ClearGrid();
  TManualForm form;
  try {
    form = TManualNumbers(executor_).Load(ausnr);
    // A form of 5 rows gets max(98, 5) + 1 = 99 grid rows, one of 120 gets 121. The extra row is
    // the header, which is why r is raised before the first row is written.
    SGrdAuspos.SetRowCount(std::max<int>(kGridRows, static_cast<int>(form.rows.size())) + 1);
    int r = 0;
    for (const TManualRow& row : form.rows) {
      ++r;
      EdName.SetText(form.name);
      RassetextLesen(row.gruppe, row.rasse);
      FarbtextLesen(row.gruppe, row.rasse, row.farbe);
      SGrdAuspos.SetCells(0, r, std::to_string(row.posnr));
      SGrdAuspos.SetCells(1, r, FRassetext);
      SGrdAuspos.SetCells(2, r, FFarbtext);
      const std::string& sex = row.geschlecht;
      // The comparison is one of text: "1" gives an X in the first sex column, while a code
      // sorting after "4", such as "5", appears there as itself. An empty code leaves all four
      // columns blank.
      if (sex == "1" || sex > "4") SGrdAuspos.SetCells(3, r, sex == "1" ? "X" : sex);
      if (sex == "2") SGrdAuspos.SetCells(4, r, "X");
      if (sex == "3") SGrdAuspos.SetCells(5, r, "X");
      if (sex == "4") SGrdAuspos.SetCells(6, r, "X");
      SGrdAuspos.SetCells(7, r, std::to_string(row.kaefignr));
      SGrdAuspos.SetCells(8, r, row.alpha);
    }
  } catch (const std::exception& error) {
    ui::Application().HandleException(error);
  }
  loaded_ausnr_ = ausnr;
  // The grid keeps at least 98 rows, so its size does not tell how long the form is. This count
  // stops the check before the blank rows below.
  loaded_rows_ = static_cast<int>(form.rows.size());
}

void TFManuell::BtnUebernehmenClick() {
  // The numbers are taken over for the form the window shows: one loaded, and its number still
  // the one in the field.
  if (loaded_ausnr_ == 0 || EdAusnr.Text() != std::to_string(loaded_ausnr_)) {
    ShowNote({{"Bitte zuerst die Melde-Nummer mit OK anzeigen"}});
    EdAusnr.SetFocus();
    EdAusnr.SelectAll();
    return;
  }
  // The window is reset only after a successful write; otherwise grid and number stay, and the
  // user can correct and try again.
  if (NummernPruefenUndSchreiben()) ManuellZuruecksetzen();
}

// Checks all rows first and writes afterwards in a single call, so a mistake in row 5 returns
// before rows 1 to 4 have reached the database. The rows end at loaded_rows_ or at the first one
// without a position.
bool TFManuell::NummernPruefenUndSchreiben() {
  std::vector<TManualEntry> entries;
  for (int r = 1; r <= loaded_rows_ && !SGrdAuspos.Cells(0, r).empty(); ++r) {
    FZeile = r;
    int number = 0;
    if (!rtl::TryStrToInt(SGrdAuspos.Cells(7, r), number)) {
      ui::ShowMessage("falsche Käfig-Nummer bei Position " + std::to_string(r));
      return false;
    }
    // The letter column holds one character: a longer letter would be cut and might then name
    // a cage that exists already.
    if (rtl::Utf8Length(SGrdAuspos.Cells(8, r)) > 1) {
      ui::ShowMessage("der Buchstabe bei Position " + std::to_string(r) +
                      " ist zu lang: nur ein Buchstabe (a, b, c ...) ist möglich");
      return false;
    }
    // Only a warning: with a highest number of 250, typing 251 brings the message and the row is
    // still taken into the list.
    if (number > FKaefigNrMax)
      ui::ShowMessage("ACHTUNG! die vergebene Käfig-Nummer in Zeile " + std::to_string(r) +
                      " ist höher als die höchste Käfig-Nummer dieser Ausstellung");
    // The position converts without a check because MeldungLaden wrote it with std::to_string and
    // its column is fixed.
    entries.push_back({rtl::StrToInt(SGrdAuspos.Cells(0, r)), number, SGrdAuspos.Cells(8, r)});
  }
  try {
    TManualNumbers(executor_).Write(loaded_ausnr_, entries);
  } catch (const ECageTaken& taken) {
    // The typed numbers stay in the grid to be corrected.
    ui::ShowMessage(taken.what());
    return false;
  } catch (const std::exception& error) {
    ShowStepFailed("Die Käfig-Nummern wurden nicht übernommen.", error);
    return false;
  }
  return true;
}

void TFManuell::ManuellZuruecksetzen() {
  EdAusnr.SetText("0");
  EdName.Clear();
  ClearGrid();
  loaded_ausnr_ = 0;
  EdAusnr.SetFocus();
}

}  // namespace kw
