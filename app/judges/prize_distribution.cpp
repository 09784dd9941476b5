/*
 * Hands donated prizes to judges: it lists the prizes still open, finds the judges whose assigned
 * breeds match a prize, and books a prize into a judge's slot or takes it out again. The kind of
 * prize decides both which prizes are listed and how finely the judges' rows are matched and
 * merged. Booking and removal keep two records in step, the judge's slot and the prize's given
 * count, and so write both inside one transaction.
 */
#include "app/judges/prize_distribution.h"

#include <algorithm>
#include <map>

#include "app/core/row_reader.h"
#include "app/core/schema_upgrade.h"
#include "app/judges/prize_sections.h"
#include "platform/rtl/convert.h"

namespace kw {

// A prize is open while fewer are given than exist. "000" marks a level that is not set, and the
// conditions go from fine to coarse: a set colour decides first, then the breed, then the group.
// With no group passed, a prize therefore falls under just one kind.
std::vector<TDonatedPrize> TPrizeDistribution::OpenPrizes(TPrizeKind kind, const std::string& group) const {
  const std::string open = "ABWVERGEBEN < ABWANZAHL and ";
  switch (kind) {
    case TPrizeKind::kBreedAndColour:
      return store_.Prizes(open + "ABWFARBE <> '000'", {}, "ABWGRUPPE, ABWRASSE, ABWFARBE, ABWID");
    case TPrizeKind::kBreed:
      return store_.Prizes(open + "ABWRASSE <> '000' and ABWFARBE = '000'", {}, "ABWGRUPPE, ABWRASSE, ABWFARBE, ABWID");
    case TPrizeKind::kGroup:
      // A named group narrows the list to that group; an empty one lists the prizes of all groups.
      if (!group.empty())
        return store_.Prizes(open + "ABWGRUPPE = :gruppe and ABWRASSE = '000' and ABWFARBE = '000'",
                             {{"gruppe", group}}, "ABWPRIMAERRASSE, ABWID");
      return store_.Prizes(open + "ABWGRUPPE <> '000' and ABWRASSE = '000' and ABWFARBE = '000'", {},
                           "ABWPRIMAERRASSE, ABWID");
    case TPrizeKind::kWithout:
      return store_.Prizes(open + "ABWGRUPPE = '000' and ABWRASSE = '000' and ABWFARBE = '000'", {}, "ABWBEZ, ABWID");
  }
  return {};
}

std::string TPrizeDistribution::NoJudgeMessage(TPrizeKind kind) {
  switch (kind) {
    case TPrizeKind::kBreedAndColour: return "dieser Rasse / Farbe ist kein PR zugeteilt";
    case TPrizeKind::kBreed: return "dieser Rasse ist kein PR zugeteilt";
    case TPrizeKind::kGroup: return "dieser Gruppe ist kein PR zugeteilt";
    case TPrizeKind::kWithout: break;
  }
  return "kein PR zugeteilt";
}

// Matches the judges' breed rows at the prize's level, merges rows with the same key into one
// line, then adds names and sorts. For kWithout there is no condition, so all rows count.
TEligibleList TPrizeDistribution::Eligible(TPrizeKind kind, const TDonatedPrize& prize, bool first_listing) const {
  std::string condition;
  TSqlParams params;
  if (kind != TPrizeKind::kWithout) {
    condition = " where PRB_GRUPPE = :gr";
    params.push_back({"gr", prize.group});
    if (kind != TPrizeKind::kGroup) {
      condition += " and PRB_RASSE = :ra";
      params.push_back({"ra", prize.breed});
    }
    if (kind == TPrizeKind::kBreedAndColour) {
      condition += " and PRB_FARBE = :fa";
      params.push_back({"fa", prize.colour});
    }
  }
  TSqlExecutor& executor = store_.Executor();
  constexpr TColumnList kColumns(
      "PRB_ID, PRB_PRID, PRB_ABT, PRB_GRUPPE, PRB_RASSE, PRB_FARBE, PRB_RASSEFARBETEXT, PRB_ANZAHL");
  // The order by PRB_ID matters: the first row of a merged key supplies the line's judge, text and
  // other fields.
  const auto rows = executor.Query(kAliasShow, kColumns.Select("PRBRASSEN" + condition + " order by PRB_ID"), params);
  std::map<int, std::string> names;
  for (const TSqlRow& r : executor.Query(kAliasShow, "select PRV_PRID, PRV_NAME from PRVERPFLICHTET"))
    names[rtl::StrToIntDef(r[0], 0)] = r[1];

  TEligibleList list;
  std::map<std::string, std::size_t> folded;
  for (const TSqlRow& row : rows) {
    const TRowReader r(kColumns, row);
    const std::string& id = r.Raw("PRB_ID");
    // The key keeps the leading part of the id and fills the rest with zeros, so that rows
    // differing only there coincide. An id 12345678901234 becomes 12345678901000 for a breed,
    // 12345678000000 for a group and 12345000000000 without either.
    std::string key;
    switch (kind) {
      case TPrizeKind::kBreedAndColour: key = first_listing ? id.substr(0, 11) + "000" : id; break;
      case TPrizeKind::kBreed: key = id.substr(0, 11) + "000"; break;
      case TPrizeKind::kGroup: key = id.substr(0, 8) + "000000"; break;
      case TPrizeKind::kWithout: key = id.substr(0, 5) + "000000000"; break;
    }
    const int animals = r.Int("PRB_ANZAHL");
    // Summed over every row read, before merging and before judges without a name are dropped, so
    // it can exceed the sum of the lines returned.
    list.total += animals;
    const auto found = folded.find(key);
    // Rows of 12 and 8 animals under one key end as a single line of 20.
    if (found != folded.end()) {
      list.judges[found->second].animals += animals;
      continue;
    }
    TEligibleJudge line{key,
                        r.Int("PRB_PRID"),
                        r.Raw("PRB_ABT"),
                        r.Raw("PRB_GRUPPE"),
                        r.Raw("PRB_RASSE"),
                        r.Raw("PRB_FARBE"),
                        r.Raw("PRB_RASSEFARBETEXT"),
                        animals,
                        {}};
    // Such a line may stand for several groups and breeds, so the values of its first row are
    // replaced by neutral ones.
    if (kind == TPrizeKind::kWithout && first_listing) {
      line.group = line.breed = line.colour = "000";
      line.text.clear();
    }
    // Stores the index and not a pointer, because push_back may move the elements.
    folded[key] = list.judges.size();
    list.judges.push_back(line);
  }
  // The list joins the committed judges: a judge without a row there is not offered.
  std::vector<TEligibleJudge> joined;
  for (TEligibleJudge& line : list.judges) {
    const auto name = names.find(line.judge);
    if (name == names.end()) continue;
    line.judge_name = name->second;
    joined.push_back(std::move(line));
  }
  // Stable, so lines of the same judge name keep their order by PRB_ID.
  std::stable_sort(joined.begin(), joined.end(),
                   [](const TEligibleJudge& a, const TEligibleJudge& b) { return a.judge_name < b.judge_name; });
  list.judges = std::move(joined);
  return list;
}

// Books up to count pieces of a prize into the first free slot of the section its designation
// belongs to. Problems come back as messages in the result. An unknown prize returns an empty
// result with no message, and nothing is written.
TGiveResult TPrizeDistribution::Give(int prize_id, int judge, int count) {
  TGiveResult result;
  std::vector<TPrizeSlot> slots = store_.Slots(judge);
  if (slots.empty()) {
    result.no_slots = true;
    result.messages.push_back(
        "diesem PR sind noch keine Preise der AL zugeordnet\n"
        "bitte mit der Funktion Preise vorbelegen diesen PR auswählen\n"
        "und die großen Preise sowie die Anzahl der E und Z zuordnen");
    return result;
  }
  const std::optional<TDonatedPrize> prize = store_.Prize(prize_id);
  if (!prize) return result;
  // Too high a wish falls to 1, not to what is left: with 2 open and 5 asked for, 1 is given.
  if (prize->Open() < count) {
    result.messages.push_back("die Zuteilung ist zu hoch, sie wird auf den Wert 1 gesetzt");
    count = 1;
  }
  const TSlotSection section = DistributionSection(prize->designation);
  TPrizeSlot* free_slot = nullptr;
  for (TPrizeSlot& slot : slots) {
    // The slot number is what follows the first four characters of the id: 001207 gives 7. An id
    // shorter than four characters would make substr throw.
    const int number = rtl::StrToIntDef(slot.id.substr(4), 0);
    if (number >= section.first && number <= section.last && slot.Free()) {
      free_slot = &slot;
      break;
    }
  }
  // From here the slot and the prize's given count are written, and both are committed together.
  TTransactionGuard transaction(store_.Executor(), kAliasShow);
  if (free_slot) {
    free_slot->prize = prize->id;
    free_slot->count = count;
    free_slot->designation = prize->designation;
    // Numbering goes on after the pieces already given: from 101 with 3 given, 2 more get 104 to
    // 105. A prize without a start number gets 0 for both ends.
    free_slot->number_from = prize->number_from > 0 ? prize->number_from + prize->given : 0;
    free_slot->number_to = prize->number_from > 0 ? prize->number_from + prize->given + count - 1 : 0;
    free_slot->text = prize->text;
    store_.WriteSlot(*free_slot);
  } else {
    // With the section full no slot is written and the count drops to 0, so AddGiven below adds
    // nothing and result.given becomes false.
    count = 0;
    result.messages.push_back(section.FullMessage());
  }
  store_.AddGiven(prize->id, count, judge);
  transaction.Commit();
  result.given = count > 0;
  result.count = count;
  return result;
}

// Empties a slot and returns its pieces to the prize. False means that no slot has this id.
bool TPrizeDistribution::RemoveSlot(const std::string& slot_id) {
  std::optional<TPrizeSlot> slot = store_.Slot(slot_id);
  if (!slot) return false;
  const int prize = slot->prize, count = slot->count;
  // Only the id and the judge are carried over, so the slot stays with its judge and can be filled
  // again.
  TPrizeSlot blank;
  blank.id = slot->id;
  blank.judge = slot->judge;
  TTransactionGuard transaction(store_.Executor(), kAliasShow);
  store_.WriteSlot(blank);
  // A slot can hold no donated prize, or one that is no longer stored; it is then blanked without
  // a count to take back.
  if (prize != 0 && store_.Prize(prize)) {
    store_.TakeBack(prize, count);
    store_.Executor().Execute(kAliasShow, "update ABWPREISGELD set ABWDRUFO = 0 where ABWID = :abwid",
                              {{"abwid", std::to_string(prize)}});
  }
  transaction.Commit();
  return true;
}

}  // namespace kw
