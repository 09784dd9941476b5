// TFAuskopf: "Erfassen der A-Bögen  -Ausstellerdaten-", the exhibitor's header of an entry form.
// The user types the entry number; a stored form is shown, otherwise a new one is captured.
// Saving writes the address book and the header (two files, two transactions), then opens the
// championship window (when the show charges championship fees) and the animal window, which
// read and write the public fields below.
//
// Saving checks counts, amounts, club number and the street's width before anything is written;
// a failed write shows "Fehler beim Schreiben der Ausstellerdaten" and keeps the mask as typed,
// and an address inserted before the failure becomes the form's known address.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app/entries/entry_fees.h"
#include "app/entries/header_store.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TFFn;

// The department picker TFAbteilung in pick mode; empty when nothing was chosen (or there is none).
std::string PickDepartmentOfShow();

class TFAuskopf : public ui::TForm {
 public:
  explicit TFAuskopf(TSqlExecutor& executor);
  ~TFAuskopf() override;
  const char* ClassName() const override { return "TFAuskopf"; }

  ui::TPanel PnlSchau{this, "PnlSchau"};
  ui::TEdit EdAusstellung{&PnlSchau, "EdAusstellung"};
  ui::TEdit EdVeranstalter{&PnlSchau, "EdVeranstalter"};
  ui::TLabel LJsonNr{&PnlSchau, "LJsonNr"};
  ui::TPanel PnlNummer{this, "PnlNummer"};
  ui::TLabel LAusnr{&PnlNummer, "LAusnr"};
  ui::TEdit EdAusnr{&PnlNummer, "EdAusnr"};
  ui::TButton BtnAusNr{&PnlNummer, "BtnAusNr"};
  ui::TButton BtnHilfeAusNr{&PnlNummer, "BtnHilfeAusNr"};
  ui::TLabel LAbtNr{&PnlNummer, "LAbtNr"};
  ui::TEdit EdAbtNr{&PnlNummer, "EdAbtNr"};
  ui::TEdit EdAbtText{&PnlNummer, "EdAbtText"};
  ui::TButton BtnAbteilungen{&PnlNummer, "BtnAbteilungen"};
  ui::TPanel PnlAdresse{this, "PnlAdresse"};
  ui::TLabel LName{&PnlAdresse, "LName"};
  ui::TEdit EdName{&PnlAdresse, "EdName"};
  ui::TLabel LVorname{&PnlAdresse, "LVorname"};
  ui::TEdit EdVorname{&PnlAdresse, "EdVorname"};
  ui::TButton BtnSuchen{&PnlAdresse, "BtnSuchen"};
  ui::TButton BtnKeiner{&PnlAdresse, "BtnKeiner"};
  ui::TLabel LStrasse{&PnlAdresse, "LStrasse"};
  ui::TEdit EdStrasse{&PnlAdresse, "EdStrasse"};
  ui::TLabel LLand{&PnlAdresse, "LLand"};
  ui::TEdit EdLand{&PnlAdresse, "EdLand"};
  ui::TLabel LLandname{&PnlAdresse, "LLandname"};
  ui::TButton BtnLand{&PnlAdresse, "BtnLand"};
  ui::TLabel LPLZOrt{&PnlAdresse, "LPLZOrt"};
  ui::TEdit EdPLZ{&PnlAdresse, "EdPLZ"};
  ui::TEdit EdOrt{&PnlAdresse, "EdOrt"};
  ui::TLabel LTelefon{&PnlAdresse, "LTelefon"};
  ui::TEdit EdTelefon{&PnlAdresse, "EdTelefon"};
  ui::TLabel LEMail{&PnlAdresse, "LEMail"};
  ui::TEdit EdEMail{&PnlAdresse, "EdEMail"};
  ui::TLabel LBankname{&PnlAdresse, "LBankname"};
  ui::TEdit EdBankname{&PnlAdresse, "EdBankname"};
  ui::TLabel LIBAN{&PnlAdresse, "LIBAN"};
  ui::TEdit EdIBAN{&PnlAdresse, "EdIBAN"};
  ui::TEdit EdBLZ{&PnlAdresse, "EdBLZ"};
  ui::TEdit EdKontoNr{&PnlAdresse, "EdKontoNr"};
  ui::TLabel LKontoinhaber{&PnlAdresse, "LKontoinhaber"};
  ui::TEdit EdKontoinhaber{&PnlAdresse, "EdKontoinhaber"};
  ui::TLabel LRegVetNr{&PnlAdresse, "LRegVetNr"};
  ui::TEdit EdRegVetNr{&PnlAdresse, "EdRegVetNr"};
  ui::TPanel PnlKosten{this, "PnlKosten"};
  ui::TLabel LKatalog{&PnlKosten, "LKatalog"};
  ui::TEdit EdKatalog{&PnlKosten, "EdKatalog"};
  ui::TLabel LUnkosten{&PnlKosten, "LUnkosten"};
  ui::TEdit EdUnkosten{&PnlKosten, "EdUnkosten"};
  ui::TLabel LStandgeld{&PnlKosten, "LStandgeld"};
  ui::TEdit EdStandgeld{&PnlKosten, "EdStandgeld"};
  ui::TButton BtnHilfePruefsumme{&PnlKosten, "BtnHilfePruefsumme"};
  ui::TLabel LStiftGesamt{&PnlKosten, "LStiftGesamt"};
  ui::TEdit EdStiftGesamt{&PnlKosten, "EdStiftGesamt"};
  ui::TButton BtnStiftVW{&PnlKosten, "BtnStiftVW"};
  ui::TButton BtnHilfeStiftung{&PnlKosten, "BtnHilfeStiftung"};
  ui::TLabel LDivK{&PnlKosten, "LDivK"};
  ui::TLabel LDivK1{&PnlKosten, "LDivK1"};
  ui::TEdit EdDivK1{&PnlKosten, "EdDivK1"};
  ui::TLabel LDivK2{&PnlKosten, "LDivK2"};
  ui::TEdit EdDivK2{&PnlKosten, "EdDivK2"};
  ui::TLabel LDivK3{&PnlKosten, "LDivK3"};
  ui::TEdit EdDivK3{&PnlKosten, "EdDivK3"};
  ui::TLabel LDivK4{&PnlKosten, "LDivK4"};
  ui::TEdit EdDivK4{&PnlKosten, "EdDivK4"};
  ui::TLabel LDivK5{&PnlKosten, "LDivK5"};
  ui::TEdit EdDivK5{&PnlKosten, "EdDivK5"};
  ui::TLabel LZahlart{&PnlKosten, "LZahlart"};
  ui::TEdit EdZahlart{&PnlKosten, "EdZahlart"};
  ui::TLabel LSachestattE{&PnlKosten, "LSachestattE"};
  ui::TEdit EdSachestattE{&PnlKosten, "EdSachestattE"};
  ui::TLabel LVer_Nr{&PnlKosten, "LVer_Nr"};
  ui::TEdit EdVer_Nr{&PnlKosten, "EdVer_Nr"};
  ui::TEdit EdVereinname{&PnlKosten, "EdVereinname"};
  ui::TButton BtnHilfeVereine{&PnlKosten, "BtnHilfeVereine"};
  ui::TPanel PnlKnoepfe{this, "PnlKnoepfe"};
  ui::TButton BtnSpeichern{&PnlKnoepfe, "BtnSpeichern"};
  ui::TButton BtnLoeschen{&PnlKnoepfe, "BtnLoeschen"};
  ui::TButton BtnAbbrechen{&PnlKnoepfe, "BtnAbbrechen"};
  ui::TButton BtnEnde{&PnlKnoepfe, "BtnEnde"};

  // The hand-overs to the animal, championship, donations and e-mail windows.
  int FAusnr = 0;
  std::string FName, FVorname;
  bool FMeldungVorhanden = false;
  std::string FJugend = "N";
  std::string FMitMeisterschaft = "N";
  TGebuehren FGebuehren;
  std::array<std::string, 9> FAbtNr;
  float FSummeErrechnet = 0;
  float FSummeLautBogen = 0;
  float FMeisterBetrag = 0;
  float FStiftSumme = 0;
  float FStiftGespeichert = 0;
  bool FAdresseBekannt = false;
  bool FGespeichert = false;
  bool FStiftungenGezeigt = false;
  std::string FJahr;
  // The exhibitor's address-book ID (the address pick list's FAdrNr in the original hand-over).
  int FAdrNr = 0;
  std::string FAusstellung, FVeranstalter;

  // Where the form's other windows are reached; the program wires them. Each is shown modally.
  std::function<void()> ShowChampionships, ShowAnimals, ShowDonations;
  // The department picker (the show's TFAbteilung in pick mode): the chosen ABTNR, empty when
  // none was chosen.
  std::function<std::string()> PickDepartment = PickDepartmentOfShow;

  void FormShow();
  void FormClose();
  void EdAusnrExit();
  void EdAbtNrExit();
  void BtnAbteilungenClick();
  void EdVornameExit();
  void BtnSuchenClick();
  void BtnKeinerClick();
  void EdLandExit();
  void BtnLandClick();
  void EdVer_NrDblClick();
  void EdKostenKeyPress(ui::TEdit& field, char32_t& key, ui::TControl& next);
  void EdEMailExit();
  void EdIBANExit();
  void EdKatalogExit(ui::TEdit& field);
  void EdSachestattEExit();
  void BtnStiftVWClick();
  void BtnSpeichernClick();
  void BtnLoeschenClick();
  void BtnAbbrechenClick();
  void BtnEndeClick();

  static constexpr const char* kWriteError = "Fehler beim Schreiben der Ausstellerdaten";
  static constexpr const char* kDeleteError = "Fehler beim Löschen der Ausstellerdaten";

 private:
  void MaskeLeeren();
  // The mask emptied for the next form and the focus in "Melde-Nummer" (after saving, deleting
  // and cancelling); with `department` the department is emptied too.
  void NextForm(bool department);
  // The focus leaves `field` because the form is put aside: "Abbrechen" or "Ende" takes it and
  // will close the form, or the mask is being emptied. The fields' checks and the address search
  // do not run then.
  bool Discarding(ui::TEdit& field);
  // The focus leaves a field for a button (during the field's exit): the exits that move the
  // focus on leave it there, so that the button's click goes through.
  bool LeftForAButton() const;
  void ClearDepartment();
  void ClearAddress();
  // Takes the address book's row over; with `focus` the focus goes on to the registration number.
  void LoadAddress(int id, bool focus = true);
  // The address pick list; with `focus` the focus goes where its outcome leads.
  void AdressListe(bool focus = true);
  void Nachschlagen();
  bool ReadDepartment(const std::string& abtnr);
  void StiftungenSummieren();
  bool DonationsChanged() const;
  bool DonationsUnsaved();
  TEntryAddress Adresse() const;
  TEntryHeader Kopf() const;

  TFFn& Fn();

  TSqlExecutor& executor_;
  TEntryHeaderStore store_;
  std::unique_ptr<TFFn> own_fn_;
  bool clearing_ = false;
  // Counts the forms shown: each lookup of a number and each emptying of the mask.
  unsigned shown_ = 0;
  // The button whose click the entry number, left for it, looked a form up for: its click stops.
  const ui::TControl* click_stopped_ = nullptr;
  // The field last left without its check for "Abbrechen" or "Ende" while the form stays open.
  ui::TEdit* unchecked_ = nullptr;
};

inline TFAuskopf* FAuskopf = nullptr;

}  // namespace kw
