// The owning lists of definitions, in insertion order. Every list streams as an int32
// count (10158 / 10159; index lists write the count under 10343) followed by its
// definitions; a constraint list puts each definition's type byte (10219 / 10220)
// before it. Loading clears the list first; a failed load keeps what was read so far.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/metadata.h"
#include "engine/foundation/metadata_constraints.h"

namespace krb {

class TKRBMetaObjectDefs {
 public:
  TKRBMetaObjectDefs() = default;
  virtual ~TKRBMetaObjectDefs() = default;
  TKRBMetaObjectDefs(const TKRBMetaObjectDefs&) = delete;
  TKRBMetaObjectDefs& operator=(const TKRBMetaObjectDefs&) = delete;

  virtual int32_t GetCount() const { return static_cast<int32_t>(items_.size()); }
  // Takes ownership; returns the position.
  virtual int32_t Add(std::unique_ptr<TKRBMetaObjectDef> definition);
  // A new definition of the list's kind, appended. The base raises
  // "The method '%s' not overrided in class '%s'" (30339).
  virtual TKRBMetaObjectDef* InternalAddCreated();
  virtual void LoadFromStream(TKRBStream& stream);
  virtual void SaveToStream(TKRBStream& stream) const;
  // Copies every definition; a name the source holds twice raises
  // "Duplicate field name %s" (10424), keeping the definitions before it. A definition already at
  // a position takes the source's in place when the list can reuse it (AssignInPlace): a cursor
  // copies its table's definitions at every open and refresh.
  virtual void Assign(const TKRBMetaObjectDefs& source);
  virtual void Delete(int32_t position);
  virtual void Insert(int32_t position, std::unique_ptr<TKRBMetaObjectDef> definition);
  virtual void Move(int32_t from, int32_t to);
  virtual void Clear();

  // Inline: every read of a field's value looks its definition up by position.
  TKRBMetaObjectDef* GetItem(int32_t position) const {
    if (position < 0 || static_cast<size_t>(position) >= items_.size()) RaiseIndexOutOfBounds();
    return items_[static_cast<size_t>(position)].get();
  }
  // Case-insensitive (cp1252 upper case); first match or -1.
  int32_t IndexOfName(const std::string& name) const;
  TKRBMetaObjectDef* FindByName(const std::string& name) const;
  // Inline: the constraint checks of every written row look their fields up by ID.
  int32_t IndexOfID(int32_t object_id) const {
    for (size_t i = 0; i < items_.size(); ++i)
      if (items_[i]->ObjectID == object_id) return static_cast<int32_t>(i);
    return -1;
  }
  TKRBMetaObjectDef* FindByID(int32_t object_id) const;

 protected:
  // "List index out of bounds".
  [[noreturn]] static void RaiseIndexOutOfBounds();
  virtual const char* ClassName() const { return "TKRBMetaObjectDefs"; }
  int32_t ReadCount(TKRBStream& stream, int min_item_bytes);
  // Makes `existing` what a definition InternalAddCreated makes and then assigns from `source`
  // would be; false (nothing changed) when that takes a new object.
  virtual bool AssignInPlace(TKRBMetaObjectDef& /*existing*/, const TKRBMetaObjectDef& /*source*/) { return false; }

  std::vector<std::unique_ptr<TKRBMetaObjectDef>> items_;
};

class TKRBFieldDefs : public TKRBMetaObjectDefs {
 public:
  TKRBMetaObjectDef* InternalAddCreated() override;
  void LoadFromStream(TKRBStream& stream) override;
  void SaveToStream(TKRBStream& stream) const override;
  // In the form of `format_version`, the definitions left as they are (TKRBFieldDef).
  void SaveToStream(TKRBStream& stream, double format_version) const;

  TKRBFieldDef* GetFieldDef(int32_t position) const { return static_cast<TKRBFieldDef*>(GetItem(position)); }
  TKRBFieldDef* AddFieldDef();
  TKRBFieldDef* FindByName(const std::string& name) const;
  // Lays out the record: the null bitmap (ceil(n / 8) bytes) first, then the fields
  // in list order in the record buffer (DataSize each) and the disk row (DiskSize).
  void CalcOffsets();
  int32_t RecordBufferSize() const;
  int32_t DiskRowSize() const;

  bool HasOutOfLine = false;
  bool HasAutoInc = false;
  bool HasDefault = false;
  double FormatVersion = 0;

 protected:
  const char* ClassName() const override { return "TKRBFieldDefs"; }
  bool AssignInPlace(TKRBMetaObjectDef& existing, const TKRBMetaObjectDef& source) override;
};

class TKRBIndexDefs : public TKRBMetaObjectDefs {
 public:
  TKRBMetaObjectDef* InternalAddCreated() override;
  void LoadFromStream(TKRBStream& stream) override;
  void SaveToStream(TKRBStream& stream) const override;

  TKRBIndexDef* GetIndexDef(int32_t position) const { return static_cast<TKRBIndexDef*>(GetItem(position)); }
  // The old definition at the position is freed.
  void SetIndexDef(int32_t position, std::unique_ptr<TKRBIndexDef> definition);
  TKRBIndexDef* GetPrimaryIndex() const;
  TKRBIndexDef* AddIndexDef();
  TKRBIndexDef* FindByName(const std::string& name) const;

 protected:
  const char* ClassName() const override { return "TKRBIndexDefs"; }
  bool AssignInPlace(TKRBMetaObjectDef& existing, const TKRBMetaObjectDef& source) override;
};

class TKRBConstraintDefs : public TKRBMetaObjectDefs {
 public:
  void LoadFromStream(TKRBStream& stream) override;
  void SaveToStream(TKRBStream& stream) const override;
  void Assign(const TKRBMetaObjectDefs& source) override;
  void Delete(int32_t position) override;
  void Clear() override;

  TKRBConstraintDefNotNull* AddNotNull();
  TKRBConstraintDefCheck* AddCheck();
  TKRBConstraintDefPrimary* AddPrimary();
  TKRBConstraintDefUnique* AddUnique();
  TKRBConstraintDefForeignKey* AddForeignKey();
  TKRBConstraintDefForeignKeyAction* AddForeignKeyAction();
  TKRBConstraintDef* GetConstraintDef(int32_t position) const {
    return static_cast<TKRBConstraintDef*>(GetItem(position));
  }
  bool HasUpdateActions() const;
  bool HasDeleteActions() const;

  bool HasForeignKey = false;
  bool HasAction = false;

 protected:
  const char* ClassName() const override { return "TKRBConstraintDefs"; }

 private:
  // Raises "Unknown Constraint Type: '%d'" (30316) for an unknown type.
  TKRBConstraintDef* AddByType(uint8_t type);
  void RecomputeFlags();
};

class TKRBSequenceDefs : public TKRBMetaObjectDefs {
 public:
  TKRBMetaObjectDef* InternalAddCreated() override;
  // Only the count: the table object streams its sequences itself. Loading creates
  // that many empty definitions for it to fill.
  void LoadFromStream(TKRBStream& stream) override;
  void SaveToStream(TKRBStream& stream) const override;

  TKRBSequenceDef* GetSequenceDef(int32_t position) const;
  TKRBSequenceDef* AddSequenceDef();

 protected:
  const char* ClassName() const override { return "TKRBSequenceDefs"; }
};

// The ObjectID of the first index whose leading columns match the field names (names
// compared upper-cased; AscDesc "ASC"/"DESC" and CaseList "CASE"/"NO_CASE" restrict the
// column, any other entry accepts both), or -1. Nil lists raise "Nil pointer occured"
// (10389, 10390, 10391); lists of different lengths "Error - different lists length.
// L1 = %d, L2 = %d" (10276, 10277).
int32_t FindIndexForFields(const TKRBIndexDefs& index_defs, const std::vector<std::string>* field_names,
                           const std::vector<std::string>* asc_desc,
                           const std::vector<std::string>* case_list);

}  // namespace krb
