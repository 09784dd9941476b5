// Kammwerk's main(): the application object, every window of the program once (the main window
// first), and the Qt event loop until the main window closes. Without a display it ends at once;
// a start on a data folder without a show first sets it up through the installer beside the
// program (see installer/first_start.h).
//
//   kammwerk                  the program
//   kammwerk --start-pruefen  starts as usual and ends (status 0) as soon as the main window shows,
//                             saying so on the standard output: the start check of tools/test.sh
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/connect/engine_databases.h"
#include "app/core/display_check.h"
#include "app/core/main_window.h"
#include "app/program/program_windows.h"
#include "installer/first_start.h"
#include "platform/qt/front_end.h"
#include "platform/qt/report_host.h"
#include "platform/rtl/paths.h"
#include "platform/ui/application.h"
#include "platform/ui/timer.h"

int main(int argc, char** argv) {
  const bool start_check = argc == 2 && std::strcmp(argv[1], "--start-pruefen") == 0;
  if (argc > 1 && !start_check) {
    std::fprintf(stderr, "Aufruf: kammwerk [--start-pruefen]\n");
    return 3;
  }
  if (const auto text = kw::MissingDisplayText("Kammwerk")) {
    std::fprintf(stderr, "%s\n", text->c_str());
    return 1;
  }
  std::error_code ec;
  // KAMMWERK_ROOT may name a folder that does not exist yet (a first start): it is made, as the
  // run command makes it, before the data folder inside it is set up.
  const std::string root = rtl::DriveRoot();
  std::filesystem::create_directories(root, ec);
  if (ec) {
    std::fprintf(stderr, "Kammwerk: der Ordner %s kann nicht angelegt werden: %s\n", root.c_str(),
                 ec.message().c_str());
    return 1;
  }
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (const std::string error = kl::SetUpMissingDataFolder(ec ? std::string(argv[0]) : self.string()); !error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }

  qtfe::TQtFrontEnd front_end;
  qtfe::InstallQtReports();
  ui::Application().SetTitle("zrwgef");

  kw::TEngineDatabases databases;
  kw::TFVeradirad main_window(databases);
  kw::TProgramWindows windows(databases, main_window);

  ui::Application().CreateForm(main_window);
  if (!main_window.Started()) return start_check ? 1 : 0;
  for (ui::TForm* form : windows.Forms()) ui::Application().CreateForm(*form);

  // The check ends from inside whatever modal window the first start opens over the main window;
  // the instance marker's lock ends with the process.
  ui::TTimer shown_check("TimerStartPruefen");
  shown_check.SetEnabled(start_check);
  shown_check.SetInterval(50);
  shown_check.OnTimer = [&main_window](ui::TObject&) {
    if (!main_window.Showing()) return;
    std::printf("Kammwerk: das Hauptfenster wird gezeigt.\n");
    std::fflush(stdout);
    ::_exit(0);
  };
  return front_end.Run(main_window);
}
