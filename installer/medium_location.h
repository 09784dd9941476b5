// Where the installer finds its medium and the package's menu entry, and where the user's
// desktop is.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kl {

// True when `folder` holds an installation medium ("ZRW/Veradirad").
bool IsMedium(const std::string& folder);

// The medium: the current folder when it holds one (and is not the data folder's own root, whose
// "ZRW" is the target), else the medium installed with the program, "<prefix>/share/kammwerk/medium"
// beside "<prefix>/bin" of the running executable. Nothing when neither holds one.
std::optional<std::string> FindMedium();

// The medium installed with an executable at `executable` ("<prefix>/bin/kammlader").
std::string InstalledMedium(const std::string& executable);

// The show's database in the data folder, which an installation sets up from the medium.
inline constexpr const char* kShowFile = "C:\\ZRW\\Veradirad\\Daten.vlt";

// The environment variable that names a medium folder for Kammwerk's first start.
inline constexpr const char* kMediumVariable = "KAMMWERK_MEDIUM";

// Where Kammwerk's first start looks for a medium, in this order: the folder the environment
// variable names (when it is set), the medium the build made beside the program
// ("<build>/medium" for "<build>/app/kammwerk"), and the one installed with it.
std::vector<std::string> MediumPlaces(const std::string& executable);

// The package's menu entry of Kammwerk beside an installed medium
// ("<prefix>/share/applications/kammwerk.desktop"); nothing when it is not there.
std::optional<std::string> DesktopEntryOf(const std::string& medium);

// The user's desktop folder as the XDG user-dirs file names it ("$HOME/Desktop" when it names
// none); nothing when that folder does not exist.
std::optional<std::string> DesktopFolder();

}  // namespace kl
