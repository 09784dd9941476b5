// TFAdresse: "Verwalten der Adressen". The user finds an address by name (and first name),
// changes, adds or deletes it. The window is either in mode new (after opening, "Abbruch",
// "Speichern" and "Löschen") or holds a loaded address (after a search found one).
//
// Saving in mode new inserts the address under the next number; with an address loaded it
// writes that address back. "Löschen" deletes only a loaded address: in mode new there is
// nothing the user sees that it could delete. A failed load, save or delete is shown in the
// platform's error box; its transaction is rolled back and the fields keep what the user typed.
#pragma once

#include "app/core/field_routines.h"
#include "app/masterdata/address_book.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TEngineDatabases;

class TFAdresse : public ui::TForm {
 public:
  explicit TFAdresse(TEngineDatabases& databases);
  ~TFAdresse() override;
  const char* ClassName() const override { return "TFAdresse"; }

  ui::TPanel PnlFelder{this, "PnlFelder"};
  ui::TLabel LName{&PnlFelder, "LName"};
  ui::TEdit EdName{&PnlFelder, "EdName"};
  ui::TLabel LVorname{&PnlFelder, "LVorname"};
  ui::TEdit EdVorname{&PnlFelder, "EdVorname"};
  ui::TLabel LStrasse{&PnlFelder, "LStrasse"};
  ui::TEdit EdStrasse{&PnlFelder, "EdStrasse"};
  ui::TLabel LPLZ{&PnlFelder, "LPLZ"};
  ui::TEdit EdPLZ{&PnlFelder, "EdPLZ"};
  ui::TLabel LOrt{&PnlFelder, "LOrt"};
  ui::TEdit EdOrt{&PnlFelder, "EdOrt"};
  ui::TLabel LTelefon{&PnlFelder, "LTelefon"};
  ui::TEdit EdTelefon{&PnlFelder, "EdTelefon"};
  ui::TLabel LEMail{&PnlFelder, "LEMail"};
  ui::TEdit EdEMail{&PnlFelder, "EdEMail"};
  ui::TLabel LBankname{&PnlFelder, "LBankname"};
  ui::TEdit EdBankname{&PnlFelder, "EdBankname"};
  ui::TLabel LIBAN{&PnlFelder, "LIBAN"};
  ui::TEdit EdIBAN{&PnlFelder, "EdIBAN"};
  ui::TLabel LRegVetNr{&PnlFelder, "LRegVetNr"};
  ui::TEdit EdRegVetNr{&PnlFelder, "EdRegVetNr"};
  ui::TLabel LLand{&PnlFelder, "LLand"};
  ui::TEdit EdLand{&PnlFelder, "EdLand"};
  ui::TMemo Memo1{this, "Memo1"};
  ui::TPanel PnlKnoepfe{this, "PnlKnoepfe"};
  ui::TButton BtnSuchen{&PnlKnoepfe, "BtnSuchen"};
  ui::TButton BtnSpeichern{&PnlKnoepfe, "BtnSpeichern"};
  ui::TButton BtnLoeschen{&PnlKnoepfe, "BtnLoeschen"};
  ui::TButton BtnAbbruch{&PnlKnoepfe, "BtnAbbruch"};
  ui::TButton BtnEnde{&PnlKnoepfe, "BtnEnde"};

  // The highest address number plus one (1 in an empty address book); the entry form takes its
  // new exhibitors' numbers here too.
  int NaechsteAdrNr();

  // The number of the loaded address; 0 in mode new.
  int LoadedAdrNr() const { return loaded_; }

  void FormShow();
  void EdVornameExit();
  void EdPLZKeyPress(char32_t& key);
  void EdPLZExit();
  void BtnSuchenClick();
  void BtnSpeichernClick();
  void BtnLoeschenClick();
  void BtnAbbruchClick();
  void BtnEndeClick();

 private:
  // Empties every field: mode new, focus on the name.
  void Neu();
  // Loads the address of this number into the fields (mode loaded); false when it failed.
  bool Laden(int id);
  // The focus is going to "Abbruch" or "Ende": the fields' checks have nothing to do.
  bool Leaving() const;
  // Looks the typed name up in the book: true when it loaded an address (or the look-up failed
  // and said so), false when the book holds none of this name.
  bool LoadKnownName();
  TAddress FromFields() const;

  TAddressBook book_;
  // The IBAN routines for the proposal from bank code and account number.
  TFFn fn_;
  int loaded_ = 0;
  bool leaving_vorname_ = false;
  // While the window empties its fields for a new address.
  bool clearing_ = false;
};

inline TFAdresse* FAdresse = nullptr;

}  // namespace kw
