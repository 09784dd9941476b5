/*
 * Runs the window in which a judge is looked up, his commitment stored or removed, and the
 * confirmation letter previewed or printed. The judge search fills FPRID, PreisrichterLaden turns
 * it into judge_ and sets the two buttons, and these then act on store_ for the kind that Kind()
 * reads from the radio buttons. The letter body lives in a file: FormShow loads it, SaveLetter
 * writes it, and Brief saves it before handing judge, subject, kind and salutation to the report.
 * FPRID must be non-zero before anything is stored, removed or printed.
 */
#include "app/judges/commitments_window.h"

#include <exception>
#include <filesystem>

#include "app/judges/judge_messages.h"
#include "platform/rtl/exceptions.h"
#include "app/judges/judge_search.h"
#include "app/judges/show_contact.h"
#include "platform/report/rtf.h"
#include "platform/rtl/file_ops.h"

namespace kw {

// Builds the window without touching the database: judge, letter text and subject are read in
// FormShow, on each opening.
TFVorverpflichtung::TFVorverpflichtung(TSqlExecutor& executor)
    : ui::TForm("FVorverpflichtung"), executor_(executor), store_(executor) {
  SetCaption("Zusage bestätigen und drucken");
  SetPosition(ui::poScreenCenter);
  SetWidth(820);
  SetHeight(700);
  PnlPR.SetAlign(ui::alTop);
  PnlPR.SetLayoutKind(ui::lkRow);
  BtnPRSuchen.SetCaption("den PR suchen ");
  LPRName.SetColor(ui::clYellow);
  LPRName.SetWidth(620);
  PnlArt.SetAlign(ui::alTop);
  PnlArt.SetLayoutKind(ui::lkRow);
  RBPVV.SetCaption("Vorverpflichtung");
  RBPRO.SetCaption("Verpflichtung ohne Auftrag");
  BtnSpeichern.SetCaption("Zusage speichern");
  BtnSpeichern.SetDefault(true);
  BtnLoeschen.SetCaption("Zusage löschen");
  BtnLoeschen.SetTabStop(false);
  PnlBetreff.SetAlign(ui::alTop);
  PnlBetreff.SetLayoutKind(ui::lkRow);
  LBetreff.SetCaption("Betreff:");
  EdBetreff.SetWidth(600);
  EdBetreff.SetMaxLength(80);
  RichEdit1.SetAlign(ui::alClient);
  GBZusage.SetAlign(ui::alBottom);
  GBZusage.SetCaption("Zusage ");
  GBZusage.SetLayoutKind(ui::lkRow);
  LAnrede.SetCaption("Anrede:");
  RBFoermlich.SetCaption("Sehr geehrte Frau oder Sehr geehrter Herr");
  RBHallo.SetCaption("Hallo - dann nur mit dem Vornamen");
  RBohneAnrede.SetCaption("ohne Anrede");
  BtnVvplV.SetCaption("Vorschau");
  BtnVvplD.SetCaption("Druck");
  PnlKnoepfe.SetAlign(ui::alBottom);
  PnlKnoepfe.SetLayoutKind(ui::lkRow);
  BtnFontSelectRE1.SetCaption("Schrift ändern");
  BtnFontSelectRE1.SetTabStop(false);
  BtnEnde.SetCaption("Ende");
  // These defaults are set before the click handlers are attached below, so setting them cannot
  // run KindClick.
  RBPRO.SetChecked(true);
  RBFoermlich.SetChecked(true);
  BtnSpeichern.SetEnabled(false);
  BtnLoeschen.SetEnabled(false);

  OnShow = [this](ui::TObject&) { FormShow(); };
  // The letter's text is kept however the window is closed: by "Ende" or by its close box.
  OnClose = [this](ui::TObject&, ui::TCloseAction&) { SaveLetter(); };
  BtnPRSuchen.OnClick = [this](ui::TObject&) { BtnPRSuchenClick(); };
  BtnSpeichern.OnClick = [this](ui::TObject&) { BtnSpeichernClick(); };
  BtnLoeschen.OnClick = [this](ui::TObject&) { BtnLoeschenClick(); };
  RBPVV.OnClick = [this](ui::TObject&) { KindClick(); };
  RBPRO.OnClick = [this](ui::TObject&) { KindClick(); };
  BtnVvplV.OnClick = [this](ui::TObject&) { BtnVvplVClick(); };
  BtnVvplD.OnClick = [this](ui::TObject&) { BtnVvplDClick(); };
  RichEdit1.OnExit = [this](ui::TObject&) { RichEdit1Exit(); };
  BtnFontSelectRE1.OnClick = [this](ui::TObject&) { BtnFontSelectRE1Click(); };
  BtnEnde.OnClick = [this](ui::TObject&) { BtnEndeClick(); };
  // The first window built becomes the shared one; a further instance leaves the pointer alone.
  if (!FVorverpflichtung) FVorverpflichtung = this;
}

TFVorverpflichtung::~TFVorverpflichtung() {
  // Cleared only by the instance it points to, so destroying another one does not take the shared
  // window away.
  if (FVorverpflichtung == this) FVorverpflichtung = nullptr;
}

// Resets the judge, then fills the letter text from its file, or from the proposal when there is
// no file or reading it fails. An error while reading is shown and the window still opens with a
// text to work on.
void TFVorverpflichtung::FormShow() {
  // Each opening starts without a judge: the one of the last opening may have changed since.
  FPRID = 0;
  LPRName.SetCaption("");
  BtnSpeichern.SetEnabled(false);
  BtnLoeschen.SetEnabled(false);
  try {
    if (std::filesystem::exists(CommitmentLetterPath())) RichEdit1.LoadFromFile(CommitmentLetterPath());
    else RichEdit1.SetText(CommitmentLetterProposal());
  } catch (const rtl::Exception& e) {
    ShowLines({"der Brieftext konnte nicht gelesen werden:", ErrorText(e)});
    RichEdit1.SetText(CommitmentLetterProposal());
  }
  try {
    // The two halves are joined without a separator, so the blank has to be stored: "Ihre Zusage
    // für die " and "Kreisschau" give "Ihre Zusage für die Kreisschau". Without a contact the
    // field keeps what it held.
    if (const auto contact = TShowContactStore(executor_).Load()) EdBetreff.SetText(contact->subject1 + contact->subject2);
  } catch (const rtl::Exception& e) {
    ShowLines({ErrorText(e)});
  }
}

// The old judge is dropped before the search opens, so a search that ends with FPRID 0 leaves no
// name and both buttons disabled instead of the previous judge.
void TFVorverpflichtung::BtnPRSuchenClick() {
  BtnSpeichern.SetEnabled(false);
  BtnLoeschen.SetEnabled(false);
  FPRID = 0;
  LPRName.SetCaption("");
  if (FStamm_PRRSuchen) {
    FStamm_PRRSuchen->ShowModal();
    FPRID = FStamm_PRRSuchen->FPRID;
  }
  if (FPRID != 0) PreisrichterLaden();
}

// Reads the judge for FPRID and sets the buttons for the kind now chosen. It runs after a search
// and again on each change of kind, so the message about an existing commitment can appear at both
// points.
void TFVorverpflichtung::PreisrichterLaden() {
  LPRName.SetCaption("");
  std::optional<TJudge> judge;
  try {
    judge = TJudgeRegister(executor_).Find(FPRID);
    if (!judge) return;
    // BtnSpeichernClick hands this copy to the store, while removing and printing need only FPRID.
    judge_ = *judge;
    LPRName.SetCaption(JudgeAddressName(judge_) + " " + judge_.street + ", " + judge_.postcode + " " + judge_.town +
                       "   PV: " + judge_.association);
    // Saving is offered first and exchanged for deleting when a commitment of this kind exists, so
    // the two buttons are never enabled together here.
    BtnSpeichern.SetEnabled(true);
    BtnLoeschen.SetEnabled(false);
    if (store_.Has(Kind(), FPRID)) {
      ShowLines({TCommitmentStore::AlreadyMessage(Kind())});
      BtnSpeichern.SetEnabled(false);
      BtnLoeschen.SetEnabled(true);
    }
  } catch (const rtl::Exception& e) {
    ShowLines({ErrorText(e)});
  }
}

void TFVorverpflichtung::KindClick() {
  // The buttons follow the kind shown: the judge's commitment of that kind is looked up again.
  if (FPRID != 0) PreisrichterLaden();
}

void TFVorverpflichtung::BtnSpeichernClick() {
  if (FPRID == 0) return;
  try {
    store_.Save(Kind(), judge_);
  } catch (const rtl::Exception& e) {
    ShowLines({"die Zusage wurde nicht gespeichert:", ErrorText(e)});
    // Leaves BtnSpeichern enabled after a failure, so the user can try again.
    return;
  }
  BtnSpeichern.SetEnabled(false);
}

void TFVorverpflichtung::BtnLoeschenClick() {
  if (FPRID == 0) return;
  try {
    store_.Remove(Kind(), FPRID);
  } catch (const rtl::Exception& e) {
    ShowLines({"die Zusage wurde nicht gelöscht:", ErrorText(e)});
  }
}

// Common path of "Vorschau" and "Druck"; the caller puts its choice into FModus first. Without a
// judge or without the report object nothing is printed, and the mode is cleared so that it cannot
// carry over to a later call.
void TFVorverpflichtung::Brief() {
  if (FPRID == 0 || !FQR_Vvpfl) {
    FModus.clear();
    return;
  }
  // The letter reads its body from the file: store what the window shows, also the proposal
  // of a show whose text was never saved.
  SaveLetter();
  // The report takes these three values from its fields, so they must be set before Ausgeben runs.
  FQR_Vvpfl->FBetreff = EdBetreff.Text();
  FQR_Vvpfl->FArt = Kind();
  // Only two buttons are asked; the formal salutation is the result whenever neither of them is
  // checked.
  FQR_Vvpfl->FAnrede = RBHallo.Checked()        ? TSalutationKind::kHallo
                       : RBohneAnrede.Checked() ? TSalutationKind::kNone
                                                : TSalutationKind::kFormal;
  // Read before the mode is cleared below. Only "D" prints; any other value gives the preview.
  const rpt::TReportOutput output = FModus == "D" ? rpt::TReportOutput::kPrint : rpt::TReportOutput::kPreview;
  FModus.clear();
  try {
    FQR_Vvpfl->Ausgeben(FPRID, output);
  } catch (const rtl::Exception& e) {
    ShowLines({ErrorText(e)});
  }
}

void TFVorverpflichtung::BtnVvplVClick() {
  FModus = "V";
  Brief();
}

void TFVorverpflichtung::BtnVvplDClick() {
  FModus = "D";
  Brief();
}

void TFVorverpflichtung::SaveLetter() {
  try {
    // The folder is created first because a new installation may not have it yet; an existing one
    // is left as it is.
    std::filesystem::create_directories(std::filesystem::path(CommitmentLetterPath()).parent_path());
    RichEdit1.SaveToFile(CommitmentLetterPath());
  } catch (const rtl::Exception& e) {
    ShowLines({"der Brieftext wurde nicht gespeichert:", ErrorText(e)});
  }
}

// The dialog starts with the font of the current selection and changes only that selection. The
// text is saved even when the dialog is cancelled.
void TFVorverpflichtung::BtnFontSelectRE1Click() {
  FontDialog1.Font = RichEdit1.SelAttributes();
  if (FontDialog1.Execute()) RichEdit1.SetSelAttributes(FontDialog1.Font);
  SaveLetter();
}

// Saves nothing itself: Close leads to OnClose, which writes the letter.
void TFVorverpflichtung::BtnEndeClick() { Close(); }

}  // namespace kw
