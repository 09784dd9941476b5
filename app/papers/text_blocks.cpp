/*
 * Loads three rich-text files into three editors when the window is shown and writes them back
 * when a field is left, a font button is used or the window closes. FileOf is the single mapping
 * between editor and file, so loading and saving use the same paths. Each write goes through Save,
 * which turns an exception into a message and a false result. Only the close query acts on that
 * result, by keeping the window open.
 */
#include "app/papers/text_blocks.h"

#include <exception>

#include "app/papers/b_sheet.h"
#include "app/papers/championship_card.h"
#include "app/papers/ring_card.h"
#include "platform/rtl/file_ops.h"
#include "platform/rtl/paths.h"
#include "platform/ui/application.h"

namespace kw {
namespace {

// Compares addresses, not contents, so the field must be this window's own member; one that
// matches neither test gets the ring card's file.
const char* FileOf(const TFTBAusFormulare& window, const ui::TRichEdit& field) {
  if (&field == &window.RichEdit2) return kTextBlockBBogen;
  if (&field == &window.RichEdit1) return kTextBlockRingkarteMstr;
  return kTextBlockRingkarte;
}

}  // namespace

TFTBAusFormulare::TFTBAusFormulare() : ui::TForm("FTBAusFormulare") {
  SetCaption("Textbausteine Ausstellerpapiere");
  SetPosition(ui::poScreenCenter);
  SetWidth(760);
  SetHeight(640);
  LBBogen.SetCaption("Text am Ende des B-Bogens, aber vor dem Katalog-Gutschein, damit dieser abgetrennt werden kann");
  LMstr.SetCaption("Bedingungen für Meisterschaften (ersetzt den  Standard-Text auf der Meister-Ringkarte)");
  LRingkarte.SetCaption("Text auf der Ringkarte ");
  for (ui::TRichEdit* field : {&RichEdit2, &RichEdit1, &RichEdit3}) field->SetHeight(130);
  for (ui::TButton* button : {&BtnFontSelectRE2, &BtnFontSelectRE1, &BtnFontSelectRE3}) button->SetCaption("Schrift ändern");
  BtnEnde.SetCaption("Speichern und Ende");
  BtnEnde.SetHeight(30);
  BtnFontSelectRE2.OnClick = [this](ui::TObject&) { FontSelect(RichEdit2); };
  BtnFontSelectRE1.OnClick = [this](ui::TObject&) { FontSelect(RichEdit1); };
  BtnFontSelectRE3.OnClick = [this](ui::TObject&) { FontSelect(RichEdit3); };
  // A text left for "Speichern und Ende" is saved by the close with the other two, so that a file
  // that cannot be written is named once.
  for (ui::TRichEdit* field : {&RichEdit2, &RichEdit1})
    field->OnExit = [this, field](ui::TObject&) {
      if (FocusingControl() != &BtnEnde) Save(*field);
    };
  // Close leads to OnCloseQuery, where the saving happens, so the button needs no save of its own.
  BtnEnde.OnClick = [this](ui::TObject&) { Close(); };
  OnShow = [this](ui::TObject&) { FormShow(); };
  OnCloseQuery = [this](ui::TObject&, bool& can_close) { FormCloseQuery(can_close); };
  if (!FTBAusFormulare) FTBAusFormulare = this;
}

TFTBAusFormulare::~TFTBAusFormulare() {
  // Only the registered instance clears the global; destroying a second window leaves the first
  // one's pointer intact.
  if (FTBAusFormulare == this) FTBAusFormulare = nullptr;
}

void TFTBAusFormulare::FormShow() {
  for (ui::TRichEdit* field : {&RichEdit2, &RichEdit1, &RichEdit3}) {
    // Emptied first, so a missing file doesn't leave text from an earlier showing.
    field->SetDocument(rpt::TRichDocument());
    const char* file = FileOf(*this, *field);
    // Caught per field, so one unreadable file doesn't keep the others from loading.
    try {
      if (rtl::FileExists(rtl::MapPath(file))) field->LoadFromFile(file);
    } catch (const std::exception& error) {
      ui::Application().HandleException(error);
    }
  }
}

void TFTBAusFormulare::FontSelect(ui::TRichEdit& field) {
  if (FD1.Execute()) field.SetSelAttributes(FD1.Font);
  // Runs even when the dialog is cancelled, storing any typed text.
  Save(field);
}

bool TFTBAusFormulare::Save(ui::TRichEdit& field) {
  try {
    field.SaveToFile(FileOf(*this, field));
    return true;
  } catch (const std::exception& error) {
    ui::Application().HandleException(error);
    return false;
  }
}

void TFTBAusFormulare::FormCloseQuery(bool& can_close) {
  // One error is enough: the window stays open with every text in it.
  for (ui::TRichEdit* field : {&RichEdit1, &RichEdit2, &RichEdit3})
    if (!Save(*field)) {
      // If RichEdit2 fails, RichEdit1 is already written and RichEdit3 is not tried.
      can_close = false;
      return;
    }
}

}  // namespace kw
