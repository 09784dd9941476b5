// A page sink for the report benchmarks: it counts pages and items and keeps the most heap in
// use while pages stream out, above what was in use when the run began.
#pragma once

#include <malloc.h>

#include <cstddef>

#include "platform/report/page_model.h"

namespace kwbench {

class CountingSink : public rpt::TPageSink {
 public:
  explicit CountingSink(std::size_t start) : start_(start) {}
  void AddPage(rpt::TPage page) override {
    ++pages;
    items += page.items.size();
    const std::size_t in_use = mallinfo2().uordblks;
    if (in_use > start_ && in_use - start_ > peak) peak = in_use - start_;
  }
  std::size_t pages = 0;
  std::size_t items = 0;
  std::size_t peak = 0;

 private:
  std::size_t start_;
};

}  // namespace kwbench
