/*
 * Keeps formatted text as paragraphs of font runs in document_, in step with the plain text held
 * by the base class. An edit flattens the document into one record per character, changes that
 * list, and lets Rebuild turn it back into runs and pass on the plain text. A paragraph break is
 * one record, so SelStart and SelLength index the list directly. While the plain text is being
 * passed on, rebuilding_ is set and SetWindowText goes straight to the base class instead of
 * rebuilding again.
 */
#include "platform/ui/rich_edit.h"

#include <algorithm>

#include "platform/rtl/codepage.h"
#include "platform/rtl/utf8_string.h"

namespace ui {

TRichEdit::TRichEdit(TWinControl* parent, std::string name) : TCustomEdit(parent, std::move(name)) {
  // The document has at least one paragraph even when it holds no text; SetAlignment takes the
  // last one without checking.
  document_.paragraphs.emplace_back();
}

rpt::TFont TRichEdit::ToRichFont(const TFont& font) {
  rpt::TFont f;
  f.name = font.Name;
  f.size = font.Size;
  f.bold = font.Bold;
  f.italic = font.Italic;
  f.underline = font.Underline;
  const TColor rgb = ColorToRGB(font.Color);
  // Swaps the red and blue bytes, as TColor keeps red in the lowest byte: 0x0000FF becomes
  // 0xFF0000. ColorToRGB comes first so that symbolic colours are real values by then.
  f.color = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
  return f;
}

TFont TRichEdit::FromRichFont(const rpt::TFont& font) {
  TFont f;
  f.Name = font.name;
  // Rounds to whole points, so 10.5 becomes 11 and a half point does not survive the way back.
  f.Size = static_cast<int>(font.size + 0.5);
  f.Bold = font.bold;
  f.Italic = font.italic;
  f.Underline = font.underline;
  f.Color = ((font.color & 0xFF) << 16) | (font.color & 0xFF00) | ((font.color >> 16) & 0xFF);
  return f;
}

std::string TRichEdit::PlainOf(const rpt::TRichDocument& document) { return document.PlainText(); }

// Breaks stand between paragraphs only: "ab" and "c" give the four records a, b, break, c. The
// last paragraph has no break of its own.
std::vector<TRichEdit::TChar> TRichEdit::Flatten() const {
  std::vector<TChar> out;
  const rpt::TFont base = ToRichFont(Font());
  for (size_t p = 0; p < document_.paragraphs.size(); ++p) {
    const rpt::TRichParagraph& para = document_.paragraphs[p];
    // The break takes the font of the paragraph's last run, or the control's font if the paragraph
    // is empty, so text typed after it has a font to continue.
    rpt::TFont last = para.runs.empty() ? base : para.runs.back().font;
    for (const rpt::TRichRun& run : para.runs) {
      size_t pos = 0;
      while (pos < run.text.size()) out.push_back({rtl::DecodeUtf8(run.text, pos), run.font, para.alignment});
    }
    if (p + 1 < document_.paragraphs.size()) out.push_back({U'\n', last, para.alignment});
  }
  return out;
}

// Neighbouring characters of equal font join into one run, and n breaks give n + 1 paragraphs.
// Each record overwrites its paragraph's alignment, so the break, being last, decides.
void TRichEdit::Rebuild(const std::vector<TChar>& chars) {
  rpt::TRichDocument doc;
  doc.paragraphs.emplace_back();
  for (size_t i = 0; i < chars.size(); ++i) {
    const TChar& c = chars[i];
    rpt::TRichParagraph& para = doc.paragraphs.back();
    if (c.ch == U'\n') {
      para.alignment = c.alignment;
      doc.paragraphs.emplace_back();
      continue;
    }
    para.alignment = c.alignment;
    if (para.runs.empty() || !(para.runs.back().font == c.font)) para.runs.push_back({std::string(), c.font});
    rtl::AppendUtf8(para.runs.back().text, c.ch);
  }
  // Stored before the plain text is set, so an OnChange handler already finds the new document.
  document_ = std::move(doc);
  rebuilding_ = true;
  TCustomEdit::SetWindowText(PlainOf(document_));
  rebuilding_ = false;
  Changed();
}

void TRichEdit::SetWindowText(std::string_view value) {
  if (rebuilding_) {
    TCustomEdit::SetWindowText(value);
    return;
  }
  // Typed or set text keeps the formatting of what stays; new characters take the font of
  // the character before them.
  std::vector<TChar> old = Flatten();
  std::u32string text;
  size_t pos = 0;
  while (pos < value.size()) {
    char32_t ch = rtl::DecodeUtf8(value, pos);
    // Dropping carriage returns makes "\r\n" a single break, as in Flatten.
    if (ch == U'\r') continue;
    text.push_back(ch);
  }
  // Finds the changed middle by comparing from both ends. From "abcd" to "abXd" the prefix is 2
  // and the suffix 1, so only X is new and takes the font of b.
  size_t prefix = 0;
  while (prefix < old.size() && prefix < text.size() && old[prefix].ch == text[prefix]) ++prefix;
  size_t suffix = 0;
  // The bounds keep the suffix from overlapping the prefix: from "aa" to "a" the prefix is 1 and
  // nothing is left for the suffix.
  while (suffix < old.size() - prefix && suffix < text.size() - prefix &&
         old[old.size() - 1 - suffix].ch == text[text.size() - 1 - suffix])
    ++suffix;
  std::vector<TChar> chars(old.begin(), old.begin() + static_cast<long>(prefix));
  // At the very start there is no character before, so the first old one serves as the model; an
  // empty text uses the control's font, left-aligned.
  TChar model = prefix > 0 ? old[prefix - 1]
                : !old.empty() ? old.front()
                               : TChar{U' ', ToRichFont(Font()), rpt::taLeftJustify};
  for (size_t i = prefix; i < text.size() - suffix; ++i) chars.push_back({text[i], model.font, model.alignment});
  chars.insert(chars.end(), old.end() - static_cast<long>(suffix), old.end());
  Rebuild(chars);
}

void TRichEdit::InsertChar(char32_t ch) {
  if (ch != U'\r') {
    TCustomEdit::InsertChar(ch);
    return;
  }
  // Return is handled here because the base class drops control characters. The break replaces the
  // selection, and SetTextAt reaches Rebuild through the override of SetWindowText.
  if (ReadOnly()) return;
  const std::string text = Text();
  const int length = static_cast<int>(rtl::Utf8Length(text));
  const int start = std::min(SelStart(), length);
  const std::string before = rtl::Utf8Copy(text, 1, start);
  const std::string after = rtl::Utf8Copy(text, start + std::min(SelLength(), length - start) + 1, length);
  SetTextAt(before + "\n" + after, start + 1);
}

void TRichEdit::SetDocument(rpt::TRichDocument document) {
  if (document.paragraphs.empty()) document.paragraphs.emplace_back();
  document_ = std::move(document);
  rebuilding_ = true;
  TCustomEdit::SetWindowText(PlainOf(document_));
  rebuilding_ = false;
  Changed();
}

void TRichEdit::LoadFromFile(const std::string& path) { SetDocument(rpt::LoadRtfFile(path, ToRichFont(Font()))); }

void TRichEdit::SaveToFile(const std::string& path) const { rpt::SaveRtfFile(path, document_); }

TFont TRichEdit::SelAttributes() const {
  std::vector<TChar> chars = Flatten();
  if (chars.empty()) return Font();
  // A caret behind the last character reads that character: position 3 in "abc" becomes index 2.
  const size_t at = std::min(static_cast<size_t>(SelStart()), chars.size() - 1);
  return FromRichFont(chars[at].font);
}

void TRichEdit::SetSelAttributes(const TFont& font) {
  std::vector<TChar> chars = Flatten();
  const size_t start = std::min(static_cast<size_t>(SelStart()), chars.size());
  const size_t end = std::min(start + static_cast<size_t>(SelLength()), chars.size());
  const rpt::TFont rich = ToRichFont(font);
  // With an empty selection this changes no character.
  for (size_t i = start; i < end; ++i) chars[i].font = rich;
  const int sel_start = SelStart(), sel_length = SelLength();
  Rebuild(chars);
  // Start before length, because SetSelStart resets the length to 0.
  SetSelStart(sel_start);
  SetSelLength(sel_length);
}

void TRichEdit::SetAlignment(TAlignment alignment) {
  std::vector<TChar> chars = Flatten();
  const rpt::TAlignment a = alignment == taCenter ? rpt::taCenter
                            : alignment == taRightJustify ? rpt::taRightJustify
                                                          : rpt::taLeftJustify;
  // Whole paragraphs: from the break before the selection to the break after it.
  size_t start = std::min(static_cast<size_t>(SelStart()), chars.size());
  size_t end = std::min(start + static_cast<size_t>(SelLength()), chars.size());
  while (start > 0 && chars[start - 1].ch != U'\n') --start;
  while (end < chars.size() && chars[end].ch != U'\n') ++end;
  // Includes the break at end, since Rebuild lets the last record decide. In "ab\ncd" with the
  // caret before d, the range grows to start 3 and end 5, which covers c and d only.
  for (size_t i = start; i < std::min(end + 1, chars.size()); ++i) chars[i].alignment = a;
  if (chars.empty()) document_.paragraphs.back().alignment = a;
  const int sel_start = SelStart(), sel_length = SelLength();
  Rebuild(chars);
  SetSelStart(sel_start);
  SetSelLength(sel_length);
}

}  // namespace ui
