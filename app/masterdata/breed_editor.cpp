/*
 * Drives a form that edits one breed and one colour at a time, where the key fields decide which
 * record is loaded and written. The group comes first, from a list or a search; leaving the breed
 * key looks the breed up, locks the key and proposes a colour key, and leaving the colour key
 * looks up that colour. A read-only key field thus marks a key already looked up or saved, and the
 * exit handlers rely on it. Writes go through store_, after which the colour query is reopened or
 * closed so that the grid follows. Starting over and closing both depend on BreedHasColour.
 */
#include "app/masterdata/breed_editor.h"

#include <exception>

#include "app/core/schema_upgrade.h"
#include "app/masterdata/breed_window_support.h"
#include "app/masterdata/breed_rules.h"
#include "app/masterdata/breed_search.h"
#include "platform/db/field.h"
#include "platform/rtl/utf8_string.h"
#include "platform/ui/application.h"

namespace kw {
namespace {

// "000" stands for "no key" in the fields and in the results of the list and search windows, so it
// counts as not chosen just like an empty text.
bool Chosen(const std::string& key) { return !key.empty() && key != kNoKey; }

}  // namespace

TFRasseFarbe::TFRasseFarbe(TSqlExecutor& executor) : ui::TForm("FRasseFarbe"), store_(executor) {
  SetCaption("Rassen und Farbenschläge direkt pflegen (einzelne Datensätze)");
  SetWidth(760);
  SetHeight(640);
  QFarbe.SetDatabaseName(kAliasBreeds);
  // Both parameters are filled in ProposeColourKey, which is the one place that opens this query.
  QFarbe.SetSQL("select * from FARBE\n"
                "where FARBE_KEY1_GRUPPE = :dbgruppe and FARBE_KEY1_RASSE = :dbrasse\n"
                "order by FARBE_KEY1_FARBE");

  GBGruppe.SetCaption("Gruppe");
  GBGruppe.SetLayoutKind(ui::lkGrid);
  LGruppe.SetCaption("Gruppe");
  // The group cannot be typed, it comes only from the group list or a breed search through
  // SetGroup.
  EdGruppe.SetReadOnly(true);
  EdGruppe.SetMaxLength(3);
  EdGruppe.SetTabStop(false);
  EdGruppetext.SetReadOnly(true);
  EdGruppetext.SetTabStop(false);
  BtnGruppenAnz.SetCaption("zum Anzeigen aller Gruppen hier klicken");
  BtnRassenDerGruppe.SetCaption("alle Rassen dieser Gruppe anzeigen");
  Place(LGruppe, 0, 0);
  Place(EdGruppe, 0, 1, 45);
  Place(EdGruppetext, 0, 2, 220);
  Place(BtnGruppenAnz, 1, 1, 0, 2);
  Place(BtnRassenDerGruppe, 1, 3);

  GBRasse.SetCaption("Rasse");
  GBRasse.SetLayoutKind(ui::lkGrid);
  LRasse.SetCaption("Schlüssel / Name");
  EdRasse.SetMaxLength(3);
  EdRassetext.SetMaxLength(40);
  BtnRasseSuchen.SetCaption("Rasse suchen");
  LRassebemerkung.SetCaption("Bemerkung");
  EdRassebemerkung.SetMaxLength(40);
  LKaefiggroesse.SetCaption("Käfiggröße");
  EdKaefiggroesse.SetMaxLength(3);
  BtnRasseSpeichern.SetCaption("Speichern");
  BtnRasseLoeschen.SetCaption("Löschen");
  Place(LRasse, 0, 0);
  Place(EdRasse, 0, 1, 45);
  Place(EdRassetext, 0, 2, 300);
  Place(BtnRasseSuchen, 0, 3);
  Place(LRassebemerkung, 1, 0);
  Place(EdRassebemerkung, 1, 2, 300);
  Place(LKaefiggroesse, 2, 0);
  Place(EdKaefiggroesse, 2, 1, 45);
  Place(BtnRasseSpeichern, 2, 3);
  Place(BtnRasseLoeschen, 2, 4);

  GBFarbe.SetCaption("Farbe");
  GBFarbe.SetAlign(ui::alClient);
  GBFarbe.SetLayoutKind(ui::lkGrid);
  LFarbe.SetCaption("Schlüssel / Name");
  EdFarbe.SetMaxLength(3);
  EdFarbetext.SetMaxLength(40);
  LFarbebemerkung.SetCaption("Bemerkung");
  EdFarbebemerkung.SetMaxLength(40);
  EdRasse.SetDataColumn(kBreedKeyColumns);
  EdRassetext.SetDataColumn(BreedFileColumns({"RASSE.RASSE_KEY2_TEXT_RASSE"}));
  EdRassebemerkung.SetDataColumn(BreedFileColumns({"RASSE.RASSE_BEMERKUNG"}));
  EdKaefiggroesse.SetDataColumn(BreedFileColumns({"RASSE.RASSE_KAEFIGGROESSE"}));
  EdFarbe.SetDataColumn(BreedFileColumns({"FARBE.FARBE_KEY1_FARBE"}));
  EdFarbetext.SetDataColumn(BreedFileColumns({"FARBE.FARBE_TEXT_FARBE"}));
  EdFarbebemerkung.SetDataColumn(BreedFileColumns({"FARBE.FARBE_BEMERKUNG"}));
  BtnFarbeSpeichern.SetCaption("Speichern");
  BtnFarbeLoeschen.SetCaption("Löschen");
  // The grid is a view of QFarbe and read-only; a click on a row copies its key into the edit
  // fields, and changes are made there.
  DBGrdFarbe.SetDataSource(&DSFarbe);
  DBGrdFarbe.SetReadOnly(true);
  DBGrdFarbe.SetTabStop(false);
  DBGrdFarbe.SetVisibleRowCount(10);
  DBGrdFarbe.Columns() = {{"FARBE_KEY1_FARBE", "Farbe", 45, true},
                          {"FARBE_TEXT_FARBE", "Farbenschlag", 280, true},
                          {"FARBE_BEMERKUNG", "Bemerkung", 240, true}};
  Place(LFarbe, 0, 0);
  Place(EdFarbe, 0, 1, 45);
  Place(EdFarbetext, 0, 2, 300);
  Place(BtnFarbeSpeichern, 0, 3);
  Place(LFarbebemerkung, 1, 0);
  Place(EdFarbebemerkung, 1, 2, 300);
  Place(BtnFarbeLoeschen, 1, 3);
  Place(DBGrdFarbe, 2, 0, 600, 5);

  PanelKnoepfe.SetAlign(ui::alBottom);
  PanelKnoepfe.SetLayoutKind(ui::lkRow);
  BtnNeueGruppe.SetCaption("neue &Gruppe");
  BtnNeueRasse.SetCaption("neue &Rasse");
  BtnAbbrechen.SetCaption("Abbrechen");
  BtnEnde.SetCaption("&Ende");

  OnShow = [this](ui::TObject&) { FormShow(); };
  // Runs before OnClose, so a refused close leaves the colour query open and the grid filled.
  OnCloseQuery = [this](ui::TObject&, bool& can_close) { FormCloseQuery(can_close); };
  OnClose = [this](ui::TObject&, ui::TCloseAction&) { QFarbe.Close(); };
  BtnGruppenAnz.OnClick = [this](ui::TObject&) { BtnGruppenAnzClick(); };
  BtnRassenDerGruppe.OnClick = [this](ui::TObject&) { BtnRassenDerGruppeClick(); };
  BtnRasseSuchen.OnClick = [this](ui::TObject&) { BtnRasseSuchenClick(); };
  EdRasse.OnExit = [this](ui::TObject&) { EdRasseExit(); };
  EdFarbe.OnExit = [this](ui::TObject&) { EdFarbeExit(); };
  EdKaefiggroesse.OnExit = [this](ui::TObject&) { EdKaefiggroesseExit(); };
  // A lone "Z" typed as the name becomes "Zwerg-" at once; a key released in the name or the
  // remark completes a name that is "Z" by other means.
  EdRassetext.OnKeyPress = [this](ui::TObject&, char32_t& key) { CompleteDwarfName(EdRassetext, key); };
  EdRassetext.OnKeyUp = [this](ui::TObject&, std::uint16_t&, ui::TShiftState) { EdRassetextKeyUp(); };
  EdRassebemerkung.OnKeyUp = [this](ui::TObject&, std::uint16_t&, ui::TShiftState) { EdRassetextKeyUp(); };
  DBGrdFarbe.OnCellClick = [this](ui::TColumn&) { DBGrdFarbeCellClick(); };
  BtnRasseSpeichern.OnClick = [this](ui::TObject&) { BtnRasseSpeichernClick(); };
  BtnRasseLoeschen.OnClick = [this](ui::TObject&) { BtnRasseLoeschenClick(); };
  BtnFarbeSpeichern.OnClick = [this](ui::TObject&) { BtnFarbeSpeichernClick(); };
  BtnFarbeLoeschen.OnClick = [this](ui::TObject&) { BtnFarbeLoeschenClick(); };
  BtnNeueGruppe.OnClick = [this](ui::TObject&) { BtnNeueGruppeClick(); };
  BtnNeueRasse.OnClick = [this](ui::TObject&) { BtnNeueRasseClick(); };
  BtnAbbrechen.OnClick = [this](ui::TObject&) { BtnAbbrechenClick(); };
  BtnEnde.OnClick = [this](ui::TObject&) { BtnEndeClick(); };
  // The first form built becomes the global one; a further instance leaves the pointer alone, and
  // the destructor clears it only for the form it points to.
  if (!FRasseFarbe) FRasseFarbe = this;
}

TFRasseFarbe::~TFRasseFarbe() {
  if (FRasseFarbe == this) FRasseFarbe = nullptr;
}

void TFRasseFarbe::FormShow() {
  // Every showing starts empty, whatever was left in the fields when the form was last closed.
  ResetAll();
  EdRassetext.SetFocus();
}

// Unlocks the key as well as emptying the fields, since LoadColour locks it. The save also stops
// being the default button, which an accepted cage size had made it.
void TFRasseFarbe::ResetColour() {
  EdFarbe.SetText(kNoKey);
  EdFarbe.SetReadOnly(false);
  EdFarbetext.Clear();
  EdFarbebemerkung.Clear();
  BtnFarbeSpeichern.SetDefault(false);
}

// Leaves the group alone, so that the next breed can be entered in the same group. Closing the
// query empties the grid, and DBGrdFarbeCellClick ignores clicks until it is open again.
void TFRasseFarbe::ResetBreed() {
  EdRasse.SetText(kNoKey);
  EdRasse.SetReadOnly(false);
  EdRassetext.Clear();
  EdRassebemerkung.Clear();
  EdKaefiggroesse.Clear();
  QFarbe.Close();
  ResetColour();
}

void TFRasseFarbe::ResetAll() {
  EdGruppe.SetText(kNoKey);
  EdGruppetext.Clear();
  ResetBreed();
}

void TFRasseFarbe::SetGroup(const std::string& group) {
  EdGruppe.SetText(group);
  // Cleared before the lookup, so that an unknown key or a failed lookup does not leave the former
  // group's name beside the new key.
  EdGruppetext.Clear();
  try {
    if (const auto name = store_.GroupName(group)) EdGruppetext.SetText(*name);
    else ShowNote({"diesen Schlüssel für die Gruppe gibt es nicht - bitte vorhandenen Schlüssel eingeben"});
  } catch (const std::exception& error) {
    ShowError(error);
  }
}

void TFRasseFarbe::BtnGruppenAnzClick() {
  FGruppenAnz->ShowModal();
  if (Chosen(FGruppenAnz->FGruppe)) SetGroup(FGruppenAnz->FGruppe);
}

void TFRasseFarbe::TakeChosenBreed() {
  // Nothing chosen ("000" after "Abbrechen", empty on an empty list): the form stays as it was.
  if (!Chosen(FRassuch->FGruppe) || !Chosen(FRassuch->FRasse)) return;
  // The group has to be set first, because LoadBreed reads both keys from the fields.
  SetGroup(FRassuch->FGruppe);
  EdRasse.SetText(FRassuch->FRasse);
  // LoadBreed locks the field again once the lookup has succeeded; if the lookup fails, the key
  // stays open for typing.
  EdRasse.SetReadOnly(false);
  LoadBreed();
}

void TFRasseFarbe::BtnRasseSuchenClick() {
  // The search window keeps its fields between calls, so each of the two callers sets one
  // criterion and clears the other: here the typed name without a group, in
  // BtnRassenDerGruppeClick the group without a name.
  FRassuch->FRasseText = EdRassetext.Text();
  FRassuch->FGruppeFilter.clear();
  FRassuch->ShowModal();
  TakeChosenBreed();
}

void TFRasseFarbe::BtnRassenDerGruppeClick() {
  FRassuch->FRasseText.clear();
  FRassuch->FGruppeFilter = EdGruppe.Text();
  FRassuch->ShowModal();
  TakeChosenBreed();
}

bool TFRasseFarbe::KeyFieldOk(ui::TEdit& field, const char* too_short) {
  switch (CheckKey(field.Text())) {
    case TKeyCheck::kOk:
      return true;
    case TKeyCheck::kNotNumber:
      // The warning beep alone would leave the user guessing why the focus stays.
      ui::Beep();
      ShowNote({too_short});
      break;
    case TKeyCheck::kTooShort:
      ShowNote({too_short});
      break;
  }
  // Both refusals end here: the focus goes back to the field and its content is selected, so the
  // next key typed replaces it.
  field.SetFocus();
  field.SelectAll();
  return false;
}

void TFRasseFarbe::EdRasseExit() {
  // A locked key has already been looked up, so leaving it again must not reload the breed over
  // what the user has typed since. Going to "Abbrechen" skips the check, or a half-typed key would
  // hold the user in the field.
  if (EdRasse.ReadOnly() || FocusingControl() == &BtnAbbrechen) return;
  if (!KeyFieldOk(EdRasse, "Rasseschlüssel bitte 3-stellig eingeben - wenn mit dem Rassenamen gesucht werden soll, "
                           "bitte 000 eingeben"))
    return;
  // On the way to its save the breed is loaded and the focus goes on to the save.
  LoadBreed(FocusingControl() != &BtnRasseSpeichern);
}

void TFRasseFarbe::EdFarbeExit() {
  if (EdFarbe.ReadOnly() || FocusingControl() == &BtnAbbrechen) return;
  if (!KeyFieldOk(EdFarbe, "Farbenschlüssel bitte 3-stellig eingeben")) return;
  // On the way to its save the colour is loaded and the focus goes on to the save.
  LoadColour(FocusingControl() != &BtnFarbeSpeichern);
}

void TFRasseFarbe::EdKaefiggroesseExit() {
  // "Abbrechen" must stay reachable from an unfinished cage size, as from the key fields.
  if (FocusingControl() == &BtnAbbrechen) return;
  // From the first accepted cage size on, Return presses the colour's save, until ResetColour
  // takes that back.
  if (KeyFieldOk(EdKaefiggroesse, "Käfiggrösse bitte 3-stellig eingeben")) BtnFarbeSpeichern.SetDefault(true);
}

void TFRasseFarbe::EdRassetextKeyUp() {
  const std::string expanded = ExpandDwarfPrefix(EdRassetext.Text());
  // Without a change the text is not set again, so the caret stays where the user has it.
  if (expanded == EdRassetext.Text()) return;
  EdRassetext.SetText(expanded);
  // Counts characters, not bytes, since the caret position is in characters: "Z" turned into
  // "Zwerg-" puts the caret at 6, ready for the rest of the name.
  EdRassetext.SetSelStart(static_cast<int>(rtl::Utf8Length(expanded)));
  EdRassetext.SetSelLength(0);
}

// An unknown key is not an error: it starts a new breed, and name, remark and cage size typed
// beforehand stay in their fields. With "000" nothing is looked up and the key stays open.
void TFRasseFarbe::LoadBreed(bool focus_next) {
  if (EdRasse.Text() == kNoKey) return;
  try {
    const auto breed = store_.FindBreed(EdGruppe.Text(), EdRasse.Text());
    // Locked only after the lookup has returned; when it throws, the key can still be corrected or
    // tried again.
    EdRasse.SetReadOnly(true);
    if (breed) {
      EdRassetext.SetText(breed->name);
      EdRassebemerkung.SetText(breed->remark);
      EdKaefiggroesse.SetText(breed->cage_size);
    }
    ProposeColourKey();
    // A known breed goes on to the name of its next colour, a new one to its own name. On the way
    // to the save button the focus is left alone, or the click would be lost.
    if (focus_next) (breed ? EdFarbetext : EdRassetext).SetFocus();
  } catch (const std::exception& error) {
    ShowError(error);
  }
}

void TFRasseFarbe::LoadColour(bool focus_next) {
  if (EdFarbe.Text() == kNoKey) return;
  try {
    const auto colour = store_.FindColour(EdGruppe.Text(), EdRasse.Text(), EdFarbe.Text());
    // Locks the key for a known and a new colour alike, so the texts that follow belong to the key
    // that was looked up. ResetColour or ProposeColourKey opens it again.
    EdFarbe.SetReadOnly(true);
    if (colour) {
      EdFarbetext.SetText(colour->name);
      EdFarbebemerkung.SetText(colour->remark);
    } else if (focus_next) {
      EdFarbetext.SetFocus();
    }
  } catch (const std::exception& error) {
    ShowError(error);
  }
}

void TFRasseFarbe::DBGrdFarbeCellClick() {
  if (!QFarbe.Active() || QFarbe.IsEmpty()) return;
  // Empties the former colour first, so none of its texts can stay under the clicked key.
  ResetColour();
  // The trailing blanks of the column are cut, because the field's text is what the lookup and the
  // save use as the key.
  EdFarbe.SetText(rtl::TrimRight(QFarbe.FieldByName("FARBE_KEY1_FARBE").AsString()));
  LoadColour();
}

// Reopens the colours for the keys now in the fields and then puts a free key into the colour
// field. With `locate` the grid is moved to that colour, as after a save; the proposed key does
// not depend on it.
void TFRasseFarbe::ProposeColourKey(const std::string& locate) {
  QFarbe.Close();
  QFarbe.ParamByName("dbgruppe").SetAsString(EdGruppe.Text());
  QFarbe.ParamByName("dbrasse").SetAsString(EdRasse.Text());
  QFarbe.Open();
  if (!locate.empty()) QFarbe.Locate("FARBE_KEY1_FARBE", db::Variant(locate), {});
  const TColourKeyProposal proposal = store_.NextColourKey(EdGruppe.Text(), EdRasse.Text());
  if (proposal.capped) ShowNote({"der Farbenschlüssel kann nur 3-stellig sein"}, {12, ui::clRed});
  // With 999 taken nothing is proposed: "000" cannot be saved, so no colour is overwritten.
  EdFarbe.SetText(proposal.key.empty() ? std::string(kNoKey) : proposal.key);
  EdFarbe.SetReadOnly(false);
}

void TFRasseFarbe::BtnRasseSpeichernClick() {
  // A refused save leaves the focus on what it refuses.
  const auto refuse = [](const char* refusal, ui::TControl& field) {
    ShowNote({refusal});
    field.SetFocus();
  };
  // Checked in the order in which the form is filled in, so the message names the first thing
  // missing and the focus goes there.
  if (!Chosen(EdGruppe.Text())) return refuse("Sie haben keine Gruppe ausgewählt", BtnGruppenAnz);
  if (!Chosen(EdRasse.Text()) || !IsThreeDigitKey(EdRasse.Text()))
    return refuse("Sie haben keinen Rasseschlüssel erfasst", EdRasse);
  // "000" has three digits but is refused by Chosen, so a cage size such as "060" has to be given.
  if (!Chosen(EdKaefiggroesse.Text()) || !IsThreeDigitKey(EdKaefiggroesse.Text()))
    return refuse("Käfiggrösse muss erfasst werden", EdKaefiggroesse);
  try {
    store_.SaveBreed({EdGruppe.Text(), EdRasse.Text(), EdRassetext.Text(), EdRassebemerkung.Text(),
                      EdKaefiggroesse.Text(), ""});
    // From here on the breed is stored, so its key is locked and the form moves on to the colour
    // it needs.
    EdRasse.SetReadOnly(true);
    ProposeColourKey();
    EdFarbetext.SetFocus();
  } catch (const std::exception& error) {
    ShowError(error);
  }
}

void TFRasseFarbe::BtnRasseLoeschenClick() {
  // "No" is the default button, so a Return pressed by habit does not delete the breed.
  if (ui::Application().MessageBox("komplette Rasse wirklich löschen?", "Meldungsfenster",
                                   ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) != ui::IDYES)
    return;
  try {
    store_.DeleteBreed(EdGruppe.Text(), EdRasse.Text());
    // Reached only when the delete succeeded; after an error the fields still show the breed.
    ResetBreed();
  } catch (const std::exception& error) {
    ShowError(error);
  }
}

void TFRasseFarbe::BtnFarbeSpeichernClick() {
  // Both tests are needed: "000" is a three-digit key yet means none, and it is what the field
  // holds when no colour key could be proposed.
  if (!IsThreeDigitKey(EdGruppe.Text()) || !IsThreeDigitKey(EdRasse.Text()) || !IsThreeDigitKey(EdFarbe.Text()) ||
      !Chosen(EdGruppe.Text()) || !Chosen(EdRasse.Text()) || !Chosen(EdFarbe.Text()))
    return ShowNote({"Schlüssel für Gruppe Rasse und Farbe muss erfasst werden"});
  if (EdFarbetext.Text().empty()) {
    ShowNote({"Text für den Farbenschlag muss erfasst werden"});
    return EdFarbetext.SetFocus();
  }
  try {
    // Copied before ResetColour writes "000" into the field, because the key is needed afterwards
    // to find the saved colour in the grid.
    const std::string key = EdFarbe.Text();
    store_.SaveColour({EdGruppe.Text(), EdRasse.Text(), key, EdFarbetext.Text(), EdFarbebemerkung.Text()});
    ResetColour();
    ProposeColourKey(key);
    EdFarbetext.SetFocus();
  } catch (const std::exception& error) {
    ShowError(error);
  }
}

void TFRasseFarbe::BtnFarbeLoeschenClick() {
  try {
    store_.DeleteColour(EdGruppe.Text(), EdRasse.Text(), EdFarbe.Text());
    ResetColour();
    // Reopens the query, so the deleted colour disappears from the grid, and offers a key for the
    // next one.
    ProposeColourKey();
  } catch (const std::exception& error) {
    ShowError(error);
  }
}

bool TFRasseFarbe::BreedHasColour() {
  try {
    // Nothing holds the user back when no breed is chosen, when the key is not stored yet, or when
    // the breed has a colour. A new breed 801 that was typed but never saved can be dropped; once
    // saved, it needs a colour first.
    if (!Chosen(EdRasse.Text()) || !store_.FindBreed(EdGruppe.Text(), EdRasse.Text()) ||
        store_.HasColours(EdGruppe.Text(), EdRasse.Text()))
      return true;
  } catch (const std::exception& error) {
    ShowError(error);
    // A failed check counts as passed, so an error in the breed file cannot keep the form from
    // being closed.
    return true;
  }
  ShowNote({"Für jede Rasse muss eine Farbe angelegt werden", "Bei Ziergeflügel z.B. natur- oder wildfarbig"}, {12});
  EdFarbetext.SetFocus();
  return false;
}

void TFRasseFarbe::BtnNeueGruppeClick() {
  if (BreedHasColour()) ResetAll();
}

void TFRasseFarbe::BtnNeueRasseClick() {
  if (BreedHasColour()) ResetBreed();
}

void TFRasseFarbe::BtnAbbrechenClick() {
  // Drops what is typed but not saved; a breed already stored stays stored, and without a colour
  // it still cannot be left this way.
  if (BreedHasColour()) ResetAll();
}

void TFRasseFarbe::BtnEndeClick() { Close(); }

// Applies to every close request, so "Ende", which only calls Close, needs no check of its own.
void TFRasseFarbe::FormCloseQuery(bool& can_close) { can_close = BreedHasColour(); }

}  // namespace kw
