// TFTBAusFormulare: "Textbausteine Ausstellerpapiere", the three formatted texts the papers
// carry: the B-sheet's closing text, the championship ring card's conditions and the ring
// card's text, each a rich-text file of the show's template folder that the reports load.
//
// Saving is whole or nothing (a temporary file renamed over the old one); a failed save shows
// the platform's file error and keeps the text in the editor, and closing the window is refused
// until all three are saved (or the error is gone).
#pragma once

#include <string>

#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/rich_edit.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TFTBAusFormulare : public ui::TForm {
 public:
  TFTBAusFormulare();
  ~TFTBAusFormulare() override;
  const char* ClassName() const override { return "TFTBAusFormulare"; }

  ui::TLabel LBBogen{this, "LBBogen"};
  ui::TRichEdit RichEdit2{this, "RichEdit2"};
  ui::TButton BtnFontSelectRE2{this, "BtnFontSelectRE2"};
  ui::TLabel LMstr{this, "LMstr"};
  ui::TRichEdit RichEdit1{this, "RichEdit1"};
  ui::TButton BtnFontSelectRE1{this, "BtnFontSelectRE1"};
  ui::TLabel LRingkarte{this, "LRingkarte"};
  ui::TRichEdit RichEdit3{this, "RichEdit3"};
  ui::TButton BtnFontSelectRE3{this, "BtnFontSelectRE3"};
  ui::TButton BtnEnde{this, "BtnEnde"};
  ui::TFontDialog FD1{"FD1"};

  void FormShow();
  void FontSelect(ui::TRichEdit& field);
  // Saves the field to its file; false (after showing the error) when it could not be written.
  bool Save(ui::TRichEdit& field);
  void FormCloseQuery(bool& can_close);
};

inline TFTBAusFormulare* FTBAusFormulare = nullptr;

}  // namespace kw
