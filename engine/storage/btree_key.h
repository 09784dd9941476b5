// The fixed-size key of a B-tree index and the position object that records the way from the
// root to an entry.
//
// Key layout: for each index column, in index order, at its KeyOffset:
//   OFFSET        SIZE          MEANING
//   KeyOffset     1             null flag: 1 null, 0 value
//   KeyOffset+1   DataSize      the value bytes as the record buffer holds them (zero for a
//                               null column)
// KeySize is the sum of (field data size + 1) over the columns.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/foundation/metadata.h"
#include "engine/base/coding.h"
#include "engine/foundation/containers.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/metadata_lists.h"
#include "platform/rtl/collator.h"

namespace krb {

class TKRBBTreeKeyRef {
 public:
  struct Column {
    std::int32_t KeyOffset = 0;
    std::int32_t FieldOffset = 0;
    std::int32_t FieldNo = 0;
    std::int32_t Size = 0;  // field data size + 1
    std::uint8_t DataType = 0;
    bool Descending = false;
    bool NoCase = false;
  };

  // One column per index column; 20044 / 20045 without field definitions, 20043 for a column
  // that names no field.
  void Init(const TKRBIndexDef& index_def, const TKRBFieldDefs* field_defs);
  void BuildKey(const std::uint8_t* record_buffer, std::uint8_t* key) const {
    // A key of two integer columns (the common primary key of two columns) without a call.
    if (single_ == SingleColumn::Int32Pair) {
      BuildInt32Column(Columns.data()[0], record_buffer, key);
      BuildInt32Column(Columns.data()[1], record_buffer, key + 5);
      return;
    }
    BuildKeyOfColumns(record_buffer, key);
  }
  // Whether `key`, built from a record without a NULL in the key's columns, is the key that
  // BuildKey makes of `record_buffer` (false for a record with a NULL there): the check without
  // building it again.
  bool IsKeyOfRecord(const std::uint8_t* record_buffer, const std::uint8_t* key) const {
    if (single_ == SingleColumn::Int32Pair)
      return Int32ColumnOfRecord(Columns.data()[0], record_buffer, key) &&
             Int32ColumnOfRecord(Columns.data()[1], record_buffer, key + 5);
    return IsKeyOfColumns(record_buffer, key);
  }
  int CompareKeys(const std::uint8_t* key1, const std::uint8_t* key2) const;
  // The same, inline: for the loops of a page search.
  int CompareKeysInline(const std::uint8_t* key1, const std::uint8_t* key2) const;

  std::uint8_t* AllocKey() const;
  static void FreeKey(std::uint8_t*& key);
  std::int32_t GetColumnCount() const { return static_cast<std::int32_t>(Columns.size()); }
  static bool SameBytes(const void* a, const void* b, std::int32_t n);
  // A key of one ascending 32-bit integer column (its values compare as numbers).
  bool IsSingleInt32() const { return single_ == SingleColumn::Int32; }
  // A key of two ascending 32-bit integer columns.
  bool IsInt32Pair() const { return single_ == SingleColumn::Int32Pair; }
  // Whether `key` is one of those, compared on all of its columns, and holds no NULL: a node is
  // searched for it as for numbers (BTreeNodeIntegerEntryNotBelow).
  bool IsIntegerKeyWithoutNull(const std::uint8_t* key) const {
    return (single_ == SingleColumn::Int32 && key[0] == 0) ||
           (single_ == SingleColumn::Int32Pair && CompareColumnCount == 2 && (key[0] | key[5]) == 0);
  }

  std::int32_t KeySize = 0;
  std::int16_t LeafDataSize = 6;
  std::int32_t CompareColumnCount = 0;
  std::vector<Column> Columns;

 private:
  // One 32-bit integer column of a key at `key`: its null flag and its four bytes, zero for NULL.
  static void BuildInt32Column(const Column& c, const std::uint8_t* record_buffer, std::uint8_t* key) {
    const bool null = GetBufferBit(c.FieldNo, record_buffer);
    std::uint32_t value = 0;
    if (!null) std::memcpy(&value, record_buffer + c.FieldOffset, 4);
    key[0] = null ? 1 : 0;
    std::memcpy(key + 1, &value, 4);
  }
  // Whether the record's 32-bit integer column is not NULL and holds the value of the key's
  // column at `key`, whose null flag is clear.
  static bool Int32ColumnOfRecord(const Column& c, const std::uint8_t* record_buffer, const std::uint8_t* key) {
    return key[0] == 0 && !GetBufferBit(c.FieldNo, record_buffer) &&
           LoadLE32(key + 1) == LoadLE32(record_buffer + c.FieldOffset);
  }
  // BuildKey and IsKeyOfRecord for the other keys.
  void BuildKeyOfColumns(const std::uint8_t* record_buffer, std::uint8_t* key) const;
  bool IsKeyOfColumns(const std::uint8_t* record_buffer, const std::uint8_t* key) const;
  // The typed comparison of two values of a column's type (the types not ordered inline).
  static int CompareOtherType(const Column& c, const std::uint8_t* a, const std::uint8_t* b);
  // The comparison column by column (the keys without an inline case, and NULLs).
  int CompareColumns(const std::uint8_t* key1, const std::uint8_t* key2) const;

  // Set by Init for a key of one ascending text or 32-bit integer column (the common text
  // index and primary key), or of two ascending 32-bit integer columns (a two-part number key,
  // Int32Pair): its values compare without the loop over columns.
  enum class SingleColumn : std::uint8_t { None, Text, Int32, Int32Pair };
  SingleColumn single_ = SingleColumn::None;
};

[[gnu::always_inline]] inline int TKRBBTreeKeyRef::CompareKeysInline(const std::uint8_t* key1, const std::uint8_t* key2) const {
  auto order = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
  const Column* columns = Columns.data();
  if (single_ == SingleColumn::Int32Pair) {
    if (CompareColumnCount == 2 && (key1[0] | key2[0] | key1[5] | key2[5]) == 0) {
      const int r = order(LoadLE<std::int32_t>(key1 + 1), LoadLE<std::int32_t>(key2 + 1));
      return r != 0 ? r : order(LoadLE<std::int32_t>(key1 + 6), LoadLE<std::int32_t>(key2 + 6));
    }
  } else if (single_ != SingleColumn::None && (key1[0] | key2[0]) == 0) {
    if (single_ == SingleColumn::Int32) return order(LoadLE<std::int32_t>(key1 + 1), LoadLE<std::int32_t>(key2 + 1));
    const int t = rtl::CompareTextFields(reinterpret_cast<const char*>(key1 + 1), reinterpret_cast<const char*>(key2 + 1),
                                         static_cast<std::size_t>(columns[0].Size - 1), columns[0].NoCase);
    return order(t, 0);
  }
  return CompareColumns(key1, key2);
}

// A zeroed key buffer, freed with the holder: held inline when the key is small (every search
// builds one; only the key's own bytes are zeroed), else from the engine memory manager.
class TKRBKeyBuffer {
 public:
  explicit TKRBKeyBuffer(const TKRBBTreeKeyRef& key_ref)
      : key_(key_ref.KeySize <= kInlineSize ? inline_ : key_ref.AllocKey()) {
    if (key_ == inline_ && key_ref.KeySize > 0) std::memset(inline_, 0, static_cast<std::size_t>(key_ref.KeySize));
  }
  ~TKRBKeyBuffer() {
    if (key_ != inline_) TKRBBTreeKeyRef::FreeKey(key_);
  }
  TKRBKeyBuffer(const TKRBKeyBuffer&) = delete;
  TKRBKeyBuffer& operator=(const TKRBKeyBuffer&) = delete;
  std::uint8_t* get() const { return key_; }

 private:
  static constexpr std::int32_t kInlineSize = 256;
  std::uint8_t* key_;
  alignas(8) std::uint8_t inline_[kInlineSize];
};

// Sets CompareColumnCount for a partial-key search and restores all columns afterwards.
class TKRBCompareColumnScope {
 public:
  TKRBCompareColumnScope(TKRBBTreeKeyRef& key_ref, std::int32_t count) : key_ref_(key_ref) {
    key_ref_.CompareColumnCount = count;
  }
  ~TKRBCompareColumnScope() { key_ref_.CompareColumnCount = key_ref_.GetColumnCount(); }
  TKRBCompareColumnScope(const TKRBCompareColumnScope&) = delete;
  TKRBCompareColumnScope& operator=(const TKRBCompareColumnScope&) = delete;

 private:
  TKRBBTreeKeyRef& key_ref_;
};

// Only the first Count items are set: a new path leaves the others unwritten and a copy takes
// the set ones only, or the first four as one block (a search makes and copies paths on every
// call).
class TKRBKeyPath {
 public:
  static constexpr std::int32_t MaxLevels = 32;
  struct Item {
    std::int32_t PageNo;
    std::int32_t EntryNo;
    std::int32_t EntryCount;
  };

  TKRBKeyPath() {}
  TKRBKeyPath(const TKRBKeyPath& other) { CopyFrom(other); }
  TKRBKeyPath& operator=(const TKRBKeyPath& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }

  void Clear() { Count = 0; ItemNo = 0; }
  // 11660 beyond 32 levels.
  void AddItem(std::int32_t page_no, std::int32_t entry_no, std::int32_t entry_count);
  void RemoveLastItem() { --ItemNo; --Count; }
  void Assign(const TKRBKeyPath& other) { *this = other; }
  bool ContainsPage(std::int32_t page_no) const;
  // Order of two positions on the same tree: 20051 / 20052 for paths of different shape.
  static int Compare(const TKRBKeyPath& a, const TKRBKeyPath& b);
  double GetRelativePosition() const;

  Item& Last() { return Items[static_cast<std::size_t>(Count - 1)]; }
  const Item& Last() const { return Items[static_cast<std::size_t>(Count - 1)]; }
  Item& At(std::int32_t level) { return Items[static_cast<std::size_t>(level)]; }
  const Item& At(std::int32_t level) const { return Items[static_cast<std::size_t>(level)]; }

  std::array<Item, MaxLevels> Items;
  std::int32_t Count = 0;
  std::int32_t ItemNo = 0;

 private:
  void CopyFrom(const TKRBKeyPath& other) {
    Count = other.Count;
    ItemNo = other.ItemNo;
    const std::int32_t n = std::clamp(std::max(Count, ItemNo), 0, MaxLevels);
    // The common short path (a tree of up to four levels) as one copy of fixed size, without a
    // library call.
    if (n <= kShortPath) std::memcpy(Items.data(), other.Items.data(), kShortPath * sizeof(Item));
    else std::copy(other.Items.begin(), other.Items.begin() + n, Items.begin());
  }
  static constexpr std::int32_t kShortPath = 4;
};

}  // namespace krb
