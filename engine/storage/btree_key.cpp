/*
 * Turns a record buffer into the fixed-size key of a B-tree index, orders two such keys, and keeps
 * the page-by-page path from the root to an entry. Init must run first: it lays out the columns
 * and picks the shortcut in single_ on which building, checking and comparing then branch.
 * Comparison covers the first CompareColumnCount columns, a number that a partial-key search may
 * lower for a time. The path works as a stack that a walk down the tree fills, and two positions
 * in one tree are ordered by it.
 */
#include "engine/storage/btree_key.h"

#include <cstring>

#include "engine/base/coding.h"
#include "engine/base/krb_exception.h"
#include "engine/foundation/containers.h"
#include "engine/foundation/memory_manager.h"
#include "engine/foundation/variant_compare.h"
#include "platform/rtl/collator.h"

namespace krb {
void TKRBBTreeKeyRef::Init(const TKRBIndexDef& index_def, const TKRBFieldDefs* field_defs) {
  if (!field_defs) RaiseEngineError("Pointer is nil", 20045);
  // Init may run again on the same object: the old layout has to go first, since KeySize doubles
  // as the running offset of the next column.
  Columns.clear();
  KeySize = 0;
  for (std::int32_t i = 0; i < index_def.GetColumnCount(); ++i) {
    const TKRBIndexColumn& ic = index_def.GetColumn(i);
    std::int32_t field_no = field_defs->IndexOfName(ic.Name);
    if (field_no < 0) throw EKRBException::CreateFmt("Cannot find index field '%s'", {ic.Name}, 20043);
    const TKRBFieldDef* fd = field_defs->GetFieldDef(field_no);
    Column c;
    c.KeyOffset = KeySize;
    c.FieldOffset = fd->BufferOffset;
    c.FieldNo = field_no;
    // The sizes come from definitions that may have been read from a damaged file: summed in
    // 64 bits, and a key no record could hold is refused before it is used.
    const std::int64_t key_size = std::int64_t{KeySize} + fd->DataSize + 1;
    if (fd->DataSize < 0 || key_size > MaxRecordBufferSize)
      RaiseEngineError("Invalid record size = %d", {key_size}, 10189);
    c.Size = fd->DataSize + 1;
    c.DataType = fd->BaseType;
    c.Descending = ic.Descending;
    c.NoCase = ic.CaseInsensitive;
    Columns.push_back(c);
    // Two integer columns of 4 bytes get offsets 0 and 5 and a KeySize of 10, as a null flag byte
    // precedes each value.
    KeySize += c.Size;
  }
  CompareColumnCount = GetColumnCount();
  single_ = SingleColumn::None;
  // A descending column gets no shortcut: the shortcut comparisons return the plain ascending
  // order, without the sign change that CompareColumns makes.
  if (Columns.size() == 1 && !Columns[0].Descending) {
    switch (Columns[0].DataType) {
      case bftString:
      case bftFixedChar: single_ = SingleColumn::Text; break;
      case bftInteger:
      case bftDate:
      case bftTime: single_ = SingleColumn::Int32; break;
      default: break;
    }
  }
  auto int32_column = [](const Column& c) {
    return !c.Descending && c.Size == 5 && (c.DataType == bftInteger || c.DataType == bftDate || c.DataType == bftTime);
  };
  // The pair code reads fixed places, the flags at bytes 0 and 5 and the values at 1 and 6, so the
  // layout is tested along with the types.
  if (Columns.size() == 2 && int32_column(Columns[0]) && int32_column(Columns[1]) && Columns[0].KeyOffset == 0 &&
      Columns[1].KeyOffset == 5)
    single_ = SingleColumn::Int32Pair;
}

void TKRBBTreeKeyRef::BuildKeyOfColumns(const std::uint8_t* record_buffer, std::uint8_t* key) const {
  const Column* columns = Columns.data();
  // The shortcut copies exactly four value bytes, so the column must be a flag plus four; another
  // size takes the loop below.
  if (single_ == SingleColumn::Int32 && columns[0].Size == 5) {
    BuildInt32Column(columns[0], record_buffer, key);
    return;
  }
  for (const Column& c : Columns) {
    std::uint8_t* to = key + c.KeyOffset + 1;
    const auto size = static_cast<std::size_t>(c.Size - 1);
    if (GetBufferBit(c.FieldNo, record_buffer)) {
      // A NULL's value bytes are zero whatever the buffer held before.
      key[c.KeyOffset] = 1;
      std::memset(to, 0, size);
    } else {
      key[c.KeyOffset] = 0;
      // The common 4- and 8-byte values are copied without a call.
      const std::uint8_t* from = record_buffer + c.FieldOffset;
      if (size == 4) std::memcpy(to, from, 4);
      else if (size == 8) std::memcpy(to, from, 8);
      else std::memcpy(to, from, size);
    }
  }
}

bool TKRBBTreeKeyRef::IsKeyOfColumns(const std::uint8_t* record_buffer, const std::uint8_t* key) const {
  const Column* columns = Columns.data();
  if (single_ == SingleColumn::Int32 && columns[0].Size == 5) return Int32ColumnOfRecord(columns[0], record_buffer, key);
  for (const Column& c : Columns) {
    // A NULL on either side is a mismatch, even when both are NULL. Without this test a NULL's
    // zero bytes could pass for a stored 0.
    if (key[c.KeyOffset] != 0 || GetBufferBit(c.FieldNo, record_buffer)) return false;
    const std::uint8_t* in_key = key + c.KeyOffset + 1;
    const std::uint8_t* in_record = record_buffer + c.FieldOffset;
    const auto size = static_cast<std::size_t>(c.Size - 1);
    if (size == 4 ? LoadLE32(in_key) != LoadLE32(in_record) : std::memcmp(in_key, in_record, size) != 0)
      return false;
  }
  return true;
}

int TKRBBTreeKeyRef::CompareColumns(const std::uint8_t* key1, const std::uint8_t* key2) const {
  auto order = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
  const Column* columns = Columns.data();
  // With CompareColumnCount at 1, keys of three columns that differ only in the second or third
  // come out equal, which is what a partial-key search needs.
  for (std::int32_t i = 0; i < CompareColumnCount; ++i) {
    const Column& c = columns[i];
    const std::uint8_t* a = key1 + c.KeyOffset;
    const std::uint8_t* b = key2 + c.KeyOffset;
    int r;
    if (a[0] != 0 || b[0] != 0) {
      // NULL equals NULL and sorts below a value; the sign change at the end of the loop puts it
      // above the values in a descending column.
      r = (a[0] != 0) == (b[0] != 0) ? 0 : (a[0] != 0 ? -1 : 1);
    } else {
      // The common integer keys are ordered here directly, exactly as the typed comparison
      // orders them; every other type goes through it.
      switch (c.DataType) {
        case bftInteger:
        case bftDate:
        case bftTime: r = order(LoadLE<std::int32_t>(a + 1), LoadLE<std::int32_t>(b + 1)); break;
        case bftSmallInt: r = order(LoadLE<std::int16_t>(a + 1), LoadLE<std::int16_t>(b + 1)); break;
        case bftInt64: r = order(LoadLE<std::int64_t>(a + 1), LoadLE<std::int64_t>(b + 1)); break;
        case bftFixedChar:
        case bftString: {
          // Texts up to their terminator within the column, by the collation, as the typed
          // comparison of two values of the same text type orders them.
          const int t = rtl::CompareTextFields(reinterpret_cast<const char*>(a + 1),
                                               reinterpret_cast<const char*>(b + 1),
                                               static_cast<std::size_t>(c.Size - 1), c.NoCase);
          r = t < 0 ? -1 : (t > 0 ? 1 : 0);
          break;
        }
        default:
          r = CompareOtherType(c, a + 1, b + 1);
      }
    }
    if (r != 0) return c.Descending ? -r : r;
  }
  return 0;
}

int TKRBBTreeKeyRef::CompareKeys(const std::uint8_t* key1, const std::uint8_t* key2) const {
  return CompareKeysInline(key1, key2);
}

int TKRBBTreeKeyRef::CompareOtherType(const Column& c, const std::uint8_t* a, const std::uint8_t* b) {
  return CompareRawValues(a, b, c.DataType, c.DataType, false, false, -1, c.NoCase, c.Size - 1, c.Size - 1);
}

std::uint8_t* TKRBBTreeKeyRef::AllocKey() const {
  // A key without columns has KeySize 0 and still gets one byte. The caller owns the buffer and
  // returns it through FreeKey.
  return static_cast<std::uint8_t*>(MemoryManager().AllocMem(KeySize > 0 ? KeySize : 1));
}

void TKRBBTreeKeyRef::FreeKey(std::uint8_t*& key) {
  if (key) MemoryManager().FreeAndNil(key);
}

bool TKRBBTreeKeyRef::SameBytes(const void* a, const void* b, std::int32_t n) {
  return std::memcmp(a, b, static_cast<std::size_t>(n)) == 0;
}

[[gnu::hot]] void TKRBKeyPath::AddItem(std::int32_t page_no, std::int32_t entry_no,
                                       std::int32_t entry_count) {
  // The slot is chosen by ItemNo, not by Count, so the two must agree while a walk adds levels.
  if (ItemNo < 0 || ItemNo >= MaxLevels)
    throw EKRBException::CreateFmt(
        "Error in index system: adding item to key path with invalid ItemNo = %d. PageNo = %d, "
        "EntryNo = %d, EntryCount = %d",
        {ItemNo, page_no, entry_no, entry_count}, 11660);
  Items[static_cast<std::size_t>(ItemNo)] = Item{page_no, entry_no, entry_count};
  ++ItemNo;
  ++Count;
}

bool TKRBKeyPath::ContainsPage(std::int32_t page_no) const {
  for (std::int32_t i = 0; i < Count; ++i)
    if (At(i).PageNo == page_no) return true;
  return false;
}

int TKRBKeyPath::Compare(const TKRBKeyPath& a, const TKRBKeyPath& b) {
  if (a.Count != b.Count) RaiseEngineError("Invalid index key path", 20051);
  for (std::int32_t i = 0; i < a.Count; ++i) {
    // Down to the first differing entry both paths must run through the same pages. Entries 7 and
    // 9 at the root give -1, and the pages below are not looked at.
    if (a.At(i).PageNo != b.At(i).PageNo) RaiseEngineError("Invalid index key path", 20052);
    if (a.At(i).EntryNo != b.At(i).EntryNo) return a.At(i).EntryNo < b.At(i).EntryNo ? -1 : 1;
  }
  return 0;
}

double TKRBKeyPath::GetRelativePosition() const {
  // Reads the path from the leaf up as a number with a different base per level. Entry number 1 of
  // 4 at the root and 2 of 10 in the leaf give c = 2 + 1 * 10 = 12 and b = 40, so 0.3; an empty
  // path gives 0.
  std::int64_t b = 1, c = 0;
  for (std::int32_t i = Count - 1; i >= 0; --i) {
    c += static_cast<std::int64_t>(At(i).EntryNo) * b;
    // A recorded count of 0 is taken as 1, which keeps the divisor from becoming zero.
    b *= At(i).EntryCount > 0 ? At(i).EntryCount : 1;
  }
  return static_cast<double>(c) / static_cast<double>(b);
}

}  // namespace krb

