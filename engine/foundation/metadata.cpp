#include "engine/foundation/metadata.h"

#include <typeinfo>

#include "engine/base/krb_exception.h"
#include "engine/foundation/stream_utils.h"
#include "platform/rtl/exceptions.h"

namespace krb {

void WriteShortName(TKRBStream& stream, const std::string& name, int length_code, int bytes_code) {
  if (name.size() > 255) throw rtl::ERangeError("Range check error");
  WriteStreamValue<uint8_t>(stream, static_cast<uint8_t>(name.size()), length_code);
  WriteStreamBuffer(name.data(), static_cast<int64_t>(name.size()), stream, bytes_code);
}

std::string ReadShortName(TKRBStream& stream, int length_code, int bytes_code) {
  const uint8_t length = ReadStreamValue<uint8_t>(stream, length_code);
  std::string name(length, '\0');
  ReadStreamBuffer(name.data(), length, stream, bytes_code);
  return name;
}

// ---- base ------------------------------------------------------------------------

void TKRBMetaObjectDef::Assign(const TKRBMetaObjectDef& source) {
  name_ = source.name_;
  ObjectID = source.ObjectID;
  WorkText = source.WorkText;
  WorkNumber = source.WorkNumber;
}

void TKRBMetaObjectDef::SaveToStream(TKRBStream& stream) const {
  WriteShortName(stream, name_, 10164, 10165);
  WriteStreamValue<int32_t>(stream, ObjectID, 10168);
}

void TKRBMetaObjectDef::LoadFromStream(TKRBStream& stream) {
  name_ = ReadShortName(stream, 10166, 10167);
  ObjectID = ReadStreamValue<int32_t>(stream, 10169);
}

// ---- sequence ----------------------------------------------------------------------

void TKRBSequenceDef::Assign(const TKRBMetaObjectDef& source) {
  TKRBMetaObjectDef::Assign(source);
  if (const auto* s = dynamic_cast<const TKRBSequenceDef*>(&source)) {
    ValueType = s->ValueType;
    MinValue = s->MinValue;
    MaxValue = s->MaxValue;
    CurrentValue = s->CurrentValue;
    Increment = s->Increment;
    Cycled = s->Cycled;
  }
}

void TKRBSequenceDef::SaveToStream(TKRBStream& stream) const {
  TKRBMetaObjectDef::SaveToStream(stream);
  WriteStreamValue<uint8_t>(stream, ValueType, 10206);
  WriteStreamValue<int64_t>(stream, MinValue, 10207);
  WriteStreamValue<int64_t>(stream, MaxValue, 10208);
  WriteStreamValue<int64_t>(stream, CurrentValue, 10209);
  WriteStreamValue<int64_t>(stream, Increment, 10210);
  WriteStreamValue<uint8_t>(stream, Cycled ? 1 : 0, 10211);
}

void TKRBSequenceDef::LoadFromStream(TKRBStream& stream) {
  TKRBMetaObjectDef::LoadFromStream(stream);
  ValueType = ReadStreamValue<uint8_t>(stream, 10212);
  MinValue = ReadStreamValue<int64_t>(stream, 10213);
  MaxValue = ReadStreamValue<int64_t>(stream, 10214);
  CurrentValue = ReadStreamValue<int64_t>(stream, 10215);
  Increment = ReadStreamValue<int64_t>(stream, 10216);
  Cycled = ReadStreamValue<uint8_t>(stream, 10217) != 0;
  // A sequence whose next value cannot be computed is damage.
  int64_t next;
  if (MinValue > MaxValue || __builtin_add_overflow(CurrentValue, Increment, &next))
    CheckStreamRemaining(stream, -1, 10216);
}

int64_t TKRBSequenceDef::GetNextValue() {
  int64_t next;
  if (__builtin_add_overflow(CurrentValue, Increment, &next)) throw rtl::EIntOverflow("Integer overflow");
  CurrentValue = next;
  if (CurrentValue > MaxValue) {
    if (!Cycled) throw EKRBException("Sequence '" + Name() + "' overflow", 30009);
    CurrentValue = MinValue;
  }
  return CurrentValue;
}

// ---- field -------------------------------------------------------------------------

void TKRBFieldDef::Assign(const TKRBMetaObjectDef& source) {
  TKRBMetaObjectDef::Assign(source);
  // A plain field definition (every table's) without the cast's search.
  const auto* f = typeid(source) == typeid(TKRBFieldDef) ? static_cast<const TKRBFieldDef*>(&source)
                                                          : dynamic_cast<const TKRBFieldDef*>(&source);
  if (f == nullptr) return;
  BaseType = f->BaseType;
  AdvancedType = f->AdvancedType;
  Size = f->Size;
  DiskSize = f->DiskSize;
  DataSize = f->DataSize;
  DiskOffset = f->DiskOffset;
  BufferOffset = f->BufferOffset;
  SequenceID = f->SequenceID;
  DefaultValue.Assign(f->DefaultValue, 1);
  BlobCompressionAlgorithm = f->BlobCompressionAlgorithm;
  BlobCompressionLevel = f->BlobCompressionLevel;
  BlobBlockSize = f->BlobBlockSize;
  AutoincIncrement = f->AutoincIncrement;
  AutoincInitialValue = f->AutoincInitialValue;
  AutoincMinValue = f->AutoincMinValue;
  AutoincMaxValue = f->AutoincMaxValue;
  AutoincCycled = f->AutoincCycled;
  FormatVersion = f->FormatVersion;
}

void TKRBFieldDef::SetDataType(uint8_t advanced_type, int32_t size) {
  const uint8_t base = AdvancedToBaseType(advanced_type);
  if (base == 0)
    throw EKRBException("Unsuported data type '" + AdvancedTypeName(advanced_type) + "'", 30007);
  AdvancedType = advanced_type;
  Size = size;
  BaseType = base;
  CalcSizes();
}

void TKRBFieldDef::CalcSizes() {
  DataSize = krb::DataSize(BaseType, Size);
  DiskSize = IsOutOfLine() ? 6 : DataSize;
}

bool TKRBFieldDef::StreamsCompression(double format_version) const {
  return IsBLOBBaseType(BaseType) || (IsVarStringBaseType(BaseType) && format_version >= 2.099);
}

void TKRBFieldDef::SaveToStream(TKRBStream& stream) const { SaveToStream(stream, FormatVersion); }

void TKRBFieldDef::SaveToStream(TKRBStream& stream, double format_version) const {
  TKRBMetaObjectDef::SaveToStream(stream);
  WriteStreamValue<uint8_t>(stream, BaseType, 10170);
  WriteStreamValue<uint8_t>(stream, AdvancedType, 10171);
  WriteStreamValue<int32_t>(stream, Size, 10172);
  if (StreamsCompression(format_version)) {
    WriteStreamValue<uint8_t>(stream, BlobCompressionAlgorithm, 10175);
    WriteStreamValue<uint8_t>(stream, BlobCompressionLevel, 10176);
    WriteStreamValue<int32_t>(stream, BlobBlockSize, 10177);
  }
  if (IsAutoInc()) {
    WriteStreamValue<int32_t>(stream, SequenceID, 10178);
    WriteStreamValue<int64_t>(stream, AutoincIncrement, 10685);
    WriteStreamValue<int64_t>(stream, AutoincInitialValue, 10686);
    WriteStreamValue<int64_t>(stream, AutoincMinValue, 10687);
    WriteStreamValue<int64_t>(stream, AutoincMaxValue, 10688);
    WriteStreamValue<uint8_t>(stream, AutoincCycled ? 1 : 0, 10689);
  } else {
    DefaultValue.SaveToStream(stream);
  }
}

void TKRBFieldDef::LoadFromStream(TKRBStream& stream) {
  DefaultValue.Clear(0);
  TKRBMetaObjectDef::LoadFromStream(stream);
  BaseType = ReadStreamValue<uint8_t>(stream, 10187);
  AdvancedType = ReadStreamValue<uint8_t>(stream, 10188);
  Size = ReadStreamValue<int32_t>(stream, 10189);
  // A declared size outside what a record can hold is a damaged stream: the buffers derived
  // from it would be wrong or gigabytes large.
  if (Size < 0 || Size > MaxRecordBufferSize) CheckStreamRemaining(stream, -1, 10189);
  if (StreamsCompression(FormatVersion)) {
    BlobCompressionAlgorithm = ReadStreamValue<uint8_t>(stream, 10192);
    BlobCompressionLevel = ReadStreamValue<uint8_t>(stream, 10193);
    BlobBlockSize = ReadStreamValue<int32_t>(stream, 10194);
  }
  if (IsAutoInc()) {
    SequenceID = ReadStreamValue<int32_t>(stream, 10195);
    AutoincIncrement = ReadStreamValue<int64_t>(stream, 10690);
    AutoincInitialValue = ReadStreamValue<int64_t>(stream, 10691);
    AutoincMinValue = ReadStreamValue<int64_t>(stream, 10692);
    AutoincMaxValue = ReadStreamValue<int64_t>(stream, 10693);
    AutoincCycled = ReadStreamValue<uint8_t>(stream, 10694) != 0;
  } else {
    DefaultValue.LoadFromStream(stream);
  }
  CalcSizes();
  if (DataSize > MaxRecordBufferSize) CheckStreamRemaining(stream, -1, 10189);
}

// ---- index -------------------------------------------------------------------------

TKRBIndexColumn& TKRBIndexDef::GetColumn(int32_t position) {
  if (position < 0 || position >= GetColumnCount()) throw rtl::ERangeError("Range check error");
  return *columns_[static_cast<size_t>(position)];
}

const TKRBIndexColumn& TKRBIndexDef::GetColumn(int32_t position) const {
  if (position < 0 || position >= GetColumnCount()) throw rtl::ERangeError("Range check error");
  return *columns_[static_cast<size_t>(position)];
}

void TKRBIndexDef::SetColumnCount(int32_t count) {
  if (count < 0) count = 0;
  while (GetColumnCount() > count) columns_.pop_back();
  while (GetColumnCount() < count) columns_.push_back(std::make_unique<TKRBIndexColumn>());
}

void TKRBIndexDef::Assign(const TKRBMetaObjectDef& source) {
  TKRBMetaObjectDef::Assign(source);
  const auto* s = typeid(source) == typeid(TKRBIndexDef) ? static_cast<const TKRBIndexDef*>(&source)
                                                          : dynamic_cast<const TKRBIndexDef*>(&source);
  if (s == nullptr) return;
  Kind = s->Kind;
  Unique = s->Unique;
  Primary = s->Primary;
  RootPage = s->RootPage;
  SetColumnCount(s->GetColumnCount());
  for (int32_t i = 0; i < GetColumnCount(); ++i) GetColumn(i) = s->GetColumn(i);
}

void TKRBIndexDef::SaveToStream(TKRBStream& stream) const {
  // Every column name must fit the one-byte length form and must not be empty.
  for (const auto& c : columns_)
    if (c->Name.empty() || c->Name.size() > 255) throw rtl::ERangeError("Range check error");
  TKRBMetaObjectDef::SaveToStream(stream);
  WriteStreamValue<uint8_t>(stream, Kind, 10344);
  WriteStreamValue<uint8_t>(stream, Unique ? 1 : 0, 10345);
  WriteStreamValue<uint8_t>(stream, Primary ? 1 : 0, 10346);
  WriteStreamValue<int32_t>(stream, GetColumnCount(), 10347);
  WriteStreamValue<int32_t>(stream, RootPage, 10348);
  for (const auto& c : columns_) {
    WriteShortName(stream, c->Name, 10354, 10355);
    WriteStreamValue<uint8_t>(stream, c->Descending ? 1 : 0, 10356);
    WriteStreamValue<uint8_t>(stream, c->CaseInsensitive ? 1 : 0, 10357);
  }
}

void TKRBIndexDef::LoadFromStream(TKRBStream& stream) {
  TKRBMetaObjectDef::LoadFromStream(stream);
  Kind = ReadStreamValue<uint8_t>(stream, 10349);
  Unique = ReadStreamValue<uint8_t>(stream, 10350) != 0;
  Primary = ReadStreamValue<uint8_t>(stream, 10351) != 0;
  const int32_t count = ReadStreamValue<int32_t>(stream, 10352);
  RootPage = ReadStreamValue<int32_t>(stream, 10353);
  // Each column takes at least three bytes: a count the stream cannot hold is damage.
  CheckStreamRemaining(stream, count >= 0 ? static_cast<int64_t>(count) * 3 : -1, 10352);
  SetColumnCount(count);
  for (auto& c : columns_) {
    c->Name = ReadShortName(stream, 10358, 10359);
    // A column is named by its field; an empty name could never be saved again.
    if (c->Name.empty()) CheckStreamRemaining(stream, -1, 10358);
    c->Descending = ReadStreamValue<uint8_t>(stream, 10360) != 0;
    c->CaseInsensitive = ReadStreamValue<uint8_t>(stream, 10361) != 0;
  }
}

}  // namespace krb
