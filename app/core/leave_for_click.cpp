#include "app/core/leave_for_click.h"

namespace kw {

bool LeaveForClick(ui::TForm& form, ui::TControl& button, const std::function<unsigned()>& shown) {
  const unsigned before = shown ? shown() : 0;
  const ui::TControl* left = form.ActiveControl();
  button.SetFocus();
  if (left != &button && form.ActiveControl() == left) return false;
  // The record that the click was meant for is no longer on screen: the user sees the one the
  // exit brought, and clicks again when that is to be saved.
  return !shown || shown() == before;
}

}  // namespace kw
