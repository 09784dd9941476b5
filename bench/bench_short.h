// The short form of the benchmark programs: with KW_BENCH_SHORT set (the test script runs every
// program once that way) minimum times shrink to a millisecond and data sets to a small size,
// so that a benchmark that no longer starts fails the test run instead of rotting. The figures
// of a short run mean nothing.
#pragma once

#include <cstdlib>

namespace kwbench {

inline bool Short() {
  static const bool short_form = std::getenv("KW_BENCH_SHORT") != nullptr;
  return short_form;
}
inline double MinTime(double seconds) { return Short() ? 0.001 : seconds; }
inline int Size(int full, int short_size) { return Short() ? short_size : full; }

}  // namespace kwbench
