/*
 * Each reader looks the column up by name on the row the dataset stands on; numbers are tested for
 * NULL before converting, so NULL and a stored 0 look alike.
 */
#include "app/papers/paper_bands.h"

#include "platform/db/field.h"
#include "platform/rtl/utf8_string.h"

namespace kw::paper {

std::string Text(db::TDataSet& data, const std::string& field) {
  return rtl::TrimRight(data.FieldByName(field).AsString());
}

double Number(db::TDataSet& data, const std::string& field) {
  const db::TField& f = data.FieldByName(field);
  return f.IsNull() ? 0.0 : f.AsFloat();
}

int Integer(db::TDataSet& data, const std::string& field) {
  const db::TField& f = data.FieldByName(field);
  return f.IsNull() ? 0 : f.AsInteger();
}

}  // namespace kw::paper
