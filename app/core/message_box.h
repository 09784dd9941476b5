// TFNR: the program's message box. Callers add lines to MNR, optionally turn it into a
// yes/no question (BtnJa and BtnNein visible, BtnOK hidden) and restyle it for this one
// showing, show it modally and read FAntwort. Enter presses the default button, OK; a question
// has none: Enter answers it only on the button the user moved to, and Esc answers "Nein".
// However it is closed, it returns to its rest state: a plain 444-pixel OK box with size-10 text
// in window colours.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"

namespace kw {

class TFNR : public ui::TForm {
 public:
  // The shape of a box: the installer carries one of its own with another caption and sizes.
  struct TStyle {
    const char* caption;
    int base_height;  // the height of a shown box without lines
    int rest_height;  // the height it returns to when closed
    bool resets_colour_and_default;  // closing also gives back the window colour and the default button
  };
  static constexpr TStyle kProgramStyle{"Informationen, Hinweise, Fehlermeldungen... usw", 140, 162, true};

  explicit TFNR(const TStyle& style = kProgramStyle);
  ~TFNR() override;
  const char* ClassName() const override { return "TFNR"; }

  ui::TMemo MNR{this, "MNR"};
  ui::TPanel Panel1{this, "Panel1"};
  ui::TButton BtnJa{&Panel1, "BtnJa"};
  ui::TButton BtnOK{&Panel1, "BtnOK"};
  ui::TButton BtnNein{&Panel1, "BtnNein"};

  // "Ja" or "Nein" when that button was clicked in this showing; empty otherwise.
  std::string FAntwort;

  void FormShow();
  void FormClose(ui::TCloseAction& action);
  void BtnOKClick();
  void BtnJaClick();
  void BtnNeinClick();

  static constexpr int kRestWidth = 444;
  static constexpr int kRestMemoWidth = 400;
  static constexpr int kRestHeight = 162;
  static constexpr int kRestFontSize = 10;

 private:
  void RestoreRestState();

  TStyle style_;
};

// The one instance of the run (set while it exists).
inline TFNR* FNR = nullptr;

// Shows FNR with these lines on a window of this colour (text of `font_size` when above 0); with
// `question` it asks with "Ja" and "Nein" and answers whether "Ja" was clicked.
bool ShowNR(std::initializer_list<std::string> lines, ui::TColor color = ui::clBtnFace, bool question = false,
            int font_size = 0);
bool ShowNR(const std::vector<std::string>& lines, ui::TColor color = ui::clBtnFace, bool question = false,
            int font_size = 0);
// What a showing does while there is no FNR: that is only so without the program's windows, as in
// the test of a single window.
enum class TWithoutNR { kShowNothing, kPlainMessage };
// Shows FNR with these lines in the style its caller gave it for this showing; with `question`
// as ShowNR. Without FNR it answers false.
bool ShowLinesInNR(const std::vector<std::string>& lines, bool question,
                   TWithoutNR without = TWithoutNR::kShowNothing);

}  // namespace kw
