/*
 * Shows the fees and control data of a show and writes them back when the window closes. Each
 * amount edit is registered in amounts_ under its column name, and that map drives loading,
 * checking and saving alike. Leaving a field and the save button both go through Accepts, while
 * the write itself hangs on the close, where FormClose checks the changed texts once more. loaded_
 * and loaded_texts_ carry the state from FormShow to FormClose: whether the row was read, and what
 * each checked field held then.
 */
#include "app/setup/fees_window.h"

#include <exception>

#include "app/core/aliases.h"
#include "app/core/help_dialogs.h"
#include "app/masterdata/breed_window_support.h"
#include "app/setup/setup_rules.h"
#include "app/setup/setup_window_support.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/float_format.h"
#include "platform/rtl/paths.h"
#include "platform/ui/application.h"

namespace kw {
// Builds the lines shared by the two help buttons that point to a project document; only the
// document's name differs.
std::vector<std::string> DescriptionHint(const std::string& document) {
  return {"Bitte lesen Sie die ausführliche Beschreibung im Dokument:", "\"" + document + "\" der Projektbeschreibung",
          "Aufgerufen werden kann diese aus dem Hauptformular (1. Maske) oder öffnen Sie folgendes Verzeichnis:",
          rtl::MapPath("C:\\ZRW\\Veradirad\\Beschreibung") +
              ". Dort können die Dokumente zum Projekt geöffnet, gelesen und gedruckt werden."};
}

// Builds the plain fees from a table, the ten free fees in a loop and the control data by hand. An
// amount edit that does not end up in amounts_ is neither loaded nor saved.
TFKonda1::TFKonda1(TSqlExecutor& executor) : ui::TForm("FKonda1"), store_(executor) {
  SetCaption("Verwalten der Ausstellungsgebühren in EURO und der Steuerungsdaten für diese Ausstellung");
  SetPosition(ui::poScreenCenter);
  SetWidth(900);
  SetHeight(620);
  PnlFelder.SetAlign(ui::alClient);
  PnlFelder.SetLayoutKind(ui::lkGrid);
  GBSenioren.SetCaption("Gebühren Senioren");
  GBJugend.SetCaption("Gebühren Jugendgruppe");
  GBMeisterschaften.SetCaption("Gebühren Meisterschaften");
  GBDiverse.SetCaption("Diverse Gebühren");
  GBSteuerung.SetCaption("Steuerungsdaten");
  for (ui::TGroupBox* g : {&GBSenioren, &GBJugend, &GBMeisterschaften, &GBDiverse, &GBSteuerung})
    g->SetLayoutKind(ui::lkGrid);
  Place(GBSenioren, 0, 0);
  Place(GBJugend, 0, 1);
  Place(GBMeisterschaften, 1, 1);
  Place(GBDiverse, 1, 0);
  Place(GBSteuerung, 0, 2);

  const struct {
    ui::TGroupBox* group;
    const char* column;
    const char* name;
    const char* caption;
  } fees[] = {
      {&GBSenioren, "KAEFIG_DM", "EdKaefig", "je Käfig"},
      {&GBSenioren, "VOLIERE_DM", "EdVoliere", "je Voliere"},
      {&GBSenioren, "STAMM_DM", "EdStamm", "je Stamm"},
      {&GBSenioren, "ZIERGEF_DM", "EdZiergef", "je Paar Ziergef"},
      {&GBSenioren, "EIER_DM", "EdEier", "je SatzEier"},
      {&GBSenioren, "NEUZUCHT_DM", "EdNeuzucht", "je Neuzüchtung"},
      {&GBSenioren, "UNKOSTEN_DM", "EdUnkosten", "Kostenbeitrag"},
      {&GBSenioren, "KATALOG_DM", "EdKatalog", "Katalog"},
      {&GBJugend, "JUG_KAEFIG_DM", "EdJugKaefig", "je Käfig"},
      {&GBJugend, "JUG_UNKOSTEN_DM", "EdJugUnkosten", "Kostenbeitrag"},
      {&GBJugend, "JUG_KATALOG_DM", "EdJugKatalog", "Katalog"},
      {&GBMeisterschaften, "DEUTSCHM_DM", "EdDeutschM", "Deutsche-MS"},
      {&GBMeisterschaften, "LANDM_DM", "EdLandM", "Landes-MS"},
      {&GBMeisterschaften, "JUGM_DM", "EdJugM", "Jugend-MS"},
  };
  // Next free row of each group, starting at 0: KAEFIG_DM gets row 0 and VOLIERE_DM row 1, while
  // JUG_KAEFIG_DM begins at 0 again in its own group.
  std::map<ui::TWinControl*, int> rows;
  for (const auto& f : fees) AmountField(*f.group, rows[f.group]++, f.column, f.name, f.caption);

  auto heading_name = std::make_unique<ui::TLabel>(&GBDiverse, "LDivText");
  heading_name->SetCaption("Gebühr-Bezeichnung");
  Place(*heading_name, 0, 0);
  auto heading_amount = std::make_unique<ui::TLabel>(&GBDiverse, "LDivBetrag");
  heading_amount->SetCaption("Betrag");
  Place(*heading_amount, 0, 1);
  // own_ keeps the controls created at run time alive; amounts_ and names_ hold only plain
  // pointers to them.
  own_.push_back(std::move(heading_name));
  own_.push_back(std::move(heading_amount));
  // Row 0 holds the headings, so fee i sits in row i. Its name lands at index i - 1 of names_,
  // which Bezeichnung relies on.
  for (int i = 1; i <= 10; ++i) {
    const std::string n = std::to_string(i);
    auto name = std::make_unique<ui::TEdit>(&GBDiverse, "EdDivk" + n + "Text");
    name->SetMaxLength(15);
    name->SetDataColumn(std::string(kAliasShow) + ":KONDA1.DIVK" + n + "_TEXT");
    Place(*name, i, 0, 160);
    auto amount = std::make_unique<ui::TEdit>(&GBDiverse, "EdDivk" + n);
    Place(*amount, i, 1, 80);
    // The handler captures the edit itself, not the local pointer, which is moved into own_ below;
    // the edit's address survives that move.
    ui::TEdit& a = *amount;
    a.OnExit = [this, &a](ui::TObject&) { VK2NK2(a); };
    // Fees 6 to 10 are kept, not shown.
    if (i > 5) {
      name->SetVisible(false);
      amount->SetVisible(false);
    }
    // Hidden fees are registered as well, so a close writes their loaded values back. The pointers
    // must be taken before the moves below empty the locals.
    amounts_["DIVK" + n + "_DM"] = amount.get();
    names_.push_back(name.get());
    own_.push_back(std::move(name));
    own_.push_back(std::move(amount));
  }
  MDiverse.SetLayoutCell(11, 0, 2);
  MDiverse.SetHeight(130);
  YellowNote(MDiverse, {"Für jede hier erfasste Gebühr kann", "beim Erfassen der Meldebögen ein",
                        "Multiplikator 1,2 usw. eingegeben", "werden. Text z.B.", "Katalogversand", "Züchterabend",
                        "usw.", "(max. 15 Zeichen je Zeile)"});

  LAusnr.SetCaption("nächste zu vergebende Käufer-Nummer");
  // Four digits match the highest buyer number, 9999, named in Refusal.
  EdAusnr.SetMaxLength(4);
  BtnHilfeMeldeNr.SetCaption("?");
  LProvTVK.SetCaption("Prozentsatz für Provision Tierverkauf");
  LProzent.SetCaption("%");
  LKatalogisiert.SetCaption("Diese Ausstellung ist bereits katalogisiert ?");
  EdKatalogisiert.SetHint("J=Ja N=Nein");
  EdKatalogisiert.SetMaxLength(1);
  EdKatalogisiert.SetDataColumn(std::string(kAliasShow) + ":KONDA1.KATALOGISIERT");
  // The colour tests compare with "J" alone, so a typed "j" has to become a capital.
  EdKatalogisiert.SetCharCase(ui::ecUpperCase);
  BtnHilfeTVK.SetCaption("?");
  BtnHilfeKatalogisiert.SetCaption("?");
  // Tab passes over the help buttons and goes from the buyer number straight to the commission.
  for (ui::TButton* b : {&BtnHilfeMeldeNr, &BtnHilfeTVK, &BtnHilfeKatalogisiert}) b->SetTabStop(false);
  Place(LAusnr, 0, 0);
  Place(EdAusnr, 0, 1, 60);
  Place(BtnHilfeMeldeNr, 0, 2);
  Place(LProvTVK, 1, 0);
  Place(EdProvTVK, 1, 1, 60);
  Place(LProzent, 1, 2);
  Place(BtnHilfeTVK, 1, 3);
  Place(LKatalogisiert, 2, 0);
  Place(EdKatalogisiert, 2, 1, 30);
  Place(BtnHilfeKatalogisiert, 2, 2);
  // This edit is a member and not in own_, but is loaded, checked and saved with the other
  // amounts.
  amounts_["PROV_TVK"] = &EdProvTVK;
  EdProvTVK.OnExit = [this](ui::TObject&) { VK2NK2(EdProvTVK); };

  BtnOK.SetCaption("&Speichern + Beenden");
  BtnOK.SetAlign(ui::alBottom);
  BtnOK.SetHeight(32);
  BtnOK.OnClick = [this](ui::TObject&) { BtnOKClick(); };
  EdAusnr.OnExit = [this](ui::TObject&) { EdAusnrExit(); };
  EdKatalogisiert.OnEnter = [this](ui::TObject&) { EdKatalogisiertEnter(); };
  EdKatalogisiert.OnExit = [this](ui::TObject&) { EdKatalogisiertExit(); };
  BtnHilfeMeldeNr.OnClick = [this](ui::TObject&) { BtnHilfeMeldeNrClick(); };
  BtnHilfeTVK.OnClick = [this](ui::TObject&) { BtnHilfeTVKClick(); };
  BtnHilfeKatalogisiert.OnClick = [this](ui::TObject&) { BtnHilfeKatalogisiertClick(); };
  OnShow = [this](ui::TObject&) { FormShow(); };
  // Saving on close gives the button and the title bar the same path to the row.
  OnClose = [this](ui::TObject&, ui::TCloseAction&) { FormClose(); };
  if (!FKonda1) FKonda1 = this;
}

TFKonda1::~TFKonda1() {
  if (FKonda1 == this) FKonda1 = nullptr;
}

// Creates a labelled amount edit and registers it under its column. The name needs a prefix of two
// characters, which the label swaps for "L": "EdKaefig" gives "LKaefig".
ui::TEdit& TFKonda1::AmountField(ui::TWinControl& group, int row, const std::string& column, const std::string& name,
                                 const std::string& caption) {
  auto label = std::make_unique<ui::TLabel>(&group, "L" + name.substr(2));
  label->SetCaption(caption);
  Place(*label, row, 0);
  auto field = std::make_unique<ui::TEdit>(&group, name);
  Place(*field, row, 1, 80);
  ui::TEdit& f = *field;
  f.OnExit = [this, &f](ui::TObject&) { VK2NK2(f); };
  amounts_[column] = field.get();
  own_.push_back(std::move(label));
  own_.push_back(std::move(field));
  return f;
}

// An unknown column throws instead of adding an empty entry, which the loops over amounts_ would
// then dereference.
ui::TEdit& TFKonda1::Betrag(const std::string& column) { return *amounts_.at(column); }

// Fees count from 1 as their columns do: fee 1 is the first entry of names_, fee 10 the last.
ui::TEdit& TFKonda1::Bezeichnung(int fee) { return *names_.at(fee - 1); }

void TFKonda1::FormShow() {
  // Stays false until the whole row is in the fields, so an error halfway through also keeps
  // FormClose from writing.
  loaded_ = false;
  try {
    TColumnValues fees = store_.ReadFees();
    for (auto& [column, field] : amounts_) field->SetText(AmountText(NumberOf(fees[column])));
    for (int i = 1; i <= 10; ++i) Bezeichnung(i).SetText(fees["DIVK" + std::to_string(i) + "_TEXT"]);
    // A blank or unreadable stored number is shown as 0.
    EdAusnr.SetText(rtl::IntToStr(rtl::StrToIntDef(fees["KAEUFERNR"], 0)));
    EdKatalogisiert.SetText(fees["KATALOGISIERT"]);
    loaded_texts_.clear();
    // Taken from the fields and not from the row, because FormClose compares with the field's
    // text, which is the formatted one.
    for (auto& [column, field] : amounts_) loaded_texts_[field] = field->Text();
    loaded_texts_[&EdAusnr] = EdAusnr.Text();
    loaded_ = true;
  } catch (const std::exception& error) {
    ShowWriteError(error);
  }
  // Runs after a failed load too, so the colour follows whatever text the field holds.
  EdKatalogisiert.SetColor(EdKatalogisiert.Text() == "J" ? ui::clRed : ui::clWindow);
}

void TFKonda1::FormClose() {
  // Fields that were never filled from the row must not overwrite it.
  if (!loaded_) return;
  try {
    // A text as loaded is written back as it was; a changed one only as its field's check takes it.
    const auto checked = [this](const ui::TEdit& field) {
      const std::string& text = field.Text();
      // An old value beyond today's limit therefore does not block the other changes: a stored 999
      // left untouched passes, though typing it would be refused.
      if (text == loaded_texts_[&field]) return text;
      const bool buyer = &field == &EdAusnr;
      const auto shown = buyer ? BuyerNumberCheck(text) : kw::VK2NK2(text);
      if (shown) return *shown;
      // Gives up the whole save, since every check runs before SaveFees is called. The handler
      // below shows the text, and the window closes all the same.
      throw rtl::EConvertError(Refusal(field));
    };
    std::map<std::string, double> amounts;
    // The number comes from the checked text, not the typed one: "2,345" passes as "2,35" and is
    // stored as 2.35, and an emptied amount is stored as 0.
    for (const auto& [column, field] : amounts_) amounts[column] = AmountOfField(checked(*field));
    TColumnValues texts;
    for (int i = 1; i <= 10; ++i) texts["DIVK" + std::to_string(i) + "_TEXT"] = Bezeichnung(i).Text();
    const std::string buyer = checked(EdAusnr);
    // An emptied buyer number means 0; it is caught here because StrToInt would throw on an empty
    // text.
    texts["KAEUFERNR"] = rtl::IntToStr(buyer.empty() ? 0 : rtl::StrToInt(buyer));
    texts["KATALOGISIERT"] = EdKatalogisiert.Text();
    store_.SaveFees(amounts, texts);
  } catch (const std::exception& error) {
    // Nothing was written: the row keeps its previous values.
    ShowWriteError(error);
  }
}

void TFKonda1::BtnOKClick() {
  // At the keyboard the save is asked from the field that keeps the focus: its check runs as
  // a click on the button runs it by leaving the field.
  if (ui::TEdit* field = CheckedField(ActiveControl()); field && !Accepts(*field)) return;
  // The write happens in FormClose, which this triggers.
  Close();
}

// Gives the edit if the control has a check of its own, and null for fee names, EdKatalogisiert,
// buttons or no control at all; BtnOKClick then closes without a check.
ui::TEdit* TFKonda1::CheckedField(ui::TControl* control) {
  if (control == &EdAusnr) return &EdAusnr;
  for (auto& [column, field] : amounts_)
    if (field == control) return field;
  return nullptr;
}

// Checks one field and reports whether its value can stand. A taken value is written back in its
// normal form, so "2,345" turns into "2,35" on screen.
bool TFKonda1::Accepts(ui::TEdit& field) {
  const auto shown = &field == &EdAusnr ? BuyerNumberCheck(field.Text()) : kw::VK2NK2(field.Text());
  if (shown) {
    field.SetText(*shown);
    return true;
  }
  ui::ShowMessage(Refusal(field));
  // Comes after the message so that the user is back in the refused field, with its text selected
  // for typing over.
  field.SetFocus();
  field.SelectAll();
  return false;
}

// Works out why a check failed, so it is meant only for a text already refused. For the buyer
// number, "x1" is reported as no integer and 12345 as too large.
std::string TFKonda1::Refusal(const ui::TEdit& field) const {
  const std::string& text = field.Text();
  if (&field == &EdAusnr) {
    int number = 0;
    return rtl::TryStrToInt(text, number) ? "Die Käufer-Nummer " + text + " ist zu groß (höchstens 9999)"
                                          : "'" + text + "' ist kein gültiger Integerwert";
  }
  double amount = 0;
  if (!rtl::TryStrToFloat(text, amount)) return "'" + text + "' ist kein gültiger Gleitkommawert";
  // The column's limit is asked first: 1e308 is reported against 999.999.999,99, while 999 passes
  // that test and is reported against 99.
  const std::string beyond = AmountProblem("Der Betrag " + text, amount);
  return !beyond.empty() ? beyond : "Der Betrag " + text + " ist zu groß (höchstens 99)";
}

// Hides the free function of the same name inside the class, which is why the checks above call
// kw::VK2NK2. The result can be dropped, as Accepts has already dealt with message and focus.
void TFKonda1::VK2NK2(ui::TEdit& field) { Accepts(field); }

void TFKonda1::EdAusnrExit() { Accepts(EdAusnr); }

void TFKonda1::EdKatalogisiertEnter() { EdKatalogisiert.SetColor(ui::clWindow); }

// Only "J" needs a colour here, since entering the field has already set the normal one.
void TFKonda1::EdKatalogisiertExit() {
  if (EdKatalogisiert.Text() == "J") EdKatalogisiert.SetColor(ui::clRed);
}

void TFKonda1::BtnHilfeMeldeNrClick() {
  // ShowModal returns only once the dialog is closed, so a local object lives long enough.
  TFHilfe_Konda1AusNr hilfe;
  hilfe.ShowModal();
}

void TFKonda1::BtnHilfeTVKClick() { Tell(DescriptionHint("Allgemeine Daten verwalten")); }

void TFKonda1::BtnHilfeKatalogisiertClick() { Tell(DescriptionHint("Katalogisierung")); }

}  // namespace kw
