// The standard controls: label, edit, memo, button, check box, radio button, radio group,
// group box, panel, combo box and list box.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/control.h"
#include "platform/ui/strings.h"

namespace ui {

class TLabel : public TControl {
 public:
  TLabel(TWinControl* parent, std::string name);
  const char* ClassName() const override { return "TLabel"; }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  bool WordWrap() const { return word_wrap_; }
  void SetWordWrap(bool value);

 private:
  TAlignment alignment_ = taLeftJustify;
  bool word_wrap_ = false;
};

// Text input with a selection: the base of edit, memo and the grids' editors.
class TCustomEdit : public TControl {
 public:
  TCustomEdit(TWinControl* parent, std::string name);
  bool Focusable() const override { return true; }

  int MaxLength() const { return max_length_; }  // characters; 0 = no limit
  void SetMaxLength(int value);
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool value);
  TEditCharCase CharCase() const { return char_case_; }
  void SetCharCase(TEditCharCase value);
  // Selection in characters.
  int SelStart() const { return sel_start_; }
  int SelLength() const { return sel_length_; }
  void SetSelStart(int value);
  void SetSelLength(int value);
  std::string SelText() const;
  void SelectAll();
  void Clear() { SetText(""); }
  // The table columns the edit's text is saved into, as "<database alias>:<TABLE>.<COLUMN>",
  // several separated by blanks; empty when it feeds none. The windows' tests hold MaxLength
  // against the columns' widths.
  const std::string& DataColumn() const { return data_column_; }
  void SetDataColumn(std::string value) { data_column_ = std::move(value); }

  TNotifyEvent OnChange;

  // A typed character after OnKeyPress: replaces the selection, honours ReadOnly,
  // MaxLength and CharCase; backspace deletes.
  void InsertChar(char32_t ch) override;
  // A one-line field arriving focus selects its whole text, so that typing replaces it.
  void FocusArrived() override { SelectAll(); }
  // The text as the user's widget now shows it.
  void UserSetText(std::string_view value);

 protected:
  // Sets the text with the caret at `caret` before OnChange runs, so that a handler that
  // puts a text of its own into the field places the caret where it wants it.
  void SetTextAt(std::string_view value, int caret);
  void SetWindowText(std::string_view value) override;
  std::string ApplyCharCase(std::string_view s) const;

 private:
  int max_length_ = 0;
  bool read_only_ = false;
  TEditCharCase char_case_ = ecNormal;
  std::string data_column_;
  int sel_start_ = 0;
  int sel_length_ = 0;
  // Where SetWindowText puts the caret; -1 keeps it where it is.
  int next_caret_ = -1;
};

// For the OnKeyPress of a field that moves on when full: a character typed into `field` while it
// holds MaxLength characters (not an editing key, not over a selection) goes on to `next` with
// the focus, so that nothing typed is lost.
void PassOnWhenFull(TCustomEdit& field, TControl& next, char32_t& key);

class TEdit : public TCustomEdit {
 public:
  TEdit(TWinControl* parent, std::string name);
  const char* ClassName() const override { return "TEdit"; }
  // Not 0: the field shows this character in place of each one typed (passwords); Text is
  // unchanged.
  char32_t PasswordChar() const { return password_char_; }
  void SetPasswordChar(char32_t value);

 protected:
  // A read-only field shows a value: Tab passes it by unless it was given a tab stop.
  bool TabStopByKind() const override { return !ReadOnly(); }

 private:
  char32_t password_char_ = 0;
};

class TMemo : public TCustomEdit {
 public:
  TMemo(TWinControl* parent, std::string name);
  const char* ClassName() const override { return "TMemo"; }

  TStrings& Lines() { return lines_; }
  const TStrings& Lines() const { return lines_; }
  TScrollStyle ScrollBars() const { return scroll_bars_; }
  void SetScrollBars(TScrollStyle value);
  bool WordWrap() const { return word_wrap_; }
  void SetWordWrap(bool value);
  bool WantReturns() const { return want_returns_; }
  void SetWantReturns(bool value);
  void InsertChar(char32_t ch) override;
  // A memo keeps its caret where it was: it is a text to be added to, not a value to replace.
  void FocusArrived() override {}

 protected:
  void SetWindowText(std::string_view value) override;

 private:
  void LinesChanged();

  TStrings lines_;
  TScrollStyle scroll_bars_ = ssNone;
  bool word_wrap_ = true;
  bool want_returns_ = true;
  bool syncing_ = false;
};

class TButton : public TControl {
 public:
  TButton(TWinControl* parent, std::string name);
  const char* ClassName() const override { return "TButton"; }
  bool Focusable() const override { return true; }
  bool TabsAfterFields() const override { return true; }

  bool Default() const { return default_; }
  void SetDefault(bool value);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool value);
  TModalResult ModalResult() const { return modal_result_; }
  void SetModalResult(TModalResult value) { modal_result_ = value; }
  // The caption without its "&" accelerator marks ("&&" is a literal "&").
  std::string PlainCaption() const;
  // The accelerator letter, or 0.
  char32_t Accelerator() const;

  // Sets the window's ModalResult to the button's, then raises OnClick.
  void Click() override;

 private:
  bool default_ = false;
  bool cancel_ = false;
  TModalResult modal_result_ = mrNone;
};

// Check box: OnClick runs whenever Checked changes, by the user or by the program.
class TCheckBox : public TControl {
 public:
  TCheckBox(TWinControl* parent, std::string name);
  const char* ClassName() const override { return "TCheckBox"; }
  bool Focusable() const override { return true; }
  bool Checked() const { return checked_; }
  void SetChecked(bool value);
  // The user's click toggles the box.
  void Click() override;

 private:
  bool checked_ = false;
};

// Radio button: checking one unchecks its siblings; OnClick runs when it becomes
// checked, by the user or by the program.
class TRadioButton : public TControl {
 public:
  TRadioButton(TWinControl* parent, std::string name);
  const char* ClassName() const override { return "TRadioButton"; }
  bool Focusable() const override { return true; }
  bool Checked() const { return checked_; }
  void SetChecked(bool value);
  void Click() override;

 private:
  bool checked_ = false;
};

// Group box: a captioned frame; disabling it disables its children.
class TGroupBox : public TWinControl {
 public:
  TGroupBox(TWinControl* parent, std::string name);
  const char* ClassName() const override { return "TGroupBox"; }
};

class TPanel : public TWinControl {
 public:
  TPanel(TWinControl* parent, std::string name);
  const char* ClassName() const override { return "TPanel"; }
};

// A framed group of radio items; ItemIndex -1 = none. OnClick runs when ItemIndex changes.
class TRadioGroup : public TControl {
 public:
  TRadioGroup(TWinControl* parent, std::string name);
  const char* ClassName() const override { return "TRadioGroup"; }
  bool Focusable() const override { return true; }
  TStrings& Items() { return items_; }
  const TStrings& Items() const { return items_; }
  int ItemIndex() const { return item_index_; }
  void SetItemIndex(int value);
  int Columns() const { return columns_; }
  void SetColumns(int value);

 private:
  TStrings items_;
  int item_index_ = -1;
  int columns_ = 1;
};

enum TComboBoxStyle { csDropDown, csDropDownList };

// Combo box: a drop-down list (choose only) or free text with a list. OnChange runs when
// the user changes the text or the choice.
class TComboBox : public TCustomEdit {
 public:
  TComboBox(TWinControl* parent, std::string name);
  const char* ClassName() const override { return "TComboBox"; }
  TStrings& Items() { return items_; }
  const TStrings& Items() const { return items_; }
  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle value);
  int ItemIndex() const { return item_index_; }
  void SetItemIndex(int value);
  int DropDownCount() const { return drop_down_count_; }
  void SetDropDownCount(int value) { drop_down_count_ = value; }
  // The user picks an item (OnChange, then OnClick).
  void UserSelect(int index);
  void InsertChar(char32_t ch) override;

 private:
  TStrings items_;
  TComboBoxStyle style_ = csDropDown;
  int item_index_ = -1;
  int drop_down_count_ = 8;
};

class TListBox : public TControl {
 public:
  TListBox(TWinControl* parent, std::string name);
  const char* ClassName() const override { return "TListBox"; }
  bool Focusable() const override { return true; }
  TStrings& Items() { return items_; }
  const TStrings& Items() const { return items_; }
  int ItemIndex() const { return item_index_; }
  void SetItemIndex(int value);
  bool Sorted() const { return items_.List().Sorted(); }
  void SetSorted(bool value) { items_.SetSorted(value); }
  // The user clicks an item (OnClick).
  void UserSelect(int index);
  // Up/Down/Home/End choose the neighbouring, first or last item (OnClick).
  void NavigationKey(std::uint16_t key, TShiftState shift) override;
  bool ListsItems() const override { return true; }

 protected:
  void ItemsChanged();

 private:
  TStrings items_;
  int item_index_ = -1;
};

}  // namespace ui
