/*
 * Prepares what the judges' reports print: the name range, ids, prize texts and shares, recipient
 * lines and pages of numbered prize slots. Only the id look-up touches the database. Both fill
 * functions turn a prize line into one slot per unit and let PageAt append pages as the slot index
 * grows; they differ in how a line finds its block.
 */
#include "app/judges/print_rules.h"

#include <cmath>
#include <tuple>

#include "app/core/aliases.h"
#include "platform/rtl/convert.h"
#include "platform/rtl/float_format.h"
#include "platform/rtl/utf8_string.h"

namespace kw {

void TJudgePrintSettings::WidenEmptyRange() {
  // Only name_from decides: when it is empty, a name_to that was set is overwritten as well.
  if (!name_from.empty()) return;
  name_from = "A";
  name_to = "Zzz";
}

TAssignedJudgeIds::TAssignedJudgeIds(TSqlExecutor& executor)
    : select_(executor.Prepare(kAliasShow, "select PRID from PREINT where PREINT_NAME = :paname order by KAEFIG_VON")) {}

int TAssignedJudgeIds::Of(const std::string& name) {
  const auto rows = select_->Query({{"paname", name}});
  // No row and an id that is not a number both give 0; among several rows the lowest KAEFIG_VON
  // wins.
  return rows.empty() ? 0 : rtl::StrToIntDef(rows.front()[0], 0);
}

int AssignedJudgeId(TSqlExecutor& executor, const std::string& name) { return TAssignedJudgeIds(executor).Of(name); }

std::pair<std::string, std::string> SplitSubject(const std::string& subject) {
  return {rtl::Utf8Copy(subject, 1, 40), rtl::Utf8Copy(subject, 41, 40)};
}

std::string PrizeText(const std::vector<TPrizeSlot>& lines) {
  std::string text;
  for (const TPrizeSlot& line : lines)
    if (!line.designation.empty()) text += std::to_string(line.count) + " " + line.designation + ", ";
  return text;
}

int PrizeTotal(const std::vector<TPrizeSlot>& lines) {
  int count = 0;
  for (const TPrizeSlot& line : lines)
    if (!line.designation.empty()) count += line.count;
  return count;
}

std::string PrizeShare(int prizes, int animals) {
  if (animals == 0) return "0%";
  // 100.0 keeps the division in floating point. The limit below is 99.5 because values from there
  // on round to 100, which needs three digits: 199 of 200 gives 99.5 and prints "100%".
  const double share = prizes * 100.0 / animals;
  // Two significant digits would turn 100 % and more into an exponent form.
  return rtl::FloatToStrF(share, rtl::ffFixed, share < 99.5 ? 2 : 15, 0) + "%";
}

std::string RecipientLine(const TJudge& judge) {
  if (judge.title.empty()) return judge.first_name + " " + judge.surname;
  // Only the first character counts, so "von" stands between the names while "Dr. von" goes in
  // front.
  if (judge.title[0] == 'v') return judge.first_name + " " + judge.title + " " + judge.surname;
  return judge.title + " " + judge.first_name + " " + judge.surname;
}

namespace {

std::string SlotText(const TPrizeSlot& line, int unit) {
  return line.number_from == 0 ? line.designation + " " : line.designation + " " + std::to_string(line.number_from + unit);
}

// The page of a list that holds slot `index`, with the pages before it.
template <typename TPageSlots>
TPageSlots& PageAt(std::vector<TPageSlots>& pages, std::size_t index) {
  while (pages.size() <= index) pages.emplace_back();
  return pages[index];
}

}  // namespace

std::vector<TDistributionPage> FillDistribution(const std::vector<TPrizeSlot>& lines) {
  std::vector<TDistributionPage> pages(1);
  bool detail_mode = false;
  int n = 0;
  for (const TPrizeSlot& line : lines) {
    if (line.designation == "E" && !detail_mode) {
      // The first "E" line starts the detail block; later ones continue after its last slot.
      detail_mode = true;
      n = 0;
    }
    // A "Z" line leaves one slot empty before its first unit, in whichever block is being filled:
    // with slots 1-5 taken, 6 stays blank and the units start at 7.
    if (line.designation == "Z") ++n;
    for (int unit = 0; unit < line.count; ++unit) {
      ++n;
      const auto index = static_cast<std::size_t>(n - 1);
      if (detail_mode) {
        PageAt(pages, index / 51).detail[index % 51] = SlotText(line, unit);
      } else {
        // The reference must be used before the next PageAt call, which may grow the vector and
        // move its pages.
        TDistributionPage& target = PageAt(pages, index / 24);
        target.general[index % 24] = SlotText(line, unit);
        if (index % 24 >= 12) target.continuation = true;
      }
    }
  }
  return pages;
}

std::vector<TDistributionVariant> FillDistributionVariant(const std::vector<TPrizeSlot>& lines) {
  std::vector<TDistributionVariant> pages(1);
  constexpr std::size_t kGeneral = std::tuple_size_v<decltype(TDistributionVariant::general)>;
  constexpr std::size_t kHonour = std::tuple_size_v<decltype(TDistributionVariant::honour)>;
  constexpr std::size_t kExtra = std::tuple_size_v<decltype(TDistributionVariant::extra)>;
  // Each block counts for itself, so the order of the lines moves nothing between blocks. The
  // eleventh "E" unit has honour = 10 and lands on the second page (10 / 10) in its first slot (10
  // % 10).
  std::size_t general = 0, honour = 0, extra = 0;
  for (const TPrizeSlot& line : lines) {
    for (int unit = 0; unit < line.count; ++unit) {
      if (line.designation == "E") {
        PageAt(pages, honour / kHonour).honour[honour % kHonour] = SlotText(line, unit);
        ++honour;
      } else if (line.designation == "Z") {
        PageAt(pages, extra / kExtra).extra[extra % kExtra] = SlotText(line, unit);
        ++extra;
      } else {
        TDistributionVariant& page = PageAt(pages, general / kGeneral);
        page.general[general % kGeneral] = SlotText(line, unit);
        page.general_text[general % kGeneral] = line.text;
        ++general;
      }
    }
  }
  return pages;
}

}  // namespace kw
