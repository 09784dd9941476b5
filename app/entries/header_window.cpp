#include "app/entries/header_window.h"

#include <ctime>
#include <exception>
#include <utility>

#include "app/core/aliases.h"
#include "app/core/field_routines.h"
#include "app/core/help_dialogs.h"
#include "app/core/leave_for_click.h"
#include "app/core/main_window.h"
#include "app/core/message_box.h"
#include "app/entries/animal_window.h"
#include "app/entries/email_window.h"
#include "app/masterdata/address_book.h"
#include "app/masterdata/address_search.h"
#include "app/masterdata/club_search.h"
#include "app/masterdata/country_window.h"
#include "app/setup/department_window.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/flag_scope.h"
#include "platform/rtl/float_format.h"
#include "platform/rtl/utf8_string.h"
#include "platform/ui/application.h"

namespace kw {
namespace {

std::string CurrentYear() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return std::to_string(local.tm_year + 1900);
}

}  // namespace

std::string PickDepartmentOfShow() {
  if (!FAbteilung) return {};
  FAbteilung->FAuswahl = 1;
  FAbteilung->FAbtNr = 0;
  FAbteilung->ShowModal();
  FAbteilung->FAuswahl = 0;
  return FAbteilung->FAbtNr > 0 ? std::to_string(FAbteilung->FAbtNr) : std::string();
}

TFAuskopf::TFAuskopf(TSqlExecutor& executor)
    : ui::TForm("FAuskopf"), executor_(executor), store_(executor) {
  SetCaption("Erfassen der A-Bögen  -Ausstellerdaten-");
  SetPosition(ui::poScreenCenter);
  SetWidth(980);
  SetHeight(720);
  PnlSchau.SetAlign(ui::alTop);
  PnlSchau.SetLayoutKind(ui::lkRow);
  EdAusstellung.SetReadOnly(true);
  EdAusstellung.SetWidth(300);
  EdVeranstalter.SetReadOnly(true);
  EdVeranstalter.SetWidth(300);
  LJsonNr.SetVisible(false);

  PnlNummer.SetAlign(ui::alTop);
  PnlNummer.SetLayoutKind(ui::lkGrid);
  LAusnr.SetCaption("Melde-Nummer:");
  LAusnr.SetLayoutCell(0, 0);
  EdAusnr.SetLayoutCell(0, 1);
  EdAusnr.SetMaxLength(5);
  EdAusnr.SetWidth(70);
  BtnAusNr.SetCaption("Meldung anzeigen oder neu erfassen");
  BtnAusNr.SetLayoutCell(0, 2);
  BtnHilfeAusNr.SetCaption("zur Melde-Nr");
  BtnHilfeAusNr.SetLayoutCell(0, 3);
  LAbtNr.SetCaption("Abteilung");
  LAbtNr.SetLayoutCell(1, 0);
  EdAbtNr.SetLayoutCell(1, 1);
  EdAbtNr.SetMaxLength(1);
  EdAbtNr.SetWidth(30);
  EdAbtNr.SetCharCase(ui::ecUpperCase);
  EdAbtNr.SetHint("die Nummer bleibt erhalten, bis sie wieder überschrieben wird");
  EdAbtText.SetReadOnly(true);
  EdAbtText.SetLayoutCell(1, 2);
  EdAbtText.SetWidth(250);
  BtnAbteilungen.SetCaption("Abteilung auswählen");
  BtnAbteilungen.SetLayoutCell(1, 3);

  PnlAdresse.SetAlign(ui::alTop);
  PnlAdresse.SetLayoutKind(ui::lkGrid);
  struct TZeile {
    ui::TLabel* label;
    const char* caption;
    std::initializer_list<ui::TControl*> controls;
  };
  auto raster = [](std::initializer_list<TZeile> rows) {
    int row = 0;
    for (const TZeile& z : rows) {
      if (z.label) {
        z.label->SetCaption(z.caption);
        z.label->SetLayoutCell(row, 0);
      }
      int col = 1;
      for (ui::TControl* c : z.controls) c->SetLayoutCell(row, col++);
      ++row;
    }
  };
  raster({{&LName, "Name", {&EdName, &BtnSuchen}},
          {&LVorname, "Vorname", {&EdVorname, &BtnKeiner}},
          {&LStrasse, "Straße", {&EdStrasse}},
          {&LLand, "Land", {&EdLand, &LLandname, &BtnLand}},
          {&LPLZOrt, "PLZ / Ort", {&EdPLZ, &EdOrt}},
          {&LTelefon, "Telefon", {&EdTelefon}},
          {&LEMail, "E-Mail", {&EdEMail}},
          {&LBankname, "Bankname", {&EdBankname}},
          {&LIBAN, "IBAN", {&EdIBAN, &EdBLZ, &EdKontoNr}},
          {&LKontoinhaber, "Kontoinhaber (wenn von Name abweichend)", {&EdKontoinhaber}},
          {&LRegVetNr, "Registrierungs-Nr / Veterinäramt", {&EdRegVetNr}}});
  EdName.SetMaxLength(30);
  EdVorname.SetMaxLength(30);
  BtnSuchen.SetCaption("Anschrift S&uchen");
  BtnKeiner.SetCaption("diese(r) ist es nicht");
  BtnKeiner.SetVisible(false);
  // The street takes what AUSKOPF.STRASSE holds, so a longer one is not refused only at saving.
  EdStrasse.SetMaxLength(30);
  EdLand.SetMaxLength(3);
  EdLand.SetCharCase(ui::ecUpperCase);
  BtnLand.SetCaption("Land Suchen");
  EdPLZ.SetMaxLength(5);
  EdOrt.SetMaxLength(25);
  EdTelefon.SetMaxLength(15);
  EdEMail.SetMaxLength(40);
  EdBankname.SetMaxLength(30);
  EdIBAN.SetMaxLength(22);
  EdBLZ.SetMaxLength(8);
  EdBLZ.SetVisible(false);
  EdKontoNr.SetMaxLength(10);
  EdKontoNr.SetVisible(false);
  EdKontoinhaber.SetMaxLength(27);
  EdRegVetNr.SetMaxLength(12);
  for (ui::TEdit* e : {&EdName, &EdVorname, &EdStrasse, &EdOrt, &EdTelefon, &EdEMail, &EdBankname,
                       &EdIBAN, &EdKontoinhaber, &EdRegVetNr})
    e->SetWidth(280);
  EdLand.SetWidth(50);
  EdPLZ.SetWidth(70);

  PnlKosten.SetAlign(ui::alClient);
  PnlKosten.SetLayoutKind(ui::lkGrid);
  raster({{&LKatalog, "Katalog", {&EdKatalog}},
          {&LUnkosten, "Kostenbeitrag", {&EdUnkosten}},
          {&LStandgeld, "Gesamtbetrag laut A-Bogen", {&EdStandgeld, &BtnHilfePruefsumme}},
          {&LStiftGesamt, "Stiftung(en)", {&EdStiftGesamt, &BtnStiftVW, &BtnHilfeStiftung}},
          {&LDivK, "diverse Kosten", {}},
          {&LDivK1, "", {&EdDivK1}},
          {&LDivK2, "", {&EdDivK2}},
          {&LDivK3, "", {&EdDivK3}},
          {&LDivK4, "", {&EdDivK4}},
          {&LDivK5, "", {&EdDivK5}},
          {&LZahlart, "Zahlungsart", {&EdZahlart}},
          {&LSachestattE, "Sachpreis statt E ?", {&EdSachestattE}},
          {&LVer_Nr, "Verein-Nummer", {&EdVer_Nr, &EdVereinname, &BtnHilfeVereine}}});
  EdKatalog.SetMaxLength(1);
  EdKatalog.SetCharCase(ui::ecUpperCase);
  EdKatalog.SetHint("J oder N");
  EdUnkosten.SetMaxLength(1);
  EdUnkosten.SetCharCase(ui::ecUpperCase);
  EdUnkosten.SetHint("J oder N");
  EdStandgeld.SetMaxLength(7);
  BtnHilfePruefsumme.SetCaption("Info");
  EdStiftGesamt.SetEnabled(false);
  BtnStiftVW.SetCaption("erfassen / verwalten");
  BtnHilfeStiftung.SetCaption("Info");
  for (ui::TEdit* e : {&EdDivK1, &EdDivK2, &EdDivK3, &EdDivK4, &EdDivK5}) e->SetMaxLength(2);
  for (ui::TEdit* e : {&EdKatalog, &EdUnkosten, &EdStandgeld, &EdStiftGesamt, &EdDivK1, &EdDivK2,
                       &EdDivK3, &EdDivK4, &EdDivK5, &EdZahlart, &EdSachestattE, &EdVer_Nr})
    e->SetWidth(70);
  EdZahlart.SetMaxLength(1);
  EdZahlart.SetCharCase(ui::ecUpperCase);
  EdZahlart.SetHint("B=Bankeinzug, S=Scheck");
  EdSachestattE.SetMaxLength(1);
  EdSachestattE.SetCharCase(ui::ecUpperCase);
  EdSachestattE.SetHint("J oder N");
  EdVer_Nr.SetMaxLength(3);
  EdVer_Nr.SetHint("zum Ändern des Vereines bitte einen Doppelklick");
  EdVereinname.SetReadOnly(true);
  EdVereinname.SetWidth(250);
  BtnHilfeVereine.SetCaption("Info");
  // Where the fields are saved: the header, and the address book for the address.
  const struct {
    ui::TEdit* edit;
    const char* column;
  } columns[] = {{&EdAbtNr, "ABTJUG"},     {&EdName, "NAME"},         {&EdVorname, "VORNAME"},
                 {&EdStrasse, "STRASSE"},  {&EdLand, "LAND"},         {&EdPLZ, "PLZ"},
                 {&EdOrt, "ORT"},          {&EdTelefon, "TELEFON"},   {&EdEMail, "EMAIL"},
                 {&EdBankname, "BANKNAME"}, {&EdIBAN, "IBAN"},        {&EdKontoinhaber, "KONTOINHABER"},
                 {&EdRegVetNr, "REGVETNR"}, {&EdKatalog, "KATALOG"},  {&EdUnkosten, "UNKOSTEN"},
                 {&EdZahlart, "ZAHLART"},  {&EdSachestattE, "SACHESTATTE"}};
  for (const auto& c : columns) {
    std::string bound = std::string(kAliasShow) + ":AUSKOPF." + c.column;
    if (c.edit->Parent() == &PnlAdresse && c.edit != &EdKontoinhaber)
      bound += std::string(" ") + kAliasAddresses + ":ADRESSE." + c.column;
    c.edit->SetDataColumn(bound);
  }
  EdBLZ.SetDataColumn(std::string(kAliasAddresses) + ":ADRESSE.BLZ");
  EdKontoNr.SetDataColumn(std::string(kAliasAddresses) + ":ADRESSE.KONTONR");

  PnlKnoepfe.SetAlign(ui::alBottom);
  PnlKnoepfe.SetLayoutKind(ui::lkRow);
  BtnSpeichern.SetCaption("&Speichern");
  BtnLoeschen.SetCaption("&Löschen");
  BtnAbbrechen.SetCaption("&Abbrechen");
  BtnEnde.SetCaption("&Ende");
  // Tab goes from field to field and then to the window's buttons: the buttons beside the fields
  // are reached by a click or their Alt letter, and the read-only fields are passed by.
  for (ui::TButton* b : {&BtnAusNr, &BtnHilfeAusNr, &BtnAbteilungen, &BtnSuchen, &BtnKeiner, &BtnLand,
                         &BtnHilfePruefsumme, &BtnStiftVW, &BtnHilfeStiftung, &BtnHilfeVereine})
    b->SetTabStop(false);

  OnShow = [this](ui::TObject&) { FormShow(); };
  OnClose = [this](ui::TObject&, ui::TCloseAction&) { FormClose(); };
  EdAusnr.OnExit = [this](ui::TObject&) { EdAusnrExit(); };
  BtnAusNr.OnClick = [this](ui::TObject&) { EdAusnr.SetEnabled(false); };
  EdAbtNr.OnExit = [this](ui::TObject&) { EdAbtNrExit(); };
  BtnAbteilungen.OnClick = [this](ui::TObject&) { BtnAbteilungenClick(); };
  EdVorname.OnExit = [this](ui::TObject&) { EdVornameExit(); };
  BtnKeiner.OnClick = [this](ui::TObject&) { BtnKeinerClick(); };
  BtnSuchen.OnClick = [this](ui::TObject&) { BtnSuchenClick(); };
  EdPLZ.OnKeyUp = [this](ui::TObject&, std::uint16_t&, ui::TShiftState) {
    if (rtl::Utf8Length(EdPLZ.Text()) == 5) EdOrt.SetFocus();
  };
  // A key typed into a postcode that was full already goes on to the town with the focus.
  EdPLZ.OnKeyPress = [this](ui::TObject&, char32_t& key) { ui::PassOnWhenFull(EdPLZ, EdOrt, key); };
  EdLand.OnExit = [this](ui::TObject&) { EdLandExit(); };
  BtnLand.OnClick = [this](ui::TObject&) { BtnLandClick(); };
  EdVer_Nr.OnDblClick = [this](ui::TObject&) { EdVer_NrDblClick(); };
  EdKatalog.OnKeyPress = [this](ui::TObject&, char32_t& key) {
    EdKostenKeyPress(EdKatalog, key, EdUnkosten);
  };
  EdUnkosten.OnKeyPress = [this](ui::TObject&, char32_t& key) {
    EdKostenKeyPress(EdUnkosten, key, EdStandgeld);
  };
  EdEMail.OnExit = [this](ui::TObject&) { EdEMailExit(); };
  EdIBAN.OnExit = [this](ui::TObject&) { EdIBANExit(); };
  EdKontoNr.OnExit = [this](ui::TObject&) {
    if (Discarding(EdKontoNr)) return;
    EdIBAN.SetText(ProposeIban(Fn(), EdBLZ.Text(), EdKontoNr.Text()));
    EdBLZ.SetVisible(false);
    EdKontoNr.SetVisible(false);
    EdIBAN.SetVisible(true);
    if (!LeftForAButton()) EdRegVetNr.SetFocus();
  };
  EdIBAN.OnKeyUp = [this](ui::TObject&, std::uint16_t&, ui::TShiftState) {
    if (EdIBAN.Text() != "k") return;
    EdIBAN.SetText("");
    EdBLZ.SetVisible(true);
    EdKontoNr.SetVisible(true);
    EdBLZ.SetFocus();
  };
  EdKatalog.OnExit = [this](ui::TObject&) { EdKatalogExit(EdKatalog); };
  EdUnkosten.OnExit = [this](ui::TObject&) { EdKatalogExit(EdUnkosten); };
  EdSachestattE.OnExit = [this](ui::TObject&) { EdSachestattEExit(); };
  EdStandgeld.OnExit = [this](ui::TObject&) {
    if (!Discarding(EdStandgeld)) Fn().BetragPruefen(EdStandgeld);
  };
  BtnStiftVW.OnClick = [this](ui::TObject&) { BtnStiftVWClick(); };
  BtnSpeichern.OnClick = [this](ui::TObject&) { BtnSpeichernClick(); };
  BtnLoeschen.OnClick = [this](ui::TObject&) { BtnLoeschenClick(); };
  BtnAbbrechen.OnClick = [this](ui::TObject&) { BtnAbbrechenClick(); };
  BtnEnde.OnClick = [this](ui::TObject&) { BtnEndeClick(); };
  BtnHilfeAusNr.OnClick = [this](ui::TObject&) {
    TFHilfe_AusNr().ShowModal();
    // Back to the number while it waits for one; in a form it is disabled.
    if (EdAusnr.Enabled()) EdAusnr.SetFocus();
  };
  BtnHilfePruefsumme.OnClick = [this](ui::TObject&) {
    TFHilfe_Pruefsumme().ShowModal();
    // While the window waits for a number no form is open: the keyboard goes back to the number.
    if (EdAusnr.Enabled())
      EdAusnr.SetFocus();
    else
      EdStandgeld.SetFocus();
  };
  BtnHilfeStiftung.OnClick = [](ui::TObject&) { TFHilfe_Stiftung().ShowModal(); };
  BtnHilfeVereine.OnClick = [](ui::TObject&) { TFHilfe_Vereine().ShowModal(); };
  if (!FAuskopf) FAuskopf = this;
}

TFAuskopf::~TFAuskopf() {
  if (FAuskopf == this) FAuskopf = nullptr;
}

TFFn& TFAuskopf::Fn() {
  // The program's field routines, or an instance of the window's own where none was created
  // (a window shown by itself, as in tests).
  if (FFn) return *FFn;
  if (!own_fn_) own_fn_ = std::make_unique<TFFn>();
  return *own_fn_;
}

void TFAuskopf::FormShow() {
  FJahr = CurrentYear();
  FGebuehren = ReadFees(executor_);
  ui::TLabel* captions[] = {&LDivK1, &LDivK2, &LDivK3, &LDivK4, &LDivK5};
  for (std::size_t i = 0; i < 5; ++i) captions[i]->SetCaption(FGebuehren.DIVK_TEXT[i]);
  FMitMeisterschaft = FGebuehren.MitMeisterschaft() ? "J" : "N";
  FAbtNr = store_.Departments();
  std::tie(FAusstellung, FVeranstalter) = store_.ShowNames();
  EdAusstellung.SetText(FAusstellung);
  EdVeranstalter.SetText(FVeranstalter);
  if (FEMailErzeugen) {
    FEMailErzeugen->FAusstellung = FAusstellung;
    FEMailErzeugen->FVeranstalter = FVeranstalter;
  }
  MaskeLeeren();
  BtnSpeichern.SetDefault(false);
  BtnSpeichern.SetEnabled(false);
  BtnLoeschen.SetEnabled(false);
  BtnAbbrechen.SetEnabled(false);
  BtnEnde.SetEnabled(true);
  EdAusnr.SetFocus();
}

bool TFAuskopf::DonationsChanged() const {
  return FStiftSumme != FStiftGespeichert;
}

bool TFAuskopf::DonationsUnsaved() {
  if (!DonationsChanged()) return false;
  ShowNR({"Der Betrag Stiftungen wurde geändert, aber nicht gespeichert",
          "Bitte die Meldung noch mal aufrufen und den Button Speichern anklicken"});
  return true;
}

void TFAuskopf::FormClose() {
  DonationsUnsaved();
}

void TFAuskopf::MaskeLeeren() {
  ++shown_;
  EdAusnr.SetText("0");
  LJsonNr.SetCaption("");
  EdName.SetText("");
  EdVorname.SetText("");
  ClearAddress();
  EdKatalog.SetText("");
  EdUnkosten.SetText("");
  EdStandgeld.SetText("0");
  FStiftSumme = FStiftGespeichert = 0;
  EdStiftGesamt.SetText("0");
  EdVer_Nr.SetText("0");
  EdVereinname.SetText("");
  for (ui::TEdit* e : {&EdDivK1, &EdDivK2, &EdDivK3, &EdDivK4, &EdDivK5}) e->SetText("0");
  EdZahlart.SetText("");
  EdSachestattE.SetText("");
  BtnKeiner.SetVisible(false);
  for (ui::TControl* c :
       std::initializer_list<ui::TControl*>{&EdAusnr, &EdAbtNr, &BtnSuchen, &BtnAbteilungen, &BtnAusNr})
    c->SetEnabled(true);
  BtnAusNr.SetDefault(true);
  FAdresseBekannt = false;
  FAdrNr = 0;
  unchecked_ = nullptr;
  click_stopped_ = nullptr;
}

void TFAuskopf::NextForm(bool department) {
  const rtl::FlagScope clearing(clearing_);
  MaskeLeeren();
  if (department) ClearDepartment();
  BtnSpeichern.SetEnabled(false);
  BtnLoeschen.SetEnabled(false);
  EdAusnr.SetFocus();
}

bool TFAuskopf::Discarding(ui::TEdit& field) {
  if (clearing_) return true;
  const ui::TControl* next = FocusingControl();
  if (next != &BtnAbbrechen && next != &BtnEnde) return false;
  // "Abbrechen" and "Ende" refuse while the donations are changed but not saved: the form stays,
  // and so the field left keeps its check, as its value may still be saved.
  if (DonationsChanged()) return false;
  // The button may yet keep the form (the focus brought to it by a key, its click refused): a
  // save then checks the field first.
  unchecked_ = &field;
  return true;
}

bool TFAuskopf::LeftForAButton() const {
  return dynamic_cast<const ui::TButton*>(FocusingControl()) != nullptr;
}

void TFAuskopf::ClearDepartment() {
  EdAbtNr.SetText("");
  EdAbtText.SetText("");
}

void TFAuskopf::ClearAddress() {
  for (ui::TEdit* e : {&EdStrasse, &EdPLZ, &EdOrt, &EdLand, &EdTelefon, &EdEMail, &EdBankname,
                       &EdKontoinhaber, &EdRegVetNr, &EdIBAN, &EdBLZ, &EdKontoNr})
    e->SetText("");
  // The bank code and account fields that "k" in the IBAN showed are hidden again.
  EdBLZ.SetVisible(false);
  EdKontoNr.SetVisible(false);
  LLandname.SetCaption("");
  if (FAuspos) FAuspos->FEMail.clear();
}

void TFAuskopf::EdAusnrExit() {
  if (Discarding(EdAusnr)) return;
  const ui::TControl* next = FocusingControl();
  const bool for_a_button = LeftForAButton();
  for (const ui::TControl* c : std::initializer_list<const ui::TControl*>{
           &BtnHilfeAusNr, &BtnAbteilungen, &BtnHilfePruefsumme, &BtnHilfeVereine})
    if (next == c) return;
  // "Meldung anzeigen" (the default button, pressed by Return) disables the number only so that
  // the field is left and looked up here: a number refused takes the focus back into an enabled
  // field, ready for the next one.
  EdAusnr.SetEnabled(true);
  if (!Fn().GanzzahlPruefen(EdAusnr)) return;
  const int ausnr = rtl::StrToIntDef(EdAusnr.Text(), 0);
  if (ausnr == 0) {
    ShowNR({"Meldenummer 0 ist nicht erlaubt"});
    EdAusnr.SetFocus();
    EdAusnr.SelectAll();
    return;
  }
  FAusnr = ausnr;
  Nachschlagen();
  // Left for a button (a click on "Speichern"): where the lookup leaves the focus on it, the
  // click comes next, and does not go on with the form looked up.
  if (for_a_button && ActiveControl() == next) click_stopped_ = next;
}

void TFAuskopf::Nachschlagen() {
  ++shown_;
  const auto stored = store_.Find(FAusnr);
  if (!stored) {
    FMeldungVorhanden = false;
    FAdresseBekannt = false;
    EdKatalog.SetText("J");
    EdUnkosten.SetText("J");
    EdAbtNr.SetEnabled(true);
    BtnSuchen.SetEnabled(true);
    BtnAbteilungen.SetEnabled(true);
    if (EdAbtNr.Text().empty())
      EdAbtNr.SetFocus();
    else
      EdName.SetFocus();
  } else {
    FMeldungVorhanden = true;
    FAdresseBekannt = true;
    const TEntryHeader& h = stored->header;
    EdAbtNr.SetText(h.abtnr);
    EdName.SetText(h.address.name);
    EdVorname.SetText(h.address.vorname);
    EdStrasse.SetText(h.address.strasse);
    EdPLZ.SetText(h.address.plz);
    EdLand.SetText(h.address.land);
    EdOrt.SetText(h.address.ort);
    EdTelefon.SetText(h.address.telefon);
    EdEMail.SetText(h.address.email);
    EdBankname.SetText(h.address.bankname);
    EdIBAN.SetText(h.address.iban);
    EdKontoinhaber.SetText(h.kontoinhaber);
    EdRegVetNr.SetText(h.address.regvetnr);
    EdKatalog.SetText(h.katalog);
    EdUnkosten.SetText(h.unkosten);
    EdSachestattE.SetText(h.sachestatte);
    EdZahlart.SetText(h.zahlart);
    EdStandgeld.SetText(h.standgeld);
    EdVer_Nr.SetText(h.ver_nr);
    ui::TEdit* divk[] = {&EdDivK1, &EdDivK2, &EdDivK3, &EdDivK4, &EdDivK5};
    for (std::size_t i = 0; i < 5; ++i) divk[i]->SetText(h.divk[i]);
    FStiftGespeichert = stored->stiftdm1;
    if (FVeradirad && FVeradirad->FPosErfKey1 == "J") {
      LJsonNr.SetCaption(stored->stiftrasse1);
      LJsonNr.SetVisible(true);
    }
    FAdrNr = stored->adrnr;
    BtnSpeichern.SetEnabled(true);
    BtnLoeschen.SetEnabled(true);
    BtnAbbrechen.SetEnabled(true);
    BtnSuchen.SetEnabled(false);
    BtnAbteilungen.SetEnabled(false);
    EdAbtNr.SetEnabled(false);
    ReadDepartment(h.abtnr);
    EdVereinname.SetText(store_.ClubName(rtl::StrToIntDef(h.ver_nr, 0)));
    FStiftungenGezeigt = false;
    StiftungenSummieren();
    if (!EdLand.Text().empty())
      if (const auto land = store_.CountryName(EdLand.Text())) LLandname.SetCaption(*land);
    BtnSpeichern.SetFocus();
  }
  EdAusnr.SetEnabled(false);
  BtnAusNr.SetEnabled(false);
  BtnAbbrechen.SetEnabled(true);
  BtnSpeichern.SetEnabled(true);
  BtnSpeichern.SetDefault(true);
}

bool TFAuskopf::ReadDepartment(const std::string& abtnr) {
  const auto department = store_.Department(abtnr);
  if (!department || department->text.empty()) return false;
  EdAbtText.SetText(department->text);
  FJugend = department->zeile == 5 ? "J" : "N";
  return true;
}

void TFAuskopf::EdAbtNrExit() {
  if (Discarding(EdAbtNr)) return;
  const ui::TControl* next = FocusingControl();
  if (next == &BtnAbteilungen || next == &EdAusnr) return;
  auto refuse = [this](const char* text) {
    ui::Beep();
    ShowNR({text});
    EdAbtNr.SetFocus();
  };
  if (EdAbtNr.Text().empty()) return refuse("Bitte die gewünschte Abteilung eingeben");
  const auto department = store_.Department(EdAbtNr.Text());
  if (!department)
    return refuse(
        "Diese Abteilung ist nicht angelegt, bitte unter -allgemeine Daten verwalten- anlegen");
  if (department->text.empty())
    return refuse(
        "Für diese Abteilung ist keine Bezeichnung angelegt, bitte unter -allgemeine Daten "
        "verwalten- anlegen");
  ReadDepartment(EdAbtNr.Text());
  // A button clicked (saving, say) keeps the focus, and its click goes through.
  if (LeftForAButton()) return;
  // A department chosen before the number was looked up leads back to the number.
  if (EdAusnr.Enabled())
    EdAusnr.SetFocus();
  else
    EdName.SetFocus();
}

void TFAuskopf::BtnAbteilungenClick() {
  if (!PickDepartment) return;
  const std::string abtnr = PickDepartment();
  if (!abtnr.empty() && abtnr != "0") {
    EdAbtNr.SetText(abtnr);
    ReadDepartment(abtnr);
  }
  EdAbtNr.SetFocus();
}

void TFAuskopf::EdVornameExit() {
  const ui::TControl* next = FocusingControl();
  // "Anschrift Suchen" makes the search the user asked for.
  if (FAdresseBekannt || Discarding(EdVorname) || next == &BtnSuchen) return;
  // The name is looked up whichever way it is left, so that a known exhibitor is taken over and
  // saved as the same address. The focus follows the outcome (to the street for a new address,
  // to the registration number for one taken over) only when the user went on into the form's
  // fields: back to the name or the department, or to a button (saving, say), it stays where the
  // user sent it, and the button's click goes through.
  const bool onwards = !LeftForAButton() && next != &EdName && next != &EdAbtNr;
  const std::vector<int> ids = store_.FindAddresses(EdName.Text(), EdVorname.Text());
  if (ids.empty()) {
    if (onwards) EdStrasse.SetFocus();
  } else if (ids.size() == 1) {
    FAdrNr = ids.front();
    LoadAddress(FAdrNr, onwards);
    FAdresseBekannt = true;
    BtnKeiner.SetVisible(true);
  } else {
    BtnKeiner.SetVisible(false);
    AdressListe(onwards);
  }
}

void TFAuskopf::BtnSuchenClick() {
  if (EdName.Text().empty()) {
    EdName.SetFocus();
    return;
  }
  AdressListe();
}

void TFAuskopf::AdressListe(bool focus) {
  FAdresseBekannt = false;
  if (!FAdrSuch) return;
  FAdrSuch->FKeiner = false;
  FAdrSuch->FName = EdName.Text();
  FAdrSuch->FVorname = EdVorname.Text();
  FAdrSuch->FMitVorname = false;
  FAdrSuch->ShowModal();
  if (!FAdrSuch->FKeiner && FAdrSuch->FAdrNr != 0) {
    FAdrNr = FAdrSuch->FAdrNr;
    LoadAddress(FAdrNr, focus);
    FAdresseBekannt = true;
  } else {
    ClearAddress();
    if (focus) EdStrasse.SetFocus();
  }
}

void TFAuskopf::EdLandExit() {
  if (EdLand.Text().empty()) return;
  if (const auto name = store_.CountryName(EdLand.Text())) LLandname.SetCaption(*name);
}

void TFAuskopf::BtnLandClick() {
  if (!FStamm_Laender) return;
  FStamm_Laender->ShowModal();
  EdLand.SetText(FStamm_Laender->EdLanKurz.Text());
  LLandname.SetCaption(FStamm_Laender->EdLanName.Text());
}

void TFAuskopf::EdVer_NrDblClick() {
  if (!FVerein_Suchen) return;
  FVerein_Suchen->ShowModal();
  if (FVerein_Suchen->FVerNr == 0) return;
  EdVer_Nr.SetText(std::to_string(FVerein_Suchen->FVerNr));
  EdVereinname.SetText(store_.ClubName(FVerein_Suchen->FVerNr));
}

void TFAuskopf::EdKostenKeyPress(ui::TEdit& field, char32_t& key, ui::TControl& next) {
  if (key == U'J' || key == U'N' || key == U'j' || key == U'n') {
    // The answer stands in the field before the focus moves on, so that leaving it finds it.
    field.SetText(key == U'J' || key == U'j' ? "J" : "N");
    key = 0;
    next.SetFocus();
  } else {
    ui::Beep();
  }
}

void TFAuskopf::LoadAddress(int id, bool focus) {
  const auto a = store_.ReadAddress(id);
  if (!a) return;
  EdName.SetText(a->name);
  EdVorname.SetText(a->vorname);
  EdStrasse.SetText(a->strasse);
  EdLand.SetText(a->land);
  EdPLZ.SetText(a->plz);
  EdOrt.SetText(a->ort);
  EdTelefon.SetText(a->telefon);
  EdEMail.SetText(a->email);
  EdBankname.SetText(a->bankname);
  EdIBAN.SetText(a->iban);
  EdBLZ.SetText(a->blz);
  EdKontoNr.SetText(a->kontonr);
  EdRegVetNr.SetText(a->regvetnr);
  if (a->iban.empty() && !a->kontonr.empty()) EdIBAN.SetText(ProposeIban(Fn(), a->blz, a->kontonr));
  if (focus) EdRegVetNr.SetFocus();
}

void TFAuskopf::BtnKeinerClick() {
  ClearAddress();
  EdStrasse.SetFocus();
  FAdresseBekannt = false;
  FAdrNr = 0;
  BtnKeiner.SetVisible(false);
}

void TFAuskopf::EdEMailExit() {
  if (Discarding(EdEMail)) return;
  if (FAuspos) FAuspos->FEMail = EdEMail.Text();
  if (!EdEMail.Text().empty() && EdEMail.Text().find('@') == std::string::npos) {
    ShowNR({"die E-Mail-Adresse enthält kein @", "bitte ändern oder das Feld leeren"});
    EdEMail.SetFocus();
  }
}

void TFAuskopf::EdIBANExit() {
  if (Discarding(EdIBAN)) return;
  // Kept as the banks take it, so that the papers find it valid.
  EdIBAN.SetText(NormalIban(EdIBAN.Text()));
  const std::string iban = EdIBAN.Text();
  if (iban.empty()) return;
  const std::string country = iban.substr(0, 2);
  if (country != "DE" && country != "AT") {
    ShowNR(
        {"Nur IBAN mit dem Länderkennzeichen DE odder AT sind für die SEPA-Lastschrift erlaubt."});
    EdIBAN.SetText("");
    return;
  }
  if (!Fn().IbanMatches(iban, country))
    ShowNR({"Die Berechnung der Prüfziffer hat ergeben, dass die IBAN falsch ist"});
}

void TFAuskopf::EdKatalogExit(ui::TEdit& field) {
  if (Discarding(field)) return;
  const std::string v = field.Text();
  if (v == "J" || v == "N" || v == "H") return;
  ui::MessageDlg("Bitte geben Sie J für Ja oder N für Nein ein!", ui::mtInformation, ui::mbOK);
  field.SetText("J");
  field.SetFocus();
}

void TFAuskopf::EdSachestattEExit() {
  if (Discarding(EdSachestattE)) return;
  const std::string v = EdSachestattE.Text();
  if (v.empty() || v == "J" || v == "B" || v == "N") return;
  ShowNR({"Bitte J für Ja oder N für Nein eingeben"});
  EdSachestattE.SetFocus();
}

void TFAuskopf::StiftungenSummieren() {
  FStiftSumme = store_.DonationTotal(FAusnr);
  EdStiftGesamt.SetText(rtl::FloatToStrF(FStiftSumme, rtl::ffFixed, 4, 2));
  if (!FStiftungenGezeigt && store_.HasDonations(FAusnr) && ShowDonations) {
    FStiftungenGezeigt = true;
    ShowDonations();
    FStiftSumme = store_.DonationTotal(FAusnr);
    EdStiftGesamt.SetText(rtl::FloatToStrF(FStiftSumme, rtl::ffFixed, 4, 2));
  }
}

void TFAuskopf::BtnStiftVWClick() {
  if (ShowDonations) ShowDonations();
  FStiftungenGezeigt = true;
  StiftungenSummieren();
  // Only a form can be saved: while the window waits for a number the button stays disabled.
  if (!BtnSpeichern.Enabled()) return;
  BtnSpeichern.SetDefault(true);
  BtnSpeichern.SetFocus();
}

TEntryAddress TFAuskopf::Adresse() const {
  return {EdName.Text(),
          EdVorname.Text(),
          EdStrasse.Text(),
          EdLand.Text(),
          EdPLZ.Text(),
          EdOrt.Text(),
          EdTelefon.Text(),
          EdEMail.Text(),
          EdBankname.Text(),
          EdIBAN.Text(),
          EdRegVetNr.Text(),
          "",
          ""};
}

TEntryHeader TFAuskopf::Kopf() const {
  TEntryHeader h;
  h.ausnr = FAusnr;
  h.abtnr = EdAbtNr.Text();
  h.address = Adresse();
  h.kontoinhaber = EdKontoinhaber.Text();
  h.katalog = EdKatalog.Text();
  h.unkosten = EdUnkosten.Text();
  h.zahlart = EdZahlart.Text();
  h.sachestatte = EdSachestattE.Text();
  h.standgeld = EdStandgeld.Text();
  h.ver_nr = EdVer_Nr.Text();
  h.divk = {EdDivK1.Text(), EdDivK2.Text(), EdDivK3.Text(), EdDivK4.Text(), EdDivK5.Text()};
  return h;
}

void TFAuskopf::BtnSpeichernClick() {
  // The field being left is checked, and a first name left is looked up in the address book,
  // before anything is saved; a check that keeps the focus in its field (the value refused, its
  // message shown) stops the save, a field whose exit only moves the focus on does not. The IBAN
  // left just now has had its check.
  // Leaving a field that looks a number up (the entry number) shows that form: the save ends
  // there, and the user sees the form looked up. A click with the mouse has left the field
  // before it comes here.
  if (std::exchange(click_stopped_, nullptr) == &BtnSpeichern) return;
  const unsigned shown = shown_;
  // A field left without its check (for "Abbrechen" or "Ende", which did not close the form) is
  // entered and left again, so that its check runs now.
  const ui::TControl* left = ActiveControl();
  if (ui::TEdit* unchecked = std::exchange(unchecked_, nullptr);
      unchecked && unchecked != left && unchecked->VisibleInTree() && unchecked->EnabledInTree()) {
    unchecked->SetFocus();
    // The field the focus came from refused its value, or showed another form.
    if (ActiveControl() != unchecked || shown_ != shown) return;
    left = unchecked;
  }
  const bool iban_left = left == &EdIBAN;
  const bool left_for_save = LeaveForClick(*this, BtnSpeichern, [this] { return shown_; });
  click_stopped_ = nullptr;
  if (!left_for_save) return;
  if (!iban_left) EdIBANExit();
  if (rtl::StrToIntDef(EdAusnr.Text(), 0) == 0) {
    ui::ShowMessage("Melde-Nummer 0 ist nicht erlaubt");
    EdAusnr.SetFocus();
    return;
  }
  double declared = 0;
  rtl::TryStrToFloat(EdStandgeld.Text(), declared);
  if (declared == 0) {
    ui::ShowMessage("Gesamtbetrag laut A-Bogen muss erfasst werden");
    EdStandgeld.SetFocus();
    EdStandgeld.SelectAll();
    return;
  }
  if (declared < 0) {
    // No paper form declares a negative total; the fee cross-check would take it for a credit.
    ui::ShowMessage("Gesamtbetrag laut A-Bogen darf nicht kleiner als 0 sein");
    EdStandgeld.SetFocus();
    EdStandgeld.SelectAll();
    return;
  }
  if (FAuspos) FAuspos->FEMail = EdEMail.Text();
  if (EdKontoinhaber.Text().empty()) EdKontoinhaber.SetText(EdName.Text() + " " + EdVorname.Text());
  THeaderNumbers numbers;
  if (const auto refusal = CheckHeader(Kopf(), numbers)) {
    ui::ShowMessage(*refusal);
    return;
  }
  FGespeichert = false;
  try {
    const TSavedForm saved = store_.SaveForm(Kopf(), !FMeldungVorhanden,
                                             FAdresseBekannt ? std::optional<int>(FAdrNr) : std::nullopt, FJahr,
                                             FGebuehren, FJugend == "J", FStiftSumme);
    // Saving again updates this row instead of adding a second one.
    FAdrNr = saved.adrnr;
    FAdresseBekannt = true;
    FSummeLautBogen = numbers.standgeld;
    FSummeErrechnet = saved.charge.total;
    FStiftGespeichert = FStiftSumme;
    FGespeichert = true;
  } catch (const std::exception& e) {
    ui::ShowMessage(std::string(kWriteError) + "\n" + e.what());
    return;  // the mask stays as typed
  }
  FName = EdName.Text();
  FVorname = EdVorname.Text();
  FMeisterBetrag = 0;
  if (FMitMeisterschaft == "J" && ShowChampionships) ShowChampionships();
  if (ShowAnimals) ShowAnimals();
  NextForm(FMeldungVorhanden);
}

void TFAuskopf::BtnLoeschenClick() {
  if (store_.HasGradedPosition(FAusnr)) {
    ShowNR({"nach Erfassung der Bewertungen können nur die Positionen mit der Käfig-Nr 1 bis 10 im "
            "Positionsteil "
            "gelöscht werden"},
           ui::clRed);
    return;
  }
  if (ui::Application().MessageBox("komplette Meldung wirklich löschen?", "Meldungsfenster",
                                   ui::MB_YESNO) == ui::IDYES) {
    try {
      store_.Delete(FAusnr);
    } catch (const std::exception& e) {
      ui::ShowMessage(std::string(kDeleteError) + "\n" + e.what());
      return;
    }
  }
  FStiftSumme = FStiftGespeichert = 0;
  NextForm(true);
}

void TFAuskopf::BtnAbbrechenClick() {
  if (DonationsUnsaved()) return;
  NextForm(true);
}

void TFAuskopf::BtnEndeClick() {
  if (DonationsUnsaved()) return;
  Close();
}

}  // namespace kw
