/*
 * Lets the user enter championship entries for one exhibitor, each made of a breed, a colour and a
 * kind. The search handlers fill the keys and names and lead the focus to the kind; taking over
 * stores the entry at once and shows it in the grid under its stored number. Closing the window,
 * by button or otherwise, goes through FormCloseQuery, which has MeisterFertig store the grid's
 * changes and deletions and add the fees to the header form. If that fails, the window stays open.
 * The header must outlive this window, which reads the exhibitor from it and writes the sums back.
 */
#include "app/entries/championship_window.h"

#include <exception>
#include <utility>

#include "app/core/aliases.h"
#include "app/core/main_window.h"
#include "app/masterdata/breed_search.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/utf8_string.h"
#include "platform/ui/application.h"

namespace kw {
namespace {

// Grid columns in display order; the headings and widths in the constructor follow the same order.
enum { kColLkz = 0, kColPos, kColArt, kColRasse, kColFarbe };

// Compares in upper case only. The "Art" field converts while typing, and MeisterFertig converts
// the grid cells before asking.
bool IsKind(const std::string& art) {
  return art == "DM" || art == "SM" || art == "LM" || art == "JM";
}

}  // namespace

TFAusmstr::TFAusmstr(TSqlExecutor& executor, TFAuskopf& header)
    : ui::TForm("FAusmstr"), header_(header), store_(executor), breeds_(executor) {
  SetCaption("Erfassen der A-Bögen -Meisterdaten-");
  SetPosition(ui::poScreenCenter);
  SetWidth(640);
  SetHeight(560);
  PnlKopf.SetAlign(ui::alTop);
  PnlKopf.SetLayoutKind(ui::lkRow);
  LName.SetCaption("Name:");
  LAusnr.SetCaption("Aussteller-Nr.:");
  LRasse.SetCaption("Rasse");
  EdName.SetReadOnly(true);
  EdName.SetWidth(250);
  EdAusnr.SetReadOnly(true);
  PnlRasse.SetAlign(ui::alTop);
  PnlRasse.SetLayoutKind(ui::lkGrid);
  // The breed with its two search buttons in the first row, the colour under it, and the keys of
  // maker mode in the third; both name fields show their 40 characters.
  LRasse.SetLayoutCell(0, 0);
  EdSuchRasse_Text.SetLayoutCell(0, 1);
  BtnRasseSuchen.SetLayoutCell(0, 2);
  BtnFarbeSuchen.SetLayoutCell(1, 2);
  EdFarbe_Text.SetLayoutCell(1, 1);
  LGRF.SetLayoutCell(2, 1);
  EdSuchGruppe.SetLayoutCell(3, 1);
  EdSuchRasse.SetLayoutCell(3, 2);
  EdSuchFarbe.SetLayoutCell(3, 3);
  BtnDirektSuchen.SetLayoutCell(3, 4);
  EdSuchRasse_Text.SetWidth(280);
  EdFarbe_Text.SetWidth(280);
  EdAusnr.SetWidth(70);
  for (auto [edit, column] : {std::pair{&EdSuchRasse_Text, "AMRASSETEXT"}, std::pair{&EdFarbe_Text, "AMFARBETEXT"},
                              std::pair{&EdSuchGruppe, "GRUPPE"}, std::pair{&EdSuchRasse, "RASSE"},
                              std::pair{&EdSuchFarbe, "FARBE"}, std::pair{&EdArt, "ART"}})
    edit->SetDataColumn(std::string(kAliasShow) + ":AUSMSTR." + column);
  EdSuchRasse_Text.SetMaxLength(40);
  EdSuchRasse_Text.SetHint("Rassename (Teil reicht)");
  BtnRasseSuchen.SetCaption("&Rasse suchen");
  BtnRasseSuchen.SetHint("Rasseauswahl anfordern");
  BtnFarbeSuchen.SetCaption("&Farben suchen");
  BtnFarbeSuchen.SetHint("Rasse und Farbenschläge gleichzeitig suchen");
  EdFarbe_Text.SetReadOnly(true);
  EdFarbe_Text.SetMaxLength(40);
  LGRF.SetCaption("Schlüssel  Grp    Rasse  Farbe");
  // Hidden until FormShow finds maker mode switched on.
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{&LGRF, &EdSuchGruppe, &EdSuchRasse,
                                                              &EdSuchFarbe, &BtnDirektSuchen})
    c->SetVisible(false);
  for (ui::TEdit* e : {&EdSuchGruppe, &EdSuchRasse, &EdSuchFarbe}) {
    // The key handlers below move on at exactly three characters, so this length and theirs must
    // change together.
    e->SetMaxLength(3);
    e->SetWidth(40);
  }
  BtnDirektSuchen.SetCaption("S&uchen");
  PnlArt.SetAlign(ui::alTop);
  PnlArt.SetLayoutKind(ui::lkRow);
  LArt.SetCaption("   Art ");
  EdArt.SetMaxLength(2);
  EdArt.SetCharCase(ui::ecUpperCase);
  EdArt.SetHint("DM=Deutscher Meister, LM= Landesmeister, JM = Jugendmeister");
  BtnUebernehmen.SetCaption("&Uebernehmen");
  SGrdAusmstr.SetAlign(ui::alClient);
  SGrdAusmstr.SetColCount(5);
  SGrdAusmstr.SetFixedCols(0);
  SGrdAusmstr.Options().Editing = true;
  SGrdAusmstr.Options().AlwaysShowEditor = true;
  SGrdAusmstr.Options().Tabs = true;
  // One row more than the entries allowed, because row 0 holds the headings.
  SGrdAusmstr.SetRowCount(kRows + 1);
  const char* headings[] = {"LKZ", "Pos", "Art", "         R a s s e", "         F a r b e"};
  const int widths[] = {30, 30, 30, 180, 180};
  for (int c = 0; c < 5; ++c) {
    SGrdAusmstr.SetCells(c, 0, headings[c]);
    SGrdAusmstr.SetColWidths(c, widths[c]);
  }
  BtnFertig.SetAlign(ui::alBottom);
  BtnFertig.SetCaption("&Meister fertig");
  BtnFertig.SetHint("Erfassung Meisterschaft wird abgeschlossen");

  OnShow = [this](ui::TObject&) { FormShow(); };
  OnCloseQuery = [this](ui::TObject&, bool& can_close) { can_close = FormCloseQuery(); };
  BtnRasseSuchen.OnClick = [this](ui::TObject&) { BtnRasseSuchenClick(); };
  BtnFarbeSuchen.OnClick = [this](ui::TObject&) { BtnFarbeSuchenClick(); };
  BtnDirektSuchen.OnClick = [this](ui::TObject&) { BtnDirektSuchenClick(); };
  EdArt.OnKeyPress = [this](ui::TObject&, char32_t& key) { EdArtKeyPress(key); };
  EdArt.OnExit = [this](ui::TObject&) { EdArtExit(); };
  BtnUebernehmen.OnClick = [this](ui::TObject&) { BtnUebernehmenClick(); };
  BtnFertig.OnClick = [this](ui::TObject&) { BtnFertigClick(); };
  // Maker mode: the keys typed directly, each full key moving on to the next.
  EdSuchGruppe.OnExit = [this](ui::TObject&) {
    // On the way to "Meister fertig" the focus must not be pulled back to the breed name, which
    // the empty branch below would do.
    if (FocusingControl() == &BtnFertig) return;
    const bool empty = EdSuchGruppe.Text().empty();
    // A typed group means searching by key, so both searches by name are blocked until the group
    // is empty again.
    BtnRasseSuchen.SetEnabled(empty);
    BtnFarbeSuchen.SetEnabled(empty);
    if (empty) {
      BtnDirektSuchen.SetEnabled(false);
      EdSuchRasse_Text.SetFocus();
    }
  };
  // A key typed into a key that was full already goes on to the next key with the focus.
  EdSuchGruppe.OnKeyPress = [this](ui::TObject&, char32_t& key) { ui::PassOnWhenFull(EdSuchGruppe, EdSuchRasse, key); };
  EdSuchRasse.OnKeyPress = [this](ui::TObject&, char32_t& key) { ui::PassOnWhenFull(EdSuchRasse, EdSuchFarbe, key); };
  EdSuchGruppe.OnChange = [this](ui::TObject&) {
    BtnDirektSuchen.SetEnabled(true);
    // Focused() limits the jump to typing. The search handlers also set these fields from code,
    // and the focus must not move then.
    if (EdSuchGruppe.Focused() && EdSuchGruppe.Text().size() == 3) EdSuchRasse.SetFocus();
  };
  EdSuchRasse.OnChange = [this](ui::TObject&) {
    if (EdSuchRasse.Focused() && EdSuchRasse.Text().size() == 3) EdSuchFarbe.SetFocus();
  };
  EdSuchFarbe.OnChange = [this](ui::TObject&) {
    if (!EdSuchFarbe.Focused() || EdSuchFarbe.Text().size() != 3) return;
    // The direct search disables its button after each run, so it is enabled before it gets the
    // focus.
    BtnDirektSuchen.SetEnabled(true);
    BtnDirektSuchen.SetFocus();
  };
  // The first window created becomes the global one; a further instance leaves it alone, and the
  // destructor clears the pointer only for the window it refers to.
  if (!FAusmstr) FAusmstr = this;
}

TFAusmstr::~TFAusmstr() {
  if (FAusmstr == this) FAusmstr = nullptr;
}

void TFAusmstr::FormShow() {
  // The same window is shown for one form after another. If this stayed true, the next form would
  // close without its entries being stored.
  finished_ = false;
  EdName.SetText(header_.FName + " " + header_.FVorname);
  EdAusnr.SetText(std::to_string(header_.FAusnr));
  for (ui::TEdit* e :
       {&EdSuchRasse_Text, &EdFarbe_Text, &EdSuchGruppe, &EdSuchRasse, &EdSuchFarbe, &EdArt})
    e->SetText("");
  for (int r = 1; r <= kRows; ++r)
    for (int c = 0; c < 5; ++c) SGrdAusmstr.SetCells(c, r, "");
  // Entries are loaded only for a form that already exists. The grid receives the names but not
  // the breed and colour keys, which finishing does not need.
  if (header_.FMeldungVorhanden) {
    int r = 1;
    for (const TChampionshipEntry& e : store_.Load(header_.FAusnr)) {
      if (r > kRows) break;
      SGrdAusmstr.SetCells(kColPos, r, std::to_string(e.posnr));
      SGrdAusmstr.SetCells(kColArt, r, e.art);
      SGrdAusmstr.SetCells(kColRasse, r, e.breed_text);
      SGrdAusmstr.SetCells(kColFarbe, r, e.colour_text);
      ++r;
    }
  }
  EdSuchRasse_Text.SetFocus();
  const bool maker = FVeradirad && FVeradirad->FPosErfKey1 == "J";
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{&LGRF, &EdSuchGruppe, &EdSuchRasse,
                                                              &EdSuchFarbe, &BtnDirektSuchen})
    c->SetVisible(maker);
  // Comes after the fields have been made visible and overrides the focus set on the breed name
  // above.
  if (maker) EdSuchGruppe.SetFocus();
}

// Replaces the breed name with the one stored for the keys. If there is none, it reports this,
// empties name and breed key, keeps the group, and returns false so that the caller does not go on
// to a colour.
bool TFAusmstr::LookUpBreed() {
  const auto breed = breeds_.FindBreed(EdSuchGruppe.Text(), EdSuchRasse.Text());
  EdSuchRasse_Text.SetText(breed ? breed->name : std::string());
  if (breed) return true;
  ui::ShowMessage("Rasse nicht gefunden");
  EdSuchRasse.SetText("");
  EdSuchRasse_Text.SetFocus();
  return false;
}

// Needs valid group and breed keys, so the callers look up the breed first. An unknown colour
// empties the colour key and name.
bool TFAusmstr::LookUpColour() {
  const auto colour =
      breeds_.FindColour(EdSuchGruppe.Text(), EdSuchRasse.Text(), EdSuchFarbe.Text());
  EdFarbe_Text.SetText(colour ? colour->name : std::string());
  if (colour) return true;
  ui::ShowMessage("Farbe nicht gefunden");
  EdSuchFarbe.SetText("");
  BtnFarbeSuchen.SetFocus();
  return false;
}

// Hands the breed to the shared colour window and takes the choice back from its public fields
// after it closes. Without such a window nothing happens.
void TFAusmstr::PickColour() {
  if (!FFarbsuch) return;
  FFarbsuch->Rasse_Text.SetText(EdSuchRasse_Text.Text());
  FFarbsuch->FGruppe = EdSuchGruppe.Text();
  FFarbsuch->FRasse = EdSuchRasse.Text();
  FFarbsuch->ShowModal();
  EdFarbe_Text.SetText(FFarbsuch->FFarbeText);
  EdSuchFarbe.SetText(FFarbsuch->FFarbe);
  // "000" is treated as no particular colour and is not looked up; the text returned by the colour
  // window then stands.
  if (FFarbsuch->FFarbe != "000") LookUpColour();
  EdArt.SetFocus();
}

void TFAusmstr::BtnRasseSuchenClick() {
  if (!FRassuch) return;
  FRassuch->FRasseText = EdSuchRasse_Text.Text();
  // The breed window is shared, so a group filter left by another caller would narrow this search.
  FRassuch->FGruppeFilter.clear();
  FRassuch->ShowModal();
  EdSuchGruppe.SetText(FRassuch->FGruppe);
  EdSuchRasse.SetText(FRassuch->FRasse);
  // "000" means no breed was chosen: back to the name, without a "not found" message.
  if (FRassuch->FRasse == "000") {
    EdSuchRasse_Text.SetFocus();
    return;
  }
  if (LookUpBreed()) PickColour();
}

void TFAusmstr::BtnFarbeSuchenClick() {
  // Looks the keys up again, since they may have been changed since the last search.
  if (LookUpBreed()) PickColour();
}

void TFAusmstr::BtnDirektSuchenClick() {
  if (LookUpBreed()) LookUpColour();
  EdArt.SetFocus();
  // Stays off until a change of the group or a full colour key enables it again.
  BtnDirektSuchen.SetEnabled(false);
}

// Shortcuts in the "Art" field that go back to an earlier part of the entry. F, G and R occur in
// none of the four kinds, so they do not get in the way of typing one. Setting key to 0 swallows
// the character.
void TFAusmstr::EdArtKeyPress(char32_t& key) {
  if (key == U'f' || key == U'g' || key == U'r') key = key - U'a' + U'A';
  // Outside maker mode the key fields are hidden: as in the animal window, a new colour goes to
  // the colour button and a new breed or group to the breed name.
  if (key == U'F' || key == U'-') {
    EdSuchFarbe.SetText("");
    EdFarbe_Text.SetText("");
    (EdSuchFarbe.Visible() ? static_cast<ui::TControl&>(EdSuchFarbe) : BtnFarbeSuchen).SetFocus();
    key = 0;
  } else if (key == U'R' || key == U'*' || key == U'G' || key == U'/') {
    for (ui::TEdit* e : {&EdSuchFarbe, &EdSuchRasse, &EdFarbe_Text, &EdSuchRasse_Text})
      e->SetText("");
    // Worked out before key is cleared. In maker mode "R" keeps the group and goes to the breed
    // key, while "G" empties the group too and goes there.
    const bool group = key == U'G' || key == U'/';
    if (group) EdSuchGruppe.SetText("");
    ui::TEdit& target = !EdSuchGruppe.Visible() ? EdSuchRasse_Text
                        : group                 ? EdSuchGruppe
                                                : EdSuchRasse;
    target.SetFocus();
    key = 0;
  }
}

// Enables the button first, undoing an earlier refusal. A valid kind makes it the default button,
// so Enter takes over. An empty field may be left freely, whereas a wrong kind pulls the focus
// back and disables the button.
void TFAusmstr::EdArtExit() {
  BtnUebernehmen.SetEnabled(true);
  const std::string art = EdArt.Text();
  if (IsKind(art)) {
    BtnUebernehmen.SetDefault(true);
    return;
  }
  if (art.empty()) return;
  ui::ShowMessage("Meisterschaft Art verkehrt");
  EdArt.SetFocus();
  BtnUebernehmen.SetEnabled(false);
}

void TFAusmstr::BtnUebernehmenClick() {
  const std::string art = EdArt.Text();
  // Checked again because EdArtExit lets an empty field pass.
  if (!IsKind(art)) {
    ui::ShowMessage("Meisterschaft Art ist verkehrt");
    return;
  }
  // An empty position cell marks a free row. Rows are filled without gaps, which MeisterFertig
  // relies on when it stops at the first empty one.
  int r = 1;
  while (r <= kRows && !SGrdAusmstr.Cells(kColPos, r).empty()) ++r;
  if (r > kRows) {
    ui::ShowMessage("Es können höchstens " + std::to_string(kRows) +
                    " Meisterschaften erfasst werden");
    return;
  }
  // The 0 is a placeholder; the store assigns the real number and returns it.
  const TChampionshipEntry entry{0,
                                 art,
                                 EdSuchGruppe.Text(),
                                 EdSuchRasse.Text(),
                                 EdSuchFarbe.Text(),
                                 EdSuchRasse_Text.Text(),
                                 EdFarbe_Text.Text()};
  int posnr = 0;
  // The grid is filled only after the insert has succeeded, so it never shows an entry that is not
  // stored.
  try {
    posnr =
        store_.Insert(header_.FAusnr, entry, ChampionshipFee(header_.FGebuehren, art).value_or(0));
  } catch (const std::exception& e) {
    ui::ShowMessage("Die Meisterschaft konnte nicht gespeichert werden\n" + std::string(e.what()));
    return;
  }
  SGrdAusmstr.SetCells(kColPos, r, std::to_string(posnr));
  SGrdAusmstr.SetCells(kColArt, r, art);
  SGrdAusmstr.SetCells(kColRasse, r, entry.breed_text);
  SGrdAusmstr.SetCells(kColFarbe, r, entry.colour_text);
  // Breed and colour stay filled in, so another kind for the same animal can be taken over
  // straight away.
  EdArt.SetText("");
  EdArt.SetFocus();
}

// Checks all rows before anything is stored and returns false, with the window left open, at the
// first wrong kind or on a database error. Grid and header are changed for good only when the
// store has succeeded.
bool TFAusmstr::MeisterFertig() {
  std::vector<TChampionshipRow> rows;
  for (int r = 1; r <= kRows && !SGrdAusmstr.Cells(kColPos, r).empty(); ++r) {
    const std::string lkz = SGrdAusmstr.Cells(kColLkz, r);
    const bool remove = lkz == "L" || lkz == "l";
    // A kind typed into the grid passes the check of the "Art" field, upper case as there; a
    // row to be deleted keeps no kind.
    const std::string art = rtl::Utf8UpperCase(SGrdAusmstr.Cells(kColArt, r));
    if (!remove && !IsKind(art)) {
      ui::ShowMessage("Meisterschaft Art verkehrt");
      SGrdAusmstr.SetFocus();
      SGrdAusmstr.SelectCell(kColArt, r);
      return false;
    }
    // Shows the upper case form that will be stored; "jm" becomes "JM".
    if (art != SGrdAusmstr.Cells(kColArt, r)) SGrdAusmstr.SetCells(kColArt, r, art);
    // An unreadable number becomes 0. Stored numbers start at 1, so the store finds no entry for
    // it and neither changes nor charges anything.
    rows.push_back({rtl::StrToIntDef(SGrdAusmstr.Cells(kColPos, r), 0), remove, art});
  }
  float total = 0;
  try {
    total = store_.Finish(header_.FAusnr, rows, header_.FGebuehren);
  } catch (const std::exception& e) {
    ui::ShowMessage("Die Meisterschaften konnten nicht gespeichert werden\n" +
                    std::string(e.what()));
    return false;
  }
  // Added, not assigned, so this may run only once per form; finished_ sees to that.
  header_.FSummeErrechnet += total;
  header_.FMeisterBetrag += total;
  for (int r = 1; r <= kRows; ++r)
    for (int c = 0; c < 5; ++c) SGrdAusmstr.SetCells(c, r, "");
  return true;
}

bool TFAusmstr::FormCloseQuery() {
  // A further close query after a successful pass must not store and charge again. After a refusal
  // the flag is still false, so the next attempt runs the whole pass anew.
  if (!finished_) finished_ = MeisterFertig();
  return finished_;
}

void TFAusmstr::BtnFertigClick() {
  // Just asks to close; the storing hangs on OnCloseQuery, so closing the window in another way
  // does the same work.
  Close();
}

}  // namespace kw
