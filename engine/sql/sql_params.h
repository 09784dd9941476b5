// Named values of a parameterised SQL text, and the rewrite of positional "?" parameters
// into generated names.
//
// Stream form of one parameter:
//   offset  size  content
//   0       4     name length n, int32 little-endian
//   4       n     the name's bytes (none when n is 0)
//   4+n     ...   the value in the stream form of TKRBVariant
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/variant.h"

namespace krb {

class TKRBSQLParam : public TKRBVariant {
 public:
  const std::string& Name() const { return name_; }
  std::uint32_t NameHashValue() const { return name_hash_; }
  void SetName(const std::string& name);
  // The value as TKRBVariant::Assign; from another parameter also its name.
  void Assign(const TKRBVariant& source, int mode) override;
  // Read errors 11190 (length) and 11191 (name), write errors 11192 and 11193.
  void LoadFromStream(TKRBStream& stream) override;
  void SaveToStream(TKRBStream& stream) const override;

 private:
  std::string name_;
  std::uint32_t name_hash_ = 0;
};

class TKRBSQLParams {
 public:
  std::int32_t GetCount() const { return static_cast<std::int32_t>(items_.size()); }
  TKRBSQLParam* GetItem(std::int32_t index) const { return items_.at(static_cast<std::size_t>(index)).get(); }
  // Without the range check, for an index the caller knows to be in range.
  TKRBSQLParam& Item(std::int32_t index) const { return *items_[static_cast<std::size_t>(index)]; }
  // Appends a null parameter with an empty name.
  TKRBSQLParam* Add();
  void Clear() { items_.clear(); }
  // The first parameter whose name equals `name` without regard to case; null when none.
  TKRBSQLParam* ParamByName(const std::string& name) const;
  std::int32_t IndexOfNameHash(std::uint32_t hash) const;
  // CRC-32 over the value hashes in list order; 0 for an empty list. Only a hint: equal
  // signatures do not prove equal values (see HasSameValues).
  std::uint32_t GetValuesSignature() const;
  // Exact comparison of the values, in order: storage type, null state and bytes. A statement
  // kept for re-execution takes new values unless this holds.
  bool HasSameValues(const TKRBSQLParams& other) const;
  // Copies every value (and name) of `source`, replacing this list.
  void Assign(const TKRBSQLParams& source);

 private:
  std::vector<std::unique_ptr<TKRBSQLParam>> items_;
};

// The text with each positional "?" replaced by ":KRB_MS_Param<n>" (n counting from 0 over the
// whole text). The rewritten text is rebuilt from the tokens, each followed by one blank, each
// command by "; ". Without any "?" the text comes back unchanged.
std::string RewritePositionalParams(const std::string& sql_text);

}  // namespace krb
