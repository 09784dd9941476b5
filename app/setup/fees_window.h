// TFKonda1: "Verwalten der Ausstellungsgebühren in EURO und der Steuerungsdaten für diese
// Ausstellung", the single row of KONDA1: the fees of the entry forms, up to ten further fees
// (only the first five shown; the hidden ones are written back as loaded), the commission on
// animal sales, the next buyer number and the catalogued flag.
//
// The row is saved whenever the window closes. A field changed since loading is saved through
// its check: when it refuses the text (an amount that cannot be read or lies above 99, a buyer
// number that is not one), the platform's conversion message names it and the row keeps its
// previous values. "Speichern + Beenden" asked from a field runs that field's check first and
// stays in the field it refuses.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/core/sql_executor.h"
#include "app/setup/setup_store.h"
#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TFKonda1 : public ui::TForm {
 public:
  explicit TFKonda1(TSqlExecutor& executor);
  ~TFKonda1() override;
  const char* ClassName() const override { return "TFKonda1"; }

  ui::TPanel PnlFelder{this, "PnlFelder"};
  ui::TGroupBox GBSenioren{&PnlFelder, "GBSenioren"};
  ui::TGroupBox GBJugend{&PnlFelder, "GBJugend"};
  ui::TGroupBox GBMeisterschaften{&PnlFelder, "GBMeisterschaften"};
  ui::TGroupBox GBDiverse{&PnlFelder, "GBDiverse"};
  ui::TMemo MDiverse{&GBDiverse, "MDiverse"};
  ui::TGroupBox GBSteuerung{&PnlFelder, "GBSteuerung"};
  ui::TLabel LAusnr{&GBSteuerung, "LAusnr"};
  ui::TEdit EdAusnr{&GBSteuerung, "EdAusnr"};
  ui::TButton BtnHilfeMeldeNr{&GBSteuerung, "BtnHilfeMeldeNr"};
  ui::TLabel LProvTVK{&GBSteuerung, "LProvTVK"};
  ui::TEdit EdProvTVK{&GBSteuerung, "EdProvTVK"};
  ui::TLabel LProzent{&GBSteuerung, "LProzent"};
  ui::TButton BtnHilfeTVK{&GBSteuerung, "BtnHilfeTVK"};
  ui::TLabel LKatalogisiert{&GBSteuerung, "LKatalogisiert"};
  ui::TEdit EdKatalogisiert{&GBSteuerung, "EdKatalogisiert"};
  ui::TButton BtnHilfeKatalogisiert{&GBSteuerung, "BtnHilfeKatalogisiert"};
  ui::TButton BtnOK{this, "BtnOK"};

  // The amount field of a KONDA1 column (EdKaefig for KAEFIG_DM ..., EdDivk1 for DIVK1_DM,
  // EdProvTVK for PROV_TVK), and the name field of a further fee (EdDivk1Text ...).
  ui::TEdit& Betrag(const std::string& column);
  ui::TEdit& Bezeichnung(int fee);

  void FormShow();
  void FormClose();
  void BtnOKClick();
  void VK2NK2(ui::TEdit& field);
  void EdAusnrExit();
  void EdKatalogisiertEnter();
  void EdKatalogisiertExit();
  void BtnHilfeMeldeNrClick();
  void BtnHilfeTVKClick();
  void BtnHilfeKatalogisiertClick();

 private:
  ui::TEdit& AmountField(ui::TWinControl& group, int row, const std::string& column, const std::string& name,
                         const std::string& caption);
  // The amount fields and the buyer number: their check on leaving or saving, with the warning
  // sound and the focus back in the field when it refuses; true when the field takes its text.
  bool Accepts(ui::TEdit& field);
  // Why `field`'s check refuses its text: one message, in the words of the other number fields.
  std::string Refusal(const ui::TEdit& field) const;
  // The checked field among `control`'s, or nullptr.
  ui::TEdit* CheckedField(ui::TControl* control);
  std::vector<std::unique_ptr<ui::TControl>> own_;
  // What each checked field showed after loading.
  std::map<const ui::TEdit*, std::string> loaded_texts_;
  std::map<std::string, ui::TEdit*> amounts_;
  std::vector<ui::TEdit*> names_;
  TShowSetupStore store_;
  bool loaded_ = false;
};

inline TFKonda1* FKonda1 = nullptr;

// The help text that sends the user to the project description, with the document's name in the
// second line and the description folder as it lies on this machine.
std::vector<std::string> DescriptionHint(const std::string& document);

}  // namespace kw
