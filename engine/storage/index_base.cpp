/*
 * Gives each index its own copy of the definition it is built or opened with, and reports damaged
 * table pages as engine error 10999.
 */
#include "engine/storage/index_base.h"

#include "engine/base/krb_exception.h"

namespace krb {

void RaiseDamagedTablePage(const std::string& table_name, std::int32_t page_no) {
  RaiseEngineError("Error - damaged table page, table name = '%s', pageNo = %d", {table_name, page_no}, 10999);
}

void TKRBIndex::Build(const TKRBIndexCursor&, TKRBIndexDef& index_def) {
  auto copy = std::make_unique<TKRBIndexDef>();
  copy->Assign(index_def);
  index_def_ = std::move(copy);
}

void TKRBIndex::Open(const TKRBIndexDef& index_def) {
  auto copy = std::make_unique<TKRBIndexDef>();
  copy->Assign(index_def);
  // Replaced only once the copy is complete, so an Assign that throws leaves the previous
  // definition in place.
  index_def_ = std::move(copy);
}

}  // namespace krb
