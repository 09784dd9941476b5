// TCommitmentStore: the judges committed to the show before the assignment, as a
// pre-commitment (PRVORVERPFLICHTET) or as a commitment without an order yet (PROHNEAUFTRAG).
// A judge has at most one row in each; each write is one transaction.
#pragma once

#include <string>

#include "app/core/sql_executor.h"
#include "app/judges/judge_register.h"

namespace kw {

enum class TCommitmentKind { kPre, kWithoutOrder };

class TCommitmentStore {
 public:
  explicit TCommitmentStore(TSqlExecutor& executor) : executor_(executor) {}
  bool Has(TCommitmentKind kind, int judge) const;
  // Inserts the judge's row when he has none; an existing row stays as it is.
  void Save(TCommitmentKind kind, const TJudge& judge);
  void Remove(TCommitmentKind kind, int judge);
  // The message when the judge already has a row of that kind.
  static std::string AlreadyMessage(TCommitmentKind kind);

 private:
  TSqlExecutor& executor_;
};

// The letter body "C:\ZRW\Veradirad\Vorlagen\TBVVpfl1.txt" (rich text) as a native path, and
// the text proposed while no such file exists.
std::string CommitmentLetterPath();
std::string CommitmentLetterProposal();
// The signature picture "C:\ZRW\Veradirad\Vorlagen\Unterschrift.JPG".
std::string SignaturePath();

}  // namespace kw
