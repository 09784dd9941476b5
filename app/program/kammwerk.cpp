// Kammwerk's main(): the application object, every window of the program once (the main window
// first), and the Qt event loop until the main window closes.
#include "app/connect/engine_databases.h"
#include "app/core/main_window.h"
#include "app/program/program_windows.h"
#include "platform/qt/front_end.h"
#include "platform/qt/report_host.h"
#include "platform/ui/application.h"

int main() {
  qtfe::TQtFrontEnd front_end;
  qtfe::InstallQtReports();
  ui::Application().SetTitle("zrwgef");

  kw::TEngineDatabases databases;
  kw::TFVeradirad main_window(databases);
  kw::TProgramWindows windows(databases, main_window);

  ui::Application().CreateForm(main_window);
  if (!main_window.Started()) return 0;
  for (ui::TForm* form : windows.Forms()) ui::Application().CreateForm(*form);
  return front_end.Run(main_window);
}
