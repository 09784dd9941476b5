// Kammwerk's first start on a data folder that has no show yet: the installer beside the program
// (kammlader --ohne-fenster, started inside the medium) sets the folder up from the first medium
// found in the places MediumPlaces names.
#pragma once

#include <string>

namespace kl {

// `executable`: the running Kammwerk ("<dir>/kammwerk"; kammlader is "<dir>/kammlader"). Empty
// when the data folder has its show, already or after the set-up; otherwise the one message that
// says why it has none (with every place looked at when no medium was found). The installer's
// report goes to the standard output.
std::string SetUpMissingDataFolder(const std::string& executable);

}  // namespace kl
