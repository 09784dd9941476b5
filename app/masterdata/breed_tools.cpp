/*
 * The window for copying a whole breed, renumbering its colours or deleting it. A search puts the
 * breed's keys into FGruppe and FRasse and its colours into the grid; the buttons then act on
 * those keys through store_. For a new order the user moves rows, which blanks the visible keys,
 * has them numbered again and saves. Beside the grid, stored_keys_ remembers the key each row had
 * when loaded, so that saving can carry the remarks along. Reset brings the window back to its
 * empty state.
 */
#include "app/masterdata/breed_tools.h"

#include <algorithm>
#include <exception>

#include "app/core/field_routines.h"
#include "app/masterdata/breed_rules.h"
#include "app/masterdata/breed_window_support.h"
#include "platform/ui/application.h"

namespace kw {
namespace {

// The grid's rows as designed; more when a breed has more colours, so that none is cut off.
constexpr int kGridRows = 99;
// Column 0 is the fixed grey one by which rows are dragged.
constexpr int kNameColumn = 1;
constexpr int kKeyColumn = 2;

}  // namespace

TFRasse::TFRasse(TSqlExecutor& executor) : ui::TForm("FRasse"), store_(executor) {
  SetCaption("Komplette Rasse kopieren / Farbreihenfolge verändern");
  SetWidth(820);
  SetHeight(720);

  GBRasse.SetCaption("Rasse");
  GBRasse.SetLayoutKind(ui::lkGrid);
  LSuchRasse.SetCaption("Rasse");
  EdSuchRasse_Text.SetMaxLength(40);
  BtnRasseSuchen.SetCaption("Rasse suchen");
  LRasse.SetCaption("Schlüssel");
  LGruppe.SetCaption("Gruppe");
  LKaefiggroesse.SetCaption("Käfiggröße");
  // These fields only show what the search found, so they take no input and are skipped by the Tab
  // key.
  for (ui::TEdit* e : {&EdRasse, &EdGruppe, &EdGruppeText, &EdKaefiggroesse}) {
    e->SetReadOnly(true);
    e->SetTabStop(false);
  }
  Place(LSuchRasse, 0, 0);
  Place(EdSuchRasse_Text, 0, 1, 300, 3);
  Place(BtnRasseSuchen, 0, 4);
  Place(LRasse, 1, 0);
  Place(EdRasse, 1, 1, 45);
  Place(LGruppe, 1, 2);
  Place(EdGruppe, 1, 3, 45);
  Place(EdGruppeText, 1, 4, 200);
  Place(LKaefiggroesse, 2, 0);
  Place(EdKaefiggroesse, 2, 1, 45);

  GBKopie.SetCaption("Kopie der Rasse");
  GBKopie.SetLayoutKind(ui::lkGrid);
  LKopieGruppe.SetCaption("Gruppe");
  EdKopieGruppe.SetMaxLength(3);
  EdKopieGruppeText.SetReadOnly(true);
  EdKopieGruppeText.SetTabStop(false);
  LKopieRasse.SetCaption("Schlüssel / Name");
  EdKopieRasse.SetMaxLength(3);
  EdKopieRasse_Text.SetMaxLength(40);
  LKopieKaefiggroesse.SetCaption("Käfiggröße");
  EdKopieKaefiggroesse.SetMaxLength(3);
  // The searched breed's name is saved with its new colour order.
  EdSuchRasse_Text.SetDataColumn(BreedFileColumns({"RASSE.RASSE_KEY2_TEXT_RASSE"}));
  EdKopieGruppe.SetDataColumn(kGroupKeyColumns);
  EdKopieRasse.SetDataColumn(kBreedKeyColumns);
  EdKopieRasse_Text.SetDataColumn(BreedFileColumns({"RASSE.RASSE_KEY2_TEXT_RASSE"}));
  EdKopieKaefiggroesse.SetDataColumn(BreedFileColumns({"RASSE.RASSE_KAEFIGGROESSE"}));
  BtnKopieren.SetCaption("Kopieren");
  Place(LKopieGruppe, 0, 0);
  Place(EdKopieGruppe, 0, 1, 45);
  Place(EdKopieGruppeText, 0, 2, 200);
  Place(LKopieRasse, 1, 0);
  Place(EdKopieRasse, 1, 1, 45);
  Place(EdKopieRasse_Text, 1, 2, 300);
  Place(LKopieKaefiggroesse, 2, 0);
  Place(EdKopieKaefiggroesse, 2, 1, 45);
  Place(BtnKopieren, 2, 3);

  GBReihenfolge.SetCaption("Reihenfolge der Farben");
  GBReihenfolge.SetAlign(ui::alClient);
  GBReihenfolge.SetLayoutKind(ui::lkGrid);
  LSchritt.SetCaption("Schrittweite");
  EdSchritt.SetMaxLength(2);
  LSchrittHinweis.SetCaption("Wert 1 bis 10 erlaubt");
  BtnSchluesselLoeschen.SetCaption("Schlüssel löschen");
  BtnErzeugen.SetCaption("erzeugen");
  BtnSpeichern.SetCaption("Speichern");
  MHinweis.SetReadOnly(true);
  MHinweis.SetTabStop(false);
  MHinweis.SetColor(ui::clYellow);
  MHinweis.SetHeight(70);
  MHinweis.Lines().Add("Nach \"Schlüssel löschen\" die Farben an der grauen Spalte mit der Maus");
  MHinweis.Lines().Add("in die gewünschte Reihenfolge ziehen, dann mit \"erzeugen\" neu");
  MHinweis.Lines().Add("numerieren und mit \"Speichern\" übernehmen.");
  SGrdFarbe.SetColCount(3);
  SGrdFarbe.SetFixedCols(1);
  // The header takes grid row 0, so the colours start at row 1. The loops over the grid and the
  // index of stored_keys_ count on this.
  SGrdFarbe.SetFixedRows(1);
  SGrdFarbe.SetRowCount(kGridRows);
  SGrdFarbe.SetColWidths(0, 25);
  SGrdFarbe.SetColWidths(kNameColumn, 300);
  SGrdFarbe.SetColWidths(kKeyColumn, 35);
  SGrdFarbe.SetHeight(300);
  ui::TGridOptions options;
  options.Editing = true;
  // Moving rows is how the user sets the new order; OnRowMoved below keeps stored_keys_ in step
  // with it.
  options.RowMoving = true;
  SGrdFarbe.SetOptions(options);
  Place(LSchritt, 0, 0);
  Place(EdSchritt, 0, 1, 35);
  Place(LSchrittHinweis, 0, 2);
  Place(BtnSchluesselLoeschen, 1, 0);
  Place(BtnErzeugen, 1, 1);
  Place(BtnSpeichern, 1, 2);
  Place(MHinweis, 2, 0, 420, 3);
  Place(SGrdFarbe, 0, 3, 380);

  PanelKnoepfe.SetAlign(ui::alBottom);
  PanelKnoepfe.SetLayoutKind(ui::lkRow);
  BtnRasseLoeschen.SetCaption("Rasse löschen");
  BtnAllesAbbrechen.SetCaption("Alles Abbrechen");
  BtnAllesAbbrechen.SetDefault(true);
  BtnEnde.SetCaption("&E n d e");

  OnShow = [this](ui::TObject&) { FormShow(); };
  BtnRasseSuchen.OnClick = [this](ui::TObject&) { BtnRasseSuchenClick(); };
  EdSuchRasse_Text.OnKeyPress = [this](ui::TObject&, char32_t& key) { CompleteDwarfName(EdSuchRasse_Text, key); };
  // The first key typed for the copy also takes over the group and cage size of the breed found.
  EdKopieRasse.OnKeyPress = [this](ui::TObject&, char32_t&) { EdKopieRasseKeyPress(); };
  EdKopieRasse_Text.OnKeyPress = [this](ui::TObject&, char32_t&) { EdKopieRasse_TextKeyPress(); };
  BtnKopieren.OnClick = [this](ui::TObject&) { BtnKopierenClick(); };
  // Only the names are typed; the keys come from "erzeugen".
  SGrdFarbe.OnSelectCell = [](ui::TObject&, int col, int, bool& can_select) { can_select = col == kNameColumn; };
  SGrdFarbe.OnRowMoved = [this](ui::TObject&, bool, int from, int to) {
    // The stored keys move with their rows.
    if (from >= 0 && to >= 0 && from < static_cast<int>(stored_keys_.size()) &&
        to < static_cast<int>(stored_keys_.size())) {
      // The entry is taken out before it is put in again, so `to` is its final index in both
      // directions. With "010", "020", "030" in rows 1 to 3, moving row 3 to row 1 gives "030",
      // "010", "020".
      std::string moved = stored_keys_[from];
      stored_keys_.erase(stored_keys_.begin() + from);
      stored_keys_.insert(stored_keys_.begin() + to, moved);
    }
    // Blanks the visible keys only; the stored keys just moved are still needed for the remarks.
    SGrdFarbeRowMoved();
  };
  BtnSchluesselLoeschen.OnClick = [this](ui::TObject&) { BtnSchluesselLoeschenClick(); };
  BtnErzeugen.OnClick = [this](ui::TObject&) { BtnErzeugenClick(); };
  BtnSpeichern.OnClick = [this](ui::TObject&) { BtnSpeichernClick(); };
  EdSchritt.OnExit = [this](ui::TObject&) { EdSchrittExit(); };
  BtnRasseLoeschen.OnClick = [this](ui::TObject&) { BtnRasseLoeschenClick(); };
  BtnAllesAbbrechen.OnClick = [this](ui::TObject&) { BtnAllesAbbrechenClick(); };
  BtnEnde.OnClick = [this](ui::TObject&) { BtnEndeClick(); };
  // The first window created registers itself. The qualified name is required because the member
  // FRasse, the breed key, hides the global pointer.
  if (!kw::FRasse) kw::FRasse = this;
}

TFRasse::~TFRasse() {
  // A further instance must not clear the pointer while the registered window still exists.
  if (kw::FRasse == this) kw::FRasse = nullptr;
}

void TFRasse::FormShow() { Reset(); }

// Forgets the chosen breed and disables every button that would act on it, so a new search is
// needed before anything can be written. It runs when the window is shown and after a copy, a
// successful save, a delete or a cancel.
void TFRasse::Reset() {
  FGruppe.clear();
  FRasse.clear();
  for (ui::TEdit* e : {&EdSuchRasse_Text, &EdRasse, &EdGruppe, &EdGruppeText, &EdKaefiggroesse, &EdKopieGruppe,
                       &EdKopieGruppeText, &EdKopieRasse, &EdKopieRasse_Text, &EdKopieKaefiggroesse})
    e->Clear();
  EdSchritt.SetText("10");
  for (ui::TButton* b : {&BtnErzeugen, &BtnSpeichern, &BtnRasseLoeschen, &BtnKopieren}) b->SetEnabled(false);
  // An empty list blanks the grid and the stored keys together.
  FillGrid({});
  // The focus is set only while the window is showing.
  if (Showing()) EdSuchRasse_Text.SetFocus();
}

void TFRasse::FillGrid(const std::vector<TColour>& colours) {
  // One row is added for the header: 120 colours need 121 rows, while 50 colours stay at the
  // designed 99.
  SGrdFarbe.SetRowCount(std::max(kGridRows, static_cast<int>(colours.size()) + 1));
  // Every cell is blanked first, or a breed with fewer colours would leave names of the previous
  // one below its own. This wipes the header too, which is why it is written afterwards.
  for (int row = 0; row < SGrdFarbe.RowCount(); ++row)
    for (int col = 0; col < SGrdFarbe.ColCount(); ++col) SGrdFarbe.SetCells(col, row, "");
  SGrdFarbe.SetCells(0, 0, " ->");
  SGrdFarbe.SetCells(kNameColumn, 0, "          F a r b e");
  SGrdFarbe.SetCells(kKeyColumn, 0, "Schl");
  // Sized to the grid and indexed by grid row, so entry 0 belongs to the header and stays empty.
  stored_keys_.assign(SGrdFarbe.RowCount(), "");
  for (std::size_t i = 0; i < colours.size(); ++i) {
    SGrdFarbe.SetCells(kNameColumn, static_cast<int>(i) + 1, colours[i].name);
    SGrdFarbe.SetCells(kKeyColumn, static_cast<int>(i) + 1, colours[i].colour);
    stored_keys_[i + 1] = colours[i].colour;
  }
  SGrdFarbe.SelectCell(kNameColumn, 1);
}

// Returns the blank rows as well, so that element i is always grid row i + 1. BtnErzeugenClick
// writes the keys back by that rule; an empty grid of 99 rows gives 98 elements.
std::vector<TColourRow> TFRasse::GridRows() const {
  std::vector<TColourRow> rows;
  for (int row = 1; row < SGrdFarbe.RowCount(); ++row)
    rows.push_back({SGrdFarbe.Cells(kNameColumn, row), SGrdFarbe.Cells(kKeyColumn, row),
                    row < static_cast<int>(stored_keys_.size()) ? stored_keys_[row] : std::string()});
  return rows;
}

void TFRasse::BtnRasseSuchenClick() {
  try {
    const auto breed = PickBreed(store_, EdSuchRasse_Text.Text());
    // When no breed is picked, the window keeps what it showed before.
    if (!breed) return;
    // Copying, saving and deleting use these two members, not the text in the edit fields.
    FGruppe = breed->group;
    FRasse = breed->breed;
    EdSuchRasse_Text.SetText(breed->name);
    EdRasse.SetText(breed->breed);
    EdGruppe.SetText(breed->group);
    // A group key missing from GRUPPE shows as an empty name and does not stop the search.
    EdGruppeText.SetText(store_.GroupName(breed->group).value_or(""));
    EdKaefiggroesse.SetText(breed->cage_size);
    FillGrid(store_.Colours(breed->group, breed->breed));
    // BtnKopieren is left out on purpose of this list: it is enabled once a key for the copy is
    // typed.
    for (ui::TButton* b : {&BtnErzeugen, &BtnSpeichern, &BtnRasseLoeschen}) b->SetEnabled(true);
  } catch (const std::exception& error) {
    ShowError(error);
  }
}

// Runs at each key press in the copy's key field, so group and cage size are set again from the
// breed found, replacing what was entered there before.
void TFRasse::EdKopieRasseKeyPress() {
  EdKopieGruppe.SetText(EdGruppe.Text());
  EdKopieGruppeText.SetText(EdGruppeText.Text());
  EdKopieKaefiggroesse.SetText(EdKaefiggroesse.Text());
  // Without a chosen breed a copy would be a breed without colours.
  BtnKopieren.SetEnabled(!FRasse.empty());
}

// Naming a copy rules out changing the source: deleting, numbering and saving stay disabled until
// the next search enables them.
void TFRasse::EdKopieRasse_TextKeyPress() {
  for (ui::TButton* b : {&BtnRasseLoeschen, &BtnErzeugen, &BtnSpeichern}) b->SetEnabled(false);
}

void TFRasse::BtnKopierenClick() {
  // The checks stop at the first fault and keep the entries, so the user can correct them and
  // press the button again.
  if (EdKopieRasse_Text.Text().empty()) return ShowNote({"Bitte den gewünschten Rassenamen eingeben"});
  if (!IsThreeDigitKey(EdKopieRasse.Text()))
    return ShowNote({"Rasseschlüssel muss 3-stellig sein - evtl. führende Null eingeben"});
  if (!IsThreeDigitKey(EdKopieKaefiggroesse.Text()))
    return ShowNote({"Käfig-Größe muss 3-stellig sein - evtl. führende Null eingeben"});
  try {
    // CopyBreed needs only the keys of the source, so its other fields are passed empty.
    store_.CopyBreed({FGruppe, FRasse, "", "", "", ""}, {EdKopieGruppe.Text(), EdKopieRasse.Text(),
                                                        EdKopieRasse_Text.Text(), "", EdKopieKaefiggroesse.Text(), ""});
  } catch (const std::exception& error) {
    // Rolled back whole: neither colours nor a breed under the new key.
    ShowNote({"Fehler beim Kopieren", error.what()});
  }
  // Also reached after a failed copy, so the entries are cleared in both cases.
  Reset();
}

// Leaves stored_keys_ untouched; losing them here would cost the colours their remarks on saving.
void TFRasse::ClearKeys() {
  for (int row = 1; row < SGrdFarbe.RowCount(); ++row) SGrdFarbe.SetCells(kKeyColumn, row, "");
}

// After a move the old numbers no longer match the order. Blank keys make the save refuse the rows
// until they are numbered again.
void TFRasse::SGrdFarbeRowMoved() { ClearKeys(); }

void TFRasse::BtnSchluesselLoeschenClick() { ClearKeys(); }

void TFRasse::BtnErzeugenClick() {
  const auto step = ColourStep(EdSchritt.Text());
  if (!step) return ShowNote({"Es ist nur ein Wert zwischen 1 und 10 erlaubt"});
  std::vector<TColourRow> rows = GridRows();
  NumberColours(rows, *step);
  // Writes back every row, blank ones included, so that no earlier key stays in the grid.
  for (std::size_t i = 0; i < rows.size(); ++i) SGrdFarbe.SetCells(kKeyColumn, static_cast<int>(i) + 1, rows[i].key);
  bool too_long = false;
  // Checked at once so that a fault shows before saving. The new keys remain in the grid, and the
  // save runs the same check again.
  const std::string fault = CheckColourRows(rows, too_long);
  if (fault.empty()) return;
  if (too_long) ui::Beep();
  ShowNote({fault});
}

void TFRasse::BtnSpeichernClick() {
  const std::vector<TColourRow> rows = GridRows();
  // Every named row must carry its new key: a row left without one would be lost.
  bool too_long = false;
  const std::string fault = CheckColourRows(rows, too_long);
  if (!fault.empty()) return ShowNote({fault});
  // Blank rows pass the check above, so a grid without any name has to be caught here;
  // ReplaceColours would otherwise delete all colours and insert none.
  if (std::none_of(rows.begin(), rows.end(), [](const TColourRow& r) { return !r.name.empty(); }))
    return ShowNote({"Für jede Rasse muss eine Farbe angelegt werden", "Bei Ziergeflügel z.B. natur- oder wildfarbig"});
  try {
    // The name comes from the search field, so a name edited there after the search renames the
    // breed. The empty remark is not written.
    store_.ReplaceColours({FGruppe, FRasse, EdSuchRasse_Text.Text(), "", EdKaefiggroesse.Text(), ""}, rows);
  } catch (const std::exception& error) {
    // The stored colours are as they were; the grid keeps the user's order.
    return ShowError(error);
  }
  ShowNote({"die Farbbezeichnungen wurden neu gespeichert"});
  Reset();
}

void TFRasse::EdSchrittExit() {
  // "Alles Abbrechen" and "Ende" go through whatever the step holds: the window starts afresh
  // with step 10, or is left.
  const ui::TControl* to = FocusingControl();
  if (to == &BtnAllesAbbrechen || to == &BtnEnde) return;
  // Text that fails the number check ends the handler here, without the note about the range.
  if (!FFn->GanzzahlPruefen(EdSchritt)) return;
  if (ColourStep(EdSchritt.Text())) return;
  ShowNote({"Es ist nur ein Wert zwischen 1 und 10 erlaubt"});
  // Brings the user back to the step until it holds a value from 1 to 10.
  EdSchritt.SetFocus();
}

void TFRasse::BtnRasseLoeschenClick() {
  if (ui::Application().MessageBox("komplette Rasse wirklich löschen?", "Meldungsfenster", ui::MB_OKCANCEL) == ui::IDOK) {
    try {
      store_.DeleteBreed(FGruppe, FRasse);
    } catch (const std::exception& error) {
      ShowError(error);
    }
  }
  // Runs whatever the answer was: a declined or failed delete also drops the chosen breed and
  // needs a new search.
  Reset();
}

void TFRasse::BtnAllesAbbrechenClick() { Reset(); }

void TFRasse::BtnEndeClick() { Close(); }

}  // namespace kw
