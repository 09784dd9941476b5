/*
 * Keeps the named values of a statement, finds them by name or by name hash, and copies, compares
 * and streams them. Whatever changes a name goes through SetName, which keeps the stored hash in
 * step with it. RewritePositionalParams works on text alone and shares no state with the lists; it
 * makes the names under which positional values can be supplied.
 */
#include "engine/sql/sql_params.h"

#include <cstring>

#include "engine/base/krb_exception.h"
#include "engine/foundation/name_routines.h"
#include "engine/foundation/stream_utils.h"
#include "engine/sql/lexer.h"
#include "platform/rtl/codepage.h"

namespace krb {

void TKRBSQLParam::SetName(const std::string& name) {
  name_ = name;
  name_hash_ = NameHash(name);
}

void TKRBSQLParam::Assign(const TKRBVariant& source, int mode) {
  TKRBVariant::Assign(source, mode);
  // A plain variant as source leaves the name alone; an equal name is skipped, which saves hashing
  // it again.
  if (const auto* p = dynamic_cast<const TKRBSQLParam*>(&source); p != nullptr && p->name_ != name_) SetName(p->name_);
}

void TKRBSQLParam::LoadFromStream(TKRBStream& stream) {
  const auto length = ReadStreamValue<std::int32_t>(stream, 11190);
  if (length < 0) RaiseEngineError("Invalid parameter name length %d", {length}, 11190);
  std::string name;
  if (length > 0) {
    // The length comes from the stream, so it is checked against what remains before the string is
    // resized to it.
    CheckStreamRemaining(stream, length, 11191);
    name.resize(static_cast<std::size_t>(length));
    ReadStreamBuffer(name.data(), length, stream, 11191);
  }
  // The name is replaced before the value is read, so a failure in the value leaves the new name
  // in place.
  SetName(name);
  TKRBVariant::LoadFromStream(stream);
}

void TKRBSQLParam::SaveToStream(TKRBStream& stream) const {
  const auto length = static_cast<std::int32_t>(name_.size());
  WriteStreamValue<std::int32_t>(stream, length, 11192);
  if (length > 0) WriteStreamBuffer(name_.data(), length, stream, 11193);
  TKRBVariant::SaveToStream(stream);
}

TKRBSQLParam* TKRBSQLParams::Add() {
  items_.push_back(std::make_unique<TKRBSQLParam>());
  // The list holds pointers, so this one stays valid while the list grows, until Clear or an
  // Assign from a list of another length.
  return items_.back().get();
}

TKRBSQLParam* TKRBSQLParams::ParamByName(const std::string& name) const {
  const std::string wanted = rtl::Cp1252UpperCase(name);
  for (const auto& p : items_)
    if (rtl::Cp1252UpperCase(p->Name()) == wanted) return p.get();
  return nullptr;
}

std::int32_t TKRBSQLParams::IndexOfNameHash(std::uint32_t hash) const {
  // Only hashes are compared: of two names with the same hash, the first in the list is found.
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i]->NameHashValue() == hash) return static_cast<std::int32_t>(i);
  return -1;
}

std::uint32_t TKRBSQLParams::GetValuesSignature() const {
  if (items_.empty()) return 0;
  std::vector<std::uint32_t> hashes;
  hashes.reserve(items_.size());
  for (const auto& p : items_) hashes.push_back(p->Hash());
  return UpdateCRC32(0xF37ADE3Bu, hashes.data(), static_cast<std::int32_t>(hashes.size() * sizeof(std::uint32_t)));
}

bool TKRBSQLParams::HasSameValues(const TKRBSQLParams& other) const {
  if (items_.size() != other.items_.size()) return false;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const TKRBSQLParam& a = *items_[i];
    const TKRBSQLParam& b = *other.items_[i];
    if (a.DataType() != b.DataType() || a.IsNull() != b.IsNull()) return false;
    // Two nulls of the same type are equal, whatever their buffers hold. Names are not compared at
    // all.
    if (a.IsNull()) continue;
    if (a.DataSize() != b.DataSize() ||
        std::memcmp(a.Data(), b.Data(), static_cast<std::size_t>(a.DataSize())) != 0)
      return false;
  }
  return true;
}

void TKRBSQLParams::Assign(const TKRBSQLParams& source) {
  if (&source == this) return;
  // A parameter's Assign takes the value, its type and null state, and the name: the parameters
  // already there take them in place.
  if (items_.size() != source.items_.size()) {
    // A different count frees every parameter, so pointers handed out earlier become invalid; with
    // equal counts the objects stay and only their contents change.
    items_.clear();
    for (std::size_t i = 0; i < source.items_.size(); ++i) Add();
  }
  for (std::size_t i = 0; i < items_.size(); ++i) {
    // TKRBSQLParam::Assign without its cast: the source is a parameter.
    TKRBSQLParam& item = *items_[i];
    const TKRBSQLParam& from = *source.items_[i];
    item.TKRBVariant::Assign(from, 1);
    if (from.Name() != item.Name()) item.SetName(from.Name());
  }
}

std::string RewritePositionalParams(const std::string& sql_text) {
  TKRBLexer lexer(sql_text, nullptr);
  std::string result;
  std::int32_t counter = 0;
  while (lexer.NextCommand()) {
    for (const TToken& t : lexer.Tokens()) {
      switch (t.Kind) {
        case tktParameter: result += ":" + QuotedTokenText(t.Text, '`', '`'); break;
        case tktQuotedString: result += QuotedTokenText(t.Text, '"', '"'); break;
        case tktBackQuotedString: result += QuotedTokenText(t.Text, '`', '`'); break;
        case tktBracketedString: result += QuotedTokenText(t.Text, '[', ']'); break;
        default:
          // Only a bare ? counts, since a quoted one has another kind and was handled above. `A =
          // ? AND B = ?` becomes `A = :KRB_MS_Param0 AND B = :KRB_MS_Param1`, and a second command
          // would go on with 2.
          if (t.Kind == tktString && t.Text == "?")
            result += ":KRB_MS_Param" + std::to_string(counter++);
          else
            result += t.Text;
          break;
      }
      result += ' ';
    }
    result += "; ";
  }
  return counter == 0 ? sql_text : result;
}

}  // namespace krb
