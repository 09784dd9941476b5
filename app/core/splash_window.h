// TFLogoHaupt: the splash window shown while the program starts. Its one-second timer runs from
// the window's creation; on the third tick the window closes itself. Key presses are discarded.
// The installer shows the same window with its own first line.
#pragma once

#include "platform/ui/form.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/timer.h"

namespace kw {

class TFLogoHaupt : public ui::TForm {
 public:
  // `first_line`: "Das Programm zur Verwaltung von " (the installer passes its own).
  explicit TFLogoHaupt(const char* first_line = "Das Programm zur Verwaltung von ");
  ~TFLogoHaupt() override;
  const char* ClassName() const override { return "TFLogoHaupt"; }

  ui::TPanel PnlBild1{this, "PnlBild1"};
  ui::TLabel Label1{this, "Label1"};
  ui::TLabel Label2{this, "Label2"};
  ui::TPanel PnlBilder{this, "PnlBilder"};
  ui::TPanel PnlBild2{&PnlBilder, "PnlBild2"};
  ui::TPanel PnlBild3{&PnlBilder, "PnlBild3"};
  ui::TTimer Timer1{"Timer1"};

  void Timer1Timer();
  int Ticks() const { return ticks_; }

 private:
  int ticks_ = 0;
};

inline TFLogoHaupt* FLogoHaupt = nullptr;

}  // namespace kw
