// A flag that is set for the length of a scope: while a form is cleared, a window closes, a table
// is loaded. It is cleared again however the scope is left.
#pragma once

namespace rtl {

class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace rtl
