/*
 * Lets the user pick, edit and store label formats and hands the chosen one to the label reports.
 * Rows come from store_ into rows_ and the grid; picking a row fills the edits, and from then on
 * the edits, not rows_, are what gets computed, stored or applied. FormatOfEdits is the one gate
 * from text to numbers, so every path that computes a size from the edits passes through it first.
 * After each store or delete Reload rereads the table, which keeps rows_ and the grid in step. The
 * hidden DBEdNummer carries the number of the format that a change or a deletion hits.
 */
#include "app/papers/label_formats.h"

#include <algorithm>
#include <exception>

#include "app/core/field_routines.h"
#include "app/core/message_box.h"
#include "app/masterdata/master_data_menu.h"
#include "app/papers/address_labels.h"
#include "app/papers/papers_menu.h"
#include "app/setup/setup_rules.h"
#include "platform/rtl/convert.h"
#include "platform/ui/application.h"

namespace kw {

TFHilfe_Etiketten::TFHilfe_Etiketten()
    : THilfeDialog("FHilfe_Etiketten", "Hilfe zu Endlos-Etiketten", 600, 420,
                   {"Eine Seite Endlospapier, auch Etiketten-Trägerpapier, ist meist 12 Zoll (30,48 cm) lang.",
                    "Die aktuelle Geräteeinstellung des Druckers muss zu dieser Länge passen.",
                    "",
                    "So prüfen oder wählen Sie das Papierformat:",
                    "- In den Druckeinstellungen des Druckertreibers unter \"Erweitert\" das Papierformat",
                    "  wählen, ebenso in den Geräteeinstellungen des Druckers.",
                    "- Jede Änderung mit \"Übernehmen\" und \"OK\" bestätigen.",
                    "",
                    "Gibt es kein passendes Format, legen Sie in den Eigenschaften des Druckservers",
                    "ein neues Formular dieser Größe an und wählen es danach wie oben aus."}) {
  BtnVerstanden.SetCaption("verstanden");
}

namespace {

TFHilfe_Etiketten* help_window = nullptr;

}  // namespace

// Sets captions and grid, then wires the events; nothing is read from the table here, that waits
// for FormShow.
TFAdrAufklFormat::TFAdrAufklFormat(TSqlExecutor& executor) : ui::TForm("FAdrAufklFormat"), store_(executor) {
  SetCaption("Format der Adress-Aufkleber");
  SetPosition(ui::poScreenCenter);
  SetWidth(760);
  SetHeight(660);
  MErklaerung.SetReadOnly(true);
  MErklaerung.SetHeight(110);
  for (const char* line :
       {"Angezeigt werden die Maße des ersten Formats; andere können aus der Liste zur Bearbeitung gewählt werden.",
        "\"Etikettenmaße berechnen\" zeigt Breite und Höhe, \"Neu anlegen\" fügt ein Format hinzu, \"Ändern\" speichert",
        "die Änderungen des gewählten, \"Löschen\" löscht es. Nach \"Zurück\" wird das zuletzt gewählte Format",
        "für den Druck genommen. Der Knopf \"?\" informiert über Endlos-Etiketten für Nadeldrucker."})
    MErklaerung.Lines().Add(line);
  GBTraeger.SetCaption("Etikettenträger");
  PnlTraeger.SetLayoutKind(ui::lkRow);
  RBA4.SetCaption("DIN-A4");
  RBA4.SetChecked(true);
  LOder.SetCaption("oder");
  RBEndlos.SetCaption("Endlos");
  LFontName.SetCaption("Schriftart:");
  EdFontName.SetText("Roman 12cpi");
  LRaender.SetCaption("Seitenränder in mm     maximal 1 Nachkommastelle");
  PnlRaender.SetLayoutKind(ui::lkRow);
  LRoben.SetCaption("oben");
  LRunten.SetCaption("unten");
  LRlinks.SetCaption("links");
  LRrechts.SetCaption("rechts");
  LAnzahl.SetCaption("Anzahl");
  PnlAnzahl.SetLayoutKind(ui::lkRow);
  LSpalten.SetCaption("Spalten (Bahnen)");
  LAnzjeSpalte.SetCaption("Anzahl je Bahn");
  for (ui::TEdit* e : {&EdSpalten, &EdAnzjeSpalte}) e->SetMaxLength(2);
  LErgebnis.SetCaption("Ergebnis:");
  PnlErgebnis.SetLayoutKind(ui::lkRow);
  LBreite.SetCaption("Breite:");
  LHoehe.SetCaption("Höhe:");
  // The sizes are results only, so the user cannot type a width that disagrees with margins and
  // counts.
  for (ui::TEdit* e : {&EdBreite, &EdHoehe}) {
    e->SetReadOnly(true);
    e->SetFontBold(true);
  }
  for (ui::TEdit* e : {&EdRoben, &EdRunten, &EdRlinks, &EdRrechts, &EdSpalten, &EdAnzjeSpalte, &EdBreite, &EdHoehe})
    e->SetWidth(70);
  Berechnen.SetCaption("Etikettenmaße berechnen");
  GBAufkleber.SetCaption("diesen Adressaufkleber");
  BtnNeuAnlage.SetCaption("Neu anlegen");
  BtnAendern.SetCaption("Ändern");
  BtnLoeschen.SetCaption("Löschen");
  LLfd.SetCaption("lfd.                Seitenränder (mm)");
  // The nine columns must match both the titles below and the cells array in Reload, in the same
  // order.
  DBGrid1.SetColCount(9);
  DBGrid1.SetRowCount(2);
  DBGrid1.SetFixedCols(0);
  DBGrid1.SetHeight(160);
  const char* titles[] = {"Nr", "oben", "unten", "links", "rechts", "Spalten", "Anzahl", "Breite", "Höhe"};
  for (int c = 0; c < 9; ++c) DBGrid1.SetCells(c, 0, titles[c]);
  // Hidden, yet needed: BtnAendernClick and BtnLoeschenClick read the number of their row from it.
  DBEdNummer.SetVisible(false);
  PnlUnten.SetLayoutKind(ui::lkRow);
  BtnHilfeEtiketten.SetCaption("?");
  BtnEnde.SetCaption("Zurück");

  Berechnen.OnClick = [this](ui::TObject&) { BerechnenClick(); };
  // Reacts only while the button is the checked one, so that losing the check to RBA4 does not
  // reset the margins.
  RBEndlos.OnClick = [this](ui::TObject&) {
    if (RBEndlos.Checked()) RBEndlosClick();
  };
  RBA4.OnClick = [this](ui::TObject&) {
    if (RBA4.Checked()) RBA4Click();
  };
  BtnNeuAnlage.OnClick = [this](ui::TObject&) { BtnNeuAnlageClick(); };
  BtnAendern.OnClick = [this](ui::TObject&) { BtnAendernClick(); };
  BtnLoeschen.OnClick = [this](ui::TObject&) { BtnLoeschenClick(); };
  BtnEnde.OnClick = [this](ui::TObject&) { BtnEndeClick(); };
  BtnHilfeEtiketten.OnClick = [](ui::TObject&) {
    TFHilfe_Etiketten help;
    help.ShowModal();
  };
  // Only the row matters: whichever cell is picked, the whole format of that row is loaded.
  DBGrid1.OnSelectCell = [this](ui::TObject&, int, int row, bool&) { DBGrid1CellClick(row); };
  // Entering a field empties the shown sizes, because they may no longer fit what is about to be
  // typed. They come back with the next computation.
  for (ui::TEdit* e : {&EdRoben, &EdRunten, &EdRlinks, &EdRrechts, &EdSpalten, &EdAnzjeSpalte})
    e->OnEnter = [this](ui::TObject&) {
      EdBreite.SetText("");
      EdHoehe.SetText("");
    };
  for (ui::TEdit* e : {&EdSpalten, &EdAnzjeSpalte}) e->OnExit = [this, e](ui::TObject&) { EdCountExit(*e); };
  for (ui::TEdit* e : {&EdRoben, &EdRunten}) e->OnExit = [this, e](ui::TObject&) { EdTopBottomExit(*e); };
  for (ui::TEdit* e : {&EdRlinks, &EdRrechts}) e->OnExit = [this, e](ui::TObject&) { EdSideExit(*e); };
  OnShow = [this](ui::TObject&) { FormShow(); };
  (void)help_window;
  // The first window built becomes the global one; the destructor clears the pointer only if it
  // still means this object, so a second instance cannot take it away.
  if (!FAdrAufklFormat) FAdrAufklFormat = this;
}

TFAdrAufklFormat::~TFAdrAufklFormat() {
  if (FAdrAufklFormat == this) FAdrAufklFormat = nullptr;
}

// Shows a message in the FNR window when it exists, otherwise in a plain message box. Both are
// modal, so the caller goes on only after the user has closed it.
void TFAdrAufklFormat::Note(const std::string& text) {
  if (FNR == nullptr) {
    ui::ShowMessage(text);
    return;
  }
  FNR->MNR.Lines().Add(text);
  FNR->ShowModal();
}

// Rereads the table and rebuilds the grid. The edits with margins and counts stay as they are;
// only DBEdNummer moves, to the first format.
void TFAdrAufklFormat::Reload() {
  rows_ = store_.Formats();
  // One header row plus one per format, but at least 2: with no formats a blank row remains below
  // the header. Three formats give 4 rows.
  DBGrid1.SetRowCount(static_cast<int>(rows_.size()) + 1 > 1 ? static_cast<int>(rows_.size()) + 1 : 2);
  // Blanks row 1 first, since on an empty table the loop below writes nothing and the deleted
  // format would stay visible.
  for (int c = 0; c < 9; ++c) DBGrid1.SetCells(c, 1, "");
  for (size_t i = 0; i < rows_.size(); ++i) {
    const TStoredLabelFormat& f = rows_[i];
    // Grid row 0 holds the titles, so rows_[0] stands in row 1; DBGrid1CellClick undoes this
    // shift.
    const int r = static_cast<int>(i) + 1;
    const std::string cells[] = {std::to_string(f.nummer),   LabelMeasure(f.format.top),  LabelMeasure(f.format.bottom),
                                 LabelMeasure(f.format.left), LabelMeasure(f.format.right), std::to_string(f.format.columns),
                                 std::to_string(f.format.rows), LabelMeasure(f.breite),     LabelMeasure(f.hoehe)};
    for (int c = 0; c < 9; ++c) DBGrid1.SetCells(c, r, cells[c]);
  }
  // The grid stands on its first row again.
  const auto handler = std::move(DBGrid1.OnSelectCell);
  // The handler is taken off during the move, otherwise selecting row 1 could run
  // DBGrid1CellClick, overwrite the edits and enable BtnLoeschen without the user having picked a
  // row.
  DBGrid1.SetRow(1);
  DBGrid1.OnSelectCell = handler;
  DBEdNummer.SetText(rows_.empty() ? "" : std::to_string(rows_.front().nummer));
}

// Fills the edits from a stored row, with the stored sizes rather than newly computed ones.
void TFAdrAufklFormat::ShowFormat(const TStoredLabelFormat& row) {
  // The paper kind is set before the edits: RBEndlosClick writes 0 into the margins and 1 into the
  // columns, so setting it afterwards could wipe the row's own values.
  RBA4.SetChecked(true);
  if (row.format.continuous) RBEndlos.SetChecked(true);
  EdRoben.SetText(LabelMeasure(row.format.top));
  EdRunten.SetText(LabelMeasure(row.format.bottom));
  EdRlinks.SetText(LabelMeasure(row.format.left));
  EdRrechts.SetText(LabelMeasure(row.format.right));
  EdSpalten.SetText(std::to_string(row.format.columns));
  EdAnzjeSpalte.SetText(std::to_string(row.format.rows));
  EdBreite.SetText(LabelMeasure(row.breite));
  EdHoehe.SetText(LabelMeasure(row.hoehe));
}

// Shows the first stored format, or the default one of TLabelFormat when the table is empty. The
// default gives (210 - 10 - 5) / 3 = 65,0 wide and 297 / 7 = 42,4 high.
void TFAdrAufklFormat::FormShow() {
  Reload();
  TStoredLabelFormat first;
  if (!rows_.empty()) {
    first = rows_.front();
  } else {
    const TLabelSize size = *LabelSize(first.format);
    first.breite = size.width;
    first.hoehe = size.height;
  }
  ShowFormat(first);
  // New and change wait for BerechnenClick, delete waits for a row picked in the grid.
  for (ui::TButton* b : {&BtnNeuAnlage, &BtnAendern, &BtnLoeschen}) b->SetEnabled(false);
  LFontName.SetVisible(false);
  EdFontName.SetVisible(false);
}

// Turns the edits into a format. A text that is no number throws in the conversion and is reported
// by the application's handler; a format without a size is reported by Note. Either way the user
// has already seen a message when the result is empty, so callers just stop.
std::optional<TLabelFormat> TFAdrAufklFormat::FormatOfEdits() {
  try {
    TLabelFormat format;
    format.top = rtl::StrToFloat(EdRoben.Text());
    format.bottom = rtl::StrToFloat(EdRunten.Text());
    format.left = rtl::StrToFloat(EdRlinks.Text());
    format.right = rtl::StrToFloat(EdRrechts.Text());
    format.columns = rtl::StrToInt(EdSpalten.Text());
    format.rows = rtl::StrToInt(EdAnzjeSpalte.Text());
    format.continuous = RBEndlos.Checked();
    if (!LabelSize(format)) {
      Note("Eingabe muss ein Wert > 0 sein");
      return std::nullopt;
    }
    return format;
  } catch (const std::exception& error) {
    ui::Application().HandleException(error);
    return std::nullopt;
  }
}

// Takes the size without checking it, so `format` must have passed FormatOfEdits. The edits get
// the rounded text, the caller the exact values: 297 / 7 is shown as 42,4 and returned as
// 42.428...
TLabelSize TFAdrAufklFormat::ShowSize(const TLabelFormat& format) {
  const TLabelSize size = *LabelSize(format);
  EdBreite.SetText(LabelMeasure(size.width));
  EdHoehe.SetText(LabelMeasure(size.height));
  return size;
}

void TFAdrAufklFormat::BerechnenClick() {
  const std::optional<TLabelFormat> format = FormatOfEdits();
  if (!format) return;
  ShowSize(*format);
  BtnNeuAnlage.SetEnabled(true);
  // With no stored format there is no row to change, only one to add.
  BtnAendern.SetEnabled(!rows_.empty());
}

// Continuous paper starts with no margins and a single column; the count per column is kept, and
// the font name becomes editable.
void TFAdrAufklFormat::RBEndlosClick() {
  for (ui::TEdit* e : {&EdRoben, &EdRunten, &EdRlinks, &EdRrechts}) e->SetText("0");
  EdSpalten.SetText("1");
  LFontName.SetVisible(true);
  EdFontName.SetVisible(true);
}

// Only hides the font; margins and columns set to 0 and 1 by RBEndlosClick are not brought back.
void TFAdrAufklFormat::RBA4Click() {
  LFontName.SetVisible(false);
  EdFontName.SetVisible(false);
}

void TFAdrAufklFormat::DBGrid1CellClick(int row) {
  // Ignores the title row and the blank row that an empty table keeps, neither of which has an
  // entry in rows_.
  if (row < 1 || row > static_cast<int>(rows_.size())) return;
  const TStoredLabelFormat& f = rows_[static_cast<size_t>(row - 1)];
  DBEdNummer.SetText(std::to_string(f.nummer));
  ShowFormat(f);
  BtnLoeschen.SetEnabled(true);
}

std::optional<TStoredLabelFormat> TFAdrAufklFormat::RowOfEdits() {
  const std::optional<TLabelFormat> format = FormatOfEdits();
  if (!format) return std::nullopt;
  TStoredLabelFormat row;
  // 0 when no format is stored and DBEdNummer is empty, which is fine for a new row.
  row.nummer = rtl::StrToIntDef(DBEdNummer.Text(), 0);
  row.format = *format;
  // Width and height computed from the margins and counts stored with them (a field entered since
  // the last computation has emptied them) and shown, stored as shown, with their one decimal.
  ShowSize(*format);
  row.breite = rtl::StrToFloat(EdBreite.Text());
  row.hoehe = rtl::StrToFloat(EdHoehe.Text());
  return row;
}

// Adds the edits as a further format. The number in the row is that of the format last picked, not
// the new one's: on an empty table it is 0, and the row is still stored as 1.
void TFAdrAufklFormat::BtnNeuAnlageClick() {
  try {
    const std::optional<TStoredLabelFormat> row = RowOfEdits();
    if (!row) return;
    store_.Add(*row);
    Reload();
    // A second click would store the same format again, so both buttons wait for a new
    // computation. An exception skips this and leaves them enabled for another try.
    BtnNeuAnlage.SetEnabled(false);
    BtnAendern.SetEnabled(false);
  } catch (const std::exception& error) {
    ui::Application().HandleException(error);
  }
}

// Overwrites the format whose number is in DBEdNummer; Reload then puts the first format's number
// there.
void TFAdrAufklFormat::BtnAendernClick() {
  try {
    const std::optional<TStoredLabelFormat> row = RowOfEdits();
    if (!row) return;
    store_.Change(*row);
    Reload();
    BtnNeuAnlage.SetEnabled(false);
    BtnAendern.SetEnabled(false);
  } catch (const std::exception& error) {
    ui::Application().HandleException(error);
  }
}

void TFAdrAufklFormat::BtnLoeschenClick() {
  try {
    // The conversion throws on an empty number, so without a format nothing is deleted and the
    // error is shown.
    store_.Delete(rtl::StrToInt(DBEdNummer.Text()));
    Reload();
    BtnLoeschen.SetEnabled(false);
  } catch (const std::exception& error) {
    ui::Application().HandleException(error);
  }
}

// Checks a count when its field is left. A failed GanzzahlPruefen ends the check at once, so that
// one bad entry does not bring a second message; a whole number below 1 is refused here and the
// focus is put back.
void TFAdrAufklFormat::EdCountExit(ui::TEdit& field) {
  if (FFn != nullptr && !FFn->GanzzahlPruefen(field)) return;
  if (rtl::StrToIntDef(field.Text(), 0) > 0) return;
  Note("Eingabe muss ein Wert > 0 sein");
  SetActiveControl(&field);
}

// Checks a top or bottom margin when it is left: not a number or negative is refused, while a
// margin on continuous paper only brings a notice and is kept.
void TFAdrAufklFormat::EdTopBottomExit(ui::TEdit& field) {
  if (FFn != nullptr && !FFn->Zahl1Pruefen(field)) return;
  const double value = rtl::StrToFloatDef(field.Text(), 0);
  if (value < 0) {
    Note("Eingabewert darf nicht negativ sein");
    SetActiveControl(&field);
    return;
  }
  if (RBEndlos.Checked() && value != 0) Note("Bei Endlos-Etiketten sind Seitenränder ungewöhnlich. Bitte prüfen");
}

// Side margins get the number check alone; nothing depends on its outcome here.
void TFAdrAufklFormat::EdSideExit(ui::TEdit& field) {
  if (FFn != nullptr) FFn->Zahl1Pruefen(field);
}

// Applies the edits, stored or not, to the menus and reports and closes. A click on the grid
// before it is therefore enough to choose a stored format.
void TFAdrAufklFormat::BtnEndeClick() {
  const std::optional<TLabelFormat> format = FormatOfEdits();
  if (!format) {
    // The previous geometry stays; the message said why.
    Close();
    return;
  }
  // Also refills the size edits, which are empty if a field was entered since the last
  // computation; the summary below is read from them.
  const TLabelSize size = ShowSize(*format);
  const std::string summary = EdBreite.Text() + " x " + EdHoehe.Text();
  // Each target window may not exist, so every pointer is tested on its own.
  if (FStammdaten != nullptr) {
    FStammdaten->LSpalten.SetCaption(EdSpalten.Text());
    FStammdaten->LAnzjeSpalte.SetCaption(EdAnzjeSpalte.Text());
    FStammdaten->LAdrAufklFormat.SetCaption(summary);
  }
  if (FAusFormulare != nullptr) {
    FAusFormulare->LSpalten.SetCaption(EdSpalten.Text());
    FAusFormulare->LAnzjeSpalte.SetCaption(EdAnzjeSpalte.Text());
    FAusFormulare->LAdrAufklFormat.SetCaption(summary);
  }
  if (OnSummary) OnSummary(EdSpalten.Text(), EdAnzjeSpalte.Text(), summary);
  // The reports get the exact sizes, not the rounded text, so that the rounding does not add up
  // over the rows of a sheet. Height comes before width.
  const TLabelGeometry geometry{format->columns, format->top, format->bottom, format->left, format->right,
                                size.height, size.width};
  for (TAddressLabels* labels : std::initializer_list<TAddressLabels*>{FAdrAufklStamm, FAdrAufkl})
    if (labels != nullptr) labels->ApplyGeometry(geometry);
  if (FAdrAufklSachPreise != nullptr) {
    TLabelGeometry prizes = geometry;
    // The designed label height, unless the page of one label row is shorter.
    prizes.height = std::min(41.8, size.height - format->top - format->bottom);
    FAdrAufklSachPreise->ApplyGeometry(prizes);
    // This report prints one label row per page, so its page is as long as a single label, not as
    // the sheet.
    FAdrAufklSachPreise->QRAdrAufkl.Page().SetPageLengthMm(size.height);
    FAdrAufklSachPreise->QRAdrAufkl.SetFontName(EdFontName.Text());
  }
  Close();
}

}  // namespace kw
