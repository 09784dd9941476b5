// The keys and names by which a judge appears in a show: the show name (surname, a blank, first
// name, cut to 20 characters), and the text keys of PRBRASSEN, PRPREISE and PRVORVERPFLICHTET.
#pragma once

#include <string>

namespace kw {

// The columns PREINT_NAME, PRV_NAME and AUSPOS.PR_NAME hold 20 characters.
constexpr int kJudgeNameLength = 20;

// Surname + " " + first name, cut to its first 20 characters (characters, never bytes).
std::string JudgeShowName(const std::string& surname, const std::string& first_name);
// Cuts an already joined name to 20 characters.
std::string CutJudgeName(const std::string& name);

// PRB_ID: the judge number "%4.4d", then department (1), group, breed and colour (3 each).
std::string BreedKeyId(int judge, const std::string& department, const std::string& group,
                       const std::string& breed, const std::string& colour);
// PRP_ID: the judge number "%4.4d" and the slot "%3.3d".
std::string SlotId(int judge, int slot);
// PVV_ID: the judge number "%7.7d".
std::string PreCommitmentId(int judge);

}  // namespace kw
