#include "app/entries/animal_window.h"

#include <exception>

#include "app/core/help_dialogs.h"
#include "app/core/message_box.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/float_format.h"
#include "platform/ui/application.h"

namespace kw {
namespace {

const char* const kHeadings[] = {"LKZ",
                                 "Käfig-Nr",
                                 "Pos",
                                 "1,0j",
                                 "1,0a",
                                 "0,1j",
                                 "0,1a",
                                 "         R a s s e",
                                 "         F a r b e",
                                 "Vk-Preis",
                                 "Standgeld"};
const int kWidths[] = {25, 50, 25, 28, 28, 28, 28, 180, 180, 50, 50};

}  // namespace

TFAuspos::TFAuspos(TSqlExecutor& executor, TFAuskopf& header)
    : ui::TForm("FAuspos"),
      executor_(executor),
      header_(header),
      store_(executor),
      breeds_(executor) {
  SetCaption("Erfassen der A-Bögen -Tierdaten-");
  SetPosition(ui::poScreenCenter);
  SetWidth(900);
  SetHeight(640);
  PnlKopf.SetAlign(ui::alTop);
  PnlKopf.SetLayoutKind(ui::lkRow);
  for (ui::TEdit* e : {&EdName, &EdVorname, &EdAusnr}) e->SetReadOnly(true);
  PnlRasse.SetAlign(ui::alTop);
  PnlRasse.SetLayoutKind(ui::lkRow);
  EdSuchRasse_Text.SetMaxLength(40);
  EdSuchRasse_Text.SetHint("Rassename (Teil reicht)");
  BtnRasseSuchen.SetCaption("Suchen mit Beginn des Rassenamens");
  BtnRasseFragmentSuchen.SetCaption("Suchen mit einem Teil des Namens");
  EdFarbe_Text.SetReadOnly(true);
  EdFarbe_Text.SetMaxLength(40);
  BtnFarbeSuchen.SetCaption("zur Farbauswahl");
  for (ui::TEdit* e : {&EdSuchGruppe, &EdSuchRasse, &EdSuchFarbe}) {
    e->SetMaxLength(3);
    e->SetVisible(false);
  }
  EdSuchGruppe.SetHint("2-stelliger Schlüssel");
  EdSuchRasse.SetHint("3-stelliger Schlüssel");
  BtnDirektSuchen.SetCaption("S&uchen");
  BtnDirektSuchen.SetVisible(false);
  PnlSpalte.SetAlign(ui::alTop);
  PnlSpalte.SetLayoutKind(ui::lkRow);
  EdSpalte.SetMaxLength(1);
  EdSpalte.SetHint("1 bis 4, V=Voliere,Z=Ziergeflügel,S=Stamm,F=neue Farbe, R=neue Rasse");
  EdAnzahl.SetMaxLength(1);
  EdAnzahl.SetHint("Anzahl der gleichen Geschlechter (max.9)");
  BtnHilfeSpalte.SetCaption("Info zu: Spalte X Anzahl");
  BtnUebernehmen.SetCaption("Übernehmen");
  SGrdAuspos.SetAlign(ui::alClient);
  SGrdAuspos.SetColCount(11);
  SGrdAuspos.SetFixedCols(0);
  SGrdAuspos.Options().Editing = true;
  SGrdAuspos.SetRowCount(kPositionGridRows + 1);
  SGrdAuspos.SetHint(
      "wird in die Spalte LKZ ein 'L' eingetragen, wird diese Zeile, nach Drücken von 'Fertig' "
      "gelöscht");
  for (int c = 0; c < 11; ++c) {
    SGrdAuspos.SetCells(c, 0, kHeadings[c]);
    SGrdAuspos.SetColWidths(c, kWidths[c]);
  }
  BtnFertig.SetAlign(ui::alBottom);
  BtnFertig.SetCaption("&Bogen ist fertig");

  OnShow = [this](ui::TObject&) { FormShow(); };
  OnCloseQuery = [this](ui::TObject&, bool& can_close) { can_close = FormCloseQuery(); };
  BtnDirektSuchen.OnClick = [this](ui::TObject&) { BtnDirektSuchenClick(); };
  EdSpalte.OnKeyPress = [this](ui::TObject&, char32_t& key) { EdSpalteKeyPress(key); };
  EdAnzahl.OnKeyPress = [this](ui::TObject&, char32_t& key) {
    BtnUebernehmen.SetEnabled(key >= U'1' && key <= U'9');
  };
  BtnUebernehmen.OnClick = [this](ui::TObject&) { BtnUebernehmenClick(); };
  BtnFertig.OnClick = [this](ui::TObject&) { BtnFertigClick(); };
  BtnHilfeSpalte.OnClick = [](ui::TObject&) { TFHilfe_Spalte().ShowModal(); };
  if (!FAuspos) FAuspos = this;
}

TFAuspos::~TFAuspos() {
  if (FAuspos == this) FAuspos = nullptr;
}

void TFAuspos::FormShow() {
  finished_ = false;
  EdName.SetText(header_.FName);
  EdVorname.SetText(header_.FVorname);
  EdAusnr.SetText(std::to_string(header_.FAusnr));
  for (ui::TEdit* e : {&EdSuchRasse_Text, &EdFarbe_Text, &EdSuchGruppe, &EdSuchRasse, &EdSuchFarbe,
                       &EdSpalte, &EdAnzahl})
    e->SetText("");
  for (int r = 1; r <= kPositionGridRows; ++r)
    for (int c = 0; c < 11; ++c) SGrdAuspos.SetCells(c, r, "");
  if (header_.FMeldungVorhanden) {
    int r = 1;
    for (const TStoredPosition& p : store_.Load(header_.FAusnr)) {
      if (r > kPositionGridRows) break;
      SGrdAuspos.SetCells(kKaefig, r, std::to_string(p.kaefignr) + p.kaefigalpha);
      SGrdAuspos.SetCells(kPos, r, std::to_string(p.posnr));
      SGrdAuspos.SetCells(SignColumn(p.code), r, SignOf(p.code));
      SGrdAuspos.SetCells(kRasse, r, p.breed_text);
      SGrdAuspos.SetCells(kFarbe, r, p.colour_text);
      SGrdAuspos.SetCells(kVkPreis, r, std::to_string(p.vk_preis));
      SGrdAuspos.SetCells(kStandgeld, r, rtl::FloatToStrF(p.standgeld, rtl::ffFixed, 15, 2));
      ++r;
    }
  }
  BtnUebernehmen.SetEnabled(false);
  EdSuchRasse_Text.SetFocus();
}

bool TFAuspos::RasseNachschlagen() {
  const auto breed = breeds_.FindBreed(EdSuchGruppe.Text(), EdSuchRasse.Text());
  if (!breed) {
    ui::ShowMessage("Rasse nicht gefunden");
    EdSuchRasse.SetText("");
    EdSuchRasse_Text.SetText("");
    return false;
  }
  EdSuchRasse_Text.SetText(breed->name);
  cage_size_ = breed->cage_size;
  group_text_ = breeds_.GroupName(EdSuchGruppe.Text()).value_or("");
  return true;
}

bool TFAuspos::FarbeNachschlagen() {
  const auto colour =
      breeds_.FindColour(EdSuchGruppe.Text(), EdSuchRasse.Text(), EdSuchFarbe.Text());
  if (!colour) {
    ui::ShowMessage("Farbe nicht gefunden");
    EdSuchFarbe.SetText("");
    EdFarbe_Text.SetText("");
    return false;
  }
  EdFarbe_Text.SetText(colour->name);
  return true;
}

void TFAuspos::BtnDirektSuchenClick() {
  EdSpalte.SetFocus();
  if (RasseNachschlagen()) FarbeNachschlagen();
}

void TFAuspos::EdSpalteKeyPress(char32_t& key) {
  if (key >= U'a' && key <= U'z' && std::u32string(U"aefglprsvz").find(key) != std::u32string::npos)
    key = key - U'a' + U'A';
  if (key == U'F' || key == U'-') {
    EdSuchFarbe.SetText("");
    EdFarbe_Text.SetText("");
    BtnFarbeSuchen.SetFocus();
  } else if (key == U'R' || key == U'*' || key == U'G' || key == U'/') {
    for (ui::TEdit* e : {&EdSuchFarbe, &EdSuchRasse, &EdFarbe_Text, &EdSuchRasse_Text})
      e->SetText("");
    if (key == U'G' || key == U'/') EdSuchGruppe.SetText("");
    EdSuchRasse_Text.SetFocus();
  }
}

void TFAuspos::BtnUebernehmenClick() {
  // A breed or colour not found takes nothing over.
  if (!RasseNachschlagen() || !FarbeNachschlagen()) return;
  const std::string code = EdSpalte.Text();
  if (!IsPositionCode(code)) {
    ShowNR({"Eintrag im Feld Spalte ist falsch"});
    EdSpalte.SetFocus();
    EdSpalte.SelectAll();
    return;
  }
  int first = 1;
  while (first <= kPositionGridRows && !SGrdAuspos.Cells(kPos, first).empty()) ++first;
  int count = 0;
  if (!rtl::TryStrToInt(EdAnzahl.Text(), count)) {
    ui::Beep();
    EdAnzahl.SetFocus();
    return;
  }
  if (count < 1) return;
  if (first + count - 1 > kPositionGridRows) {
    ShowNR({"Der Bogen hat nur " + std::to_string(kPositionGridRows) + " Zeilen: es können noch " +
            std::to_string(kPositionGridRows - first + 1) + " Positionen übernommen werden"});
    EdAnzahl.SetFocus();
    return;
  }
  TTakeOver t;
  t.ausnr = header_.FAusnr;
  t.first_row = first;
  t.count = count;
  t.code = code;
  t.department = PositionDepartment(code, header_.EdAbtNr.Text(), header_.FAbtNr);
  t.group = EdSuchGruppe.Text();
  t.breed = EdSuchRasse.Text();
  t.colour = EdSuchFarbe.Text();
  t.group_text = group_text_;
  t.breed_text = EdSuchRasse_Text.Text();
  t.colour_text = EdFarbe_Text.Text();
  t.cage_size = cage_size_;
  t.name = header_.FName;
  t.vorname = header_.FVorname;
  t.fee = CageFee(header_.FGebuehren, rtl::StrToIntDef(t.group, 0), SignOf(code) == "X" ? "" : code,
                  header_.FJugend == "J");
  try {
    store_.TakeOver(t);
  } catch (const std::exception& e) {
    ui::ShowMessage("Die Positionen konnten nicht gespeichert werden\n" + std::string(e.what()));
    return;  // nothing in the table, nothing in the grid
  }
  for (int r = first; r < first + count; ++r) {
    SGrdAuspos.SetCells(kPos, r, std::to_string(r));
    SGrdAuspos.SetCells(SignColumn(code), r, SignOf(code));
    SGrdAuspos.SetCells(kRasse, r, t.breed_text);
    SGrdAuspos.SetCells(kFarbe, r, t.colour_text);
    SGrdAuspos.SetCells(kStandgeld, r, rtl::FloatToStrF(t.fee, rtl::ffFixed, 15, 2));
  }
  EdSpalte.SetText("");
  EdAnzahl.SetText("");
  EdSpalte.SetFocus();
  BtnUebernehmen.SetEnabled(false);
}

bool TFAuspos::BogenSpeichern() {
  std::vector<TPositionCells> rows(kPositionGridRows);
  for (int r = 1; r <= kPositionGridRows; ++r)
    for (int c = 0; c < 11; ++c) rows[r - 1][c] = SGrdAuspos.Cells(c, r);
  const TGridCheck check = CheckPositionGrid(rows);
  for (std::size_t i = 0; i < check.positions.size() + (check.refusal ? 1 : 0) && i < rows.size();
       ++i)
    for (int c = 0; c < 11; ++c) SGrdAuspos.SetCells(c, static_cast<int>(i) + 1, rows[i][c]);
  if (check.refusal) {
    if (check.refusal->beep) {
      ui::Beep();
      ui::ShowMessage(check.refusal->message);
    } else {
      ShowNR({check.refusal->message});
    }
    SGrdAuspos.SelectCell(check.refusal->column, check.refusal->row);
    SGrdAuspos.SetFocus();
    return false;
  }
  const TFormTotals totals{header_.FAusnr,         header_.FName,           header_.FVorname,
                           header_.FJugend == "J", header_.FSummeErrechnet, header_.FMeisterBetrag};
  TFinishedForm done;
  try {
    done = store_.Finish(totals, check.positions, header_.FGebuehren);
  } catch (const std::exception& e) {
    ui::ShowMessage("Die Tierdaten konnten nicht gespeichert werden\n" + std::string(e.what()));
    return false;
  }
  for (std::size_t i = 0; i < done.refused_deletions.size(); ++i)
    ShowNR({"nach Erfassung der Bewertungen können nur die Positionen mit der Käfig-Nr 1 bis 10 "
            "gelöscht werden"},
           ui::clRed);
  header_.FSummeErrechnet = done.summe_errechnet;
  const double declared = Cents(header_.FSummeLautBogen);
  const double computed = Cents(done.summe_errechnet);
  if (declared != computed)
    ui::ShowMessage("Differenz beim Standgeld: " +
                    rtl::FloatToStrF(declared - computed, rtl::ffFixed, 8, 2) + " €");
  for (int r = 1; r <= kPositionGridRows; ++r)
    for (int c = 0; c < 11; ++c) SGrdAuspos.SetCells(c, r, "");
  if (!FEMail.empty() && ShowEMail) ShowEMail(header_.FAusnr, FEMail);
  return true;
}

bool TFAuspos::FormCloseQuery() {
  if (finished_) return true;
  finished_ = BogenSpeichern();
  return finished_;
}

void TFAuspos::BtnFertigClick() {
  Close();
}

}  // namespace kw
