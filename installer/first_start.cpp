/*
 * Checks for the show file and, when it is absent, picks the first usable medium and runs the
 * installer on it as a child process. The child gets the data folder through its environment and
 * the medium as its working directory. Whether the set-up worked is judged by the show file, not
 * by the exit status, which only goes into the message.
 */
#include "installer/first_start.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "installer/medium_location.h"
#include "platform/rtl/file_ops.h"
#include "platform/rtl/paths.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// Runs `installer --ohne-fenster` in `medium` for the data folder `root`; its exit status, or -1.
int RunInstaller(const std::string& installer, const std::string& medium, const std::string& root) {
  // Pending output goes out first, so that it stands before the installer's report.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    ::setenv("KAMMWERK_ROOT", root.c_str(), 1);
    // A failed chdir or exec ends the child with 127, which the parent returns like an exit status
    // of the installer.
    if (::chdir(medium.c_str()) == 0) ::execl(installer.c_str(), "kammlader", "--ohne-fenster", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  // A signal may interrupt the wait; only other errors give up.
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::string SetUpMissingDataFolder(const std::string& executable) {
  const std::string show = rtl::MapPath(kShowFile);
  if (rtl::FileExists(show)) return "";
  std::error_code ec;
  // The child changes its working directory, so a relative root would point into the medium.
  const std::string root = fs::absolute(rtl::DriveRoot(), ec).string();
  const std::string folder = (fs::path(root) / "ZRW").string();
  const std::string installer = (fs::path(executable).parent_path() / "kammlader").string();
  if (::access(installer.c_str(), X_OK) != 0)
    return "Kammwerk: der Datenordner " + folder + " ist noch nicht eingerichtet, und das Installationsprogramm " +
           installer + " fehlt.";

  const char* named = std::getenv(kMediumVariable);
  const bool variable_set = named != nullptr && *named != '\0';
  std::string medium;
  std::string looked = variable_set ? "" : std::string("$") + kMediumVariable + " (nicht gesetzt)";
  for (const std::string& place : MediumPlaces(executable)) {
    if (IsMedium(place)) {
      medium = fs::absolute(place, ec).string();
      break;
    }
    // Only the first place looked at can be marked as the variable's; a later place with the same
    // path is listed plainly.
    const bool from_variable = variable_set && place == named && looked.empty();
    looked += (looked.empty() ? "" : ", ") + place + (from_variable ? std::string(" ($") + kMediumVariable + ")" : "");
  }
  if (medium.empty())
    return "Kammwerk: der Datenordner " + folder + " ist noch nicht eingerichtet, und kein Installationsmedium " +
           "(ein Ordner mit ZRW/Veradirad) wurde gefunden; gesucht in: " + looked + ". Es wurde nichts verändert.";

  const int status = RunInstaller(installer, medium, root);
  // An installer that reported errors but left a show still counts as set up.
  if (rtl::FileExists(show)) return "";
  return "Kammwerk: die Einrichtung des Datenordners " + folder + " aus " + medium +
         " ist fehlgeschlagen (Status " + std::to_string(status) + ", siehe oben).";
}

}  // namespace kl
