// The older breed championships' lists: the championship list (TFQR_Meisterschaft), the entries of
// at least 474 points by group, and the group list (TFQR_MeisterGruppen).
#pragma once

#include <functional>
#include <string>

#include "app/judging/judging_cards.h"

namespace kw {

// The entries of at least 474 points by group.
class TFQR_Meisterschaft : public TJudgingReport {
 public:
  TFQR_Meisterschaft();
  bool Ausgeben(rpt::TReportOutput output, const std::function<void()>& on_empty);

 private:
  krb::TKRBQuery groups_;
};

// Every MSTRGRUPPE row by group number.
class TFQR_MeisterGruppen : public TJudgingReport {
 public:
  TFQR_MeisterGruppen();
  bool Ausgeben(rpt::TReportOutput output, const std::function<void()>& on_empty);

 private:
  bool group_start_ = false;
};

inline TFQR_Meisterschaft* FQR_Meisterschaft = nullptr;
inline TFQR_MeisterGruppen* FQR_MeisterGruppen = nullptr;

}  // namespace kw
