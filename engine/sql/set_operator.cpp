/*
 * Combines the rows of two operands by a set operation. The constructor runs both operands and
 * pairs their columns, which fixes the result's columns and their types before any row is read.
 * Execute then materializes the result, with First, Next and Eof as the cursor and GetFieldValue
 * giving the current row's values in the result column's type. A UNION moves the cursor from the
 * left operand to the right, while the other kinds stay on the left one and test its rows against
 * a set First builds.
 */
#include "engine/sql/set_operator.h"

#include <algorithm>

#include "engine/base/krb_exception.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/variant_convert.h"

namespace krb {

namespace {

// Declared types that can stand in one column: 0 when none.
int TypeFamily(std::uint8_t type) {
  // The range tests here depend on the order of the aft enumerators. Memos count as text and may
  // pair with character columns, but blobs form a family of their own.
  if (type >= aftChar && type <= aftWideVarchar) return 1;
  if (type == aftMemo || type == aftFormattedMemo || type == aftWideMemo) return 1;
  if ((type >= aftShortInt && type <= aftExtended) || type == aftCurrency) return 2;
  if (type == aftBoolean) return 3;
  if (type >= aftDate && type <= aftTimeStamp) return 4;
  if (type == aftBytes || type == aftVarBytes) return 5;
  if (type == aftBlob || type == aftGraphic) return 6;
  return 0;
}

bool IsFloatType(std::uint8_t type) { return type >= aftSingle && type <= aftExtended; }

// The column type that holds the values of both operands' numeric columns.
std::uint8_t CommonNumericType(std::uint8_t left, std::uint8_t right) {
  if (left == right) return left;
  // A float type wins over an integer or currency type. Currency beside an integer has no float to
  // take and becomes aftDouble, and two different integer types become aftLargeInt.
  if (IsFloatType(left) || IsFloatType(right) || left == aftCurrency || right == aftCurrency)
    return IsFloatType(left) ? left : IsFloatType(right) ? right : static_cast<std::uint8_t>(aftDouble);
  return aftLargeInt;
}

}  // namespace

TKRBAOUnion::TKRBAOUnion(TKRBAODataSetFactory& factory, std::unique_ptr<TKRBAO> left, std::unique_ptr<TKRBAO> right,
                         std::uint8_t kind, bool corresponding, bool distinct, const TKRBFields* columns)
    : TKRBAO(factory, std::move(left), std::move(right)), Kind(kind) {
  IsBaseSource = true;
  // Pairing reads the field definitions of the result datasets, so both operands must have run
  // before the first AddColumnPair.
  Left->BeginRead();
  Left->Execute(false);
  Right->BeginRead();
  Right->Execute(false);
  TKRBAODataSet& l = *Left->Result();
  TKRBAODataSet& r = *Right->Result();
  auto find = [](TKRBAODataSet& side, const std::string& name) {
    for (std::int32_t i = 0; i < side.FieldCount(); ++i)
      if (SameName(side.FieldDef(i).Name, name)) return i;
    return -1;
  };
  // Set before the columns are paired, because AddColumnPair reads it to decide whether BLOB and
  // byte columns are left out.
  Writer.Distinct = distinct;
  if (columns != nullptr) {
    if (columns->Count() == 0) RaiseEngineError("Empty field list, item count = %d", {0}, 10337);
    for (const TKRBSelectListItem& item : columns->Items) {
      const std::int32_t a = find(l, item.FieldName);
      const std::int32_t b = find(r, item.FieldName);
      // A listed name that either side lacks is passed over without an error; only a list that
      // yields no pair at all ends in error 10339.
      if (a >= 0 && b >= 0) AddColumnPair(a, b);
    }
  } else if (corresponding) {
    for (std::int32_t i = 0; i < l.FieldCount(); ++i) {
      const std::int32_t b = find(r, l.FieldDef(i).Name);
      if (b >= 0) AddColumnPair(i, b);
    }
  } else {
    // Surplus columns of the wider operand are left out: 3 columns against 5 give at most 3 pairs.
    for (std::int32_t i = 0; i < l.FieldCount() && i < r.FieldCount(); ++i) AddColumnPair(i, i);
  }
  const auto left_n = static_cast<std::int32_t>(LeftColumns.size());
  const auto right_n = static_cast<std::int32_t>(RightColumns.size());
  if (left_n != right_n) RaiseEngineError("Error - different lists length. L1 = %d, L2 = %d", {left_n, right_n}, 10338);
  if (left_n == 0) RaiseEngineError("Empty field list, item count = %d", {left_n}, 10339);
  for (std::int32_t i = 0; i < FieldCount(); ++i) VisibleFields.push_back(i);
  SelectCount = FieldCount();
}

// Appends one result column, or nothing when the two types have no family in common. FieldLinks,
// LeftColumns, RightColumns and column_types_ grow together, so one index means the same result
// column in all four.
void TKRBAOUnion::AddColumnPair(std::int32_t left_field, std::int32_t right_field) {
  const TKRBAOColumnDef a = Left->Result()->FieldDef(left_field);
  const TKRBAOColumnDef b = Right->Result()->FieldDef(right_field);
  const int family = TypeFamily(a.DataType);
  if (family == 0 || family != TypeFamily(b.DataType)) return;
  // BLOB and byte columns take part only in a UNION without ALL.
  if ((Kind != kUnion || !Writer.Distinct) && !IsSimpleAdvancedType(a.DataType)) return;
  TKRBFieldLink link;
  link.FieldName = link.DisplayName = link.BaseName = a.Name;
  link.DataType = family == 2 ? CommonNumericType(a.DataType, b.DataType) : a.DataType;
  // A text column of one operand that is wider on the other becomes the wider text; ANSI and
  // wide text meet as wide text, dates and times in their common type (a date and a timestamp
  // as a date, as they compare).
  if (family == 1 && a.DataType == aftChar && b.DataType != aftChar && b.DataType <= aftWideVarchar)
    link.DataType = b.DataType;
  if (family == 1 && IsWideAdvancedType(b.DataType) && !IsWideAdvancedType(a.DataType) && a.DataType <= aftWideVarchar)
    link.DataType = b.DataType;
  if (family == 4 && a.DataType != b.DataType) link.DataType = CommonAdvancedType(a.DataType, b.DataType);
  // Taken only after the adjustments above, since the values of both operands are cast to this
  // type.
  column_types_.push_back(AdvancedToBaseType(link.DataType));
  link.Size = std::max(a.Size, b.Size);
  link.BlobCompressionAlgorithm = a.BlobCompressionAlgorithm;
  link.BlobCompressionMode = a.BlobCompressionMode;
  link.BlobBlockSize = std::max(a.BlobBlockSize, b.BlobBlockSize);
  link.Owner = this;
  link.FieldNo = left_field;
  FieldLinks.push_back(std::move(link));
  LeftColumns.push_back(left_field);
  RightColumns.push_back(right_field);
}

void TKRBAOUnion::BuildSelectList(std::vector<TKRBSelectListItem>&, bool distinct) {
  // The columns are fixed by the operands.
  if (distinct) Writer.Distinct = true;
}

void TKRBAOUnion::Execute(bool top_level) {
  // The operands ran when this operator was made.
  TopLevel = top_level;
  if (Writer.SortOnAllColumns) OrderByAllColumns();
  Materialize();
}

// Key positions follow the pairs, not the operand's own field numbers, so rows of both sides are
// comparable. With LeftColumns {2, 0} and RightColumns {1, 3}, left field 2 and right field 1 both
// fill position 0. First must have made probe_rows_.
void TKRBAOUnion::SetRowKey(TKRBAODataSet& side, const std::vector<std::int32_t>& columns) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    side.GetFieldValue(key_value_, columns[i]);
    AsColumnType(key_value_, i);
    probe_rows_->SetFieldValue(key_value_, static_cast<std::int32_t>(i));
  }
}

// Equal values of the two operands compare (and stand once) as the result column holds them.
void TKRBAOUnion::AsColumnType(TKRBVariant& value, std::size_t column) const {
  const std::uint8_t type = column_types_[column];
  // Numbers in a numeric column keep their own type; a cast is left for cases such as ANSI text in
  // a wide text column.
  if (value.IsNull() || value.DataType() == type || (IsNumericBaseType(type) && value.IsNumeric())) return;
  if (IsBLOBBaseType(type) || IsBLOBBaseType(value.DataType())) return;
  value.CastTo(type);
}

void TKRBAOUnion::GetFieldValue(TKRBVariant& value, std::int32_t field_no, bool allow_hidden) {
  if (Materialized || field_no < 0 || field_no >= FieldCount()) {
    TKRBAO::GetFieldValue(value, field_no, allow_hidden);
    return;
  }
  const auto n = static_cast<std::size_t>(field_no);
  // Stays true for INTERSECT and EXCEPT, whose rows come from the left operand alone.
  if (reading_left_)
    Left->Result()->GetFieldValue(value, LeftColumns[n]);
  else
    Right->Result()->GetFieldValue(value, RightColumns[n]);
  AsColumnType(value, n);
}

// Tests the current row before moving on, so Next must step first or it would stop on the same row
// again.
void TKRBAOUnion::SkipToQualifying() {
  TKRBAODataSet& scan = *Left->Result();
  for (; !scan.Eof(); scan.Next()) {
    SetRowKey(scan, LeftColumns);
    const bool found = probe_rows_->ContainsRow();
    // INTERSECT stops at a row that was found, EXCEPT at one that was not.
    if (found == (Kind == kIntersect)) return;
  }
}

void TKRBAOUnion::First() {
  reading_left_ = true;
  Left->ResultFirst();
  Right->ResultFirst();
  if (Kind != kUnion) {
    TKRBAODataSet& probe = *Right->Result();
    // The old set is released before the new one is built, so the two never take memory together.
    probe_rows_.reset();
    probe_rows_ = std::make_unique<TKRBRecordComparison>(static_cast<std::int32_t>(RightColumns.size()),
                                                         Right->ResultRecordCount());
    for (probe.First(); !probe.Eof(); probe.Next()) {
      SetRowKey(probe, RightColumns);
      probe_rows_->IsNewRow();
    }
    Left->ResultFirst();
    SkipToQualifying();
    return;
  }
  // With an empty left operand the reading starts on the right one at once.
  if (Left->ResultEof()) reading_left_ = false;
}

void TKRBAOUnion::Next() {
  if (Kind != kUnion) {
    if (Left->ResultEof()) return;
    Left->ResultNext();
    SkipToQualifying();
    return;
  }
  if (reading_left_) {
    Left->ResultNext();
    // The right operand already stands on its first row, where First put it; stepping it here
    // would lose that row.
    if (Left->ResultEof()) reading_left_ = false;
    return;
  }
  if (!Right->ResultEof()) Right->ResultNext();
}

bool TKRBAOUnion::Eof() {
  if (Kind != kUnion) return Left->ResultEof();
  return !reading_left_ && Right->ResultEof();
}

}  // namespace krb
