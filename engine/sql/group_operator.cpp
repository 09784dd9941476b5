#include "engine/sql/group_operator.h"

#include <algorithm>

#include "engine/base/krb_exception.h"

namespace krb {

TKRBAOGroupBy::TKRBAOGroupBy(TKRBAODataSetFactory& factory, std::unique_ptr<TKRBAO> left,
                             const TKRBFields* group_fields)
    : TKRBAO(factory, std::move(left), nullptr), no_group_by_(group_fields == nullptr || group_fields->Count() == 0) {
  KeepHiddenOnStar = true;
  for (std::int32_t i = 0; i < Left->FieldCount(); ++i) {
    TKRBFieldLink link = TKRBFieldLink::ReadingFrom(Left->FieldLinks[static_cast<std::size_t>(i)], Left.get(), i);
    link.Hidden = true;
    FieldLinks.push_back(std::move(link));
  }
  if (no_group_by_) return;
  TKRBAOSortOrder order;
  for (std::int32_t i = 0; i < group_fields->Count(); ++i) {
    const TKRBSelectListItem& item = group_fields->Items[static_cast<std::size_t>(i)];
    std::vector<std::int32_t> matches;
    const std::int32_t found = FindField(item.FieldName, item.TableName, true, &matches, false);
    if (found != 1)
      RaiseEngineError("Invalid field for join operation. Table name = '%s', FieldName = '%s', i = %d, FieldExists = %d",
                       {item.TableName, item.FieldName, i, found}, 10343);
    group_columns_.push_back(matches.front());
    const std::string& name = Left->GetFieldName(FieldLinks[static_cast<std::size_t>(matches.front())].FieldNo, true);
    order.Fields.push_back(UpperName(name));
    order.Descending.push_back(false);
    order.NoCase.push_back(false);
    group_key_.push_back(std::make_unique<TKRBVariant>());
    next_key_.push_back(std::make_unique<TKRBVariant>());
  }
  // Groups are runs of equal keys: the input delivers its rows in key order.
  Left->SetOrderByLists(order, true, "");
}

void TKRBAOGroupBy::BuildSelectList(std::vector<TKRBSelectListItem>& items, bool distinct) {
  for (const TKRBSelectListItem& item : items) {
    if (item.IsExpression) continue;
    std::vector<std::int32_t> matches;
    FindField(item.IsAllFields ? "*" : item.FieldName, item.TableName, false, &matches, false);
    if (matches.empty()) RaiseEngineError("Cannot find field %s in table %s", {item.FieldName, item.TableName}, 10341);
    if (no_group_by_) continue;
    for (std::int32_t link_no : matches)
      if (std::find(group_columns_.begin(), group_columns_.end(), link_no) == group_columns_.end())
        RaiseEngineError("Field is not included in GROUP BY list. Table name = '%s', Field name = '%s', FieldNo = %d, "
                         "Found field name = '%s'",
                         {item.TableName, item.FieldName, link_no, FieldLinks[static_cast<std::size_t>(link_no)].FieldName},
                         10342);
  }
  TKRBAO::BuildSelectList(items, distinct);
  // The COUNT(*) shortcut needs COUNT(*) to be the only aggregate of a query without GROUP BY.
  if (no_group_by_ && items.size() == 1 && items[0].IsExpression && items[0].Expression->IsCountAll())
    count_link_ = VisibleFields.front();
  for (std::int32_t link_no : VisibleFields)
    if (!FieldLinks[static_cast<std::size_t>(link_no)].IsExpression) {
      plain_links_.push_back(link_no);
      plain_values_.push_back(std::make_unique<TKRBVariant>());
    }
}

void TKRBAOGroupBy::InitAggregates() {
  for (TKRBFieldLink& link : FieldLinks)
    if (link.IsExpression && link.HasAggregate) link.Expression->InitAggregates();
  if (Condition != nullptr && Condition->ContainsAggregate()) Condition->InitAggregates();
}

void TKRBAOGroupBy::AccumulateAll(std::int64_t row_count) {
  for (TKRBFieldLink& link : FieldLinks)
    if (link.IsExpression && link.HasAggregate) link.Expression->AccumulateAggregates(row_count);
  if (Condition != nullptr && Condition->ContainsAggregate()) Condition->AccumulateAggregates(row_count);
}

bool TKRBAOGroupBy::ReadGroupKey() {
  bool differs = false;
  for (std::size_t i = 0; i < group_columns_.size(); ++i) {
    TKRBVariant& value = *next_key_[i];
    Left->GetFieldValue(value, FieldLinks[static_cast<std::size_t>(group_columns_[i])].FieldNo, true);
    const TKRBVariant& key = *group_key_[i];
    if (differs) continue;
    if (value.IsNull() || key.IsNull())
      differs = value.IsNull() != key.IsNull();
    else
      differs = value.Compare(key, false, false, false) != cmpEqual;
  }
  return differs;
}

// The plain columns are read before the aggregates take the row, so that an aggregate over a
// selected column reads this row's value too.
void TKRBAOGroupBy::TakeRow() {
  for (std::size_t k = 0; k < plain_links_.size(); ++k)
    Left->GetFieldValue(*plain_values_[k], FieldLinks[static_cast<std::size_t>(plain_links_[k])].FieldNo, true);
  AccumulateAll(1);
}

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
  Left->ResultFirst();
  at_end_ = false;
  AggregatesOnly = false;
  if (PlainCountOnly()) return;
  if (Left->ResultEof()) {
    if (no_group_by_ && HasAggregates) {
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
  ReadGroupKey();
  ReadGroup();
}

void TKRBAOGroupBy::Next() {
  if (no_group_by_ || Left->ResultEof()) {
    at_end_ = true;
    return;
  }
  ReadGroup();
}

void TKRBAOGroupBy::GetFieldValue(TKRBVariant& value, std::int32_t field_no, bool allow_hidden) {
  if (field_no == count_link_ && PlainCountOnly()) {
    value.Clear(0);
    value.SetAsLargeInt(Left->ResultRecordCount());
    return;
  }
  const auto plain = std::find(plain_links_.begin(), plain_links_.end(), field_no);
  if (plain != plain_links_.end() && !Materialized) {
    if (AggregatesOnly)
      value.SetNull();
    else
      value.Assign(*plain_values_[static_cast<std::size_t>(plain - plain_links_.begin())], 1);
    return;
  }
  TKRBAO::GetFieldValue(value, field_no, allow_hidden);
}

}  // namespace krb
