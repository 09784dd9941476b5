/*
 * Builds the window that records sales made away from the desk, in three groups that work alone:
 * mark an animal sold, correct its sold flag, change its price. A click handler turns its group's
 * two cage fields into a TCage, has the store look up or write the animal, and reports refusals
 * through ShowNR. The first group leaves the checks to the store's single marking call, while the
 * other two look the cage up again before they write. No animal is kept between search and save,
 * so a save acts on what the fields hold at that moment. The groups share one clearing routine,
 * which empties all three.
 */
#include "app/papers/sale_recording.h"

#include "app/core/aliases.h"
#include "app/core/cage_name.h"
#include "app/core/field_routines.h"
#include "app/core/message_box.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/exceptions.h"

namespace kw {
namespace {
const char* const kNoSuchCage = "Käfig-Nummer nicht vorhanden";
}  // namespace

TFTvkErf::TFTvkErf(TSqlExecutor& executor) : ui::TForm("FTvkErf"), store_(executor) {
  SetCaption("Käfignummern der verkauften Tiere erfassen ");
  SetPosition(ui::poScreenCenter);
  SetWidth(560);
  SetHeight(420);
  MHinweis.SetAlign(ui::alTop);
  MHinweis.SetHeight(110);
  MHinweis.SetReadOnly(true);
  MHinweis.SetColor(ui::clYellow);
  MHinweis.SetTabStop(false);
  MHinweis.SetText(
      "Mit der Eingabe der Käfig-Nummer wird das Tier als verkauft \ngekennzeichnet.\n"
      "Zur Prüfung bzw. Korrektur kann das Kennzeichen \"verkauft\" in J \noder N geändert werden.\n"
      "Beim Nachtragen oder verändern von Vk-Preisen bitte beachten, \ndass keine Nachkommastellen möglich sind.");
  GBErfassen.SetCaption("verkaufte Tiere erfassen");
  GBAendern.SetCaption("erfasste Tiere prüfen / korrigieren");
  GBPreis.SetCaption("Verkaufspreise verändern");
  for (ui::TGroupBox* g : {&GBErfassen, &GBAendern, &GBPreis}) {
    g->SetAlign(ui::alTop);
    g->SetLayoutKind(ui::lkRow);
  }
  // The animal found is named in a line of its own, of a fixed width: showing it moves nothing.
  GBPreis.SetLayoutKind(ui::lkGrid);
  int column = 0;
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{&LKaefignrNach, &EdNachKaefigNr, &LKaefigalphaNach,
                                                              &EdNachKaefigalpha, &LVkPreis, &EdNachVkPreis,
                                                              &BtnNachVkPreisSuchen, &BtnNachVKPreisOK})
    c->SetLayoutCell(0, column++);
  // By now column is 8, one for each control placed in row 0, so the name line spans the full
  // width of that row.
  LName.SetLayoutCell(1, 0, column);
  LName.SetWidth(500);
  EdNachVkPreis.SetWidth(60);
  BtnOK.SetCaption("Speichern");
  LVerkauft.SetCaption("verkauft");
  Edverkauft_JN.SetMaxLength(1);
  Edverkauft_JN.SetDataColumn(std::string(kAliasShow) + ":AUSPOS.VERKAUFT");
  // A typed "j" arrives as "J", which the save needs because it compares with capital letters
  // only.
  Edverkauft_JN.SetCharCase(ui::ecUpperCase);
  Edverkauft_JN.SetWidth(30);
  BtnSuchen_Aend.SetCaption("Suchen");
  BtnOK_Aend.SetCaption("Speichern");
  LVkPreis.SetCaption("Vk-Preis");
  BtnNachVkPreisSuchen.SetCaption("Suchen");
  BtnNachVKPreisOK.SetCaption("Speichern");
  BtnEnde.SetCaption("&Ende");
  BtnEnde.SetAlign(ui::alBottom);
  struct Group {
    ui::TLabel* number_label;
    ui::TEdit* number;
    ui::TLabel* letter_label;
    ui::TEdit* letter;
    ui::TButton* default_button;
  };
  for (const Group& g : {Group{&LKaefignr, &EdKaefignr, &LKaefigalpha, &EdKaefigalpha, &BtnOK},
                         Group{&LKaefignr_Aend, &EdKaefigNr_Aend, &LKaefigalpha_Aend, &EdKaefigalpha_Aend, &BtnSuchen_Aend},
                         Group{&LKaefignrNach, &EdNachKaefigNr, &LKaefigalphaNach, &EdNachKaefigalpha,
                               &BtnNachVkPreisSuchen}}) {
    g.number_label->SetCaption("Käfig-Nr.");
    g.letter_label->SetCaption("evtl.\na,b,c ..");
    g.number->SetWidth(80);
    g.letter->SetMaxLength(1);
    g.letter->SetWidth(30);
    g.letter->SetHint("evtl. a,b,c ..");
    // The lambda copies g because the loop's Group is gone once the constructor ends; the pointers
    // in the copy lead to members of the form and stay valid. Entering the number resets the
    // letter to a blank, so a letter has to be typed after its number.
    g.number->OnEnter = [g](ui::TObject&) {
      g.letter->SetText(" ");
      g.default_button->SetDefault(true);
    };
    g.number->OnExit = [g](ui::TObject&) {
      if (FFn) FFn->GanzzahlPruefen(*g.number);
    };
  }
  // Return in the price field presses the search, which puts the stored price back over a typed
  // one; saving takes the button itself.
  EdNachVkPreis.OnEnter = [this](ui::TObject&) { BtnNachVkPreisSuchen.SetDefault(true); };
  EdNachVkPreis.OnExit = [this](ui::TObject&) {
    if (FFn) FFn->GanzzahlPruefen(EdNachVkPreis);
  };
  OnShow = [this](ui::TObject&) { FormShow(); };
  BtnOK.OnClick = [this](ui::TObject&) { BtnOKClick(); };
  BtnSuchen_Aend.OnClick = [this](ui::TObject&) { BtnSuchen_AendClick(); };
  BtnOK_Aend.OnClick = [this](ui::TObject&) { BtnOK_AendClick(); };
  BtnNachVkPreisSuchen.OnClick = [this](ui::TObject&) { BtnNachVkPreisSuchenClick(); };
  BtnNachVKPreisOK.OnClick = [this](ui::TObject&) { BtnNachVKPreisOKClick(); };
  BtnEnde.OnClick = [this](ui::TObject&) { Close(); };
  // The first window built becomes the global one, and the destructor resets the pointer only if
  // it still names this window.
  if (!FTvkErf) FTvkErf = this;
}

TFTvkErf::~TFTvkErf() {
  if (FTvkErf == this) FTvkErf = nullptr;
}

void TFTvkErf::Clear() {
  for (ui::TEdit* e : {&EdKaefignr, &EdKaefigNr_Aend, &EdNachKaefigNr, &Edverkauft_JN}) e->Clear();
  for (ui::TEdit* e : {&EdKaefigalpha, &EdKaefigalpha_Aend, &EdNachKaefigalpha}) e->SetText(" ");
  // Zero rather than empty, so that the price field still reads as a whole number.
  EdNachVkPreis.SetText("0");
  // The animal named belongs to the cage just cleared.
  LName.SetCaption("");
}

void TFTvkErf::FormShow() {
  Clear();
  EdKaefignr.SetFocus();
}

// Parses the number again although leaving the field checks it, because Return can press the
// default button without leaving the field. On a bad number the fields stay as typed for
// correction. An empty letter becomes " ", the letter of a cage that has none.
std::optional<TCage> TFTvkErf::CageOf(ui::TEdit& number, ui::TEdit& letter) {
  TCage cage;
  if (!rtl::TryStrToInt(number.Text(), cage.number)) {
    ShowNR({"'" + number.Text() + "' ist kein gültiger Integerwert"});
    return std::nullopt;
  }
  cage.letter = letter.Text().empty() ? " " : letter.Text();
  return cage;
}

// Both refusals, an unknown cage and one shared by two animals, end with one message and emptied
// fields. Other exceptions from the store pass through to the caller.
std::optional<TSaleAnimal> TFTvkErf::Find(const TCage& cage) {
  std::optional<TSaleAnimal> animal;
  try {
    animal = store_.Animal(cage);
    if (!animal) ShowNR({kNoSuchCage});
  } catch (const ECageShared& shared) {
    ShowNR({shared.Message()});
  }
  if (!animal) Clear();
  return animal;
}

// The store decides and writes in one call, so there is no lookup beforehand. Success is silent. A
// shared cage arrives as an exception and is shown under the "nicht gespeichert" heading. Apart
// from a number that does not parse, refusals clear the fields just as success does.
void TFTvkErf::BtnOKClick() {
  const std::optional<TCage> cage = CageOf(EdKaefignr, EdKaefigalpha);
  if (!cage) return;
  try {
    std::optional<TSaleBuyer> buyer;
    switch (store_.MarkSold(*cage, &buyer)) {
      case TSaleOutcome::kUnknownCage:
        ShowNR({kNoSuchCage});
        break;
      case TSaleOutcome::kNotForSale:
        ShowNR({"Tier ist unverkäuflich"});
        break;
      case TSaleOutcome::kAlreadySold:
        // The buyer is filled in only when the store knows one; an animal marked sold without a
        // buyer gets the short message.
        if (buyer)
          ShowNR({"Dieses Tier ist bereits verkauft an:", std::to_string(buyer->number), buyer->name, buyer->street,
                  buyer->postcode + " " + buyer->town});
        else
          ShowNR({"Dieses Tier ist bereits verkauft"});
        break;
      default:
        break;
    }
  } catch (const rtl::Exception& e) {
    ShowNR({"der Verkauf wurde nicht gespeichert:", e.Message()});
  }
  Clear();
  EdKaefignr.SetFocus();
}

// Find has already reported and cleared when it returns nothing, so only the animal not for sale
// is handled here. An animal with price 0, for example, is refused.
std::optional<TSaleAnimal> TFTvkErf::FindForSale(const TCage& cage) {
  std::optional<TSaleAnimal> animal = Find(cage);
  if (animal && !animal->ForSale()) {
    ShowNR({"Tier ist unverkäuflich"});
    Clear();
    animal.reset();
  }
  return animal;
}

void TFTvkErf::BtnSuchen_AendClick() {
  const std::optional<TCage> cage = CageOf(EdKaefigNr_Aend, EdKaefigalpha_Aend);
  if (!cage) return;
  if (const std::optional<TSaleAnimal> animal = FindForSale(*cage)) Edverkauft_JN.SetText(animal->sold);
}

void TFTvkErf::BtnOK_AendClick() {
  const std::optional<TCage> cage = CageOf(EdKaefigNr_Aend, EdKaefigalpha_Aend);
  if (!cage) return;
  const std::string flag = Edverkauft_JN.Text();
  // Checked before the lookup, so a wrong or empty flag costs one message and the cage stays in
  // its fields.
  if (flag != "J" && flag != "N") {
    ShowNR({"verkauft muss J oder N sein"});
    Edverkauft_JN.SetFocus();
    Edverkauft_JN.SelectAll();
    return;
  }
  // The cage saved is the one the field shows, checked as its search checks it, whether it was
  // looked up or not.
  if (!FindForSale(*cage)) return EdKaefigNr_Aend.SetFocus();
  try {
    if (!store_.SetSold(*cage, flag)) ShowNR({kNoSuchCage});
  } catch (const rtl::Exception& e) {
    ShowNR({"das Kennzeichen wurde nicht gespeichert:", e.Message()});
  }
  EdKaefigNr_Aend.SetFocus();
  Clear();
}

void TFTvkErf::BtnNachVkPreisSuchenClick() {
  const std::optional<TCage> cage = CageOf(EdNachKaefigNr, EdNachKaefigalpha);
  if (!cage) return;
  // Uses Find, not FindForSale, because an animal not for sale must be reachable here: raising its
  // price from 0 to 30 puts it on sale.
  const std::optional<TSaleAnimal> animal = Find(*cage);
  if (!animal) return;
  EdNachVkPreis.SetText(std::to_string(animal->price));
  LName.SetCaption(animal->exhibitor + " " + animal->breed);
  EdNachVkPreis.SetFocus();
}

void TFTvkErf::BtnNachVKPreisOKClick() {
  const std::optional<TCage> cage = CageOf(EdNachKaefigNr, EdNachKaefigalpha);
  if (!cage) return;
  int price = 0;
  if (!rtl::TryStrToInt(EdNachVkPreis.Text(), price)) {
    ShowNR({"'" + EdNachVkPreis.Text() + "' ist kein gültiger Integerwert"});
    return;
  }
  // Zero is let through and takes the animal off sale; -5 is refused before the cage is looked up,
  // and both fields keep their text.
  if (price < 0) {
    ShowNR({kNegativePrice});
    return EdNachVkPreis.SetFocus();
  }
  // A failed lookup has already shown its message and emptied the fields, so only the focus is
  // left to set.
  if (!Find(*cage)) return EdNachKaefigNr.SetFocus();
  try {
    if (!store_.SetPrice(*cage, price)) ShowNR({kNoSuchCage});
  } catch (const rtl::Exception& e) {
    ShowNR({"der Preis wurde nicht gespeichert:", e.Message()});
  }
  EdNachKaefigNr.SetFocus();
  Clear();
}

}  // namespace kw
