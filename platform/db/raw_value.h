// Values of a fixed size read from and written to a record buffer at any alignment.
#pragma once

#include <cstring>

namespace db::raw {

template <typename T>
T Load(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
void Store(void* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

}  // namespace db::raw
