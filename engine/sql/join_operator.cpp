#include "engine/sql/join_operator.h"

#include "engine/base/krb_exception.h"
#include "engine/foundation/variant_convert.h"
#include "platform/rtl/exceptions.h"

namespace krb {

TKRBAOJoin::TKRBAOJoin(TKRBAODataSetFactory& factory, std::unique_ptr<TKRBAO> left, std::unique_ptr<TKRBAO> right,
                       TKRBJoinKind join_kind, bool natural, const TKRBFields* first, const TKRBFields* second)
    : TKRBAO(factory, std::move(left), std::move(right)), Kind(join_kind) {
  const std::int32_t first_count = first != nullptr ? first->Count() : 0;
  const std::int32_t second_count = second != nullptr ? second->Count() : 0;
  if (!IsCross() && !natural && first_count != second_count)
    RaiseEngineError("Error - different lists length. L1 = %d, L2 = %d", {first_count, second_count}, 10330);
  auto add_links = [&](TKRBAO& side) {
    for (std::int32_t i = 0; i < side.FieldCount(); ++i) {
      TKRBFieldLink link = TKRBFieldLink::ReadingFrom(side.FieldLinks[static_cast<std::size_t>(i)], &side, i);
      link.BaseName = link.FieldName;
      FieldLinks.push_back(std::move(link));
    }
  };
  add_links(*Left);
  const std::int32_t left_count = FieldCount();
  add_links(*Right);
  if (natural && !IsCross()) {
    for (std::int32_t r = left_count; r < FieldCount(); ++r)
      for (std::int32_t l = 0; l < left_count; ++l) {
        if (!SameName(FieldLinks[static_cast<std::size_t>(l)].FieldName, FieldLinks[static_cast<std::size_t>(r)].FieldName))
          continue;
        LeftJoinFields.push_back(l);
        RightJoinFields.push_back(r);
        FieldLinks[static_cast<std::size_t>(l)].Hidden = false;
        FieldLinks[static_cast<std::size_t>(r)].Hidden = false;
        Left->FindField(FieldLinks[static_cast<std::size_t>(l)].FieldName, "", true, nullptr, false);
        Right->FindField(FieldLinks[static_cast<std::size_t>(r)].FieldName, "", true, nullptr, false);
      }
  }
  if (!IsCross()) {
    if (!natural) {
      const char* invalid = "Invalid field for join operation. Table name = '%s', FieldName = '%s', i = %d, FieldExists = %d";
      for (std::int32_t i = 0; i < first_count; ++i) {
        const TKRBSelectListItem& item = first->Items[static_cast<std::size_t>(i)];
        const std::int32_t found = FindField(item.FieldName, item.TableName, true, &LeftJoinFields, false);
        if (found != 1) RaiseEngineError(invalid, {item.TableName, item.FieldName, i, found}, 10331);
      }
      for (std::int32_t i = 0; i < second_count; ++i) {
        const TKRBSelectListItem& item = second->Items[static_cast<std::size_t>(i)];
        const std::int32_t found = FindField(item.FieldName, item.TableName, true, &RightJoinFields, false);
        if (found != 1) RaiseEngineError(invalid, {item.TableName, item.FieldName, i, found}, 10332);
      }
    }
    const auto left_n = static_cast<std::int32_t>(LeftJoinFields.size());
    const auto right_n = static_cast<std::int32_t>(RightJoinFields.size());
    if (left_n != right_n)
      RaiseEngineError("Error - different lists length. L1 = %d, L2 = %d", {left_n, right_n}, 10332);
    // An outer join whose ON has no equality of the two sides is a nested loop (its residual
    // condition decides the matches); every other join needs a key pair.
    if (left_n == 0 && (natural || !IsOuter()))
      RaiseEngineError("Empty field list, item count = %d", {left_n}, 10333);
    for (std::size_t i = 0; i < LeftJoinFields.size(); ++i) {
      const TKRBFieldLink& a = FieldLinks[static_cast<std::size_t>(LeftJoinFields[i])];
      const TKRBFieldLink& b = FieldLinks[static_cast<std::size_t>(RightJoinFields[i])];
      if (a.Owner == b.Owner)
        RaiseEngineError("Both join fields are from the same table. Field1 = '%s', Field2 = '%s', No1 = %d, No2 = %d.",
                         {a.FieldName, b.FieldName, LeftJoinFields[i], RightJoinFields[i]}, 10334);
      if (a.Owner == Right.get()) std::swap(LeftJoinFields[i], RightJoinFields[i]);
    }
  }
  MakeUniqueColumnNames();
}

void TKRBAOJoin::BuildSelectList(std::vector<TKRBSelectListItem>& items, bool distinct) {
  TKRBAO::BuildSelectList(items, distinct);
  // A column renamed only to be unique shows its own name where no other output column has it.
  for (std::int32_t link_no : VisibleFields) {
    TKRBFieldLink& link = FieldLinks[static_cast<std::size_t>(link_no)];
    if (link.Hidden || link.DisplayName.empty() || SameName(link.FieldName, link.BaseName) ||
        !SameName(link.DisplayName, link.FieldName))
      continue;
    bool shared = false;
    for (std::int32_t other_no : VisibleFields) {
      const TKRBFieldLink& other = FieldLinks[static_cast<std::size_t>(other_no)];
      if (other_no != link_no && !other.Hidden && !other.DisplayName.empty() && SameName(other.BaseName, link.BaseName))
        shared = true;
    }
    if (!shared) link.DisplayName = link.BaseName;
  }
}

bool TKRBAOJoin::CanStream(const TKRBAO& side) {
  return dynamic_cast<const TKRBAOJoin*>(&side) != nullptr && side.Writer.WritesRowsAsTheyCome() && !side.HasAggregates;
}

void TKRBAOJoin::Execute(bool top_level) {
  if (on_residual_ != nullptr) on_residual_->BindToOperator(this);
  // The driving input of an outer join is read once, in order: a join there is not materialised
  // first. (Which input of an inner or full join drives is known only once both are.)
  if (Kind == kLeft) Left->Streamed = CanStream(*Left);
  if (Kind == kRight) Right->Streamed = CanStream(*Right);
  TKRBAO::Execute(top_level);
}

std::vector<std::int32_t> TKRBAOJoin::RecordFields(TKRBAO& side, const std::vector<std::int32_t>& links) const {
  std::vector<std::int32_t> fields;
  for (std::int32_t link_no : links) {
    const std::int32_t column = FieldLinks[static_cast<std::size_t>(link_no)].FieldNo;
    const TKRBFieldLink& source = side.FieldLinks[static_cast<std::size_t>(column)];
    if (source.DataSet != side.Result())
      RaiseEngineError("Invalid field link: table name = %s, FieldNo = %d", {side.TableName, column}, 10309);
    fields.push_back(source.FieldNo);
  }
  return fields;
}

std::vector<std::string> TKRBAOJoin::FieldNames(TKRBAO& side, const std::vector<std::int32_t>& links) const {
  std::vector<std::string> names;
  for (std::int32_t field_no : RecordFields(side, links)) names.push_back(side.Result()->RecordFieldDef(field_no).Name);
  return names;
}

namespace {

// Storage types whose index order is Compare's equality: an index search finds exactly the
// rows a hash of the values would (texts are left to the hash: a text longer than its field,
// trailing blanks and collations are the hash's to decide).
bool IndexKeysAsCompare(std::uint8_t type) {
  switch (type) {
    case bftShortInt: case bftSmallInt: case bftInteger: case bftInt64: case bftByte: case bftWord:
    case bftCardinal: case bftDate: case bftTime: case bftDateTime: return true;
    default: return false;
  }
}

}  // namespace

bool TKRBAOJoin::IndexServes(bool left_drives) {
  TKRBAO& driving = left_drives ? *Left : *Right;
  TKRBAO& inner = left_drives ? *Right : *Left;
  const std::vector<std::int32_t>& driving_links = left_drives ? LeftJoinFields : RightJoinFields;
  const std::vector<std::int32_t>& inner_links = left_drives ? RightJoinFields : LeftJoinFields;
  if (inner_links.empty() || driving.Streamed || driving.Result() == nullptr) return false;
  TKRBAODataSet& rows = *inner.Result();
  KeyCheck& check = key_checks_[left_drives ? 1 : 0];
  if (!check.Done) {
    const std::vector<std::int32_t> fields = RecordFields(inner, inner_links);
    check.TypesServe = true;
    for (std::size_t i = 0; i < fields.size() && check.TypesServe; ++i) {
      const std::uint8_t type = AdvancedToBaseType(rows.RecordFieldDef(fields[i]).DataType);
      const std::uint8_t driving_type =
          AdvancedToBaseType(FieldLinks[static_cast<std::size_t>(driving_links[i])].DataType);
      check.TypesServe = type == driving_type && IndexKeysAsCompare(type);
    }
    if (check.TypesServe) check.FieldNames = FieldNames(inner, inner_links);
    check.Done = true;
  }
  if (!check.TypesServe) return false;
  // Each look-up searches the index; a hash reads the inner input once: the index pays where
  // the driving rows are few against the inner ones, and, beyond a handful of them, where each
  // finds at most one row (a unique index), not a share of the inner input each.
  const std::int64_t outer_rows = driving.Result()->RecordCount();
  if (outer_rows < 0 || outer_rows * kIndexLookupRatio > rows.RecordCount()) return false;
  return rows.HasUsableIndex(check.FieldNames, outer_rows > kFewDrivingRows);
}

TKRBAOJoin::Algorithm TKRBAOJoin::ChooseAlgorithm() {
  integer_key_ = false;
  if (IsCross()) return Algorithm::kNestedLoop;
  bool indexed = false;
  if (Kind == kLeft) {
    left_drives_ = true;
    indexed = IndexServes(true);
  } else if (Kind == kRight) {
    left_drives_ = false;
    indexed = IndexServes(false);
  } else if (Kind == kInner && IndexServes(true)) {
    left_drives_ = true;
    indexed = true;
  } else if (Kind == kInner && IndexServes(false)) {
    left_drives_ = false;
    indexed = true;
  } else {
    // The looked-up side is hashed for the statement: the smaller input is.
    left_drives_ = Left->Result()->RecordCount() >= Right->Result()->RecordCount();
  }
  driver_ = left_drives_ ? Left.get() : Right.get();
  outer_ = driver_->Streamed ? nullptr : driver_->Result();
  if (outer_ != nullptr) outer_->ReadAhead();
  inner_ = left_drives_ ? Right->Result() : Left->Result();
  // The key fields of a driving side stay while the join runs again (a kept join).
  const int keys_for = left_drives_ ? 1 : 0;
  if (keys_for_ != keys_for) {
    keys_for_ = keys_for;
    FindKeyFields();
  }
  if (keyed_fields_.empty()) return Algorithm::kNestedLoop;
  // A number keys a numeric inner field as it is (KeyAsInnerType), and an integer keys alike
  // whatever its width: a driving integer read from its record is looked up as it is.
  integer_key_ = !indexed && !has_loose_ && driving_sources_.size() == 1 && driving_sources_[0].DataSet != nullptr &&
                 IsNumericBaseType(inner_types_[0]);
  key_place_ = {};
  if (integer_key_ && !driving_sources_[0].DataSet->FindIntegerField(driving_sources_[0].FieldNo, key_place_))
    key_place_ = {};
  return indexed ? Algorithm::kIndexLookup : Algorithm::kHashLookup;
}

void TKRBAOJoin::FindKeyFields() {
  driving_links_ = left_drives_ ? LeftJoinFields : RightJoinFields;
  // The key values are read from their datasets directly where the links lead straight there.
  driving_sources_.clear();
  for (std::int32_t link_no : driving_links_) driving_sources_.push_back(FindColumnSource(link_no));
  inner_fields_ = driving_links_.empty() ? std::vector<std::int32_t>{}
                                         : RecordFields(left_drives_ ? *Right : *Left,
                                                        left_drives_ ? RightJoinFields : LeftJoinFields);
  inner_types_.clear();
  loose_.clear();
  keyed_fields_.clear();
  has_loose_ = false;
  for (std::size_t i = 0; i < inner_fields_.size(); ++i) {
    const std::uint8_t inner = AdvancedToBaseType(inner_->RecordFieldDef(inner_fields_[i]).DataType);
    const std::uint8_t driving = AdvancedToBaseType(FieldLinks[static_cast<std::size_t>(driving_links_[i])].DataType);
    inner_types_.push_back(inner);
    const bool loose = inner == bftDateTime && (driving == bftDate || driving == bftTime);
    loose_.push_back(loose);
    has_loose_ = has_loose_ || loose;
    if (!loose) keyed_fields_.push_back(inner_fields_[i]);
  }
}

bool TKRBAOJoin::LooseKeysMatch() {
  for (std::size_t i = 0; i < loose_.size(); ++i) {
    if (!loose_[i]) continue;
    inner_->GetRecordValue(inner_value_, inner_fields_[i]);
    if (inner_value_.IsNull() || key_values_[i]->Compare(inner_value_, false, false, false) != cmpEqual) return false;
  }
  return true;
}

// Keys compare as Compare does: the two values meet in their common type. The inner rows are
// keyed as their field holds them; numbers of any type already key alike.
bool TKRBAOJoin::KeyAsInnerType(std::size_t i, const TKRBVariant*& value) {
  const std::uint8_t inner = inner_types_[i];
  const std::uint8_t type = value->DataType();
  if (type == inner || (IsNumericBaseType(type) && IsNumericBaseType(inner))) return true;
  if (converted_keys_.size() <= i) converted_keys_.resize(i + 1);
  if (converted_keys_[i] == nullptr) converted_keys_[i] = std::make_unique<TKRBVariant>();
  TKRBVariant& converted = *converted_keys_[i];
  try {
    converted.Assign(*value, 1);
    converted.CastTo(inner);
    // Where the common type is not the inner field's, only a value it holds exactly can match.
    if (CommonType(type, inner) != inner && value->Compare(converted, false, false, false) != cmpEqual) return false;
  } catch (const rtl::Exception&) {
    return false;  // no value of the inner field's type is this value
  }
  value = &converted;
  return true;
}

void TKRBAOJoin::OuterFirst() {
  if (outer_ != nullptr) outer_->First(); else driver_->StreamFirst();
}

void TKRBAOJoin::OuterNext() {
  if (outer_ != nullptr) outer_->Next(); else driver_->StreamNext();
}

bool TKRBAOJoin::OuterEof() { return outer_ != nullptr ? outer_->Eof() : driver_->StreamEof(); }

void TKRBAOJoin::NullInnerSide() {
  LeftIsNull = !left_drives_;
  RightIsNull = left_drives_;
}

void TKRBAOJoin::NullOuterSide() {
  LeftIsNull = left_drives_;
  RightIsNull = !left_drives_;
}

void TKRBAOJoin::ClearLookup() {
  if (!lookup_active_) return;
  inner_->ClearKeyLookup();
  lookup_active_ = false;
  only_match_ = false;
}

void TKRBAOJoin::SkipToMatchingRow() {
  while (!inner_->Eof() && !((!has_loose_ || LooseKeysMatch()) &&
                             (on_residual_ == nullptr || on_residual_->GetBooleanResult())))
    inner_->Next();
}

bool TKRBAOJoin::LookupInner() {
  ClearLookup();
  if (inner_empty_) return false;
  LeftIsNull = RightIsNull = false;
  if (integer_key_) {
    const ColumnSource& source = driving_sources_[0];
    if (source.IsNullNow()) return false;
    std::int64_t key = 0;
    bool null = false;
    const auto* buffer = key_place_.Buffer != nullptr ? static_cast<const std::uint8_t*>(*key_place_.Buffer) : nullptr;
    bool read = buffer != nullptr;
    if (read)
      null = key_place_.Read(buffer, key);
    else
      read = source.DataSet->GetRecordInteger(source.FieldNo, key, null);
    if (read) {
      if (null) return false;  // NULL keys never match
      lookup_active_ = true;
      const std::int64_t rows = inner_->FirstOfIntegerKey(keyed_fields_[0], key);
      if (rows != 0 && on_residual_ == nullptr && !has_loose_) {
        only_match_ = rows == 1;
        return true;
      }
      return MatchFound();
    }
  }
  lookup_values_.clear();
  for (std::size_t i = 0; i < driving_links_.size(); ++i) {
    if (key_values_.size() <= i) key_values_.push_back(std::make_unique<TKRBVariant>());
    const ColumnSource& source = driving_sources_[i];
    if (source.DataSet == nullptr)
      GetFieldValue(*key_values_[i], driving_links_[i], true);
    else if (source.IsNullNow())
      return false;
    else
      source.DataSet->GetRecordValue(*key_values_[i], source.FieldNo);
    if (key_values_[i]->IsNull()) return false;  // NULL keys never match
    if (loose_[i]) continue;
    const TKRBVariant* key = key_values_[i].get();
    if (!KeyAsInnerType(i, key)) return false;
    lookup_values_.push_back(key);
  }
  switch (algorithm_) {
    case Algorithm::kNestedLoop: break;
    // The inner dataset serves the key from its index or from its key table.
    case Algorithm::kHashLookup: inner_->SetKeyLookup(keyed_fields_, lookup_values_, false); break;
    case Algorithm::kIndexLookup: inner_->SetKeyLookup(keyed_fields_, lookup_values_, true); break;
  }
  return StartMatches();
}

bool TKRBAOJoin::StartMatches() {
  lookup_active_ = true;
  inner_->First();
  return MatchFound();
}

bool TKRBAOJoin::MatchFound() {
  SkipToMatch();
  if (!inner_->Eof()) return true;
  ClearLookup();
  return false;
}

void TKRBAOJoin::RememberInnerMatch() {
  if (IsFull()) matched_inner_.insert(inner_->CurrentRowId());
}

void TKRBAOJoin::StartSecondPhase() {
  ClearLookup();
  second_phase_ = true;
  NullOuterSide();
  inner_->First();
}

void TKRBAOJoin::SkipMatchedInSecondPhase() {
  while (!inner_->Eof() && matched_inner_.count(inner_->CurrentRowId()) != 0) inner_->Next();
}

void TKRBAOJoin::First() {
  if (IsCross()) {
    Left->ResultFirst();
    Right->ResultFirst();
    return;
  }
  LeftIsNull = RightIsNull = false;
  algorithm_ = ChooseAlgorithm();
  lookup_active_ = false;
  only_match_ = false;
  second_phase_ = false;
  matched_inner_.clear();
  inner_->ClearKeyLookup();
  OuterFirst();
  inner_->First();
  inner_empty_ = inner_->Eof();
  if (IsFull() && OuterEof()) {
    StartSecondPhase();
    return;
  }
  if (Eof()) return;
  if (LookupInner()) {
    RememberInnerMatch();
  } else if (IsOuter()) {
    NullInnerSide();
  } else {
    Next();
  }
}

void TKRBAOJoin::Next() {
  if (IsCross()) {
    Right->ResultNext();
    if (Right->ResultEof()) {
      Left->ResultNext();
      if (!Left->ResultEof()) Right->ResultFirst();
    }
    return;
  }
  for (;;) {
    if (second_phase_) {
      inner_->Next();
      SkipMatchedInSecondPhase();
      return;
    }
    if (lookup_active_) {
      // The one row of its key matched: the lookup has no further row to move to.
      if (!only_match_) {
        inner_->Next();
        SkipToMatch();
        if (!inner_->Eof()) {
          RememberInnerMatch();
          return;
        }
      }
      ClearLookup();
    }
    OuterNext();
    if (OuterEof()) {
      if (!IsFull()) return;
      StartSecondPhase();
      SkipMatchedInSecondPhase();
      return;
    }
    if (LookupInner()) {
      RememberInnerMatch();
      return;
    }
    if (IsOuter()) {
      NullInnerSide();
      return;
    }
  }
}

bool TKRBAOJoin::Eof() {
  if (IsCross()) return Left->ResultEof() || Right->ResultEof();
  if (IsFull()) return second_phase_ && inner_->Eof();
  if (Kind == kInner && inner_empty_) return true;
  return OuterEof();
}

std::int64_t TKRBAOJoin::GetRecordCount() {
  if (Materialized) return ResultDataSet->RecordCount();
  const std::int64_t left = Left->ResultRecordCount();
  const std::int64_t right = Right->ResultRecordCount();
  if (IsCross()) return left * right;
  if (IsOuter()) return left <= 0 ? right : right <= 0 ? left : 0;
  return left > 0 && right > 0 ? std::max(left, right) : 0;
}

}  // namespace krb
