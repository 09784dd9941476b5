// TFReihenfgKomfort: "Katalog-Reihenfolge durch Auswahl der Abteilung, Gruppe, Rasse, Farbe
// verändern". The user picks what to move (a department, group, breed or colour as the order
// keys stand) and then a target: a department alone, or a group, breed or colour with the
// option "vor"/"hinter"; the chosen rows get the order keys next to the target. A refused option
// leaves no option chosen.
#pragma once

#include <string>

#include "app/catalogue/order_changes.h"
#include "app/catalogue/order_key_lists.h"
#include "app/core/sql_executor.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

// Keeps each choice twice: as keys in the F... strings, which drive the move, and as texts in the
// read-only edits. Both are written together through Side and Pick, but Option changes only the
// key, so the edit goes on showing the target that was clicked.
class TFReihenfgKomfort : public ui::TForm {
 public:
  explicit TFReihenfgKomfort(TSqlExecutor& executor);
  ~TFReihenfgKomfort() override;
  const char* ClassName() const override { return "TFReihenfgKomfort"; }

  // Declared before the grids because they are bound to its data sources: members are destroyed in
  // reverse order, so the grids go first.
  TOrderKeyLists Lists;
  ui::TMemo MAnleitung{this, "MAnleitung"};
  ui::TPanel PnlListen{this, "PnlListen"};
  ui::TDBGrid DBGridAbteilung{&PnlListen, "DBGridAbteilung"};
  ui::TDBGrid DBGridGruppe{&PnlListen, "DBGridGruppe"};
  ui::TDBGrid DBGridRasse{&PnlListen, "DBGridRasse"};
  ui::TDBGrid DBGridFarbe{&PnlListen, "DBGridFarbe"};
  ui::TPanel PnlAnzeige{this, "PnlAnzeige"};
  ui::TLabel LVon{&PnlAnzeige, "LVon"};
  ui::TEdit EdAbt_von{&PnlAnzeige, "EdAbt_von"};
  ui::TEdit EdGruppe_von{&PnlAnzeige, "EdGruppe_von"};
  ui::TEdit EdRasse_von{&PnlAnzeige, "EdRasse_von"};
  ui::TEdit EdFarbe_von{&PnlAnzeige, "EdFarbe_von"};
  ui::TLabel LNach{&PnlAnzeige, "LNach"};
  ui::TEdit EdAbt_nach{&PnlAnzeige, "EdAbt_nach"};
  ui::TEdit EdGruppe_nach{&PnlAnzeige, "EdGruppe_nach"};
  ui::TEdit EdRasse_nach{&PnlAnzeige, "EdRasse_nach"};
  ui::TEdit EdFarbe_nach{&PnlAnzeige, "EdFarbe_nach"};
  // Hidden until the source is confirmed, as the options apply to a target only.
  ui::TPanel Pdavordahinter{this, "Pdavordahinter"};
  ui::TRadioButton RBGruppe_davor{&Pdavordahinter, "RBGruppe_davor"};
  ui::TRadioButton RBGruppe_dahinter{&Pdavordahinter, "RBGruppe_dahinter"};
  ui::TRadioButton RBRasse_davor{&Pdavordahinter, "RBRasse_davor"};
  ui::TRadioButton RBRasse_dahinter{&Pdavordahinter, "RBRasse_dahinter"};
  ui::TRadioButton RBFarbe_davor{&Pdavordahinter, "RBFarbe_davor"};
  ui::TRadioButton RBFarbe_dahinter{&Pdavordahinter, "RBFarbe_dahinter"};
  ui::TPanel PAnzeige{this, "PAnzeige"};
  ui::TLabel LAnzahl1{&PAnzeige, "LAnzahl1"};
  // Shows the progress during a move and the number of moved rows afterwards.
  ui::TLabel LAnzeige{&PAnzeige, "LAnzeige"};
  ui::TLabel LAnzahl2{&PAnzeige, "LAnzahl2"};
  ui::TPanel PnlKnoepfe{this, "PnlKnoepfe"};
  ui::TButton BtnAuswahlOK{&PnlKnoepfe, "BtnAuswahlOK"};
  ui::TButton BtnUmstellen{&PnlKnoepfe, "BtnUmstellen"};
  ui::TButton BtnAbbruch{&PnlKnoepfe, "BtnAbbruch"};
  ui::TButton BtnEnde{&PnlKnoepfe, "BtnEnde"};
  ui::TLabel LSchluessel{&PnlKnoepfe, "LSchluessel"};
  ui::TButton BtnzumRasseKopieren{&PnlKnoepfe, "BtnzumRasseKopieren"};

  // The source keys from department to colour; an empty one means that the level was not chosen.
  std::string FAbtVon, FGruppeVon, FRasseVon, FFarbeVon;
  // The target keys. After an accepted option the last chosen level holds the key from StepKey
  // instead of the clicked one.
  std::string FAbtNach, FGruppeNach, FRasseNach, FFarbeNach;
  // 0 while the source is chosen, 1 while the target is chosen.
  int FPhase = 0;
  // Set by AuswahlPruefen and read straight after it by BtnUmstellenClick.
  bool FFehler = false;
  int FAnzahl = 0;

  void FormShow();
  void FormClose();
  void DBGridAbteilungCellClick();
  void DBGridGruppeCellClick();
  void DBGridRasseCellClick();
  void DBGridFarbeCellClick();
  void BtnAuswahlOKClick();
  void Option(TMoveLevel level, TMoveSide side);
  void BtnUmstellenClick();
  void AuswahlZuruecksetzen();
  void AuswahlPruefen();
  void BtnEndeClick();
  void BtnzumRasseKopierenClick();

 private:
  TKeySide Side();
  void ListClick(int level);
  void Options(bool gruppe, bool rasse, bool farbe);
  void ListColours(ui::TColor color);
  // Held by reference and used for each move, so the executor must outlive the window.
  TSqlExecutor& executor_;
};

// Null while no window is registered, so test it before use.
inline TFReihenfgKomfort* FReihenfgKomfort = nullptr;

}  // namespace kw
