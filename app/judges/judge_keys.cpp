/*
 * Builds show names and text keys for judges; zero padding lets keys of equal length sort as text
 * in number order.
 */
#include "app/judges/judge_keys.h"

#include "platform/rtl/format.h"
#include "platform/rtl/utf8_string.h"

namespace kw {

std::string CutJudgeName(const std::string& name) { return rtl::Utf8LeftStr(name, kJudgeNameLength); }

std::string JudgeShowName(const std::string& surname, const std::string& first_name) {
  return CutJudgeName(surname + " " + first_name);
}

std::string BreedKeyId(int judge, const std::string& department, const std::string& group,
                       const std::string& breed, const std::string& colour) {
  return rtl::Format("%4.4d", {judge}) + department + group + breed + colour;
}

// SlotId(42, 3) gives "0042003". The precision is a minimum, so judge 12345 makes the key one
// character longer.
std::string SlotId(int judge, int slot) { return rtl::Format("%4.4d%3.3d", {judge, slot}); }

std::string PreCommitmentId(int judge) { return rtl::Format("%7.7d", {judge}); }

}  // namespace kw
