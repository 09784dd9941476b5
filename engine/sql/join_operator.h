// Joins two inputs of a SELECT. A cross join is a nested loop; every other join is an
// equi-join over join fields: one input drives, and for each of its rows the other input is
// looked up by the driving row's key values (a hash or index look-up, never a scan per row). An
// outer join without an equality of its two sides has no key: for each driving row the whole
// other input is read (a nested loop, the only plan for such a join). Which of these a join
// takes is decided in one place (TKRBAOJoin::ChooseAlgorithm). Outer
// joins add the rows without a match extended with NULLs; a full join remembers the matched
// inner rows in a hash set and adds the unmatched ones in a second pass.
//
// What holds in every case: NULL keys never match; a residual ON condition (conjuncts beyond
// the key equalities) decides whether a looked-up row is a match, so it never removes rows of
// the preserved side of an outer join. Key values compare as Compare does: a driving value of
// another type than the inner key field meets it in their common type (5 matches '5', a date
// matches the timestamps of that day, ANSI text matches the same wide text).
//
// Dialect note: a join whose ON condition (or NATURAL column list) gives no key pair is not
// refused ("Empty field list", 10333, in the older dialect): it runs as a nested loop with the
// standard meaning of its kind, inner or outer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/sql/algebra_operator.h"
#include "engine/sql/join_kind.h"

namespace krb {

class TKRBAOJoin : public TKRBAO {
 public:
  using enum TKRBJoinKind;

  // `first` and `second` hold the join pairs in order (pair i is first item i with second item
  // i, each in either input); null for a cross or natural join; none for an outer join without
  // an equality. Errors 10330 to 10334.
  TKRBAOJoin(TKRBAODataSetFactory& factory, std::unique_ptr<TKRBAO> left, std::unique_ptr<TKRBAO> right,
             TKRBJoinKind join_kind, bool natural, const TKRBFields* first, const TKRBFields* second);

  void BuildSelectList(std::vector<TKRBSelectListItem>& items, bool distinct) override;
  // Conjuncts of ON beyond the key equalities; evaluated for each looked-up row.
  void SetOnResidual(std::shared_ptr<TKRBAOExpression> residual) { on_residual_ = std::move(residual); }
  TKRBAOExpression* OnResidual() const { return on_residual_.get(); }
  void Execute(bool top_level) override;
  bool PassesColumnsThrough() const override { return true; }

  TKRBJoinKind Kind;
  std::vector<std::int32_t> LeftJoinFields;
  std::vector<std::int32_t> RightJoinFields;

 protected:
  void First() override;
  void Next() override;
  bool Eof() override;
  std::int64_t GetRecordCount() override;

 private:
  bool IsCross() const { return Kind == kCross; }
  bool IsFull() const { return Kind == kFull; }
  bool IsOuter() const { return Kind >= kLeft; }
  // How the inner rows of each driving row are found. ChooseAlgorithm is the one place that
  // decides (with the driving side); a new join algorithm is an entry here, a case there and its
  // look-up in LookupInner.
  enum class Algorithm : std::uint8_t {
    // Every row of the other input for each row: a cross join pairs them all; an outer join
    // without a key pair (or with loose pairs only) reads the inner input whole, and the
    // residual and the loose keys decide the matches.
    kNestedLoop,
    // The inner input's rows hashed by their key columns (the dataset's key table, made once
    // per statement); without an index, the smaller input of an inner or full join is hashed.
    kHashLookup,
    // The inner input's own index on the key columns serves the look-up, a search per driving
    // row (IndexServes): for an inner, left or right join whose driving input is small against
    // the inner one (a handful of rows, or more against a unique index) and whose key pairs are
    // each of one storage type the index orders as Compare does (integers, dates, times,
    // timestamps).
    kIndexLookup,
  };
  Algorithm ChooseAlgorithm();
  // Whether the index look-up serves the join with the left (else the right) input driving.
  bool IndexServes(bool left_drives);
  // What IndexServes found of each driving side (right, left) that its row counts do not change:
  // whether the key types let an index serve, and the inner key fields' names. Found once: the
  // inputs keep their columns while the join is run again (a kept join, kept_table_read.h).
  struct KeyCheck {
    bool Done = false;
    bool TypesServe = false;
    std::vector<std::string> FieldNames;
  };
  KeyCheck key_checks_[2];
  // The driving side (1 left, 0 right) the key fields below were found for; -1 none yet.
  int keys_for_ = -1;
  // How many times the inner input's rows the driving rows at most are for the index look-up.
  static constexpr std::int64_t kIndexLookupRatio = 16;
  // Driving rows that search an index that is not unique over the key at most.
  static constexpr std::int64_t kFewDrivingRows = 64;
  // Whether `side` can hand its rows to this join as it makes them (it is a join read once here).
  static bool CanStream(const TKRBAO& side);
  // The record field numbers of the join columns in `side`'s dataset.
  std::vector<std::int32_t> RecordFields(TKRBAO& side, const std::vector<std::int32_t>& links) const;
  std::vector<std::string> FieldNames(TKRBAO& side, const std::vector<std::int32_t>& links) const;
  // The driving input's rows: a streamed join's own, else its dataset's.
  void OuterFirst();
  void OuterNext();
  bool OuterEof();
  bool LookupInner();
  // Moves the inner dataset to the first match of the lookup just set; false when none.
  bool StartMatches();
  // The first match from the inner dataset's row on (the lookup just set and the dataset moved
  // to its first row); false, the lookup cleared, when none.
  bool MatchFound();
  // Moves the inner dataset to its next row that satisfies the residual condition (and the loose
  // keys); a join with neither takes every row it looks up, without a call.
  void SkipToMatch() {
    if (on_residual_ != nullptr || has_loose_) SkipToMatchingRow();
  }
  void SkipToMatchingRow();
  void ClearLookup();
  void NullInnerSide();
  void NullOuterSide();
  void StartSecondPhase();
  void SkipMatchedInSecondPhase();
  void RememberInnerMatch();

  // The driving input; its dataset is null while it is streamed.
  TKRBAO* driver_ = nullptr;
  TKRBAODataSet* outer_ = nullptr;
  TKRBAODataSet* inner_ = nullptr;
  // The driving side's links of the key columns and the inner dataset's fields they look up.
  std::vector<std::int32_t> driving_links_;
  std::vector<ColumnSource> driving_sources_;
  std::vector<std::int32_t> inner_fields_;
  // The storage types of the inner key fields: a driving value of another type is looked up as
  // the inner field holds it (KeyAsInnerType).
  std::vector<std::uint8_t> inner_types_;
  // Pairs whose driving value meets the inner field in a type that several inner values turn
  // into (a date against timestamps): each looked-up row is compared instead (LooseKeysMatch);
  // the other pairs' inner fields are keyed_fields_.
  std::vector<bool> loose_;
  bool has_loose_ = false;
  // A single key pair whose driving value lies in its dataset's record and whose inner field is
  // numeric: an integer driving value is looked up without a value in between.
  bool integer_key_ = false;
  // Where that driving integer lies in its dataset's row (Buffer null: asked of the dataset).
  TKRBAODataSet::IntegerFieldPlace key_place_;
  // The key fields of the driving side chosen (driving_links_ to keyed_fields_).
  void FindKeyFields();
  std::vector<std::int32_t> keyed_fields_;
  TKRBVariant inner_value_;
  bool LooseKeysMatch();
  std::vector<const TKRBVariant*> lookup_values_;
  Algorithm algorithm_ = Algorithm::kNestedLoop;
  bool left_drives_ = true;
  bool second_phase_ = false;
  bool lookup_active_ = false;
  // The lookup's row is the only one of its key (and no condition is left to check on it).
  bool only_match_ = false;
  bool inner_empty_ = false;
  std::unordered_set<std::int64_t> matched_inner_;
  std::shared_ptr<TKRBAOExpression> on_residual_;
  std::vector<std::unique_ptr<TKRBVariant>> key_values_;
  std::vector<std::unique_ptr<TKRBVariant>> converted_keys_;
  // Makes `value` (of another type than the inner field) the key the inner field holds for
  // it; false when no value of the inner field equals it.
  bool KeyAsInnerType(std::size_t i, const TKRBVariant*& value);
};

}  // namespace krb
