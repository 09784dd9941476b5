// Definitions of a table's structure: fields, indexes with their columns, autoinc
// sequences (constraints are in metadata_constraints.h, the owning lists in
// metadata_lists.h). Each definition writes itself to a stream and reads itself back;
// the streams are stored unchanged in metadata files and saved memory tables, so their
// layout is a file format. All integers are little-endian; every element moves through
// the checked stream transfers with its own native code (write / read).
//
// Every definition starts with:
//   size  content                                   codes
//   1     length L of Name                           10164 / 10166
//   L     the name's bytes (cp1252)                  10165 / 10167
//   4     int32 ObjectID                             10168 / 10169
//
// Sequence, after that:
//   1     value type (storage type)                  10206 / 10212
//   8x4   int64 MinValue, MaxValue, CurrentValue, Increment   10207-10210 / 10213-10216
//   1     Cycled                                     10211 / 10217
//
// Field, after that:
//   1     BaseType                                   10170 / 10187
//   1     AdvancedType                               10171 / 10188
//   4     int32 Size                                 10172 / 10189
//   1     BlobCompressionAlgorithm  \  present for BLOB, Memo, WideMemo, and for
//   1     BlobCompressionLevel       > String/WideString when FormatVersion >= 2.099
//   4     int32 BlobBlockSize       /                10175-10177 / 10192-10194
//   autoinc fields: int32 SequenceID (10178 / 10195); int64 AutoincIncrement,
//     InitialValue, MinValue, MaxValue (10685-10688 / 10690-10693); 1 byte Cycled
//     (10689 / 10694)
//   other fields: DefaultValue in the typed-value stream form (variant.h)
//
// Index, after that:
//   1 kind (10344 / 10349), 1 Unique (10345 / 10350), 1 Primary (10346 / 10351),
//   int32 column count C (10347 / 10352), int32 RootPage (10348 / 10353), then per
//   column: 1 byte name length L (10354 / 10358), L bytes (10355 / 10359),
//   1 Descending (10356 / 10360), 1 CaseInsensitive (10357 / 10361).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/field_types.h"
#include "engine/foundation/variant.h"

namespace krb {

class TKRBStream;

class TKRBMetaObjectDef {
 public:
  TKRBMetaObjectDef() = default;
  virtual ~TKRBMetaObjectDef() = default;
  TKRBMetaObjectDef(const TKRBMetaObjectDef&) = delete;
  TKRBMetaObjectDef& operator=(const TKRBMetaObjectDef&) = delete;

  const std::string& Name() const { return name_; }
  // Names are short strings: at most 255 bytes are kept.
  void SetName(const std::string& name) { name_.assign(name, 0, 255); }

  virtual void Assign(const TKRBMetaObjectDef& source);
  virtual void LoadFromStream(TKRBStream& stream);
  virtual void SaveToStream(TKRBStream& stream) const;

  int32_t ObjectID = -1;
  std::string WorkText;     // not streamed; copied by Assign
  int32_t WorkNumber = -1;  // not streamed; copied by Assign

 private:
  std::string name_;
};

class TKRBSequenceDef : public TKRBMetaObjectDef {
 public:
  void Assign(const TKRBMetaObjectDef& source) override;
  void LoadFromStream(TKRBStream& stream) override;
  void SaveToStream(TKRBStream& stream) const override;
  // The next value; past MaxValue a cycled sequence restarts at MinValue, otherwise
  // "Sequence '%s' overflow" (30009) is raised (and every later call fails alike).
  virtual int64_t GetNextValue();

  uint8_t ValueType = bftCardinal;
  int64_t MinValue = 0;
  int64_t MaxValue = 4294967295LL;
  int64_t CurrentValue = 0;
  int64_t Increment = 1;
  bool Cycled = true;
};

class TKRBFieldDef : public TKRBMetaObjectDef {
 public:
  void Assign(const TKRBMetaObjectDef& source) override;
  void LoadFromStream(TKRBStream& stream) override;
  void SaveToStream(TKRBStream& stream) const override;

  // Stores the declared type and size and derives the storage type and sizes; raises
  // "Unsuported data type '%s'" (30007) for a declared type without storage type.
  void SetDataType(uint8_t advanced_type, int32_t size);
  void CalcSizes();
  // String, WideString, BLOB, Memo and WideMemo values live apart from the disk row.
  bool IsOutOfLine() const { return IsBLOBBaseType(BaseType) || IsVarStringBaseType(BaseType); }
  bool IsAutoInc() const { return IsAutoIncAdvancedType(AdvancedType); }

  uint8_t BaseType = 0;
  uint8_t AdvancedType = 0;
  int32_t Size = 0;
  int32_t DiskSize = 0;
  int32_t DataSize = 0;
  int32_t DiskOffset = 0;
  int32_t BufferOffset = 0;
  int32_t TableFieldNo = 0;  // not streamed, not copied
  int32_t SequenceID = -1;
  TKRBVariant DefaultValue;
  uint8_t BlobCompressionAlgorithm = 0;
  uint8_t BlobCompressionLevel = 0;
  int32_t BlobBlockSize = 102400;
  int64_t AutoincIncrement = 1;
  int64_t AutoincInitialValue = 0;
  int64_t AutoincMinValue = 0;
  int64_t AutoincMaxValue = INT64_MAX;
  bool AutoincCycled = false;
  double FormatVersion = 0;
  // As SaveToStream, in the form of `format_version` (the definition is left as it is: a table's
  // definitions are read by other threads while it is saved).
  void SaveToStream(TKRBStream& stream, double format_version) const;

 private:
  bool StreamsCompression(double format_version) const;
};

class TKRBIndexColumn {
 public:
  std::string Name;
  bool Descending = false;
  bool CaseInsensitive = false;
};

// An index's root page number. A writer's insert moves the root of a memory table's index in the
// table's shared definitions while other sessions' cursors copy them (a copy takes the number
// whole, old or new): an atomic read and written relaxed.
class TKRBRootPageNo {
 public:
  TKRBRootPageNo(int32_t page = -1) : page_(page) {}  // NOLINT(google-explicit-constructor): a number
  TKRBRootPageNo(const TKRBRootPageNo& other) : page_(other.Get()) {}
  TKRBRootPageNo& operator=(const TKRBRootPageNo& other) {
    page_.store(other.Get(), std::memory_order_relaxed);
    return *this;
  }
  TKRBRootPageNo& operator=(int32_t page) {
    page_.store(page, std::memory_order_relaxed);
    return *this;
  }
  operator int32_t() const { return Get(); }  // NOLINT(google-explicit-constructor): a number
  int32_t Get() const { return page_.load(std::memory_order_relaxed); }

 private:
  std::atomic<int32_t> page_;
};

class TKRBIndexDef : public TKRBMetaObjectDef {
 public:
  void Assign(const TKRBMetaObjectDef& source) override;
  void LoadFromStream(TKRBStream& stream) override;
  void SaveToStream(TKRBStream& stream) const override;

  // A position outside the columns raises rtl::ERangeError.
  TKRBIndexColumn& GetColumn(int32_t position);
  const TKRBIndexColumn& GetColumn(int32_t position) const;
  int32_t GetColumnCount() const { return static_cast<int32_t>(columns_.size()); }
  void SetColumnCount(int32_t count);

  uint8_t Kind = 0;
  bool Unique = false;
  bool Primary = false;
  TKRBRootPageNo RootPage = -1;

 private:
  std::vector<std::unique_ptr<TKRBIndexColumn>> columns_;
};

// Short-string helpers shared by the definition streams: the one-byte length form.
void WriteShortName(TKRBStream& stream, const std::string& name, int length_code, int bytes_code);
std::string ReadShortName(TKRBStream& stream, int length_code, int bytes_code);

}  // namespace krb
