/*
 * Implements the state of the standard controls and what typing and clicking do to them. In the
 * edit family, keys arrive at InsertChar, which builds the new text and hands it with the wanted
 * caret to SetTextAt; the virtual SetWindowText then applies the letter case, stores the text and
 * raises OnChange. Controls with an item list drop their index when the list becomes too short for
 * it. In combo and list boxes UserSelect adds the click that SetItemIndex leaves out. Positions
 * and lengths count characters, not bytes.
 */
#include "platform/ui/std_controls.h"

#include <algorithm>
#include <utility>

#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf8_string.h"
#include "platform/ui/form.h"

namespace ui {

namespace {

int CharCount(std::string_view s) { return static_cast<int>(rtl::Utf8Length(s)); }

// -1 stands for no selection, so three items allow -1 to 2. Callers check before they change
// anything, so a bad index leaves the control as it was.
void CheckItemIndex(int value, int count) {
  if (value < -1 || value >= count)
    throw rtl::EStringListError("Listenindex überschreitet das Maximum (" + std::to_string(value) + ")");
}

}  // namespace

// ---- TLabel ----

TLabel::TLabel(TWinControl* parent, std::string name) : TControl(parent, std::move(name)) { SetTabStop(false); }

void TLabel::SetAlignment(TAlignment value) {
  alignment_ = value;
  Changed();
}

void TLabel::SetWordWrap(bool value) {
  word_wrap_ = value;
  Changed();
}

// ---- TCustomEdit ----

TCustomEdit::TCustomEdit(TWinControl* parent, std::string name) : TControl(parent, std::move(name)) {
  SetColor(clWindow);
}

void TCustomEdit::SetMaxLength(int value) {
  // Negative values become 0, which InsertChar takes as no limit. Text already in the field is not
  // shortened.
  max_length_ = std::max(0, value);
  Changed();
}

void TCustomEdit::SetReadOnly(bool value) {
  read_only_ = value;
  Changed();
}

void TCustomEdit::SetCharCase(TEditCharCase value) {
  char_case_ = value;
  // Converts the text already there; going back to ecNormal leaves it as it is.
  if (value != ecNormal) SetText(text_);
  Changed();
}

std::string TCustomEdit::ApplyCharCase(std::string_view s) const {
  switch (char_case_) {
    case ecUpperCase: return rtl::Utf8UpperCase(s);
    case ecLowerCase: return rtl::Utf8LowerCase(s);
    default: return std::string(s);
  }
}

void TCustomEdit::SetSelStart(int value) {
  sel_start_ = std::clamp(value, 0, CharCount(text_));
  // Moving the start drops the selection, so callers set the start first and the length second.
  sel_length_ = 0;
  Changed();
}

void TCustomEdit::SetSelLength(int value) {
  // Limited to the characters behind the start: with "abcd", start 3 and length 5 the selection is
  // 1.
  sel_length_ = std::clamp(value, 0, CharCount(text_) - sel_start_);
  Changed();
}

// Utf8Copy counts from 1 while sel_start_ counts from 0, hence the + 1.
std::string TCustomEdit::SelText() const { return rtl::Utf8Copy(text_, sel_start_ + 1, sel_length_); }

void TCustomEdit::SelectAll() {
  sel_start_ = 0;
  sel_length_ = CharCount(text_);
  Changed();
}

void TCustomEdit::SetWindowText(std::string_view value) {
  // Taken and reset at once, so a caret left by SetTextAt serves this call only, even if the text
  // turns out unchanged.
  const int caret = std::exchange(next_caret_, -1);
  std::string v = ApplyCharCase(value);
  // Equal text raises no OnChange; only a requested caret is applied.
  if (v == text_) {
    if (caret >= 0) SetSelStart(caret);
    return;
  }
  text_ = std::move(v);
  // Without a requested caret the old start stays, cut to the new length.
  sel_start_ = std::min(caret >= 0 ? caret : sel_start_, CharCount(text_));
  sel_length_ = 0;
  Changed();
  // Comes last, so the handler sees text, caret and selection in their final state.
  if (OnChange) OnChange(*this);
}

// Hands over the caret in a member because overrides of SetWindowText take only the text and pass
// it on to the base in the end.
void TCustomEdit::SetTextAt(std::string_view value, int caret) {
  next_caret_ = caret;
  SetWindowText(value);
}

void TCustomEdit::UserSetText(std::string_view value) { SetWindowText(value); }

void TCustomEdit::InsertChar(char32_t ch) {
  if (read_only_) return;
  const int length = CharCount(text_);
  const int start = std::min(sel_start_, length);
  const int sel = std::min(sel_length_, length - start);
  std::string before = rtl::Utf8Copy(text_, 1, start);
  std::string after = rtl::Utf8Copy(text_, start + sel + 1, length);
  // Backspace removes the selection if there is one, otherwise the character before the caret:
  // "abc" with the caret at 2 becomes "ac" with the caret at 1. At the start of the text nothing
  // is removed.
  if (ch == U'\b') {
    if (sel == 0 && start > 0) {
      before = rtl::Utf8Copy(text_, 1, start - 1);
    }
    SetTextAt(before + after, CharCount(before));
    return;
  }
  if (ch < 0x20) return;  // control characters are not text
  std::string inserted;
  rtl::AppendUtf8(inserted, ch);
  inserted = ApplyCharCase(inserted);
  // Selected characters are about to be replaced and do not count: with a limit of 5, five
  // characters and two selected, 5 - 2 + 1 = 4 fits, while with none selected 6 is refused.
  if (max_length_ > 0 && length - sel + 1 > max_length_) return;
  SetTextAt(before + inserted + after, CharCount(before) + 1);
}

// Passes a typed character to the next field once this one is full. Control keys stay, as does a
// character that would replace a selection, and a field without a limit is never full.
void PassOnWhenFull(TCustomEdit& field, TControl& next, char32_t& key) {
  if (key < 0x20 || field.SelLength() > 0 || field.MaxLength() <= 0 || CharCount(field.Text()) < field.MaxLength())
    return;
  if (TForm* form = field.ParentForm()) form->PassTypedOn(next, key);
}

TEdit::TEdit(TWinControl* parent, std::string name) : TCustomEdit(parent, std::move(name)) {}

void TEdit::SetPasswordChar(char32_t value) {
  password_char_ = value;
  Changed();
}

// ---- TMemo ----

TMemo::TMemo(TWinControl* parent, std::string name)
    : TCustomEdit(parent, std::move(name)), lines_([this] { LinesChanged(); }) {}

// Lines and text mirror each other, and syncing_ stops a change of one from echoing back from the
// other. The lines "a" and "b" arrive as "a\r\nb\r\n" and become the text "a\r\nb".
void TMemo::LinesChanged() {
  if (syncing_) return;
  syncing_ = true;
  std::string text = lines_.Text();
  // The lines' text ends with a line break; the memo's text does not carry the last one.
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
  TCustomEdit::SetWindowText(text);
  syncing_ = false;
}

void TMemo::SetWindowText(std::string_view value) {
  TCustomEdit::SetWindowText(value);
  // When the change came from the lines they are already right, and writing them back would only
  // repeat the work.
  if (syncing_) return;
  syncing_ = true;
  lines_.SetText(value);
  syncing_ = false;
}

void TMemo::SetScrollBars(TScrollStyle value) {
  scroll_bars_ = value;
  Changed();
}

void TMemo::SetWordWrap(bool value) {
  word_wrap_ = value;
  Changed();
}

void TMemo::SetWantReturns(bool value) { want_returns_ = value; }

void TMemo::InsertChar(char32_t ch) {
  if (ch != U'\r') {
    TCustomEdit::InsertChar(ch);
    return;
  }
  // Handled here because the base class ignores control characters, Return among them.
  if (ReadOnly()) return;
  // A line break is two characters of the memo's text.
  std::string before = rtl::Utf8Copy(text_, 1, SelStart());
  std::string after = rtl::Utf8Copy(text_, SelStart() + SelLength() + 1, CharCount(text_));
  // The caret goes behind both characters of the break: "ab" with the caret at 1 becomes "a\r\nb"
  // with the caret at 3.
  SetTextAt(before + "\r\n" + after, CharCount(before) + 2);
}

// ---- TButton ----

TButton::TButton(TWinControl* parent, std::string name) : TControl(parent, std::move(name)) {}

namespace {

// Searches nested containers too, since a button in a group box competes for Enter with those
// directly on the form. SetDefault(false) does not start another search, so the recursion stays
// bounded by the control tree.
void MakeOrdinary(const TWinControl& container, const TButton& keep) {
  for (TControl* c : container.Controls()) {
    if (auto* b = dynamic_cast<TButton*>(c)) {
      if (b != &keep && b->Default()) b->SetDefault(false);
    } else if (auto* w = dynamic_cast<TWinControl*>(c)) {
      MakeOrdinary(*w, keep);
    }
  }
}

}  // namespace

void TButton::SetDefault(bool value) {
  // A window has one default button, as on the platform: Enter must never reach a button that
  // an earlier state of the window made the default.
  if (value) {
    if (const TForm* form = ParentForm()) MakeOrdinary(*form, *this);
  }
  default_ = value;
  Changed();
}

void TButton::SetCancel(bool value) {
  cancel_ = value;
  Changed();
}

// Drops the accelerator mark and turns a doubled one into a single character: "&Weiter" gives
// "Weiter", "A && B" gives "A & B". Working on bytes is fine, as '&' never occurs inside a
// multi-byte UTF-8 character.
std::string TButton::PlainCaption() const {
  std::string out;
  for (size_t i = 0; i < text_.size(); ++i) {
    if (text_[i] == '&') {
      if (i + 1 < text_.size() && text_[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += text_[i];
  }
  return out;
}

// Returns the character after the first single '&', or 0 if there is none. Doubled marks are
// skipped as a pair, so "A && &B" gives B, and a '&' at the very end is ignored.
char32_t TButton::Accelerator() const {
  for (size_t i = 0; i + 1 < text_.size(); ++i) {
    if (text_[i] != '&') continue;
    if (text_[i + 1] == '&') {
      ++i;
      continue;
    }
    size_t pos = i + 1;
    return rtl::DecodeUtf8(text_, pos);
  }
  return 0;
}

void TButton::Click() {
  // Set before the click handler runs, so the handler can still change or clear the form's result.
  if (TForm* form = ParentForm()) form->SetModalResult(modal_result_);
  TControl::Click();
}

// ---- TCheckBox / TRadioButton ----

TCheckBox::TCheckBox(TWinControl* parent, std::string name) : TControl(parent, std::move(name)) {}

void TCheckBox::SetChecked(bool value) {
  // Without a change there is no click, so a handler that sets the same value again does not start
  // a loop.
  if (checked_ == value) return;
  checked_ = value;
  Changed();
  // The new state is stored first, so the click handler reads the value after the change.
  TControl::Click();
}

void TCheckBox::Click() { SetChecked(!checked_); }

TRadioButton::TRadioButton(TWinControl* parent, std::string name) : TControl(parent, std::move(name)) {}

void TRadioButton::SetChecked(bool value) {
  if (checked_ == value) return;
  checked_ = value;
  if (value && Parent()) {
    // Only direct children of the same parent form a group. The others are cleared through the
    // member and not through SetChecked, so only the newly chosen button clicks.
    for (TControl* c : Parent()->Controls()) {
      if (auto* r = dynamic_cast<TRadioButton*>(c); r && r != this && r->checked_) {
        r->checked_ = false;
        r->Changed();
      }
    }
  }
  Changed();
  // Clearing a button by program raises no click.
  if (value) TControl::Click();
}

void TRadioButton::Click() { SetChecked(true); }

// ---- containers ----

TGroupBox::TGroupBox(TWinControl* parent, std::string name) : TWinControl(parent, std::move(name)) {
  SetTabStop(false);
}

TPanel::TPanel(TWinControl* parent, std::string name) : TWinControl(parent, std::move(name)) { SetTabStop(false); }

// ---- TRadioGroup ----

TRadioGroup::TRadioGroup(TWinControl* parent, std::string name)
    : TControl(parent, std::move(name)), items_([this] {
        // Index 2 no longer fits once two items remain, so it becomes -1. An index still in range
        // keeps its position, even if another item now stands there.
        if (item_index_ >= items_.Count()) item_index_ = -1;
        Changed();
      }) {}

void TRadioGroup::SetItemIndex(int value) {
  CheckItemIndex(value, items_.Count());
  if (value == item_index_) return;
  item_index_ = value;
  Changed();
  // Here a change made by program clicks too, unlike in a list box.
  TControl::Click();
}

void TRadioGroup::SetColumns(int value) {
  columns_ = std::max(1, value);
  Changed();
}

// ---- TComboBox ----

TComboBox::TComboBox(TWinControl* parent, std::string name)
    : TCustomEdit(parent, std::move(name)), items_([this] {
        if (item_index_ >= items_.Count()) item_index_ = -1;
        Changed();
      }) {}

void TComboBox::SetStyle(TComboBoxStyle value) {
  style_ = value;
  Changed();
}

void TComboBox::SetItemIndex(int value) {
  CheckItemIndex(value, items_.Count());
  item_index_ = value;
  // Setting the index by program changes the text without OnChange.
  TNotifyEvent saved = std::move(OnChange);
  // A moved-from function has no specified value, so it is emptied explicitly before SetText could
  // call it.
  OnChange = nullptr;
  SetText(value >= 0 ? items_[value] : std::string());
  OnChange = std::move(saved);
  Changed();
}

void TComboBox::UserSelect(int index) {
  CheckItemIndex(index, items_.Count());
  // Set before the text, so an OnChange handler already reads the new index.
  item_index_ = index;
  std::string text = index >= 0 ? items_[index] : std::string();
  if (text != text_) {
    SetText(text);  // raises OnChange
  } else if (OnChange) {
    OnChange(*this);
  }
  TControl::Click();
}

void TComboBox::InsertChar(char32_t ch) {
  if (style_ == csDropDownList) {
    // A typed letter picks the next item that begins with it.
    std::string letter;
    rtl::AppendUtf8(letter, ch);
    letter = rtl::Utf8UpperCase(letter);
    // Searches from the first item on every key, ignoring case; without a match the selection
    // stays.
    for (int i = 0; i < items_.Count(); ++i) {
      if (rtl::Utf8UpperCase(rtl::Utf8LeftStr(items_[i], 1)) == letter) {
        UserSelect(i);
        return;
      }
    }
    return;
  }
  TCustomEdit::InsertChar(ch);
  // Keeps the index in line with the text after each typed character.
  item_index_ = items_.IndexOf(text_);
}

// ---- TListBox ----

TListBox::TListBox(TWinControl* parent, std::string name)
    : TControl(parent, std::move(name)), items_([this] { ItemsChanged(); }) {
  SetColor(clWindow);
}

void TListBox::ItemsChanged() {
  // Runs on changes of the list, so the index never points past its end.
  if (item_index_ >= items_.Count()) item_index_ = -1;
  Changed();
}

void TListBox::SetItemIndex(int value) {
  CheckItemIndex(value, items_.Count());
  item_index_ = value;
  Changed();
}

void TListBox::UserSelect(int index) {
  SetItemIndex(index);
  TControl::Click();
}

// Works from index -1 as well: Up and Down both lead to item 0.
void TListBox::NavigationKey(std::uint16_t key, TShiftState) {
  const int count = items_.Count();
  if (count == 0) return;
  int index = item_index_;
  switch (key) {
    case VK_UP: index = std::max(0, index - 1); break;
    case VK_DOWN: index = std::min(count - 1, index + 1); break;
    case VK_HOME: index = 0; break;
    case VK_END: index = count - 1; break;
    default: return;
  }
  // At either end of the list the key changes nothing and raises no click.
  if (index != item_index_) UserSelect(index);
}

}  // namespace ui
