/*
 * Runs the window that prepares SEPA direct debits and transfers for a show. The constructor lays
 * out the fields and wires the events, FormShow fills in the stored notification date, and the
 * exit handlers convert or check a field as the user leaves it. The two file buttons check their
 * input again step by step, gather it in an order, and have payments_ look up BICs and write the
 * file; Report or Failed then shows the outcome. Date checks go through the shared FFn, whose date
 * fields hold only the last date checked, so a result must be used before the next check.
 */
#include "app/papers/sepa_window.h"

#include <cmath>
#include <tuple>

#include "app/core/field_routines.h"
#include "app/core/message_box.h"
#include "app/papers/sepa_text.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/float_format.h"
#include "platform/rtl/format.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/utf8_string.h"
#include "platform/ui/application.h"

namespace kw {

namespace {

constexpr const char* kDateWrong = "Datum ist falsch oder ungültig";
constexpr const char* kDueDateMissing = "Fälligkeitsdatum muss eingegeben werden";

// One grid row: label, edit and an optional note. The length limits the input and also decides the
// width of the edit; note is nullptr in a row without a hint, and note_caption is then not read.
struct TGridField {
  ui::TLabel* label;
  ui::TEdit* edit;
  const char* caption;
  int length;
  ui::TLabel* note;
  const char* note_caption;
};

void LayOut(ui::TPanel& panel, std::initializer_list<TGridField> fields) {
  panel.SetLayoutKind(ui::lkGrid);
  int row = 0;
  for (const TGridField& f : fields) {
    f.label->SetCaption(f.caption);
    f.label->SetLayoutCell(row, 0);
    f.edit->SetLayoutCell(row, 1);
    f.edit->SetMaxLength(f.length);
    // Dates and entry numbers, at most 10 characters, get the narrow edit; free texts of 30 and
    // more get the wide one.
    f.edit->SetWidth(f.length > 10 ? 300 : 100);
    if (f.note) {
      f.note->SetCaption(f.note_caption);
      f.note->SetLayoutCell(row, 2);
    }
    ++row;
  }
}

// For display only: the division goes through double, while the amounts themselves stay whole
// cents.
std::string Money(std::int64_t cents) { return rtl::FormatFloat("#,##0.00", static_cast<double>(cents) / 100.0); }

}  // namespace

// Counts calendar days, negative for the past. The added half day moves the start of counting at
// noon: in the morning a date six days ahead gives 6, from noon on it gives 5.
int DaysFromToday(rtl::TDateTime date) {
  return static_cast<int>(std::floor(date) - std::floor(rtl::Now() + 0.5));
}

TFSEPA::TFSEPA(TSqlExecutor& executor) : ui::TForm("FSEPA"), payments_(executor) {
  SetCaption("SEPA-Vorbereitung - Lastschrift Standgeld / Gutschrift Preisgeld");
  SetPosition(ui::poScreenCenter);
  SetWidth(760);
  SetHeight(760);

  GBBenachrichtigung.SetCaption("SEPA-Lastschrift vorbereiten");
  GBBenachrichtigung.SetAlign(ui::alTop);
  LBenachrichtigung1.SetCaption("Datum der Benachrichtigung, dass ");
  LBenachrichtigung2.SetCaption("der Lastschrifteinzug per SEPA erfolgt ");
  LBenachrichtigung3.SetCaption("muss in der Vergangenheit liegen");
  PnlEEDatum.SetLayoutKind(ui::lkGrid);
  int column = 0;
  // Captions go to row 0 and edits to row 1 of the same column; the increment in the last
  // statement moves on to the next pair. After the three parts column is 3, which places the check
  // button beside the year.
  for (auto [label, caption, edit, length, width] :
       {std::tuple{&LTT, "TT", &EdEETT, 2, 40}, std::tuple{&LMM, "MM", &EdEEMM, 2, 40},
        std::tuple{&LJJJJ, "JJJJ", &EdEEJJJJ, 4, 60}}) {
    label->SetCaption(caption);
    label->SetLayoutCell(0, column);
    edit->SetMaxLength(length);
    edit->SetWidth(width);
    edit->SetLayoutCell(1, column++);
  }
  BtnEEPruefen.SetLayoutCell(1, column);
  BtnEEPruefen.SetCaption("Prüfen");
  BtnEEPruefen.SetDefault(true);
  // Never shown: PreNotification joins the three date parts in it, because DatumPruefen reads its
  // date from an edit.
  EdSEPADatum.SetVisible(false);

  GBLastschrift.SetCaption("SEPA-Lastschrift erzeugen");
  GBLastschrift.SetAlign(ui::alTop);
  GBErstmalig.SetCaption("Erstmalige SEPA-Lastschrift");
  GBErstmalig.SetLayoutKind(ui::lkRow);
  RBFRST.SetCaption("ja");
  RBRCUR.SetCaption("nein");
  LayOut(PnlLastschrift,
         {{&LFaellDatum, &EdFaellDatum, "Fälligkeitsdatum:", 10, &LFaellDatumHinweis,
           "TTMMJJJJ - muss mindestens 5 Arbeits-\ntage in der Zukunft liegen"},
          {&LEndToEndID, &EdEndToEndID, "Verwendungszweck", 35, &LEndToEndIDHinweis,
           "Sonderzeichen sind nicht erlaubt !\nUmlaute werden automatisch umgewandelt"},
          {&LLSAusnr_von, &EdLSAusnr_von, "von Melde-Nr.", 4, nullptr, nullptr},
          {&LLSAusnr_bis, &EdLSAusnr_bis, "bis Melde-Nr.", 4, nullptr, nullptr}});
  BtnSEPALS.SetCaption("XML-Datei für die Lastschrift erzeugen");

  GBUeberweisung.SetCaption("SEPA-Überweisung vorbereiten für:");
  GBUeberweisung.SetAlign(ui::alTop);
  LayOut(PnlUeberweisung,
         {{&LFaellDatumUebw, &EdFaellDatumUebw, "Fälligkeitsdatum:", 10, &LFaellDatumUebwHinweis,
           "TTMMJJJJ - gewünschtes\nÜberweisungsdatum"},
          {&LEndToEndIDUebw, &EdEndToEndIDUebw, "Kundenreferenz - Meldenummer wird automatisch angehängt", 30, nullptr,
           nullptr},
          {&LUstrd, &EdUstrd, "Verwendungszweck", 50, nullptr, nullptr},
          {&LUWAusnr_von, &EdUWAusnr_von, "von Melde-Nr.", 4, nullptr, nullptr},
          {&LUWAusnr_bis, &EdUWAusnr_bis, "bis Melde-Nr.", 4, nullptr, nullptr}});
  // These two texts and the number ranges are set once here and not in FormShow, so what the user
  // typed is still there when the window is shown again.
  EdEndToEndIDUebw.SetText("z.B. Name der Ausstellung");
  EdUstrd.SetText("z.B. Preisgeld und Tierverkauf");
  // With four characters per field, 1 to 9999 spans every positive number that can be typed, so an
  // untouched range leaves out no such entry.
  for (ui::TEdit* e : {&EdLSAusnr_von, &EdUWAusnr_von}) e->SetText("1");
  for (ui::TEdit* e : {&EdLSAusnr_bis, &EdUWAusnr_bis}) e->SetText("9999");
  BtnSEPAUebw.SetCaption("XML-Datei für die Überweisung erzeugen");

  for (ui::TLabel* l : {&LAnzeigeXML, &LAnzeigeXMLPfad, &LAnzeigeXMLerstellt}) {
    l->SetAlign(ui::alTop);
    l->SetFontBold(true);
  }
  BtnEnde.SetCaption("&E n d e");
  BtnEnde.SetAlign(ui::alBottom);

  OnShow = [this](ui::TObject&) { FormShow(); };
  BtnEEPruefen.OnClick = [this](ui::TObject&) { BtnEEPruefenClick(); };
  EdFaellDatum.OnExit = [this](ui::TObject&) { EdFaellDatumExit(); };
  EdFaellDatumUebw.OnExit = [this](ui::TObject&) { EdFaellDatumUebwExit(); };
  EdEndToEndID.OnExit = [this](ui::TObject&) { EdEndToEndIDExit(); };
  EdEndToEndIDUebw.OnExit = [this](ui::TObject&) { EdEndToEndIDUebwExit(EdEndToEndIDUebw); };
  EdUstrd.OnExit = [this](ui::TObject&) { EdEndToEndIDUebwExit(EdUstrd); };
  // The lambda copies the pointer e, since the loop variable is gone by the time the event fires.
  for (ui::TEdit* e : {&EdLSAusnr_von, &EdLSAusnr_bis, &EdUWAusnr_von, &EdUWAusnr_bis})
    e->OnExit = [e](ui::TObject&) {
      if (FFn) FFn->GanzzahlPruefen(*e);
    };
  BtnSEPALS.OnClick = [this](ui::TObject&) { BtnSEPALSClick(); };
  BtnSEPAUebw.OnClick = [this](ui::TObject&) { BtnSEPAUebwClick(); };
  BtnEnde.OnClick = [this](ui::TObject&) { Close(); };
  // The global keeps the first window; a second one leaves it alone, and the destructor clears it
  // only if it points to the window being destroyed.
  if (!FSEPA) FSEPA = this;
}

TFSEPA::~TFSEPA() {
  if (FSEPA == this) FSEPA = nullptr;
}

// Resets the result labels, the dates and the debit text on each showing. If the show's data can't
// be read, the user gets a message and the window opens with empty date fields.
void TFSEPA::FormShow() {
  for (ui::TLabel* l : {&LAnzeigeXML, &LAnzeigeXMLPfad, &LAnzeigeXMLerstellt}) l->SetCaption("");
  for (ui::TEdit* e : {&EdFaellDatum, &EdFaellDatumUebw, &EdEETT, &EdEEMM, &EdEEJJJJ}) e->Clear();
  EdEndToEndID.SetText("Standgeld fuer");
  std::string date;
  try {
    date = payments_.Show().prenotification;
  } catch (const rtl::Exception& e) {
    ShowNR({"die Daten der Ausstellung konnten nicht gelesen werden:", e.Message()});
  }
  // The stored form is year first: "2026-11-01" gives day "01" from position 8, month "11" from 5
  // and the year from 0. The length test also keeps substr from throwing on an empty or short
  // value.
  if (date.size() >= 10) {
    EdEETT.SetText(date.substr(8, 2));
    EdEEMM.SetText(date.substr(5, 2));
    EdEEJJJJ.SetText(date.substr(0, 4));
  }
}

// Shows the message first, then selects the whole content, so that the next key typed replaces the
// refused value. It does not stop anything itself; the callers return after it.
void TFSEPA::Refuse(ui::TEdit& field, const std::string& message) {
  ShowNR({message});
  if (field.Visible()) {
    field.SetFocus();
    field.SelectAll();
  }
}

// Checks the three date fields as one date and returns it in the stored form, or nothing after
// showing the caller's message. On success FFn still holds the parts of this date, which
// BtnSEPALSClick relies on for its distance check.
std::optional<std::string> TFSEPA::PreNotification(const char* failure) {
  // Day and month of one digit are read as such: "1", "11", "2026" is the first of November,
  // not the eleventh of December of the year 26.
  const auto two_digits = [](const std::string& part) { return part.size() == 1 ? "0" + part : part; };
  const bool complete = !EdEETT.Text().empty() && !EdEEMM.Text().empty() && !EdEEJJJJ.Text().empty();
  EdSEPADatum.SetText(complete ? two_digits(EdEETT.Text()) + two_digits(EdEEMM.Text()) + EdEEJJJJ.Text() : "");
  // A missing FFn counts as a failed check, so the code after the refusal can use the pointer
  // without testing it.
  bool ok = FFn != nullptr && complete;
  try {
    // A part missing gets this window's one message, not the date routine's notice as well.
    if (ok) FFn->DatumPruefen(EdSEPADatum);
  } catch (const rtl::EConvertError&) {
    ok = false;
  }
  if (!ok) {
    // The focus goes to the day whichever part is wrong, since the check covers the joined date
    // only.
    Refuse(EdEETT, failure);
    return std::nullopt;
  }
  // The fields show the date as it is stored and written.
  const rtl::TDateTime date = rtl::EncodeDate(FFn->FJahr, FFn->FMonat, FFn->FTag);
  EdEETT.SetText(rtl::FormatDateTime("dd", date));
  EdEEMM.SetText(rtl::FormatDateTime("mm", date));
  EdEEJJJJ.SetText(rtl::FormatDateTime("yyyy", date));
  return FFn->FDatumIso;
}

// Saves the date only after it passed the check. A failed save is reported, but the checked date
// stays in the fields.
void TFSEPA::BtnEEPruefenClick() {
  const std::optional<std::string> date = PreNotification(kDateWrong);
  if (!date) return;
  try {
    payments_.SavePreNotification(*date);
  } catch (const rtl::Exception& e) {
    ShowNR({"das Benachrichtigungsdatum wurde nicht gespeichert:", e.Message()});
  }
}

// Returns the checked date in the stored form. Without min_days any valid date passes, as for
// transfers; with 5, a distance of 5 is accepted and 4 is refused.
std::optional<std::string> TFSEPA::DueDate(ui::TEdit& field, std::optional<int> min_days) {
  if (!FFn) return std::nullopt;
  try {
    FFn->DatumPruefen(field);
  } catch (const rtl::EConvertError&) {
    Refuse(field, kDateWrong);
    return std::nullopt;
  }
  if (min_days && DaysFromToday(rtl::EncodeDate(FFn->FJahr, FFn->FMonat, FFn->FTag)) < *min_days) {
    Refuse(field, "das Fälligkeitsdatum muss mindestens 5 Arbeitstage in der Zukunft liegen");
    return std::nullopt;
  }
  return FFn->FDatumIso;
}

// An empty field is let through here so that the user can move on; BtnSEPALSClick refuses it
// later. The returned date is dropped, as only the message matters at this point.
void TFSEPA::EdFaellDatumExit() {
  if (!EdFaellDatum.Text().empty()) DueDate(EdFaellDatum, 5);
}

void TFSEPA::EdFaellDatumUebwExit() {
  if (!EdFaellDatumUebw.Text().empty()) DueDate(EdFaellDatumUebw, std::nullopt);
}

// The field shows the text as the file will carry it: converted, and no longer than the field
// takes (a converted "ß" or "&" lengthens it).
void TFSEPA::EdEndToEndIDExit() { EdEndToEndIDUebwExit(EdEndToEndID); }

void TFSEPA::EdEndToEndIDUebwExit(ui::TEdit& field) {
  // Converting comes before cutting because it can lengthen the text: 35 characters with one "ß"
  // become 36 and lose the last. The cut may end on a blank, hence the trim. A second run changes
  // nothing, so the buttons can repeat it.
  field.SetText(rtl::TrimRight(CutChars(SepaText(field.Text()), static_cast<std::size_t>(field.MaxLength()))));
}

// Reads both numbers in order and stops at the first that is no integer, so the user gets one
// message and the focus lands on that field.
std::optional<std::pair<int, int>> TFSEPA::Range(ui::TEdit& from, ui::TEdit& to) {
  std::pair<int, int> range;
  for (auto [field, value] : {std::pair{&from, &range.first}, std::pair{&to, &range.second}}) {
    if (!rtl::TryStrToInt(field->Text(), *value)) {
      Refuse(*field, rtl::Format("'%s' ist kein gültiger Integerwert", {field->Text()}));
      return std::nullopt;
    }
  }
  return range;
}

// Expects the path and result labels to be empty already; the click handlers clear them first.
// With a count of 0 it therefore leaves no trace of an earlier file.
void TFSEPA::Report(const TSepaFile& file, bool debit) {
  const char* kind = debit ? "Lastschrift" : "Überweisung";
  if (file.count == 0) {
    LAnzeigeXML.SetCaption("");
    ShowNR({std::string("im Bereich der Melde-Nummern ist keine ") + kind + " möglich,", "es wurde keine Datei erstellt"});
  } else {
    LAnzeigeXML.SetCaption(debit ? "die SEPA-Lastschriftdatei.xml ist unter:" : "die SEPA-Ueberweisungsdatei.xml ist unter:");
    LAnzeigeXMLPfad.SetCaption(rtl::MapPath(kSepaFolder));
    LAnzeigeXMLerstellt.SetCaption("erstellt: " + std::to_string(file.count) + (debit ? " Lastschriften" : " Überweisungen") +
                                   ", Summe " + Money(file.cents) + " EUR");
  }
  // Entries left out are listed even if no file was created, since their reasons may explain why.
  if (file.left_out.empty()) return;
  std::vector<std::string> lines{std::string("nicht in die ") + kind + " aufgenommen:"};
  for (const TSepaOmission& o : file.left_out)
    lines.push_back("Melde-Nr. " + std::to_string(o.ausnr) + "  " + o.name + ": " + o.reason);
  ShowNR(lines);
}

// Clears the progress text, which would otherwise stay at the last name or number reached.
void TFSEPA::Failed(const rtl::Exception& e, bool debit) {
  LAnzeigeXML.SetCaption("");
  ShowNR({debit ? "die SEPA-Lastschriftdatei wurde nicht erstellt:" : "die SEPA-Überweisungsdatei wurde nicht erstellt:",
          e.Message()});
}

void TFSEPA::ShowProgress(const std::string& text) {
  LAnzeigeXML.SetCaption(text);
  // The run blocks the message loop; handling the waiting messages here lets the new caption
  // appear while it goes on.
  ui::Application().ProcessMessages();
}

// The callback holds this window by pointer, so it must not be kept beyond the window's life.
TSepaProgress TFSEPA::Progress() {
  return [this](const std::string& name) { ShowProgress(name); };
}

// Checks the input from the show's data to the number range and leaves at the first refusal,
// before any BIC is looked up or a file written. Exceptions of the rtl from any step end in
// Failed.
void TFSEPA::BtnSEPALSClick() {
  for (ui::TLabel* l : {&LAnzeigeXMLPfad, &LAnzeigeXMLerstellt}) l->SetCaption("");
  try {
    const TSepaShow show = payments_.Show();
    if (const auto refusal = ShowRefusal(show, true)) {
      ShowNR({*refusal});
      return;
    }
    if (EdFaellDatum.Text().empty()) {
      Refuse(EdFaellDatum, kDueDateMissing);
      return;
    }
    const std::optional<std::string> due = DueDate(EdFaellDatum, 5);
    if (!due) return;
    TSepaDebitOrder order;
    // Copied now, because PreNotification below checks another date and replaces what FFn holds.
    order.due_date = *due;
    order.recurring = RBRCUR.Checked();
    // Repeats the exit conversion, so the order carries the converted text even if the field was
    // not left. The test for empty has to follow it: "***" turns into blanks and then into
    // nothing.
    EdEndToEndIDExit();
    order.text = rtl::Trim(EdEndToEndID.Text());
    if (order.text.empty()) {
      Refuse(EdEndToEndID, "Verwendungszweck muss eingegeben werden");
      return;
    }
    const std::optional<std::string> signed_on = PreNotification("Benachrichtigungsdatum ist falsch oder ungültig");
    if (!signed_on) return;
    // FFn holds the notification date at this point; another date check in between would make this
    // test the wrong one. Five days back gives -5 and passes, four days back gives -4 and is
    // refused.
    if (DaysFromToday(rtl::EncodeDate(FFn->FJahr, FFn->FMonat, FFn->FTag)) > -5) {
      Refuse(EdEETT, "das Benachrichtigungsdatum musss mindestens 5 Arbeitstage in der Vergangenheit liegen");
      return;
    }
    order.signature_date = *signed_on;
    const auto range = Range(EdLSAusnr_von, EdLSAusnr_bis);
    if (!range) return;
    const std::vector<TSepaMissingBic> missing =
        payments_.LookUpBics([this](int ausnr) { ShowProgress(std::to_string(ausnr)); });
    // A missing BIC is only announced, one message per exhibitor; the run goes on to WriteDebit.
    for (const TSepaMissingBic& m : missing)
      ShowNR({"bei Aussteller-Nr. " + std::to_string(m.ausnr), "Name:  " + m.name + " " + m.first_name,
              "wurde keine BIC gefunden"});
    LAnzeigeXML.SetCaption("BIC ist erzeugt");
    Report(payments_.WriteDebit(show, order, range->first, range->second, rtl::Now(), Progress()), true);
  } catch (const rtl::Exception& e) {
    Failed(e, true);
  }
}

// Follows the debit run with fewer conditions: any valid execution date will do, and no
// notification date is asked for.
void TFSEPA::BtnSEPAUebwClick() {
  for (ui::TLabel* l : {&LAnzeigeXMLPfad, &LAnzeigeXMLerstellt}) l->SetCaption("");
  try {
    const TSepaShow show = payments_.Show();
    if (const auto refusal = ShowRefusal(show, false)) {
      ShowNR({*refusal});
      return;
    }
    if (EdFaellDatumUebw.Text().empty()) {
      Refuse(EdFaellDatumUebw, kDueDateMissing);
      return;
    }
    const std::optional<std::string> due = DueDate(EdFaellDatumUebw, std::nullopt);
    if (!due) return;
    TSepaTransferOrder order;
    order.execution_date = *due;
    EdEndToEndIDUebwExit(EdEndToEndIDUebw);
    EdEndToEndIDUebwExit(EdUstrd);
    order.reference = rtl::Trim(EdEndToEndIDUebw.Text());
    order.remittance = rtl::Trim(EdUstrd.Text());
    // Only the reference is compulsory; an empty remittance text goes into the order as it is.
    if (order.reference.empty()) {
      Refuse(EdEndToEndIDUebw, "Kundenreferenz muss eingegeben werden");
      return;
    }
    const auto range = Range(EdUWAusnr_von, EdUWAusnr_bis);
    if (!range) return;
    // The list of missing BICs is not used here, unlike in the debit run; the lookup only reports
    // its progress.
    payments_.LookUpBics([this](int ausnr) { ShowProgress("BIC wird ermittelt " + std::to_string(ausnr)); });
    LAnzeigeXML.SetCaption("BIC ist erzeugt");
    Report(payments_.WriteTransfer(show, order, range->first, range->second, rtl::Now(), Progress()), false);
  } catch (const rtl::Exception& e) {
    Failed(e, false);
  }
}

}  // namespace kw
