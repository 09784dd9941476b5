/*
 * Shows one modal window in which a donation's use is picked, and turns the clicks into a
 * nine-digit key and a text. Each showing starts from the defaults set in FormShow; the fixed
 * buttons go straight to Gewaehlt, while the breed and colour buttons first run the pick lists and
 * join their results. Only Gewaehlt marks a pick and ends the showing. FRassuch and FFarbsuch must
 * exist before those two buttons are used.
 */
#include "app/setup/use_picker.h"

#include "app/masterdata/breed_rules.h"
#include "app/masterdata/breed_search.h"
#include "app/setup/setup_rules.h"
#include "app/setup/setup_window_support.h"

namespace kw {

TFAbwPreisgeldVW::TFAbwPreisgeldVW() : ui::TForm("FAbwPreisgeldVW") {
  SetCaption("Stiftungsverwendung");
  SetPosition(ui::poScreenCenter);
  SetWidth(620);
  SetHeight(560);
  SetLayoutKind(ui::lkColumn);
  LAuswahl.SetCaption("bitte Auswahl treffen");
  GBJugend.SetCaption("für Jugendgruppe");
  GBJugend.SetLayoutKind(ui::lkRow);
  RBSenioren.SetCaption("nein");
  RBJugend.SetCaption("ja");
  GBBestimmte.SetCaption("für eine bestimmte");
  BtnFarbe.SetCaption("Farbe einer Rasse");
  BtnRasse.SetCaption("Rasse (Farbe ist egal)");
  LOder.SetCaption("o d e r");
  LGruppen.SetCaption("für eine dieser Gruppen:");
  GBTauben.SetCaption("für diese Taubengruppe");
  for (const TUseButton& row : UseButtons()) {
    // Keys compare as text from the left: 053000000 lies in the range, 005000000 sorts before it
    // and 600000000 after it.
    const bool pigeons = std::string(row.key) >= "050" && std::string(row.key) <= "060999999";
    auto button = std::make_unique<ui::TButton>(pigeons ? &GBTauben : &GBBestimmte, row.control);
    button->SetCaption(row.caption);
    button->SetWidth(220);
    const std::string key = row.key;
    const std::string text = row.text;
    button->OnClick = [this, key, text](ui::TObject&) { Gewaehlt(key, text); };
    GruppenKnoepfe.push_back(std::move(button));
  }
  RBSenioren.OnClick = [this](ui::TObject&) { FAbt = "S"; };
  RBJugend.OnClick = [this](ui::TObject&) { FAbt = "J"; };
  BtnRasse.OnClick = [this](ui::TObject&) { BtnRasseClick(); };
  BtnFarbe.OnClick = [this](ui::TObject&) { BtnFarbeClick(); };
  OnShow = [this](ui::TObject&) { FormShow(); };
  // The first picker alive takes the global pointer; the destructor clears it only when it still
  // points to the picker going away.
  if (!FAbwPreisgeldVW) FAbwPreisgeldVW = this;
}

TFAbwPreisgeldVW::~TFAbwPreisgeldVW() {
  if (FAbwPreisgeldVW == this) FAbwPreisgeldVW = nullptr;
}

bool TFAbwPreisgeldVW::Choose() {
  ShowModal();
  return FGewaehlt;
}

ui::TButton* TFAbwPreisgeldVW::Knopf(const std::string& name) {
  for (const auto& button : GruppenKnoepfe)
    if (button->Name() == name) return button.get();
  return nullptr;
}

void TFAbwPreisgeldVW::FormShow() {
  RBSenioren.SetChecked(true);
  // Set here as well, so that FAbt is right whether or not SetChecked runs the click handler.
  FAbt = "S";
  FSchluessel = kAnyUse;
  FGewaehlt = false;
}

void TFAbwPreisgeldVW::Gewaehlt(const std::string& key, const std::string& text) {
  FSchluessel = key;
  FVerwendungstext = text;
  FGewaehlt = true;
  SetModalResult(ui::mrOk);
}

bool TFAbwPreisgeldVW::PickBreed(ui::TButton& button, std::string& group, std::string& breed, std::string& name) {
  // The list window is shared between calls, so a name or group filter left from earlier use must
  // not narrow this search.
  FRassuch->FRasseText.clear();
  FRassuch->FGruppeFilter.clear();
  FRassuch->ShowModal();
  group = FRassuch->FGruppe;
  breed = FRassuch->FRasse;
  name = FRassuch->FRasseText;
  // A cancelled list picks nothing; the picker stays open for another choice.
  if (group.empty() || group == kNoKey || breed.empty() || breed == kNoKey) {
    button.SetFocus();
    return false;
  }
  if (IsNewBreedGroup(group)) {
    Tell({"Auf Neuzüchtungen darf keine Stiftung vergeben werden"});
    button.SetFocus();
    return false;
  }
  return true;
}

void TFAbwPreisgeldVW::BtnRasseClick() {
  std::string group, breed, name;
  if (!PickBreed(BtnRasse, group, breed, name)) return;
  // Colour 000 stands for any colour: group 030 and breed 012 give 030012000.
  Gewaehlt(group + breed + "000", name);
}

void TFAbwPreisgeldVW::BtnFarbeClick() {
  std::string group, breed, name;
  if (!PickBreed(BtnFarbe, group, breed, name)) return;
  FFarbsuch->Rasse_Text.SetText(name);
  FFarbsuch->FGruppe = group;
  FFarbsuch->FRasse = breed;
  FFarbsuch->ShowModal();
  const std::string colour = FFarbsuch->FFarbe;
  // A cancelled colour drops the breed too; the next click starts again with the breed list.
  if (colour.empty() || colour == kNoKey) {
    BtnFarbe.SetFocus();
    return;
  }
  Gewaehlt(group + breed + colour, name + " " + FFarbsuch->FFarbeText);
}

}  // namespace kw
