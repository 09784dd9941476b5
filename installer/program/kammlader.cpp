// Kammlader's main(): sets up the user's data folder from the installation medium.
//
//   kammlader                  the window: "Installieren" runs the installation
//   kammlader --ohne-fenster   runs it without a window (Kammwerk's first start, scripts)
//
// Without a window every line of the report goes to the standard output. Exit status: 0 when
// every step succeeded, 1 when a step failed (the others were done), 2 when nothing was done
// (Kammwerk runs on the data folder, or no medium was found), 3 for a wrong call. The window needs
// a display: without one it says so and ends with status 1; the form without a window needs none.
#include <cstdio>
#include <cstring>
#include <exception>

#include "app/connect/engine_databases.h"
#include "app/core/display_check.h"
#include "app/core/splash_window.h"
#include "installer/installation.h"
#include "installer/installer_window.h"
#include "installer/medium_location.h"
#include "platform/qt/front_end.h"
#include "platform/ui/application.h"

namespace {

int InstallWithoutWindow() {
  const auto medium = kl::FindMedium();
  if (!medium) {
    std::fprintf(stderr,
                 "kammlader: kein Installationsmedium gefunden: weder der aktuelle Ordner noch der Ordner des "
                 "Programms enthält \"ZRW/Veradirad\"; es wurde nichts verändert.\n");
    return 2;
  }
  kw::TEngineDatabases databases;
  kl::TInstallation installation(*medium, databases);
  installation.OnLine = [](const kl::TReportLine& line) { std::printf("%s\n", line.Text().c_str()); };
  if (installation.Run() == kl::TInstallation::TOutcome::kRefused) {
    std::fprintf(stderr, "kammlader: %s\n", installation.RefusalText().c_str());
    return 2;
  }
  for (const std::string& line : kl::FinalMessage(installation)) std::printf("%s\n", line.c_str());
  return installation.Failed() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--ohne-fenster") == 0) {
    try {
      return InstallWithoutWindow();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "kammlader: %s\n", error.what());
      return 1;
    }
  }
  if (argc != 1) {
    std::fprintf(stderr, "Aufruf: kammlader [--ohne-fenster]\n");
    return 3;
  }
  if (const auto text = kw::MissingDisplayText("Kammlader", "Ohne Anzeige installiert \"kammlader --ohne-fenster\".")) {
    std::fprintf(stderr, "%s\n", text->c_str());
    return 1;
  }
  qtfe::TQtFrontEnd front_end;
  kw::TEngineDatabases databases;
  kl::TFHaupt haupt(databases);
  kl::TFNR nr;
  kw::TFLogoHaupt logo("Das Installations-Programm zur Verwaltung von ");
  for (ui::TForm* form : std::initializer_list<ui::TForm*>{&haupt, &nr, &logo}) ui::Application().CreateForm(*form);
  return front_end.Run(haupt);
}
