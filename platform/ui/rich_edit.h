// TRichEdit: formatted text — text blocks loaded from and saved to rich-text files, and
// the selection's font set from the font dialog.
//
// Text() is the plain text with "\n" between paragraphs; SelStart and SelLength count
// characters of it (a paragraph break is one character).
#pragma once

#include <string>
#include <vector>

#include "platform/report/rtf.h"
#include "platform/ui/std_controls.h"

namespace ui {

class TRichEdit : public TCustomEdit {
 public:
  TRichEdit(TWinControl* parent, std::string name);
  const char* ClassName() const override { return "TRichEdit"; }

  // Raise rtl::Exception when the file cannot be read or written.
  void LoadFromFile(const std::string& path);
  void SaveToFile(const std::string& path) const;
  const rpt::TRichDocument& Document() const { return document_; }
  void SetDocument(rpt::TRichDocument document);
  // The font at the start of the selection, and setting it for the whole selection.
  TFont SelAttributes() const;
  void SetSelAttributes(const TFont& font);
  void SetAlignment(TAlignment alignment);  // of the paragraphs touched by the selection

  static rpt::TFont ToRichFont(const TFont& font);
  static TFont FromRichFont(const rpt::TFont& font);

  // Return starts a new paragraph at the caret.
  void InsertChar(char32_t ch) override;

 protected:
  void SetWindowText(std::string_view value) override;

 private:
  struct TChar {
    char32_t ch;  // U'\n' ends a paragraph
    rpt::TFont font;
    rpt::TAlignment alignment;  // of its paragraph (meaningful on the paragraph's break)
  };
  std::vector<TChar> Flatten() const;
  void Rebuild(const std::vector<TChar>& chars);
  static std::string PlainOf(const rpt::TRichDocument& document);

  rpt::TRichDocument document_;
  bool rebuilding_ = false;
};

}  // namespace ui
