#include "platform/ui/dialogs.h"

#include "platform/ui/application.h"

namespace ui {

bool TCommonDialog::Execute() {
  Application().NoteKeyboardTakeover();
  return Application().Host().ExecuteDialog(*this);
}

}  // namespace ui
