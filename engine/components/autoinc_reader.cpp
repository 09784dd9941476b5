// LASTAUTOINC's reader: a read-only table component on the table, opened when the expression is
// parsed and held for the expression's lifetime.
#include "engine/components/engine_startup.h"
#include "engine/components/table_component.h"
#include "engine/sql/expression_node.h"

namespace krb {

namespace {

// Owns its table component, so the table opened in the constructor stays open until the reader is
// destroyed.
class TKRBTableAutoincReader : public TKRBAutoincReader {
 public:
  explicit TKRBTableAutoincReader(const TKRBAutoincTarget& target) : field_(target.FieldName) {
    table_.SetSessionName(target.SessionName);
    table_.SetTableName(target.TableName);
    if (target.InMemory) table_.SetInMemory(true);
    if (!target.DatabaseName.empty()) table_.SetDatabaseName(target.DatabaseName);
    table_.SetReadOnly(true);
    // Opened only after the session, table, database and read-only settings are in place.
    table_.Open();
    const TKRBAdvFieldDef* f = table_.AdvFieldDefs.Find(field_);
    // If this raises, the constructor has not finished, so the reader's destructor does not run,
    // but the already built `table_` is still destroyed.
    if (f == nullptr) RaiseEngineError("Field '%s' not found", {field_}, 30337);
    type_ = f->DataType;
  }
  std::uint8_t FieldType() const override { return type_; }
  // Asks the table on every call, unlike the type, which is fixed at construction.
  std::int64_t LastValue() override { return table_.GetLastAutoincValue(field_); }

 private:
  TKRBTable table_;
  std::string field_;
  std::uint8_t type_ = 0;
};

std::unique_ptr<TKRBAutoincReader> MakeReader(const TKRBAutoincTarget& target) {
  return std::make_unique<TKRBTableAutoincReader>(target);
}

}  // namespace

void RegisterAutoincReader() { SetAutoincReaderFactory(&MakeReader); }

}  // namespace krb
