/*
 * Gathers the rows of its input operator into groups and serves one output row per group. The
 * constructor resolves the grouping columns and settles whether groups are found by hashing or by
 * runs. BuildSelectList has to run before First, which derives the stored columns and the list of
 * aggregates from what it left behind. By hashing, First reads the whole input and Next walks
 * output_order_; by runs, First and Next each read one group and leave the input on the next
 * group's first row. GetFieldValue answers stored columns from stored_values_ and leaves the rest
 * to TKRBAO.
 */
#include "engine/sql/group_operator.h"

#include <algorithm>
#include <cstring>

#include "engine/base/krb_exception.h"
#include "engine/foundation/field_types.h"
#include "engine/sql/table_operator.h"

namespace krb {

namespace {

// The constructor and FindGroup both use this, so the kind expected of a column and the kind of an
// arriving value are comparable.
int KeyKind(std::uint8_t base_type) { return TKRBRecordComparison::KeyKind(base_type); }

// A grouping column is grouped by hashing when it is of a type whose rows an ordered copy would
// also take in the order they come (the memory sort's types).
bool HashableColumn(const TKRBFieldLink& link) {
  // An autoincrement type is taken to its base type and back, so that the column is judged like a
  // plain one of that base type.
  switch (AdvancedToBaseType(IsAutoIncAdvancedType(link.DataType)
                                 ? static_cast<std::uint8_t>(BaseToAdvancedType(AdvancedToBaseType(link.DataType)))
                                 : link.DataType)) {
    case bftSmallInt:
    case bftInteger:
    case bftInt64:
    case bftDate:
    case bftTime: return true;
    // A string column without a declared size is not hashed; types not listed, wide strings among
    // them, are grouped by runs.
    case bftString: return link.Size > 0;
    default: return false;
  }
}

}  // namespace

TKRBAOGroupBy::TKRBAOGroupBy(TKRBAODataSetFactory& factory, std::unique_ptr<TKRBAO> left,
                             const TKRBFields* group_fields)
    : TKRBAO(factory, std::move(left), nullptr), no_group_by_(group_fields == nullptr || group_fields->Count() == 0) {
  KeepHiddenOnStar = true;
  // The links of the input, and room for the select list's expressions after them.
  FieldLinks.reserve(static_cast<std::size_t>(Left->FieldCount()) + 4);
  // Link i stands for the input's field i, so the numbers in group_columns_ and stored_links_
  // index this list.
  for (std::int32_t i = 0; i < Left->FieldCount(); ++i) {
    TKRBFieldLink& link = FieldLinks.emplace_back();
    link.ReadFrom(Left->FieldLinks[static_cast<std::size_t>(i)], Left.get(), i);
    link.Hidden = true;
  }
  if (no_group_by_) return;
  TKRBAOSortOrder order;
  bool hashable = true;
  for (std::int32_t i = 0; i < group_fields->Count(); ++i) {
    const TKRBSelectListItem& item = group_fields->Items[static_cast<std::size_t>(i)];
    std::vector<std::int32_t> matches;
    const std::int32_t found = FindField(item.FieldName, item.TableName, true, &matches, false);
    // Zero means an unknown column and more than one an ambiguous name; both are refused.
    if (found != 1)
      RaiseEngineError("Invalid field for join operation. Table name = '%s', FieldName = '%s', i = %d, FieldExists = %d",
                       {item.TableName, item.FieldName, i, found}, 10343);
    group_columns_.push_back(matches.front());
    const TKRBFieldLink& link = FieldLinks[static_cast<std::size_t>(matches.front())];
    if (!HashableColumn(link)) hashable = false;
    key_kinds_.push_back(KeyKind(AdvancedToBaseType(link.DataType)));
    // The order uses the input's own field name, reached through the link, rather than the name as
    // written in GROUP BY.
    const std::string& name = Left->GetFieldName(link.FieldNo, true);
    order.Fields.push_back(UpperName(name));
    order.Descending.push_back(false);
    order.NoCase.push_back(false);
    // Both keys get one variant per grouping column here; ReadGroup later swaps them instead of
    // creating new ones.
    group_key_.push_back(std::make_unique<TKRBVariant>());
    next_key_.push_back(std::make_unique<TKRBVariant>());
  }
  // A table read live through an index in the grouping order is grouped by runs of its rows.
  if (auto* table = dynamic_cast<TKRBAOTable*>(Left.get()); table != nullptr && table->HasIndexForOrder(order))
    hashable = false;
  // One unsuitable column puts the whole grouping on runs, for example an integer together with a
  // wide text.
  hashed_ = hashable;
  // Groups by runs: the input delivers its rows in key order.
  if (!hashed_) Left->SetOrderByLists(order, true, "");
}

TKRBAOGroupBy::~TKRBAOGroupBy() = default;

void TKRBAOGroupBy::BuildSelectList(std::vector<TKRBSelectListItem>& items, bool distinct) {
  for (const TKRBSelectListItem& item : items) {
    if (item.IsExpression) continue;
    std::vector<std::int32_t> matches;
    FindField(item.IsAllFields ? "*" : item.FieldName, item.TableName, false, &matches, false);
    if (matches.empty()) RaiseEngineError("Cannot find field %s in table %s", {item.FieldName, item.TableName}, 10341);
    // Without GROUP BY a plain column only has to exist.
    if (no_group_by_) continue;
    // With `*` there can be several matches, and each has to be a grouping column, so one input
    // column outside the GROUP BY list raises 10342.
    for (std::int32_t link_no : matches)
      if (std::find(group_columns_.begin(), group_columns_.end(), link_no) == group_columns_.end())
        RaiseEngineError("Field is not included in GROUP BY list. Table name = '%s', Field name = '%s', FieldNo = %d, "
                         "Found field name = '%s'",
                         {item.TableName, item.FieldName, link_no, FieldLinks[static_cast<std::size_t>(link_no)].FieldName},
                         10342);
  }
  // The inherited method comes after the checks and before the code below, which reads the
  // VisibleFields it fills.
  TKRBAO::BuildSelectList(items, distinct);
  // The COUNT(*) shortcut needs COUNT(*) to be the only aggregate of a query without GROUP BY.
  if (no_group_by_ && items.size() == 1 && items[0].IsExpression && items[0].Expression->IsCountAll())
    count_link_ = VisibleFields.front();
  plain_links_.clear();
  for (std::int32_t link_no : VisibleFields)
    if (!FieldLinks[static_cast<std::size_t>(link_no)].IsExpression) plain_links_.push_back(link_no);
}

void TKRBAOGroupBy::CollectStoredLinks() {
  // The select list's plain columns, the columns an ORDER BY added, and with HAVING every column
  // its condition may read: each is the group's, never another group's row.
  stored_links_ = plain_links_;
  for (std::int32_t i = 0; i < FieldCount(); ++i) {
    const TKRBFieldLink& link = FieldLinks[static_cast<std::size_t>(i)];
    // Expressions are computed, not stored, and a column already in the list is not added twice.
    if (link.IsExpression || std::find(stored_links_.begin(), stored_links_.end(), i) != stored_links_.end()) continue;
    const bool visible = std::find(VisibleFields.begin(), VisibleFields.end(), i) != VisibleFields.end();
    if (visible || (Condition != nullptr && !link.Hidden)) stored_links_.push_back(i);
  }
  stored_key_column_.clear();
  for (std::int32_t link_no : stored_links_) {
    const auto column = std::find(group_columns_.begin(), group_columns_.end(), link_no);
    // Runs parallel to stored_links_. With grouping columns 0 and 2 and stored links 2 and 3 it
    // becomes 1 and -1: link 2 is the second grouping column, link 3 is none.
    stored_key_column_.push_back(column == group_columns_.end() ? -1
                                                                : static_cast<std::int32_t>(column - group_columns_.begin()));
  }
  aggregate_expressions_.clear();
  // These pointers are borrowed from FieldLinks and Condition, so the list is rebuilt at each
  // First.
  for (TKRBFieldLink& link : FieldLinks)
    if (link.IsExpression && link.HasAggregate) aggregate_expressions_.push_back(link.Expression.get());
  if (Condition != nullptr && Condition->ContainsAggregate()) aggregate_expressions_.push_back(Condition.get());
}

void TKRBAOGroupBy::InitAggregates() {
  for (TKRBAOExpression* expression : aggregate_expressions_) expression->InitAggregates();
}

void TKRBAOGroupBy::AccumulateAll(std::int64_t row_count) {
  for (TKRBAOExpression* expression : aggregate_expressions_) expression->AccumulateAggregates(row_count);
}

// The select list's aggregates and those of HAVING are switched together, so both speak of the
// same group.
void TKRBAOGroupBy::SelectGroup(std::size_t group) {
  for (TKRBAOExpression* expression : aggregate_expressions_) expression->SelectAggregateGroup(group);
}

bool TKRBAOGroupBy::ReadGroupKey() {
  bool differs = false;
  for (std::size_t i = 0; i < group_columns_.size(); ++i) {
    TKRBVariant& value = *next_key_[i];
    // The value is read even after a difference was found, because next_key_ must be complete: it
    // becomes the key of the next group.
    Left->GetFieldValue(value, FieldLinks[static_cast<std::size_t>(group_columns_[i])].FieldNo, true);
    const TKRBVariant& key = *group_key_[i];
    if (differs) continue;
    // Two NULLs count as equal, so rows with a NULL key form one group.
    if (value.IsNull() || key.IsNull())
      differs = value.IsNull() != key.IsNull();
    else
      differs = value.Compare(key, false, false, false) != cmpEqual;
  }
  return differs;
}

// The stored columns are read before the aggregates take the row, so that an aggregate over a
// selected column reads this row's value too.
void TKRBAOGroupBy::TakeRow() {
  // Each row overwrites the one before, which leaves the values of the group's last row.
  for (std::size_t k = 0; k < stored_links_.size(); ++k)
    Left->GetFieldValue(*stored_values_[k], FieldLinks[static_cast<std::size_t>(stored_links_[k])].FieldNo, true);
  AccumulateAll(1);
}

// Expects the current row's key in next_key_. With keys 1, 1, 2 the first call takes two rows and
// returns on the third, whose key is then already in next_key_ for the following call.
void TKRBAOGroupBy::ReadGroup() {
  for (std::size_t i = 0; i < group_key_.size(); ++i) group_key_[i].swap(next_key_[i]);
  InitAggregates();
  TakeRow();
  for (Left->ResultNext(); !Left->ResultEof(); Left->ResultNext()) {
    if (ReadGroupKey()) return;  // the input stands on the next group's first row
    TakeRow();
  }
}

void TKRBAOGroupBy::First() {
  // Comes first, since both ways size stored_values_ by stored_links_.
  CollectStoredLinks();
  at_end_ = false;
  AggregatesOnly = false;
  if (hashed_) {
    BuildHashedGroups();
    at_end_ = output_order_.empty();
    if (!at_end_) {
      current_group_ = output_order_.front();
      SelectGroup(current_group_);
    }
    return;
  }
  stored_values_.clear();
  for (std::size_t k = 0; k < stored_links_.size(); ++k) stored_values_.push_back(std::make_unique<TKRBVariant>());
  Left->ResultFirst();
  // Returns before the test for an empty input, so a lone COUNT(*) still gives its one row there.
  if (PlainCountOnly()) return;
  if (Left->ResultEof()) {
    if (no_group_by_ && HasAggregates) {
      // Makes GetFieldValue answer NULL for the stored columns, as there is no row to take them
      // from; the aggregates are only initialised.
      AggregatesOnly = true;
      InitAggregates();
    } else {
      at_end_ = true;
    }
    return;
  }
  if (no_group_by_) {
    InitAggregates();
    for (; !Left->ResultEof(); Left->ResultNext()) TakeRow();
    return;
  }
  // The result does not matter here; the call fills next_key_, which ReadGroup swaps in as the
  // group's key.
  ReadGroupKey();
  ReadGroup();
}

void TKRBAOGroupBy::Next() {
  if (hashed_) {
    if (++output_pos_ >= output_order_.size()) {
      // The groups' states are not needed any more.
      at_end_ = true;
      InitAggregates();
      group_values_.clear();
      stored_values_.clear();
      output_order_.clear();
      return;
    }
    current_group_ = output_order_[output_pos_];
    SelectGroup(current_group_);
    return;
  }
  // Without GROUP BY the single row has been given. By runs, an input at its end means that the
  // group just shown was the last one.
  if (no_group_by_ || Left->ResultEof()) {
    at_end_ = true;
    return;
  }
  ReadGroup();
}

// ---- grouping by hashing ----

void TKRBAOGroupBy::BuildHashedGroups() {
  const std::size_t columns = group_columns_.size();
  keys_ = std::make_unique<TKRBRecordComparison>(static_cast<std::int32_t>(columns), 0, TKRBKeyEquality::Collation);
  ordered_groups_.reset();
  exact_groups_.clear();
  exact_lookup_ = std::find(key_kinds_.begin(), key_kinds_.end(), TKRBRecordComparison::kTextKind) != key_kinds_.end();
  group_values_.clear();
  stored_values_.clear();
  group_count_ = 0;
  output_order_.clear();
  output_pos_ = 0;
  // Clears the aggregates' state from an earlier pass before SelectGroup switches between groups.
  InitAggregates();
  for (Left->ResultFirst(); !Left->ResultEof(); Left->ResultNext()) {
    for (std::size_t i = 0; i < columns; ++i)
      Left->GetFieldValue(*next_key_[i], FieldLinks[static_cast<std::size_t>(group_columns_[i])].FieldNo, true);
    // FindGroup has to come before SelectGroup and Stored, since it makes room for the values of a
    // new group.
    const std::size_t group = FindGroup();
    current_group_ = group;
    SelectGroup(group);
    for (std::size_t k = 0; k < stored_links_.size(); ++k) {
      // A grouping column's value is already in next_key_, so it is copied from there instead of
      // being read from the input again.
      const std::int32_t column = stored_key_column_[k];
      if (column >= 0)
        CopyValue(Stored(group, k), *next_key_[static_cast<std::size_t>(column)]);
      else
        Left->GetFieldValue(Stored(group, k), FieldLinks[static_cast<std::size_t>(stored_links_[k])].FieldNo, true);
    }
    AccumulateAll(1);
  }
  keys_.reset();
  exact_groups_.clear();
  output_order_.resize(group_count_);
  // Groups are numbered in the order they were found and then sorted. Keys arriving as 5, NULL, 3
  // are groups 0, 1, 2 and are given as 1, 2, 0.
  for (std::size_t g = 0; g < group_count_; ++g) output_order_[g] = g;
  std::sort(output_order_.begin(), output_order_.end(),
            [this](std::size_t a, std::size_t b) { return GroupBefore(a, b); });
}

std::size_t TKRBAOGroupBy::FindGroup() {
  if (keys_ != nullptr) {
    for (std::size_t i = 0; i < next_key_.size(); ++i) {
      const TKRBVariant& value = *next_key_[i];
      // Checked for the whole key before any value is handed to keys_, so keys_ receives only
      // values of its columns' kinds. NULL fits any kind.
      if (!value.IsNull() && KeyKind(value.DataType()) != key_kinds_[i]) {
        StopHashing();
        break;
      }
    }
  }
  std::size_t group = group_count_;
  bool added = true;
  if (keys_ != nullptr) {
    if (exact_lookup_) {
      ExactKey();
      // A match on the exact bytes settles the group without building a collation key.
      if (const auto found = exact_groups_.find(exact_key_); found != exact_groups_.end()) return found->second;
    }
    for (std::size_t i = 0; i < next_key_.size(); ++i) keys_->SetFieldValue(*next_key_[i], static_cast<std::int32_t>(i));
    // The row number given back serves as the group number, so rows in keys_ and groups have to be
    // added in step.
    group = keys_->FindOrAddRow(added);
    // Once the map is full, further spellings still find their group through keys_, so the limit
    // does not change the result.
    if (exact_lookup_ && exact_groups_.size() < kMostExactKeys) exact_groups_.emplace(exact_key_, group);
  } else if (const auto found = ordered_groups_->find(static_cast<std::size_t>(-1)); found != ordered_groups_->end()) {
    group = *found;
    added = false;
  }
  if (!added) return group;
  // The key is copied because next_key_ is refilled for the next input row.
  for (const std::unique_ptr<TKRBVariant>& value : next_key_) {
    group_values_.push_back(std::make_unique<TKRBVariant>());
    group_values_.back()->Assign(*value, 1);
  }
  for (std::size_t k = 0; k < stored_links_.size(); ++k) stored_values_.push_back(std::make_unique<TKRBVariant>());
  ++group_count_;
  // Inserted after the group's values are stored, because the set's ordering reads them through
  // KeyOf.
  if (ordered_groups_ != nullptr) ordered_groups_->insert(group);
  return group;
}

// Each value as its null mark, type, length and bytes (a text up to its end): equal bytes are one
// value to every comparison.
void TKRBAOGroupBy::ExactKey() {
  exact_key_.clear();
  for (const std::unique_ptr<TKRBVariant>& value : next_key_) {
    if (value->IsNull()) {
      exact_key_.push_back('\0');
      continue;
    }
    const auto* data = reinterpret_cast<const char*>(value->Data());
    std::size_t size = static_cast<std::size_t>(value->DataSize());
    // Narrow text is cut at its first zero byte, so that bytes behind it cannot make equal texts
    // look different.
    if (IsTextBaseType(value->DataType()) && !IsWideTextBaseType(value->DataType())) size = strnlen(data, size);
    const auto length = static_cast<std::uint32_t>(size);
    exact_key_.push_back('\1');
    exact_key_.push_back(static_cast<char>(value->DataType()));
    // The length keeps neighbouring values apart: 'ab', 'c' and 'a', 'bc' would otherwise end in
    // the same bytes. The text 'ab' takes eight bytes: mark, type, four for the length and two of
    // text.
    exact_key_.append(reinterpret_cast<const char*>(&length), sizeof length);
    exact_key_.append(data, size);
  }
}

// Groups found so far keep their numbers, so their stored values and aggregate states remain
// valid; only the way of looking them up changes. Hashing resumes with the next BuildHashedGroups.
void TKRBAOGroupBy::StopHashing() {
  keys_.reset();
  exact_groups_.clear();
  exact_lookup_ = false;
  ordered_groups_ = std::make_unique<std::set<std::size_t, GroupOrder>>(GroupOrder{this});
  for (std::size_t g = 0; g < group_count_; ++g) ordered_groups_->insert(g);
}

// Group values lie one group after another: with two grouping columns, column 1 of group 3 is at
// index 7.
const TKRBVariant& TKRBAOGroupBy::KeyOf(std::size_t group, std::size_t column) const {
  if (group == static_cast<std::size_t>(-1)) return *next_key_[column];
  return *group_values_[group * group_columns_.size() + column];
}

// NULL before every value, values in ascending order as Compare has them (texts by the
// collation, case-sensitively): the order the grouping columns' sort gives.
bool TKRBAOGroupBy::GroupBefore(std::size_t a, std::size_t b) const {
  // The first column that differs decides. Equal keys give false, as std::sort and std::set
  // require of their ordering.
  for (std::size_t i = 0; i < group_columns_.size(); ++i) {
    const int c = KeyOf(a, i).Compare(KeyOf(b, i), false, false, false);
    if (c != cmpEqual) return c == cmpLess;
  }
  return false;
}

void TKRBAOGroupBy::GetFieldValue(TKRBVariant& value, std::int32_t field_no, bool allow_hidden) {
  if (field_no == count_link_ && PlainCountOnly()) {
    value.Clear(0);
    value.SetAsLargeInt(Left->ResultRecordCount());
    return;
  }
  const auto stored = std::find(stored_links_.begin(), stored_links_.end(), field_no);
  if (stored != stored_links_.end() && !Materialized) {
    const auto k = static_cast<std::size_t>(stored - stored_links_.begin());
    // With no input row behind the output row, a stored column is NULL.
    if (AggregatesOnly)
      value.SetNull();
    else
      value.Assign(hashed_ ? Stored(current_group_, k) : *stored_values_[k], 1);
    return;
  }
  // Reached for expressions, for columns that are not stored, and for stored ones once
  // Materialized is set.
  TKRBAO::GetFieldValue(value, field_no, allow_hidden);
}

}  // namespace krb
