/*
 * Lays out the splash window in the constructor, which also installs the key handlers and starts
 * the timer. From then on the timer drives it: Timer1Timer counts in ticks_ and ends the showing.
 */
#include "app/core/splash_window.h"

namespace kw {

TFLogoHaupt::TFLogoHaupt(const char* first_line) : ui::TForm("FLogoHaupt") {
  SetCaption("");
  SetPosition(ui::poScreenCenter);
  SetWidth(480);
  SetHeight(300);
  SetColor(ui::clWhite);
  KeyPreview = true;
  // The pictures carry no behaviour: coloured fields stand for them.
  PnlBild1.SetAlign(ui::alTop);
  PnlBild1.SetHeight(70);
  PnlBild1.SetColor(0x2F6B2F);
  Label1.SetCaption(first_line);
  Label2.SetCaption("Geflügelausstellungen wird geladen");
  for (ui::TLabel* l : {&Label1, &Label2}) {
    l->SetAlign(ui::alTop);
    l->SetAlignment(ui::taCenter);
    l->SetFontSize(16);
    l->SetFontBold(true);
    l->SetFontColor(ui::clNavy);
    l->SetHeight(34);
  }
  PnlBilder.SetAlign(ui::alClient);
  PnlBilder.SetColor(ui::clWhite);
  PnlBild2.SetAlign(ui::alLeft);
  PnlBild2.SetWidth(240);
  PnlBild2.SetColor(0x3F8FD8);
  PnlBild3.SetAlign(ui::alClient);
  PnlBild3.SetColor(0x2BB0E0);
  // Every key goes to the window first and is dropped there.
  OnKeyDown = [](ui::TObject&, std::uint16_t& key, ui::TShiftState) { key = 0; };
  OnKeyPress = [](ui::TObject&, char32_t& key) { key = 0; };
  Timer1.SetInterval(1000);
  Timer1.OnTimer = [this](ui::TObject&) { Timer1Timer(); };
  Timer1.SetEnabled(true);
  // The first instance to find the global empty claims it; a second one leaves it alone, and the
  // destructor clears it only for its owner.
  if (!FLogoHaupt) FLogoHaupt = this;
}

TFLogoHaupt::~TFLogoHaupt() {
  if (FLogoHaupt == this) FLogoHaupt = nullptr;
}

void TFLogoHaupt::Timer1Timer() {
  // Ticks 1 and 2 return here; the third, 3000 ms after the timer was started, goes on.
  if (++ticks_ < 3) return;
  Timer1.SetEnabled(false);
  ticks_ = 0;
  Close();
}

}  // namespace kw
