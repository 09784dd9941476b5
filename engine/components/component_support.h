// Small guards the components share.
#pragma once

#include <utility>

#include "engine/base/cleanup.h"
#include "engine/components/dataset_component.h"
#include "engine/components/session_component.h"

namespace krb {

// Holds a dataset's connection flag for the length of an operation (released also on failure).
class TKRBConnectionFlagHold {
 public:
  TKRBConnectionFlagHold(TKRBDataSet& d, int flag) : d_(d), flag_(flag) { d_.SetConnectionFlag(flag_, true); }
  // A destructor must not raise: letting go of the flag only closes a database component no
  // other dataset uses, which the session closes again when it ends.
  ~TKRBConnectionFlagHold() {
    IgnoreCleanupFailure([this] { d_.SetConnectionFlag(flag_, false); });
  }
  TKRBConnectionFlagHold(const TKRBConnectionFlagHold&) = delete;
  TKRBConnectionFlagHold& operator=(const TKRBConnectionFlagHold&) = delete;

 private:
  TKRBDataSet& d_;
  int flag_;
};

// The session's section for the length of a scope.
class TKRBSectionGuard {
 public:
  explicit TKRBSectionGuard(TKRBSession& s) : session_(s) { session_.BeginSection(); }
  ~TKRBSectionGuard() { session_.EndSection(); }
  TKRBSectionGuard(const TKRBSectionGuard&) = delete;
  TKRBSectionGuard& operator=(const TKRBSectionGuard&) = delete;

 private:
  TKRBSession& session_;
};

// Runs `f` with the cursor's position saved; the position is put back when `f` raises, and when
// it returns unless `keep(result)` lets the new one stand.
template <typename F, typename Keep>
auto RunKeepingPosition(TKRBCursor& cursor, F&& f, Keep&& keep) {
  void* saved = cursor.SavePosition();
  try {
    auto result = f();
    if (!keep(result)) cursor.RestorePosition(saved);
    cursor.FreePosition(saved);
    return result;
  } catch (...) {
    cursor.RestorePosition(saved);
    cursor.FreePosition(saved);
    throw;
  }
}

// The same, the position always put back.
template <typename F>
auto RunRestoringPosition(TKRBCursor& cursor, F&& f) {
  return RunKeepingPosition(cursor, std::forward<F>(f), [](const auto&) { return false; });
}

}  // namespace krb
