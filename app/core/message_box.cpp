#include "app/core/message_box.h"

#include "platform/ui/application.h"

namespace kw {

TFNR::TFNR(const TStyle& style) : ui::TForm("FNR"), style_(style) {
  SetCaption(style_.caption);
  SetPosition(ui::poScreenCenter);
  // Anchored left, top and bottom: the memo keeps its width, the box grows downwards.
  MNR.SetAlign(ui::alLeft);
  MNR.SetReadOnly(true);
  MNR.SetScrollBars(ui::ssVertical);
  // Enter belongs to the default button, also while the memo has the focus.
  MNR.SetWantReturns(false);
  Panel1.SetAlign(ui::alBottom);
  Panel1.SetLayoutKind(ui::lkRow);
  Panel1.SetHeight(41);
  BtnJa.SetCaption("Ja");
  BtnJa.SetFontBold(true);
  BtnOK.SetCaption("OK");
  BtnOK.SetFontBold(true);
  BtnNein.SetCaption("Nein");
  // While "Nein" is visible, Esc answers no.
  BtnNein.SetCancel(true);
  for (ui::TButton* b : {&BtnJa, &BtnOK, &BtnNein}) {
    b->SetWidth(75);
    b->SetHeight(25);
  }
  OnShow = [this](ui::TObject&) { FormShow(); };
  OnClose = [this](ui::TObject&, ui::TCloseAction& action) { FormClose(action); };
  BtnOK.OnClick = [this](ui::TObject&) { BtnOKClick(); };
  BtnJa.OnClick = [this](ui::TObject&) { BtnJaClick(); };
  BtnNein.OnClick = [this](ui::TObject&) { BtnNeinClick(); };
  SetColor(ui::clBtnFace);
  BtnOK.SetDefault(true);
  RestoreRestState();
  if (!FNR) FNR = this;
}

TFNR::~TFNR() {
  if (FNR == this) FNR = nullptr;
}

void TFNR::RestoreRestState() {
  SetWidth(kRestWidth);
  SetHeight(style_.rest_height);
  if (style_.resets_colour_and_default) SetColor(ui::clBtnFace);
  MNR.SetWidth(kRestMemoWidth);
  MNR.SetColor(ui::clWindow);
  ui::TFont font = MNR.Font();
  font.Size = kRestFontSize;
  font.Color = ui::clWindowText;
  font.Bold = false;
  font.Italic = false;
  font.Underline = false;
  MNR.SetFont(font);
  BtnJa.SetVisible(false);
  BtnNein.SetVisible(false);
  BtnOK.SetVisible(true);
  if (style_.resets_colour_and_default) BtnOK.SetDefault(true);
}

void TFNR::FormShow() {
  FAntwort.clear();
  // A question has no default button (OK, the default, is hidden): it starts in the memo, where
  // Enter answers nothing. Only a button the user moved to (Tab, the arrows) takes Enter or Space.
  if (BtnJa.Visible()) SetActiveControl(&MNR);
  const int lines = MNR.Lines().Count();
  // Beyond 30 lines the box stops growing and the memo scrolls.
  SetHeight(lines > 30 ? 500 : (MNR.Font().Size + 7) * lines + style_.base_height);
}

void TFNR::FormClose(ui::TCloseAction&) {
  MNR.Lines().Clear();
  RestoreRestState();
}

void TFNR::BtnOKClick() { Close(); }

void TFNR::BtnJaClick() {
  FAntwort = "Ja";
  Close();
}

void TFNR::BtnNeinClick() {
  FAntwort = "Nein";
  Close();
}

bool ShowNR(std::initializer_list<std::string> lines, ui::TColor color, bool question, int font_size) {
  return ShowNR(std::vector<std::string>(lines), color, question, font_size);
}

bool ShowNR(const std::vector<std::string>& lines, ui::TColor color, bool question, int font_size) {
  if (!FNR) return false;
  FNR->SetColor(color);
  if (font_size > 0) FNR->MNR.SetFontSize(font_size);
  return ShowLinesInNR(lines, question);
}

bool ShowLinesInNR(const std::vector<std::string>& lines, bool question, TWithoutNR without) {
  if (!FNR) {
    if (without == TWithoutNR::kPlainMessage) {
      std::string text;
      for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
      ui::ShowMessage(text);
    }
    return false;
  }
  for (const std::string& line : lines) FNR->MNR.Lines().Add(line);
  if (question) {
    FNR->BtnJa.SetVisible(true);
    FNR->BtnNein.SetVisible(true);
    FNR->BtnOK.SetVisible(false);
  }
  FNR->ShowModal();
  return question && FNR->FAntwort == "Ja";
}

}  // namespace kw
