// Kammwerk's main(): the application object, every window of the program once (the main window
// first), and the Qt event loop until the main window closes. A start without a show file first
// sets the data folder up through the installer beside the program (the package's kammlader).
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/connect/engine_databases.h"
#include "app/core/main_window.h"
#include "app/program/program_windows.h"
#include "platform/qt/front_end.h"
#include "platform/qt/report_host.h"
#include "platform/rtl/file_ops.h"
#include "platform/rtl/paths.h"
#include "platform/ui/application.h"

namespace {

void SetUpMissingDataFolder() {
  if (rtl::FileExists(rtl::MapPath("C:\\ZRW\\Veradirad\\Daten.vlt"))) return;
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return;
  const std::string installer = (self.parent_path() / "kammlader").string();
  if (::access(installer.c_str(), X_OK) != 0) return;
  const std::string root = std::filesystem::absolute(rtl::DriveRoot(), ec).string();
  const pid_t child = ::fork();
  if (child == 0) {
    // Started in "/", the installer takes the medium installed beside it, never the user's folder.
    ::setenv("KAMMWERK_ROOT", root.c_str(), 1);
    if (::chdir("/") == 0) ::execl(installer.c_str(), "kammlader", "--ohne-fenster", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

int main() {
  SetUpMissingDataFolder();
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
