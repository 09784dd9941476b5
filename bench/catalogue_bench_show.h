// The generated show of the catalogue benchmarks: a fresh $KAMMWERK_ROOT with the six database
// files and a show of `animals`, upgraded as at the program's start; one at a time, since the
// connections' aliases are the engine's.
#pragma once

#include "bench/generated_show.h"

namespace kwbench {

class TCatalogueBenchShow : public TGeneratedShow {
 public:
  explicit TCatalogueBenchShow(int animals) : TGeneratedShow(animals / 20, animals), animals_(animals) {}
  int Animals() const { return animals_; }

 private:
  int animals_;
};

}  // namespace kwbench
