/*
 * Sells animals at a desk: a cage is looked up and its animal shown, a buyer is entered, the sale
 * is stored and a certificate printed, and a receipt closes the buyer. The constructor lays out
 * the controls and ties their events to the handlers, which read the fields, work through store_
 * and report with ShowNR. Two members carry state between clicks: FKaeuferNr, which stays the same
 * over several purchases, and shown_, the cage whose animal the labels show. A sale is stored only
 * if shown_ equals the cage in the fields, so BtnSuchenClick has to succeed first.
 */
#include "app/papers/sale_desk.h"

#include "app/core/aliases.h"
#include "app/core/cage_name.h"
#include "app/core/field_routines.h"
#include "app/core/message_box.h"
#include "app/masterdata/address_search.h"
#include "app/papers/sale_texts.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/float_format.h"

namespace kw {

TFTvkDirekt::TFTvkDirekt(TSqlExecutor& executor) : ui::TForm("FTvkDirekt"), store_(executor) {
  SetCaption("Tierverkauf direkt");
  SetPosition(ui::poScreenCenter);
  SetWidth(720);
  SetHeight(600);
  GBVerkaufsdaten.SetCaption("Verkaufsdaten");
  GBVerkaufsdaten.SetAlign(ui::alTop);
  GBVerkaufsdaten.SetLayoutKind(ui::lkGrid);
  // A null caption leaves the control's text alone, as for the two edits; an empty string sets a
  // blank one, as for the labels that ShowAnimal fills later.
  struct Cell {
    ui::TControl* control;
    int row, column;
    const char* caption;
  };
  const Cell cells[] = {{&LKaefigNr, 0, 0, "Käfig- Nummer"}, {&EdKaefigNr, 0, 1, nullptr},
                        {&LKaefigAlpha, 0, 2, "a,b.. "},      {&EdKaefigAlpha, 0, 3, nullptr},
                        {&BtnSuchen, 0, 4, "&Anzeigen"},     {&LRasseCaption, 1, 0, "Rasse"},
                        {&LRasse, 1, 1, ""},                 {&LFarbeCaption, 2, 0, "Farbe"},
                        {&LFarbe, 2, 1, ""},                 {&LGeschlechtCaption, 3, 0, "Geschlecht"},
                        {&LGeschlecht, 3, 1, ""},            {&LVKPreisCaption, 4, 0, "Verkaufspreis"},
                        {&LVKPreis, 4, 1, ""}};
  for (const Cell& c : cells) {
    c.control->SetLayoutCell(c.row, c.column);
    if (c.caption) c.control->SetCaption(c.caption);
  }
  for (ui::TLabel* l : {&LRasse, &LFarbe, &LGeschlecht, &LVKPreis}) {
    l->SetFontBold(true);
    l->SetWidth(300);
  }
  EdKaefigNr.SetWidth(80);
  EdKaefigAlpha.SetMaxLength(1);
  EdKaefigAlpha.SetDataColumn(std::string(kAliasShow) + ":VERKTIERE.VTKAEFIGALPHA");
  EdKaefigAlpha.SetWidth(30);

  GBKaeuferdaten.SetCaption("Käuferdaten");
  GBKaeuferdaten.SetAlign(ui::alTop);
  GBKaeuferdaten.SetLayoutKind(ui::lkGrid);
  // Each entry takes one grid row, counted by row: Käufer-Nr is row 0, Name row 1, Telefon row 6.
  // A length of 0 sets no limit and a null column sets no data column.
  const struct {
    ui::TLabel* label;
    ui::TEdit* edit;
    const char* caption;
    int length;
    const char* column;  // of VERKTIERE
  } fields[] = {{&LKaeuferNr, &EdKaeuferNr, "Käufer-Nr", 0, nullptr}, {&LName, &EdName, "Name", 30, "VTNAME"},
                {&LStrasse, &EdStrasse, "Strasse", 30, "VTSTRASSE"},   {&LPLZOrt, &EdPLZ, "PLZ / Ort", 10, "VTPLZ"},
                {nullptr, &EdOrt, "", 30, "VTORT"},                     {&LLand, &EdLand, "Land", 30, "VTLAND"},
                {&LTelefon, &EdTelefon, "Telefon", 20, "VTTELEFON"}};
  int row = 0;
  for (const auto& f : fields) {
    // The town has no label of its own: it sits in row 4, below the postcode, whose caption "PLZ /
    // Ort" covers both.
    if (f.label) {
      f.label->SetCaption(f.caption);
      f.label->SetLayoutCell(row, 0);
    }
    f.edit->SetLayoutCell(row, 1);
    if (f.length) f.edit->SetMaxLength(f.length);
    if (f.column) f.edit->SetDataColumn(std::string(kAliasShow) + ":VERKTIERE." + f.column);
    // Lengths 20 and 30 give the wide field; the postcode with 10 and the buyer number with 0 get
    // 100.
    f.edit->SetWidth(f.length > 10 ? 300 : 100);
    ++row;
  }
  // The number is drawn from the store and written by ShowBuyerNumber, so nobody types here.
  EdKaeuferNr.SetEnabled(false);
  EdKaeuferNr.SetReadOnly(true);
  BtnAdresse.SetCaption("Anschrift S&uchen");
  BtnAdresse.SetLayoutCell(1, 2);

  PnlKaufen.SetAlign(ui::alTop);
  PnlKaufen.SetLayoutKind(ui::lkRow);
  LKaufen.SetCaption("Tier kaufen und");
  BtnKaufen.SetCaption("Besitzurkunde drucken");
  PnlAbschliessen.SetAlign(ui::alTop);
  PnlAbschliessen.SetLayoutKind(ui::lkRow);
  LAbschliessen.SetCaption("Käufer abschließen und");
  BtnNeuerKaeufer.SetCaption("Beleg für die AL drucken");
  PnlKnoepfe.SetAlign(ui::alBottom);
  PnlKnoepfe.SetLayoutKind(ui::lkRow);
  BtnNeuesTier.SetCaption("neues Tier          oder -->");
  BtnLoeschen.SetCaption("Stornieren");
  BtnEtiketten.SetCaption("Etiketten drucken");
  BtnEtiketten.SetVisible(false);
  BtnEtiketten.SetEnabled(false);
  BtnEnde.SetCaption("&E n d e");

  // The handlers capture this, which holds because the controls are members and end with the form.
  OnShow = [this](ui::TObject&) { FormShow(); };
  EdKaefigNr.OnEnter = [this](ui::TObject&) { EdKaefigNrEnter(); };
  EdKaefigNr.OnExit = [this](ui::TObject&) { EdKaefigNrExit(); };
  BtnSuchen.OnClick = [this](ui::TObject&) { BtnSuchenClick(); };
  BtnAdresse.OnClick = [this](ui::TObject&) { BtnAdresseClick(); };
  BtnKaufen.OnClick = [this](ui::TObject&) { BtnKaufenClick(); };
  BtnNeuerKaeufer.OnClick = [this](ui::TObject&) { BtnNeuerKaeuferClick(); };
  BtnLoeschen.OnClick = [this](ui::TObject&) { BtnLoeschenClick(); };
  BtnNeuesTier.OnClick = [this](ui::TObject&) { BtnNeuesTierClick(); };
  BtnEnde.OnClick = [this](ui::TObject&) { Close(); };
  if (!FTvkDirekt) FTvkDirekt = this;
}

// Gives up the global pointer only if it is this form's: a second form leaves the first one's
// registration in place.
TFTvkDirekt::~TFTvkDirekt() {
  if (FTvkDirekt == this) FTvkDirekt = nullptr;
}

// Empties the animal's side and leaves the buyer's fields, so that the same buyer can take another
// animal. It also enables BtnEnde again, which BtnKaufenClick disables while printing.
void TFTvkDirekt::ClearAnimal() {
  EdKaefigNr.Clear();
  EdKaefigAlpha.SetText(" ");
  for (ui::TLabel* l : {&LRasse, &LFarbe, &LGeschlecht, &LVKPreis}) l->SetCaption("");
  // Cleared together with the labels, so that no purchase can match an animal no longer on
  // display.
  shown_.reset();
  EdKaefigNr.SetEnabled(true);
  BtnEnde.SetEnabled(true);
}

// Empties the buyer number's field too, but not FKaeuferNr. A caller that keeps the buyer number
// has to call ShowBuyerNumber afterwards.
void TFTvkDirekt::Reset() {
  ClearAnimal();
  for (ui::TEdit* e : {&EdKaeuferNr, &EdName, &EdStrasse, &EdPLZ, &EdOrt, &EdLand, &EdTelefon}) e->Clear();
  BtnNeuerKaeufer.SetEnabled(false);
  BtnLoeschen.SetEnabled(false);
  if (Showing()) EdKaefigNr.SetFocus();
}

void TFTvkDirekt::ShowBuyerNumber() { EdKaeuferNr.SetText(std::to_string(FKaeuferNr)); }

// Also called by BtnNeuerKaeuferClick to start the next buyer. If no number can be drawn, the
// field stays empty after Reset, and BtnNeuerKaeuferClick then does nothing.
void TFTvkDirekt::FormShow() {
  Reset();
  try {
    FKaeuferNr = store_.DrawBuyerNumber();
    ShowBuyerNumber();
  } catch (const rtl::Exception& e) {
    ShowNR({"die Käufer-Nummer konnte nicht vergeben werden:", e.Message()});
  }
}

// As the default button, "Anzeigen" answers Return typed in the cage field.
void TFTvkDirekt::EdKaefigNrEnter() { BtnSuchen.SetDefault(true); }

void TFTvkDirekt::EdKaefigNrExit() {
  // Noted before the check below, which may pull the focus back; comparing the two afterwards
  // tells whether it did.
  ui::TControl* next = FocusingControl();
  // These three buttons abandon the number, so it is left unchecked and brings no message.
  if (next == &BtnNeuesTier || next == &BtnNeuerKaeufer || next == &BtnEnde) return;
  if (FFn) FFn->GanzzahlPruefen(EdKaefigNr);
  // A number refused keeps the focus in the field. Otherwise the animal is shown first, whatever
  // else was chosen; the cage's letter may still follow the number, and a field being disabled
  // (the focus going nowhere) moves nothing.
  // A click on "Besitzurkunde drucken" goes through: the purchase shows a cage not shown yet.
  if (searching_ || FocusingControl() != next || !next || next == &EdKaefigAlpha || next == &BtnSuchen ||
      next == &BtnKaufen)
    return;
  if (BtnSuchen.VisibleInTree() && BtnSuchen.EnabledInTree()) BtnSuchen.SetFocus();
}

// Reads the fields, not shown_. An empty letter becomes one blank, the same value ClearAnimal
// writes, so cage 12 without a letter is always 12 and " " when compared or looked up.
std::optional<TCage> TFTvkDirekt::Cage() {
  TCage cage;
  if (!rtl::TryStrToInt(EdKaefigNr.Text(), cage.number)) {
    ShowNR({"'" + EdKaefigNr.Text() + "' ist kein gültiger Integerwert"});
    return std::nullopt;
  }
  cage.letter = EdKaefigAlpha.Text().empty() ? " " : EdKaefigAlpha.Text();
  return cage;
}

// Leaves shown_ and the labels as they were. With cage 12 shown and 99 refused, shown_ is still
// 12, so 99 cannot be bought. The number is selected so that the next typing replaces it.
void TFTvkDirekt::RefuseCage(const std::string& message) {
  ShowNR({message});
  EdKaefigAlpha.SetText(" ");
  EdKaefigNr.SetFocus();
  EdKaefigNr.SelectAll();
}

// The one place that sets shown_; it must change together with the labels, since BtnKaufenClick
// takes it as proof of what the buyer saw.
void TFTvkDirekt::ShowAnimal(const TCage& cage, const TSaleAnimal& animal) {
  shown_ = cage;
  LRasse.SetCaption(animal.breed);
  LFarbe.SetCaption(animal.colour);
  LGeschlecht.SetCaption(SexText(animal.sex_code));
  LVKPreis.SetCaption(Euro(animal.price));
}

void TFTvkDirekt::ShowSoldTo(const std::optional<TSaleBuyer>& buyer) {
  if (!buyer) {
    ShowNR({"Dieses Tier ist bereits verkauft"});
    return;
  }
  ShowNR({"Dieses Tier ist bereits verkauft an:", std::to_string(buyer->number), buyer->name, buyer->street,
          buyer->postcode + " " + buyer->town});
}

void TFTvkDirekt::BtnSuchenClick() {
  searching_ = true;
  // Clears searching_ on every way out, early returns and exceptions included. A flag left set
  // would make EdKaefigNrExit stop leading to "Anzeigen".
  struct TDone {
    bool& flag;
    ~TDone() { flag = false; }
  } done{searching_};
  const std::optional<TCage> cage = Cage();
  if (!cage) return;
  try {
    const std::optional<TSaleAnimal> animal = store_.Animal(*cage);
    if (!animal) return RefuseCage("diese Käfig-Nummer gibt es nicht");
    if (!animal->ForSale()) return RefuseCage("dieses Tier ist unverkäuflich");
    ShowAnimal(*cage, *animal);
    // An animal still to be had ends the search here, with the focus on the buyer's name.
    if (animal->sold != "J") {
      EdName.SetFocus();
      EdName.SelectAll();
      return;
    }
    // Only a sold animal gets this far, and only here is BtnLoeschen enabled: Reset, a purchase
    // and BtnNeuesTierClick disable it.
    BtnEnde.SetEnabled(true);
    BtnNeuerKaeufer.SetEnabled(true);
    BtnLoeschen.SetEnabled(true);
    if (const auto buyer = store_.BuyerOf(*cage)) ShowSoldTo(buyer);
    EdKaefigAlpha.SetText(" ");
  } catch (const ECageShared& shared) {
    // Refused like an unknown cage, with the focus back on the number; the general handler below
    // shows its message and moves nothing.
    RefuseCage(shared.Message());
  } catch (const rtl::Exception& e) {
    ShowNR({e.Message()});
  }
}

void TFTvkDirekt::BtnAdresseClick() {
  if (!FAdrSuch) return;
  // FKeiner is the search's answer, read after ShowModal, so it is cleared first lest an earlier
  // answer count again.
  FAdrSuch->FKeiner = false;
  FAdrSuch->FName = EdName.Text();
  FAdrSuch->FMitVorname = false;
  FAdrSuch->ShowModal();
  std::optional<TSaleBuyer> address;
  if (!FAdrSuch->FKeiner) {
    try {
      address = store_.Address(FAdrSuch->FAdrNr);
    } catch (const rtl::Exception& e) {
      ShowNR({e.Message()});
    }
  }
  // Reached when nobody was chosen, the store has no such address or reading it failed. What was
  // typed stays, and the street is next to be entered by hand.
  if (!address) {
    EdStrasse.SetFocus();
    return;
  }
  // The address book's street is wider than the sale's.
  SetTextWithin(EdName, address->name);
  SetTextWithin(EdStrasse, address->street);
  SetTextWithin(EdLand, address->country);
  SetTextWithin(EdPLZ, address->postcode);
  SetTextWithin(EdOrt, address->town);
  SetTextWithin(EdTelefon, address->telephone);
  BtnKaufen.SetFocus();
}

// Checks name and cage, stores the sale, then prints the certificate from the stored data. Until
// Sell returns kDone nothing is printed.
void TFTvkDirekt::BtnKaufenClick() {
  if (EdName.Text().empty()) {
    ShowNR({"Wenigstens der Name des Käufers muss erfasst werden"});
    EdName.SetFocus();
    return;
  }
  const std::optional<TCage> cage = Cage();
  if (!cage) return;
  // A cage typed but not shown is shown (or refused) first: the buyer sees the animal and its
  // price before it is bought.
  if (!shown_ || shown_->number != cage->number || shown_->letter != cage->letter) return BtnSuchenClick();
  const TSaleBuyer buyer{FKaeuferNr, EdName.Text(), EdStrasse.Text(), EdPLZ.Text(), EdOrt.Text(), EdLand.Text(),
                         EdTelefon.Text()};
  // Filled by Sell for the message of an animal already sold; it may stay empty, which ShowSoldTo
  // allows for.
  std::optional<TSaleBuyer> found;
  TSaleOutcome outcome;
  try {
    outcome = store_.Sell(*cage, buyer, &found);
  } catch (const rtl::Exception& e) {
    ShowNR({"der Verkauf wurde nicht gespeichert:", e.Message()});
    return;
  }
  switch (outcome) {
    case TSaleOutcome::kUnknownCage:
      return RefuseCage("diese Käfig-Nummer gibt es nicht");
    case TSaleOutcome::kNotForSale:
      return RefuseCage("dieses Tier ist unverkäuflich");
    case TSaleOutcome::kAlreadySold:
      ShowSoldTo(found);
      return;
    case TSaleOutcome::kBuyerOfUnsold:
      ShowNR({"Kennzeichen VERKAUFT in AUSPOS = N - trotzdem ist ein Käufer eingetragen ÜBERPRÜFEN!!"});
      // Reset blanks the number's field, but the buyer number itself is still in use, so it is
      // written back.
      Reset();
      ShowBuyerNumber();
      return;
    case TSaleOutcome::kDone:
      break;
  }
  // The sale is stored by now. Both buttons stay disabled while printing, so that a Return held
  // down cannot buy again and the form is not closed by its button.
  BtnKaufen.SetEnabled(false);
  BtnEnde.SetEnabled(false);
  try {
    if (FTvkDirektBelegeA4) FTvkDirektBelegeA4->Drucken(*cage, [] { ShowNR({"keine Daten vorhanden"}); });
  } catch (const rtl::Exception& e) {
    // A failed print does not undo the sale: the message is shown and the desk goes on to the next
    // animal.
    ShowNR({"die Besitzurkunde wurde nicht gedruckt:", e.Message()});
  }
  // Comes before BtnKaufen is enabled: with shown_ empty, a further click can at most start a
  // search.
  ClearAnimal();
  BtnKaufen.SetEnabled(true);
  BtnNeuerKaeufer.SetEnabled(true);
  BtnLoeschen.SetEnabled(false);
  EdKaefigNr.SetFocus();
}

void TFTvkDirekt::BtnNeuerKaeuferClick() {
  if (EdKaeuferNr.Text().empty()) return;
  try {
    if (FTvkDirektBelegeAL)
      FTvkDirektBelegeAL->Drucken(FKaeuferNr, [] { ShowNR({"keine Druckdaten Verkaufsbeleg für die AL"}); });
    // Marking follows printing. If the print throws, the sales stay unmarked and the handler
    // returns before FormShow, so the same buyer can be closed again.
    store_.MarkPrinted(FKaeuferNr);
  } catch (const rtl::Exception& e) {
    ShowNR({"der Beleg für die AL wurde nicht gedruckt:", e.Message()});
    return;
  }
  FormShow();
}

void TFTvkDirekt::BtnLoeschenClick() {
  const std::optional<TCage> cage = Cage();
  if (!cage) return;
  try {
    store_.Cancel(*cage);
  } catch (const rtl::Exception& e) {
    ShowNR({"die Stornierung wurde nicht gespeichert:", e.Message()});
    return;
  }
  // No new number is drawn: the buyer's fields are emptied, but the desk goes on under the same
  // number. After a failed cancellation the form is left as it was.
  Reset();
  ShowBuyerNumber();
}

// The next animal for the same buyer: name, address and number stay, unlike after Reset.
void TFTvkDirekt::BtnNeuesTierClick() {
  ClearAnimal();
  BtnNeuerKaeufer.SetEnabled(true);
  BtnLoeschen.SetEnabled(false);
  EdKaefigNr.SetFocus();
  EdKaefigNr.SelectAll();
}

}  // namespace kw
