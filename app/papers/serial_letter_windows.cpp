/*
 * Four windows gather the parts of a serial letter, and the preview button of the body's editor
 * hands them to the report. The constructors lay out controls and wire events, while the windows
 * find each other through global pointers that may be null. Nothing is pushed between windows: a
 * preview reads sender, subject data, letterhead and body from the controls at that moment, so the
 * steps can be done in different orders. The body's editor doubles as a document viewer, and its
 * mode has to be set before it is shown. File and database errors end as messages in the handlers.
 */
#include "app/papers/serial_letter_windows.h"

#include "app/core/field_routines.h"
#include "app/core/main_window.h"
#include "app/core/message_box.h"
#include "app/papers/serial_letter_report.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/utf8_string.h"

namespace kw {

namespace {

// The editors' start texts name the folder that their dialogs offer, as it is on this machine.
std::string LetterStartText() {
  return "Dieser Text wird unterhalb der Anrede gedruckt.\n"
         "Schrift, Schriftgröße, Farbe, fett, kursiv und unterstrichen können gewählt werden.\n"
         "Dokumente einer Textverarbeitung können geöffnet werden; zeigen ihre Sonderzeichen sich nicht richtig, "
         "den Text dort kopieren und hier einfügen.\n"
         "Beim Speichern die richtige Dateiendung angeben.\n"
         "Gedruckt wird für die vorher gewählten Empfänger.\n"
         "Das Öffnen einer Datei leert dieses Feld.\n"
         "Zum Öffnen und Speichern wird der Ordner " +
         rtl::MapPath("C:\\ZRW\\Veradirad\\Schriftverkehr") + " angeboten.";
}

// Built by a function because the text is needed twice: the constructor fills the letterhead
// editor with it, and the preview compares against it to recognise an editor nobody has written
// in. Both uses must produce the same string, including the mapped folder.
std::string HeadStartText() {
  return "Dieser Briefkopf wird oberhalb der Anschrift gedruckt.\n"
         "Schrift, Farbe und Auszeichnung wie beim Brief.\n"
         "Der Briefkopf kann mit \"Bild einfuegen\" durch ein Bild ergänzt werden.\n"
         "Zum Öffnen und Speichern wird der Ordner " +
         rtl::MapPath("C:\\ZRW\\Veradirad\\Schriftverkehr") + " angeboten.";
}

// Gives plain text the default font. The preview's comparison with the untouched letterhead relies
// on the editor having been filled through this same function.
rpt::TRichDocument StartText(const std::string& text) {
  return rpt::TRichDocument::FromPlainText(text, rpt::TFont{});
}

// The dialog opens with the attributes of the current selection and writes its result back to that
// selection. Cancelling leaves the text as it was.
void ChooseFont(ui::TFontDialog& dialog, ui::TRichEdit& editor) {
  dialog.Font = editor.SelAttributes();
  if (dialog.Execute()) editor.SetSelAttributes(dialog.Font);
}

// Maps the path and loads inside one try block, so a failure of either is shown as a message. The
// caller gets no result and carries on after a failure.
void LoadInto(ui::TRichEdit& editor, const std::string& file) {
  try {
    editor.LoadFromFile(rtl::MapPath(file));
  } catch (const rtl::Exception& e) {
    ShowNR({e.Message()});
  }
}

// Unlike LoadInto this reports success, because the callers act on it: the letter editor closes
// and the letterhead editor remembers the name only after a save that worked.
bool SaveFrom(const ui::TRichEdit& editor, const std::string& file) {
  try {
    editor.SaveToFile(rtl::MapPath(file));
    return true;
  } catch (const rtl::Exception& e) {
    ShowNR({e.Message()});
    return false;
  }
}

// For 1 February 2026 this gives "01. Februar 2026" with German month names. CBMonatExit takes the
// same form apart again, so a change to the pattern has to be matched there.
std::string LongDate(rtl::TDateTime date) { return rtl::FormatDateTime("dd. mmmm yyyy", date); }

}  // namespace

// ---- TFBetreffAnrede ----

TFBetreffAnrede::TFBetreffAnrede() : ui::TForm("FBetreffAnrede") {
  SetCaption("Betreff und Anrede");
  SetPosition(ui::poScreenCenter);
  SetWidth(640);
  SetHeight(520);
  PnlKopf.SetAlign(ui::alTop);
  PnlKopf.SetLayoutKind(ui::lkGrid);
  PnlAnrede.SetAlign(ui::alTop);
  PnlAnrede.SetLayoutKind(ui::lkGrid);
  // Pairs each label with its field so that one loop can place them: labels in column 0, fields in
  // column 1, one grid row per entry.
  const struct {
    ui::TLabel* label;
    ui::TControl* field;
    const char* caption;
  } rows[] = {{&LOrt, &EdOrt, "Ort"}, {&LDatum, &EdDatum, "Datum"},
              {&LMonat, &CBMonat, "Monat soll als Name oder Zahl\ngedruckt werden"}, {&LBetreff, &EdBetreff, "Betreff:"}};
  int row = 0;
  for (const auto& r : rows) {
    r.label->SetCaption(r.caption);
    r.label->SetLayoutCell(row, 0);
    r.field->SetLayoutCell(row++, 1);
    r.field->SetWidth(400);
  }
  // A drop-down list admits no typed text, so the box holds one of the two entries below. The date
  // handlers compare its text with exactly "Name" and "Zahl"; renaming an entry means changing
  // those comparisons too.
  CBMonat.SetStyle(ui::csDropDownList);
  CBMonat.Items().Add("Name");
  CBMonat.Items().Add("Zahl");
  CBMonat.SetItemIndex(0);
  const struct {
    ui::TLabel* label;
    ui::TComboBox* box;
    const char* caption;
    std::initializer_list<const char*> items;
  } salutations[] = {
      {&LAnredeneutral, &EdAnredeneutral, "Anrede neutral:",
       {"Sehr geehrte Damen und Herren,", "Sehr geehrte Mitglieder,", "Sehr geehrte Vereinsmitglieder,",
        "Liebe Mitglieder,", "Liebe Vereinsmitglieder,"}},
      {&LAnredeW, &EdAnredeW, "Anrede weiblich:", {"Sehr geehrte", "Liebe", "Hallo", ""}},
      {&LAnredeM, &EdAnredeM, "Anrede männlich:", {"Sehr geehrter", "Lieber", "Hallo", ""}}};
  row = 0;
  for (const auto& s : salutations) {
    s.label->SetCaption(s.caption);
    s.label->SetLayoutCell(row, 0);
    // The box spans three columns because the row of check boxes below fills columns 1 to 3 of the
    // same grid. The increment comes last, after the label has used the same row.
    s.box->SetLayoutCell(row++, 1, 3);
    s.box->SetWidth(300);
    for (const char* item : s.items) s.box->Items().Add(item);
    s.box->SetItemIndex(0);
  }
  // Place and date, subject and salutation print in their fields' fonts: the letter's own at first.
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{&EdOrt, &EdDatum, &EdBetreff, &EdAnredeneutral,
                                                              &EdAnredeW, &EdAnredeM})
    c->SetFont(ui::TFont{"Arial", 12});
  // The counter stands at 3 after the three salutation rows, so the check boxes land in the row
  // below them.
  LErgaenzen.SetCaption("ergänzen mit: Vor-/Nachname und / oder");
  LErgaenzen.SetLayoutCell(row, 0);
  CBVorname.SetCaption("Vorname");
  CBVorname.SetLayoutCell(row, 1);
  CBName.SetCaption("Nachname");
  CBName.SetLayoutCell(row, 2);
  CBohneAnrede.SetCaption("ohne Anrede");
  CBohneAnrede.SetLayoutCell(row, 3);
  PnlKnoepfe.SetAlign(ui::alBottom);
  BtnSchriftOrt.SetCaption("Schrift, Schriftart, Farbe usw. für Ort / Datum");
  BtnSchriftBetreff.SetCaption("Schrift, Schriftart, Farbe usw. für Betreffzeile");
  BtnSchriftAnrede.SetCaption("Schrift, Schriftart, Farbe usw. für Anrede");
  BtnFertig.SetCaption("fertig");
  OnShow = [this](ui::TObject&) { FormShow(); };
  EdDatum.OnExit = [this](ui::TObject&) { EdDatumExit(); };
  CBMonat.OnExit = [this](ui::TObject&) { CBMonatExit(); };
  // Each button passes the whole group of fields that share a font. The preview later reads the
  // font from just one field of a group, which works because the group is changed together.
  BtnSchriftOrt.OnClick = [this](ui::TObject&) { Font({&EdOrt, &EdDatum}); };
  BtnSchriftBetreff.OnClick = [this](ui::TObject&) { Font({&EdBetreff}); };
  BtnSchriftAnrede.OnClick = [this](ui::TObject&) { Font({&EdAnredeneutral, &EdAnredeW, &EdAnredeM}); };
  BtnFertig.OnClick = [this](ui::TObject&) { Close(); };
  // The first instance built becomes the one the other windows use; a further instance leaves the
  // pointer alone.
  if (!FBetreffAnrede) FBetreffAnrede = this;
}

TFBetreffAnrede::~TFBetreffAnrede() {
  // An instance that was not registered must not clear the pointer, or the registered window would
  // become unreachable for the preview and the step button.
  if (FBetreffAnrede == this) FBetreffAnrede = nullptr;
}

// Runs at each showing and replaces the date with today's, so a date typed earlier does not
// survive reopening. Since the constructor sets no date, the field gets its first one here.
void TFBetreffAnrede::FormShow() {
  EdDatum.SetText(CBMonat.Text() == "Name" ? LongDate(rtl::Date()) : rtl::FormatDateTime("dd.mm.yyyy", rtl::Date()));
}

void TFBetreffAnrede::EdDatumExit() {
  // In "Name" mode the date is free text and goes into the letter as typed. Numeric dates are
  // checked by the shared field routines, which also complete them: "010226" becomes "01.02.2026".
  if (CBMonat.Text() != "Zahl" || !FFn) return;
  try {
    FFn->DatumPruefen(EdDatum);
  } catch (const rtl::EConvertError& e) {
    ShowNR({e.Message()});
    // Returning the focus keeps the user at the refused date until it is corrected.
    EdDatum.SetFocus();
  }
}

// Rewrites the date in the form just chosen. It first tries the text as a numeric date, then as a
// long one, and leaves the field untouched with a message if neither can be read.
void TFBetreffAnrede::CBMonatExit() {
  rtl::TDateTime date = 0;
  // A long date reads back through its day, month name and year.
  if (!rtl::TryStrToDate(EdDatum.Text(), date)) {
    bool found = false;
    for (int month = 1; month <= 12 && !found; ++month) {
      // Year 2000 and day 1 serve only to make a valid date whose month name can be formatted. The
      // spaces around the name make it match as a whole word and become part of the length skipped
      // before the year.
      const std::string name = rtl::FormatDateTime(" mmmm ", rtl::EncodeDate(2000, month, 1));
      const auto at = EdDatum.Text().find(name);
      if (at == std::string::npos) continue;
      // The day before the month's name, with its dot: "1." or "01.".
      std::string day_text = rtl::Trim(EdDatum.Text().substr(0, at));
      if (!day_text.empty() && day_text.back() == '.') day_text.pop_back();
      int day = 0, year = 0;
      // With "1. Februar 2026" the name " Februar " is found at position 2 and is 9 characters
      // long: the text before it gives day 1, the text from position 11 gives 2026.
      if (rtl::TryStrToInt(day_text, day) &&
          rtl::TryStrToInt(rtl::Trim(EdDatum.Text().substr(at + name.size())), year)) {
        // The pieces may be numbers and still be no date, such as 31 February; then found stays
        // false, the remaining months are tried and the message follows.
        found = rtl::TryEncodeDate(year, month, day, date);
      }
    }
    if (!found) {
      ShowNR({"'" + EdDatum.Text() + "' ist kein gültiges Datum"});
      return;
    }
  }
  EdDatum.SetText(CBMonat.Text() == "Name" ? LongDate(date) : rtl::FormatDateTime("dd.mm.yyyy", date));
}

// The list must not be empty, because its first control supplies the font the dialog starts with.
// The chosen font then goes to each control in the list, which evens out differences between them.
void TFBetreffAnrede::Font(std::initializer_list<ui::TControl*> controls) {
  FontDialog1.Font = (*controls.begin())->Font();
  if (!FontDialog1.Execute()) return;
  for (ui::TControl* c : controls) c->SetFont(FontDialog1.Font);
}

TSalutationChoice TFBetreffAnrede::Choice() const {
  return {EdAnredeneutral.Text(), EdAnredeM.Text(), CBVorname.Checked(), CBName.Checked(), CBohneAnrede.Checked()};
}

// ---- TFTextdatei_erzeugen ----

TFTextdatei_erzeugen::TFTextdatei_erzeugen() : ui::TForm("FTextdatei_erzeugen") {
  SetCaption("Dokument erzeugen");
  SetPosition(ui::poScreenCenter);
  SetWidth(800);
  SetHeight(640);
  PnlKnoepfe.SetAlign(ui::alTop);
  PnlKnoepfe.SetLayoutKind(ui::lkRow);
  BtnSchrift.SetCaption("Schrift, Schriftart, Farbe usw. generell oder für markierten Text auswählen");
  BtnDateioeffnen.SetCaption("Datei öffnen");
  BtnDateispeichern.SetCaption("Speichern und Schließen");
  // Return in the number field therefore opens the save dialog and closes the window after a save;
  // in the rich-text editor Return starts a new paragraph instead.
  BtnDateispeichern.SetDefault(true);
  BtnZurueck.SetCaption("Zurück");
  PnlEmpfaenger.SetAlign(ui::alTop);
  PnlEmpfaenger.SetLayoutKind(ui::lkRow);
  RBAUK.SetCaption("aus Auskopf");
  LSBAusnr.SetCaption("nur diese Nummer");
  // Zero means no restriction: the preview then covers all exhibitors, while 17 limits it to
  // exhibitor 17.
  EdSBAusnr.SetText("0");
  EdSBAusnr.SetWidth(60);
  RBPVV.SetCaption("aus Vorverpflichtung");
  RBPRO.SetCaption("aus PR ohne Auftrag");
  RBPRR.SetCaption("aus PR-Stamm");
  BtnSerienbriefV.SetCaption("Vorschau");
  FLBBeschreibung.SetAlign(ui::alLeft);
  FLBBeschreibung.SetWidth(220);
  FLBBeschreibung.SetMask("*.rtf");
  FLBBeschreibung.SetVisible(false);
  RESerienbrief.SetAlign(ui::alClient);
  RESerienbrief.SetDocument(StartText(LetterStartText()));
  OpenDialog1.DefaultExt = "rtf";
  OpenDialog1.Filter = "Dokumente (*.rtf;*.doc;*.txt)|*.rtf;*.doc;*.txt|Alle Dateien (*.*)|*.*";
  SaveDialog1.FileName = "Serienbrief.doc";
  SaveDialog1.DefaultExt = "rtf";
  SaveDialog1.Filter = OpenDialog1.Filter;
  OnShow = [this](ui::TObject&) { FormShow(); };
  // Viewer mode lasts for one showing. A caller that wants it must set the field again before the
  // next one.
  OnClose = [this](ui::TObject&, ui::TCloseAction&) { FAufrufer.clear(); };
  BtnSchrift.OnClick = [this](ui::TObject&) { ChooseFont(FontDialog1, RESerienbrief); };
  BtnDateioeffnen.OnClick = [this](ui::TObject&) { BtnDateioeffnenClick(); };
  BtnDateispeichern.OnClick = [this](ui::TObject&) { BtnDateispeichernClick(); };
  BtnZurueck.OnClick = [this](ui::TObject&) { Close(); };
  BtnSerienbriefV.OnClick = [this](ui::TObject&) { BtnSerienbriefVClick(); };
  FLBBeschreibung.OnClick = [this](ui::TObject&) { FLBBeschreibungChange(); };
  if (!FTextdatei_erzeugen) FTextdatei_erzeugen = this;
}

TFTextdatei_erzeugen::~TFTextdatei_erzeugen() {
  if (FTextdatei_erzeugen == this) FTextdatei_erzeugen = nullptr;
}

// Switches the window between its two modes at each showing. The viewer hides the recipient
// controls, empties the text and lists the program's documents, with saving disabled until one is
// picked. In letter mode it returns before the clearing, so a letter already written is still
// there on reopening.
void TFTextdatei_erzeugen::FormShow() {
  const bool viewer = FAufrufer == "FGef";
  FLBBeschreibung.SetVisible(viewer);
  BtnDateispeichern.SetEnabled(!viewer);
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{&RBAUK, &RBPVV, &RBPRO, &RBPRR, &EdSBAusnr, &LSBAusnr})
    c->SetVisible(!viewer);
  if (!viewer) return;
  RESerienbrief.Clear();
  FLBBeschreibung.SetDirectory(rtl::MapPath(kDocumentFolder));
  FLBBeschreibung.Update();
}

void TFTextdatei_erzeugen::FLBBeschreibungChange() {
  const std::string file = FLBBeschreibung.FileName();
  // A click that selects no entry leaves the list up and the editor unchanged.
  if (file.empty()) return;
  LoadInto(RESerienbrief, file);
  FLBBeschreibung.SetVisible(false);
  BtnDateispeichern.SetEnabled(true);
}

void TFTextdatei_erzeugen::BtnDateioeffnenClick() {
  // The field is emptied before the dialog comes up, as the start text announces, so it is also
  // empty after a cancelled dialog.
  RESerienbrief.Clear();
  OpenDialog1.InitialDir = rtl::MapPath(kDocumentFolder);
  if (!OpenDialog1.Execute()) return;
  LoadInto(RESerienbrief, OpenDialog1.FileName);
  // Saving will then offer the file just opened instead of the default name.
  SaveDialog1.FileName = OpenDialog1.FileName;
}

void TFTextdatei_erzeugen::BtnDateispeichernClick() {
  SaveDialog1.InitialDir = rtl::MapPath(kDocumentFolder);
  if (!SaveDialog1.Execute()) return;
  // After a failed save the window stays open, so the text is still there for another attempt
  // under a different name.
  if (!SaveFrom(RESerienbrief, SaveDialog1.FileName)) return;
  OpenDialog1.FileName = SaveDialog1.FileName;
  Close();
}

// No recipient group is checked at construction, so kNone is the state until the user chooses; the
// preview turns it into a request to choose.
TLetterSource TFTextdatei_erzeugen::Source() const {
  if (RBAUK.Checked()) return TLetterSource::kExhibitors;
  if (RBPVV.Checked()) return TLetterSource::kCommitments;
  if (RBPRO.Checked()) return TLetterSource::kWithoutOrder;
  if (RBPRR.Checked()) return TLetterSource::kRegister;
  return TLetterSource::kNone;
}

// Collects the parts of the letter afresh for each preview, so changes made in the other windows
// take effect without being passed on. Exceptions raised on the way are shown as a message.
void TFTextdatei_erzeugen::BtnSerienbriefVClick() {
  if (!FQR_Serienbrief) return;
  TFQR_Serienbrief& report = *FQR_Serienbrief;
  try {
    // A document in the viewer has no recipients or salutation, so it goes to the report as it
    // stands and the checks below are skipped.
    if (FAufrufer == "FGef") {
      report.DokumentVorschau(RESerienbrief.Document());
      return;
    }
    const TLetterSource source = Source();
    if (source == TLetterSource::kNone) {
      ShowNR({"bitte zuerst die Empfänger wählen"});
      return;
    }
    int number = 0;
    // The number is parsed whichever recipient group is chosen, so an empty or non-numeric field
    // stops the preview for the other groups too.
    if (!rtl::TryStrToInt(EdSBAusnr.Text(), number)) {
      ShowNR({"'" + EdSBAusnr.Text() + "' ist kein gültiger Integerwert"});
      return;
    }
    report.FBrief = RESerienbrief.Document();
    // The editor's explanation is no letterhead: a letter without one written prints none.
    report.FBriefkopf = FFormkopfdatei_erzeugen ? FFormkopfdatei_erzeugen->REFormkopf.Document() : rpt::TRichDocument{};
    // Equality means the editor still holds what its constructor put there; once the text is
    // edited, it counts as a letterhead.
    if (report.FBriefkopf == StartText(HeadStartText())) report.FBriefkopf = {};
    report.FBild = FFormkopfdatei_erzeugen ? FFormkopfdatei_erzeugen->FBild : std::string();
    report.FAbsender = FSerienbrief ? FSerienbrief->EdAbsender.Text() : std::string();
    report.FAusstellung = FVeradirad ? FVeradirad->FAusstellung : std::string();
    if (FBetreffAnrede) {
      report.FOrt = FBetreffAnrede->EdOrt.Text();
      report.FDatum = FBetreffAnrede->EdDatum.Text();
      report.FBetreff = FBetreffAnrede->EdBetreff.Text();
      // One field stands for its group: place lends its font to the date as well, and the neutral
      // salutation lends its font to the other salutations.
      report.FOrtFont = ui::TRichEdit::ToRichFont(FBetreffAnrede->EdOrt.Font());
      report.FBetreffFont = ui::TRichEdit::ToRichFont(FBetreffAnrede->EdBetreff.Font());
      report.FAnredeFont = ui::TRichEdit::ToRichFont(FBetreffAnrede->EdAnredeneutral.Font());
      report.FAnrede = FBetreffAnrede->Choice();
    }
    // The report hands its messages back through the callback, for instance when number 99 matches
    // no exhibitor.
    report.Vorschau(source, number, [](const std::string& message) { ShowNR({message}); });
  } catch (const rtl::Exception& e) {
    ShowNR({e.Message()});
  }
}

// ---- TFFormkopfdatei_erzeugen ----

TFFormkopfdatei_erzeugen::TFFormkopfdatei_erzeugen() : ui::TForm("FFormkopfdatei_erzeugen") {
  SetCaption("Briefkopf erzeugen");
  SetPosition(ui::poScreenCenter);
  SetWidth(800);
  SetHeight(480);
  // Two rows of buttons: the text's font and the picture above, the file and the way back below.
  PnlKnoepfe.SetAlign(ui::alTop);
  PnlKnoepfe.SetLayoutKind(ui::lkGrid);
  BtnSchrift.SetLayoutCell(0, 0, 2);
  BtnBild.SetLayoutCell(0, 2);
  BtnOeffnen.SetLayoutCell(1, 0);
  BtnSpeichern.SetLayoutCell(1, 1);
  BtnZurueck.SetLayoutCell(1, 2);
  BtnSchrift.SetCaption("Schrift, Schriftart, Farbe usw. generell oder für selektierten Text auswählen");
  BtnOeffnen.SetCaption("Datei.txt oder Dokument.doc öffnen");
  BtnSpeichern.SetCaption("Datei.txt oder Dokument.doc speichern");
  BtnSpeichern.SetDefault(true);
  BtnBild.SetCaption("Bild einfuegen");
  BtnZurueck.SetCaption("zurück zum Serienbrief erzeugen");
  REFormkopf.SetAlign(ui::alClient);
  REFormkopf.SetDocument(StartText(HeadStartText()));
  // The casts give both list entries the same pointer type, which the loop over a braced list
  // needs in order to deduce its element type.
  for (ui::TOpenDialog* d : {static_cast<ui::TOpenDialog*>(&OpenDialog1), static_cast<ui::TOpenDialog*>(&SaveDialog1)}) {
    d->FileName = "Briefkopf.doc";
    d->InitialDir = rtl::MapPath("C:\\ZRW\\Veradirad\\Schriftverkehr");
    d->DefaultExt = "rtf";
  }
  OpenPictureDialog1.Filter = "JPEG-Bilder (*.jpg;*.jpeg)|*.jpg;*.jpeg";
  BtnSchrift.OnClick = [this](ui::TObject&) { ChooseFont(FontDialog1, REFormkopf); };
  BtnOeffnen.OnClick = [this](ui::TObject&) { BtnOeffnenClick(); };
  BtnSpeichern.OnClick = [this](ui::TObject&) { BtnSpeichernClick(); };
  BtnBild.OnClick = [this](ui::TObject&) { BtnBildClick(); };
  BtnZurueck.OnClick = [this](ui::TObject&) { Close(); };
  if (!FFormkopfdatei_erzeugen) FFormkopfdatei_erzeugen = this;
}

TFFormkopfdatei_erzeugen::~TFFormkopfdatei_erzeugen() {
  if (FFormkopfdatei_erzeugen == this) FFormkopfdatei_erzeugen = nullptr;
}

void TFFormkopfdatei_erzeugen::BtnOeffnenClick() {
  REFormkopf.Clear();
  if (!OpenDialog1.Execute()) return;
  LoadInto(REFormkopf, OpenDialog1.FileName);
  SaveDialog1.FileName = OpenDialog1.FileName;
}

void TFFormkopfdatei_erzeugen::BtnSpeichernClick() {
  if (!SaveDialog1.Execute()) return;
  // After a successful save the open dialog offers the same file. The window stays open, unlike
  // the letter editor after its save.
  if (SaveFrom(REFormkopf, SaveDialog1.FileName)) OpenDialog1.FileName = SaveDialog1.FileName;
}

void TFFormkopfdatei_erzeugen::BtnBildClick() {
  // The path is mapped when the picture is chosen, so the report receives a native path.
  // Cancelling keeps the earlier picture.
  if (OpenPictureDialog1.Execute()) FBild = rtl::MapPath(OpenPictureDialog1.FileName);
}

// ---- TFSerienbrief ----

TFSerienbrief::TFSerienbrief(TSqlExecutor& executor) : ui::TForm("FSerienbrief"), store_(executor) {
  SetCaption("Serienbrief");
  SetPosition(ui::poScreenCenter);
  SetWidth(520);
  SetHeight(260);
  GBSerienbrief.SetCaption("Serienbrief vorbereiten");
  GBSerienbrief.SetAlign(ui::alClient);
  GBSerienbrief.SetLayoutKind(ui::lkGrid);
  // Each step: its number at the left, its button beside it.
  int step = 0;
  // Numbers come from the shared counter, rows from the caller, because the two drift apart: the
  // sender field takes row 1, so step 2 sits in row 2.
  auto place_step = [&step](ui::TLabel& number, ui::TButton& button, const char* caption, int row) {
    number.SetCaption(std::to_string(++step));
    number.SetFontBold(true);
    number.SetLayoutCell(row, 0);
    button.SetCaption(caption);
    button.SetWidth(420);
    button.SetLayoutCell(row, 1);
  };
  place_step(LSchritt1, BtnAbsender, "Absender holen oder eingeben", 0);
  place_step(LSchritt2, BtnBetreffAnrede, "Betreffzeile und Anrede", 2);
  place_step(LSchritt3, BtnFormKopf, "Brief k o p f   schreiben oder öffnen", 3);
  place_step(LSchritt4, BtnSerienbrief, "Brief schreiben oder öffnen", 4);
  EdAbsender.SetColor(ui::clYellow);
  EdAbsender.SetWidth(420);
  EdAbsender.SetLayoutCell(1, 1);
  BtnEnde.SetCaption("&E n d e");
  BtnEnde.SetCancel(true);
  BtnEnde.SetAlign(ui::alBottom);
  BtnAbsender.OnClick = [this](ui::TObject&) { BtnAbsenderClick(); };
  // The window is looked up at the click, not when the handler is made, so it may be created after
  // this one. Without it the button does nothing.
  BtnBetreffAnrede.OnClick = [](ui::TObject&) {
    if (FBetreffAnrede) FBetreffAnrede->ShowModal();
  };
  BtnFormKopf.OnClick = [](ui::TObject&) {
    if (FFormkopfdatei_erzeugen) FFormkopfdatei_erzeugen->ShowModal();
  };
  BtnSerienbrief.OnClick = [](ui::TObject&) {
    if (!FTextdatei_erzeugen) return;
    // Must precede ShowModal, because FormShow reads the mode to decide between letter editor and
    // viewer.
    FTextdatei_erzeugen->FAufrufer.clear();
    FTextdatei_erzeugen->ShowModal();
  };
  BtnEnde.OnClick = [this](ui::TObject&) { Close(); };
  if (!FSerienbrief) FSerienbrief = this;
}

TFSerienbrief::~TFSerienbrief() {
  if (FSerienbrief == this) FSerienbrief = nullptr;
}

void TFSerienbrief::BtnAbsenderClick() {
  try {
    // If reading the sender fails, the assignment is not reached and the field keeps its text. A
    // fetched sender can still be edited, since the preview takes whatever the field shows.
    EdAbsender.SetText(store_.Sender());
  } catch (const rtl::Exception& e) {
    ShowNR({e.Message()});
  }
}

}  // namespace kw
