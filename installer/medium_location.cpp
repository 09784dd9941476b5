#include "installer/medium_location.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/rtl/paths.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

bool SameFolder(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

std::string Home() {
  const char* home = std::getenv("HOME");
  return home != nullptr ? home : "";
}

}  // namespace

bool IsMedium(const std::string& folder) {
  std::error_code ec;
  return !folder.empty() && fs::is_directory(fs::path(folder) / "ZRW" / "Veradirad", ec);
}

std::string InstalledMedium(const std::string& executable) {
  return (fs::path(executable).parent_path().parent_path() / "share" / "kammwerk" / "medium").string();
}

std::vector<std::string> MediumPlaces(const std::string& executable) {
  std::vector<std::string> places;
  const char* named = std::getenv(kMediumVariable);
  if (named != nullptr && *named != '\0') places.emplace_back(named);
  places.push_back((fs::path(executable).parent_path().parent_path() / "medium").string());
  places.push_back(InstalledMedium(executable));
  return places;
}

std::optional<std::string> FindMedium() {
  std::error_code ec;
  const fs::path current = fs::current_path(ec);
  // Started inside the data folder's own root, the "medium" would be the target itself.
  if (!ec && IsMedium(current.string()) && !SameFolder(current, rtl::DriveRoot())) return current.string();
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  const std::string installed = InstalledMedium(self.string());
  if (IsMedium(installed)) return installed;
  return std::nullopt;
}

std::optional<std::string> DesktopEntryOf(const std::string& medium) {
  const fs::path entry = fs::path(medium).parent_path().parent_path() / "applications" / "kammwerk.desktop";
  std::error_code ec;
  if (!fs::is_regular_file(entry, ec)) return std::nullopt;
  return entry.string();
}

std::optional<std::string> DesktopFolder() {
  const std::string home = Home();
  std::string desktop = home.empty() ? "" : home + "/Desktop";
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string dirs = (config != nullptr && *config != '\0' ? std::string(config) : home + "/.config") + "/user-dirs.dirs";
  std::ifstream in(dirs);
  // A line of the form XDG_DESKTOP_DIR="$HOME/Schreibtisch" (or an absolute path).
  for (std::string line; std::getline(in, line);) {
    const std::string key = "XDG_DESKTOP_DIR=\"";
    if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    if (!value.empty() && value.front() == '/') desktop = value;
  }
  std::error_code ec;
  if (desktop.empty() || !fs::is_directory(desktop, ec)) return std::nullopt;
  return desktop;
}

}  // namespace kl
