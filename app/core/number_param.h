// Numbers handed to the engine as query parameters.
#pragma once

#include <string>

namespace kw {

// A number as a parameter text for `cast(:name as float)`: the engine's casts read a decimal point.
std::string NumberParam(double value);

}  // namespace kw
