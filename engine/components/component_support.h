// Small guards the components share.
#pragma once

#include "engine/components/dataset_component.h"
#include "engine/components/session_component.h"

namespace krb {

// Holds a dataset's connection flag for the length of an operation (released also on failure).
class TKRBConnectionFlagHold {
 public:
  TKRBConnectionFlagHold(TKRBDataSet& d, int flag) : d_(d), flag_(flag) { d_.SetConnectionFlag(flag_, true); }
  ~TKRBConnectionFlagHold() {
    try {
      d_.SetConnectionFlag(flag_, false);
    } catch (...) {
    }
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

}  // namespace krb
