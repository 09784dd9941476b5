// The serial-letter windows: TFSerienbrief (the four steps), TFBetreffAnrede (place, date,
// subject and salutation), TFTextdatei_erzeugen (the letter body's editor, the recipients and
// the preview; also the viewer of the program's documents, mode "FGef") and
// TFFormkopfdatei_erzeugen (the letterhead's editor with its picture).
#pragma once

#include <string>

#include "app/core/sql_executor.h"
#include "app/papers/serial_letter.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/file_list_boxes.h"
#include "platform/ui/form.h"
#include "platform/ui/rich_edit.h"
#include "platform/ui/std_controls.h"

namespace kw {

// Holds the subject data in its controls and has no separate model: the preview reads the fields
// directly, so what they show is what gets printed.
class TFBetreffAnrede : public ui::TForm {
 public:
  TFBetreffAnrede();
  ~TFBetreffAnrede() override;
  const char* ClassName() const override { return "TFBetreffAnrede"; }

  // Panels are declared before the controls that name them as parent. Members are constructed in
  // declaration order and destroyed in reverse, so a parent exists for the whole life of its
  // children; keep that order when adding controls.
  ui::TPanel PnlKopf{this, "PnlKopf"};
  ui::TLabel LOrt{&PnlKopf, "LOrt"};
  ui::TEdit EdOrt{&PnlKopf, "EdOrt"};
  ui::TLabel LDatum{&PnlKopf, "LDatum"};
  ui::TEdit EdDatum{&PnlKopf, "EdDatum"};
  ui::TLabel LMonat{&PnlKopf, "LMonat"};
  // Decides how the date is written and whether leaving the date field checks it.
  ui::TComboBox CBMonat{&PnlKopf, "CBMonat"};
  ui::TLabel LBetreff{&PnlKopf, "LBetreff"};
  ui::TEdit EdBetreff{&PnlKopf, "EdBetreff"};
  ui::TPanel PnlAnrede{this, "PnlAnrede"};
  ui::TLabel LAnredeneutral{&PnlAnrede, "LAnredeneutral"};
  ui::TComboBox EdAnredeneutral{&PnlAnrede, "EdAnredeneutral"};
  ui::TLabel LAnredeW{&PnlAnrede, "LAnredeW"};
  ui::TComboBox EdAnredeW{&PnlAnrede, "EdAnredeW"};
  ui::TLabel LAnredeM{&PnlAnrede, "LAnredeM"};
  ui::TComboBox EdAnredeM{&PnlAnrede, "EdAnredeM"};
  ui::TLabel LErgaenzen{&PnlAnrede, "LErgaenzen"};
  ui::TCheckBox CBVorname{&PnlAnrede, "CBVorname"};
  ui::TCheckBox CBName{&PnlAnrede, "CBName"};
  ui::TCheckBox CBohneAnrede{&PnlAnrede, "CBohneAnrede"};
  ui::TPanel PnlKnoepfe{this, "PnlKnoepfe"};
  ui::TButton BtnSchriftOrt{&PnlKnoepfe, "BtnSchriftOrt"};
  ui::TButton BtnSchriftBetreff{&PnlKnoepfe, "BtnSchriftBetreff"};
  ui::TButton BtnSchriftAnrede{&PnlKnoepfe, "BtnSchriftAnrede"};
  ui::TButton BtnFertig{&PnlKnoepfe, "BtnFertig"};
  // Shared by the three font buttons; each loads its own group's font before showing it.
  ui::TFontDialog FontDialog1{"FontDialog1"};

  void FormShow();
  void EdDatumExit();
  // Converts between the two written forms, for example "1. Februar 2026" to "01.02.2026".
  void CBMonatExit();
  // Bundles the salutation settings for the report as a snapshot of the controls at the time of
  // the call.
  TSalutationChoice Choice() const;

 private:
  void Font(std::initializer_list<ui::TControl*> controls);
};

// One editor with two modes, chosen by FAufrufer before the window is shown. Switching modes
// affects which controls are visible, when saving is enabled and what the preview button prints.
class TFTextdatei_erzeugen : public ui::TForm {
 public:
  TFTextdatei_erzeugen();
  ~TFTextdatei_erzeugen() override;
  const char* ClassName() const override { return "TFTextdatei_erzeugen"; }

  ui::TPanel PnlKnoepfe{this, "PnlKnoepfe"};
  ui::TButton BtnSchrift{&PnlKnoepfe, "BtnSchrift"};
  ui::TButton BtnDateioeffnen{&PnlKnoepfe, "BtnDateioeffnen"};
  ui::TButton BtnDateispeichern{&PnlKnoepfe, "BtnDateispeichern"};
  ui::TButton BtnZurueck{&PnlKnoepfe, "BtnZurueck"};
  ui::TPanel PnlEmpfaenger{this, "PnlEmpfaenger"};
  ui::TRadioButton RBAUK{&PnlEmpfaenger, "RBAUK"};
  ui::TLabel LSBAusnr{&PnlEmpfaenger, "LSBAusnr"};
  // Kept as text and converted at the preview, so a wrong entry is reported there and not on
  // leaving the field.
  ui::TEdit EdSBAusnr{&PnlEmpfaenger, "EdSBAusnr"};
  ui::TRadioButton RBPVV{&PnlEmpfaenger, "RBPVV"};
  ui::TRadioButton RBPRO{&PnlEmpfaenger, "RBPRO"};
  ui::TRadioButton RBPRR{&PnlEmpfaenger, "RBPRR"};
  ui::TButton BtnSerienbriefV{&PnlEmpfaenger, "BtnSerienbriefV"};
  // Visible in viewer mode only, and hidden again once a document has been picked.
  ui::TFileListBox FLBBeschreibung{this, "FLBBeschreibung"};
  ui::TRichEdit RESerienbrief{this, "RESerienbrief"};
  ui::TOpenDialog OpenDialog1{"OpenDialog1"};
  // Exchanges its file name with OpenDialog1 after opening or saving, so both dialogs offer the
  // file last used.
  ui::TSaveDialog SaveDialog1{"SaveDialog1"};
  ui::TFontDialog FontDialog1{"FontDialog1"};

  // "FGef": the viewer of the program's documents; empty: the letter's editor.
  std::string FAufrufer;

  void FormShow();
  void FLBBeschreibungChange();
  void BtnDateioeffnenClick();
  void BtnDateispeichernClick();
  // Previews the plain document in viewer mode, otherwise the letters for the chosen recipients.
  void BtnSerienbriefVClick();

 private:
  // Translates the radio buttons into the report's source; kNone means that none is checked.
  TLetterSource Source() const;
};

// Keeps the letterhead text in its editor and the picture separately as a path. The preview
// fetches both, so saving to a file is not needed for them to be printed.
class TFFormkopfdatei_erzeugen : public ui::TForm {
 public:
  TFFormkopfdatei_erzeugen();
  ~TFFormkopfdatei_erzeugen() override;
  const char* ClassName() const override { return "TFFormkopfdatei_erzeugen"; }

  ui::TPanel PnlKnoepfe{this, "PnlKnoepfe"};
  ui::TButton BtnSchrift{&PnlKnoepfe, "BtnSchrift"};
  ui::TButton BtnOeffnen{&PnlKnoepfe, "BtnOeffnen"};
  ui::TButton BtnSpeichern{&PnlKnoepfe, "BtnSpeichern"};
  ui::TButton BtnBild{&PnlKnoepfe, "BtnBild"};
  ui::TButton BtnZurueck{&PnlKnoepfe, "BtnZurueck"};
  ui::TRichEdit REFormkopf{this, "REFormkopf"};
  ui::TOpenDialog OpenDialog1{"OpenDialog1"};
  ui::TSaveDialog SaveDialog1{"SaveDialog1"};
  ui::TOpenDialog OpenPictureDialog1{"OpenPictureDialog1"};
  ui::TFontDialog FontDialog1{"FontDialog1"};

  // The picture chosen for the letterhead's frame (native path), or empty.
  std::string FBild;

  void BtnOeffnenClick();
  void BtnSpeichernClick();
  void BtnBildClick();
};

// The starting window of the letter: it opens the other three modally through their global
// pointers and owns the sender field, which the preview reads.
class TFSerienbrief : public ui::TForm {
 public:
  explicit TFSerienbrief(TSqlExecutor& executor);
  ~TFSerienbrief() override;
  const char* ClassName() const override { return "TFSerienbrief"; }

  ui::TGroupBox GBSerienbrief{this, "GBSerienbrief"};
  ui::TLabel LSchritt1{&GBSerienbrief, "LSchritt1"};
  ui::TButton BtnAbsender{&GBSerienbrief, "BtnAbsender"};
  // Filled from the database by the first step or typed by hand; both count equally.
  ui::TEdit EdAbsender{&GBSerienbrief, "EdAbsender"};
  ui::TLabel LSchritt2{&GBSerienbrief, "LSchritt2"};
  ui::TButton BtnBetreffAnrede{&GBSerienbrief, "BtnBetreffAnrede"};
  ui::TLabel LSchritt3{&GBSerienbrief, "LSchritt3"};
  ui::TButton BtnFormKopf{&GBSerienbrief, "BtnFormKopf"};
  ui::TLabel LSchritt4{&GBSerienbrief, "LSchritt4"};
  ui::TButton BtnSerienbrief{&GBSerienbrief, "BtnSerienbrief"};
  ui::TButton BtnEnde{this, "BtnEnde"};

  void BtnAbsenderClick();

 private:
  // Source of the stored sender, built on the executor given to the constructor.
  TSerialLetterStore store_;
};

// These pointers own nothing. Each is set by the first instance's constructor and reset by that
// instance's destructor, so it can be null and must be tested before use. Being inline, each is a
// single object shared by all files that include this header.
inline TFBetreffAnrede* FBetreffAnrede = nullptr;
inline TFTextdatei_erzeugen* FTextdatei_erzeugen = nullptr;
inline TFFormkopfdatei_erzeugen* FFormkopfdatei_erzeugen = nullptr;
inline TFSerienbrief* FSerienbrief = nullptr;

// The folder of the program's documents.
inline constexpr const char* kDocumentFolder = "C:\\ZRW\\Veradirad\\Beschreibung";

}  // namespace kw
