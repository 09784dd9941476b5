#include "engine/sql/algebra_operator.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "engine/foundation/containers.h"
#include "engine/foundation/field_types.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/value_text.h"
#include "platform/rtl/collator.h"

namespace krb {

// The rows of a sorted result collected in memory and written in order once all are known, into
// a result table without a sort index: writing a row costs no index insertion, and with TOP n
// only the rows that can still be among the first n are kept. The order is exactly the sort
// index's for every value taken here: NULL first, integers, dates and times of the column's own
// type by value, texts that fit their column by the collation (case-insensitively for NOCASE),
// each reversed for DESC; rows of equal keys stay in the order they came. Any other sort value
// is refused, and the operator writes the rows into a table with the sort index after all.
class TKRBResultSorter {
 public:
  struct KeyColumn {
    std::size_t Position = 0;  // in the row
    TKRBBaseFieldType BaseType = bftUnknown;
    std::int32_t Size = 0;
    bool Descending = false;
    bool NoCase = false;
  };

  // Whether a sort column of this type and size can be sorted here.
  static bool TakesKey(TKRBBaseFieldType type, std::int32_t size) {
    switch (type) {
      case bftSmallInt:
      case bftInteger:
      case bftInt64:
      case bftDate:
      case bftTime: return true;
      case bftString: return size > 0;
      default: return false;
    }
  }

  // `keep`: the rows the result can use (TOP n, m: m - 1 + n), or -1 for all; room is made for
  // `expected` rows at once.
  TKRBResultSorter(std::size_t width, std::vector<KeyColumn> keys, std::int64_t keep, std::int64_t expected)
      : width_(width), keys_(std::move(keys)), keep_(keep) {
    Spare().HandTo(*this);
    std::int64_t rows = std::min<std::int64_t>(std::max<std::int64_t>(expected, 0), kMostReserved);
    if (keep_ >= 0) rows = std::min<std::int64_t>(rows, 2 * keep_ + 65);
    const auto n = static_cast<std::size_t>(rows);
    values_.reserve(n * width_);
    keys_of_rows_.reserve(n * keys_.size());
    arrival_.reserve(n);
    arena_.reserve(n * width_ * 8);
  }

  ~TKRBResultSorter() { Spare().TakeFrom(*this); }
  TKRBResultSorter(const TKRBResultSorter&) = delete;
  TKRBResultSorter& operator=(const TKRBResultSorter&) = delete;

  // Keeps a copy of the row; false, and nothing kept, when a value cannot be kept or compared
  // here (a BLOB, a sort value of another type).
  bool Add(const std::vector<std::unique_ptr<TKRBVariant>>& row) {
    for (std::size_t i = 0; i < width_; ++i)
      if (!row[i]->IsNull() && IsBLOBBaseType(row[i]->DataType())) return false;
    const std::size_t first_key = keys_of_rows_.size();
    const std::size_t arena_size = arena_.size();
    for (std::size_t i = 0; i < width_; ++i) StoreValue(*row[i]);
    for (const KeyColumn& column : keys_) {
      Key key;
      if (!MakeKey(values_[Rows() * width_ + column.Position], column, key)) {
        keys_of_rows_.resize(first_key);
        values_.resize(Rows() * width_);
        arena_.resize(arena_size);
        return false;
      }
      keys_of_rows_.push_back(key);
    }
    arrival_.push_back(next_arrival_++);
    if (keep_ >= 0 && Rows() > 2 * static_cast<std::size_t>(keep_) + 64) Prune();
    return true;
  }

  // The kept rows in the order they came.
  void WriteInArrivalOrder(TKRBAODataSet& target) {
    std::vector<std::size_t> rows(Rows());
    std::iota(rows.begin(), rows.end(), std::size_t{0});
    std::sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) { return arrival_[a] < arrival_[b]; });
    Write(target, rows);
  }

  // The kept rows in order (only as many as the result can use).
  void WriteSorted(TKRBAODataSet& target) { Write(target, SortedRows()); }

 private:
  // One value: its bytes in the arena (followed by a zero byte), or null.
  struct Value {
    std::uint64_t Offset = 0;
    std::int32_t Size = 0;
    std::uint8_t Type = 0;
    bool Null = true;
  };
  struct Key {
    std::int64_t Int = 0;  // the integer, or the text's offset in the arena
    std::uint32_t TextLength = 0;
    bool Null = true;
  };

  void StoreValue(const TKRBVariant& value) {
    Value stored;
    stored.Type = value.DataType();
    if (!value.IsNull()) {
      stored.Null = false;
      stored.Offset = arena_.size();
      stored.Size = value.DataSize();
      arena_.insert(arena_.end(), value.Data(), value.Data() + value.DataSize());
      arena_.push_back(0);
    }
    values_.push_back(stored);
  }

  bool MakeKey(const Value& value, const KeyColumn& column, Key& key) const {
    if (value.Null) return true;
    if (value.Type != column.BaseType) return false;
    const unsigned char* data = arena_.data() + value.Offset;
    const auto size = static_cast<std::size_t>(value.Size);
    key.Null = false;
    switch (column.BaseType) {
      case bftSmallInt: return ReadInt<std::int16_t>(data, size, key);
      case bftInteger:
      case bftDate:
      case bftTime: return ReadInt<std::int32_t>(data, size, key);
      case bftInt64: return ReadInt<std::int64_t>(data, size, key);
      case bftString: {
        const std::size_t length = strnlen(reinterpret_cast<const char*>(data), size);
        key.TextLength = static_cast<std::uint32_t>(length);
        key.Int = static_cast<std::int64_t>(value.Offset);
        return length <= static_cast<std::size_t>(column.Size);
      }
      default: return false;
    }
  }

  template <typename T>
  static bool ReadInt(const unsigned char* data, std::size_t size, Key& key) {
    T v = 0;
    if (size < sizeof v) return false;
    std::memcpy(&v, data, sizeof v);
    key.Int = v;
    return true;
  }

  std::size_t Rows() const { return arrival_.size(); }

  std::string_view Text(const Key& key) const {
    return {reinterpret_cast<const char*>(arena_.data()) + key.Int, key.TextLength};
  }

  // The sort values as numbers whose order is the index's, two per sort column of each row: a
  // class (NULL before the values, after them for DESC) and the value's number (an integer by
  // value, a text by its rank among the column's distinct texts, texts the collation holds equal
  // sharing a rank; reversed for DESC).
  std::vector<std::uint64_t> EncodedKeys() const {
    const std::size_t k = keys_.size();
    const std::size_t n = Rows();
    std::vector<std::uint64_t> encoded(n * k * 2);
    for (std::size_t c = 0; c < k; ++c) {
      const bool text = keys_[c].BaseType == bftString;
      const std::vector<std::uint64_t> ranks = text ? TextRanks(c) : std::vector<std::uint64_t>{};
      const bool descending = keys_[c].Descending;
      for (std::size_t row = 0; row < n; ++row) {
        const Key& key = keys_of_rows_[row * k + c];
        std::uint64_t* slot = &encoded[(row * k + c) * 2];
        if (key.Null) {
          slot[0] = descending ? 1 : 0;
          continue;
        }
        const std::uint64_t number =
            text ? ranks[row] : static_cast<std::uint64_t>(key.Int) ^ (std::uint64_t{1} << 63);
        slot[0] = descending ? 0 : 1;
        slot[1] = descending ? ~number : number;
      }
    }
    return encoded;
  }

  // The rank of each row's text of sort column `c` (NULL rows: 0) by the column's collation.
  std::vector<std::uint64_t> TextRanks(std::size_t c) const {
    const std::size_t k = keys_.size();
    std::unordered_map<std::string_view, std::size_t> ids;
    std::vector<std::string_view> texts;
    std::vector<std::size_t> row_ids(Rows(), 0);
    for (std::size_t row = 0; row < Rows(); ++row) {
      const Key& key = keys_of_rows_[row * k + c];
      if (key.Null) continue;
      const auto found = ids.emplace(Text(key), texts.size());
      if (found.second) texts.push_back(Text(key));
      row_ids[row] = found.first->second;
    }
    std::vector<std::size_t> by_text(texts.size());
    std::iota(by_text.begin(), by_text.end(), std::size_t{0});
    const bool no_case = keys_[c].NoCase;
    std::sort(by_text.begin(), by_text.end(), [&](std::size_t a, std::size_t b) {
      return rtl::CompareText(texts[a], texts[b], no_case) < 0;
    });
    std::vector<std::uint64_t> rank_of_id(texts.size());
    std::uint64_t rank = 0;
    for (std::size_t i = 0; i < by_text.size(); ++i) {
      if (i > 0 && rtl::CompareText(texts[by_text[i - 1]], texts[by_text[i]], no_case) != 0) ++rank;
      rank_of_id[by_text[i]] = rank;
    }
    std::vector<std::uint64_t> ranks(Rows(), 0);
    for (std::size_t row = 0; row < Rows(); ++row)
      if (!keys_of_rows_[row * k + c].Null) ranks[row] = rank_of_id[row_ids[row]];
    return ranks;
  }

  std::vector<std::size_t> SortedRows() const {
    const std::vector<std::uint64_t> encoded = EncodedKeys();
    const std::size_t width = keys_.size() * 2;
    // Without TOP the rows lie in the order they came: a stable sort keeps it among equal keys.
    if (keep_ < 0) return RadixSortedRows(encoded, width);
    if (width == 2) {
      // One sort column: the numbers themselves are sorted, not row numbers pointing at them.
      struct Item {
        std::uint64_t Class;
        std::uint64_t Number;
        std::int64_t Arrival;
        std::size_t Row;
      };
      std::vector<Item> items(Rows());
      for (std::size_t row = 0; row < items.size(); ++row)
        items[row] = {encoded[row * 2], encoded[row * 2 + 1], arrival_[row], row};
      SortFirst(items, [](const Item& a, const Item& b) {
        if (a.Class != b.Class) return a.Class < b.Class;
        if (a.Number != b.Number) return a.Number < b.Number;
        return a.Arrival < b.Arrival;
      });
      std::vector<std::size_t> rows(items.size());
      for (std::size_t i = 0; i < items.size(); ++i) rows[i] = items[i].Row;
      return rows;
    }
    std::vector<std::size_t> rows(Rows());
    std::iota(rows.begin(), rows.end(), std::size_t{0});
    SortFirst(rows, [&](std::size_t a, std::size_t b) {
      const std::uint64_t* x = &encoded[a * width];
      const std::uint64_t* y = &encoded[b * width];
      for (std::size_t i = 0; i < width; ++i)
        if (x[i] != y[i]) return x[i] < y[i];
      return arrival_[a] < arrival_[b];
    });
    return rows;
  }

  // The rows stably sorted by their encoded keys (`width` numbers a row), least significant
  // byte first; a byte all rows share takes no pass.
  std::vector<std::size_t> RadixSortedRows(const std::vector<std::uint64_t>& encoded, std::size_t width) const {
    const std::size_t n = Rows();
    std::vector<std::size_t> rows(n);
    std::iota(rows.begin(), rows.end(), std::size_t{0});
    if (n < 2) return rows;
    std::vector<std::size_t> next(n);
    for (std::size_t word = width; word-- > 0;) {
      std::array<std::array<std::size_t, 256>, 8> counts{};
      for (std::size_t row = 0; row < n; ++row) {
        const std::uint64_t v = encoded[row * width + word];
        for (std::size_t b = 0; b < 8; ++b) ++counts[b][(v >> (8 * b)) & 0xFF];
      }
      for (std::size_t b = 0; b < 8; ++b) {
        std::array<std::size_t, 256>& count = counts[b];
        if (count[(encoded[word] >> (8 * b)) & 0xFF] == n) continue;
        std::size_t sum = 0;
        for (std::size_t& c : count) sum += std::exchange(c, sum);
        for (std::size_t row : rows) next[count[(encoded[row * width + word] >> (8 * b)) & 0xFF]++] = row;
        rows.swap(next);
      }
    }
    return rows;
  }

  // Sorts `items`, or with `keep_` only the first keep_ of them, dropping the rest.
  template <typename T, typename Before>
  void SortFirst(std::vector<T>& items, Before before) const {
    if (keep_ >= 0 && static_cast<std::size_t>(keep_) < items.size()) {
      const auto middle = items.begin() + keep_;
      std::partial_sort(items.begin(), middle, items.end(), before);
      items.erase(middle, items.end());
    } else {
      std::sort(items.begin(), items.end(), before);
    }
  }

  // Drops the rows that can no longer be among the first `keep_`.
  void Prune() {
    const std::vector<std::size_t> rows = SortedRows();
    TKRBResultSorter kept(width_, keys_, keep_, static_cast<std::int64_t>(rows.size()));
    for (std::size_t row : rows) {
      for (std::size_t i = 0; i < width_; ++i) {
        const Value& value = values_[row * width_ + i];
        if (value.Null) {
          kept.values_.push_back(value);
          continue;
        }
        Value moved = value;
        moved.Offset = kept.arena_.size();
        kept.arena_.insert(kept.arena_.end(), arena_.begin() + static_cast<std::ptrdiff_t>(value.Offset),
                           arena_.begin() + static_cast<std::ptrdiff_t>(value.Offset) + value.Size + 1);
        kept.values_.push_back(moved);
      }
      for (const KeyColumn& column : keys_) {
        Key key;
        kept.MakeKey(kept.values_[kept.Rows() * width_ + column.Position], column, key);
        kept.keys_of_rows_.push_back(key);
      }
      kept.arrival_.push_back(arrival_[row]);
    }
    arena_.swap(kept.arena_);
    values_.swap(kept.values_);
    keys_of_rows_.swap(kept.keys_of_rows_);
    arrival_.swap(kept.arrival_);
  }

  void Write(TKRBAODataSet& target, const std::vector<std::size_t>& rows) {
    TKRBVariant value;
    for (std::size_t row : rows) {
      target.Append();
      for (std::size_t i = 0; i < width_; ++i) {
        const Value& stored = values_[row * width_ + i];
        if (stored.Null) {
          value.Clear(stored.Type);
          value.SetNull();
        } else {
          value.SetData(arena_.data() + stored.Offset, stored.Size, stored.Type, false, false);
        }
        target.SetFieldValue(value, static_cast<std::int32_t>(i));
      }
      target.Post();
    }
    value.Clear(0);
  }

  static constexpr std::int64_t kMostReserved = 1 << 16;

  // The buffers of the last sorter of this thread, kept (emptied) for the next one: a sorted
  // result does not fault in fresh memory for every statement. Only buffers up to kMostSpared
  // bytes are kept.
  struct SpareBuffers {
    static constexpr std::size_t kMostSpared = std::size_t{16} << 20;
    std::vector<unsigned char> Arena;
    std::vector<Value> Values;
    std::vector<Key> Keys;
    std::vector<std::int64_t> Arrival;

    void HandTo(TKRBResultSorter& sorter) {
      sorter.arena_.swap(Arena);
      sorter.values_.swap(Values);
      sorter.keys_of_rows_.swap(Keys);
      sorter.arrival_.swap(Arrival);
    }
    void TakeFrom(TKRBResultSorter& sorter) {
      const std::size_t bytes = sorter.arena_.capacity() + sorter.values_.capacity() * sizeof(Value) +
                                sorter.keys_of_rows_.capacity() * sizeof(Key) +
                                sorter.arrival_.capacity() * sizeof(std::int64_t);
      if (bytes > kMostSpared || Arena.capacity() + Values.capacity() > 0) return;
      sorter.arena_.clear();
      sorter.values_.clear();
      sorter.keys_of_rows_.clear();
      sorter.arrival_.clear();
      HandTo(sorter);
    }
  };
  static SpareBuffers& Spare() {
    thread_local SpareBuffers spare;
    return spare;
  }

  std::size_t width_;
  std::vector<KeyColumn> keys_;
  std::int64_t keep_;
  std::vector<unsigned char> arena_;
  std::vector<Value> values_;
  std::vector<Key> keys_of_rows_;
  std::vector<std::int64_t> arrival_;
  std::int64_t next_arrival_ = 0;
};

std::string UpperName(const std::string& name) { return valuetext::UpperAnsi(name); }

std::string UniqueColumnName(const std::string& name, const std::function<bool(const std::string&)>& taken) {
  std::string unique = name;
  for (std::int32_t suffix = 1; taken(unique); ++suffix) unique += suffix == 1 ? "_1" : std::to_string(suffix);
  return unique;
}

TKRBAO::TKRBAO(TKRBAODataSetFactory& factory, std::unique_ptr<TKRBAO> left, std::unique_ptr<TKRBAO> right)
    : Left(std::move(left)), Right(std::move(right)), factory_(factory) {}

TKRBAO::~TKRBAO() = default;

void TKRBAO::SetIntoTable(bool in_memory, const std::string& table_name, const std::string& database_name) {
  IntoInMemory = in_memory;
  IntoTableName = table_name;
  IntoDatabaseName = database_name;
}

void TKRBAO::SetRowLimits(std::int64_t first_row, std::int64_t count) {
  RowCount = count;
  FirstRow = first_row < 0 ? 1 : first_row;
}

// ---- columns ----

std::int32_t TKRBAO::FindField(const std::string& field_name, const std::string& table_name, bool unhide,
                               std::vector<std::int32_t>* matches, bool lookup_only) {
  if (IsBaseSource && !table_name.empty() && !SameName(table_name, TableName) && !SameName(table_name, Alias))
    return 0;
  const bool make_visible = unhide && !lookup_only;
  auto append = [&](std::int32_t link_no, bool visible) {
    if (matches != nullptr && std::find(matches->begin(), matches->end(), link_no) == matches->end())
      matches->push_back(link_no);
    if (visible) FieldLinks[static_cast<std::size_t>(link_no)].Hidden = false;
  };
  std::int32_t count = 0;
  // A child's matching columns: every own link that reads one of them.
  auto search_child = [&](TKRBAO* child, const std::string& name, bool star) {
    if (child == nullptr) return;
    std::vector<std::int32_t> child_matches;
    const std::int32_t found = child->FindField(name, table_name, unhide, &child_matches, false);
    if (!star) count += found;
    for (std::int32_t i = 0; i < FieldCount(); ++i) {
      const TKRBFieldLink& link = FieldLinks[static_cast<std::size_t>(i)];
      if (link.Owner != child || link.IsExpression) continue;
      if (std::find(child_matches.begin(), child_matches.end(), link.FieldNo) == child_matches.end()) continue;
      if (star) {
        ++count;
        append(i, make_visible && !KeepHiddenOnStar);
      } else if (matches != nullptr) {
        append(i, make_visible);
      }
    }
  };
  if (field_name != "*") {
    search_child(Left.get(), field_name, false);
    search_child(Right.get(), field_name, false);
    for (std::int32_t i = 0; i < FieldCount(); ++i) {
      const TKRBFieldLink& link = FieldLinks[static_cast<std::size_t>(i)];
      if (!SameName(link.FieldName, field_name) && !SameName(link.DisplayName, field_name)) continue;
      if (!table_name.empty() && !SameName(link.TableName, table_name) && !SameName(link.Alias, table_name)) continue;
      // Links that read a child were counted with the child.
      if (link.Owner != nullptr && link.Owner != this && !link.IsExpression) break;
      if (matches == nullptr || std::find(matches->begin(), matches->end(), i) == matches->end()) ++count;
      append(i, make_visible);
      break;
    }
    return count;
  }
  // "*": own columns of a base source or unqualified expression columns, then the children's.
  std::vector<std::int32_t> left_matches;
  if (Left != nullptr) Left->FindField("*", table_name, unhide, &left_matches, false);
  for (std::int32_t i = 0; i < FieldCount(); ++i) {
    const TKRBFieldLink& link = FieldLinks[static_cast<std::size_t>(i)];
    const bool own = IsBaseSource || (link.IsExpression && SameName(table_name, TableName));
    const bool from_left = Left != nullptr && link.Owner == Left.get() && !link.IsExpression &&
                           std::find(left_matches.begin(), left_matches.end(), link.FieldNo) != left_matches.end();
    if (!own && !from_left) continue;
    ++count;
    append(i, make_visible && !KeepHiddenOnStar);
  }
  if (Right != nullptr) search_child(Right.get(), "*", true);
  return count;
}

std::vector<std::int32_t> TKRBAO::FindField(const std::string& table_name, const std::string& field_name, bool,
                                            bool) {
  // A column an expression reads is one its operator must deliver: it becomes visible.
  std::vector<std::int32_t> matches;
  FindField(field_name, table_name, true, &matches, false);
  // A column selected twice ("select V, V ... group by V, V") is one column read through two
  // links: an expression reading it takes the first.
  if (matches.size() > 1) {
    const TKRBFieldLink& first = FieldLinks[static_cast<std::size_t>(matches[0])];
    const bool one_source = std::all_of(matches.begin() + 1, matches.end(), [&](std::int32_t no) {
      const TKRBFieldLink& link = FieldLinks[static_cast<std::size_t>(no)];
      return !first.IsExpression && !link.IsExpression && link.DataSet == first.DataSet &&
             link.Owner == first.Owner && link.FieldNo == first.FieldNo;
    });
    if (one_source) matches.resize(1);
  }
  return matches;
}

void TKRBAO::GetFieldValue(TKRBVariant& value, std::int32_t field_no, bool allow_hidden) {
  if (field_no < 0 || field_no >= FieldCount())
    RaiseEngineError("Invalid field number - FieldNo = %d, FieldCount = %d", {field_no, FieldCount()}, 10307);
  value.SetNull();
  TKRBFieldLink& link = FieldLinks[static_cast<std::size_t>(field_no)];
  if (AggregatesOnly && !link.HasAggregate) return;
  if (link.IsExpression) {
    if (TKRBVariant* result = link.Expression->Evaluate(true)) value.Assign(*result, 1);
    return;
  }
  if (link.DataSet == nullptr && link.Owner == nullptr)
    RaiseEngineError("Invalid field link: table name = %s, FieldNo = %d", {TableName, link.FieldNo}, 10309);
  if (!allow_hidden && link.Hidden)
    RaiseEngineError("Cannot access hidden field: table name = %s, field name = %s, display name = %s, FieldNo = %d",
                     {TableName, link.FieldName, link.DisplayName, field_no}, 10310);
  if (link.DataSet != nullptr) {
    link.DataSet->GetRecordValue(value, link.FieldNo);
    return;
  }
  if ((LeftIsNull && link.Owner == Left.get()) || (RightIsNull && link.Owner == Right.get())) return;
  link.Owner->GetFieldValue(value, link.FieldNo, allow_hidden);
}

std::uint8_t TKRBAO::GetFieldDataType(std::int32_t field_no) const {
  if (field_no < 0 || field_no >= FieldCount())
    RaiseEngineError("Invalid field number - FieldNo = %d, FieldCount = %d", {field_no, FieldCount()}, 10376);
  return FieldLinks[static_cast<std::size_t>(field_no)].DataType;
}

std::int32_t TKRBAO::GetFieldSize(std::int32_t field_no) const {
  if (field_no < 0 || field_no >= FieldCount())
    RaiseEngineError("Invalid field number - FieldNo = %d, FieldCount = %d", {field_no, FieldCount()}, 10377);
  return FieldLinks[static_cast<std::size_t>(field_no)].Size;
}

std::string TKRBAO::GetFieldName(std::int32_t field_no, bool shallow) const {
  if (field_no < 0 || field_no >= FieldCount())
    RaiseEngineError("Invalid field number - FieldNo = %d, FieldCount = %d", {field_no, FieldCount()}, 10306);
  const TKRBFieldLink& link = FieldLinks[static_cast<std::size_t>(field_no)];
  if (link.DataSet != nullptr)
    return link.DataSet == ResultDataSet.get() ? link.FieldName : link.DataSet->RecordFieldDef(link.FieldNo).Name;
  if (shallow || link.Owner == nullptr || link.Owner == this || link.IsExpression) return link.FieldName;
  return link.Owner->GetFieldName(link.FieldNo, false);
}

void TKRBAO::MakeUniqueColumnNames() {
  for (std::int32_t i = 0; i < FieldCount(); ++i) {
    std::string name = GetFieldName(i, false);
    FieldLinks[static_cast<std::size_t>(i)].FieldName = name.empty() ? MakeUniqueName("Expr") : name;
  }
  for (std::size_t i = 1; i < FieldLinks.size(); ++i)
    FieldLinks[i].FieldName = UniqueColumnName(FieldLinks[i].FieldName, [&](const std::string& name) {
      for (std::size_t j = 0; j < i; ++j)
        if (SameName(FieldLinks[j].FieldName, name)) return true;
      return false;
    });
}

std::vector<std::string> TKRBAO::OutputNames() const {
  std::vector<std::string> names;
  if (ResultDataSet == nullptr) return names;
  const std::int32_t n = ResultDataSet->FieldCount();
  for (std::int32_t i = 0; i < n; ++i) names.push_back(ResultDataSet->FieldDef(i).Name);
  return names;
}

// ---- select list ----

void TKRBAO::AddSelectField(std::int32_t link_no, const TKRBSelectListItem& item, bool plain_name) {
  if (std::find(VisibleFields.begin(), VisibleFields.end(), link_no) != VisibleFields.end()) {
    FieldLinks.push_back(FieldLinks[static_cast<std::size_t>(link_no)]);
    link_no = FieldCount() - 1;
  }
  VisibleFields.push_back(link_no);
  TKRBFieldLink& link = FieldLinks[static_cast<std::size_t>(link_no)];
  link.Hidden = false;
  if (!item.Alias.empty())
    link.DisplayName = item.Alias;
  else if (plain_name)
    link.DisplayName = SameName(item.FieldName, link.FieldName) ? item.FieldName : link.FieldName;
}

void TKRBAO::BuildSelectList(std::vector<TKRBSelectListItem>& items, bool distinct) {
  if (items.empty()) {
    FindField("*", "", true, &VisibleFields, false);
  } else {
    for (TKRBSelectListItem& item : items) {
      if (item.IsExpression) {
        TKRBFieldLink link;
        link.Expression = item.Expression;
        link.Expression->BindToOperator(this);
        link.FieldName = item.Alias.empty() ? MakeUniqueName("Expr") : item.Alias;
        link.DisplayName = link.BaseName = link.FieldName;
        link.DataType = link.Expression->GetDataType();
        link.Size = link.Expression->GetDataSize();
        if (IsBLOBAdvancedType(link.DataType)) link.BlobBlockSize = 102400;
        link.Owner = this;
        link.IsExpression = true;
        link.HasAggregate = link.Expression->ContainsAggregate();
        HasExpressions = true;
        if (link.HasAggregate) HasAggregates = true;
        FieldLinks.push_back(std::move(link));
        VisibleFields.push_back(FieldCount() - 1);
        continue;
      }
      const std::string name = item.IsAllFields ? "*" : item.FieldName;
      std::vector<std::int32_t> matches;
      FindField(name, item.TableName, true, &matches, false);
      if (matches.empty()) RaiseEngineError("Cannot find field %s", {name}, 10305);
      if (name != "*") {
        AddSelectField(matches.front(), item, true);
      } else {
        for (std::int32_t link_no : matches)
          if (items.size() == 1 || !FieldLinks[static_cast<std::size_t>(link_no)].IsExpression)
            AddSelectField(link_no, item, false);
      }
    }
  }
  for (std::int32_t link_no : VisibleFields) {
    TKRBFieldLink& link = FieldLinks[static_cast<std::size_t>(link_no)];
    if (link.DisplayName.empty()) link.DisplayName = link.FieldName;
  }
  if (distinct) Distinct = true;
  SelectCount = static_cast<std::int32_t>(VisibleFields.size());
}

// ---- ordering ----

std::string TKRBAO::GetSortFieldName(std::int32_t link_no) const {
  const TKRBFieldLink& link = FieldLinks[static_cast<std::size_t>(link_no)];
  if (link.DataSet != nullptr && link.DataSet != ResultDataSet.get()) return link.DataSet->RecordFieldDef(link.FieldNo).Name;
  return link.DisplayName.empty() ? link.FieldName : link.DisplayName;
}

void TKRBAO::MakeFieldVisible(std::int32_t link_no) {
  FieldLinks[static_cast<std::size_t>(link_no)].Hidden = false;
  if (std::find(VisibleFields.begin(), VisibleFields.end(), link_no) == VisibleFields.end())
    VisibleFields.push_back(link_no);
}

void TKRBAO::SetOrderBy(const std::vector<TKRBSortSpecification>& specifications, const std::string& index_name) {
  if (!index_name.empty()) {
    SetOrderByLists(TKRBAOSortOrder{}, true, index_name);
    return;
  }
  TKRBAOSortOrder order;
  std::vector<std::int32_t> links;
  for (const TKRBSortSpecification& spec : specifications) {
    std::int32_t link_no;
    if (spec.ColumnNumber >= 1) {
      const std::int32_t outputs = SelectCount > 0 ? SelectCount : static_cast<std::int32_t>(VisibleFields.size());
      if (spec.ColumnNumber > outputs)
        RaiseEngineError("Invalid field number in ORDER BY clause. FieldNo = %d, number of fields = %d",
                         {spec.ColumnNumber - 1, outputs}, 11666);
      link_no = VisibleFields[static_cast<std::size_t>(spec.ColumnNumber - 1)];
    } else {
      std::vector<std::int32_t> matches;
      FindField(spec.FieldName, spec.TableName, !KeepHiddenOnStar, &matches, false);
      if (matches.empty()) RaiseEngineError("Column '%s' from ORDER BY clause not found", {spec.FieldName}, 30195);
      link_no = matches.front();
    }
    // A column ordered again later is ordered by its first mention: the later key never
    // separates two rows the earlier one left equal (unless it compares case where the earlier
    // one did not).
    bool redundant = false;
    for (std::size_t j = 0; j < links.size(); ++j)
      if (links[j] == link_no && (!order.NoCase[j] || spec.NoCase)) redundant = true;
    if (redundant) continue;
    MakeFieldVisible(link_no);
    order.Fields.push_back(UpperName(GetSortFieldName(link_no)));
    order.Descending.push_back(spec.Descending);
    order.NoCase.push_back(spec.NoCase);
    links.push_back(link_no);
  }
  SetOrderByLists(order, true, "");
  order_links_ = std::move(links);
}

void TKRBAO::SetOrderByLists(const TKRBAOSortOrder& order, bool use_sort_index, const std::string& index_name) {
  OrderIndexName = index_name;
  UseSortIndex = use_sort_index;
  Order = index_name.empty() ? order : TKRBAOSortOrder{};
  order_links_.clear();
}

void TKRBAO::OrderByAllColumns() {
  Order = TKRBAOSortOrder{};
  order_links_.clear();
  for (std::int32_t i = 0; i < FieldCount(); ++i) {
    const TKRBFieldLink& link = FieldLinks[static_cast<std::size_t>(i)];
    if (link.Hidden) continue;
    Order.Fields.push_back(UpperName(link.FieldName));
    Order.Descending.push_back(false);
    Order.NoCase.push_back(false);
    order_links_.push_back(i);
  }
}

// ---- execution ----

void TKRBAO::BeginRead() {
  if (Left != nullptr) Left->BeginRead();
  if (Right != nullptr) Right->BeginRead();
}

void TKRBAO::EndRead() {
  if (Left != nullptr) Left->EndRead();
  if (Right != nullptr) Right->EndRead();
}

void TKRBAO::Execute(bool top_level) {
  TopLevel = top_level;
  if (Condition != nullptr) Condition->BindToOperator(this);
  if (Left != nullptr) Left->Execute(false);
  if (Right != nullptr) Right->Execute(false);
  if (SortOnAllColumns) OrderByAllColumns();
  if (!Streamed) Materialize();
}

std::int64_t TKRBAO::GetRecordCount() { return Materialized && ResultDataSet ? ResultDataSet->RecordCount() : 0; }

void TKRBAO::ResultFirst() {
  if (Materialized) ResultDataSet->First(); else First();
}
void TKRBAO::ResultNext() {
  if (Materialized) ResultDataSet->Next(); else Next();
}
bool TKRBAO::ResultEof() { return Materialized ? ResultDataSet->Eof() : Eof(); }

void TKRBAO::StreamFirst() {
  First();
  while (!Eof() && !MatchesWhere()) Next();
}

void TKRBAO::StreamNext() {
  Next();
  while (!Eof() && !MatchesWhere()) Next();
}
std::int64_t TKRBAO::ResultRecordCount() { return Materialized ? ResultDataSet->RecordCount() : GetRecordCount(); }

bool TKRBAO::MatchesWhere() { return Condition == nullptr || Condition->GetBooleanResult(); }

void TKRBAO::Materialize() {
  if (Materialized) return;
  try {
    IntoAfterSort = PrepareExecution();
    CreateResultTable();
    FillResult();
    FinishResult();
  } catch (...) {
    FinishExecution();
    throw;
  }
  FinishExecution();
}

bool TKRBAO::PrepareExecution() {
  if (SelectCount == 0) {
    VisibleFields.clear();
    for (std::int32_t i = 0; i < FieldCount(); ++i)
      if (!FieldLinks[static_cast<std::size_t>(i)].Hidden) VisibleFields.push_back(i);
  }
  column_values_.clear();
  for (std::size_t i = 0; i < VisibleFields.size(); ++i) column_values_.push_back(std::make_unique<TKRBVariant>());
  if (Distinct) {
    const std::int32_t compared = SelectCount > 0 ? SelectCount : static_cast<std::int32_t>(VisibleFields.size());
    duplicate_detector_ = std::make_unique<TKRBRecordComparison>(compared, ResultRecordCount());
  }
  HasRowLimits = RowCount >= 0 || FirstRow >= 0;
  LimitWhileFilling = HasRowLimits && Order.Empty();
  return !IntoTableName.empty() && (!Order.Empty() || (HasRowLimits && !LimitWhileFilling));
}

void TKRBAO::FinishExecution() {
  column_sources_.clear();
  sorter_.reset();
  duplicate_detector_.reset();
  column_values_.clear();
}

std::vector<TKRBAOColumnDef> TKRBAO::ResultColumns() const {
  std::vector<TKRBAOColumnDef> columns;
  for (std::int32_t link_no : VisibleFields) {
    const TKRBFieldLink& link = FieldLinks[static_cast<std::size_t>(link_no)];
    TKRBAOColumnDef def;
    const std::string base = link.DisplayName.empty() ? link.FieldName : link.DisplayName;
    def.Name = base;
    auto taken = [&](const std::string& name) {
      return std::any_of(columns.begin(), columns.end(), [&](const TKRBAOColumnDef& c) { return SameName(c.Name, name); });
    };
    def.Name = UniqueColumnName(base, taken);
    // Result tables never generate values: an auto-increment column becomes its plain type.
    def.DataType = IsAutoIncAdvancedType(link.DataType)
                       ? static_cast<std::uint8_t>(BaseToAdvancedType(AdvancedToBaseType(link.DataType)))
                       : link.DataType;
    def.Size = link.Size;
    def.BlobCompressionAlgorithm = link.BlobCompressionAlgorithm;
    def.BlobCompressionMode = link.BlobCompressionMode;
    def.BlobBlockSize = link.BlobBlockSize;
    columns.push_back(std::move(def));
  }
  return columns;
}

void TKRBAO::CreateResultTable() {
  std::vector<TKRBAOColumnDef> columns = ResultColumns();
  if (columns.empty()) {
    // Rows without a column a parent reads (SELECT COUNT(*) over a join) still count.
    TKRBAOColumnDef placeholder;
    placeholder.Name = "KRB_ROW";
    placeholder.DataType = aftBoolean;
    columns.push_back(placeholder);
  }
  result_names_.clear();
  for (const TKRBAOColumnDef& c : columns) result_names_.push_back(c.Name);
  if (!IntoTableName.empty() && !IntoAfterSort) {
    ResultDataSet = factory_.CreateIntoTable(columns, IntoInMemory, IntoDatabaseName, IntoTableName);
    return;
  }
  // The sort index names the result's own columns, whatever the sort names were.
  TKRBAOSortOrder order = Order;
  for (std::size_t i = 0; i < order_links_.size() && i < order.Fields.size(); ++i) {
    const auto pos = std::find(VisibleFields.begin(), VisibleFields.end(), order_links_[i]);
    if (pos != VisibleFields.end()) order.Fields[i] = UpperName(result_names_[static_cast<std::size_t>(pos - VisibleFields.begin())]);
  }
  // A column the order names again (a set operation's ORDER BY) is ordered by its first mention
  // (the same rule as in SetOrderBy).
  TKRBAOSortOrder once;
  for (std::size_t i = 0; i < order.Fields.size(); ++i) {
    bool redundant = false;
    for (std::size_t j = 0; j < once.Fields.size(); ++j)
      if (SameName(once.Fields[j], order.Fields[i]) && (!once.NoCase[j] || order.NoCase[i])) redundant = true;
    if (redundant) continue;
    once.Fields.push_back(order.Fields[i]);
    once.Descending.push_back(order.Descending[i]);
    once.NoCase.push_back(order.NoCase[i]);
  }
  order = std::move(once);
  StartMemorySort(columns, order);
  ResultDataSet = factory_.CreateTemporaryTable(columns, sorter_ != nullptr ? TKRBAOSortOrder{} : order);
}

void TKRBAO::StartMemorySort(const std::vector<TKRBAOColumnDef>& columns, const TKRBAOSortOrder& order) {
  sorter_.reset();
  if (order.Empty() || columns.size() != VisibleFields.size()) return;
  std::vector<TKRBResultSorter::KeyColumn> keys;
  for (std::size_t i = 0; i < order.Fields.size(); ++i) {
    std::size_t found = columns.size();
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (!SameName(columns[c].Name, order.Fields[i])) continue;
      if (found != columns.size()) return;  // a name the index would have to choose between
      found = c;
    }
    if (found == columns.size()) return;
    TKRBResultSorter::KeyColumn key;
    key.Position = found;
    key.BaseType = AdvancedToBaseType(columns[found].DataType);
    key.Size = columns[found].Size;
    key.Descending = order.Descending[i];
    key.NoCase = order.NoCase[i];
    if (!TKRBResultSorter::TakesKey(key.BaseType, key.Size)) return;
    keys.push_back(key);
  }
  const bool limited = HasRowLimits && !LimitWhileFilling && RowCount >= 0;
  const std::int64_t keep = limited ? std::max<std::int64_t>(FirstRow, 1) - 1 + RowCount : -1;
  sorter_ = std::make_unique<TKRBResultSorter>(columns.size(), std::move(keys), keep, ResultRecordCount());
  sorted_columns_ = columns;
  sorted_order_ = order;
}

void TKRBAO::EndMemorySort() {
  std::unique_ptr<TKRBAODataSet> indexed = factory_.CreateTemporaryTable(sorted_columns_, sorted_order_);
  sorter_->WriteInArrivalOrder(*indexed);
  sorter_.reset();
  ResultDataSet = std::move(indexed);
}

void TKRBAO::WriteRow() {
  if (sorter_ != nullptr) {
    if (sorter_->Add(column_values_)) return;
    EndMemorySort();
  }
  TKRBAODataSet& target = *ResultDataSet;
  target.Append();
  for (std::size_t i = 0; i < VisibleFields.size(); ++i)
    target.SetFieldValue(*column_values_[i], static_cast<std::int32_t>(i));
  target.Post();
}

TKRBAO::ColumnSource TKRBAO::FindColumnSource(std::int32_t link_no) {
  ColumnSource source;
  TKRBAO* op = this;
  // The way GetFieldValue goes, through operators that add nothing to a column.
  while (op->PassesColumnsThrough() && !op->AggregatesOnly && link_no >= 0 && link_no < op->FieldCount()) {
    const TKRBFieldLink& link = op->FieldLinks[static_cast<std::size_t>(link_no)];
    if (link.IsExpression) break;
    if (link.DataSet != nullptr) {
      source.DataSet = link.DataSet;
      source.FieldNo = link.FieldNo;
      return source;
    }
    if (link.Owner == nullptr || (link.Owner != op->Left.get() && link.Owner != op->Right.get())) break;
    source.NullWhenLeftOrRight.emplace_back(op, link.Owner == op->Left.get());
    op = link.Owner;
    link_no = link.FieldNo;
  }
  return ColumnSource{};
}

void TKRBAO::CopyRow() {
  TKRBAODataSet& target = *ResultDataSet;
  target.Append();
  copied_fields_.resize(VisibleFields.size());
  for (std::size_t i = 0; i < VisibleFields.size(); ++i) {
    const ColumnSource& source = column_sources_[i];
    TKRBAODataSet::CopiedField& copied = copied_fields_[i];
    if (source.DataSet == nullptr) {
      // A computed column is set on its own.
      copied = {};
      TKRBVariant& value = *column_values_[i];
      GetFieldValue(value, VisibleFields[i], true);
      target.SetFieldValue(value, static_cast<std::int32_t>(i));
      continue;
    }
    const bool null = source.IsNullNow();
    copied.Source = null ? nullptr : source.DataSet;
    copied.SourceField = source.FieldNo;
    copied.Null = null;
  }
  target.SetFieldsFrom(copied_fields_);
  target.Post();
}

void TKRBAO::FillResult() {
  std::int64_t emitted = 0;
  std::int64_t skipped = 0;
  // Rows written as they come (not sorted, no duplicates to find) are copied column by column.
  column_sources_.clear();
  if (!Distinct && sorter_ == nullptr && PassesColumnsThrough())
    for (std::int32_t link_no : VisibleFields) column_sources_.push_back(FindColumnSource(link_no));
  for (ResultFirst(); !ResultEof(); ResultNext()) {
    if (LimitWhileFilling && RowCount >= 0 && emitted >= RowCount) break;
    if (MatchesWhere() && EmitRow(skipped)) ++emitted;
  }
}

bool TKRBAO::EmitRow(std::int64_t& skipped) {
  if (!Distinct) {
    if (LimitWhileFilling && FirstRow >= 0 && ++skipped < FirstRow) return false;
    if (!column_sources_.empty()) {
      CopyRow();
      return true;
    }
    for (std::size_t i = 0; i < VisibleFields.size(); ++i) GetFieldValue(*column_values_[i], VisibleFields[i], true);
    WriteRow();
    return true;
  }
  for (std::size_t i = 0; i < VisibleFields.size(); ++i) {
    GetFieldValue(*column_values_[i], VisibleFields[i], true);
    if (static_cast<std::int32_t>(i) < duplicate_detector_->FieldCount())
      duplicate_detector_->SetFieldValue(*column_values_[i], static_cast<std::int32_t>(i));
  }
  if (!duplicate_detector_->IsNewRow()) return false;
  if (LimitWhileFilling && FirstRow >= 0 && ++skipped < FirstRow) return false;
  WriteRow();
  return true;
}

void TKRBAO::FinishResult() {
  if (sorter_ != nullptr) {
    sorter_->WriteSorted(*ResultDataSet);
    sorter_.reset();
  }
  if (SelectCount > 0 && SelectCount < static_cast<std::int32_t>(VisibleFields.size())) {
    std::vector<std::string> names(result_names_.begin(), result_names_.begin() + SelectCount);
    ResultDataSet->ApplyProjection(names, names);
  }
  if (IntoAfterSort && !HasRowLimits) {
    FirstRow = 1;
    RowCount = ResultDataSet->RecordCount();
    CopyWithRowLimits();
  } else if (HasRowLimits && !LimitWhileFilling) {
    CopyWithRowLimits();
  }
  Materialized = true;
  ReleaseSources(SelectCount <= 0);
}

void TKRBAO::CopyWithRowLimits() {
  TKRBAODataSet& source = *ResultDataSet;
  std::vector<TKRBAOColumnDef> columns;
  for (std::int32_t i = 0; i < source.FieldCount(); ++i) columns.push_back(source.FieldDef(i));
  std::unique_ptr<TKRBAODataSet> copy =
      IntoAfterSort ? factory_.CreateIntoTable(columns, IntoInMemory, IntoDatabaseName, IntoTableName)
                    : factory_.CreateTemporaryTable(columns, TKRBAOSortOrder{});
  std::int64_t pos = 0;
  std::int64_t emitted = 0;
  TKRBVariant value;
  for (source.First(); !source.Eof(); source.Next()) {
    ++pos;
    if (RowCount >= 0 && emitted >= RowCount) break;
    if (FirstRow >= 0 && pos < FirstRow) continue;
    copy->Append();
    for (std::int32_t i = 0; i < source.FieldCount(); ++i) {
      source.GetFieldValue(value, i);
      copy->SetFieldValue(value, i);
    }
    copy->Post();
    ++emitted;
  }
  ResultDataSet = std::move(copy);
}

void TKRBAO::ReleaseSources(bool relink) {
  for (std::size_t pos = 0; pos < VisibleFields.size(); ++pos) {
    TKRBFieldLink& link = FieldLinks[static_cast<std::size_t>(VisibleFields[pos])];
    if (!relink && !link.IsExpression) continue;
    // Expressions are evaluated; a parent reads the result table from now on.
    link.Owner = nullptr;
    link.IsExpression = false;
    link.HasAggregate = false;
    link.Expression.reset();
    link.DataSet = ResultDataSet.get();
    link.FieldNo = static_cast<std::int32_t>(pos);
  }
  for (TKRBFieldLink& link : FieldLinks) {
    link.Expression.reset();
    link.IsExpression = false;
    // A column nobody asked for has no source once the children are gone.
    if (link.Owner != nullptr && link.DataSet == nullptr) link.Owner = nullptr;
  }
  Condition.reset();
  Left.reset();
  Right.reset();
}

}  // namespace krb
