#include "engine/foundation/metadata_lists.h"

#include <algorithm>
#include <typeinfo>

#include "engine/base/krb_exception.h"
#include "engine/foundation/name_routines.h"
#include "engine/foundation/stream_utils.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"

namespace krb {

// ---- base ----------------------------------------------------------------------------

int32_t TKRBMetaObjectDefs::Add(std::unique_ptr<TKRBMetaObjectDef> definition) {
  items_.push_back(std::move(definition));
  return GetCount() - 1;
}

TKRBMetaObjectDef* TKRBMetaObjectDefs::InternalAddCreated() {
  throw EKRBException(std::string("The method 'InternalAddCreated' not overrided in class '") +
                          ClassName() + "'",
                      30339);
}

int32_t TKRBMetaObjectDefs::ReadCount(TKRBStream& stream, int min_item_bytes) {
  const int32_t count = ReadStreamValue<int32_t>(stream, 10159);
  // A count the rest of the stream cannot hold is damage, not a reason to allocate.
  CheckStreamRemaining(stream, count >= 0 ? static_cast<int64_t>(count) * min_item_bytes : -1, 10159);
  return count;
}

void TKRBMetaObjectDefs::LoadFromStream(TKRBStream& stream) {
  Clear();
  const int32_t count = ReadCount(stream, 5);
  for (int32_t i = 0; i < count; ++i) InternalAddCreated()->LoadFromStream(stream);
}

void TKRBMetaObjectDefs::SaveToStream(TKRBStream& stream) const {
  WriteStreamValue<int32_t>(stream, GetCount(), 10158);
  for (const auto& d : items_) d->SaveToStream(stream);
}

void TKRBMetaObjectDefs::Assign(const TKRBMetaObjectDefs& source) {
  if (&source == this) return;
  const std::size_t count = source.items_.size();
  for (std::size_t i = 0; i < count; ++i) {
    const TKRBMetaObjectDef& d = *source.items_[i];
    for (std::size_t j = 0; j < i; ++j) {
      if (SameNameText(source.items_[j]->Name(), d.Name())) {
        items_.resize(i);
        throw EKRBException("Duplicate field name " + d.Name(), 10424);
      }
    }
    if (i < items_.size() && AssignInPlace(*items_[i], d)) continue;
    items_.resize(i);
    InternalAddCreated()->Assign(d);
  }
  items_.resize(count);
}

void TKRBMetaObjectDefs::Delete(int32_t position) {
  if (position < 0 || position >= GetCount()) throw rtl::ERangeError("List index out of bounds");
  items_.erase(items_.begin() + position);
}

void TKRBMetaObjectDefs::Insert(int32_t position, std::unique_ptr<TKRBMetaObjectDef> definition) {
  if (position < 0 || position > GetCount()) throw rtl::ERangeError("List index out of bounds");
  items_.insert(items_.begin() + position, std::move(definition));
}

void TKRBMetaObjectDefs::Move(int32_t from, int32_t to) {
  if (from < 0 || from >= GetCount() || to < 0 || to >= GetCount())
    throw rtl::ERangeError("List index out of bounds");
  auto item = std::move(items_[static_cast<size_t>(from)]);
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + to, std::move(item));
}

void TKRBMetaObjectDefs::Clear() { items_.clear(); }

void TKRBMetaObjectDefs::RaiseIndexOutOfBounds() { throw rtl::ERangeError("List index out of bounds"); }

int32_t TKRBMetaObjectDefs::IndexOfName(const std::string& name) const {
  // Opening a table looks up every name it copies.
  for (size_t i = 0; i < items_.size(); ++i)
    if (SameNameText(items_[i]->Name(), name)) return static_cast<int32_t>(i);
  return -1;
}

TKRBMetaObjectDef* TKRBMetaObjectDefs::FindByName(const std::string& name) const {
  const int32_t i = IndexOfName(name);
  return i < 0 ? nullptr : items_[static_cast<size_t>(i)].get();
}

TKRBMetaObjectDef* TKRBMetaObjectDefs::FindByID(int32_t object_id) const {
  const int32_t i = IndexOfID(object_id);
  return i < 0 ? nullptr : items_[static_cast<size_t>(i)].get();
}

// ---- fields ----------------------------------------------------------------------------

TKRBMetaObjectDef* TKRBFieldDefs::InternalAddCreated() { return AddFieldDef(); }

bool TKRBFieldDefs::AssignInPlace(TKRBMetaObjectDef& existing, const TKRBMetaObjectDef& source) {
  if (typeid(existing) != typeid(TKRBFieldDef) || typeid(source) != typeid(TKRBFieldDef)) return false;
  auto& f = static_cast<TKRBFieldDef&>(existing);
  f.Assign(source);
  f.TableFieldNo = 0;  // the one member Assign leaves as it is
  return true;
}

TKRBFieldDef* TKRBFieldDefs::AddFieldDef() {
  auto* f = new TKRBFieldDef;
  items_.emplace_back(f);
  return f;
}

TKRBFieldDef* TKRBFieldDefs::FindByName(const std::string& name) const {
  return static_cast<TKRBFieldDef*>(TKRBMetaObjectDefs::FindByName(name));
}

void TKRBFieldDefs::SaveToStream(TKRBStream& stream) const { SaveToStream(stream, FormatVersion); }

void TKRBFieldDefs::SaveToStream(TKRBStream& stream, double format_version) const {
  WriteStreamValue<int32_t>(stream, GetCount(), 10158);
  for (const auto& d : items_) static_cast<const TKRBFieldDef*>(d.get())->SaveToStream(stream, format_version);
}

void TKRBFieldDefs::LoadFromStream(TKRBStream& stream) {
  Clear();
  const int32_t count = ReadCount(stream, 5);
  for (int32_t i = 0; i < count; ++i) {
    TKRBFieldDef* f = AddFieldDef();
    f->FormatVersion = FormatVersion;
    f->LoadFromStream(stream);
  }
}

void TKRBFieldDefs::CalcOffsets() {
  const int32_t n = GetCount();
  // Summed in 64 bits: the sizes come from files, and a record past the limit is refused.
  int64_t buffer_offset = (static_cast<int64_t>(n) + 7) / 8;
  int64_t disk_offset = buffer_offset;
  HasOutOfLine = HasAutoInc = HasDefault = false;
  for (const auto& d : items_) {
    auto* f = static_cast<TKRBFieldDef*>(d.get());
    f->BufferOffset = static_cast<int32_t>(buffer_offset);
    f->DiskOffset = static_cast<int32_t>(disk_offset);
    buffer_offset += f->DataSize;
    disk_offset += f->DiskSize;
    if (f->DataSize < 0 || f->DiskSize < 0 || buffer_offset > MaxRecordBufferSize || disk_offset > MaxRecordBufferSize)
      RaiseEngineError("Invalid record size = %d", {std::max(buffer_offset, disk_offset)}, 10189);
    HasOutOfLine |= f->IsOutOfLine();
    HasAutoInc |= f->IsAutoInc();
    HasDefault |= !f->DefaultValue.IsNull();
  }
}

int32_t TKRBFieldDefs::RecordBufferSize() const {
  if (items_.empty()) return 0;
  const auto* f = static_cast<const TKRBFieldDef*>(items_.back().get());
  return f->BufferOffset + f->DataSize;
}

int32_t TKRBFieldDefs::DiskRowSize() const {
  if (items_.empty()) return 0;
  const auto* f = static_cast<const TKRBFieldDef*>(items_.back().get());
  return f->DiskOffset + f->DiskSize;
}

// ---- indexes ---------------------------------------------------------------------------

TKRBMetaObjectDef* TKRBIndexDefs::InternalAddCreated() { return AddIndexDef(); }

bool TKRBIndexDefs::AssignInPlace(TKRBMetaObjectDef& existing, const TKRBMetaObjectDef& source) {
  if (typeid(existing) != typeid(TKRBIndexDef) || typeid(source) != typeid(TKRBIndexDef)) return false;
  existing.Assign(source);  // every member, the columns too
  return true;
}

TKRBIndexDef* TKRBIndexDefs::AddIndexDef() {
  auto* d = new TKRBIndexDef;
  items_.emplace_back(d);
  return d;
}

void TKRBIndexDefs::SetIndexDef(int32_t position, std::unique_ptr<TKRBIndexDef> definition) {
  GetItem(position);
  items_[static_cast<size_t>(position)] = std::move(definition);
}

TKRBIndexDef* TKRBIndexDefs::GetPrimaryIndex() const {
  for (const auto& d : items_)
    if (static_cast<TKRBIndexDef*>(d.get())->Primary) return static_cast<TKRBIndexDef*>(d.get());
  return nullptr;
}

TKRBIndexDef* TKRBIndexDefs::FindByName(const std::string& name) const {
  return static_cast<TKRBIndexDef*>(TKRBMetaObjectDefs::FindByName(name));
}

void TKRBIndexDefs::SaveToStream(TKRBStream& stream) const {
  WriteStreamValue<int32_t>(stream, GetCount(), 10343);
  for (const auto& d : items_) d->SaveToStream(stream);
}

void TKRBIndexDefs::LoadFromStream(TKRBStream& stream) {
  Clear();
  const int32_t count = ReadCount(stream, 5);
  for (int32_t i = 0; i < count; ++i) AddIndexDef()->LoadFromStream(stream);
}

// ---- constraints -----------------------------------------------------------------------

namespace {

template <typename T>
T* Append(std::vector<std::unique_ptr<TKRBMetaObjectDef>>& items) {
  auto* d = new T;
  items.emplace_back(d);
  return d;
}

}  // namespace

TKRBConstraintDefNotNull* TKRBConstraintDefs::AddNotNull() { return Append<TKRBConstraintDefNotNull>(items_); }
TKRBConstraintDefCheck* TKRBConstraintDefs::AddCheck() { return Append<TKRBConstraintDefCheck>(items_); }
TKRBConstraintDefPrimary* TKRBConstraintDefs::AddPrimary() { return Append<TKRBConstraintDefPrimary>(items_); }
TKRBConstraintDefUnique* TKRBConstraintDefs::AddUnique() { return Append<TKRBConstraintDefUnique>(items_); }
TKRBConstraintDefForeignKey* TKRBConstraintDefs::AddForeignKey() {
  HasForeignKey = true;
  return Append<TKRBConstraintDefForeignKey>(items_);
}
TKRBConstraintDefForeignKeyAction* TKRBConstraintDefs::AddForeignKeyAction() {
  HasAction = true;
  return Append<TKRBConstraintDefForeignKeyAction>(items_);
}

TKRBConstraintDef* TKRBConstraintDefs::AddByType(uint8_t type) {
  switch (type) {
    case ctPrimaryKey: return AddPrimary();
    case ctForeignKey: return AddForeignKey();
    case ctUnique: return AddUnique();
    case ctNotNull: return AddNotNull();
    case ctCheck: return AddCheck();
    case ctForeignKeyAction: return AddForeignKeyAction();
    default:
      throw EKRBException("Unknown Constraint Type: '" + std::to_string(type) + "'", 30316);
  }
}

void TKRBConstraintDefs::SaveToStream(TKRBStream& stream) const {
  WriteStreamValue<int32_t>(stream, GetCount(), 10158);
  for (const auto& d : items_) {
    WriteStreamValue<uint8_t>(stream, static_cast<TKRBConstraintDef*>(d.get())->ConstraintType, 10219);
    d->SaveToStream(stream);
  }
}

void TKRBConstraintDefs::LoadFromStream(TKRBStream& stream) {
  Clear();
  const int32_t count = ReadCount(stream, 6);
  for (int32_t i = 0; i < count; ++i) AddByType(ReadStreamValue<uint8_t>(stream, 10220))->LoadFromStream(stream);
}

void TKRBConstraintDefs::Assign(const TKRBMetaObjectDefs& source) {
  if (&source == this) return;
  Clear();
  for (int32_t i = 0; i < source.GetCount(); ++i) {
    const auto* d = dynamic_cast<const TKRBConstraintDef*>(source.GetItem(i));
    if (d == nullptr || d->ConstraintType > ctForeignKeyAction)
      throw EKRBException("Not implemented yet", 30035);
    if (IndexOfName(d->Name()) >= 0) throw EKRBException("Duplicate field name " + d->Name(), 10424);
    AddByType(d->ConstraintType)->Assign(*d);
  }
}

void TKRBConstraintDefs::Delete(int32_t position) {
  TKRBMetaObjectDefs::Delete(position);
  RecomputeFlags();
}

void TKRBConstraintDefs::Clear() {
  TKRBMetaObjectDefs::Clear();
  HasForeignKey = HasAction = false;
}

void TKRBConstraintDefs::RecomputeFlags() {
  HasForeignKey = HasAction = false;
  for (const auto& d : items_) {
    const uint8_t t = static_cast<TKRBConstraintDef*>(d.get())->ConstraintType;
    HasForeignKey |= t == ctForeignKey;
    HasAction |= t == ctForeignKeyAction;
  }
}

bool TKRBConstraintDefs::HasUpdateActions() const {
  if (!HasAction) return false;
  for (const auto& d : items_)
    if (auto* a = dynamic_cast<TKRBConstraintDefForeignKeyAction*>(d.get());
        a && a->ConstraintType == ctForeignKeyAction && a->OnUpdate != frNoRule)
      return true;
  return false;
}

bool TKRBConstraintDefs::HasDeleteActions() const {
  if (!HasAction) return false;
  for (const auto& d : items_)
    if (auto* a = dynamic_cast<TKRBConstraintDefForeignKeyAction*>(d.get());
        a && a->ConstraintType == ctForeignKeyAction && a->OnDelete != frNoRule)
      return true;
  return false;
}

// ---- sequences ---------------------------------------------------------------------------

TKRBMetaObjectDef* TKRBSequenceDefs::InternalAddCreated() { return AddSequenceDef(); }

TKRBSequenceDef* TKRBSequenceDefs::AddSequenceDef() {
  auto* d = new TKRBSequenceDef;
  items_.emplace_back(d);
  return d;
}

TKRBSequenceDef* TKRBSequenceDefs::GetSequenceDef(int32_t position) const {
  return static_cast<TKRBSequenceDef*>(GetItem(position));
}

void TKRBSequenceDefs::SaveToStream(TKRBStream& stream) const {
  WriteStreamValue<int32_t>(stream, GetCount(), 10158);
}

void TKRBSequenceDefs::LoadFromStream(TKRBStream& stream) {
  Clear();
  // The sequences themselves follow in the stream, five bytes each at least.
  const int32_t count = ReadCount(stream, 5);
  for (int32_t i = 0; i < count; ++i) AddSequenceDef();
}

// ---- index search ---------------------------------------------------------------------------

int32_t FindIndexForFields(const TKRBIndexDefs& index_defs, const std::vector<std::string>* field_names,
                           const std::vector<std::string>* asc_desc,
                           const std::vector<std::string>* case_list) {
  if (field_names == nullptr) throw EKRBException("Nil pointer occured", 10389);
  if (asc_desc == nullptr) throw EKRBException("Nil pointer occured", 10390);
  if (case_list == nullptr) throw EKRBException("Nil pointer occured", 10391);
  auto length_error = [](size_t a, size_t b, int code) {
    return EKRBException("Error - different lists length. L1 = " + std::to_string(a) +
                             ", L2 = " + std::to_string(b),
                         code);
  };
  if (field_names->size() != asc_desc->size())
    throw length_error(field_names->size(), asc_desc->size(), 10276);
  if (field_names->size() != case_list->size())
    throw length_error(field_names->size(), case_list->size(), 10277);
  const int32_t n = static_cast<int32_t>(field_names->size());
  for (int32_t i = 0; i < index_defs.GetCount(); ++i) {
    const TKRBIndexDef* index = index_defs.GetIndexDef(i);
    if (index->GetColumnCount() < n) continue;
    bool match = true;
    for (int32_t k = 0; k < n && match; ++k) {
      const TKRBIndexColumn& c = index->GetColumn(k);
      const auto& dir = (*asc_desc)[static_cast<size_t>(k)];
      const auto& cs = (*case_list)[static_cast<size_t>(k)];
      match = SameNameText((*field_names)[static_cast<size_t>(k)], c.Name) &&
              !(dir == "ASC" && c.Descending) && !(dir == "DESC" && !c.Descending) &&
              !(cs == "CASE" && c.CaseInsensitive) && !(cs == "NO_CASE" && !c.CaseInsensitive);
    }
    if (match) return index->ObjectID;
  }
  return -1;
}

}  // namespace krb
