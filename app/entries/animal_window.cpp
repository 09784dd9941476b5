/*
 * Runs the window in which one entry form's animals are recorded. The group, breed and colour keys
 * in three edit fields are the shared working state: searches, pick lists and direct typing all
 * write them, and the two lookups turn them into names. Showing the window loads the form from the
 * header window and the store. Each take-over then repeats the lookups, stores the new positions
 * and only afterwards writes them into the grid. Any attempt to close passes through the close
 * query, which checks and saves the whole grid and keeps the window open if that fails.
 */
#include "app/entries/animal_window.h"

#include <exception>
#include <utility>

#include "app/core/aliases.h"
#include "app/core/help_dialogs.h"
#include "app/core/main_window.h"
#include "app/core/message_box.h"
#include "app/masterdata/breed_search.h"
#include "app/setup/setup_store.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/float_format.h"
#include "platform/ui/application.h"

namespace kw {
namespace {

// Headings and widths share the column index 0 to 10. A new column needs an entry in both tables,
// and the loops and arrays that count 11 columns have to grow with them.
const char* const kHeadings[] = {"LKZ",
                                 "Käfig-Nr",
                                 "Pos",
                                 "1,0j",
                                 "1,0a",
                                 "0,1j",
                                 "0,1a",
                                 "         R a s s e",
                                 "         F a r b e",
                                 "Vk-Preis",
                                 "Standgeld"};
const int kWidths[] = {30, 55, 30, 32, 32, 32, 32, 180, 180, 55, 65};
// A breed or colour name of 40 characters in full.
constexpr int kNameFieldWidth = 280;

}  // namespace

// Builds the controls and connects their events; the form's own data is filled in by FormShow. The
// executor and the header window are held by reference, so both must outlive this window.
TFAuspos::TFAuspos(TSqlExecutor& executor, TFAuskopf& header)
    : ui::TForm("FAuspos"),
      executor_(executor),
      header_(header),
      store_(executor),
      breeds_(executor) {
  SetCaption("Erfassen der A-Bögen -Tierdaten-");
  SetPosition(ui::poScreenCenter);
  SetWidth(900);
  SetHeight(640);
  PnlKopf.SetAlign(ui::alTop);
  PnlKopf.SetLayoutKind(ui::lkRow);
  for (ui::TEdit* e : {&EdName, &EdVorname, &EdAusnr}) e->SetReadOnly(true);
  LName.SetCaption("Aussteller-Name:");
  LAusnr.SetCaption("Melde-Nr.:");
  LSuchRasse.SetCaption("Suchen der Rasse");
  LFarbe.SetCaption("Farbbezeichnung");
  LSpalte.SetCaption("Spalte/Geschlecht");
  LAnzahl.SetCaption("Anzahl");
  PnlHinweis.SetAlign(ui::alTop);
  PnlHinweis.SetLayoutKind(ui::lkRow);
  LHinweis1.SetCaption("Bitte zur Erfassung der Tierdaten unbedingt die");
  LHinweis2.SetCaption("Hilfen und Info´s anklicken und lesen !");
  LHinweis1.SetFontColor(ui::clRed);
  LHinweis2.SetFontColor(ui::clRed);
  EdSpalte.SetWidth(30);
  EdAnzahl.SetWidth(30);
  PnlRasse.SetAlign(ui::alTop);
  PnlRasse.SetLayoutKind(ui::lkGrid);
  // The breed search in the first row, the colour and the keys of maker mode in the second; both
  // name fields show their 40 characters.
  int column = 0;
  // The running counter numbers the cells from left to right, so the order of the list is the
  // order on screen.
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{&LSuchRasse, &EdSuchRasse_Text, &BtnRasseSuchen,
                                                              &BtnRasseFragmentSuchen, &BtnHilfeRasseSuchen})
    c->SetLayoutCell(0, column++);
  column = 0;
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{&LFarbe, &EdFarbe_Text, &BtnFarbeSuchen, &EdSuchGruppe,
                                                              &EdSuchRasse, &EdSuchFarbe, &BtnDirektSuchen})
    c->SetLayoutCell(1, column++);
  EdSuchRasse_Text.SetWidth(kNameFieldWidth);
  EdFarbe_Text.SetWidth(kNameFieldWidth);
  EdName.SetWidth(200);
  EdVorname.SetWidth(200);
  EdAusnr.SetWidth(70);
  // Ties each field to a column of AUSPOS with a text of the form alias:AUSPOS.column; for
  // EdSpalte it ends in ":AUSPOS.KEY2_GESCHLECHT". Inside this loop `column` is the text of the
  // pair and hides the integer counter above.
  for (auto [edit, column] : {std::pair{&EdSuchRasse_Text, "RASSETEXT"}, std::pair{&EdFarbe_Text, "FARBETEXT"},
                              std::pair{&EdSuchGruppe, "GRUPPE"}, std::pair{&EdSuchRasse, "RASSE"},
                              std::pair{&EdSuchFarbe, "FARBE"}, std::pair{&EdSpalte, "KEY2_GESCHLECHT"}})
    edit->SetDataColumn(std::string(kAliasShow) + ":AUSPOS." + column);
  EdSuchRasse_Text.SetMaxLength(40);
  EdSuchRasse_Text.SetHint("Rassename (Teil reicht)");
  BtnRasseSuchen.SetCaption("Suchen mit Beginn des Rassenamens");
  BtnRasseFragmentSuchen.SetCaption("Suchen mit einem Teil des Namens");
  EdFarbe_Text.SetReadOnly(true);
  EdFarbe_Text.SetMaxLength(40);
  BtnFarbeSuchen.SetCaption("zur Farbauswahl");
  BtnHilfeRasseSuchen.SetCaption("Hilfe");
  DBGrid_Rasse.SetAlign(ui::alTop);
  DBGrid_Rasse.SetColCount(3);
  DBGrid_Rasse.SetFixedCols(0);
  DBGrid_Rasse.Options().RowSelect = true;
  DBGrid_Rasse.SetCells(0, 0, "Rasse");
  DBGrid_Rasse.SetColWidths(0, 250);
  DBGrid_Rasse.SetVisible(false);
  // These fields hold the current keys even while hidden: the name search and the preferred breeds
  // fill them, and both lookups read them. Only their visibility depends on maker mode.
  for (ui::TEdit* e : {&EdSuchGruppe, &EdSuchRasse, &EdSuchFarbe}) {
    e->SetMaxLength(3);
    e->SetWidth(40);
    e->SetVisible(false);
  }
  EdSuchGruppe.SetHint("2-stelliger Schlüssel");
  EdSuchRasse.SetHint("3-stelliger Schlüssel");
  BtnDirektSuchen.SetCaption("S&uchen");
  BtnDirektSuchen.SetVisible(false);
  PnlSpalte.SetAlign(ui::alTop);
  PnlSpalte.SetLayoutKind(ui::lkRow);
  EdSpalte.SetMaxLength(1);
  EdSpalte.SetHint("1 bis 4, V=Voliere,Z=Ziergeflügel,S=Stamm,F=neue Farbe, R=neue Rasse");
  EdAnzahl.SetMaxLength(1);
  EdAnzahl.SetHint("Anzahl der gleichen Geschlechter (max.9)");
  BtnHilfeSpalte.SetCaption("Info zu: Spalte X Anzahl");
  BtnUebernehmen.SetCaption("Übernehmen");
  SGrdAuspos.SetAlign(ui::alClient);
  SGrdAuspos.SetColCount(11);
  SGrdAuspos.SetFixedCols(0);
  SGrdAuspos.Options().Editing = true;
  // Row 0 holds the headings, so the positions use rows 1 to kPositionGridRows and a row index can
  // double as a position number.
  SGrdAuspos.SetRowCount(kPositionGridRows + 1);
  SGrdAuspos.SetHint(
      "wird in die Spalte LKZ ein 'L' eingetragen, wird diese Zeile, nach Drücken von 'Fertig' "
      "gelöscht");
  for (int c = 0; c < 11; ++c) {
    SGrdAuspos.SetCells(c, 0, kHeadings[c]);
    SGrdAuspos.SetColWidths(c, kWidths[c]);
  }
  BtnFertig.SetAlign(ui::alBottom);
  BtnFertig.SetCaption("&Bogen ist fertig");
  // Tab goes from the breed typed to its search, past the read-only colour name; the help buttons
  // are reached by a click.
  BtnHilfeRasseSuchen.SetTabStop(false);
  BtnHilfeSpalte.SetTabStop(false);

  OnShow = [this](ui::TObject&) { FormShow(); };
  // The result of FormCloseQuery decides whether the window may close.
  OnCloseQuery = [this](ui::TObject&, bool& can_close) { can_close = FormCloseQuery(); };
  BtnDirektSuchen.OnClick = [this](ui::TObject&) { BtnDirektSuchenClick(); };
  BtnRasseSuchen.OnClick = [this](ui::TObject&) { BtnRasseSuchenClick(0); };
  BtnRasseFragmentSuchen.OnClick = [this](ui::TObject&) { BtnRasseSuchenClick(1); };
  BtnFarbeSuchen.OnClick = [this](ui::TObject&) { BtnFarbeSuchenClick(); };
  BtnHilfeRasseSuchen.OnClick = [](ui::TObject&) { TFHilfe_RasseSuchen().ShowModal(); };
  DBGrid_Rasse.OnClick = [this](ui::TObject&) { DBGrid_RasseCellClick(DBGrid_Rasse.Row()); };
  // A single "Z" is completed to "Zwerg-", and the caret goes behind its 6 characters so that
  // typing continues there. The new text no longer equals "Z", so a further change event would do
  // nothing.
  EdSuchRasse_Text.OnChange = [this](ui::TObject&) {
    if (EdSuchRasse_Text.Text() == "Z") {
      EdSuchRasse_Text.SetText("Zwerg-");
      EdSuchRasse_Text.SetSelStart(6);
    }
  };
  EdSuchRasse_Text.OnEnter = [this](ui::TObject&) {
    BtnRasseSuchen.SetEnabled(true);
    BtnRasseFragmentSuchen.SetEnabled(true);
  };
  // Going to the finish button leaves the search mode and the buttons as they are. Any other exit
  // selects the search by name, which later decides where a failed lookup puts the focus.
  EdSuchRasse_Text.OnExit = [this](ui::TObject&) {
    if (FocusingControl() == &BtnFertig) return;
    such_modus_ = "2";
    BtnRasseSuchen.SetEnabled(true);
    BtnRasseFragmentSuchen.SetEnabled(true);
    BtnDirektSuchen.SetEnabled(false);
  };
  // Leaving the group key selects maker mode. A filled group switches the two name searches off;
  // an empty one keeps them available and disables the direct search instead.
  EdSuchGruppe.OnExit = [this](ui::TObject&) {
    such_modus_ = "1";
    BtnFarbeSuchen.SetEnabled(false);
    const bool empty = EdSuchGruppe.Text().empty();
    BtnRasseSuchen.SetEnabled(empty);
    BtnRasseFragmentSuchen.SetEnabled(empty);
    if (empty) BtnDirektSuchen.SetEnabled(false);
  };
  // A key typed into a key that was full already goes on to the next key with the focus.
  EdSuchGruppe.OnKeyPress = [this](ui::TObject&, char32_t& key) { ui::PassOnWhenFull(EdSuchGruppe, EdSuchRasse, key); };
  EdSuchRasse.OnKeyPress = [this](ui::TObject&, char32_t& key) { ui::PassOnWhenFull(EdSuchRasse, EdSuchFarbe, key); };
  // Three characters fill the field, so the third one moves the focus to the breed key. Any key
  // released here also makes the direct search available.
  EdSuchGruppe.OnKeyUp = [this](ui::TObject&, std::uint16_t&, ui::TShiftState) {
    BtnDirektSuchen.SetEnabled(true);
    if (EdSuchGruppe.Text().size() == 3) EdSuchRasse.SetFocus();
  };
  EdSuchRasse.OnKeyUp = [this](ui::TObject&, std::uint16_t&, ui::TShiftState) {
    if (EdSuchRasse.Text().size() == 3) EdSuchFarbe.SetFocus();
  };
  // Only a full colour key of three characters leads on to the search button, which is enabled
  // before it gets the focus.
  EdSuchFarbe.OnKeyUp = [this](ui::TObject&, std::uint16_t&, ui::TShiftState) {
    if (EdSuchFarbe.Text().size() != 3) return;
    BtnDirektSuchen.SetEnabled(true);
    BtnDirektSuchen.SetFocus();
  };
  EdSpalte.OnKeyPress = [this](ui::TObject&, char32_t& key) { EdSpalteKeyPress(key); };
  // Accepts one digit from 1 to 9. Any other key disables the take-over and is left for the field
  // to handle.
  EdAnzahl.OnKeyPress = [this](ui::TObject&, char32_t& key) {
    if (key < U'1' || key > U'9') {
      BtnUebernehmen.SetEnabled(false);
      return;
    }
    // The count stands in the field before the focus moves on to "Übernehmen".
    EdAnzahl.SetText(std::string(1, static_cast<char>(key)));
    // Zero consumes the key; otherwise the digit just set could be entered a second time.
    key = 0;
    BtnUebernehmen.SetEnabled(true);
    BtnUebernehmen.SetFocus();
  };
  BtnUebernehmen.OnClick = [this](ui::TObject&) { BtnUebernehmenClick(); };
  BtnFertig.OnClick = [this](ui::TObject&) { BtnFertigClick(); };
  BtnHilfeSpalte.OnClick = [](ui::TObject&) { TFHilfe_Spalte().ShowModal(); };
  // The first window built becomes the global one, and a later instance does not replace it.
  if (!FAuspos) FAuspos = this;
}

TFAuspos::~TFAuspos() {
  // Only the registered instance clears the global pointer, so destroying another one leaves it
  // valid.
  if (FAuspos == this) FAuspos = nullptr;
}

// Prepares the window for the form now in the header window. Fields and grid are emptied first,
// then stored positions are loaded, then the buttons are reset. The preferred breeds come after
// that reset because they enable the colour button again.
void TFAuspos::FormShow() {
  // A successful save leaves this flag true. Without the reset the next form would close without
  // being checked or saved.
  finished_ = false;
  EdName.SetText(header_.FName);
  EdVorname.SetText(header_.FVorname);
  EdAusnr.SetText(std::to_string(header_.FAusnr));
  for (ui::TEdit* e : {&EdSuchRasse_Text, &EdFarbe_Text, &EdSuchGruppe, &EdSuchRasse, &EdSuchFarbe,
                       &EdSpalte, &EdAnzahl})
    e->SetText("");
  for (int r = 1; r <= kPositionGridRows; ++r)
    for (int c = 0; c < 11; ++c) SGrdAuspos.SetCells(c, r, "");
  // Each form starts on the grid's first row, whichever cell the form before was left on.
  SGrdAuspos.SelectCell(SGrdAuspos.FixedCols(), 1);
  // Stored positions are read only when the header reports an existing entry. They fill the rows
  // from 1 on in the order Load returns them, and the loop ends when the grid is full.
  if (header_.FMeldungVorhanden) {
    int r = 1;
    for (const TStoredPosition& p : store_.Load(header_.FAusnr)) {
      if (r > kPositionGridRows) break;
      ShowStoredPosition(r++, p);
    }
  }
  BtnUebernehmen.SetEnabled(false);
  BtnDirektSuchen.SetEnabled(false);
  BtnFarbeSuchen.SetEnabled(false);
  preferred_in_use_ = false;
  EdSuchRasse_Text.SetFocus();
  OfferPreferredBreeds();
  // Without the FVeradirad window the setting counts as off, so the key fields and the direct
  // search stay hidden.
  const bool maker = FVeradirad && FVeradirad->FPosErfKey1 == "J";
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{&EdSuchGruppe, &EdSuchRasse,
                                                              &EdSuchFarbe, &BtnDirektSuchen})
    c->SetVisible(maker);
  if (maker) EdSuchGruppe.SetFocus();
}

// Writes only the cells it has values for and does not empty the row first. The sign's column
// depends on the code, so the row should be blank beforehand, or an older sign in another column
// would remain.
void TFAuspos::ShowStoredPosition(int r, const TStoredPosition& p) {
  // Number and letter are joined in one cell: 12 and "a" give "12a".
  SGrdAuspos.SetCells(kKaefig, r, std::to_string(p.kaefignr) + p.kaefigalpha);
  SGrdAuspos.SetCells(kPos, r, std::to_string(p.posnr));
  SGrdAuspos.SetCells(SignColumn(p.code), r, SignOf(p.code));
  SGrdAuspos.SetCells(kRasse, r, p.breed_text);
  SGrdAuspos.SetCells(kFarbe, r, p.colour_text);
  SGrdAuspos.SetCells(kVkPreis, r, std::to_string(p.vk_preis));
  SGrdAuspos.SetCells(kStandgeld, r, rtl::FloatToStrF(p.standgeld, rtl::ffFixed, 15, 2));
}

// Starts the entry with the show's first preferred breed. A single one leads straight to the
// colour choice; with several, the list is shown and the focus waits on the colour button. With
// none, the fields stay empty for a free search.
void TFAuspos::OfferPreferredBreeds() {
  preferred_ = TShowSetupStore(executor_).PreferredBreeds();
  DBGrid_Rasse.SetVisible(false);
  if (preferred_.empty()) return;
  EdSuchRasse_Text.SetText(preferred_.front().name);
  EdSuchGruppe.SetText(preferred_.front().group);
  EdSuchRasse.SetText(preferred_.front().breed);
  // LookUpBreed hides the list, so the list can only be made visible after this call.
  LookUpBreed();
  if (preferred_.size() == 1) {
    if (PickColour()) EdSpalte.SetFocus();
    BtnFarbeSuchen.SetEnabled(true);
    return;
  }
  BtnFarbeSuchen.SetEnabled(true);
  BtnFarbeSuchen.SetFocus();
  // Remembered for EdSpalteKeyPress, which then brings this list back for a new breed instead of
  // opening the search by name.
  preferred_in_use_ = true;
  DBGrid_Rasse.SetRowCount(static_cast<int>(preferred_.size()) + 1);
  for (std::size_t i = 0; i < preferred_.size(); ++i) {
    const int r = static_cast<int>(i) + 1;
    DBGrid_Rasse.SetCells(0, r, preferred_[i].name);
    DBGrid_Rasse.SetCells(1, r, preferred_[i].group);
    DBGrid_Rasse.SetCells(2, r, preferred_[i].breed);
  }
  // The height grows by 20 for each breed after the first: two breeds give 80 + 20 = 100, five
  // give 80 + 80 = 160.
  DBGrid_Rasse.SetHeight(80 + 20 * (static_cast<int>(preferred_.size()) - 1));
  DBGrid_Rasse.SetVisible(true);
}

// The heading row and rows beyond the list are ignored. Row 3 takes preferred_[2], because row 0
// is the heading.
void TFAuspos::DBGrid_RasseCellClick(int row) {
  if (row < 1 || row > static_cast<int>(preferred_.size())) return;
  const TPreferredBreed& p = preferred_[static_cast<std::size_t>(row) - 1];
  EdSuchGruppe.SetText(p.group);
  EdSuchRasse.SetText(p.breed);
  EdSuchRasse_Text.SetText(p.name);
  LookUpBreed();
  if (PickColour()) {
    EdSpalte.SetFocus();
  } else {
    BtnFarbeSuchen.SetEnabled(true);
    BtnFarbeSuchen.SetFocus();
  }
}

// Hands the breed to the shared colour window through its public fields and reads the choice back
// after the modal call. "000" means that nothing was chosen. True is returned only if the chosen
// key is also found by LookUpColour, so callers can go straight on to the code field.
bool TFAuspos::PickColour() {
  if (!FFarbsuch) return false;
  FFarbsuch->Rasse_Text.SetText(EdSuchRasse_Text.Text());
  FFarbsuch->FGruppe = EdSuchGruppe.Text();
  FFarbsuch->FRasse = EdSuchRasse.Text();
  FFarbsuch->ShowModal();
  if (FFarbsuch->FFarbe == "000") {
    EdFarbe_Text.SetText("");
    return false;
  }
  EdSuchFarbe.SetText(FFarbsuch->FFarbe);
  return LookUpColour();
}

// such_art is 0 for a search by the beginning of the name and 1 for a search by any part of it. If
// the search window returns "000", the keys stay unchanged and the focus goes back to the name.
void TFAuspos::BtnRasseSuchenClick(int such_art) {
  if (!FRassuch) return;
  FRassuch->FSuchArt = such_art;
  FRassuch->FRasseText = EdSuchRasse_Text.Text();
  FRassuch->ShowModal();
  if (FRassuch->FRasse == "000") {
    EdSuchRasse_Text.SetFocus();
    return;
  }
  EdSuchGruppe.SetText(FRassuch->FGruppe);
  EdSuchRasse.SetText(FRassuch->FRasse);
  // The search window supplies only the keys here; this lookup fetches the name, cage size and
  // group text that belong to them.
  LookUpBreed();
  BtnFarbeSuchen.SetEnabled(true);
  if (PickColour())
    EdSpalte.SetFocus();
  else
    BtnFarbeSuchen.SetFocus();
}

void TFAuspos::BtnFarbeSuchenClick() {
  // An unknown breed ends the action here, since colours are looked up under a group and breed.
  if (!LookUpBreed()) return;
  if (PickColour()) EdSpalte.SetFocus();
}

// Finds the breed for the group and breed keys and keeps its cage size and group text for the
// take-over. On failure the breed key and name are emptied while cage_size_ and group_text_ keep
// their old values; BtnUebernehmenClick therefore looks the breed up again before it reads them.
bool TFAuspos::LookUpBreed() {
  const auto breed = breeds_.FindBreed(EdSuchGruppe.Text(), EdSuchRasse.Text());
  DBGrid_Rasse.SetVisible(false);
  if (!breed) {
    ui::ShowMessage("Rasse nicht gefunden");
    EdSuchRasse.SetText("");
    EdSuchRasse_Text.SetText("");
    // Only the search by name moves the focus here; in maker mode the caller's focus stays.
    if (such_modus_ == "2") EdSuchRasse_Text.SetFocus();
    return false;
  }
  EdSuchRasse_Text.SetText(breed->name);
  cage_size_ = breed->cage_size;
  // A group without a name is no failure: its text is just empty.
  group_text_ = breeds_.GroupName(EdSuchGruppe.Text()).value_or("");
  return true;
}

// A colour key is searched together with its group and breed, so the breed should be looked up
// first. On failure the key and name are emptied, and in name mode the focus returns to the colour
// button.
bool TFAuspos::LookUpColour() {
  const auto colour =
      breeds_.FindColour(EdSuchGruppe.Text(), EdSuchRasse.Text(), EdSuchFarbe.Text());
  if (!colour) {
    ui::ShowMessage("Farbe nicht gefunden");
    EdSuchFarbe.SetText("");
    EdFarbe_Text.SetText("");
    if (such_modus_ == "2") {
      BtnFarbeSuchen.SetEnabled(true);
      BtnFarbeSuchen.SetFocus();
    }
    return false;
  }
  EdFarbe_Text.SetText(colour->name);
  return true;
}

void TFAuspos::BtnDirektSuchenClick() {
  // The focus moves before the lookups so that a failed lookup can still send it elsewhere.
  EdSpalte.SetFocus();
  if (LookUpBreed()) LookUpColour();
  BtnDirektSuchen.SetEnabled(false);
}

// Handles command keys and position codes. Listed small letters become capitals first: 'v' is 118
// - 97 + 65 = 86, 'V'. Keys from 128 up are tested as character 0, because narrowing could turn
// code 305 into 49, the digit '1'. A key that no branch takes is left for the field.
void TFAuspos::EdSpalteKeyPress(char32_t& key) {
  if (key >= U'a' && key <= U'z' && std::u32string(U"aefglprsvz").find(key) != std::u32string::npos)
    key = key - U'a' + U'A';
  const bool maker_keys = such_modus_ == "1";
  // F or '-' asks for another colour of the same breed: only the colour is emptied, and the key
  // itself never reaches the field.
  if (key == U'F' || key == U'-') {
    EdSuchFarbe.SetText("");
    EdFarbe_Text.SetText("");
    key = 0;
    if (maker_keys) {
      EdSuchFarbe.SetFocus();
    } else {
      BtnFarbeSuchen.SetEnabled(true);
      BtnFarbeSuchen.SetFocus();
      // The breed stays fixed while a new colour is chosen; entering the breed name field enables
      // these searches again.
      BtnRasseSuchen.SetEnabled(false);
      BtnRasseFragmentSuchen.SetEnabled(false);
    }
  } else if (key == U'R' || key == U'*' || key == U'G' || key == U'/') {
    // R and '*' drop breed and colour but keep the group, while G and '/' drop the group as well.
    // In maker mode the focus goes to the first key that was emptied for retyping.
    const bool group = key == U'G' || key == U'/';
    for (ui::TEdit* e : {&EdSuchFarbe, &EdSuchRasse, &EdFarbe_Text, &EdSuchRasse_Text})
      e->SetText("");
    if (group) EdSuchGruppe.SetText("");
    key = 0;
    if (maker_keys) {
      (group ? EdSuchGruppe : EdSuchRasse).SetFocus();
    } else if (preferred_in_use_) {
      DBGrid_Rasse.SetVisible(true);
      BtnFarbeSuchen.SetEnabled(true);
      BtnFarbeSuchen.SetFocus();
    } else {
      BtnFarbeSuchen.SetEnabled(false);
      BtnRasseSuchen.SetEnabled(true);
      BtnRasseFragmentSuchen.SetEnabled(true);
      EdSuchRasse_Text.SetFocus();
    }
  } else if (IsPositionCode(std::string(1, static_cast<char>(key < 128 ? key : 0)))) {
    // The code stands in the field before the focus moves on to the count.
    EdSpalte.SetText(std::string(1, static_cast<char>(key)));
    key = 0;
    EdAnzahl.SetFocus();
  }
}

// Takes the typed count of equal animals over. Every check runs before the store is called, so a
// refusal changes neither table nor grid. The lookups are repeated because the keys may have been
// edited since the last search.
void TFAuspos::BtnUebernehmenClick() {
  // A breed or colour not found takes nothing over.
  if (!LookUpBreed() || !LookUpColour()) return;
  const std::string code = EdSpalte.Text();
  // The key handler leaves unknown keys to the field, so its text has to be checked here as well.
  if (!IsPositionCode(code)) {
    ShowNR({"Eintrag im Feld Spalte ist falsch"});
    EdSpalte.SetFocus();
    EdSpalte.SelectAll();
    return;
  }
  // The first row without a position number is the first free one; in a full grid the result is
  // kPositionGridRows + 1.
  int first = 1;
  while (first <= kPositionGridRows && !SGrdAuspos.Cells(kPos, first).empty()) ++first;
  int count = 0;
  // An empty or non-numeric count ends here with a beep and the focus on the count.
  if (!rtl::TryStrToInt(EdAnzahl.Text(), count)) {
    ui::Beep();
    EdAnzahl.SetFocus();
    return;
  }
  if (count < 1) return;
  // Starting at row 5, a count of 3 ends at 5 + 3 - 1 = 7, and that last row must still lie inside
  // the grid.
  if (first + count - 1 > kPositionGridRows) {
    ShowNR({FormFullText(first)});
    EdAnzahl.SetFocus();
    return;
  }
  TTakeOver t;
  t.ausnr = header_.FAusnr;
  t.count = count;
  t.code = code;
  t.department = PositionDepartment(code, header_.EdAbtNr.Text(), header_.FAbtNr);
  t.group = EdSuchGruppe.Text();
  t.breed = EdSuchRasse.Text();
  t.colour = EdSuchFarbe.Text();
  t.group_text = group_text_;
  t.breed_text = EdSuchRasse_Text.Text();
  t.colour_text = EdFarbe_Text.Text();
  t.cage_size = cage_size_;
  t.name = header_.FName;
  t.vorname = header_.FVorname;
  // A code whose sign is "X" is passed on as an empty code, and a group key that is not a number
  // counts as 0. The fee is shown unchanged in each new row.
  t.fee = CageFee(header_.FGebuehren, rtl::StrToIntDef(t.group, 0), SignOf(code) == "X" ? "" : code,
                  header_.FJugend == "J");
  // The store returns the first number it really used, which can be higher than the first free row
  // seen in this grid.
  int stored_first = first;
  try {
    stored_first = store_.TakeOver(t);
  } catch (const std::exception& e) {
    ui::ShowMessage("Die Positionen konnten nicht gespeichert werden\n" + std::string(e.what()));
    return;  // nothing in the table, nothing in the grid
  }
  // Another workplace added positions to this form meanwhile: they fill the rows before the new
  // ones, so that each row still shows the position of its number.
  if (stored_first != first)
    for (const TStoredPosition& p : store_.Load(header_.FAusnr))
      if (p.posnr >= first && p.posnr < stored_first) ShowStoredPosition(p.posnr, p);
  // Here r is both row and position number. If row 5 was free but the store began at 7, a count of
  // 2 fills rows 7 and 8, after rows 5 and 6 were loaded from the store.
  for (int r = stored_first; r < stored_first + count; ++r) {
    SGrdAuspos.SetCells(kPos, r, std::to_string(r));
    SGrdAuspos.SetCells(SignColumn(code), r, SignOf(code));
    SGrdAuspos.SetCells(kRasse, r, t.breed_text);
    SGrdAuspos.SetCells(kFarbe, r, t.colour_text);
    SGrdAuspos.SetCells(kStandgeld, r, rtl::FloatToStrF(t.fee, rtl::ffFixed, 15, 2));
  }
  // Breed and colour stay in place, so another code for the same animals can follow at once. The
  // take-over stays disabled until a new count is typed.
  EdSpalte.SetText("");
  EdAnzahl.SetText("");
  EdSpalte.SetFocus();
  BtnUebernehmen.SetEnabled(false);
}

// Checks the grid, shows the corrected rows and saves them with the header's totals. False means
// that nothing was finished and the grid still holds the user's entries.
bool TFAuspos::BogenSpeichern() {
  // The array counts from 0 and the grid from 1, so grid row r is rows[r - 1].
  std::vector<TPositionCells> rows(kPositionGridRows);
  for (int r = 1; r <= kPositionGridRows; ++r)
    for (int c = 0; c < 11; ++c) rows[r - 1][c] = SGrdAuspos.Cells(c, r);
  const TGridCheck check = CheckPositionGrid(rows);
  // Writes back the accepted rows plus the refused one, so the user sees the state the message
  // refers to. Three positions and a refusal rewrite rows 1 to 4; the second bound stops at the
  // end of the grid.
  for (std::size_t i = 0; i < check.positions.size() + (check.refusal ? 1 : 0) && i < rows.size();
       ++i)
    for (int c = 0; c < 11; ++c) SGrdAuspos.SetCells(c, static_cast<int>(i) + 1, rows[i][c]);
  if (check.refusal) {
    if (check.refusal->beep) {
      ui::Beep();
      ui::ShowMessage(check.refusal->message);
    } else {
      ShowNR({check.refusal->message});
    }
    // The refused cell is selected so that the correction can start right there.
    SGrdAuspos.SelectCell(check.refusal->column, check.refusal->row);
    SGrdAuspos.SetFocus();
    return false;
  }
  const TFormTotals totals{header_.FAusnr,         header_.FName,           header_.FVorname,
                           header_.FJugend == "J", header_.FSummeErrechnet, header_.FMeisterBetrag};
  TFinishedForm done;
  try {
    done = store_.Finish(totals, check.positions, header_.FGebuehren);
  } catch (const std::exception& e) {
    // After a failed save the grid and the header's computed total are untouched, so closing can
    // be tried again.
    ui::ShowMessage("Die Tierdaten konnten nicht gespeichert werden\n" + std::string(e.what()));
    return false;
  }
  // One message appears for each refused deletion. The save has already succeeded by now, so this
  // does not keep the window open.
  for (std::size_t i = 0; i < done.refused_deletions.size(); ++i)
    ShowNR({"nach Erfassung der Bewertungen können nur die Positionen mit der Käfig-Nr 1 bis 10 "
            "gelöscht werden"},
           ui::clRed);
  header_.FSummeErrechnet = done.summe_errechnet;
  // Both sums pass through Cents before they are compared. 50.00 declared against 47.50 computed
  // shows 2.50; a negative figure means that more was computed than declared. The message only
  // informs, and the form still counts as finished.
  const double declared = Cents(header_.FSummeLautBogen);
  const double computed = Cents(done.summe_errechnet);
  if (declared != computed)
    ui::ShowMessage("Differenz beim Standgeld: " +
                    rtl::FloatToStrF(declared - computed, rtl::ffFixed, 8, 2) + " €");
  for (int r = 1; r <= kPositionGridRows; ++r)
    for (int c = 0; c < 11; ++c) SGrdAuspos.SetCells(c, r, "");
  // The e-mail window needs both an address and a connected callback, and it comes only after the
  // save.
  if (!FEMail.empty() && ShowEMail) ShowEMail(header_.FAusnr, FEMail);
  return true;
}

bool TFAuspos::FormCloseQuery() {
  // Once saved, a further close query must not save again, because BogenSpeichern has emptied the
  // grid by then.
  if (finished_) return true;
  finished_ = BogenSpeichern();
  return finished_;
}

void TFAuspos::BtnFertigClick() {
  // Saving is left to the close query, so this button and every other way of closing follow the
  // same path.
  Close();
}

}  // namespace kw
