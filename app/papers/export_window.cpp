/*
 * Builds the export form and turns its ticked boxes into the option record that export_ writes a
 * file from. FormShow reads the maker mode and shows or hides the four typed lines, and their
 * visibility is then the flag the click handlers go by. A click fills the options, sets lines_
 * back to zero and starts the writing, which calls Progress for each line; it ends in Done or,
 * when an rtl::Exception arrives, in a note with the reason.
 */
#include "app/papers/export_window.h"

#include "app/core/message_box.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/paths.h"
#include "platform/ui/application.h"

namespace kw {

namespace {
// Prefilled text and marker in one: the click handlers compare the field with this constant to see
// whether the user has touched it, so both places must use the same one.
constexpr const char* kWhereAuk = "where Zeile4 AUSKOPF";
constexpr const char* kWhereAup = "where Zeile4 AUSPOS";
}  // namespace

// The executor has to outlive the form, since export_ keeps a reference to it.
TFExportieren::TFExportieren(TSqlExecutor& executor)
    : ui::TForm("FExportieren"), export_(executor), settings_(executor) {
  SetCaption("Exportieren von Daten in CSV-Dateien ");
  SetPosition(ui::poScreenCenter);
  SetWidth(760);
  SetHeight(640);
  const std::string folder = rtl::MapPath(kExportFolder);
  MHinweis.SetAlign(ui::alTop);
  MHinweis.SetHeight(110);
  MHinweis.SetReadOnly(true);
  MHinweis.SetColor(ui::clYellow);
  MHinweis.SetText("Die Ausstellerdaten werden in die Datei Ausstellerdaten.txt im Ordner:\n" + folder +
                   " exportiert.\nDie Positions- / Tierdaten werden in die Datei Tierdaten.txt im Ordner:\n" + folder +
                   " exportiert.\n\nWählen Sie die Felder, die exportiert werden sollen, aus.");
  GBAusstellerdaten.SetCaption("Ausstellerdaten");
  GBAusstellerdaten.SetAlign(ui::alLeft);
  GBAusstellerdaten.SetWidth(370);
  const std::pair<ui::TCheckBox*, const char*> exhibitor_boxes[] = {
      {&CBAukAusNr, "Melde-Nummer"}, {&CBName, "Name und Vorname"}, {&CBStrasse, "Straße"},
      {&CBPLZ, "PLZ"},                {&CBOrt, "Ort"},                {&CBLand, "Land"},
      {&CBTelefon, "Telefon"},        {&CBEMail, "EMail"},            {&CBIBAN, "Bank, IBAN und BIC"},
      {&CBIBANKT, "Klartext"},        {&CBRegVetNr, "Registrier-Nr."}, {&CBVerein, "Verein"}};
  for (const auto& [box, caption] : exhibitor_boxes) box->SetCaption(caption);
  LAusMstr.SetCaption("nur die Teilnehmer dieser Meisterschaft ");
  EdAusMstr.SetMaxLength(2);
  EdAusMstr.SetWidth(50);
  EdWhereAUK.SetText(kWhereAuk);
  // Unlike the where line, this one is a working default that goes to the export as it stands
  // unless it is changed.
  EdOrderByAUK.SetText("order by PLZ");
  BtnAuskopf.SetCaption("Exportieren");
  GBTierdaten.SetCaption("Positions- / Tierdaten");
  GBTierdaten.SetAlign(ui::alClient);
  LAuswahl.SetCaption("Auswahl der Felder:");
  const std::pair<ui::TCheckBox*, const char*> animal_boxes[] = {
      {&CBAbt, "Abteilung-Nr."},     {&CBAusnr, "Melde-Nr"},        {&CBKaefigNr, "Käfig-Nr"},
      {&CBAupName, "Ausstellername"}, {&CBAdresse, "Adresse"},       {&CBGeschlecht, "Geschlecht"},
      {&CBRasseFarbe, "Rasse / Farbe"}, {&CBVkPreis, "Verkaufspreis"}, {&CBPunkte, "Punkte"},
      {&CBNote, "Note"}};
  for (const auto& [box, caption] : animal_boxes) box->SetCaption(caption);
  // The animal file's order, each box beside the field it sorts by.
  LSortierung.SetCaption("Sortierung:");
  const std::pair<ui::TCheckBox*, const char*> sort_boxes[] = {
      {&CBSAbt, "Abteilung-Nr."}, {&CBSAusnr, "Melde-Nr"}, {&CBSKaefigNr, "Käfig-Nr"}, {&CBSAupName, "Ausstellername"}};
  for (const auto& [box, caption] : sort_boxes) box->SetCaption(caption);
  EdWhereAUP.SetText(kWhereAup);
  EdOrderbyAUP.SetText("order by KEY3_KAEFIGNR");
  BtnPositionen.SetCaption("Exportieren");
  // Hidden until FormShow has read the mode.
  for (ui::TEdit* e : {&EdWhereAUK, &EdOrderByAUK, &EdWhereAUP, &EdOrderbyAUP}) {
    e->SetVisible(false);
    e->SetWidth(330);
  }
  LAnzeige.SetAlign(ui::alBottom);
  BtnEnde.SetCaption("Ende");
  BtnEnde.SetCancel(true);
  BtnEnde.SetAlign(ui::alBottom);
  OnShow = [this](ui::TObject&) { FormShow(); };
  BtnAuskopf.OnClick = [this](ui::TObject&) { BtnAuskopfClick(); };
  BtnPositionen.OnClick = [this](ui::TObject&) { BtnPositionenClick(); };
  BtnEnde.OnClick = [this](ui::TObject&) { Close(); };
  // The first form alive takes the global pointer; a second one leaves it alone.
  if (!FExportieren) FExportieren = this;
}

TFExportieren::~TFExportieren() {
  // Only the form that holds the pointer clears it, so destroying a second form does not take the
  // first one away from its users.
  if (FExportieren == this) FExportieren = nullptr;
}

void TFExportieren::FormShow() {
  bool maker = false;
  try {
    // When the setting cannot be read, the error is shown and the form still opens, with the maker
    // mode off.
    maker = settings_.MakerMode();
  } catch (const rtl::Exception& e) {
    ShowNR({e.Message()});
  }
  for (ui::TEdit* e : {&EdWhereAUK, &EdOrderByAUK, &EdWhereAUP, &EdOrderbyAUP}) e->SetVisible(maker);
  // Removes the yellow message of an export made the last time the form was open.
  LAnzeige.SetCaption("");
  LAnzeige.SetColor(ui::clBtnFace);
}

void TFExportieren::Progress(const std::string& line) {
  // The label takes every line; the screen is brought up to date at every hundredth.
  LAnzeige.SetCaption(line);
  if (++lines_ % 100 == 1) ui::Application().ProcessMessages();
}

// Called after the writing has returned, so the message never stands for a file that failed.
void TFExportieren::Done(const char* file) {
  LAnzeige.SetColor(ui::clYellow);
  LAnzeige.SetCaption(std::string("ExportDatei (") + file + ") ist im Ordner " + rtl::MapPath(kExportFolder) +
                      " erstellt");
}

void TFExportieren::BtnAuskopfClick() {
  TExhibitorExport o;
  if (MakerMode()) {
    // The untouched marker stops the export here; an emptied field passes and means all rows.
    // Outside the maker mode both lines stay empty, which gives all rows by postcode.
    if (EdWhereAUK.Text() == kWhereAuk) {
      ShowNR({"Bitte die where-Klausel löschen oder eingeben"});
      EdWhereAUK.SetFocus();
      return;
    }
    o.where = EdWhereAUK.Text();
    o.order = EdOrderByAUK.Text();
  }
  o.ausnr = CBAukAusNr.Checked();
  o.name = CBName.Checked();
  o.street = CBStrasse.Checked();
  o.postcode = CBPLZ.Checked();
  o.town = CBOrt.Checked();
  o.country = CBLand.Checked();
  o.telephone = CBTelefon.Checked();
  o.email = CBEMail.Checked();
  o.bank = CBIBAN.Checked();
  o.bank_clear = CBIBANKT.Checked();
  o.regvet = CBRegVetNr.Checked();
  o.club = CBVerein.Checked();
  o.championship = EdAusMstr.Text();
  lines_ = 0;
  try {
    // Refused maker-mode lines, engine errors and file errors all arrive as rtl::Exception, so one
    // handler serves them; the lambda is used only while this call runs.
    export_.WriteExhibitors(o, [this](const std::string& line) { Progress(line); });
    Done(kExhibitorFile);
  } catch (const rtl::Exception& e) {
    // Takes away the last progress line, which would otherwise stand there like a result.
    LAnzeige.SetCaption("");
    ShowNR({"die Datei Ausstellerdaten.txt wurde nicht erstellt:", e.Message()});
  }
}

void TFExportieren::BtnPositionenClick() {
  TAnimalExport o;
  if (MakerMode()) {
    // Each export checks its own where field, so an untouched exhibitor line does not hold up the
    // animal file.
    if (EdWhereAUP.Text() == kWhereAup) {
      ShowNR({"Bitte die where-Klausel löschen oder eingeben"});
      EdWhereAUP.SetFocus();
      return;
    }
    o.where = EdWhereAUP.Text();
    o.order = EdOrderbyAUP.Text();
  } else {
    // The sort boxes count only outside the maker mode; inside it the typed order line replaces
    // them. With none ticked the order is empty and the animals come by cage.
    o.order = AnimalSortOrder(CBSAbt.Checked(), CBSAusnr.Checked(), CBSKaefigNr.Checked(), CBSAupName.Checked());
  }
  o.department = CBAbt.Checked();
  o.ausnr = CBAusnr.Checked();
  o.cage = CBKaefigNr.Checked();
  o.exhibitor = CBAupName.Checked();
  o.address = CBAdresse.Checked();
  o.sex = CBGeschlecht.Checked();
  o.breed = CBRasseFarbe.Checked();
  o.price = CBVkPreis.Checked();
  o.points = CBPunkte.Checked();
  o.note = CBNote.Checked();
  lines_ = 0;
  try {
    export_.WriteAnimals(o, [this](const std::string& line) { Progress(line); });
    Done(kAnimalFile);
  } catch (const rtl::Exception& e) {
    LAnzeige.SetCaption("");
    ShowNR({"die Datei Tierdaten.txt wurde nicht erstellt:", e.Message()});
  }
}

}  // namespace kw
